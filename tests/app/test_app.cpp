// The program starts, shows its main window with the version in the caption, and quits.

#include <QtTest>

#include "app/mainwindow.h"
#include "prendal_version.h"

class TestApp : public QObject {
    Q_OBJECT
  private slots:
    void captionCarriesTheVersion() {
        TFPrincipal w;
        QVERIFY(w.windowTitle().startsWith("Prendal / Proposta Escrita"));
        QVERIFY(w.windowTitle().contains(PRENDAL_VERSION));
        QCOMPARE(QString(PRENDAL_VERSION).count('.'), 3);
    }

    void windowOpensAndCloses() {
        TFPrincipal w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTimer::singleShot(0, &w, &QWidget::close);
        QTRY_VERIFY(!w.isVisible());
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
