// A confirmation killed at any moment of the save leaves the quotation file or a complete return
// file that loads, never neither, and never a temporary file under either name. The save runs in
// a child process (prendal-cli quote confirm) on the real disk; PRENDAL_CLI_PAUSA_MS makes it
// announce and pause before each step on the disk, and the child is killed with SIGKILL at moments
// spread over every step.

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <regex>

#include "testkit.h"

using namespace testkit;
namespace fs = std::filesystem;

namespace {

constexpr int kItems = 200;
constexpr int kPauseMs = 10;
// Kill moments per step: spread over the pause before the step, the step, and what follows it.
constexpr int kMomentsPerStep = 9;

QString cliPath() {
    return QStringLiteral(PRENDAL_BUILD_DIR) + "/tools/prendal-cli";
}

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A child confirming `file`; `markers` counts the steps it announced.
struct Child {
    QProcess process;
    QByteArray err;
    int markers = 0;

    explicit Child(const std::string& file) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PRENDAL_CLI_PAUSA_MS", QString::number(kPauseMs));
        process.setProcessEnvironment(env);
        process.start(cliPath(), {"quote", "confirm", QString::fromStdString(file)});
        process.waitForStarted();
    }
    bool finish() {
        return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
    }
    // Reads what the child said until it announced `count` steps or ended; false when it ended.
    bool waitForMarkers(int count) {
        while (markers < count) {
            if (process.state() == QProcess::NotRunning) return false;
            process.waitForReadyRead(20);
            err += process.readAllStandardError();
            markers = static_cast<int>(err.count("pausa: "));
        }
        return true;
    }
};

}  // namespace

class TestKill : public QObject {
    Q_OBJECT

  private slots:
    void killedSaveLeavesOneGoodFile() {
        TempDir dir;
        QuoteBuilder b;
        b.begin({{"TIPO_JULGAMENTO", S("Menor Preço")}});
        b.supplier({{"VALIDADE_PROPOSTA", S("60 DIAS")}, {"RESPREENCHE", S("MARIA")}});
        for (int i = 1; i <= kItems; ++i)
            b.item({{"ITEM", I(i)},
                    {"ITEMORC", I(i)},
                    {"QTD", F(i)},
                    {"VALOR", F(1.5)},
                    {"TOTAL", F(1.5 * i)}});
        const std::string bytes = b.binary();
        const fs::path quote = dir.dir() / "proposta.xml";
        const fs::path ret = dir.dir() / "RET_PROPOSTA.XML";
        const std::regex temporary(R"(RET_PROPOSTA\.XML2\.[A-Z0-9]{6}\.tmp)");
        const auto reset = [&] {
            for (const auto& e : fs::directory_iterator(dir.dir()))
                fs::remove(e.path());
            std::ofstream(quote, std::ios::binary) << bytes;
        };

        // A run left alone tells how many steps a save announces.
        reset();
        int steps = 0;
        {
            Child child(quote.string());
            child.waitForMarkers(1000);
            QVERIFY(child.finish());
            QCOMPARE(child.process.exitCode(), 0);
            steps = child.markers;
        }
        // Reading the quotation, writing, reading back, renaming, flushing the folder, deleting
        // the quotation file, flushing again.
        QCOMPARE(steps, 7);

        int onlyQuote = 0, both = 0, onlyReturn = 0;
        for (int run = 0; run < steps * kMomentsPerStep; ++run) {
            reset();
            const int step = run % steps;
            const int delayUs = (run / steps) * 2 * kPauseMs * 1000 / kMomentsPerStep;
            Child child(quote.string());
            if (child.waitForMarkers(step + 1)) {
                QThread::usleep(delayUs);
                child.process.kill();
            }
            QVERIFY(child.finish());

            bool hasQuote = false, hasReturn = false;
            for (const auto& e : fs::directory_iterator(dir.dir())) {
                const std::string name = e.path().filename().string();
                if (e.path() == quote) {
                    // Never touched before the return file is in place.
                    QVERIFY2(contentOf(quote) == bytes, "the quotation file changed");
                    hasQuote = true;
                } else if (e.path() == ret) {
                    Core c;
                    QVERIFY2(c.p.abreArquivo(ret.string()), "the return file does not load");
                    QCOMPARE(c.p.cdsItens().recordCount(), kItems);
                    c.p.cdsItens().last();
                    QCOMPARE(num(c.p.cdsItens(), "TOTAL"), 1.5 * kItems);
                    QCOMPARE(c.p.cdsFornec().field("RESPREENCHE").asString(), std::string("MARIA"));
                    QVERIFY(!c.p.cdsFornec().field("DTPREENCHE").isNull());
                    hasReturn = true;
                } else {
                    QVERIFY2(std::regex_match(name, temporary), name.c_str());
                }
            }
            QVERIFY2(hasQuote || hasReturn,
                     qPrintable(QStringLiteral("nothing left after a kill at step %1 + %2 us")
                                    .arg(step)
                                    .arg(delayUs)));
            onlyQuote += hasQuote && !hasReturn;
            both += hasQuote && hasReturn;
            onlyReturn += !hasQuote && hasReturn;
        }
        // The kills fell before, inside and after the replacement.
        QVERIFY(onlyQuote > 0);
        QVERIFY(both > 0);
        QVERIFY(onlyReturn > 0);
        qInfo("%d kills: quotation file only %d, both %d, return file only %d",
              steps * kMomentsPerStep, onlyQuote, both, onlyReturn);
    }
};

QTEST_GUILESS_MAIN(TestKill)
#include "test_kill.moc"
