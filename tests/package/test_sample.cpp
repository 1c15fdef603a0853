// The sample quotation installed with the program, as `prendal-cli sample` makes it: both files
// open in the core without a message, the priced one confirms again without a lot question while
// the unpriced one still has lot values to reach, the reserved quota carries the offer of its
// ordinary items, and every run writes the same bytes (the package is reproducible).

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "funcoes/validacnpj.h"
#include "testkit.h"

using namespace testkit;
namespace fs = std::filesystem;

namespace {

// initTestCase expects the listing in the order kRetorno, kCotacao; in byte order the uppercase
// 'R' sorts before the lowercase 'c'.
const char* kCotacao = "cotacao-material-escolar.xml";
const char* kRetorno = "RET_COTACAO-MATERIAL-ESCOLAR.XML";

// One run of the command line tool: its exit code and both output streams, decoded as UTF-8.
struct Run {
    int code;
    QString out, err;
};

// Starts the tool from the build folder, waits up to 120 seconds, and reads both streams only
// after the wait.
Run cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PRENDAL_BUILD_DIR) + "/tools/prendal-cli", args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Binary mode, so the comparison of two runs sees the bytes exactly as written, line ends
// included.
std::string bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// dir_ holds the sample written once in initTestCase. Tests that read the sample open it from
// there. Tests that save or write use their own TempDir, so those bytes stay as the first run left
// them.
class TestSample : public QObject {
    Q_OBJECT

    TempDir dir_;

  private slots:
    void initTestCase() {
        // Besides a zero exit code, any text on stderr fails the setup, and the folder must hold
        // exactly the two files.
        const Run r = cli({"sample", QString::fromStdString(dir_.dir().string())});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(filesIn(dir_.dir()), (std::vector<std::string>{kRetorno, kCotacao}));
    }

