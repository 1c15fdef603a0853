// The Debian package as scripts/package builds it, unpacked into a temporary root (dpkg -x) and
// used from there: its control fields and computed dependencies, what it installs and with which
// owners and modes, prendal-cli and the program itself run on the installed sample, the menu
// entry and the file types as the two desktop databases (GIO and Qt) resolve them, the manual
// page against the commands, and lintian.
//
// scripts/test builds the package and names it in PRENDAL_PACKAGE; without it the test skips.

#include <QtTest>

#include <dlfcn.h>

#include "app/exemplos.h"
#include "app/impressora.h"
#include "app/planilhas.h"
#include "prendal_paths.h"
#include "prendal_version.h"

namespace {

struct Proc {
    int code = -1;  // -1: did not start, did not finish, or crashed
    QString out, err;
};

QProcessEnvironment cLocale() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    return env;
}

Proc exec(const QString& program, const QStringList& args,
          const QProcessEnvironment& env = cLocale(), int timeoutMs = 240000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Proc r;
    if (!p.waitForStarted(10000)) {
        r.err = program + ": " + p.errorString();
        return r;
    }
    const bool finished = p.waitForFinished(timeoutMs);
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (finished && p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
    return r;
}

QString describe(const Proc& r) {
    return QString("exit %1\nstdout:\n%2\nstderr:\n%3").arg(r.code).arg(r.out, r.err);
}

// Every file under `dir`, relative to it.
QStringList filesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The entries of a .desktop file's main group.
QMap<QString, QString> desktopEntry(const QString& path) {
    QMap<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('#')) out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

// The report engine's module, which the installed program loads at its first print, and the
// spreadsheet layer's, loaded at the first use of the "P&lanilha" menu.
const QString kModule =
    QDir::cleanPath(QStringLiteral("usr/bin/" PRENDAL_MODULOS_FROM_BIN "/libprendal_impressao.so"));
const QString kSpreadsheetModule =
    QDir::cleanPath(QStringLiteral("usr/bin/" PRENDAL_MODULOS_FROM_BIN "/libprendal_planilhas.so"));

const char* kXmlType = "application/x-prendal-cotacao+xml";
const char* kBinaryType = "application/x-prendal-cotacao";
const char* kExamples = "usr/share/prendal/exemplos/";
const char* kUnpriced = "cotacao-material-escolar.xml";
const char* kPriced = "RET_COTACAO-MATERIAL-ESCOLAR.XML";

}  // namespace

class TestPackage : public QObject {
    Q_OBJECT

    QString deb_;
    QTemporaryDir tmp_;
    QString root_;
    QString xdgHome_;

    QString at(const QString& relative) const { return root_ + "/" + relative; }

    // The environment of a desktop session that knows only what the package installs.
    QProcessEnvironment desktop() const {
        QProcessEnvironment env = cLocale();
        env.insert("XDG_DATA_DIRS", at("usr/share"));
        env.insert("XDG_DATA_HOME", xdgHome_ + "/data");
        env.insert("XDG_CONFIG_HOME", xdgHome_ + "/config");
        env.insert("XDG_CONFIG_DIRS", xdgHome_ + "/config");
        env.insert("PATH", at("usr/bin") + ":" + env.value("PATH"));
        return env;
    }

  private slots:
    void initTestCase() {
        deb_ = qEnvironmentVariable("PRENDAL_PACKAGE");
        if (deb_.isEmpty())
            QSKIP("PRENDAL_PACKAGE names no package (scripts/test builds it with scripts/package)");
        QVERIFY2(QFileInfo(deb_).isFile(), qPrintable(deb_));
        QVERIFY(tmp_.isValid());
        root_ = tmp_.path() + "/raiz";
        xdgHome_ = tmp_.path() + "/xdg";
        QVERIFY(QDir().mkpath(xdgHome_ + "/data") && QDir().mkpath(xdgHome_ + "/config"));
        const Proc x = exec("dpkg", {"-x", deb_, root_});
        QVERIFY2(x.code == 0, qPrintable(describe(x)));

        // What the installed system's triggers do with the package's files, for this root only:
        // the MIME database over the base types plus ours, and the menu entries' type cache.
        QVERIFY(QFile::copy("/usr/share/mime/packages/freedesktop.org.xml",
                            at("usr/share/mime/packages/freedesktop.org.xml")));
        const Proc mime = exec("update-mime-database", {at("usr/share/mime")});
        QVERIFY2(mime.code == 0, qPrintable(describe(mime)));
        const Proc apps = exec("update-desktop-database", {at("usr/share/applications")});
        QVERIFY2(apps.code == 0 && apps.err.isEmpty(), qPrintable(describe(apps)));
    }

