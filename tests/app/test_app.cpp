// The program as a whole: its version and caption, the files beside it that change what it
// offers, and the program starting headless as a process.

#include <QtTest>

#include "app/menuimpressao.h"
#include "app/tfprincipal.h"
#include "app/versao.h"
#include "prendal_version.h"

class TestApp : public QObject {
    Q_OBJECT
  private slots:
    void versaoExecutavel_data() {
        QTest::addColumn<QString>("prefixo");
        QTest::addColumn<QString>("esperado");
        const QString v = QStringLiteral(PRENDAL_VERSION);
        QTest::newRow("with a prefix") << "Prendal / Proposta Escrita"
                                       << "Prendal / Proposta Escrita (" + v + ")";
        QTest::newRow("blank prefix") << "   " << v;
        QTest::newRow("untrimmed prefix") << " Prendal " << " Prendal  (" + v + ")";
    }
    void versaoExecutavel() {
        QFETCH(QString, prefixo);
        QFETCH(QString, esperado);
        QCOMPARE(app::VersaoExecutavel(prefixo), esperado);
        QCOMPARE(QString(PRENDAL_VERSION).count('.'), 3);
    }

    void filesBesideTheProgram_data() {
        QTest::addColumn<QStringList>("arquivos");
        QTest::addColumn<bool>("dataNaLegenda");
        QTest::addColumn<bool>("alterarLayout");
        QTest::newRow("nothing") << QStringList{} << false << false;
        QTest::newRow("program file") << QStringList{"prendal"} << true << false;
        QTest::newRow("windows names") << QStringList{"prendal.exe", "quindor9.exe"} << true << true;
        QTest::newRow("quindor9 only") << QStringList{"quindor9"} << false << true;
        QTest::newRow("other program name") << QStringList{"prendal-cli"} << false << false;
    }
    void filesBesideTheProgram() {
        QFETCH(QStringList, arquivos);
        QFETCH(bool, dataNaLegenda);
        QFETCH(bool, alterarLayout);
        QTemporaryDir dir;
        const QDateTime quando(QDate(2024, 3, 5), QTime(14, 7, 9));
        for (const QString& n : arquivos) {
            QFile f(dir.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.setFileTime(quando, QFileDevice::FileModificationTime);
        }
        app::AmbientePrincipal a;
        a.pastaExecutavel = dir.path();
        TFPrincipal w(a);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString base = QStringLiteral("VELT 8.0 - MÓDULO QUINDOR - PRENDAL / PROPOSTA ESCRITA");
        if (dataNaLegenda)
            QCOMPARE(w.windowTitle(), base + " - Atualizado dia 05/03/2024 14:07:09 - Versão: " +
                                          PRENDAL_VERSION);
        else
            QCOMPARE(w.windowTitle(), base);
        // The application title carries the version either way.
        QCOMPARE(w.tituloAplicacao(),
                 QStringLiteral("Prendal / Proposta Escrita (" PRENDAL_VERSION ")"));
        app::MenuImpressao& m = w.menuImpressao();
        QCOMPARE(m.alterarLayout[0]->isVisible(), alterarLayout);
        QCOMPARE(m.alterarLayout[1]->isVisible(), alterarLayout);
        QCOMPARE(m.alterarLayout[2]->isVisible(), alterarLayout);
        QCOMPARE(m.alterarLayout[3]->isVisible(), alterarLayout);
        // After a load without per-item lot pricing, entries 3 and 4 go, and their customisation
        // with them.
        m.ajustaPosCarga(false);
        QVERIFY(!m.alterarLayout[2]->isVisible() && !m.alterarLayout[3]->isVisible());
        QCOMPARE(m.alterarLayout[0]->isVisible(), alterarLayout);
        m.ajustaPosCarga(true);
        QCOMPARE(m.alterarLayout[2]->isVisible(), alterarLayout);
    }

    void programStartsHeadless() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(PRENDAL_EXE, {});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        // Still running after a while: it came up and is waiting in its event loop.
        QVERIFY2(!p.waitForFinished(1500), qPrintable(p.readAllStandardError()));
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
    }
};

QTEST_MAIN(TestApp)
#include "test_app.moc"
