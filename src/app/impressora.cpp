// Where the print side comes from. Built twice: into `prendal_app` with the engine linked in
// (PRENDAL_IMPRESSAO_EMBUTIDA), and into the program, which loads the engine's module.
#include "app/impressora.h"

#include <QCoreApplication>

#include "app/modulo.h"

namespace app {

namespace {

const QString kArquivoModulo = QStringLiteral("libprendal_impressao.so");

}  // namespace

QString caminhoModuloImpressao(const QString& pastaPrograma) {
    return caminhoModulo(pastaPrograma, kArquivoModulo);
}

std::unique_ptr<Impressora> criaImpressoraDoModulo(const QString& caminho) {
    return criaDoModulo<Impressora>(caminho, "prendal_cria_impressora",
                                    QStringLiteral("impressão"));
}

std::unique_ptr<Impressora> criaImpressora() {
#ifdef PRENDAL_IMPRESSAO_EMBUTIDA
    return std::unique_ptr<Impressora>(prendal_cria_impressora());
#else
    return criaImpressoraDoModulo(caminhoModuloImpressao(QCoreApplication::applicationDirPath()));
#endif
}

}  // namespace app
