// Where the spreadsheet side comes from. Built twice: into `prendal_app` with the layer linked in
// (PRENDAL_PLANILHAS_EMBUTIDAS), and into the program, which loads the layer's module.
#include "app/planilhas.h"

#include <QCoreApplication>

#include "app/modulo.h"

namespace app {

QString caminhoModuloPlanilhas(const QString& pastaPrograma) {
    return caminhoModulo(pastaPrograma, QStringLiteral("libprendal_planilhas.so"));
}

std::unique_ptr<Planilhas> criaPlanilhasDoModulo(const QString& caminho) {
    return criaDoModulo<Planilhas>(caminho, "prendal_cria_planilhas", QStringLiteral("planilhas"));
}

std::unique_ptr<Planilhas> criaPlanilhas() {
#ifdef PRENDAL_PLANILHAS_EMBUTIDAS
    return std::unique_ptr<Planilhas>(prendal_cria_planilhas());
#else
    return criaPlanilhasDoModulo(caminhoModuloPlanilhas(QCoreApplication::applicationDirPath()));
#endif
}

}  // namespace app
