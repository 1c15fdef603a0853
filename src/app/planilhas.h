#pragma once
// The spreadsheet layer as the "P&lanilha" menu sees it. The layer's archive and workbook
// libraries (libzip and what it brings, libxlsxwriter) are loaded only when the menu is first
// used: the program keeps the layer in a module of its own, and `prendal_app` (tests,
// benchmarks) links the same code in. Code on the window's side calls the layer through this
// interface only; the preview it shows reads planilha::Previa, whose values the window formats
// itself.

#include <QString>
#include <memory>
#include <string>

#include "files/filesystem.h"

namespace planilha {
struct Previa;
}
namespace quotation {
class Proposta;
}

namespace app {

// An import worked out and waiting for the person's answer (planilha::Importacao).
class ImportacaoPlanilha {
  public:
    virtual ~ImportacaoPlanilha() = default;
    virtual const planilha::Previa& previa() const = 0;
    virtual bool temAlteracoes() const = 0;
    // Keeps what the preview tried on the quotation's rows, as one change; the number of item
    // rows changed. Dropped without it, the import puts the rows back as they were.
    virtual int aplica(quotation::Proposta& p) const = 0;
};

class Planilhas {
  public:
    virtual ~Planilhas() = default;
    // planilha::exportaPlanilha.
    virtual files::FileResult exporta(quotation::Proposta& p, const std::string& caminho) = 0;
    // planilha::importaPlanilha: throws planilha::ErroPlanilha when the file cannot be taken.
    virtual std::unique_ptr<ImportacaoPlanilha> importa(quotation::Proposta& p,
                                                        const std::string& caminho) = 0;
};

// The spreadsheet side: in the program, from the module beside it or installed with it, loaded
// on the call; in `prendal_app`, the layer linked in.
std::unique_ptr<Planilhas> criaPlanilhas();
// The spreadsheet side from the module at `caminho`. A module that cannot be loaded throws an
// error that names its file and says why.
std::unique_ptr<Planilhas> criaPlanilhasDoModulo(const QString& caminho);
// The module's file for a program in `pastaPrograma` (as caminhoModulo finds it).
QString caminhoModuloPlanilhas(const QString& pastaPrograma);

}  // namespace app

// The module's one entry point (also linked into `prendal_app`).
extern "C" app::Planilhas* prendal_cria_planilhas();
