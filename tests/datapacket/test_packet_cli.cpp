// prendal-cli packet info|dump|convert, run as support staff and scripts run it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "packet_test_util.h"

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(PRENDAL_CLI), args);
    p.waitForFinished(60000);
    return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
               QString::fromUtf8(p.readAllStandardError())};
}

const QString kQuotation =
    QStringLiteral(PRENDAL_SOURCE_DIR "/tests/datapacket/fixtures/quotation.cds");

const char* kChangeLogXml =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"ID\" fieldtype=\"i4\"/></FIELDS><PARAMS CHANGE_LOG=\"2 0 4\"/></METADATA>"
    "<ROWDATA><ROW ID=\"1\"/><ROW RowState=\"4\" ID=\"2\"/></ROWDATA></DATAPACKET>";

}  // namespace

class TestPacketCli : public QObject {
    Q_OBJECT

  private slots:
    void helpIsInPortuguese() {
        Run r = cli({"--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("packet info ARQUIVO"));
        QVERIFY(r.out.contains("packet convert ENTRADA SAIDA [--to binary|xml]"));
    }

    void infoShowsTheTreeOfTables() {
        Run r = cli({"packet", "info", kQuotation});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("forma: binary\ntabela principal, 1 linha\n"));
        QVERIFY(r.out.contains(QRegularExpression("\n  TITULO +string largura 400\n")));
        QVERIFY(r.out.contains(QRegularExpression("\n  ITENSPRENDAL +nested, 3 linhas\n")));
        QVERIFY(r.out.contains(QRegularExpression("\n    NUMLIC +integer 4 bytes obrigatório\n")));
        QVERIFY(r.err.isEmpty());
    }

    void dumpIsTheLogicalContentAsJson() {
        Run r = cli({"packet", "dump", kQuotation});
        QCOMPARE(r.code, 0);
        QJsonParseError error;
        QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc["form"].toString(), QString("binary"));
        QJsonObject header = doc["rows"].toArray()[0].toObject();
        QVERIFY(header["TITULO"].toString().contains(QString::fromUtf8("Atualização")));
        QVERIFY(header["AGRUPA_PRENDAL"].isNull());
        QJsonObject supplier = header["DADOSFORNEC"].toArray()[0].toObject();
        QCOMPARE(supplier["DTPREENCHE"].toString(), QString("2024-01-01"));
        QCOMPARE(supplier["HRPREENCHE"].toString(), QString("14:30:05.250"));
        QCOMPARE(supplier["FATU_MINIMO"].toDouble(), 1500.75);
        QJsonArray items = header["ITENSPRENDAL"].toArray();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[2].toObject()["VALOR"].toDouble(), 3 * 0.1);
        QJsonArray fields = doc["fields"].toArray();
        QCOMPARE(fields[0].toObject()["width"].toInt(), 400);
        QJsonObject lots = fields[9].toObject();  // in its place in the fields
        QCOMPARE(lots["name"].toString(), QString("ITENSDOLOTE"));
        QCOMPARE(lots["fields"].toArray()[0].toObject()["required"].toBool(), true);
    }

    void convertsBetweenForms() {
        QTemporaryDir dir;
        QString xml = dir.filePath("cotacao.xml"), back = dir.filePath("retorno.cds");
        Run a = cli({"packet", "convert", kQuotation, xml, "--to", "xml"});
        QCOMPARE(a.code, 0);
        QVERIFY(a.err.isEmpty());
        QVERIFY(packettest::readBytes(xml).rfind("<?xml", 0) == 0);
        Run b = cli({"packet", "convert", xml, back});  // binary by default
        QCOMPARE(b.code, 0);
        QCOMPARE(cli({"packet", "info", back}).out.left(14), QString("forma: binary\n"));
        Run x = cli({"packet", "dump", xml});
        QVERIFY(x.out.startsWith("{\"form\": \"xml\""));
    }

    void convertMergesAChangeLogAndSaysSo() {
        QTemporaryDir dir;
        QString in = dir.filePath("log.xml"), out = dir.filePath("sem-log.cds");
        packettest::writeBytes(in, kChangeLogXml);
        Run r = cli({"packet", "convert", in, out});
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.contains(QString::fromUtf8("alterações pendentes")));
        auto p = datapacket::readFile(out.toStdString());
        QVERIFY(!p.hadChangeLog);
        QCOMPARE(p.rows->rows().size(), size_t(2));
        QCOMPARE(p.rows->pendingChanges(), 0);
    }

    void badFilesAndArgumentsExitWithOne_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTemporaryDir dir;
        QTest::newRow("no subcommand") << QStringList{"packet"} << "informe info, dump ou convert";
        QTest::newRow("unknown subcommand")
            << QStringList{"packet", "zip"} << "subcomando desconhecido";
        QTest::newRow("missing file") << QStringList{"packet", "info", "/nao/existe.cds"}
                                      << QString::fromUtf8("Não foi possível abrir");
        QTest::newRow("not a packet")
            << QStringList{"packet", "dump", PRENDAL_SOURCE_DIR "/CMakeLists.txt"}
            << QString::fromUtf8("Arquivo inválido ou corrompido: ");
        QTest::newRow("one file") << QStringList{"packet", "convert", kQuotation}
                                  << "informe ENTRADA e SAIDA";
        QTest::newRow("unknown form")
            << QStringList{"packet", "convert", kQuotation, "x", "--to", "pdf"}
            << "forma desconhecida pdf";
    }
    void badFilesAndArgumentsExitWithOne() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Run r = cli(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPacketCli)
#include "test_packet_cli.moc"