    void controlFields() {
        const Proc arch = exec("dpkg", {"--print-architecture"});
        QCOMPARE(arch.code, 0);
        const QString architecture = arch.out.trimmed();
        QCOMPARE(QFileInfo(deb_).fileName(),
                 QString("prendal_%1_%2.deb").arg(PRENDAL_VERSION, architecture));
        const Proc f = exec("dpkg-deb", {"-f", deb_, "Package", "Version", "Architecture"});
        QVERIFY2(f.code == 0, qPrintable(describe(f)));
        QCOMPARE(f.out, QString("Package: prendal\nVersion: %1\nArchitecture: %2\n")
                            .arg(PRENDAL_VERSION, architecture));
    }

    // Every library the executables link comes from a package the package depends on (computed
    // by dpkg-shlibdeps), and the fonts the layouts are measured in and the Portuguese of Qt's
    // own dialogs are there too.
    void dependsOnWhatItLinksAndTheFonts() {
        const Proc f = exec("dpkg-deb", {"-f", deb_, "Depends"});
        QVERIFY2(f.code == 0, qPrintable(describe(f)));
        QSet<QString> depends;
        for (const QString& alternatives : f.out.trimmed().split(','))
            for (const QString& d : alternatives.split('|'))
                depends.insert(d.trimmed().section(' ', 0, 0).section(':', 0, 0));
        QVERIFY2(depends.contains("fonts-liberation2"), qPrintable(f.out));
        QVERIFY2(depends.contains("fonts-dejavu-core"), qPrintable(f.out));
        QVERIFY2(depends.contains("qt6-translations-l10n"), qPrintable(f.out));

        QSet<QString> needed;
        for (const QString& exe : {QString("usr/bin/prendal"), QString("usr/bin/prendal-cli"),
                                   kModule, kSpreadsheetModule}) {
            const Proc o = exec("objdump", {"-p", at(exe)});
            QVERIFY2(o.code == 0, qPrintable(describe(o)));
            for (const QString& line : o.out.split('\n'))
                if (line.trimmed().startsWith("NEEDED"))
                    needed.insert(line.trimmed().section(' ', -1));
        }
        QVERIFY(needed.contains("libQt6Widgets.so.6"));
        for (const QString& soname : needed) {
            const Proc owner = exec("dpkg", {"-S", "*/" + soname});
            QVERIFY2(owner.code == 0, qPrintable(soname + "\n" + describe(owner)));
            bool found = false;
            for (const QString& line : owner.out.split('\n', Qt::SkipEmptyParts))
                found = found || depends.contains(line.section(':', 0, 0));
            QVERIFY2(found, qPrintable(soname + " comes from " + owner.out + "Depends: " + f.out));
        }
    }

