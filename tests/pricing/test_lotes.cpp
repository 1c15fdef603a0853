// Lots: totals kept at every item post (exactly what a walk over all items gives), the lot-item
// rules and guards, the lot-item filter, and pricing a lot item by item.

#include <QtTest>

#include <map>

#include "pricing/lotes.h"
#include "testkit.h"

using namespace testkit;

namespace {

// What the lot list must hold: per lot key, the items' TOTAL added in the item table's order.
std::map<std::string, double> expectedTotals(dataset::Table& itens) {
    std::map<std::string, double> sums;
    const int lote = itens.field("LOTE").index(), total = itens.field("TOTAL").index();
    for (int i = 0; i < itens.recordCount(); ++i) {
        const auto& v = itens.valueAt(i, lote);
        if (v.isNull()) continue;
        const auto& t = itens.valueAt(i, total);
        sums[std::string(v.asBytes().substr(0, 8))] += t.isNull() ? 0.0 : t.asFloat();
    }
    return sums;
}

std::map<std::string, double> lotTotals(dataset::Table& lotes) {
    std::map<std::string, double> out;
    for (int i = 0; i < lotes.recordCount(); ++i)
        out[std::string(lotes.valueAt(i, 0).asBytes())] = lotes.valueAt(i, 1).asFloat();
    return out;
}

// Per-item lot pricing: price judgement with lot items. Item 1 (QTD 3) stands for a lot with
// two lot items; item 2 has none.
void perItemQuote(Core& c, TempDir& dir, const char* flgMarca = "") {
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
    b.item({{"ITEM", I(1)}, {"ITEMORC", I(1)}, {"QTD", F(3)}, {"FLG_PRC_POR_ITEM", S("Sim")}});
    b.item({{"ITEM", I(2)}, {"ITEMORC", I(2)}, {"QTD", F(1)}, {"FLG_PRC_POR_ITEM", S("Sim")}});
    b.lotItem({{"NUMLIC", I(1)},
               {"SESSAO", I(1)},
               {"CODIF", I(1)},
               {"ITEMP", I(1)},
               {"ITEM", I(1)},
               {"QUAN", F(2)},
               {"FLG_MARCA", S(flgMarca)}});
    b.lotItem({{"NUMLIC", I(1)},
               {"SESSAO", I(1)},
               {"CODIF", I(1)},
               {"ITEMP", I(1)},
               {"ITEM", I(2)},
               {"QUAN", F(1)},
               {"FLG_MARCA", S(flgMarca)}});
    QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
    QVERIFY(c.p.precoPorItemDoLote());
    c.dialogs.clear();
}

// A view of the lot list: what it was told, and the lot total it read at each notice.
struct VistaDosLotes : dataset::TableObserver {
    int avisosDeLinha = 0, avisos = 0;
    double totalLido = -1;
    void le(dataset::Table& t) {
        ++avisos;
        if (t.active() && t.currentIndex() >= 0) totalLido = t.field("TOTAL").asFloat();
    }
    void tableReset(dataset::Table& t) override { le(t); }
    void currentChanged(dataset::Table& t, int, int) override { le(t); }
    void stateChanged(dataset::Table& t) override { le(t); }
    void rowChanged(dataset::Table& t, int, int) override {
        ++avisosDeLinha;
        le(t);
    }
};

}  // namespace

class TestLotes : public QObject {
    Q_OBJECT

