/*
 * Joins the program folder with a relative path fixed at build time, and returns the cleaned path
 * only when it is a folder.
 */
#include "app/exemplos.h"

#include <QDir>
#include <QFileInfo>

#include "prendal_paths.h"

QString pastaExemplos(const QString& pastaPrograma) {
    if (pastaPrograma.isEmpty()) return {};
    const QString pasta = QDir::cleanPath(
        QDir(pastaPrograma).filePath(QStringLiteral(PRENDAL_DATA_FROM_BIN "/exemplos")));
    return QFileInfo(pasta).isDir() ? pasta : QString();
}
