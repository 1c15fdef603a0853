/*
 * Builds the version string and the window caption. The caption comes from build-time version
 * numbers and from which program files exist in the given folder.
 */
#include "app/versao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "prendal_version.h"

namespace app {

namespace {

// The first of `names` that is a file in `pasta`.
QFileInfo arquivoEm(const QString& pasta, std::initializer_list<const char*> names) {
    // Names are tried in order; with none found, the empty QFileInfo reports exists() as false.
    for (const char* n : names) {
        QFileInfo f(QDir(pasta).filePath(QString::fromLatin1(n)));
        if (f.isFile()) return f;
    }
    return {};
}

}  // namespace

QString VersaoExecutavel(const QString& prefixo) {
    const QString numeros = QStringLiteral("%1.%2.%3.%4")
                                .arg(PRENDAL_VERSION_MAJOR)
                                .arg(PRENDAL_VERSION_MINOR)
                                .arg(PRENDAL_VERSION_PATCH)
                                .arg(PRENDAL_VERSION_BUILD + 0);
    if (prefixo.trimmed().isEmpty()) return numeros;
    return prefixo + QStringLiteral(" (") + numeros + QLatin1Char(')');
}

QString pastaExecutavel() {
    return QCoreApplication::applicationDirPath();
}

QString legendaJanela(const QString& pasta) {
    const QFileInfo programa = arquivoEm(pasta, {"prendal", "prendal.exe"});
    // With no program file, the plain caption is used. Otherwise the file's modification time and
    // the version are appended.
    if (!programa.exists()) return kLegendaPadrao;
    return kLegendaPadrao + QStringLiteral(" - Atualizado dia ") +
           programa.lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
           QStringLiteral(" - Versão: ") + VersaoExecutavel(QString());
}

bool temQuindor(const QString& pasta) {
    return arquivoEm(pasta, {"quindor9", "quindor9.exe"}).exists();
}

}  // namespace app