  private slots:
    // Many edits in many lots, with amounts whose sums depend on the order of the additions.
    void totalsFollowEveryPost() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        const char* lots[] = {"LOTE 01 alfa", "LOTE 02", "LOTE 01 beta", "LOTE 03"};
        for (int i = 0; i < 40; ++i) {
            const double total = 0.1 * (i + 1) + 1e-7 * i;
            b.item({{"ITEM", I(i + 1)},
                    {"ITEMORC", I(40 - i)},
                    {"QTD", F(1)},
                    {"VALOR", F(total)},
                    {"TOTAL", F(total)},
                    {"LOTE", S(lots[i % 4])}});
        }
        b.item(
            {{"ITEM", I(99)}, {"ITEMORC", I(99)}, {"QTD", F(1)}, {"VALOR", F(5)}, {"TOTAL", F(5)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        dataset::Table& itens = c.p.cdsItens();
        QCOMPARE(lotTotals(c.p.cdsLotes()), expectedTotals(itens));
        QCOMPARE(c.p.cdsLotes().recordCount(), 3);

        for (int round = 0; round < 3; ++round) {
            if (round == 1) itens.setIndexFieldNames("ITEMORC");  // another summing order
            if (round == 2) itens.setIndexFieldNames("VALOR");    // an order an edit can change
            for (int k = 0; k < 12; ++k) {
                itens.setRecNo(1 + (k * 7 + round) % itens.recordCount());
                itens.edit();
                itens.field("VALOR").setFloat(0.3 * k + 0.01 * round + 1e-9);
                itens.post();
                QCOMPARE(lotTotals(c.p.cdsLotes()), expectedTotals(itens));
                // Lot totals never count as changes: the lot list's log is merged every post.
                QCOMPARE(c.p.cdsLotes().changeCount(), 0);
                QCOMPARE(c.p.cdsLotes().updateStatus(), dataset::RowStatus::Unmodified);
            }
        }
        // The lot list stands on the lot of the item stored last.
        const std::string lot = std::string(itens.field("LOTE").asRawText().substr(0, 8));
        if (!lot.empty()) QCOMPARE(text(c.p.cdsLotes(), "LOTE"), lot);
    }

    // A load sums every lot again: a view of the lot list hears of it as a whole, not lot by
    // lot (thousands of redraws on a large quotation), and still ends on the right total.
    void loadTellsLotViewsOnce() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        for (int i = 0; i < 12; ++i) {
            const double total = 1.5 * (i + 1);
            b.item({{"ITEM", I(i + 1)},
                    {"ITEMORC", I(i + 1)},
                    {"QTD", F(1)},
                    {"VALOR", F(total)},
                    {"TOTAL", F(total)},
                    {"LOTE", S("LOTE " + std::to_string(i + 10))}});
        }
        const std::string path = b.write(dir.path("c.xml"));
        QVERIFY(c.p.abreArquivo(path));
        VistaDosLotes vista;
        dataset::Table& lotes = c.p.cdsLotes();
        lotes.addObserver(&vista);
        QVERIFY(c.p.abreArquivo(path));
        lotes.removeObserver(&vista);
        QCOMPARE(vista.avisosDeLinha, 0);
        // A few notices for the whole load, fewer than its twelve lots.
        QVERIFY2(vista.avisos < 12, qPrintable(QString::number(vista.avisos)));
        QCOMPARE(text(lotes, "LOTE"), std::string("LOTE 10"));
        QCOMPARE(vista.totalLido, 1.5);
        QCOMPARE(lotTotals(lotes), expectedTotals(c.p.cdsItens()));
    }

    // An item moved to another lot (only a program could do it: the grid never edits LOTE).
    void itemChangingLot() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.item(
            {{"ITEM", I(1)}, {"QTD", F(1)}, {"VALOR", F(2)}, {"TOTAL", F(2)}, {"LOTE", S("L1")}});
        b.item(
            {{"ITEM", I(2)}, {"QTD", F(1)}, {"VALOR", F(3)}, {"TOTAL", F(3)}, {"LOTE", S("L2")}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        dataset::Table& itens = c.p.cdsItens();
        QVERIFY(itens.locate("ITEM", dataset::Value::integer(1)));
        itens.edit();
        itens.field("LOTE").setString("L2");
        itens.post();
        QCOMPARE(lotTotals(c.p.cdsLotes()),
                 (std::map<std::string, double>{{"L1", 0.0}, {"L2", 5.0}}));
    }

    void itemWithoutLotChangesNoLotTotal() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.item(
            {{"ITEM", I(1)}, {"QTD", F(1)}, {"VALOR", F(2)}, {"TOTAL", F(2)}, {"LOTE", S("L1")}});
        b.item({{"ITEM", I(2)}, {"QTD", F(1)}, {"VALOR", F(3)}, {"TOTAL", F(3)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        dataset::Table& itens = c.p.cdsItens();
        QVERIFY(itens.locate("ITEM", dataset::Value::integer(2)));
        itens.edit();
        itens.field("VALOR").setFloat(100);
        itens.post();
        QCOMPARE(num(c.p.cdsLotes(), "TOTAL"), 2.0);
    }

    void lotItemRules_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("quan");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("vaun");
        QTest::addColumn<double>("vato");
        QTest::newRow("unit price sets the total") << "VAUN" << 2.0 << 1.5 << 1.5 << 3.0;
        QTest::newRow("total derives the unit price")
            << "VATO" << 3.0 << 10.0 << 3.33333 << 9.99999;
        QTest::newRow("no quantity") << "VAUN" << 0.0 << 1.5 << 1.5 << 0.0;
    }
    void lotItemRules() {
        QFETCH(QString, field);
        QFETCH(double, quan);
        QFETCH(double, value);
        QFETCH(double, vaun);
        QFETCH(double, vato);
        Core c;
        TempDir dir;
        perItemQuote(c, dir);
        dataset::Table& t = c.p.cdsItensDoLote();
        t.edit();
        t.field("QUAN").setFloat(quan);
        t.field("VAUN").setFloat(0);
        t.field("VATO").setFloat(0);
        t.field(field.toStdString()).setFloat(value);
        QCOMPARE(num(t, "VAUN"), vaun);
        QCOMPARE(num(t, "VATO"), vato);
        t.post();
        QVERIFY_THROWS_EXCEPTION(dataset::Abort, t.append());  // the supplier adds no lot items
    }

    void lotItemBrandAlertFocusesFirst() {
        Core c;
        TempDir dir;
        perItemQuote(c, dir, "Alertar");
        dataset::Table& t = c.p.cdsItensDoLote();
        t.edit();
        t.field("VAUN").setFloat(1);
        t.post();
        QCOMPARE(c.dialogs.log, (std::vector<Message>{
                                    {"focus", "cdsItensDoLote.MARCA"},
                                    {"information", "Informe a marca do produto para o item!"}}));
    }

    void filterFollowsTheCurrentItem() {
        Core c;
        TempDir dir;
        perItemQuote(c, dir);
        dataset::Table& itens = c.p.cdsItens();
        QCOMPARE(c.p.cdsItensDoLote().recordCount(), 2);
        itens.next();
        QCOMPARE(c.p.cdsItensDoLote().recordCount(), 0);
        QVERIFY(c.p.cdsItensDoLote().aggregate(quotation::kTotalLote).isNull());
        itens.first();
        QCOMPARE(c.p.cdsItensDoLote().filter(), std::string("ITEMP = 1"));
        pricing::removeFiltroLote(c.p);
        QCOMPARE(c.p.cdsItensDoLote().recordCount(), 2);
    }

    // The example of the lot window: lot items 2 x 1.5 and 1 x 7 under an item of QTD 3.
    void pricingALot() {
        Core c;
        TempDir dir;
        perItemQuote(c, dir);
        dataset::Table& lot = c.p.cdsItensDoLote();
        lot.first();
        lot.edit();
        lot.field("VAUN").setFloat(1.5);
        lot.next();
        lot.edit();
        lot.field("VAUN").setFloat(7);
        QVERIFY(pricing::confirmaPrecoDoLote(c.p));
        dataset::Table& itens = c.p.cdsItens();
        QCOMPARE(itens.state(), dataset::TableState::Browse);
        QCOMPARE(num(itens, "VALOR"), 3.33333);
        QCOMPARE(num(itens, "TOTAL"), 10.0);
        QVERIFY(c.dialogs.log.empty());
        // A unit price typed straight into the row no longer matches the lot: refused.
        itens.edit();
        itens.field("VALOR").setFloat(4);
        QVERIFY_THROWS_EXCEPTION(dataset::Abort, itens.post());
        QCOMPARE(c.dialogs.texts("warning"),
                 std::vector<std::string>{
                     "Para este lote, é obrigatório preencher a proposta por item!"});
        QCOMPARE(itens.state(), dataset::TableState::Edit);
        // A row whose flag is not exactly "Sim" is stored without the check.
        itens.field("FLG_PRC_POR_ITEM").setString("sim");
        itens.post();
        QCOMPARE(num(itens, "TOTAL"), 12.0);
    }

    void pricingALotWithNothingToDivide() {
        Core c;
        TempDir dir;
        perItemQuote(c, dir);
        dataset::Table& itens = c.p.cdsItens();
        itens.next();  // item 2 has no lot items
        QVERIFY(!pricing::confirmaPrecoDoLote(c.p));
        QCOMPARE(c.dialogs.texts("information").size(), size_t(1));
        QCOMPARE(itens.state(), dataset::TableState::Browse);
        QCOMPARE(num(itens, "VALOR"), 0.0);
        QVERIFY(!c.p.alteracoesPendentes());
    }

    void noCheckUnderDiscountJudgement() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Desconto")}});
        b.item({{"ITEM", I(1)}, {"QTD", F(1)}, {"FLG_PRC_POR_ITEM", S("Sim")}});
        b.lotItem({{"NUMLIC", I(1)}, {"SESSAO", I(1)}, {"CODIF", I(1)}, {"ITEMP", I(1)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("c.xml"))));
        QVERIFY(!c.p.precoPorItemDoLote());
        dataset::Table& itens = c.p.cdsItens();
        itens.edit();
        itens.field("VALOR").setFloat(5);
        itens.post();
        QVERIFY(c.dialogs.log.empty());
    }
};

QTEST_GUILESS_MAIN(TestLotes)
#include "test_lotes.moc"
