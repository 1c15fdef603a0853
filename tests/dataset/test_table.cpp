// The table engine: editing, events and their re-entrance, guards, the change log, filters,
// orderings, sums, clones, nested tables and observers.

#include <QtTest>

#include "dataset/conversions.h"
#include "dataset/table.h"

#include <functional>
#include <memory>
#include <optional>

using namespace dataset;

Q_DECLARE_METATYPE(dataset::StatusSet)
Q_DECLARE_METATYPE(dataset::RowStatus)
Q_DECLARE_METATYPE(std::vector<int64_t>)
Q_DECLARE_METATYPE(std::function<void(dataset::Table&, dataset::Table&)>)
Q_DECLARE_METATYPE(std::function<void(dataset::Table&, dataset::Savepoint&)>)

namespace {

Schema itemSchema() {
    return {
        FieldDef::of("ITEM", FieldType::Integer), FieldDef::string("LOTE", 8),
        FieldDef::of("QTD", FieldType::Float),    FieldDef::of("VALOR", FieldType::Float),
        FieldDef::of("TOTAL", FieldType::Float),  FieldDef::string("OBS", 10),
    };
}

void addItem(Table& t, int item, const char* lote, double qtd, double valor) {
    t.append();
    t["ITEM"].setInteger(item);
    if (lote) t["LOTE"].setString(lote);
    t["QTD"].setFloat(qtd);
    t["VALOR"].setFloat(valor);
    t.post();
}

// Items 1, 2 and 3 priced 10, 20 and 30, merged, in the order of their price.
void addThreeByValue(Table& t) {
    addItem(t, 1, "A", 1, 10);
    addItem(t, 2, "A", 2, 20);
    addItem(t, 3, "A", 3, 30);
    t.mergeChangeLog();
    t.setIndexFieldNames("VALOR");
}

std::vector<int64_t> column(Table& t, const char* name) {
    std::vector<int64_t> out;
    const int f = t.field(name).index();
    for (int i = 0; i < t.recordCount(); ++i)
        out.push_back(t.valueAt(i, f).asInt());
    return out;
}

struct Recorder : TableObserver {
    QStringList events;
    void tableReset(Table&) override { events << "reset"; }
    void rowInserted(Table&, int i) override { events << QString("insert %1").arg(i); }
    void rowRemoved(Table&, int i) override { events << QString("remove %1").arg(i); }
    void rowChanged(Table&, int i, int f) override {
        events << QString("change %1 %2").arg(i).arg(f);
    }
    void currentChanged(Table&, int a, int b) override {
        events << QString("current %1 %2").arg(a).arg(b);
    }
};

// Every row of the store in natural order, deleted ones after, with its change status, as text.
QString rows(const Table& t) {
    QString out;
    const Layout& l = t.layout();
    const auto row = [&](const Row& r) {
        out += QString::number(int(r.status)) + ":";
        for (size_t i = 0; i < l.fields.size(); ++i)
            out += QString::fromStdString(r.values[i].isNull() ? "null" : valueText(l.fields[i], r.values[i])) + ";";
        out += "\n";
    };
    for (const auto& r : t.store().rows())
        row(*r);
    for (const auto& r : t.store().deletedRows())
        row(*r);
    return out;
}

void price(Table& t, int item, double valor, const char* obs = nullptr) {
    QVERIFY(t.locate("ITEM", Value::integer(item)));
    t.edit();
    t["VALOR"].setFloat(valor);
    if (obs) t["OBS"].setString(obs);
    t.post();
}

// Two tables, as they stand before a savepoint: merged, edited since, inserted since, or kept
// without a change log.
enum class Before { Merged, Edited, Inserted, NoLog };

void prepare(Table& t, Before how) {
    t.createDataSet(itemSchema());
    if (how == Before::NoLog) t.setLogChanges(false);
    addItem(t, 1, "A", 1, 10);
    addItem(t, 2, "A", 2, 20);
    addItem(t, 3, "B", 3, 30);
    if (how != Before::Inserted) t.mergeChangeLog();
    if (how == Before::Edited) {
        price(t, 2, 21, "ANTES");
        t.setRecNo(3);
        t.remove();
    }
}

}  // namespace

Q_DECLARE_METATYPE(Before)

class TestTable : public QObject {
    Q_OBJECT
  private slots:
    void fieldRulesReEnterOneAnother() {
        // QTD recomputes TOTAL, TOTAL recomputes VALOR, VALOR recomputes TOTAL again: the rules
        // run synchronously on every assignment, also of an equal value.
        Table t("cdsItens");
        t.createDataSet(itemSchema());
        QStringList trace;
        int depth = 0, maxDepth = 0;
        auto enter = [&](const char* name) {
            trace << name;
            maxDepth = std::max(maxDepth, ++depth);
        };
        t["QTD"].onChange = [&](Field& f) {
            enter("QTD");
            f.table()["TOTAL"].setFloat(f.asFloat() * f.table()["VALOR"].asFloat());
            --depth;
        };
        t["TOTAL"].onChange = [&](Field& f) {
            enter("TOTAL");
            const double qtd = f.table()["QTD"].asFloat();
            if (qtd > 0 && trace.count("VALOR") == 0)
                f.table()["VALOR"].setFloat(f.asFloat() / qtd);
            --depth;
        };
        t["VALOR"].onChange = [&](Field& f) {
            enter("VALOR");
            f.table()["TOTAL"].setFloat(f.asFloat() * f.table()["QTD"].asFloat());
            --depth;
        };
        t.append();
        t["VALOR"].setFloat(2.5);  // VALOR -> TOTAL(0)
        trace.clear();
        t["QTD"].setFloat(4);  // QTD -> TOTAL -> VALOR -> TOTAL
        QCOMPARE(trace, (QStringList{"QTD", "TOTAL", "VALOR", "TOTAL"}));
        QCOMPARE(maxDepth, 4);
        QCOMPARE(t["TOTAL"].asFloat(), 10.0);
        QCOMPARE(t["VALOR"].asFloat(), 2.5);
        trace.clear();
        t["OBS"].setString("x");
        t["QTD"].setFloat(4);  // the same value still runs the rule
        QCOMPARE(trace.first(), QString("QTD"));
        t.post();
        QCOMPARE(t.recordCount(), 1);
    }

    void abortInBeforePostKeepsTheTypedRow() {
        Table t;
        t.createDataSet(itemSchema());
        addItem(t, 1, "L1", 2, 3);
        t.mergeChangeLog();
        t.beforePost = [](Table& tb) {
            if (tb["OBS"].isNull()) silentAbort();
        };
        t.edit();
        t["VALOR"].setFloat(7.25);
        QVERIFY_THROWS_EXCEPTION(Abort, t.post());
        QCOMPARE(t.state(), TableState::Edit);
        QCOMPARE(t["VALOR"].asFloat(), 7.25);
        QCOMPARE(t.valueAt(0, t["VALOR"].index()).asFloat(),
                 7.25);  // the grid shows the typed value
        QCOMPARE(t.updateStatus(), RowStatus::Unmodified);
        t["OBS"].setString("marca");
        t.post();
        QCOMPARE(t.state(), TableState::Browse);
        QCOMPARE(t.updateStatus(), RowStatus::Modified);

        // A refused insert leaves the table as it was.
        t.beforeInsert = [](Table& tb) {
            if (tb.tag == 0) silentAbort();
        };
        QVERIFY_THROWS_EXCEPTION(Abort, t.append());
        QCOMPARE(t.state(), TableState::Browse);
        QCOMPARE(t.recordCount(), 1);
        t.beforeDelete = [](Table&) { silentAbort(); };
        QVERIFY_THROWS_EXCEPTION(Abort, t.remove());
        QCOMPARE(t.recordCount(), 1);
    }

    void editorsWriteBeforeThePostAndCanRefuseIt() {
        Table t;
        t.createDataSet(itemSchema());
        struct Editor : TableObserver {
            bool refuse = false;
            void aboutToPost(Table& tb) override {
                if (refuse) silentAbort();
                tb["OBS"].setString("digitado");
            }
        } editor;
        t.addObserver(&editor);
        t.append();
        QVERIFY(!t.modified());
        t["ITEM"].setInteger(1);
        QVERIFY(t.modified());
        t.post();
        QVERIFY(!t.modified());
        QCOMPARE(t["OBS"].asString(), std::string("digitado"));
        editor.refuse = true;
        t.edit();
        QVERIFY_THROWS_EXCEPTION(Abort, t.post());
        QCOMPARE(t.state(), TableState::Edit);
        t.cancel();
        QVERIFY(!t.modified());
        t.removeObserver(&editor);
    }

