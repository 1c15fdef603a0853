// The program as a whole: its version and caption, the files beside it that change what it
// offers, and the program starting headless as a process.

#include <QtTest>

#include "app/menuimpressao.h"
#include "app/programa.h"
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

    // Work put off until the window is up runs once, after its first paint, never before.
    void taskAfterTheFirstPaint() {
        QWidget w;
        w.resize(200, 100);
        int vezes = 0;
        app::depoisDaPrimeiraPintura(w, [&] { ++vezes; });
        QCoreApplication::processEvents();
        QCOMPARE(vezes, 0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(vezes, 1);
        w.repaint();
        w.hide();
        w.show();
        QTest::qWait(50);
        QCOMPARE(vezes, 1);
    }

    // Last: the application keeps what it is given for the rest of the run.
    void applicationSpeaksPortuguese() {
        app::preparaAplicacao(*qApp);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("prendal"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("prendal"));
        // Qt's own file dialog, as it opens a quotation.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Procurar em:"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"),
                 QStringLiteral("&Nome do arquivo:"));
        // And the dates and sizes it lists.
        QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
        QCOMPARE(QLocale().monthName(12, QLocale::ShortFormat).toLower(), QStringLiteral("dez."));
    }
};

QTEST_MAIN(TestApp)
#include "test_app.moc"
