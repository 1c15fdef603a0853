// The installed sample folder is found from the program's own folder, wherever the installation
// lies, and only when it is really there; the window's open dialog starts in it while nothing was
// opened; the window opens both sample files.

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "app/exemplos.h"
#include "app/tfprincipal.h"
#include "testkit.h"

namespace {

// The window with fakes around it, its program in `pastaPrograma`.
struct Janela {
    // The fakes are wired in before the window is built. dialogs.log holds every message shown,
    // and the tests expect it to stay empty.
    testkit::FakeDialogs dialogs;
    testkit::FixedClock clock;
    testkit::FlakyFileSystem fs;
    // Declared after the fakes, so the window is destroyed before the objects it points to.
    std::unique_ptr<app::TFPrincipal> w;

    explicit Janela(const QString& pastaPrograma) {
        app::AmbientePrincipal a;
        a.dialogs = &dialogs;
        a.clock = &clock;
        a.fs = &fs;
        a.pastaExecutavel = pastaPrograma;
        w = std::make_unique<app::TFPrincipal>(a);
    }
};

}  // namespace

class TestExemplos : public QObject {
    Q_OBJECT

  private slots:
    // A layout is a list of entries separated by spaces, relative to a temporary root: "d/" makes
    // a folder, any other prefix makes an empty file. An empty expected value means no sample
    // folder is found.
    void foundFromTheProgramsFolder_data() {
        QTest::addColumn<QString>("layout");  // what the installation holds: d/ folder, f file
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installed") << "d/usr/bin d/usr/share/prendal/exemplos"
                                   << "usr/bin"
                                   << "usr/share/prendal/exemplos";
        // The program path is cleaned first: "opt/p/bin/../bin/." becomes opt/p/bin, whose sibling
        // share/prendal/exemplos exists.
        QTest::newRow("through a path with dots") << "d/opt/p/bin d/opt/p/share/prendal/exemplos"
                                                  << "opt/p/bin/../bin/."
                                                  << "opt/p/share/prendal/exemplos";
        QTest::newRow("build folder: no samples") << "d/build/src/app"
                                                  << "build/src/app"
                                                  << "";
        // A file standing where the folder should be does not count, so only a real folder is
        // returned.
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
        // mkpath makes any missing parents. A file entry needs its parent made by an earlier "d/"
        // entry, so order matters within a row.
        for (const QString& entry : layout.split(' ')) {
            const QString path = root.filePath(entry.mid(2));
            if (entry.startsWith("d/")) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        // A miss must give a null QString, not a path to a folder that does not exist.
        QCOMPARE(pastaExemplos(root.filePath(program)),
                 expected.isEmpty() ? QString() : root.filePath(expected));
    }

    void noProgramFolderNoSamples() { QCOMPARE(pastaExemplos(QString()), QString()); }

    // Installed: the samples until a quotation is open, then the open quotation's folder.
    void openDialogOffersTheSamplesFirst() {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("usr/bin")));
        QVERIFY(QDir().mkpath(root.filePath("usr/share/prendal/exemplos")));
        Janela j(root.filePath("usr/bin"));
        QStringList offered;
        QString next;
        // The lambda records each folder the dialog is opened in and returns `next` as the chosen
        // file. `next` stays empty for the first click.
        j.w->escolheArquivo = [&](const QString& pasta) {
            offered << pasta;
            return next;
        };
        // No quotation is open yet, so the sample folder is offered.
        j.w->BtnCarregarClick();

        // A one-item quotation is written to a second temporary folder, away from the samples.
        testkit::TempDir elsewhere;
        testkit::QuoteBuilder b;
        b.begin({});
        b.item({{"ITEM", testkit::I(1)}, {"ITEMORC", testkit::I(1)}, {"QTD", testkit::F(1)}});
        next = QString::fromStdString(b.write(elsewhere.path("cotacao.xml")));
        // This click is still offered the samples because the empty first choice opened nothing,
        // and it opens the new file.
        j.w->BtnCarregarClick();
        QCOMPARE(j.w->EditCaminho->text(), next);
        next.clear();
        // With the quotation open, the dialog now starts in that quotation's folder. The empty
        // choice leaves it open.
        j.w->BtnCarregarClick();

        const QString samples = root.filePath("usr/share/prendal/exemplos");
        QCOMPARE(offered,
                 (QStringList{samples, samples, QString::fromStdString(elsewhere.dir().string())}));
        QCOMPARE(j.dialogs.log, std::vector<testkit::Message>{});
    }

    // The samples the build makes for the package, opened in the window as a user would.
    void windowOpensTheSamples_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("priced");
        QTest::newRow("unpriced") << "cotacao-material-escolar.xml" << false;
        QTest::newRow("priced") << "RET_COTACAO-MATERIAL-ESCOLAR.XML" << true;
    }
    void windowOpensTheSamples() {
        QFETCH(QString, file);
        QFETCH(bool, priced);
        // PRENDAL_BUILD_DIR is a string literal, so the path is joined at compile time. It points
        // at the samples the build produces.
        const QString path = QStringLiteral(PRENDAL_BUILD_DIR "/packaging/exemplos/") + file;
        Janela j(QStringLiteral(PRENDAL_BUILD_DIR));
        j.w->show();
        // The window must be on screen before grab() can capture it.
        QVERIFY(QTest::qWaitForWindowExposed(j.w.get()));
        QVERIFY(j.w->abreArquivo(path));
        QCOMPARE(j.dialogs.log, std::vector<testkit::Message>{});
        QCOMPARE(j.w->EditCaminho->text(), path);
        QCOMPARE(j.w->LbTotal->text(), QString::fromStdString(j.w->proposta().total()));
        // Only the unpriced sample totals R$ 0,00, and the label shows the same text as
        // proposta().total().
        QCOMPARE(j.w->LbTotal->text() == "R$ 0,00", !priced);
        const QString grabs = QStringLiteral(PRENDAL_BUILD_DIR "/screenshots/package");
        QDir().mkpath(grabs);
        // Each screenshot is named after its data row.
        j.w->grab().save(grabs + "/" + QTest::currentDataTag() + ".png");
    }
};

// This test needs a full GUI application because it shows the window, unlike the GUI-less main
// used for the validator test.
QTEST_MAIN(TestExemplos)
#include "test_exemplos.moc"
