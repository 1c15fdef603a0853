// The spreadsheet side on the spreadsheet layer: the module the program loads at the first use
// of the "P&lanilha" menu, and the same code linked into `prendal_app`.
#include "app/planilhas.h"
#include "planilha/exporta.h"
#include "planilha/importa.h"

namespace app {

namespace {

class ImportacaoModulo : public ImportacaoPlanilha {
  public:
    explicit ImportacaoModulo(planilha::Importacao imp) : imp_(std::move(imp)) {}
    const planilha::Previa& previa() const override { return imp_.previa(); }
    bool temAlteracoes() const override { return imp_.temAlteracoes(); }
    int aplica(quotation::Proposta& p) const override { return imp_.aplica(p); }

  private:
    planilha::Importacao imp_;
};

class PlanilhasModulo : public Planilhas {
  public:
    files::FileResult exporta(quotation::Proposta& p, const std::string& caminho) override {
        return planilha::exportaPlanilha(p, caminho);
    }
    std::unique_ptr<ImportacaoPlanilha> importa(quotation::Proposta& p,
                                                const std::string& caminho) override {
        return std::make_unique<ImportacaoModulo>(planilha::importaPlanilha(p, caminho));
    }
};

}  // namespace

}  // namespace app

extern "C" __attribute__((visibility("default"))) app::Planilhas* prendal_cria_planilhas() {
    return new app::PlanilhasModulo;
}
