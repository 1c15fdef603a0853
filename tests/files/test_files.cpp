// The file-system helper: the system's reasons in Portuguese, new files that never take an
// existing one's place, one file under two names, and the safe save.

#include <QtTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "files/filesystem.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class TestFiles : public QObject {
    Q_OBJECT

  private slots:
    // EACCES and EPERM share one reason, and a code with no text of its own is reported with its
    // number.
    void reasonsInPortuguese_data() {
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << ENOSPC << "não há espaço livre no disco";
        QTest::newRow("refused") << EACCES << "permissão negada";
        QTest::newRow("not permitted") << EPERM << "permissão negada";
        QTest::newRow("missing") << ENOENT << "arquivo ou pasta não encontrado";
        QTest::newRow("read-only disk") << EROFS << "o disco só permite leitura";
        QTest::newRow("disk error") << EIO << "erro de leitura ou gravação no disco";
        QTest::newRow("anything else") << 12345 << "erro do sistema número 12345";
    }
    void reasonsInPortuguese() {
        QFETCH(int, err);
        QFETCH(QString, reason);
        QCOMPARE(QString::fromStdString(files::systemError(err)), reason);
    }

    // A file comes back whole whatever its size, in a buffer of its size: reading a quotation of
    // tens of megabytes must not build it twice.
    void readsWholeFilesOnce_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("one read block") << 65536;
        QTest::newRow("just past it") << 65537;
        QTest::newRow("a large quotation") << 9 * 1024 * 1024 + 7;
    }
    void readsWholeFilesOnce() {
        QFETCH(int, size);
        QTemporaryDir dir;
        const fs::path path = fs::path(dir.path().toStdString()) / "cotacao.xml";
        std::string bytes(static_cast<size_t>(size), '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        std::ofstream(path, std::ios::binary).write(bytes.data(), size);
        // The output starts with other text, so a read that appended to it instead of replacing it
        // would fail.
        std::string out = "what was there before";
        QVERIFY(files::LocalFileSystem().readFile(path.string(), out));
        QVERIFY(out == bytes);
        // At most 64 spare bytes are allowed, so the buffer must be sized from the file rather
        // than grown as the reads arrive.
        QVERIFY2(out.capacity() <= bytes.size() + 64,
                 qPrintable(QStringLiteral("%1 bytes held for %2").arg(out.capacity()).arg(size)));
    }

    // A file whose size the system does not know beforehand (the kernel's own files tell 0) is
    // read to its end all the same.
    void readsFilesOfUnknownSize() {
        // Skipped where /proc is absent; elsewhere the status file must still start with "Name:"
        // and contain a Pid line.
        if (!fs::exists("/proc/self/status")) QSKIP("no /proc on this system");
        std::string out;
        QVERIFY(files::LocalFileSystem().readFile("/proc/self/status", out));
        QVERIFY(out.starts_with("Name:"));
        QVERIFY(out.find("\nPid:") != std::string::npos);
    }

    // What the real disk answers comes back in Portuguese too.
    void failuresOfTheRealDisk() {
        QTemporaryDir dir;
        files::LocalFileSystem disk;
        const std::string missing = dir.filePath("nao-existe.xml").toStdString();
        std::string out;
        // Opening a missing file fails with ENOENT, and the message quotes the full path before
        // the reason.
        files::FileResult r = disk.readFile(missing, out);
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(r.error),
                 QString::fromStdString("Não foi possível abrir o arquivo \"" + missing +
                                        "\": arquivo ou pasta não encontrado"));
        std::string created;
        // The folder does not exist, so creation fails; the part of the name after the prefix is
        // not known beforehand, so only the start and end of the message are checked.
        const std::string noFolder = dir.filePath("sem-pasta/").toStdString();
        r = disk.writeNewFile(noFolder, "RET_X.", "abc", created);
        QVERIFY(!r);
        QVERIFY2(r.error.starts_with("Não foi possível criar o arquivo \"" + noFolder + "RET_X."),
                 r.error.c_str());
        QVERIFY(r.error.ends_with("\": arquivo ou pasta não encontrado"));
        // Renaming the missing file also fails, with its own opening words.
        r = disk.rename(missing, missing + "2");
        QVERIFY(!r);
        QVERIFY(r.error.starts_with("Não foi possível renomear o arquivo"));
    }

    // A new file gets a name of its own, even when files of the names it could take exist.
    void newFilesNeverReplaceOthers() {
        QTemporaryDir dir;
        files::LocalFileSystem disk;
        const std::string folder = dir.path().toStdString() + "/";
        std::set<std::string> names;
        // Twenty files share one folder and prefix, and each holds its own number as content.
        for (int i = 0; i < 20; ++i) {
            std::string created;
            QVERIFY(disk.writeNewFile(folder, "RET_P.XML2.", std::to_string(i), created));
            QVERIFY(created.starts_with(folder + "RET_P.XML2."));
            QVERIFY(created.ends_with(".tmp"));
            names.insert(created);
        }
        // Twenty distinct names and twenty distinct contents mean no write landed on an earlier
        // file.
        QCOMPARE(names.size(), size_t(20));
        std::set<std::string> contents;
        for (const std::string& name : names)
            contents.insert(contentOf(name));
        QCOMPARE(contents.size(), size_t(20));
    }

    void oneFileUnderTwoNames() {
        QTemporaryDir dir;
        files::LocalFileSystem disk;
        const fs::path a = dir.filePath("ret_p.xml").toStdString();
        // The two names differ only in case, and the hard link makes them one file whatever the
        // file system does with case.
        const fs::path link = dir.filePath("RET_P.XML").toStdString();
        const fs::path other = dir.filePath("outro.xml").toStdString();
        std::ofstream(a) << "a";
        // other holds the same content "a", so sameFile must tell files apart by identity, not by
        // content.
        std::ofstream(other) << "a";
        fs::create_hard_link(a, link);
        QVERIFY(disk.sameFile(a.string(), link.string()));
        QVERIFY(disk.sameFile(a.string(), a.string()));
        QVERIFY(!disk.sameFile(a.string(), other.string()));
        // A name that does not exist is never the same file as another.
        QVERIFY(!disk.sameFile(a.string(), dir.filePath("nada").toStdString()));
    }

    void safeSaveReplacesTheOldFile() {
        QTemporaryDir dir;
        files::LocalFileSystem disk;
        const fs::path path = dir.filePath("cotacao.cds").toStdString();
        std::ofstream(path) << "antigo";
        QVERIFY(files::saveFile(disk, path.string(), "novo"));
        QCOMPARE(contentOf(path), std::string("novo"));
        // One entry is left in the folder: the old file was replaced, and no temporary file stayed
        // behind.
        QCOMPARE(std::distance(fs::directory_iterator(dir.path().toStdString()),
                               fs::directory_iterator()),
                 std::ptrdiff_t(1));
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