    // Exactly these files, owned by root, none writable but by root: nothing installed is a
    // folder the program or the user would write to.
    void installsExactlyItsFiles() {
        const Proc c = exec("dpkg-deb", {"-c", deb_});
        QVERIFY2(c.code == 0, qPrintable(describe(c)));
        QStringList files;
        for (const QString& line : c.out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList cols = line.simplified().split(' ');
            QVERIFY2(cols.size() == 6, qPrintable(line));
            const QString mode = cols[0], path = cols[5].mid(2);  // "./usr/..." -> "usr/..."
            QVERIFY2(cols[1] == "root/root", qPrintable(line));
            if (mode.startsWith('d')) {
                QVERIFY2(mode == "drwxr-xr-x", qPrintable(line));
                continue;
            }
            QVERIFY2(mode == (path.startsWith("usr/bin/") ? "-rwxr-xr-x" : "-rw-r--r--"),
                     qPrintable(line));
            files << path;
        }
        files.sort();
        QStringList expected = {
            "usr/bin/prendal",
            "usr/bin/prendal-cli",
            "usr/share/applications/prendal.desktop",
            "usr/share/doc/prendal/changelog.gz",
            "usr/share/doc/prendal/copyright",
            "usr/share/icons/hicolor/scalable/apps/prendal.svg",
            "usr/share/man/man1/prendal-cli.1.gz",
            "usr/share/man/man1/prendal.1.gz",
            "usr/share/mime/packages/prendal.xml",
            QString(kExamples) + kPriced,
            QString(kExamples) + kUnpriced,
            kModule,
            kSpreadsheetModule,
        };
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            expected << QString("usr/share/icons/hicolor/%1x%1/apps/prendal.png").arg(size);
        expected.sort();
        QCOMPARE(files, expected);
    }

