// prendal-cli quote recover: what a journal holds, found in the user's state folder as the
// program finds it.

#include <QtTest>

#include <fstream>

#include "recovery/journal.h"
#include "testkit.h"

using namespace testkit;
using namespace std::chrono_literals;

namespace {

// Exit code and both output streams of one run of the tool, decoded as UTF-8.
struct Run {
    int code;
    QString out, err;
};

// Runs the built command-line tool with the given environment, waiting up to 60 seconds before
// collecting its results.
Run recover(const std::string& file, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PRENDAL_BUILD_DIR) + "/tools/prendal-cli",
            {"quote", "recover", QString::fromStdString(file)});
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

class TestCliRecover : public QObject {
    Q_OBJECT
  private slots:
    // One row takes the state folder from XDG_STATE_HOME; the other relies on the fallback under
    // HOME/.local/state.
    void listsTheJournalOfTheFile_data() {
        QTest::addColumn<bool>("xdg");
        QTest::newRow("XDG_STATE_HOME") << true;
        QTest::newRow("home folder") << false;
    }
    void listsTheJournalOfTheFile() {
        QFETCH(bool, xdg);
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.item({{"ITEM", I(1)}, {"ITEMORC", I(4)}, {"QTD", F(2)}});
        const std::string path = b.write(dir.path("cotação.xml"));
        const std::string estado = xdg ? dir.path("estado") : dir.path("casa/.local/state");
        {
            // Scoping Core and Journal ends them before the tool is launched.
            Core c;
            recovery::LocalDisk disk;
            recovery::Journal j(c.p, disk, estado + "/prendal/recovery", 50ms);
            QVERIFY(c.p.abreArquivo(path));
            j.aposAbrir();
            dataset::Table& t = c.p.cdsItens();
            t.edit();
            t.field("VALOR").setFloat(12.75);
            t.post();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (xdg) {
            env.insert("XDG_STATE_HOME", QString::fromStdString(estado));
        } else {
            // XDG_STATE_HOME is removed so the tool must fall back to HOME.
            env.remove("XDG_STATE_HOME");
            env.insert("HOME", QString::fromStdString(dir.path("casa")));
        }
        Run r = recover(path, env);
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.isEmpty());
        const QStringList linhas = r.out.split('\n');
        // The journal name keeps the file name with each non-ASCII byte replaced by an underscore:
        // ç and ã take two bytes each in UTF-8, giving four underscores. The part after the dash
        // is not checked.
        QVERIFY2(linhas.value(0).startsWith(QString::fromStdString(
                     "Registro de recuperação: " + estado + "/prendal/recovery/cota____o.xml-")),
                 qPrintable(r.out));
        QCOMPARE(linhas.value(1), QString::fromStdString("Cotação: " + path));
        // Index 2 is not checked; index 3 gives the change count and index 4 the single change,
        // with a decimal comma.
        QCOMPARE(linhas.value(3), QString("1 alteração:"));
        QCOMPARE(linhas.value(4), QString("09/12/2025 12:00:00  Item ITEMORC=4 ITEM=1 gravado: "
                                          "VALOR=12,75"));

        // A file with no journal: exit code 1 and nothing on standard output.
        r = recover(dir.path("outra.xml"), env);
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("Não há registro de recuperação de \""));

        // Damaged, then opened: kept aside, and shown to whoever looks for it.
        const std::string diario =
            recovery::journalPath(estado + "/prendal/recovery", recovery::normalPath(path));
        {
            // Opening for input and output without trunc overwrites one byte in place, leaving the
            // length unchanged.
            std::fstream f(diario, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(12);
            f.put('X');
        }
        {
            Core c;
            recovery::LocalDisk disk;
            recovery::Journal j(c.p, disk, estado + "/prendal/recovery", 50ms);
            QVERIFY(c.p.abreArquivo(path));
            j.aposAbrir();
            // Reopening with the damaged journal gives exactly one warning.
            QCOMPARE(c.dialogs.texts("warning").size(), size_t(1));
        }
        r = recover(path, env);
        QCOMPARE(r.code, 1);
        // The tool then names the journal set aside under its own path with a time-stamped
        // .ilegivel suffix.
        QVERIFY2(
            r.err.contains(QString::fromStdString("\nGuardado à parte por não poder ser lido: " +
                                                  diario + ".ilegivel-20251209-120000")),
            qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliRecover)
#include "test_cli.moc"
