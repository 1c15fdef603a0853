// "&Confirmar" and "&Imprimir": the return file written through the core, and the print menu.

#include <QApplication>

#include "app/menuimpressao.h"
#include "app/paginaitens.h"
#include "app/tfprincipal.h"
#include "recovery/journal.h"

namespace app {

void TFPrincipal::BtnOkClick() {
    if (carregando_ || !BtnOk->isEnabled()) return;
    // A value still in a grid cell's editor is written to its row first, as a click would.
    // An edit that refuses to be left (a CNPJ refused, an amount that is no number) keeps the
    // focus, and nothing is confirmed.
    BtnOk->setFocus(Qt::OtherFocusReason);
    if (isActiveWindow() && !BtnOk->hasFocus()) return;
    protegido(dialogos(), [&] {
        tsItem->gravaEdicaoAberta();
        if (core_->confirma()) {
            diario().aposConfirmar();
            emit recarregado();
        } else {
            // Abandoned: the total of the first step stays shown; nothing else changed here.
            if (!core_->total().empty()) mostraTotal(QString::fromStdString(core_->total()));
        }
    });
}

void TFPrincipal::BtnImprimirClick() {
    if (carregando_ || !BtnImprimir->isEnabled()) return;
    BtnImprimir->setFocus(Qt::OtherFocusReason);
    if (isActiveWindow() && !BtnImprimir->hasFocus()) return;
    protegido(dialogos(), [&] { tsItem->gravaEdicaoAberta(); });
    gravaDiario(true);
    menu_->abreSob(BtnImprimir);
}

}  // namespace app