    void iconsHaveTheirFolderSize() {
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage icon(
                at(QString("usr/share/icons/hicolor/%1x%1/apps/prendal.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(icon.hasAlphaChannel());
        }
    }

    // The window offers the sample folder from where the installed program lies.
    void programFindsItsSamples() {
        QCOMPARE(pastaExemplos(at("usr/bin")), QDir::cleanPath(at(kExamples)));
    }

    // The program finds the modules where the package puts them, and each loads with every
    // library it needs resolved (what the first print and the first use of the spreadsheet menu
    // do).
    void programFindsAndLoadsItsModules_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("entry");
        QTest::newRow("print") << app::caminhoModuloImpressao(at("usr/bin")) << kModule
                               << QString("prendal_cria_impressora");
        QTest::newRow("spreadsheets") << app::caminhoModuloPlanilhas(at("usr/bin"))
                                      << kSpreadsheetModule << QString("prendal_cria_planilhas");
    }
    void programFindsAndLoadsItsModules() {
        QFETCH(QString, path);
        QFETCH(QString, installed);
        QFETCH(QString, entry);
        QCOMPARE(path, QDir::cleanPath(at(installed)));
        void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(module, dlerror());
        QVERIFY2(dlsym(module, entry.toLatin1().constData()), dlerror());
    }

    // The program itself needs none of the modules' own libraries to start.
    void programStartsWithoutTheModulesLibraries() {
        const Proc o = exec("objdump", {"-p", at("usr/bin/prendal")});
        QVERIFY2(o.code == 0, qPrintable(describe(o)));
        QVERIFY(o.out.contains("libQt6Widgets"));
        for (const char* library : {"libQt6Qml", "libQt6PrintSupport", "libpodofo", "libzip",
                                    "libdeflate", "libisal", "libxlsxwriter"})
            QVERIFY2(!o.out.contains(library), library);
    }

    void cliRunsFromThePackage() {
        const Proc help = exec(at("usr/bin/prendal-cli"), {"--help"});
        QVERIFY2(help.code == 0, qPrintable(describe(help)));
        QVERIFY(help.out.contains("quote load ARQUIVO"));
        QVERIFY(help.out.contains("sample PASTA"));
        const Proc version = exec(at("usr/bin/prendal-cli"), {"--version"});
        QCOMPARE(version.out.trimmed(), QString(PRENDAL_VERSION));
    }

    void cliLoadsTheInstalledSample_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("priced");
        QTest::newRow("unpriced, XML form") << kUnpriced << false;
        QTest::newRow("priced return file") << kPriced << true;
    }
    void cliLoadsTheInstalledSample() {
        QFETCH(QString, file);
        QFETCH(bool, priced);
        const Proc r = exec(at("usr/bin/prendal-cli"), {"quote", "load", at(kExamples + file)});
        QVERIFY2(r.code == 0 && r.err.isEmpty(), qPrintable(describe(r)));
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o["items"].toArray().size(), 11);
        QCOMPARE(o["lots"].toArray().size(), 3);
        const QJsonObject state = o["state"].toObject();
        QCOMPARE(state["judgement"].toString(), QString("price"));
        QVERIFY(state["lotGrouping"].toBool());
        QCOMPARE(state["total"].toString() == "R$ 0,00", !priced);
    }

    // The program starts from the unpacked root, stays up in its event loop and is closed; it
    // writes nothing into its installation and creates no user folder at start-up.
    void programStartsFromThePackage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing to open") << QStringList{};
        QTest::newRow("the sample, as a double click passes it")
            << QStringList{QString(kExamples) + kUnpriced};
    }
    void programStartsFromThePackage() {
        QFETCH(QStringList, args);
        for (QString& a : args)
            a = at(a);
        const QStringList before = filesUnder(root_);
        const QString home = tmp_.path() + "/home";
        QVERIFY(QDir().mkpath(home));
        QProcessEnvironment env = cLocale();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home);
        env.remove("XDG_DATA_HOME");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(at("usr/bin/prendal"), args);
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        // Still running after a while: it came up and waits in its event loop.
        QVERIFY2(!p.waitForFinished(2500), qPrintable(p.readAllStandardError()));
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(!err.contains("qt.qpa.plugin") && !err.contains("Could not"), qPrintable(err));
        QCOMPARE(filesUnder(root_), before);
        QVERIFY(!QFileInfo::exists(home + "/.local/share/prendal"));
    }

    void desktopEntryIsValidAndMatchesTheFileTypes() {
        const QString path = at("usr/share/applications/prendal.desktop");
        const Proc v = exec("desktop-file-validate", {path});
        QVERIFY2(v.code == 0 && v.out.isEmpty() && v.err.isEmpty(), qPrintable(describe(v)));
        const QMap<QString, QString> e = desktopEntry(path);
        QCOMPARE(e["Exec"], QString("prendal %f"));
        QVERIFY(QFileInfo(at("usr/bin/" + e["TryExec"])).isExecutable());
        QVERIFY(QFileInfo::exists(at("usr/share/icons/hicolor/48x48/apps/" + e["Icon"] + ".png")));
        QVERIFY(e["Categories"].split(';').contains("Office"));

        QStringList declared;
        QFile mime(at("usr/share/mime/packages/prendal.xml"));
        QVERIFY(mime.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&mime);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("mime-type"))
                declared << xml.attributes().value("type").toString();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QStringList listed = e["MimeType"].split(';', Qt::SkipEmptyParts);
        declared.sort();
        listed.sort();
        QCOMPARE(listed, declared);
        QCOMPARE(declared, (QStringList{kBinaryType, kXmlType}));
    }

    // Valid against the shared MIME database's own DTD, taken from the system's base file.
    void mimeFileIsValid() {
        QFile base("/usr/share/mime/packages/freedesktop.org.xml");
        QVERIFY(base.open(QIODevice::ReadOnly));
        const QByteArray text = base.read(64 * 1024);
        const qsizetype begin = text.indexOf("<!DOCTYPE mime-info [");
        const qsizetype end = text.indexOf("]>", begin);
        QVERIFY(begin >= 0 && end > begin);
        const QString dtd = tmp_.path() + "/mime-info.dtd";
        QFile out(dtd);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.mid(begin + 21, end - begin - 21));
        out.close();
        const Proc v = exec(
            "xmllint", {"--noout", "--dtdvalid", dtd, at("usr/share/mime/packages/prendal.xml")});
        QVERIFY2(v.code == 0 && v.err.isEmpty(), qPrintable(describe(v)));
    }

    // "Abrir com Prendal": the menu entry is a registered application of both file types.
    void offeredToOpenBothFileTypes_data() {
        QTest::addColumn<QString>("type");
        QTest::newRow("binary") << kBinaryType;
        QTest::newRow("xml") << kXmlType;
    }
    void offeredToOpenBothFileTypes() {
        QFETCH(QString, type);
        const Proc g = exec("gio", {"mime", type}, desktop());
        QVERIFY2(g.code == 0, qPrintable(describe(g)));
        const QString registered = g.out.section("Registered applications:", 1).section(':', 0, 0);
        QVERIFY2(registered.contains("prendal.desktop"), qPrintable(g.out));
    }

    // The type a file manager shows for a file, by its content first: GIO (GNOME and most
    // others) and Qt (KDE) over the database the package's file makes.
    void fileTypesAreRecognised_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("type");
        QTest::newRow("XML packet named .xml") << "proposta.xml"
                                               << "xml" << kXmlType;
        QTest::newRow("XML packet in capitals") << "PROPOSTA.XML"
                                                << "xml" << kXmlType;
        QTest::newRow("XML packet without extension") << "proposta"
                                                      << "xml" << kXmlType;
        QTest::newRow("return file named .XML") << "RET_PROPOSTA.XML"
                                                << "binary" << kBinaryType;
        QTest::newRow("binary packet named .cds") << "cotacao.cds"
                                                  << "binary" << kBinaryType;
        QTest::newRow("binary packet without extension") << "cotacao"
                                                         << "binary" << kBinaryType;
        QTest::newRow("other XML stays XML") << "notas.xml"
                                             << "other-xml"
                                             << "application/xml";
        QTest::newRow("other text stays text") << "notas.txt"
                                               << "text"
                                               << "text/plain";
    }
    void fileTypesAreRecognised() {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, type);
        QByteArray bytes;
        if (content == "xml" || content == "binary") {
            QFile sample(at(kExamples + QString(content == "xml" ? kUnpriced : kPriced)));
            QVERIFY(sample.open(QIODevice::ReadOnly));
            bytes = sample.readAll();
        } else if (content == "other-xml") {
            bytes =
                "<?xml version=\"1.0\" "
                "encoding=\"UTF-8\"?>\n<notas><nota>DATAPACKET</nota></notas>\n";
        } else {
            bytes = "Cota\xC3\xA7\xC3\xA3o recebida em 20/11/2026.\n";
        }
        const QString folder = tmp_.path() + "/tipos/" + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(folder));
        QFile f(folder + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        const Proc g =
            exec("gio", {"info", "-a", "standard::content-type", f.fileName()}, desktop());
        QVERIFY2(g.code == 0, qPrintable(describe(g)));
        QCOMPARE(g.out.section("standard::content-type:", 1).trimmed(), type);
        const Proc q = exec(QStringLiteral(PRENDAL_MIMEQUERY), {f.fileName()}, desktop());
        QVERIFY2(q.code == 0, qPrintable(describe(q)));
        QCOMPARE(q.out.trimmed(), type);
    }

    // Every command that `prendal-cli --help` lists has its entry in the manual page.
    void manualPageDocumentsEveryCommand() {
        const Proc help = exec(at("usr/bin/prendal-cli"), {"--help"});
        QCOMPARE(help.code, 0);
        const Proc page = exec("zcat", {at("usr/share/man/man1/prendal-cli.1.gz")});
        QVERIFY2(page.code == 0, qPrintable(describe(page)));
        const QRegularExpression command("^  ([a-z][a-z-]*(?: [a-z][a-z-]*)?)(?= |$)",
                                         QRegularExpression::MultilineOption);
        int commands = 0;
        for (auto m = command.globalMatch(help.out); m.hasNext(); ++commands) {
            const QString name = m.next().captured(1);
            const QRegularExpression entry(
                "^\\.BI? \"?" + QRegularExpression::escape(name) + "[ \"]",
                QRegularExpression::MultilineOption);
            QVERIFY2(entry.match(page.out).hasMatch(),
                     qPrintable("prendal-cli " + name + " has no entry in prendal-cli(1)"));
        }
        QVERIFY(commands >= 5);
    }

    // No error and no warning; every tag let through is explained where it is suppressed.
    void lintianIsClean() {
        const Proc l =
            exec("lintian", {"--fail-on", "error,warning", "--tag-display-limit", "0", deb_});
        QVERIFY2(l.code == 0, qPrintable(describe(l)));
        QVERIFY2(
            !l.out.contains(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)),
            qPrintable(l.out));
    }
};

QTEST_MAIN(TestPackage)
#include "test_package.moc"
