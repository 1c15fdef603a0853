#include "app/modulo.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "prendal_paths.h"

namespace app {

void* entradaDoModulo(const QString& caminho, const char* entrada, const QString& oQue) {
    const auto falha = [&](const char* porque) {
        throw std::runtime_error(QStringLiteral("Não foi possível carregar o módulo de %1 %2.\r%3")
                                     .arg(oQue, QDir::toNativeSeparators(caminho),
                                          QString::fromLocal8Bit(porque))
                                     .toStdString());
    };
    // Never unloaded: what it made lives as long as the window that asked for it. A module
    // already loaded is not read again: the loader hands back the one it holds.
    void* modulo = dlopen(QFile::encodeName(caminho).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!modulo) falha(dlerror());
    void* simbolo = dlsym(modulo, entrada);
    if (!simbolo) falha(dlerror());
    return simbolo;
}

QString caminhoModulo(const QString& pastaPrograma, const QString& arquivo) {
    const QDir pasta(pastaPrograma);
    const QString instalado =
        QDir::cleanPath(pasta.filePath(QStringLiteral(PRENDAL_MODULOS_FROM_BIN "/") + arquivo));
    for (const QString& c : {pasta.filePath(arquivo), instalado}) {
        if (QFile::exists(c)) return c;
    }
    return instalado;
}

}  // namespace app
