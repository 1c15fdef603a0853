// Saving never loses the supplier's work: the return file on a case-insensitive disk, the
// read-back of what was written, the temporary file and the order of the steps on the disk, a
// second operation started inside the first, failures that must not escape, and typed prices
// that must come back as they were saved.

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "dataset/codepage.h"
#include "testkit.h"

using namespace testkit;
namespace fs = std::filesystem;

namespace {

// Checks that saving through confirma keeps the supplier's work whatever the disk does. Each test
// opens a quotation built by QuoteBuilder in a TempDir, often types a price with typePrice, then
// confirms. c.fs logs every disk step in steps and can spoil reads, fail the folder flush or run
// out of memory, while BasicCore<CaseInsensitiveFileSystem> treats names differing only in case as
// one file. Results are judged by confirma's value, c.dialogs, the files left in the folder and
// whether edits stay pending; the callbacks onProgresso and dialogs.whileAsking start a second
// operation in the middle of a load or a question.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens in binary mode and truncates, so the file holds exactly `text` with no line-end
// translation.
void writeText(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Types a unit price into the current item, as the grid does.
void typePrice(quotation::Proposta& p, double valor) {
    // Edit, set and post make one typed value; the tests then read TOTAL as QTD times the price,
    // so QTD 2 at 4 gives 8.
    p.cdsItens().edit();
    p.cdsItens().field("VALOR").setFloat(valor);
    p.cdsItens().post();
}

// ITEM -> VALOR, TOTAL, PERC (PERC -1 when empty) of every item.
using Prices = std::map<int64_t, std::tuple<double, double, double>>;
// Walks the item table from first to eof, leaving it past its last record. Keying by ITEM makes
// the comparison independent of the order the table is in.
Prices pricesOf(quotation::Proposta& p) {
    Prices out;
    dataset::Table& t = p.cdsItens();
    for (t.first(); !t.eof(); t.next()) {
        out[t.field("ITEM").asInteger()] = {num(t, "VALOR"), num(t, "TOTAL"),
                                            t.field("PERC").isNull() ? -1 : num(t, "PERC")};
    }
    return out;
}

}  // namespace

class TestSalvar : public QObject {
    Q_OBJECT

