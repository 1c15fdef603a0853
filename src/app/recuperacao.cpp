// The recovery journal as the window runs it: it records from the first open on, offers what a
// previous run left after each open, and is written at once where the person may stop typing for
// a while (a page switch, a print) or where the program may end (the close question).

#include "app/tfprincipal.h"
#include "recovery/journal.h"

namespace app {

void TFPrincipal::montaDiario() {
    recovery::Disk* disco = ambiente_.disco;
    if (!disco) {
        disco_ = std::make_unique<recovery::LocalDisk>();
        disco = disco_.get();
    }
    // Built after the rules, so that it hears the changes as they were given, not what the
    // rules did with them.
    diario_ = std::make_unique<recovery::Journal>(*core_, *disco, ambiente_.pastaRecuperacao);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { gravaDiario(false); });
}

void TFPrincipal::ofereceRecuperacao() {
    protegido(dialogos(), [&] { diario_->aposAbrir(); });
}

void TFPrincipal::gravaDiario(bool espera) {
    diario_->grava(espera);
}

}  // namespace app
