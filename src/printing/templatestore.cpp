/*
 * Finds, reads, checks and writes the layout template files for layouts 1 to 4. A lookup tries the
 * program folder before the user folder, so a template beside the program takes precedence. load
 * replaces a layout only after read has fully succeeded. Every failure is thrown as TemplateError,
 * carrying a Portuguese message for the person.
 */
#include "printing/templatestore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "printing/layouttemplate.h"
#include "printing/printflow.h"

namespace printing {

namespace {

// fileName throws std::out_of_range when n is outside 1 to 4, so every path built here does the
// same.
QString pathIn(const QString& folder, int n) {
    return QDir(folder).filePath(TemplateStore::fileName(n));
}

// Builds the message for an unusable file: it names the path in native form and the reason, and
// says the program's own layout applies without the file.
QString refused(const QString& path, const QString& reason) {
    return QStringLiteral(
               "O modelo de layout \"%1\" não pode ser usado: %2.\n"
               "Corrija ou exclua o arquivo; sem ele, vale o layout do programa.")
        .arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace

QString userTemplateFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/prendal");
}

QString TemplateStore::fileName(int n) {
    if (n < 1 || n > 4) throw std::out_of_range("layout number");
    return QStringLiteral("PRENDAL.LAY%1").arg(n);
}

QString TemplateStore::find(int n) const {
    // Folders are tried in a fixed order, program folder first; an empty folder name is skipped.
    // The result is empty when neither folder holds the file.
    for (const QString& folder : {folders_.program, folders_.user}) {
        if (folder.isEmpty()) continue;
        const QString path = pathIn(folder, n);
        if (fs_.exists(path.toStdString())) return path;
    }
    return {};
}

// The size is read through QFileInfo, not through fs_, and the file is refused before any of it is
// loaded.
std::unique_ptr<Report> TemplateStore::read(const QString& path) const {
    // Only a size that could be a layout is read into memory.
    if (QFileInfo(path).size() > kTemplateMaxBytes)
        throw TemplateError(refused(
            path, QStringLiteral("o arquivo tem mais de %1 MB, grande demais para um layout")
                      .arg(kTemplateMaxBytes / (1024 * 1024))));
    std::string bytes;
    if (files::FileResult r = fs_.readFile(path.toStdString(), bytes); !r)
        throw TemplateError(QString::fromStdString(r.error));
    std::unique_ptr<Report> report;
    const TemplateResult result = templateFromJson(QByteArray::fromStdString(bytes), report);
    // A file that reads but fails the JSON check is refused with the reason templateFromJson
    // reports.
    if (!result) throw TemplateError(refused(path, result.reason));
    return report;
}

bool TemplateStore::load(int n, ProposalReports& reports) const {
    const QString path = find(n);
    if (path.isEmpty()) return false;
    // read throws before replace runs, so a bad template leaves `reports` as it was.
    reports.replace(n, read(path));
    return true;
}

QString TemplateStore::savePath(int n) const {
    // The program folder is used only when it is both named and marked writable; otherwise the
    // user folder is used.
    if (folders_.programWritable && !folders_.program.isEmpty()) return pathIn(folders_.program, n);
    return pathIn(folders_.user, n);
}

QString TemplateStore::save(int n, const Report& report) {
    const QString path = savePath(n);
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also creates missing parent folders, and it succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw TemplateError(QStringLiteral("O layout não foi salvo: não foi possível criar a "
                                           "pasta \"%1\".")
                                .arg(QDir::toNativeSeparators(folder)));
    const QByteArray json = templateToJson(report);
    // Writing goes through files::saveFile on the same seam, and its error text is appended to the
    // message.
    if (files::FileResult r =
            files::saveFile(fs_, path.toStdString(), std::string_view(json.data(), json.size()));
        !r)
        throw TemplateError(
            QStringLiteral("O layout não foi salvo em \"%1\".\n%2")
                .arg(QDir::toNativeSeparators(path), QString::fromStdString(r.error)));
    return path;
}

}  // namespace printing
