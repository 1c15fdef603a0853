// The installed sample folder is found from the program's own folder, wherever the installation
// lies, and only when it is really there.

#include <QtTest>

#include "app/exemplos.h"

class TestExemplos : public QObject {
    Q_OBJECT

  private slots:
    void foundFromTheProgramsFolder_data() {
        QTest::addColumn<QString>("layout");  // what the installation holds: d/ folder, f file
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installed") << "d/usr/bin d/usr/share/prendal/exemplos"
                                   << "usr/bin"
                                   << "usr/share/prendal/exemplos";
        QTest::newRow("through a path with dots") << "d/opt/p/bin d/opt/p/share/prendal/exemplos"
                                                  << "opt/p/bin/../bin/."
                                                  << "opt/p/share/prendal/exemplos";
        QTest::newRow("build folder: no samples") << "d/build/src/app"
                                                  << "build/src/app"
                                                  << "";
        QTest::newRow("a file in the folder's place")
            << "d/usr/bin d/usr/share/prendal f/usr/share/prendal/exemplos"
            << "usr/bin"
            << "";
    }
    void foundFromTheProgramsFolder() {
        QFETCH(QString, layout);
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString& entry : layout.split(' ')) {
            const QString path = root.filePath(entry.mid(2));
            if (entry.startsWith("d/")) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        QCOMPARE(pastaExemplos(root.filePath(program)),
                 expected.isEmpty() ? QString() : root.filePath(expected));
    }

    void noProgramFolderNoSamples() { QCOMPARE(pastaExemplos(QString()), QString()); }
};

QTEST_MAIN(TestExemplos)
#include "test_exemplos.moc"
