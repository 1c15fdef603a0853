#pragma once
// Layout templates for the printing tests: template files written into folders standing for the
// program's folder and the user's data folder, and a loaded quotation that prints through them.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "printing/layouttemplate.h"
#include "printing/templatestore.h"
#include "quotefixture.h"

namespace printing::test {

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A quotation printed through the template files of two folders of its own: `program` beside the
// program, `user` the user's data folder.
struct WithTemplates : Loaded {
    testkit::FlakyFileSystem fs;
    QString program, user;
    std::unique_ptr<TemplateStore> store;

    explicit WithTemplates(const Quote& q = {}, bool programWritable = true) : Loaded(q) {
        program = QString::fromStdString(dir.path("programa"));
        user = QString::fromStdString(dir.path("usuario/prendal"));
        QDir().mkpath(program);
        store =
            std::make_unique<TemplateStore>(TemplateFolders{program, user, programWritable}, fs);
        flow->setTemplateLoader([this](int n, ProposalReports& r) { return store->load(n, r); });
    }
    QString besideProgram(int n) const { return program + "/PRENDAL.LAY" + QString::number(n); }
    QString inUserFolder(int n) const { return user + "/PRENDAL.LAY" + QString::number(n); }
    // Writes layout n as built into the program, changed by `edit`, as a template at `path`.
    void writeLayout(int n, const QString& path, const std::function<void(Report&)>& edit = {}) {
        std::unique_ptr<Report> r = buildLayout(n);
        if (edit) edit(*r);
        writeBytes(path, templateToJson(*r));
    }
};

}  // namespace printing::test
