// The main window's handlers for lots priced item by item (the double click that opens the lot
// window) and for the reserved quota (the replicate button). The rules are the core's.

#include "pricing/lotes.h"
#include "app/licpropostaitem.h"
#include "app/paginaitens.h"
#include "app/tfprincipal.h"
#include "pricing/cota.h"

namespace app {

void TFPrincipal::GridEmpenhoDblClick() {
    quotation::Proposta& p = *core_;
    if (!p.precoPorItemDoLote()) return;
    protegido(dialogos(), [&] {
        if (!frmLicPropostaItem_) {
            frmLicPropostaItem_ = new TfrmLicPropostaItem(p, dialogos(), this);
            registraFoco("cdsItensDoLote", "", frmLicPropostaItem_->gridItem);
        }
        pricing::aplicaFiltroLote(p);
        if (frmLicPropostaItem_->exec() == QDialog::Accepted) {
            try {
                // With no quantity or no priced lot item the row cannot take the lot's total:
                // the prices stay as typed, and unsaved, until the row can.
                if (pricing::confirmaPrecoDoLote(p)) frmLicPropostaItem_->confirmaItensDoLote();
            } catch (const dataset::Abort&) {
                // The row refused its own store (its brand): it stays in edit state with the
                // lot's total, and the lot items stay filtered, so that storing it once the brand
                // is typed still finds the total it was given.
                frmLicPropostaItem_->confirmaItensDoLote();
                throw;
            }
        }
        pricing::removeFiltroLote(p);
    });
}

void TFPrincipal::btnCotaReservadaClick() {
    protegido(dialogos(), [&] {
        tsItem->gravaEdicaoAberta();
        pricing::replicaCotaReservada(*core_);
    });
}

}  // namespace app
