// Where the print side comes from. Built twice: into `prendal_app` with the engine linked in
// (PRENDAL_IMPRESSAO_EMBUTIDA), and into the program, which loads the engine's module.
#include "app/impressora.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <map>
#include <mutex>
#include <stdexcept>

#include "prendal_paths.h"

namespace app {

namespace {

const QString kArquivoModulo = QStringLiteral("libprendal_impressao.so");

using Fabrica = Impressora* (*)();

// A module is loaded once per run and stays loaded until the program ends.
Fabrica fabricaDoModulo(const QString& caminho) {
    static std::map<QString, Fabrica> fabricas;
    static std::mutex trava;
    const std::lock_guard<std::mutex> guarda(trava);
    if (auto it = fabricas.find(caminho); it != fabricas.end()) return it->second;
    const auto falha = [&caminho](const char* porque) {
        throw std::runtime_error(
            QStringLiteral("Não foi possível carregar o módulo de impressão %1.\r%2")
                .arg(QDir::toNativeSeparators(caminho), QString::fromLocal8Bit(porque))
                .toStdString());
    };
    void* modulo = dlopen(QFile::encodeName(caminho).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!modulo) falha(dlerror());
    void* entrada = dlsym(modulo, "prendal_cria_impressora");
    if (!entrada) falha(dlerror());
    return fabricas[caminho] = reinterpret_cast<Fabrica>(entrada);
}

}  // namespace

QString caminhoModuloImpressao(const QString& pastaPrograma) {
    const QDir pasta(pastaPrograma);
    const QString instalado = QDir::cleanPath(
        pasta.filePath(QStringLiteral(PRENDAL_MODULOS_FROM_BIN "/") + kArquivoModulo));
    for (const QString& c : {pasta.filePath(kArquivoModulo), instalado}) {
        if (QFile::exists(c)) return c;
    }
    return instalado;
}

std::unique_ptr<Impressora> criaImpressoraDoModulo(const QString& caminho) {
    return std::unique_ptr<Impressora>(fabricaDoModulo(caminho)());
}

std::unique_ptr<Impressora> criaImpressora() {
#ifdef PRENDAL_IMPRESSAO_EMBUTIDA
    return std::unique_ptr<Impressora>(prendal_cria_impressora());
#else
    return criaImpressoraDoModulo(caminhoModuloImpressao(QCoreApplication::applicationDirPath()));
#endif
}

}  // namespace app
