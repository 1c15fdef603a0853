// prendal-cli cnpj and words, run as a person runs them: output streams and exit codes.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestCliCnpjWords : public QObject {
    Q_OBJECT

  private slots:
    void run_data();
    void run();
    void commandHelp_data();
    void commandHelp();
};

void TestCliCnpjWords::run_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // The same message covers a wrong check digit and empty text, because the cnpj command refuses
    // every outcome other than Aceito.
    const QString invalid = QStringLiteral("CNPJ Inválido !!!\n");
    QTest::newRow("cnpj valid") << QStringList{"cnpj", "11222333000181"} << 0
                                << "11.222.333/0001-81\n"
                                << "";
    QTest::newRow("cnpj alphanumeric in lower case")
        << QStringList{"cnpj", "12abc34501de35"} << 0 << "12.ABC.345/01DE-35\n"
        << "";
    QTest::newRow("cnpj wrong digit")
        << QStringList{"cnpj", "11222333000180"} << 1 << "" << invalid;
    QTest::newRow("cnpj empty") << QStringList{"cnpj", ""} << 1 << "" << invalid;
    // A missing argument fails with the usage line on stderr rather than with the invalid-CNPJ
    // message.
    QTest::newRow("cnpj without text") << QStringList{"cnpj"} << 1 << ""
                                       << "Uso: prendal-cli cnpj TEXTO\n";
    QTest::newRow("words") << QStringList{"words", "1234.56"} << 0
                           << "um mil, duzentos e trinta e quatro reais e cinquenta e seis "
                              "centavos\n"
                           << "";
    // Zero is accepted with exit 0 but prints an empty line, as do the amounts of 10^12 and above
    // further down.
    QTest::newRow("words zero") << QStringList{"words", "0"} << 0 << "\n"
                                << "";
    QTest::newRow("words negative") << QStringList{"words", "-12.34"} << 1 << ""
                                    << "Erro ao gerar o extenso!\n";
    // A decimal comma is refused with a hint to use a point, and the refused text is echoed back.
    QTest::newRow("words decimal comma")
        << QStringList{"words", "1,5"} << 1 << ""
        << "Valor inválido: 1,5 (use ponto decimal, por exemplo 1234.56)\n";
    // Exponent notation is a number like any other; 10^12 and above have no words.
    QTest::newRow("words 1e12") << QStringList{"words", "1e12"} << 0 << "\n"
                                << "";
    QTest::newRow("words 1000000000000") << QStringList{"words", "1000000000000"} << 0 << "\n"
                                         << "";
    QTest::newRow("words 1.5E3") << QStringList{"words", "1.5E3"} << 0
                                 << "um mil e quinhentos reais\n"
                                 << "";
    QTest::newRow("words 2e-2") << QStringList{"words", "2e-2"} << 0 << "dois centavos\n"
                                << "";
    QTest::newRow("words 1e+6") << QStringList{"words", "1e+6"} << 0 << "um milhão de reais\n"
                                << "";
    // Overflowing, infinite, not-a-number, incomplete-exponent and hexadecimal forms are each
    // refused with the same message as the decimal comma, with the input echoed in it.
    for (const char* bad : {"1e400", "inf", "nan", "1e", "e5", "0x10"})
        QTest::newRow(qPrintable(QString("words %1").arg(bad)))
            << QStringList{"words", bad} << 1 << ""
            << QString("Valor inválido: %1 (use ponto decimal, por exemplo 1234.56)\n").arg(bad);
    // Extra arguments fail with the usage line rather than converting only the first.
    QTest::newRow("words two amounts") << QStringList{"words", "1", "2"} << 1 << ""
                                       << "Uso: prendal-cli words VALOR\n";
}

void TestCliCnpjWords::run() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcess cli;
    // PRENDAL_BUILD_DIR must be defined by the build so the built binary is run by absolute path.
    // The arguments go straight to the process with no shell, so an empty string still arrives as
    // a real argument.
    cli.start(QStringLiteral(PRENDAL_BUILD_DIR "/tools/prendal-cli"), args);
    QVERIFY2(cli.waitForFinished(30000), "prendal-cli did not finish");
    // Checking for a normal exit first means a crash is reported as such rather than as mismatched
    // output.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), out);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()), err);
    QCOMPARE(cli.exitCode(), exitCode);
}

void TestCliCnpjWords::commandHelp_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("usage");
    QTest::newRow("sample") << "sample"
                            << "  sample PASTA\n";
    QTest::newRow("quote") << "quote"
                           << "  quote load ARQUIVO\n";
    QTest::newRow("packet") << "packet"
                            << "  packet info ARQUIVO\n";
    // Usage is matched as a substring, so this row needs no leading blanks to match.
    QTest::newRow("words") << "words"
                           << "words VALOR";
}

// `prendal-cli sample --help` once made a folder named "--help" and wrote the sample into it.
void TestCliCnpjWords::commandHelp() {
    QFETCH(QString, command);
    QFETCH(QString, usage);
    QTemporaryDir here;
    QVERIFY(here.isValid());
    // Both help spellings are tried in turn, each in its own process but in the same temporary
    // directory, so a file left by the first would also fail the check for the second.
    for (const char* help : {"--help", "-h"}) {
        QProcess p;
        // Running in an empty temporary directory lets the final check catch any file or folder
        // the command creates instead of printing help.
        p.setWorkingDirectory(here.path());
        p.start(QStringLiteral(PRENDAL_BUILD_DIR "/tools/prendal-cli"),
                {command, QString::fromLatin1(help)});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.startsWith(QStringLiteral("Uso:\n")) && out.contains(usage), qPrintable(out));
        QCOMPARE(p.readAllStandardError(), QByteArray());
        QCOMPARE(QDir(here.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }
}

QTEST_GUILESS_MAIN(TestCliCnpjWords)
#include "test_cli_cnpj_words.moc"