    void requiredFieldRefusesThePost() {
        Table t("cdsItensDoLote");
        t.createDataSet({FieldDef::of("NUMLIC", FieldType::Integer, true),
                         FieldDef::of("SESSAO", FieldType::Integer, true),
                         FieldDef::of("VATO", FieldType::Float)});
        t.append();
        t["NUMLIC"].setInteger(5);
        try {
            t.post();
            QFAIL("post accepted a row without SESSAO");
        } catch (const DatasetError& e) {
            QCOMPARE(QString(e.what()), QString("O campo SESSAO precisa ter um valor"));
        }
        QCOMPARE(t.state(), TableState::Insert);
        t["SESSAO"].setInteger(1);
        t.post();
        QCOMPARE(t.recordCount(), 1);
    }

    void misuseRaisesClearErrors_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << 0 << "cdsItens: campo NOPE não encontrado";
        QTest::newRow("post in browse")
            << 1 << "cdsItens: a tabela não está em edição nem em inclusão";
        QTest::newRow("assign in browse")
            << 2 << "cdsItens: a tabela não está em edição nem em inclusão";
        QTest::newRow("next on closed")
            << 3 << "cdsItens: não é possível ir ao próximo registro com a tabela fechada";
        QTest::newRow("bad filter") << 4 << "cdsItens: expressão de filtro não aceita: ITEM > 3";
        QTest::newRow("unknown index") << 5 << "cdsItens: índice idxX não encontrado";
        QTest::newRow("bad number") << 6 << "'12,3,4' não é um valor numérico válido (campo QTD)";
    }
    void misuseRaisesClearErrors() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Table t("cdsItens");
        t.createDataSet(itemSchema());
        addItem(t, 1, "A", 1, 1);
        try {
            switch (kind) {
                case 0:
                    t.field("NOPE");
                    break;
                case 1:
                    t.post();
                    break;
                case 2:
                    t["QTD"].setFloat(3);
                    break;
                case 3:
                    t.close();
                    t.next();
                    break;
                case 4:
                    t.setFilter("ITEM > 3");
                    t.setFiltered(true);
                    break;
                case 5:
                    t.setIndexName("idxX");
                    break;
                case 6:
                    t.edit();
                    t["QTD"].setString("12,3,4");
                    break;
            }
            QFAIL("no error raised");
        } catch (const DatasetError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        if (kind != 3) {
            QCOMPARE(t.recordCount(), 1);
            QCOMPARE(t["QTD"].asFloat(), 1.0);
        }
    }

    void cancelUpdatesRestoresEveryRow() {
        Table t;
        t.createDataSet(itemSchema());
        addItem(t, 1, "A", 1, 10);
        addItem(t, 2, "A", 1, 20);
        addItem(t, 3, "B", 1, 30);
        t.mergeChangeLog();
        QCOMPARE(t.changeCount(), 0);

        t.setRecNo(2);
        t.remove();  // deleted row 2
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{1, 3}));
        t.first();
        t.edit();
        t["VALOR"].setFloat(99);
        t.post();                   // modified row 1
        addItem(t, 4, "C", 1, 40);  // inserted row 4
        QCOMPARE(t.changeCount(), 3);
        QCOMPARE(t.statusAt(0), RowStatus::Modified);
        QCOMPARE(t.statusAt(2), RowStatus::Inserted);

        t.cancelUpdates();
        QCOMPARE(t.changeCount(), 0);
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{1, 2, 3}));
        t.first();
        QCOMPARE(t["VALOR"].asFloat(), 10.0);
        t.next();
        QCOMPARE(t["VALOR"].asFloat(), 20.0);
        QCOMPARE(t.updateStatus(), RowStatus::Unmodified);
    }

    // A savepoint takes back every store made under it, in every table it covers, whatever the
    // rows' change status was: values, statuses, the change count and the order the cursors show.
    void savepointTakesBackEveryStore_data() {
        QTest::addColumn<Before>("before");
        QTest::newRow("merged rows") << Before::Merged;
        QTest::newRow("rows edited and deleted since the merge") << Before::Edited;
        QTest::newRow("rows inserted since the merge") << Before::Inserted;
        QTest::newRow("no change log") << Before::NoLog;
    }

    void savepointTakesBackEveryStore() {
        QFETCH(Before, before);
        Table a, b;
        prepare(a, before);
        prepare(b, before);
        a.setIndexFieldNames("VALOR");
        Table clone;
        clone.cloneCursor(a, true);
        const QString rowsA = rows(a), rowsB = rows(b);
        const int changesA = a.changeCount(), changesB = b.changeCount();
        const std::vector<int64_t> order = column(a, "ITEM");

        Savepoint sp{&a, &b, &clone};
        price(a, 1, 50, "UM");
        price(a, 1, 60);  // stored twice: the first image is the one kept
        price(a, 2, 5);
        price(b, 1, 70);
        QCOMPARE(column(a, "ITEM").front(), int64_t(2));
        QVERIFY(rows(a) != rowsA);
        QVERIFY(sp.rollback());
        QVERIFY(!sp.open());
        QCOMPARE(rows(a), rowsA);
        QCOMPARE(rows(b), rowsB);
        QCOMPARE(a.changeCount(), changesA);
        QCOMPARE(b.changeCount(), changesB);
        QCOMPARE(column(a, "ITEM"), order);
        QCOMPARE(column(clone, "ITEM"), order);

        // Kept, the stores stand as if made without it; taken back again, nothing moves.
        Table twin;
        prepare(twin, before);
        price(twin, 1, 60, "UM");
        {
            Savepoint kept{&a};
            price(a, 1, 60, "UM");
            kept.release();
            QVERIFY(!kept.rollback());
        }
        QCOMPARE(rows(a), rows(twin));
        QCOMPARE(a.changeCount(), twin.changeCount());
        // Storing the rows again after it ended keeps no image of them.
        price(a, 1, 61);
        QCOMPARE(a.changeCount(), twin.changeCount());
    }

    // Savepoints nest: one taken back inside another takes back only its own stores; one kept
    // hands its images to the one outside; ending the outer one first ends the inner one too.
    void savepointsNest() {
        Table t;
        prepare(t, Before::Merged);
        const QString opened = rows(t);
        {
            Savepoint outer{&t};
            price(t, 1, 11);
            QString afterFirst = rows(t);
            {
                Savepoint inner{&t};
                price(t, 1, 12);
                price(t, 2, 22);
            }
            QCOMPARE(rows(t), afterFirst);
            {
                Savepoint inner{&t};
                price(t, 3, 33);
                inner.release();
            }
            QVERIFY(rows(t) != afterFirst);
            QVERIFY(outer.rollback());
        }
        QCOMPARE(rows(t), opened);
        QCOMPARE(t.changeCount(), 0);

        Savepoint outer{&t};
        Savepoint inner{&t};
        price(t, 2, 25);
        outer.rollback();
        QVERIFY(!inner.open());
        QCOMPARE(rows(t), opened);
        inner.release();  // ended already: nothing happens
        QCOMPARE(rows(t), opened);
    }

    // A savepoint begun again is a new one begun where the last one ended: parts kept or taken
    // back one after another, the same row stored in several of them, leave the rows, the change
    // count, the order and what the observers hear as a new savepoint for each part does; the
    // one outside then takes all of it back, or keeps it.
    // A savepoint tells the observers of every cursor open on its stores, however the cursors
    // and observers came and went before: whoever keeps a record of the stored data relies on it.
    // A store tells every cursor open on it; one of them may close or destroy another while
    // it hears. The one closed or gone hears nothing more, and the rest still hear.
    void cursorClosedWhileAnotherHears_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }
    void cursorClosedWhileAnotherHears() {
        QFETCH(bool, destroy);
        struct Closer : TableObserver {
            std::unique_ptr<Table>* target = nullptr;
            bool destroy = false;
            void rowInserted(Table&, int) override {
                if (!target || !*target) return;
                if (destroy)
                    target->reset();
                else
                    (*target)->close();
                target = nullptr;
            }
        };
        // The observers outlive the tables they watch.
        Recorder heard, heardByClosed;
        Closer closer;
        Table t("cdsItens");
        prepare(t, Before::Merged);
        Table a("ouvinte");
        a.cloneCursor(t);
        auto b = std::make_unique<Table>("fechado");
        b->cloneCursor(t);
        Table c("depois");
        c.cloneCursor(t);
        c.addObserver(&heard);
        b->addObserver(&heardByClosed);
        closer.target = &b;
        closer.destroy = destroy;
        a.addObserver(&closer);
        addItem(t, 4, "C", 4, 40);
        QCOMPARE(heard.events, QStringList{"insert 3"});
        QCOMPARE(c.recordCount(), 4);
        if (!destroy) {
            QVERIFY(!b->active());
            QCOMPARE(heardByClosed.events, QStringList{"reset"});
            // Opened again, it shows the store as it is, the new row once.
            b->cloneCursor(t);
            QCOMPARE(column(*b, "ITEM"), (std::vector<int64_t>{1, 2, 3, 4}));
        }
    }

    void savepointNoticesReachTheObserversThere_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("heard");
        const QStringList both = {"begun", "kept"};
        QTest::newRow("observer on a second cursor") << 0 << both;
        QTest::newRow("observer removed") << 1 << QStringList();
        QTest::newRow("observer added twice, removed once") << 2 << QStringList();
        QTest::newRow("observed cursor opened on other rows") << 3 << QStringList();
        QTest::newRow("observed cursor opened on other rows and back") << 4 << both;
        QTest::newRow("observed cursor closed") << 5 << QStringList();
        QTest::newRow("observed cursor closed and cloned again") << 6 << both;
        QTest::newRow("one of two observed cursors destroyed") << 7 << both;
        QTest::newRow("observer removed while hearing, then a second savepoint")
            << 8 << QStringList{"begun"};
        QTest::newRow("observer added by another while hearing") << 9 << QStringList{"kept"};
    }

    void savepointNoticesReachTheObserversThere() {
        QFETCH(int, steps);
        QFETCH(QStringList, heard);
        struct Heard : TableObserver {
            QStringList events;
            bool leaveOnBegun = false;
            void savepointBegun(Table& t) override {
                events << "begun";
                if (leaveOnBegun) t.removeObserver(this);
            }
            void savepointEnded(Table&, bool kept) override {
                events << (kept ? "kept" : "taken back");
            }
        };
        struct Adder : TableObserver {
            Table* to = nullptr;
            TableObserver* who = nullptr;
            void savepointBegun(Table&) override {
                if (to) to->addObserver(who);
                to = nullptr;
            }
        };
        // The observers outlive the tables they watch.
        Heard h;
        Adder adder;
        Table t("cdsItens");
        prepare(t, Before::Merged);
        Table other("outra");
        prepare(other, Before::Merged);
        Table outside("fora");
        prepare(outside, Before::Merged);
        auto c = std::make_unique<Table>("cursor");
        c->cloneCursor(t);
        Table third("terceiro");
        switch (steps) {
            case 0:
                c->addObserver(&h);
                break;
            case 1:
                c->addObserver(&h);
                c->removeObserver(&h);
                break;
            case 2:
                c->addObserver(&h);
                c->addObserver(&h);
                c->removeObserver(&h);
                break;
            case 3:
                c->addObserver(&h);
                c->cloneCursor(outside);
                break;
            case 4:
                c->addObserver(&h);
                c->cloneCursor(outside);
                c->cloneCursor(t);
                break;
            case 5:
                c->addObserver(&h);
                c->close();
                break;
            case 6:
                c->addObserver(&h);
                c->close();
                c->cloneCursor(t);
                break;
            case 7: {
                third.cloneCursor(t);
                third.addObserver(&h);
                c->addObserver(&h);
                c.reset();
                break;
            }
            case 8: {
                c->addObserver(&h);
                h.leaveOnBegun = true;
                Savepoint first{&t};
                first.release();
                // Heard only the first one's begin.
                break;
            }
            case 9:
                // The other store's observer adds this one to the cursor while the savepoint
                // begins there, after it began here: it hears only the end.
                other.addObserver(&adder);
                adder.to = c.get();
                adder.who = &h;
                break;
        }
        {
            Savepoint s{&t, &other};
            price(t, 1, 11);
            s.release();
        }
        QCOMPARE(h.events, heard);
    }

    void savepointRestartsAsANewOne_data() {
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("outerKept");
        // Without an observer, a part kept begins again where it stands.
        QTest::addColumn<bool>("observed");
        const std::pair<const char*, Before> befores[] = {
            {"merged rows", Before::Merged},
            {"rows edited and deleted since the merge", Before::Edited},
            {"rows inserted since the merge", Before::Inserted},
            {"no change log", Before::NoLog}};
        for (const auto& [name, before] : befores) {
            QTest::addRow("%s, outer taken back", name) << before << false << true;
            QTest::addRow("%s, outer kept", name) << before << true << true;
            QTest::addRow("%s, outer taken back, unobserved", name) << before << false << false;
            QTest::addRow("%s, outer kept, unobserved", name) << before << true << false;
        }
    }

    void savepointRestartsAsANewOne() {
        QFETCH(Before, before);
        QFETCH(bool, outerKept);
        QFETCH(bool, observed);
        struct Heard : Recorder {
            void savepointBegun(Table&) override { events << "begun"; }
            void savepointEnded(Table&, bool kept) override {
                events << (kept ? "kept" : "taken back");
            }
        };
        // Each part: the items it prices and whether it is kept (item 3 may be deleted).
        struct Part {
            std::vector<std::pair<int, double>> prices;
            bool kept;
        };
        const std::vector<Part> parts = {{{{1, 11}, {2, 22}}, true},  {{{1, 12}, {2, 23}}, false},
                                         {{{1, 13}}, true},           {{{2, 24}, {2, 25}}, false},
                                         {{}, true},                  {{}, false},
                                         {{{2, 26}, {1, 14}}, true}};
        const auto run = [&](Table& t, Heard& heard, bool restart, QStringList& seen) {
            prepare(t, before);
            t.setIndexFieldNames("VALOR");
            const QString opened = rows(t);
            const int changes = t.changeCount();
            if (observed) t.addObserver(&heard);
            // What the parts kept so far make, stored without any savepoint.
            Table twin;
            prepare(twin, before);
            twin.setIndexFieldNames("VALOR");
            Savepoint outer{&t};
            std::optional<Savepoint> once;
            if (restart) once.emplace(std::initializer_list<Table*>{&t});
            for (size_t i = 0; i < parts.size(); ++i) {
                std::optional<Savepoint> fresh;
                if (!restart) fresh.emplace(std::initializer_list<Table*>{&t});
                Savepoint& part = restart ? *once : *fresh;
                for (const auto& [item, valor] : parts[i].prices)
                    price(t, item, valor);
                bool putBack = false;
                if (restart && i + 1 < parts.size())
                    putBack = part.restart(parts[i].kept);
                else if (parts[i].kept)
                    part.release();
                else
                    putBack = part.rollback();
                seen << QString::number(putBack) + " " + rows(t) +
                            QString::number(t.changeCount());
                for (const int64_t item : column(t, "ITEM"))
                    seen << QString::number(item);
                for (const auto& [item, valor] : parts[i].prices)
                    if (parts[i].kept) price(twin, item, valor);
                QCOMPARE(rows(t), rows(twin));
                QCOMPARE(t.changeCount(), twin.changeCount());
                QCOMPARE(column(t, "ITEM"), column(twin, "ITEM"));
            }
            if (outerKept) {
                outer.release();
            } else {
                QVERIFY(outer.rollback());
                QCOMPARE(rows(t), opened);
                QCOMPARE(t.changeCount(), changes);
            }
            seen << rows(t) << QString::number(t.changeCount());
            // Stored again after all ended: no image is kept anywhere.
            price(t, 2, 99);
            seen << rows(t) << QString::number(t.changeCount()) << heard.events;
            t.removeObserver(&heard);
        };
        Table fresh, restarted;
        Heard heardFresh, heardRestarted;
        QStringList expected, seen;
        run(fresh, heardFresh, false, expected);
        run(restarted, heardRestarted, true, seen);
        QCOMPARE(seen, expected);
    }

    // What a savepoint could not take back is refused while it is open, the rows left as they
    // are; a store that goes meanwhile is left out.
    void savepointRefusesWhatItCannotTakeBack_data() {
        QTest::addColumn<std::function<void(Table&, Table&)>>("operation");
        QTest::newRow("insert") << std::function<void(Table&, Table&)>(
            [](Table&, Table& items) { items.append(); });
        QTest::newRow("delete") << std::function<void(Table&, Table&)>(
            [](Table&, Table& items) { items.remove(); });
        QTest::newRow("merge") << std::function<void(Table&, Table&)>(
            [](Table&, Table& items) { items.mergeChangeLog(); });
        QTest::newRow("cancel the log") << std::function<void(Table&, Table&)>(
            [](Table&, Table& items) { items.cancelUpdates(); });
        QTest::newRow("merge the header") << std::function<void(Table&, Table&)>(
            [](Table& header, Table&) { header.mergeChangeLog(); });
        QTest::newRow("cancel the header's log") << std::function<void(Table&, Table&)>(
            [](Table& header, Table&) { header.cancelUpdates(); });
    }

    void savepointRefusesWhatItCannotTakeBack() {
        QFETCH(std::function<void(Table&, Table&)>, operation);
        Table header;
        header.createDataSet(
            {FieldDef::string("TITULO", 20), FieldDef::nested("ITENSPRENDAL", itemSchema())});
        header.append();
        header.post();
        Table& items = header["ITENSPRENDAL"].nested();
        addItem(items, 1, "A", 1, 10);
        addItem(items, 2, "A", 1, 20);
        header.mergeChangeLog();
        Savepoint sp{&items};
        price(items, 1, 15);
        const QString stored = rows(items);
        QVERIFY_THROWS_EXCEPTION(DatasetError, operation(header, items));
        QCOMPARE(items.state(), TableState::Browse);
        QCOMPARE(rows(items), stored);
        QVERIFY(sp.rollback());
        QCOMPARE(header.changeCount(), 0);
        operation(header, items);  // allowed once it ended

        Savepoint gone{&items};
        price(items, 2, 99);
        header.close();
        QVERIFY(!gone.rollback());
    }

    // The cursors' observers hear of a savepoint's begin and end, also while controls are
    // disabled, and of the rows it puts back as of stores.
    void savepointsAreHeard() {
        struct Heard : Recorder {
            void savepointBegun(Table&) override { events << "begun"; }
            void savepointEnded(Table&, bool kept) override {
                events << (kept ? "kept" : "taken back");
            }
        } heard;
        Table t;
        prepare(t, Before::Merged);
        t.setIndexFieldNames("VALOR");
        t.addObserver(&heard);
        {
            const ControlsDisabled quiet{&t};
            Savepoint sp{&t};
            price(t, 3, 1);
            sp.release();
        }
        QCOMPARE(heard.events.join(", "), QString("begun, kept, reset, current -1 0"));
        heard.events.clear();
        {
            Savepoint sp{&t};
            price(t, 3, 2);
        }
        // The field typed, the store and the row put back (VALOR orders the table: both re-place
        // it).
        QCOMPARE(heard.events.join(", "), QString("begun, change 0 3, reset, reset, taken back"));
    }

    void mergeKeepsValuesAndClearsTheLog() {
        Table t;
        t.createDataSet(itemSchema());
        addItem(t, 1, "A", 1, 10);
        addItem(t, 2, "A", 1, 20);
        t.first();
        t.remove();
        QCOMPARE(t.changeCount(), 1);  // the deleted row had never been merged: it just goes
        t.mergeChangeLog();
        t.edit();
        t["VALOR"].setFloat(5);
        t.post();
        t.mergeChangeLog();
        t.cancelUpdates();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t["VALOR"].asFloat(), 5.0);
    }

    // Handlers hang on Field objects: the generation tells when they are new, and never repeats
    // (a new field may sit where an old one was freed).
    void fieldsGenerationTellsNewFields() {
        Table t;
        t.createDataSet(itemSchema());
        const uint64_t first = t.fieldsGeneration();
        auto same = std::make_shared<RowStore>(Layout::make(itemSchema()));
        t.open(same);
        QCOMPARE(t.fieldsGeneration(), first);
        t.createDataSet({FieldDef::of("X", FieldType::Integer)});
        const uint64_t other = t.fieldsGeneration();
        QVERIFY(other != first);
        t.createDataSet(itemSchema());
        QVERIFY(t.fieldsGeneration() != first && t.fieldsGeneration() != other);

        Table master;
        master.createDataSet({FieldDef::nested("ITENS", itemSchema())});
        const uint64_t detail = master.field("ITENS").nested().fieldsGeneration();
        master.createDataSet({FieldDef::nested("ITENS", itemSchema())});
        QCOMPARE(master.field("ITENS").nested().fieldsGeneration(), detail);
        master.createDataSet({FieldDef::nested("ITENS", itemSchema()), FieldDef::of("Y", FieldType::Float)});
        QVERIFY(master.field("ITENS").nested().fieldsGeneration() != detail);
        QVERIFY(master.hasAggregate("nada") == false);
    }

    // A working table without a change log: every post and delete takes effect at once.
    void tableWithoutChangeLog() {
        Table t;
        t.createDataSet(itemSchema());
        t.setLogChanges(false);
        Table clone;
        clone.cloneCursor(t);
        addItem(t, 1, "A", 1, 10);
        addItem(t, 2, "A", 1, 20);
        t.first();
        t.edit();
        t["VALOR"].setFloat(5);
        t.post();
        QCOMPARE(t.updateStatus(), RowStatus::Unmodified);
        t.last();
        t.remove();
        QCOMPARE(t.changeCount(), 0);
        QCOMPARE(clone.changeCount(), 0);
        t.cancelUpdates();
        QCOMPARE(t.recordCount(), 1);
        t.first();
        QCOMPARE(t["VALOR"].asFloat(), 5.0);
        // A copy keeps the setting; a new table logs its changes again.
        Table copy;
        copy.copyDataFrom(t);
        addItem(copy, 3, "B", 1, 1);
        QCOMPARE(copy.changeCount(), 0);
        t.createDataSet(itemSchema());
        addItem(t, 4, "B", 1, 1);
        QCOMPARE(t.changeCount(), 1);
    }

    void filterAndSumOverVisibleRows() {
        Table t("cdsItensDoLote");
        t.createDataSet(
            {FieldDef::of("ITEMP", FieldType::Integer), FieldDef::of("VATO", FieldType::Float)});
        t.addSumAggregate("TOTAL_LOTE", "VATO");
        const double rows[][2] = {{1, 10.5}, {2, 1}, {1, 0.25}, {3, 7}, {1, 4}};
        for (const auto& r : rows) {
            t.append();
            t["ITEMP"].setInteger(static_cast<int64_t>(r[0]));
            t["VATO"].setFloat(r[1]);
            t.post();
        }
        QCOMPARE(t.aggregate("TOTAL_LOTE").asFloat(), 22.75);
        t.setFilter("ITEMP = 1");
        t.setFiltered(true);
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.aggregate("TOTAL_LOTE").asFloat(), 14.75);
        t.setRecNo(2);
        t.edit();
        t["VATO"].setFloat(1.25);
        t.post();
        QCOMPARE(t.aggregate("TOTAL_LOTE").asFloat(), 15.75);
        // A row moved out of the filter leaves the view.
        t.edit();
        t["ITEMP"].setInteger(2);
        t.post();
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.aggregate("TOTAL_LOTE").asFloat(), 14.5);
        t.setFilter("ITEMP = 9");
        QCOMPARE(t.recordCount(), 0);
        QVERIFY(t.aggregate("TOTAL_LOTE").isNull());
        t.setFiltered(false);
        QCOMPARE(t.recordCount(), 5);
    }

    void cloneCursorMovesAlone() {
        Table t("cdsItens"), clone("cdsItensClone");
        t.createDataSet(itemSchema());
        for (int i = 1; i <= 5; ++i)
            addItem(t, i, "A", 1, i);
        t.setRecNo(3);
        int scrolls = 0;
        t.afterScroll = [&](Table&) { ++scrolls; };
        clone.cloneCursor(t);
        clone.first();
        double sum = 0;
        while (!clone.eof()) {
            sum += clone["VALOR"].asFloat();
            clone.next();
        }
        QCOMPARE(sum, 15.0);
        QCOMPARE(t.recNo(), 3);
        QCOMPARE(scrolls, 0);
        // Edits through one cursor are seen by the other.
        t.edit();
        t["VALOR"].setFloat(100);
        t.post();
        clone.setRecNo(3);
        QCOMPARE(clone["VALOR"].asFloat(), 100.0);
        addItem(t, 6, "B", 1, 6);
        QCOMPARE(clone.recordCount(), 6);
        QCOMPARE(clone.recNo(), 3);
    }

    void orderingsAndIndexDefinitions() {
        Table t;
        t.createDataSet(itemSchema());
        addItem(t, 3, "B", 1, 1);
        addItem(t, 1, "A", 1, 2);
        addItem(t, 2, "B", 1, 3);
        addItem(t, 4, "A", 1, 4);
        t.setIndexFieldNames("LOTE;ITEM");
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{1, 4, 2, 3}));

        t.addIndexDef({"idxITEMAsc", "ITEM", false});
        t.addIndexDef({"idxITEMDec", "ITEM", true});
        t.setIndexName("idxITEMAsc");
        QVERIFY(t.indexFieldNames().empty());
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{1, 2, 3, 4}));
        t.setIndexName("idxITEMDec");
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{4, 3, 2, 1}));
        t.setIndexName("idxITEMAsc");
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{1, 2, 3, 4}));

        // The current row stays current when the order changes, and a posted key moves its row.
        t.setRecNo(2);
        QCOMPARE(t["ITEM"].asInteger(), 2);
        t.setIndexName("idxITEMDec");
        QCOMPARE(t["ITEM"].asInteger(), 2);
        QCOMPARE(t.recNo(), 3);
        t.edit();
        t["ITEM"].setInteger(9);
        t.post();
        QCOMPARE(t.recNo(), 1);
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{9, 4, 3, 1}));
        addItem(t, 5, "C", 1, 1);
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{9, 5, 4, 3, 1}));
        QCOMPARE(t["ITEM"].asInteger(), 5);
        t.setIndexFieldNames("");
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{3, 1, 9, 4, 5}));
    }

    // A store tells the cursors which columns changed, so that each re-places the row in its own
    // order: a column written and changed, by the person or by a rule, moves the row; one written
    // back to what it held, or an edit cancelled, leaves it where it was.
    void storeReplacesTheRowByWhatChanged_data() {
        QTest::addColumn<QStringList>("passos");  // "edit", "post", "cancel" or "FIELD=value"
        QTest::addColumn<std::vector<int64_t>>("porValor");
        QTest::addColumn<std::vector<int64_t>>("porTotal");
        QTest::addColumn<RowStatus>("status");
        const std::vector<int64_t> comoEstava{1, 2, 3};
        QTest::newRow("written and changed")
            << QStringList{"edit", "VALOR=50", "post"} << std::vector<int64_t>{2, 3, 1}
            << std::vector<int64_t>{2, 1, 3} << RowStatus::Modified;
        QTest::newRow("written twice, back to what it held")
            << QStringList{"edit", "VALOR=50", "VALOR=10", "post"} << comoEstava << comoEstava
            << RowStatus::Modified;
        QTest::newRow("changed only by a rule")
            << QStringList{"edit", "QTD=10", "post"} << comoEstava
            << std::vector<int64_t>{2, 3, 1} << RowStatus::Modified;
        QTest::newRow("cancelled") << QStringList{"edit", "VALOR=50", "VALOR=60", "cancel"}
                                   << comoEstava << comoEstava << RowStatus::Unmodified;
        QTest::newRow("cancelled, then written again")
            << QStringList{"edit", "VALOR=50", "cancel", "edit", "VALOR=50", "post"}
            << std::vector<int64_t>{2, 3, 1} << std::vector<int64_t>{2, 1, 3}
            << RowStatus::Modified;
        QTest::newRow("stored, then edited again")
            << QStringList{"edit", "VALOR=50", "post", "edit", "QTD=10", "post"}
            << std::vector<int64_t>{2, 3, 1} << std::vector<int64_t>{2, 3, 1}
            << RowStatus::Modified;
    }

    void storeReplacesTheRowByWhatChanged() {
        QFETCH(QStringList, passos);
        QFETCH(std::vector<int64_t>, porValor);
        QFETCH(std::vector<int64_t>, porTotal);
        QFETCH(RowStatus, status);
        Table t;
        t.createDataSet(itemSchema());
        const auto total = [](Field& f) {
            Table& tb = f.table();
            tb["TOTAL"].setFloat(tb["QTD"].asFloat() * tb["VALOR"].asFloat());
        };
        t["QTD"].onChange = total;
        t["VALOR"].onChange = total;
        addThreeByValue(t);
        Table porTotalCursor;
        porTotalCursor.cloneCursor(t);
        porTotalCursor.setIndexFieldNames("TOTAL");
        const QString antes = rows(t);
        QVERIFY(t.locate("ITEM", Value::integer(1)));
        for (const QString& passo : passos) {
            if (passo == "edit") {
                t.edit();
            } else if (passo == "post") {
                t.post();
            } else if (passo == "cancel") {
                t.cancel();
            } else {
                const QStringList campoValor = passo.split(u'=');
                t[campoValor[0].toStdString()].setFloat(campoValor[1].toDouble());
            }
        }
        QCOMPARE(column(t, "ITEM"), porValor);
        QCOMPARE(column(porTotalCursor, "ITEM"), porTotal);
        QVERIFY(t.locate("ITEM", Value::integer(1)));
        QCOMPARE(t.updateStatus(), status);
        QCOMPARE(t.changeCount(), status == RowStatus::Unmodified ? 0 : 1);
        // Whatever was written, cancelling the change log gives the rows as they were.
        t.cancelUpdates();
        QCOMPARE(rows(t), antes);
        QCOMPARE(column(t, "ITEM"), (std::vector<int64_t>{1, 2, 3}));
        QCOMPARE(column(porTotalCursor, "ITEM"), (std::vector<int64_t>{1, 2, 3}));
    }

    // A row can change under a cursor's edit (another cursor stores it, a savepoint puts it back):
    // the edit's store then writes back fields it never assigned, and every order must follow
    // them as it follows the ones assigned.
    void storeReplacesTheRowChangedDuringTheEdit_data() {
        QTest::addColumn<bool>("putBack");
        QTest::addColumn<std::vector<int64_t>>("porValor");
        // The edit writes back the value it copied, 10, over the 50 the other cursor stored.
        QTest::newRow("another cursor stores the row") << false << std::vector<int64_t>{1, 2, 3};
        // The edit copied the 50 stored under the savepoint, which then puts back 10.
        QTest::newRow("a savepoint puts the row back") << true << std::vector<int64_t>{2, 3, 1};
    }

    void storeReplacesTheRowChangedDuringTheEdit() {
        QFETCH(bool, putBack);
        QFETCH(std::vector<int64_t>, porValor);
        Table t;
        t.createDataSet(itemSchema());
        addThreeByValue(t);
        Table other;
        other.cloneCursor(t);
        other.setIndexFieldNames("VALOR");
        const auto storeFifty = [&] {
            QVERIFY(other.locate("ITEM", Value::integer(1)));
            other.edit();
            other["VALOR"].setFloat(50);
            other.post();
        };
        std::optional<Savepoint> sp;
        if (putBack) {
            sp.emplace(std::initializer_list<Table*>{&t});
            storeFifty();
        }
        QVERIFY(t.locate("ITEM", Value::integer(1)));
        t.edit();
        t["QTD"].setFloat(5);
        if (putBack)
            QVERIFY(sp->rollback());
        else
            storeFifty();
        QCOMPARE(t.state(), TableState::Edit);
        t.post();
        // A cursor ordered afresh is the yardstick for the ones that followed the stores.
        Table fresh;
        fresh.cloneCursor(t);
        fresh.setIndexFieldNames("VALOR");
        QCOMPARE(column(fresh, "ITEM"), porValor);
        QCOMPARE(column(t, "ITEM"), porValor);
        QCOMPARE(column(other, "ITEM"), porValor);
    }

    // An edit goes on with the values the row had when it began, whatever happens to the row
    // meanwhile: it reads them, and its store writes them back, beside the fields it assigned.
    void anEditGoesOnWithTheValuesItBeganWith_data() {
        using Muda = std::function<void(Table& outro, Savepoint& sp)>;
        QTest::addColumn<Muda>("muda");
        QTest::addColumn<bool>("comSavepoint");  // the row is stored under a savepoint first
        QTest::addColumn<double>("valorNoInicio");
        QTest::addColumn<QString>("obsNoInicio");
        const auto grava = [](Table& outro, double valor, const char* obs) {
            QVERIFY(outro.locate("ITEM", Value::integer(1)));
            outro.edit();
            outro["VALOR"].setFloat(valor);
            if (obs) outro["OBS"].setString(obs);
            outro.post();
        };
        QTest::newRow("another cursor stores the row")
            << Muda([=](Table& o, Savepoint&) { grava(o, 50, "OUTRO"); }) << false << 10.0
            << QString();
        QTest::newRow("another cursor stores a field never assigned")
            << Muda([=](Table& o, Savepoint&) {
                   QVERIFY(o.locate("ITEM", Value::integer(1)));
                   o.edit();
                   o["OBS"].setString("OUTRO");
                   o.post();
               })
            << false << 10.0 << QString();
        QTest::newRow("a savepoint puts the row back")
            << Muda([](Table&, Savepoint& sp) { QVERIFY(sp.rollback()); }) << true << 50.0
            << QString("SP");
        QTest::newRow("another cursor cancels the change log")
            << Muda([](Table& o, Savepoint& sp) {
                   sp.release();
                   o.cancelUpdates();
               })
            << true << 50.0 << QString("SP");
        QTest::newRow("another cursor merges the change log")
            << Muda([](Table& o, Savepoint& sp) {
                   sp.release();
                   o.mergeChangeLog();
               })
            << true << 50.0 << QString("SP");
    }

    void anEditGoesOnWithTheValuesItBeganWith() {
        QFETCH(std::function<void(Table&, Savepoint&)>, muda);
        QFETCH(bool, comSavepoint);
        QFETCH(double, valorNoInicio);
        QFETCH(QString, obsNoInicio);
        Table t;
        t.createDataSet(itemSchema());
        addItem(t, 1, "A", 1, 10);
        addItem(t, 2, "A", 2, 20);
        t.mergeChangeLog();
        Table outro;
        outro.cloneCursor(t);
        Savepoint sp{&t};
        if (comSavepoint) price(outro, 1, 50, "SP");
        QVERIFY(t.locate("ITEM", Value::integer(1)));
        t.edit();
        t["QTD"].setFloat(5);
        muda(outro, sp);
        QCOMPARE(t.state(), TableState::Edit);
        const int valor = t.field("VALOR").index();
        QCOMPARE(t["VALOR"].asFloat(), valorNoInicio);
        QCOMPARE(t.valueAt(t.currentIndex(), valor).asFloat(), valorNoInicio);
        QCOMPARE(QString::fromStdString(t["OBS"].asString()), obsNoInicio);
        QCOMPARE(t["QTD"].asFloat(), 5.0);
        QCOMPARE(t["ITEM"].asInteger(), int64_t{1});
        t.post();
        QVERIFY(outro.locate("ITEM", Value::integer(1)));
        QCOMPARE(outro["VALOR"].asFloat(), valorNoInicio);
        QCOMPARE(QString::fromStdString(outro["OBS"].asString()), obsNoInicio);
        QCOMPARE(outro["QTD"].asFloat(), 5.0);
        QVERIFY(outro.locate("ITEM", Value::integer(2)));
        QCOMPARE(outro["VALOR"].asFloat(), 20.0);
        QCOMPARE(outro["QTD"].asFloat(), 2.0);
    }

    // Stores, savepoints begun, kept, taken back and begun again, merges and cancels, in many
    // orders: after each step the rows stand (values and change statuses) exactly as whole
    // copies of the rows taken at each savepoint's begin and at the last merge say they must.
    // The old values are kept field by field, so a field changed before a savepoint, under it
    // and under one inside it must each come back to its own value.
    void changeLogAndSavepointsAgreeWithWholeCopies_data() {
        QTest::addColumn<QString>("passos");
        QTest::addColumn<bool>("registra");  // the change log is on
        QTest::addColumn<bool>("ouvido");    // an observer hears the savepoints
        const std::pair<const char*, const char*> roteiros[] = {
            {"inner taken back, outer kept", "[ 1V=11 [ 1V=12 2V=22 ]b ]k C"},
            {"other fields under each", "1V=11 [ 1Q=5 [ 1V=12 1O=x ]k ]b C"},
            {"one field before, under the outer and the inner", "1V=11 [ 1V=12 [ 1V=13 1Q=7 ]k ]b C"},
            {"three deep, the middle one untouched", "1O=a [ 1V=11 [ [ 1V=12 1O=b ]k ]k ]b C"},
            {"begun again, kept and taken back", "[ 1V=11 ~k 1V=12 2Q=9 ~b 1O=c ~k ]b C"},
            {"begun again inside one that stored the row", "[ 1V=11 [ 1Q=3 ~k 1V=14 ~k 1O=z ]k ]b C"},
            {"begun again, field before and under it", "1V=11 2O=p [ 1V=12 ~k 1V=13 2O=q ~b 2O=r ~k ]b C"},
            {"kept all the way, then cancelled", "1V=11 [ 1Q=2 [ 2V=22 1V=15 ]k ]k C"},
            {"merged between", "1V=11 M [ 1V=12 ]b 1V=13 [ 1Q=8 ]k C"},
            {"the same value stored", "[ 1V=10 ]b [ 1V=10 2Q=2 ]k C"},
            {"the outer taken back ends the inner", "[ 1V=11 [ 1V=12 2O=w <b C"},
            {"back to the merged value under a savepoint", "1V=11 [ 1V=10 ]k 1Q=4 [ 1V=11 1Q=1 ]b C"},
        };
        for (const auto& [nome, passos] : roteiros) {
            for (const bool registra : {true, false}) {
                for (const bool ouvido : {false, true}) {
                    QTest::addRow("%s%s%s", nome, registra ? "" : ", no change log",
                                  ouvido ? ", heard" : "")
                        << QString(passos) << registra << ouvido;
                }
            }
        }
    }

    void changeLogAndSavepointsAgreeWithWholeCopies() {
        QFETCH(QString, passos);
        QFETCH(bool, registra);
        QFETCH(bool, ouvido);
        Table t;
        t.createDataSet(itemSchema());
        if (!registra) t.setLogChanges(false);
        addItem(t, 1, "A", 1, 10);
        addItem(t, 2, "A", 2, 20);
        addItem(t, 3, "B", 3, 30);
        t.mergeChangeLog();
        Recorder ouvinte;
        if (ouvido) t.addObserver(&ouvinte);
        QString fundida = rows(t);
        std::vector<std::unique_ptr<Savepoint>> abertos;
        std::vector<QString> inicios;
        for (const QString& passo : passos.split(' ', Qt::SkipEmptyParts)) {
            const QByteArray onde = passo.toUtf8();
            if (passo == "[") {
                abertos.push_back(std::make_unique<Savepoint>(std::initializer_list<Table*>{&t}));
                inicios.push_back(rows(t));
            } else if (passo == "]k") {
                abertos.back()->release();
                abertos.pop_back();
                inicios.pop_back();
            } else if (passo == "]b") {
                abertos.back()->rollback();
                abertos.pop_back();
                QCOMPARE(rows(t), inicios.back());
                inicios.pop_back();
            } else if (passo == "<b") {
                abertos.front()->rollback();
                for (const auto& sp : abertos)
                    QVERIFY2(!sp->open(), onde);
                QCOMPARE(rows(t), inicios.front());
                abertos.clear();
                inicios.clear();
            } else if (passo == "~k") {
                abertos.back()->restart(true);
                inicios.back() = rows(t);
            } else if (passo == "~b") {
                abertos.back()->restart(false);
                QCOMPARE(rows(t), inicios.back());
            } else if (passo == "M") {
                t.mergeChangeLog();
                fundida = rows(t);
            } else if (passo == "C") {
                // Without a change log every store took effect at once: nothing to cancel.
                const QString antes = rows(t);
                t.cancelUpdates();
                QCOMPARE(rows(t), registra ? fundida : antes);
                QCOMPARE(t.changeCount(), 0);
            } else {
                const int item = passo.left(1).toInt();
                const QString valor = passo.mid(3);
                QVERIFY2(t.locate("ITEM", Value::integer(item)), onde);
                t.edit();
                if (passo[1] == 'V') t["VALOR"].setFloat(valor.toDouble());
                if (passo[1] == 'Q') t["QTD"].setFloat(valor.toDouble());
                if (passo[1] == 'O') t["OBS"].setString(valor.toStdString());
                t.post();
            }
        }
        QVERIFY(abertos.empty());
        if (ouvido) t.removeObserver(&ouvinte);
    }

    // Long text lives outside the value and is shared by its copies (a row's edit copies all of
    // them): each way back gives the row its old text, and a value copied out of the row keeps
    // the text it had, whatever the row does afterwards.
    void longTextComesBackEveryWay_data() {
        using Volta = std::function<void(Table&, Savepoint&)>;
        QTest::addColumn<Volta>("volta");
        QTest::addColumn<bool>("editando");  // the way back runs with the row still in edit state
        QTest::newRow("edit cancelled") << Volta([](Table& t, Savepoint&) { t.cancel(); }) << true;
        QTest::newRow("change log cancelled")
            << Volta([](Table& t, Savepoint& sp) {
                   sp.release();
                   t.cancelUpdates();
               })
            << false;
        QTest::newRow("savepoint taken back")
            << Volta([](Table&, Savepoint& sp) { QVERIFY(sp.rollback()); }) << false;
        QTest::newRow("inner savepoint kept, outer taken back")
            << Volta([](Table&, Savepoint& sp) { sp.release(); }) << false;
    }

    void longTextComesBackEveryWay() {
        QFETCH(std::function<void(Table&, Savepoint&)>, volta);
        QFETCH(bool, editando);
        const std::string velho(100, 'a'), novo(100, 'b');
        Table t;
        t.createDataSet({FieldDef::of("ITEM", FieldType::Integer),
                         FieldDef::string("DESCRICAO", 200)});
        t.append();
        t["ITEM"].setInteger(1);
        t["DESCRICAO"].setString(velho);
        t.post();
        Table twin;
        twin.cloneCursor(t);
        t.mergeChangeLog();
        const QString antes = rows(t);
        const Value copiaAntes = t["DESCRICAO"].value();
        Value copiaDepois;
        {
            std::optional<Savepoint> outer;
            if (QTest::currentDataTag() == QByteArray("inner savepoint kept, outer taken back"))
                outer.emplace(std::initializer_list<Table*>{&t});
            Savepoint sp{&t};
            t.edit();
            t["DESCRICAO"].setString(novo);
            t["DESCRICAO"].setString(novo + "c");
            t["DESCRICAO"].setString(novo);
            copiaDepois = t["DESCRICAO"].value();
            if (!editando) t.post();
            QCOMPARE(std::string(twin.valueAt(0, 1).asBytes()), editando ? velho : novo);
            volta(t, sp);
            if (outer) QVERIFY(outer->rollback());
        }
        QCOMPARE(rows(t), antes);
        QCOMPARE(t.changeCount(), 0);
        QCOMPARE(std::string(twin.valueAt(0, 1).asBytes()), velho);
        QCOMPARE(std::string(copiaAntes.asBytes()), velho);
        QCOMPARE(std::string(copiaDepois.asBytes()), novo);
        QVERIFY(copiaAntes == twin.valueAt(0, 1));
        QVERIFY(!(copiaDepois == copiaAntes));
    }

    // Copies of a value share its long text: each stays what it was copied as when another is
    // assigned, set or freed, in any order.
    void copiesOfLongTextStandAlone() {
        const std::string a(40, 'a'), b(40, 'b');
        auto original = std::make_unique<Value>(Value::text(a));
        Value copia(*original);
        Value atribuida;
        atribuida = copia;
        Value movida(std::move(copia));
        QVERIFY(copia.isNull());
        QVERIFY(movida == *original && atribuida == *original);
        QVERIFY(Value::text(a) == *original);  // the same text in another block
        QVERIFY(!(Value::text(b) == *original));
        original->setText(b);
        QCOMPARE(std::string(atribuida.asBytes()), a);
        QCOMPARE(std::string(movida.asBytes()), a);
        original.reset();
        atribuida = atribuida;  // a self-assignment keeps the text
        QCOMPARE(std::string(atribuida.asBytes()), a);
        atribuida = Value::bytes(b);
        QCOMPARE(std::string(movida.asBytes()), a);
        QCOMPARE(atribuida.kind(), ValueKind::Bytes);
        // Text and bytes of one content are not one value.
        QVERIFY(!(Value::text(b) == atribuida));
        movida.setNull();
        QCOMPARE(std::string(atribuida.asBytes()), b);
    }

    void navigationAndScrollEvents() {
        Table t;
        t.createDataSet(itemSchema());
        int scrolls = 0;
        t.afterScroll = [&](Table&) { ++scrolls; };
        t.first();
        QVERIFY(t.eof() && t.bof());
        QCOMPARE(t.recNo(), 0);
        for (int i = 1; i <= 3; ++i)
            addItem(t, i, "A", 1, 1);
        scrolls = 0;
        t.first();
        int visited = 0;
        while (!t.eof()) {
            ++visited;
            t.next();
        }
        QCOMPARE(visited, 3);
        QCOMPARE(scrolls, 3);  // first, then two real moves; next at the end does not scroll
        QVERIFY(t.locate("ITEM", Value::integer(2)));
        QCOMPARE(t.recNo(), 2);
        QVERIFY(!t.locate("ITEM", Value::integer(7)));
        QCOMPARE(t.recNo(), 2);
        // Navigation posts an edit in progress.
        t.edit();
        t["OBS"].setString("nova");
        t.next();
        QCOMPARE(t.state(), TableState::Browse);
        t.prior();
        QCOMPARE(t["OBS"].asString(), std::string("nova"));
    }

    void nestedTablesFollowTheMasterRow() {
        Schema header = {FieldDef::string("TITULO", 20),
                         FieldDef::nested("ITENSPRENDAL", itemSchema())};
        Table p("cdsPrincipal");
        p.createDataSet(header);
        Table& items = p["ITENSPRENDAL"].nested();
        QVERIFY(items.active());
        int opened = 0;
        items.afterOpen = [&](Table&) { ++opened; };
        p.append();
        p["TITULO"].setString("Pregão 1");
        addItem(items, 1, "A", 2, 3);  // items of the header row being inserted
        p.post();
        addItem(items, 2, "A", 1, 1);
        QCOMPARE(items.recordCount(), 2);
        p.append();
        p["TITULO"].setString("Pregão 2");
        p.post();
        QCOMPARE(items.recordCount(), 0);
        p.first();
        QCOMPARE(items.recordCount(), 2);
        QCOMPARE(p.changeCount(), 4);  // two headers, two items
        p.mergeChangeLog();
        QCOMPARE(p.changeCount(), 0);
        items.edit();
        items["VALOR"].setFloat(8);
        items.post();
        QCOMPARE(p.changeCount(), 1);
        p.cancelUpdates();
        QCOMPARE(items["VALOR"].asFloat(), 3.0);
        // The detail's handlers survive a new dataset of the same shape.
        bool ruleRan = false;
        items["QTD"].onChange = [&](Field&) { ruleRan = true; };
        p.close();
        QVERIFY(!items.active());
        p.createDataSet(header);
        QCOMPARE(opened, 1);
        p.append();
        items.append();
        items["QTD"].setFloat(1);
        QVERIFY(ruleRan);
    }

    void copyOfTheWholeData() {
        Table a, b;
        a.createDataSet(itemSchema());
        addItem(a, 1, "A", 1, 1);
        b.copyDataFrom(a);
        b.edit();
        b["VALOR"].setFloat(50);
        b.post();
        QCOMPARE(a["VALOR"].asFloat(), 1.0);
        QCOMPARE(b["VALOR"].asFloat(), 50.0);
    }

    void observersSeeExactlyWhatChanged() {
        Table t;
        t.createDataSet(itemSchema());
        for (int i = 1; i <= 3; ++i)
            addItem(t, i, "A", 1, 1);
        Recorder r;
        t.addObserver(&r);
        t.setRecNo(2);
        t.edit();
        t["VALOR"].setFloat(5);
        t.post();
        QCOMPARE(r.events, (QStringList{"current 2 1", "change 1 3", "change 1 -1"}));
        r.events.clear();
        t.disableControls();
        t.setRecNo(3);
        t.edit();
        t["VALOR"].setFloat(6);
        t.post();
        QVERIFY(r.events.isEmpty());
        t.enableControls();
        QCOMPARE(r.events, (QStringList{"reset", "current -1 2"}));
        r.events.clear();
        t.first();
        t.remove();
        QCOMPARE(r.events, (QStringList{"current 2 0", "remove 0", "current 0 0"}));
        t.removeObserver(&r);
    }

    // A record of the stored data (the recovery journal) must hear every merge and every
    // cancellation of the change log, also while the grids are suspended, and only from the
    // cursor they went through.
    void changeLogMergeAndCancelAreHeard() {
        Table t;
        t.createDataSet(itemSchema());
        for (int i = 1; i <= 2; ++i)
            addItem(t, i, "A", 1, 1);
        Table other;
        other.cloneCursor(t);
        struct Log : TableObserver {
            QStringList events;
            void changesMerged(Table&) override { events << "merged"; }
            void changesCancelled(Table&) override { events << "cancelled"; }
        } log, otherLog;
        t.addObserver(&log);
        other.addObserver(&otherLog);
        t.disableControls();
        t.mergeChangeLog();
        t.edit();
        t["VALOR"].setFloat(9);
        t.post();
        t.cancelUpdates();
        t.enableControls();
        QCOMPARE(log.events, (QStringList{"merged", "cancelled"}));
        QCOMPARE(t["VALOR"].asFloat(), 1.0);
        QVERIFY(otherLog.events.isEmpty());
        t.removeObserver(&log);
        other.removeObserver(&otherLog);
    }

    // Widgets bind and unbind themselves from inside a notification (a grid reacting to a cursor
    // move by binding an edit to the same table, a window closing a grid from an event).
    void observersComeAndGoDuringANotification() {
        Table t;
        t.createDataSet(itemSchema());
        for (int i = 1; i <= 3; ++i)
            addItem(t, i, "A", 1, 1);
        std::vector<std::unique_ptr<Recorder>> added;
        Recorder before, after;
        auto dropped = std::make_unique<Recorder>();
        struct Binder : TableObserver {
            std::function<void(Table&)> onMove;
            void currentChanged(Table& tb, int, int) override { onMove(tb); }
        } binder;
        binder.onMove = [&](Table& tb) {
            tb.removeObserver(&binder);  // unbinds itself
            tb.removeObserver(dropped.get());
            dropped.reset();                // and the widget it unbound is gone
            for (int i = 0; i < 16; ++i) {  // enough to move the list elsewhere in memory
                added.push_back(std::make_unique<Recorder>());
                tb.addObserver(added.back().get());
            }
        };
        t.addObserver(&before);
        t.addObserver(&binder);
        t.addObserver(dropped.get());
        t.addObserver(&after);
        t.setRecNo(2);
        // Every observer still bound heard the move exactly once; the new ones hear the next.
        QCOMPARE(before.events, QStringList{"current 2 1"});
        QCOMPARE(after.events, QStringList{"current 2 1"});
        QVERIFY(added.back()->events.isEmpty());
        t.setRecNo(3);
        QCOMPARE(after.events, (QStringList{"current 2 1", "current 1 2"}));
        QCOMPARE(added.front()->events, QStringList{"current 1 2"});
        QCOMPARE(added.size(), size_t(16));  // the binder was not called again

        // The notice before a post: an editor that closes another editor.
        struct Editor : TableObserver {
            std::function<void()> onPost;
            int posts = 0;
            void aboutToPost(Table&) override {
                ++posts;
                if (onPost) onPost();
            }
        } first;
        auto second = std::make_unique<Editor>();
        first.onPost = [&] {
            t.removeObserver(second.get());
            second.reset();
        };
        t.addObserver(&first);
        t.addObserver(second.get());
        t.edit();
        t["OBS"].setString("x");
        t.post();
        QCOMPARE(first.posts, 1);
        QCOMPARE(t.state(), TableState::Browse);
        for (auto& r : added)
            t.removeObserver(r.get());
        t.removeObserver(&first);
        t.removeObserver(&before);
        t.removeObserver(&after);
    }

    // A table destroyed before the widgets bound to it (a window's tables go first when the
    // window is torn down in the other order) tells them, so that none calls it afterwards.
    void observersHearThatTheTableGoesAway() {
        Schema header = {FieldDef::string("TITULO", 20),
                         FieldDef::nested("ITENSPRENDAL", itemSchema())};
        struct Watcher : TableObserver {
            Table* table = nullptr;
            int records = -1;
            void tableDestroyed(Table& tb) override {
                records = tb.recordCount();  // still readable
                tb.removeObserver(this);
                table = nullptr;
            }
        } master, detail, twice;
        {
            auto p = std::make_unique<Table>("cdsPrincipal");
            p->createDataSet(header);
            p->append();
            p->post();
            Table& items = (*p)["ITENSPRENDAL"].nested();
            addItem(items, 1, "A", 1, 1);
            addItem(items, 2, "A", 1, 1);
            master.table = p.get();
            detail.table = &items;
            twice.table = p.get();
            p->addObserver(&master);
            p->addObserver(&twice);
            items.addObserver(&detail);
            p->disableControls();  // suspended observers hear it too
        }
        QCOMPARE(master.table, nullptr);
        QCOMPARE(master.records, 1);
        QCOMPARE(twice.table, nullptr);
        QCOMPARE(detail.table, nullptr);
        QCOMPARE(detail.records, 2);
    }

    void statusFilterShowsDeletedRows_data() {
        QTest::addColumn<StatusSet>("filter");
        QTest::addColumn<std::vector<int64_t>>("items");
        QTest::addColumn<QString>("statuses");
        // Rows 1..5; 2 modified, 3 deleted, 4 modified then deleted, 6 inserted, 7 inserted and
        // deleted (gone for good).
        QTest::newRow("no filter: the live rows")
            << StatusSet{} << std::vector<int64_t>{1, 2, 5, 6} << "UMUI";
        QTest::newRow("deleted only")
            << StatusSet{RowStatus::Deleted} << std::vector<int64_t>{3, 4} << "DD";
        QTest::newRow("every status, natural order")
            << StatusSet{RowStatus::Unmodified, RowStatus::Modified, RowStatus::Inserted,
                         RowStatus::Deleted}
            << std::vector<int64_t>{1, 2, 3, 4, 5, 6} << "UMDDUI";
        QTest::newRow("modified and inserted")
            << StatusSet{RowStatus::Modified, RowStatus::Inserted} << std::vector<int64_t>{2, 6}
            << "MI";
    }

    void statusFilterShowsDeletedRows() {
        QFETCH(StatusSet, filter);
        QFETCH(std::vector<int64_t>, items);
        QFETCH(QString, statuses);
        Table t("cdsItensDoLote"), other("clone");
        t.createDataSet(itemSchema());
        for (int i = 1; i <= 5; ++i)
            addItem(t, i, "A", 1, i);
        t.mergeChangeLog();
        other.cloneCursor(t);
        other.setStatusFilter(filter);
        t.setRecNo(2);
        t.edit();
        t["VALOR"].setFloat(20);
        t.post();
        t.setRecNo(3);
        t.remove();
        QVERIFY(t.locate("ITEM", Value::integer(4)));
        t.edit();
        t["VALOR"].setFloat(40);
        t.post();
        t.remove();
        addItem(t, 6, "A", 1, 6);
        addItem(t, 7, "A", 1, 7);
        t.remove();
        const auto status = [&](Table& c) {
            QString s;
            for (int i = 0; i < c.recordCount(); ++i)
                s += "UMID"[static_cast<int>(c.statusAt(i))];
            return s;
        };
        QCOMPARE(column(other, "ITEM"), items);
        QCOMPARE(status(other), statuses);
        // The clone followed the changes as they happened: the same rows as a filter set afresh.
        Table fresh;
        fresh.cloneCursor(t);
        fresh.setStatusFilter(filter);
        QCOMPARE(column(fresh, "ITEM"), items);
        // A deleted row can be read, never edited or deleted again.
        if (statuses.contains('D')) {
            other.setRecNo(statuses.indexOf('D') + 1);
            QCOMPARE(other.updateStatus(), RowStatus::Deleted);
            QCOMPARE(other["VALOR"].asFloat(), 3.0);
            QVERIFY_THROWS_EXCEPTION(DatasetError, other.edit());
            QVERIFY_THROWS_EXCEPTION(DatasetError, other.remove());
            QCOMPARE(other.state(), TableState::Browse);
        }
        // Cancelling the changes brings the rows back; merging forgets the deleted ones.
        t.cancelUpdates();
        QCOMPARE(t.recordCount(), 5);
        const bool showsUnmodified = filter.empty() || filter.contains(RowStatus::Unmodified);
        QCOMPARE(other.recordCount(), showsUnmodified ? 5 : 0);
        t.setRecNo(1);
        t.remove();
        t.mergeChangeLog();
        QCOMPARE(other.recordCount(), showsUnmodified ? 4 : 0);
    }
};

QTEST_GUILESS_MAIN(TestTable)
#include "test_table.moc"