  private slots:
    // On vfat, exFAT, NTFS or APFS the opened "ret_proposta.xml" and the return file
    // "RET_PROPOSTA.XML" are one file: it must be replaced, never deleted.
    void caseInsensitiveDisk_data() {
        // Rows hold the opened name and the single name expected in the folder afterwards. A name
        // beginning with RET, in any case, is saved upper-cased, which on this disk is the opened
        // file itself; "proposta.xml" gets the RET_ prefix and becomes a different file.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("saved");
        QTest::newRow("return file in lower case") << "ret_proposta.xml"
                                                   << "RET_PROPOSTA.XML";
        QTest::newRow("return file in mixed case") << "Ret_Proposta.Xml"
                                                   << "RET_PROPOSTA.XML";
        QTest::newRow("return name without XML") << "retifica.dat"
                                                 << "RETIFICA.DAT";
        QTest::newRow("quotation file") << "proposta.xml"
                                        << "RET_PROPOSTA.XML";
    }
    // Two rounds: the second confirmation replaces the return file the first one wrote, again
    // leaving one file whose item totals 2 × 3 = 6, and success is reported once per round.
    void caseInsensitiveDisk() {
        QFETCH(QString, opened);
        QFETCH(QString, saved);
        BasicCore<CaseInsensitiveFileSystem> c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}, {"QTD", F(2)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path(opened.toStdString()))));
        typePrice(c.p, 3);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(c.p.confirma());
            QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{saved.toStdString()});
            QCOMPARE(c.p.caminho(), dir.path(saved.toStdString()));
            dataset::Table t;
            // Reads the file straight from disk, not the tables the Proposta shows.
            t.open(datapacket::readFile(c.p.caminho()).rows);
            QCOMPARE(num(t.field(quotation::kItensPrendal).nested(), "TOTAL"), 6.0);
        }
        QCOMPARE(
            c.dialogs.texts("information"),
            (std::vector<std::string>{"Arquivo salvo com sucesso!", "Arquivo salvo com sucesso!"}));
    }

    // A file that does not read back as it was written is no saved file.
    void readBackFailureIsNoSuccess() {
        // c.fs.damageReads spoils the read-back of the written file. confirma must then fail with
        // that message, report no success, leave only the quotation file and keep the typed price
        // (2 × 4 = 8) as an unsaved edit.
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}, {"QTD", F(2)}});
        const std::string opened = b.write(dir.path("proposta.xml"));
        QVERIFY(c.p.abreArquivo(opened));
        typePrice(c.p, 4);
        c.fs.damageReads = true;
        QVERIFY(!c.p.confirma());
        QVERIFY(c.dialogs.texts("information").empty());
        QCOMPARE(c.dialogs.texts("error").size(), size_t(1));
        QVERIFY2(c.dialogs.texts("error")[0].starts_with(
                     "Arquivo não foi salvo! O arquivo gravado não pôde ser lido de volta: "),
                 c.dialogs.texts("error")[0].c_str());
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"proposta.xml"});
        QCOMPARE(c.p.caminho(), opened);
        QVERIFY(c.p.alteracoesPendentes());
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 8.0);
    }

    // The new file is written under a name of its own, read back, renamed into place, and the
    // folder flushed; only then is the quotation file deleted, and the folder flushed again.
    void stepsOnTheDisk_data() {
        // Rows hold the opened name and one regular expression per logged step, in order. The
        // temporary name is the return name followed by "2.", six upper-case letters or digits and
        // ".tmp". When the opened file is already the return file, the rename replaces it, so
        // there is no remove and only one flush.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("quotation file")
            << "p.xml"
            << QStringList{"write RET_P\\.XML2\\.[A-Z0-9]{6}\\.tmp",
                           "read RET_P\\.XML2\\.[A-Z0-9]{6}\\.tmp",
                           "rename RET_P\\.XML2\\.[A-Z0-9]{6}\\.tmp RET_P\\.XML",
                           "sync",
                           "remove p\\.xml",
                           "sync"};
        QTest::newRow("return file")
            << "RET_P.XML"
            << QStringList{"write RET_P\\.XML2\\.[A-Z0-9]{6}\\.tmp",
                           "read RET_P\\.XML2\\.[A-Z0-9]{6}\\.tmp",
                           "rename RET_P\\.XML2\\.[A-Z0-9]{6}\\.tmp RET_P\\.XML", "sync"};
    }
    void stepsOnTheDisk() {
        QFETCH(QString, opened);
        QFETCH(QStringList, expected);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path(opened.toStdString()))));
        // Drops the steps logged by the open, so only the save's steps are compared.
        c.fs.steps.clear();
        QVERIFY(c.p.confirma());
        // Sizes are compared first, so the loop below stays inside c.fs.steps.
        QCOMPARE(c.fs.steps.size(), size_t(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QVERIFY2(std::regex_match(c.fs.steps[i], std::regex(expected[i].toStdString())),
                     c.fs.steps[i].c_str());
        }
    }

    // Files that happen to carry the names a save might have used for its temporary file are
    // the supplier's, and stay as they are.
    void unrelatedFilesAreKept_data() {
        // Rows hold the opened file, a file named like a possible temporary file but without its
        // random suffix, and the return name. The unrelated file must keep its content, and the
        // return file must still hold its single row.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("unrelated");
        QTest::addColumn<QString>("saved");
        QTest::newRow("work name of a quotation file") << "proposta.xml"
                                                       << "RET_PROPOSTA.XML2"
                                                       << "RET_PROPOSTA.XML";
        QTest::newRow("work name of a return file") << "RET_P.XML"
                                                    << "RET_P.XML2"
                                                    << "RET_P.XML";
        QTest::newRow("name without XML") << "cotacao.dat"
                                          << "RET_COTACAO.DAT.TMP"
                                          << "RET_COTACAO.DAT";
        QTest::newRow("return name without XML") << "RETORNO"
                                                 << "RETORNO.TMP"
                                                 << "RETORNO";
    }
    void unrelatedFilesAreKept() {
        QFETCH(QString, opened);
        QFETCH(QString, unrelated);
        QFETCH(QString, saved);
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path(opened.toStdString()))));
        const std::string other = dir.path(unrelated.toStdString());
        writeText(other, "planilha do fornecedor");
        QVERIFY(c.p.confirma());
        auto expected = std::vector<std::string>{saved.toStdString(), unrelated.toStdString()};
        // The expected names are sorted to match the order filesIn returns them in.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(filesIn(dir.dir()), expected);
        QCOMPARE(contentOf(other), std::string("planilha do fornecedor"));
        QCOMPARE(datapacket::readFile(dir.path(saved.toStdString())).rows->size(), size_t(1));
    }

    // A folder that cannot be flushed after the rename: the quotation file is not deleted and
    // the edits still count as unsaved.
    void folderFlushFailure() {
        // The error quotes the folder as files::folderOf gives it, followed by a disk read or
        // write error. Once the flag is cleared, the same confirmation leaves RET_P.XML alone in
        // the folder.
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}, {"QTD", F(2)}});
        const std::string opened = b.write(dir.path("p.xml"));
        QVERIFY(c.p.abreArquivo(opened));
        typePrice(c.p, 4);
        c.fs.failSync = true;
        QVERIFY(!c.p.confirma());
        QCOMPARE(c.dialogs.texts("error"),
                 std::vector<std::string>{
                     "Arquivo não foi salvo! Não foi possível gravar a pasta \"" +
                     files::folderOf(opened) + "\": erro de leitura ou gravação no disco"});
        QVERIFY(fs::exists(opened));
        QCOMPARE(c.p.caminho(), opened);
        QVERIFY(c.p.alteracoesPendentes());
        c.fs.failSync = false;
        QVERIFY(c.p.confirma());
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"RET_P.XML"});
    }

    // The wait window lets clicks through during a load: an open or a confirmation started then
    // is refused, and the load goes on to its end.
    void secondOperationDuringALoad() {
        // primeira is opened first, so the load of segunda replaces an open quotation. At that
        // load's first progress report the callback tries to open terceira and to confirm; both
        // must return false with kAguardeCarga as the only messages, while ocupada reads true
        // inside the load and false around it.
        Core c;
        TempDir dir;
        QuoteBuilder first;
        readyToConfirm(first).item({{"ITEM", I(7)}, {"QTD", F(1)}, {"VALOR", F(5)}});
        QVERIFY(c.p.abreArquivo(first.write(dir.path("primeira.xml"))));
        QuoteBuilder second;
        readyToConfirm(second).item({{"ITEM", I(1)}}).item({{"ITEM", I(2)}});
        QuoteBuilder third;
        readyToConfirm(third).item({{"ITEM", I(3)}});
        const std::string thirdPath = third.write(dir.path("terceira.xml"));
        c.dialogs.clear();
        std::vector<bool> results;
        bool busy = false;
        // The first argument counts progress reports; only report 1 starts the nested calls, so
        // they run once.
        c.p.onProgresso = [&](int n, int) {
            if (n != 1) return;
            busy = c.p.ocupada();
            results.push_back(c.p.abreArquivo(thirdPath));
            results.push_back(c.p.confirma());
        };
        QVERIFY(!c.p.ocupada());
        QVERIFY(c.p.abreArquivo(second.write(dir.path("segunda.xml"))));
        QVERIFY(busy);
        QVERIFY(!c.p.ocupada());
        QCOMPARE(results, (std::vector<bool>{false, false}));
        const std::string wait(quotation::kAguardeCarga);
        QCOMPARE(c.dialogs.log,
                 (std::vector<Message>{{"information", wait}, {"information", wait}}));
        // The interrupted load still finished: segunda is open with both items, standing on item
        // 1.
        QCOMPARE(c.p.caminho(), dir.path("segunda.xml"));
        QCOMPARE(c.p.cdsItens().recordCount(), 2);
        QCOMPARE(c.p.cdsItens().field("ITEM").asInteger(), int64_t(1));
        // The refused confirmation wrote nothing.
        QCOMPARE(filesIn(dir.dir()),
                 (std::vector<std::string>{"primeira.xml", "segunda.xml", "terceira.xml"}));
        // The next operation runs as usual.
        c.p.onProgresso = nullptr;
        QVERIFY(c.p.confirma());
    }

    void openDuringAConfirmation() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        // VALOR 5 at QTD 1 against a lot value of 9 makes confirma ask its lot question, which is
        // where whileAsking runs.
        readyToConfirm(b).item({{"ITEM", I(1)},
                                {"QTD", F(1)},
                                {"VALOR", F(5)},
                                {"LOTE", S("LOTE 1")},
                                {"VATOLOTE", F(9)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        QuoteBuilder other;
        readyToConfirm(other).item({{"ITEM", I(2)}});
        const std::string otherPath = other.write(dir.path("outra.xml"));
        bool opened = true;
        // opened starts true, so only a refused open can make it false.
        c.dialogs.whileAsking = [&] { opened = c.p.abreArquivo(otherPath); };
        // Answers Yes to the lot question, so the save goes on.
        c.dialogs.answers.push_back(true);
        QVERIFY(c.p.confirma());
        QVERIFY(!opened);
        // The refused open reported kAguardeGravacao before the save reported success.
        QCOMPARE(c.dialogs.texts("information"),
                 (std::vector<std::string>{std::string(quotation::kAguardeGravacao),
                                           "Arquivo salvo com sucesso!"}));
        QCOMPARE(c.p.caminho(), dir.path("RET_P.XML"));
        // The save ended on the same quotation, now under its return name and standing on its
        // item.
        QCOMPARE(c.p.cdsItens().field("ITEM").asInteger(), int64_t(1));
    }

    // Running out of memory while a file is opened is told, and the open quotation stays.
    void outOfMemoryWhileOpening_data() {
        // The failure is raised in one of two places: by c.fs while the file is read, or by
        // onProgresso throwing std::bad_alloc at the second progress report while the items are
        // copied.
        QTest::addColumn<bool>("whileReading");
        QTest::newRow("reading the file") << true;
        QTest::newRow("copying the items") << false;
    }
    void outOfMemoryWhileOpening() {
        QFETCH(bool, whileReading);
        Core c;
        TempDir dir;
        QuoteBuilder first;
        readyToConfirm(first).item({{"ITEM", I(7)}, {"QTD", F(2)}});
        const std::string firstPath = first.write(dir.path("primeira.xml"));
        QVERIFY(c.p.abreArquivo(firstPath));
        // A typed price (2 × 3 = 6) that must survive the failed open as an unsaved edit.
        typePrice(c.p, 3);
        QuoteBuilder second;
        readyToConfirm(second).item({{"ITEM", I(1)}}).item({{"ITEM", I(2)}});
        const std::string secondPath = second.write(dir.path("segunda.xml"));
        if (whileReading) {
            c.fs.readOutOfMemory = true;
        } else {
            c.p.onProgresso = [](int n, int) {
                if (n == 2) throw std::bad_alloc();
            };
        }
        c.dialogs.clear();
        QVERIFY(!c.p.abreArquivo(secondPath));
        // The single message names the lack of memory; the first quotation stays open on item 7,
        // and the busy flag is released.
        QCOMPARE(c.dialogs.log,
                 (std::vector<Message>{
                     {"error", "Arquivo não pôde ser carregado: memória insuficiente."}}));
        QCOMPARE(c.p.caminho(), firstPath);
        QVERIFY(c.p.alteracoesPendentes());
        QCOMPARE(c.p.cdsItens().field("ITEM").asInteger(), int64_t(7));
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 6.0);
        QVERIFY(!c.p.ocupada());
    }

    // A row in edit state that the engine refuses to store ends the confirmation with a
    // message; nothing is written and the row keeps what was typed.
    void rowRefusedByTheEngine() {
        // The lot item is left in edit state with NUMLIC cleared and VAUN typed, never posted by
        // the test. What confirma does with it is judged by the messages, the folder, the row's
        // state and ocupada.
        Core c;
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}});
        b.lotItem({{"NUMLIC", I(1)}, {"SESSAO", I(1)}, {"CODIF", I(1)}, {"ITEMP", I(1)}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        dataset::Table& lotItems = c.p.cdsItensDoLote();
        lotItems.edit();
        lotItems.field("VAUN").setFloat(2);
        lotItems.field("NUMLIC").clear();
        QVERIFY(!c.p.confirma());
        QCOMPARE(c.dialogs.texts("error").size(), size_t(1));
        QVERIFY2(c.dialogs.texts("error")[0].starts_with("Arquivo não foi salvo! "),
                 c.dialogs.texts("error")[0].c_str());
        QVERIFY(c.dialogs.texts("information").empty());
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"p.xml"});
        QCOMPARE(lotItems.state(), dataset::TableState::Edit);
        QCOMPARE(num(lotItems, "VAUN"), 2.0);
        QVERIFY(!c.p.ocupada());
    }

    // A guard that refuses the row in edit state has said why; the confirmation stops there.
    void rowRefusedByAGuard() {
        Core c;
        TempDir dir;
        QuoteBuilder b;
        // FLG_MARCA is "Obrigatório" and no brand is given, so the row left in edit state is
        // refused by a guard.
        readyToConfirm(b).item({{"ITEM", I(1)}, {"QTD", F(2)}, {"FLG_MARCA", S("Obrigatório")}});
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        c.p.cdsItens().edit();
        c.p.cdsItens().field("VALOR").setFloat(3);
        QVERIFY(!c.p.confirma());
        // Here the focus request comes before the message, the reverse of the obligatory supplier
        // fields. TOTAL already shows 2 × 3 = 6 although the row was not posted.
        QCOMPARE(c.dialogs.log, (std::vector<Message>{
                                    {"focus", "cdsItens.OBS"},
                                    {"information", "Informe a marca do produto para o item!"}}));
        QCOMPARE(filesIn(dir.dir()), std::vector<std::string>{"p.xml"});
        QCOMPARE(c.p.cdsItens().state(), dataset::TableState::Edit);
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 6.0);
    }

    // Prices typed under every judgement, with and without lot grouping, come back from the
    // return file exactly as they were saved.
    void typedPricesSurviveReopening_data() {
        // Six rows: each judgement with and without lot grouping. Without lots, a discount or
        // surcharge judgement is typed as a percentage in PERC; otherwise a unit price is typed in
        // VALOR.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("lots");
        QTest::newRow("discount, lot grouping") << "Maior Desconto" << true;
        QTest::newRow("surcharge, lot grouping") << "Menor Acrescimo" << true;
        QTest::newRow("price, lot grouping") << "Menor Preço" << true;
        QTest::newRow("discount, percentages") << "Maior Desconto" << false;
        QTest::newRow("surcharge, percentages") << "Menor Acrescimo" << false;
        QTest::newRow("price") << "Menor Preço" << false;
    }
    void typedPricesSurviveReopening() {
        QFETCH(QString, tipo);
        QFETCH(bool, lots);
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b, tipo.toStdString().c_str());
        for (int i = 1; i <= 2; ++i) {
            // Two items of QTD 7 with an estimate in VAMED1 and VATOMED1. With lots both share
            // LOTE 1 at 157.5, and the values are null otherwise, so agrupamentoPorLote follows
            // `lots`.
            b.item({{"ITEM", I(i)},
                    {"ITEMORC", I(i)},
                    {"QTD", F(7)},
                    {"VAMED1", F(14.3)},
                    {"VATOMED1", F(100)},
                    {"LOTE", lots ? S("LOTE 1") : dataset::Value()},
                    {"VATOLOTE", lots ? F(157.5) : dataset::Value()}});
        }
        Prices typed;
        {
            Core c;
            QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
            QCOMPARE(c.p.agrupamentoPorLote(), lots);
            const bool percentages =
                !lots && quotation::julgamentoDe(dataset::utf8ToCp1252(tipo.toStdString())) !=
                             quotation::Julgamento::Preco;
            // The first item gets 10 and the second 12.5 (or 10 % and 25 %), in record order
            // through k.
            const double typedValues[] = {10, 12.5};
            const double typedPercents[] = {10, 25};
            dataset::Table& t = c.p.cdsItens();
            int k = 0;
            for (t.first(); !t.eof(); t.next(), ++k) {
                t.edit();
                if (percentages)
                    t.field("PERC").setFloat(typedPercents[k]);
                else
                    t.field("VALOR").setFloat(typedValues[k]);
                t.post();
            }
            // Snapshot taken after posting and before confirming; neither confirma nor reopening
            // the return file may alter it.
            typed = pricesOf(c.p);
            QVERIFY(c.p.confirma());
            QCOMPARE(pricesOf(c.p), typed);
        }
        Core again;
        QVERIFY(again.p.abreArquivo(dir.path("RET_P.XML")));
        QCOMPARE(pricesOf(again.p), typed);
    }

    // A quotation nobody priced yet loads as always: under a percentage judgement an empty
    // percentage starts the item from the estimate.
    void freshQuotationStartsFromTheEstimate_data() {
        // Rows hold the judgement and the VALOR and TOTAL expected on load. Under a percentage
        // judgement the price comes from VATOMED1 / QTD = 100 / 7 = 14.2857142..., kept to five
        // decimals as 14.28571, and 7 × 14.28571 = 99.99997; VAMED1's 14.3 is not the value used.
        // Under price, both read 0.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<double>("valor");
        QTest::addColumn<double>("total");
        QTest::newRow("discount") << "Maior Desconto" << 14.28571 << 99.99997;
        QTest::newRow("surcharge") << "Menor Acrescimo" << 14.28571 << 99.99997;
        QTest::newRow("price") << "Menor Preço" << 0.0 << 0.0;
    }
    void freshQuotationStartsFromTheEstimate() {
        QFETCH(QString, tipo);
        QFETCH(double, valor);
        QFETCH(double, total);
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b, tipo.toStdString().c_str())
            .item({{"ITEM", I(1)}, {"QTD", F(7)}, {"VAMED1", F(14.3)}, {"VATOMED1", F(100)}});
        Core c;
        QVERIFY(c.p.abreArquivo(b.write(dir.path("p.xml"))));
        QCOMPARE(num(c.p.cdsItens(), "VALOR"), valor);
        QCOMPARE(num(c.p.cdsItens(), "TOTAL"), total);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSalvar)
#include "test_salvar.moc"
