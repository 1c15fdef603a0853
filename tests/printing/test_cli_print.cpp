// prendal-cli print, run as a person runs it: a quotation file in, a PDF out, exit codes.

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "quotefixture.h"

using namespace printing::test;

namespace {

// Exit code and the two output streams of one run of the command-line tool.
struct Result {
    int code;
    QString out, err;
};

// Runs the tool built in the build directory and waits up to two minutes for it to finish.
Result cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PRENDAL_BUILD_DIR "/tools/prendal-cli"), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Month names indexed by month minus one, used to build the expected place-and-date line.
const char* const kMonths[] = {"janeiro",  "fevereiro", "março",    "abril",
                               "maio",     "junho",     "julho",    "agosto",
                               "setembro", "outubro",   "novembro", "dezembro"};

}  // namespace

class TestCliPrint : public QObject {
    Q_OBJECT
  private slots:
    void printsEachLayout_data();
    void printsEachLayout();
    void emptyFillDatePrintsToday();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void refusesLotLayoutsWithoutLotPricing_data();
    void refusesLotLayoutsWithoutLotPricing();
};

void TestCliPrint::printsEachLayout_data() {
    QTest::addColumn<int>("layout");
    // One row per layout, 1 to 4.
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestCliPrint::printsEachLayout() {
    QFETCH(int, layout);
    QTemporaryDir dir;
    Quote q;
    // Layouts 3 and 4 need lots priced item by item, so only those quotations get lots.
    q.lots = layout >= 3;
    const std::string file = writeQuote(q, dir.filePath("COTACAO.cot").toStdString());
    const QString pdf = dir.filePath("proposta.pdf");
    const Result r = cli(
        {"print", QString::fromStdString(file), "--layout", QString::number(layout), "--pdf", pdf});
    QCOMPARE(r.code, 0);
    // On success the tool prints the PDF path and its page count on standard output.
    QCOMPARE(r.out, pdf + ": 1 página(s)\n");
    const QString text = pdfPagesText(pdf).join('\n');
    // The default quotation totals 1000 × 1 + 117.28 × 2 = 1234.56, shown with Brazilian
    // separators.
    QVERIFY(text.contains("1.234,56"));
    QVERIFY(text.contains(kWords));
    // The fill date 2024-03-05 written by writeQuote, printed with the supplier's city.
    QVERIFY(text.contains("SÃO PAULO, 05 de março de 2024."));
    QCOMPARE(text.contains("Itens do Lote"), layout >= 3);
    // Odd layouts start with the entity's name and even ones with the supplier's.
    QVERIFY(text.trimmed().startsWith(layout % 2 ? kEntity : kSupplier));
}

void TestCliPrint::emptyFillDatePrintsToday() {
    QTemporaryDir dir;
    // The last argument false leaves the fill date empty.
    const std::string file = writeQuote(Quote{}, dir.filePath("C.cot").toStdString(), false);
    const QString pdf = dir.filePath("p.pdf");
    // The date is taken both before and after the run, and either is accepted, so a run that
    // crosses midnight still passes.
    const QDate before = QDate::currentDate();
    const Result r = cli({"print", QString::fromStdString(file), "--layout", "2", "--pdf", pdf});
    QCOMPARE(r.code, 0);
    const QString text = pdfPagesText(pdf).join('\n');
    bool found = false;
    for (const QDate& d : {before, QDate::currentDate()})
        found |= text.contains(QString("SÃO PAULO, %1 de %2 de %3.")
                                   .arg(d.day(), 2, 10, QChar('0'))
                                   .arg(QString::fromUtf8(kMonths[d.month() - 1]))
                                   .arg(d.year()));
    QVERIFY2(found, qPrintable(text));
}

void TestCliPrint::refusesBadArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    // Without --pdf the tool answers with its usage text.
    QTest::newRow("no pdf") << QStringList{"print", "x.cot", "--layout", "1"} << "Uso:";
    QTest::newRow("layout 5") << QStringList{"print", "x.cot", "--layout", "5", "--pdf", "o.pdf"}
                              << "Layout inválido";
    QTest::newRow("missing file") << QStringList{"print", "/nao/existe.cot", "--layout",
                                                 "1",     "--pdf",           "o.pdf"}
                                  << "Arquivo não encontrado";
}

void TestCliPrint::refusesBadArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    const Result r = cli(args);
    // Every refusal exits with 1 and writes only to standard error.
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestCliPrint::refusesLotLayoutsWithoutLotPricing_data() {
    QTest::addColumn<int>("layout");
    QTest::newRow("3") << 3;
    QTest::newRow("4") << 4;
}

void TestCliPrint::refusesLotLayoutsWithoutLotPricing() {
    // The print menu offers layouts 3 and 4 only when the lots are priced item by item.
    QFETCH(int, layout);
    QTemporaryDir dir;
    // Quote{} has no lots, so there are no lot item prices.
    const std::string file = writeQuote(Quote{}, dir.filePath("C.cot").toStdString());
    const QString pdf = dir.filePath("p.pdf");
    const Result r = cli(
        {"print", QString::fromStdString(file), "--layout", QString::number(layout), "--pdf", pdf});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QString("Layout %1 indisponível: os layouts 3 e 4 (Lote e Itens) só se "
                            "aplicam a cotações com preços por item do lote.\n")
                        .arg(layout));
    QVERIFY(r.out.isEmpty());
    // The refusal comes before any PDF is written.
    QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestCliPrint)
#include "test_cli_print.moc"
