// Stores that can be taken back (proposta.h, Ensaio): a savepoint over every table of the
// quotation, and what the core and the cursors keep beside the rows.
#include <stdexcept>

#include "quotation/lotcache.h"
#include "quotation/proposta.h"

namespace quotation {

using dataset::Table;

namespace {

const dataset::Row* atual(Table& t) {
    return t.active() && t.currentIndex() >= 0 ? t.rowAt(t.currentIndex()) : nullptr;
}

}  // namespace

Ensaio::Ensaio(Proposta& p, Alcance alcance)
    : p_(p),
      savepoint_({&p.cdsPrincipal(), &p.cdsFornec(), &p.cdsItens(), &p.cdsItensDoLote(),
                  &p.cdsLotes()}),
      itens_(p.cdsItens().active() ? &p.cdsItens().store() : nullptr),
      alcance_(alcance) {
    if (alcance_ == Alcance::SoLinhas) return;
    posicoes_[0] = {&p.cdsFornec(), atual(p.cdsFornec())};
    posicoes_[1] = {&p.cdsItens(), atual(p.cdsItens())};
    posicoes_[2] = {&p.cdsItensDoLote(), atual(p.cdsItensDoLote())};
    posicoes_[3] = {&p.cdsLotes(), atual(p.cdsLotes())};
    filtroLote_ = p.cdsItensDoLote().filter();
    loteFiltrado_ = p.cdsItensDoLote().filtered();
    // Asked before the count goes up: nothing is stored yet.
    if (p_.ensaios_ == 0) p_.pendentesAntesDoEnsaio_ = p_.alteracoesPendentes();
    ++p_.ensaios_;
}

void Ensaio::termina() {
    if (!aberto_) return;
    aberto_ = false;
    if (alcance_ == Alcance::Tudo) --p_.ensaios_;
}

Ensaio::~Ensaio() {
    desfaz();
}

void Ensaio::mantem() {
    savepoint_.release();
    termina();
}

void Ensaio::recomeca(bool mantem) {
    if (alcance_ != Alcance::SoLinhas)
        throw std::logic_error("só uma parte de um ensaio recomeça");
    if (!savepoint_.open()) return;
    const bool mudou = savepoint_.restart(mantem);
    if (mudou && itens_ && p_.cdsItens().active() && &p_.cdsItens().store() == itens_) {
        // The lot totals remembered per row would be summed with the values put back.
        p_.lotCache_->esquece();
    }
}

void Ensaio::desfaz() {
    if (!savepoint_.open()) return termina();
    const bool mudou = savepoint_.rollback();
    termina();
    // Another file was opened meanwhile: its rows are not the ones this began on.
    if (!itens_ || !p_.cdsItens().active() || &p_.cdsItens().store() != itens_) return;
    if (mudou) {
        // The lot totals remembered per row would be summed with the values put back.
        p_.lotCache_->esquece();
    }
    if (alcance_ == Alcance::SoLinhas) return;
    Table& lote = p_.cdsItensDoLote();
    if (lote.active() && (lote.filter() != filtroLote_ || lote.filtered() != loteFiltrado_)) {
        lote.setFiltered(false);
        lote.setFilter(filtroLote_);
        lote.setFiltered(loteFiltrado_);
    }
    for (const Posicao& pos : posicoes_) {
        Table& t = *pos.tabela;
        if (!pos.linha || !t.active() || atual(t) == pos.linha) continue;
        for (int i = 0, n = t.recordCount(); i < n; ++i) {
            if (t.rowAt(i) == pos.linha) {
                t.setRecNo(i + 1);
                break;
            }
        }
    }
}

}  // namespace quotation