    // xmlForm tells whether the file must read as the Xml form; priced tells whether its items
    // must carry prices and brands.
    void bothFilesOpenWithoutAMessage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("xmlForm");
        QTest::addColumn<bool>("priced");
        QTest::newRow("as the entity sends it") << kCotacao << true << false;
        QTest::newRow("the return file") << kRetorno << false << true;
    }
    void bothFilesOpenWithoutAMessage() {
        QFETCH(QString, file);
        QFETCH(bool, xmlForm);
        QFETCH(bool, priced);
        const std::string path = dir_.path(file.toStdString());
        QCOMPARE(datapacket::readFile(path).form == datapacket::Form::Xml, xmlForm);

        Core c;
        // Opening must show no dialog at all. Both files then have to agree on judgement by price,
        // grouping by lot, one price per lot rather than per item, and a reserved quota.
        QVERIFY(c.p.abreArquivo(path));
        QCOMPARE(c.dialogs.log, std::vector<Message>{});
        QCOMPARE(c.p.julgamento(), quotation::Julgamento::Preco);
        QVERIFY(c.p.agrupamentoPorLote());
        QVERIFY(!c.p.precoPorItemDoLote());
        QVERIFY(c.p.temCotaReservada());
        // Both files hold 3 lots and 11 items; only the prices differ.
        QCOMPARE(c.p.cdsLotes().recordCount(), 3);
        dataset::Table& t = c.p.cdsItens();
        QCOMPARE(t.recordCount(), 11);
        int withPrice = 0, withBrand = 0;
        // An item counts as priced only when both VALOR and TOTAL are positive. So the priced file
        // needs all 11, and the unpriced one needs 0 with every OBS empty.
        for (t.first(); !t.eof(); t.next()) {
            withPrice += num(t, "VALOR") > 0 && num(t, "TOTAL") > 0;
            withBrand += !text(t, "OBS").empty();
        }
        QCOMPARE(withPrice, priced ? 11 : 0);
        QCOMPARE(withBrand, priced ? 11 : 0);
        // The total reads "R$ 0,00" exactly when the file is unpriced.
        QCOMPARE(c.p.total() == "R$ 0,00", !priced);
    }

    // The lot values are what the offered prices add up to: confirming the priced sample again
    // asks nothing, while the unpriced one is stopped at its first lot.
    void confirmingAgain_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("saved");
        // firstMessage only has to start the first dialog's text; the lot message uses '\r' as its
        // line break.
        QTest::addColumn<QString>("firstMessage");
        QTest::newRow("priced") << kRetorno << true << "Arquivo salvo com sucesso!";
        QTest::newRow("unpriced")
            << kCotacao << false
            << "Valor Total dos Itens do Lote digitado, diferente do Valor Total do Lote!\r\r"
               "Lote: LOTE 01 - MATERIAL DE PAPELARIA\r";
    }
    void confirmingAgain() {
        QFETCH(QString, file);
        QFETCH(bool, saved);
        QFETCH(QString, firstMessage);
        // confirma can write over the file it opened, so it works on a copy, and dir_ keeps the
        // bytes that everyRunWritesTheSameFiles compares.
        TempDir work;
        fs::copy_file(dir_.dir() / file.toStdString(), work.dir() / file.toStdString());
        Core c;
        QVERIFY(c.p.abreArquivo(work.path(file.toStdString())));
        // Clears what opening logged, so the log holds only the dialogs of confirma.
        c.dialogs.clear();
        QCOMPARE(c.p.confirma(), saved);
        QVERIFY(!c.dialogs.log.empty());
        QVERIFY2(QString::fromStdString(c.dialogs.log.front().text).startsWith(firstMessage),
                 c.dialogs.log.front().text.c_str());
        // Priced: the saved notice alone. Unpriced: the lot message and one more dialog after it.
        QCOMPARE(c.dialogs.log.size(), size_t(saved ? 1 : 2));
    }

    void reservedQuotaCarriesTheOrdinaryItemsOffer() {
        Core c;
        QVERIFY(c.p.abreArquivo(dir_.path(kRetorno)));
        dataset::Table& t = c.p.cdsItens();
        struct Offer {
            double valor;
            std::string obs;
        };
        // Ordinary items by CADPRO. If a code repeats, emplace keeps the first one read.
        std::map<std::string, Offer> ordinary;
        for (t.first(); !t.eof(); t.next()) {
            if (text(t, "ITEM_LC147") != "S")
                ordinary.emplace(text(t, "CADPRO"), Offer{num(t, "VALOR"), text(t, "OBS")});
        }
        int quota = 0;
        // Each quota item (ITEM_LC147 "S") must find an ordinary item with the same CADPRO and
        // repeat its VALOR and OBS exactly. Its TOTAL must equal QTD times VALOR with no rounding,
        // and there must be 2 such items.
        for (t.first(); !t.eof(); t.next()) {
            if (text(t, "ITEM_LC147") != "S") continue;
            ++quota;
            const auto found = ordinary.find(text(t, "CADPRO"));
            QVERIFY2(found != ordinary.end(), text(t, "CADPRO").c_str());
            QCOMPARE(num(t, "VALOR"), found->second.valor);
            QCOMPARE(text(t, "OBS"), found->second.obs);
            QCOMPARE(num(t, "TOTAL"), num(t, "QTD") * num(t, "VALOR"));
        }
        QCOMPARE(quota, 2);
    }

    void returnFileCarriesAConfirmedProposal() {
        Core c;
        QVERIFY(c.p.abreArquivo(dir_.path(kRetorno)));
        dataset::Table& f = c.p.cdsFornec();
        std::string cnpj = text(f, "INSMF");
        // The CNPJ is checked as digits only: dots, slash and dash are removed before validation.
        std::erase_if(cnpj, [](char ch) { return ch == '.' || ch == '/' || ch == '-'; });
        QVERIFY2(funcoes::ValidaCNPJ(cnpj), cnpj.c_str());
        QVERIFY(!text(f, "VALIDADE_PROPOSTA").empty());
        QVERIFY(!text(f, "RESPREENCHE").empty());
        QVERIFY(!text(f, "CIDADE").empty());  // the printed place-and-date line
        // A filled date must be a positive day number, and the time must be present.
        QVERIFY(f.field("DTPREENCHE").asDate() > 0);
        QVERIFY(!f.field("HRPREENCHE").isNull());
    }

    // Into a folder that does not exist yet, and again over the files of an earlier run: the same
    // two files, byte for byte.
    void everyRunWritesTheSameFiles() {
        TempDir again;
        // Two levels that do not exist yet, so the first run must create both. The second run
        // writes over the first run's files.
        const fs::path folder = again.dir() / "exemplos" / "novos";
        for (int run = 0; run < 2; ++run) {
            const Run r = cli({"sample", QString::fromStdString(folder.string())});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        // Same names as the first run in initTestCase, then the same bytes for each one.
        QCOMPARE(filesIn(folder), filesIn(dir_.dir()));
        for (const char* name : {kCotacao, kRetorno})
            QVERIFY2(bytes(folder / name) == bytes(dir_.dir() / name), name);
    }

    void refusesWhatItCannotDo_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Wrong argument counts get the usage text. In the third row, "@" becomes the work folder,
        // so the folder asked for lies under a regular file and cannot be created.
        QTest::newRow("no folder") << QStringList{"sample"} << "Uso:";
        QTest::newRow("two folders") << QStringList{"sample", "a", "b"} << "Uso:";
        QTest::newRow("a file where the folder goes")
            << QStringList{"sample", "@file/exemplos"} << "Não foi possível criar a pasta";
    }
    void refusesWhatItCannotDo() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        TempDir work;
        // The regular file is written before every row, so the last check expects it alone.
        std::ofstream(work.path("file")) << "not a folder";
        for (QString& a : args)
            a.replace("@", QString::fromStdString(work.dir().string()) + "/");
        const Run r = cli(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // A refused run leaves nothing behind: the work folder still holds only "file".
        QCOMPARE(filesIn(work.dir()), std::vector<std::string>{"file"});
    }
};

QTEST_MAIN(TestSample)
#include "test_sample.moc"
