// The journal's background writer on the real disk: changes reach the file by themselves within
// the period and at once when asked, nothing is written while held, a journal is private to the
// user, a failed write is told once and made good by the next one, and ending a journal keeps or
// removes it.

#include <QtTest>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "discos.h"
#include "recovery/writer.h"
#include "testkit.h"

using namespace recovery;
using namespace std::chrono_literals;

namespace {

std::string umRegistro(int item) {
    std::string out;
    const dataset::Value key = dataset::Value::integer(item);
    const dataset::Value valor = dataset::Value::floating(item * 1.5);
    appendRecord(out, Kind::Post, TableId::Itens, {46000, 0}, {{"ITEMORC", &key}},
                 {{"VALOR", &valor}});
    return out;
}

ParseResult le(const std::string& path) {
    std::string bytes;
    recovery::LocalDisk().read(path, bytes);
    return parseJournal(bytes);
}

int modo(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Waits until `cond` holds, up to `limite`.
template <typename F>
bool espera(F cond, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

const std::string kHeader = encodeHeader({"/tmp/q.xml", {10, 20}});

}  // namespace

class TestEscritor : public QObject {
    Q_OBJECT
  private slots:
    void changesReachTheDiskByThemselves() {
        testkit::TempDir dir;
        discos::DiscoFalho disco;
        Writer w(disco, 100ms);
        const std::string pasta = dir.path("estado/prendal/recovery");
        const std::string arquivo = pasta + "/q.diario";
        w.start(pasta, arquivo, kHeader);
        QVERIFY(!w.recorded());
        // Nothing handed over, no file.
        std::this_thread::sleep_for(250ms);
        QVERIFY(!disco.exists(arquivo));

        w.append(umRegistro(1));
        w.append(umRegistro(2));
        QVERIFY(w.recorded());
        QVERIFY(espera([&] { return le(arquivo).journal.records.size() == 2; }, 2000ms));
        // Made on first use, private to the user.
        QCOMPARE(modo(pasta), 0700);
        QCOMPARE(modo(dir.path("estado/prendal")), 0700);
        QCOMPARE(modo(arquivo), 0600);

        // Asked to, it writes at once and says when it is on the disk.
        w.append(umRegistro(3));
        QVERIFY(w.flush(true));
        QCOMPARE(le(arquivo).journal.records.size(), size_t(3));
        QVERIFY(!le(arquivo).journal.tornTail);
    }

    void heldWritesNothingUntilLetGo() {
        testkit::TempDir dir;
        discos::DiscoFalho disco;
        Writer w(disco, 50ms);
        const std::string arquivo = dir.path("q.diario");
        w.start(dir.path(""), arquivo, kHeader);
        w.hold(true);
        for (int i = 0; i < 10; ++i)
            w.append(umRegistro(i));
        QVERIFY(!w.flush(false));
        std::this_thread::sleep_for(300ms);
        QVERIFY(!disco.exists(arquivo));
        QCOMPARE(disco.escritas.load(), 0);
        w.hold(false);
        QVERIFY(w.flush(true));
        QCOMPARE(le(arquivo).journal.records.size(), size_t(10));
        // All of it in one write.
        QCOMPARE(disco.escritas.load(), 1);
    }

    void aFailedWriteIsToldOnceAndMadeGood() {
        testkit::TempDir dir;
        discos::DiscoFalho disco;
        Writer w(disco, 50ms);
        const std::string arquivo = dir.path("q.diario");
        w.start(dir.path(""), arquivo, kHeader);
        w.append(umRegistro(1));
        QVERIFY(w.flush(true));
        disco.falhaEscrita = true;
        w.append(umRegistro(2));
        QVERIFY(!w.flush(true));
        const std::optional<std::string> erro = w.takeError();
        QVERIFY(erro);
        QCOMPARE(*erro, std::string("não há espaço livre no disco"));
        w.append(umRegistro(3));
        std::this_thread::sleep_for(200ms);  // a few more failed turns
        QVERIFY(!w.takeError());             // told once for the whole run of failures
        disco.falhaEscrita = false;
        QVERIFY(w.flush(true));
        const ParseResult p = le(arquivo);
        QVERIFY(!p.error);
        QCOMPARE(p.journal.records.size(), size_t(3));
        QCOMPARE(p.journal.records[1].key[0].value.asInt(), int64_t(2));
        // A new failure after a success is told again.
        disco.falhaEscrita = true;
        w.append(umRegistro(4));
        QVERIFY(!w.flush(true));
        QVERIFY(w.takeError());
        disco.falhaEscrita = false;
    }

    void endingAJournalKeepsOrRemovesIt() {
        testkit::TempDir dir;
        discos::DiscoFalho disco;
        const std::string a = dir.path("a.diario"), b = dir.path("b.diario");
        {
            Writer w(disco, 10s);  // only what is asked for, and the end
            w.start(dir.path(""), a, kHeader);
            w.append(umRegistro(1));
            // A new journal writes what the previous one had pending first.
            w.start(dir.path(""), b, kHeader);
            QCOMPARE(le(a).journal.records.size(), size_t(1));
            w.append(umRegistro(2));
            QVERIFY(w.flush(true));
            w.append(umRegistro(3));
            QVERIFY(w.stop(false));
            QVERIFY(!disco.exists(b));
            // Handed over with no journal: dropped.
            w.append(umRegistro(4));
            w.start(dir.path(""), b, kHeader);
            w.append(umRegistro(5));
        }
        // Destroyed: what was pending is on the disk.
        const ParseResult p = le(b);
        QCOMPARE(p.journal.records.size(), size_t(1));
        QCOMPARE(p.journal.records[0].key[0].value.asInt(), int64_t(5));
    }
};

QTEST_GUILESS_MAIN(TestEscritor)
#include "test_escritor.moc"
