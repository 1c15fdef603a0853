// prendal-cli quote load and quote confirm: the same core from the command line.

#include <QtTest>

#include "testkit.h"

using namespace testkit;

namespace {

// Runs the built prendal-cli as a separate process and checks its quote load and quote confirm
// commands. cli starts the tool with its arguments and collects the exit code, stdout and stderr
// into a Run. quote load must print the opened quotation as JSON with its tables and state. quote
// confirm must write the return file and print its path, or else print the text a window would
// have shown, leave the folder untouched and exit with 1. Packets come from QuoteBuilder inside a
// TempDir, and filesIn lists what that directory holds afterwards.
struct Run {
    int code;
    QByteArray out, err;
};

// Converts testkit's listing of the directory into a QStringList, so it can be compared directly
// with QCOMPARE.
QStringList filesIn(const TempDir& dir) {
    QStringList out;
    for (const std::string& name : testkit::filesIn(dir.dir()))
        out << QString::fromStdString(name);
    return out;
}

Run cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PRENDAL_BUILD_DIR) + "/tools/prendal-cli", args);
    // Waits at most 60 seconds; the exit code and both streams are then read from whatever the
    // process left.
    p.waitForFinished(60000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace

class TestCli : public QObject {
    Q_OBJECT

  private slots:
    void loadPrintsTheOpenedQuotation() {
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TITULO", S("Café e açúcar")}, {"TIPO_JULGAMENTO", S("Menor Desconto")}});
        // CODIF 0 leaves the supplier unknown, so knownSupplier below is false.
        b.supplier({{"CODIF", I(0)}, {"NOME", S("ACME")}});
        b.item({{"ITEM", I(1)},
                {"ITEMORC", I(2)},
                {"QTD", F(2)},
                {"VALOR", F(10.5)},
                {"TOTAL", F(21)},
                {"LOTE", S("LOTE 0001 B")},
                {"VATOMED1", F(30)}});
        b.item({{"ITEM", I(2)},
                {"ITEMORC", I(1)},
                {"QTD", F(1)},
                {"VALOR", F(1000)},
                {"TOTAL", F(1000)},
                {"LOTE", S("LOTE 0001 A")}});
        b.lotItem(
            {{"NUMLIC", I(1)}, {"SESSAO", I(1)}, {"CODIF", I(1)}, {"ITEMP", I(2)}, {"ITEM", I(1)}});
        const Run r =
            cli({"quote", "load", QString::fromStdString(b.write(dir.path("q.xml"), true))});
        QCOMPARE(r.code, 0);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o["header"].toObject()["TITULO"].toString(), QString("Café e açúcar"));
        QVERIFY(!o["header"].toObject().contains("ITENSPRENDAL"));
        QCOMPARE(o["supplier"].toArray().size(), 1);
        const QJsonArray items = o["items"].toArray();
        QCOMPARE(items.size(), 2);
        // Ordered by lot text, then item number.
        QCOMPARE(items[0].toObject()["ITEM"].toInt(), 2);
        // Every item field is printed, including null ones, so each item object has as many keys
        // as schemaItens has fields.
        QCOMPARE(items[0].toObject().size(), int(quotation::schemaItens().size()));
        QCOMPARE(o["lotItems"].toArray().size(), 1);
        const QJsonArray lots = o["lots"].toArray();
        QCOMPARE(lots.size(), 1);
        QCOMPARE(lots[0].toObject()["LOTE"].toString(), QString("LOTE 000"));
        const QJsonObject state = o["state"].toObject();
        QCOMPARE(state["judgement"].toString(), QString("discount"));
        QCOMPARE(state["perItemLotPricing"].toBool(), false);
        QCOMPARE(state["lotGrouping"].toBool(), true);
        QCOMPARE(state["knownSupplier"].toBool(), false);
        // The total is 2 × 10.5 + 1000 = 1021, shown in the program's currency format.
        QCOMPARE(state["total"].toString(), QString("R$ 1.021,00"));
        // The discount rules ran while loading: the quantity copied the estimate into TOTAL,
        // later overwritten by the file's own TOTAL.
        QCOMPARE(lots[0].toObject()["TOTAL"].toDouble(),
                 items[0].toObject()["TOTAL"].toDouble() + items[1].toObject()["TOTAL"].toDouble());
    }

    void badFileFailsWithTheProgramsMessage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << "Arquivo não encontrado. Favor verificar!!!";
        QTest::newRow("corrupt") << QByteArray("lixo") << "Arquivo inválido ou corrompido";
    }
    void badFileFailsWithTheProgramsMessage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TempDir dir;
        const QString path = QString::fromStdString(dir.path("x.xml"));
        // An empty content row writes no file at all, which gives the missing-file case.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const Run r = cli({"quote", "load", path});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        // On failure, nothing goes to stdout and the program's own message appears in stderr.
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    }

    // The confirmation writes the return file, prints its path, and quote load reads it.
    void confirmPrintsTheReturnFile() {
        TempDir dir;
        QuoteBuilder b;
        readyToConfirm(b).item({{"ITEM", I(1)}, {"QTD", F(2)}, {"VALOR", F(3.5)}, {"TOTAL", F(7)}});
        const QString opened = QString::fromStdString(b.write(dir.path("proposta.xml"), true));
        const Run r = cli({"quote", "confirm", opened});
        QCOMPARE(r.code, 0);
        const QString saved = QString::fromStdString(dir.path("RET_PROPOSTA.XML"));
        // stdout holds only the return file's path; the success text goes to stderr.
        QCOMPARE(r.out, (saved + "\n").toUtf8());
        QCOMPARE(r.err, QByteArray("Arquivo salvo com sucesso!\n"));
        // Afterwards the directory holds only RET_PROPOSTA.XML, so the opened proposta.xml is no
        // longer there.
        QCOMPARE(filesIn(dir), QStringList{"RET_PROPOSTA.XML"});
        const Run load = cli({"quote", "load", saved});
        QCOMPARE(load.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(load.out).object();
        QCOMPARE(o["items"].toArray()[0].toObject()["TOTAL"].toDouble(), 7.0);
        // The confirmation fills in DTPREENCHE, which the builder never set.
        QVERIFY(!o["supplier"].toArray()[0].toObject()["DTPREENCHE"].toString().isEmpty());
    }

    // Where the window would ask or tell, the command prints the text, writes nothing and fails.
    void confirmThatWouldAskOrTell_data() {
        QTest::addColumn<bool>("lotMismatch");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("lot that does not add up")
            << true
            << QByteArray(
                   "Valor Total dos Itens do Lote digitado, diferente do Valor Total do Lote!\n\n"
                   "Lote: LOTE 1\nValor Total do Lote: R$ 10,00\n\n"
                   "Valor Total dos Itens do Lote (Digitado): R$ 7,00\n\n"
                   "Tem certeza que deseja salvar assim mesmo?\n"
                   "Arquivo não foi salvo! Preencha os dados corretamente!\n");
        QTest::newRow("obligatory field missing")
            << false << QByteArray("O campo Resposável pelo preenchimento é obrigatório!\n");
    }
    void confirmThatWouldAskOrTell() {
        QFETCH(bool, lotMismatch);
        QFETCH(QByteArray, err);
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        // RESPREENCHE is filled only in the lot case; in the other case it is null, and the
        // confirmation stops at that required field.
        b.supplier({{"VALIDADE_PROPOSTA", S("60 DIAS")},
                    {"RESPREENCHE", lotMismatch ? S("MARIA") : dataset::Value()}});
        b.item({{"ITEM", I(1)},
                {"QTD", F(2)},
                {"VALOR", F(3.5)},
                {"TOTAL", F(7)},
                {"LOTE", lotMismatch ? S("LOTE 1") : dataset::Value()},
                {"VATOLOTE", F(10)}});
        const std::string opened = b.write(dir.path("proposta.xml"));
        const Run r = cli({"quote", "confirm", QString::fromStdString(opened)});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, err);
        // The directory still holds only the opened file, so nothing was written.
        QCOMPARE(filesIn(dir), QStringList{"proposta.xml"});
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
