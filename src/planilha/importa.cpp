#include "planilha/importa.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <future>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "dataset/codepage.h"
#include "dataset/conversions.h"
#include "planilha/linhas.h"
#include "planilha/texto.h"
#include "planilha/zip.h"
#include "pricing/gradeitens.h"
#include "pricing/lotes.h"
#include "quotation/tables.h"
#include "quotation/text.h"

namespace planilha {

GanchosDaAntecipacao ganchosDaAntecipacao;

using dataset::Row;
using dataset::Table;

namespace {

// A value of the sheet assigned to a field, as the grid assigns what is typed. The sheet's rows
// as read live until the trial is over.
struct Atribuicao {
    int campo;
    // Where the value is: the items sheet's or the lot items sheet's `valores`, at `indice`. The
    // pointer is set once the sheet has all its rows (the array grows while they are read); for a
    // unit tried while the file is read, just before that trial, and it holds for that trial only.
    bool doLote;
    uint32_t indice;
    const ValorLido* valor;
};

// A row's assignments, in one array for every row of the plan (no array per row).
struct Faixa {
    size_t primeira = 0;
    size_t quantas = 0;
};

struct UnidadeLote {
    size_t linha;  // the lot item's place in its table's rows
    std::string rotulo;
    Faixa valores;
};

// One item row and what the sheets change in it: its own values and its lot's items.
struct Unidade {
    size_t linha;  // the item's place in the item table's rows
    size_t ordem;  // its place in the grid's order when the plan was made
    std::string rotulo;
    Faixa valores;
    std::vector<UnidadeLote> lote;
};

// The units of a plan, and the order they are tried in (places in `todas`).
struct Unidades {
    std::vector<Unidade> todas;
    std::vector<uint32_t> ordem;
};

// Takes the rules' messages instead of the person: questions get No, as the person's default
// answer to the brand question; a question keeps only its first paragraph.
class Registro : public quotation::Dialogs {
  public:
    std::vector<std::string> mensagens;
    void information(std::string_view t) override { guarda(t); }
    void warning(std::string_view t) override { guarda(t); }
    void error(std::string_view t) override { guarda(t); }
    bool askYesNo(std::string_view t, bool) override {
        guarda(t.substr(0, t.find("\r\r")));
        return false;
    }
    void focus(const quotation::FocusTarget&) override {}

  private:
    void guarda(std::string_view t) { mensagens.emplace_back(t); }
};

// Rows of a store by a whole-number field (an item's number, a lot item's item), several rows per
// number allowed: one sorted array, no allocation per row. Numbers are mostly 1 to the number of
// rows: then where each number's rows begin is kept by number, and found without a search.
class IndiceNumerico {
  public:
    IndiceNumerico(const dataset::RowStore& store, int campo) {
        pares_.reserve(store.rows().size());
        for (size_t k = 0; k < store.rows().size(); ++k) {
            const dataset::Value& v = store.rows()[k]->values[campo];
            if (!v.isNull()) pares_.push_back({v.asInt(), k});
        }
        std::sort(pares_.begin(), pares_.end());
        if (pares_.empty()) return;
        menor_ = pares_.front().numero;
        const int64_t faixa = pares_.back().numero - menor_;
        if (faixa < 0 || static_cast<uint64_t>(faixa) > 4 * pares_.size() + 64) return;
        inicio_.assign(static_cast<size_t>(faixa) + 2, 0);
        size_t i = 0;
        for (size_t n = 0; n < inicio_.size(); ++n) {
            while (i < pares_.size() && pares_[i].numero - menor_ < static_cast<int64_t>(n))
                ++i;
            inicio_[n] = static_cast<uint32_t>(i);
        }
    }
    struct Par {
        int64_t numero;
        size_t linha;
        bool operator<(const Par& o) const {
            return numero != o.numero ? numero < o.numero : linha < o.linha;
        }
    };
    // The rows holding `numero`, in the store's order.
    std::pair<const Par*, const Par*> linhas(int64_t numero) const {
        const Par* b = pares_.data();
        const Par* e = b + pares_.size();
        if (!inicio_.empty()) {
            if (numero < menor_ || numero - menor_ >= static_cast<int64_t>(inicio_.size()) - 1)
                return {e, e};
            const auto n = static_cast<size_t>(numero - menor_);
            return {b + inicio_[n], b + inicio_[n + 1]};
        }
        const auto menor = [](const Par& a, int64_t n) { return a.numero < n; };
        const Par* i = std::lower_bound(b, e, numero, menor);
        const Par* j = i;
        while (j != e && j->numero == numero)
            ++j;
        return {i, j};
    }
    bool tem(int64_t numero) const {
        const auto [i, j] = linhas(numero);
        return i != j;
    }

  private:
    std::vector<Par> pares_;
    int64_t menor_ = 0;
    std::vector<uint32_t> inicio_;  // by number - menor_: where its rows begin in pares_
};

// Moves a table to a given row, wherever the order has put it: the rows' places are remembered
// and looked up again only when a store has moved them.
class Posicionador {
  public:
    explicit Posicionador(Table& t) : t_(t) {}

    // `dica`: where the row was when the plan was made, nearly always where it still is.
    bool vaiPara(const Row* row, size_t dica = SIZE_MAX) {
        if (dica < static_cast<size_t>(t_.recordCount()) && t_.rowAt(static_cast<int>(dica)) == row) {
            if (t_.currentIndex() != static_cast<int>(dica)) t_.setRecNo(static_cast<int>(dica) + 1);
            return t_.currentIndex() == static_cast<int>(dica);
        }
        int i = procura(row);
        if (i < 0 || t_.rowAt(i) != row) {
            refaz();
            i = procura(row);
        }
        if (i < 0) return false;
        if (t_.currentIndex() != i) t_.setRecNo(i + 1);
        return t_.currentIndex() == i;
    }

  private:
    int procura(const Row* row) const {
        const auto it = lugares_.find(row);
        return it == lugares_.end() ? -1 : it->second;
    }
    void refaz() {
        lugares_.clear();
        for (int i = 0, n = t_.recordCount(); i < n; ++i)
            lugares_[t_.rowAt(i)] = i;
    }
    Table& t_;
    std::unordered_map<const Row*, int> lugares_;
};

void atribui(Table& t, std::span<const Atribuicao> todas, Faixa faixa) {
    for (const Atribuicao& a : todas.subspan(faixa.primeira, faixa.quantas)) {
        dataset::Field& f = t.field(a.campo);
        if (a.valor->texto)
            f.setString(a.valor->utf8);
        else
            f.setFloat(a.valor->numero);
    }
}

struct Mensagem {
    std::string rotulo;
    std::string texto;
};

// Stores one unit in `p`'s tables: its lot items first, each through the lot items' guards, then
// the item row, which takes its lot's total as the lot window's OK gives it. False when a guard
// refused: the rows being typed are cancelled, and `mensagens` says why.
bool executa(quotation::Proposta& p, Posicionador& pos, const Unidade& u,
             std::span<const Atribuicao> atribuicoes, Registro& reg,
             std::vector<Mensagem>& mensagens) {
    Table& itens = p.cdsItens();
    Table& lote = p.cdsItensDoLote();
    const auto colhe = [&](const std::string& rotulo) {
        for (std::string& m : reg.mensagens)
            mensagens.push_back({rotulo, std::move(m)});
        reg.mensagens.clear();
    };
    const auto desfaz = [&] {
        if (lote.state() != dataset::TableState::Browse) lote.cancel();
        if (itens.state() != dataset::TableState::Browse) itens.cancel();
    };
    reg.mensagens.clear();
    if (!pos.vaiPara(itens.store().rows()[u.linha].get(), u.ordem)) {
        mensagens.push_back({u.rotulo, "o item não foi encontrado."});
        return false;
    }
    // The label of the row being stored, for the messages its rules give.
    const std::string* rotulo = &u.rotulo;
    try {
        // The guards read the lot total of the row's own lot, as they do after a move in the grid.
        if (p.precoPorItemDoLote()) pricing::aplicaFiltroLote(p);
        for (const UnidadeLote& l : u.lote) {
            rotulo = &l.rotulo;
            const Row* alvo = lote.store().rows()[l.linha].get();
            int i = 0;
            const int n = lote.recordCount();
            while (i < n && lote.rowAt(i) != alvo)
                ++i;
            if (i == n) {
                mensagens.push_back({*rotulo, "o item do lote não foi encontrado."});
                return false;
            }
            lote.setRecNo(i + 1);
            lote.edit();
            atribui(lote, atribuicoes, l.valores);
            lote.post();
            colhe(*rotulo);
        }
        rotulo = &u.rotulo;
        itens.edit();
        atribui(itens, atribuicoes, u.valores);
        if (u.lote.empty()) {
            itens.post();
        } else if (!pricing::confirmaPrecoDoLote(p)) {
            colhe(*rotulo);
            desfaz();
            return false;
        }
        colhe(*rotulo);
        return true;
    } catch (const dataset::Abort&) {
        colhe(*rotulo);
        desfaz();
        return false;
    } catch (const dataset::DatasetError& e) {
        colhe(*rotulo);
        mensagens.push_back({*rotulo, e.what()});
        desfaz();
        return false;
    }
}

// The fields shown in the preview, in the grid's order, with the titles the grid gives them.
struct Mostrado {
    std::string campo;
    std::string titulo;
};

std::vector<Mostrado> mostradosItens(quotation::Proposta& p) {
    pricing::PlanoGrade plano = pricing::colunasGradeItens();
    pricing::ajustaColunasPosCarga(plano, p);
    std::vector<Mostrado> out;
    for (const pricing::ColunaItem& c : plano) {
        if (c.campo == "PERC" || c.campo == "VALOR" || c.campo == "TOTAL" || c.campo == "OBS" ||
            c.campo == "PERC_BDI" || c.campo == "PERC_ENCSOC")
            out.push_back({c.campo, c.titulo});
    }
    return out;
}

const std::vector<Mostrado>& mostradosLote() {
    static const std::vector<Mostrado> m = {
        {"VAUN", "Valor Unitário"}, {"VATO", "Valor Total"}, {"MARCA", "Marca / Modelo"}};
    return m;
}

// The shown fields of a layout by their place in its rows.
std::vector<std::pair<int, std::string>> indices(const dataset::Layout& layout,
                                                 const std::vector<Mostrado>& campos) {
    std::vector<std::pair<int, std::string>> out;
    for (const Mostrado& m : campos)
        if (const int i = layout.indexOf(m.campo); i >= 0) out.emplace_back(i, m.titulo);
    return out;
}

// The shown values of a row, before its unit is tried.
void guardaMostrados(const Row& row, const std::vector<std::pair<int, std::string>>& campos,
                     std::vector<dataset::Value>& out) {
    for (const auto& c : campos)
        out.push_back(row.values[c.first]);
}

// The shown values that the trial changed, from `antes` on (as guardaMostrados left them; taken
// from there).
void comparaLinha(const dataset::Layout& layout, dataset::Value*& antes, const Row& depois,
                  const std::vector<std::pair<int, std::string>>& campos, const std::string& rotulo,
                  Mudancas& out) {
    for (const auto& [i, titulo] : campos) {
        dataset::Value& a = *antes++;
        const dataset::Value& d = depois.values[i];
        if (a == d) continue;
        // Built where it goes: the labels are written once. Field by field, as clang has no
        // parenthesised aggregate initialisation.
        Mudanca& m = out.emplace_back();
        m.item = rotulo;
        m.coluna = titulo;
        m.campo = &layout.fields[i];
        m.valorAntes = std::move(a);
        m.valorDepois = d;
    }
}

std::string textoDe(const dataset::Value& v) {
    return v.isNull() ? std::string() : dataset::cp1252ToUtf8(v.asBytes());
}

// Two product codes are one when they read alike, leading zeros of an all-digit code aside (a
// spreadsheet program turns "000123" into 123).
bool mesmoCodigo(std::string_view a, std::string_view b) {
    a = quotation::trim(a);
    b = quotation::trim(b);
    const auto digitos = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (digitos(a) && digitos(b)) {
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    }
    return a == b;
}

// The same for the item's stored code (Windows-1252), converted only when it is not plain ASCII.
bool mesmoCodigoDoItem(std::string_view utf8, const dataset::Value& doItem) {
    if (doItem.isNull()) return mesmoCodigo(utf8, {});
    if (dataset::isAscii(doItem.asBytes())) return mesmoCodigo(utf8, doItem.asBytes());
    return mesmoCodigo(utf8, textoDe(doItem));
}

// Written in place: every unit of the plan has one.
std::string rotuloItem(int64_t item) {
    char buf[32] = "Item ";
    const auto fim = std::to_chars(buf + 5, buf + sizeof buf, item).ptr;
    return std::string(buf, fim);
}

}  // namespace

struct Importacao::Plano {
    // What the plan no longer needs (the sheet's cells, the units tried), gathered once tried and
    // freed on the other core, by one thread, while the person reads the preview.
    std::vector<std::shared_ptr<void>> lixo;
    std::future<void> descarte;
    const dataset::RowStore* itens = nullptr;
    const dataset::RowStore* itensDoLote = nullptr;
    size_t quantos = 0;
    int alterados = 0;
    // The trial stays in the quotation's tables, kept from their controls, until it is applied
    // or the plan goes (the trial is taken back first, then the controls repaint).
    std::unique_ptr<dataset::ControlsDisabled> controles;
    std::unique_ptr<quotation::Ensaio> ensaio;
};

namespace {

// Frees what was gathered in `plano.lixo` on a thread of its own; here when no thread can be
// had. The thread holds the only reference: had this thread kept one, it might be the last to let
// go, and free it all itself.
void descarta(Importacao::Plano& plano) {
    if (plano.lixo.empty()) return;
    try {
        plano.descarte = std::async(std::launch::async,
                                    [lixo = std::move(plano.lixo)]() mutable { lixo.clear(); });
    } catch (const std::system_error&) {
    }
    plano.lixo.clear();
}

template <typename T>
void junta(Importacao::Plano& plano, T&& lixo) {
    plano.lixo.push_back(std::make_shared<T>(std::forward<T>(lixo)));
}

// The run of trials: each unit through the rules on the quotation's own tables, inside a part of
// its own (what the rules refuse, or what changes nothing shown, is taken back at once), the
// whole inside one trial that stays open until Confirmar keeps it or the plan goes. Meanwhile the
// controls show nothing of it, the rules' messages are gathered, and the lots are summed once at
// the end. Gone before `conclui`, everything it stored is taken back.
class Ensaiador {
  public:
    explicit Ensaiador(quotation::Proposta& p)
        : p_(p),
          itens_(p.cdsItens()),
          lote_(p.cdsItensDoLote()),
          atualIndice_(itens_.currentIndex()),
          atual_(atualIndice_ >= 0 ? itens_.rowAt(atualIndice_) : nullptr),
          controles_(std::make_unique<dataset::ControlsDisabled>(
              std::initializer_list<Table*>{&itens_, &lote_, &p.cdsLotes(), &p.cdsFornec()})),
          ensaio_(std::make_unique<quotation::Ensaio>(p)),
          layoutItens_(itens_.store().layout()),
          layoutLote_(lote_.store().layout()),
          mostrados_(indices(layoutItens_, mostradosItens(p))),
          mostradosDoLote_(indices(layoutLote_, mostradosLote())),
          pos_(itens_) {
        desvio_.emplace(p, reg_);
        // No rule a unit runs reads the lot list, and the one sum after the last unit adds the
        // same totals in the same order as the last store's would.
        soma_.emplace(p);
        // One part after another, each begun as the one before ends.
        parte_.emplace(p, quotation::Ensaio::Alcance::SoLinhas);
    }

    // The most shown values one unit can change.
    size_t mostradosDe(const Unidade& u) const {
        return mostrados_.size() + u.lote.size() * mostradosDoLote_.size();
    }

    // Tries `u`; what it changes, what the rules say and whether it changes anything go into
    // `previa`.
    void tenta(const Unidade& u, std::span<const Atribuicao> atribuicoes, Previa& previa) {
        antes_.clear();
        guardaMostrados(*itens_.store().rows()[u.linha], mostrados_, antes_);
        for (const UnidadeLote& l : u.lote)
            guardaMostrados(*lote_.store().rows()[l.linha], mostradosDoLote_, antes_);
        mensagens_.clear();
        const bool aceita = executa(p_, pos_, u, atribuicoes, reg_, mensagens_);
        for (const Mensagem& m : mensagens_)
            (aceita ? previa.avisos : previa.recusados).push_back(m.rotulo + ": " + m.texto);
        if (!aceita) {
            if (mensagens_.empty()) previa.recusados.push_back(u.rotulo + ": recusado.");
            parte_->recomeca(false);
            return;
        }
        const size_t antesDaUnidade = previa.mudancas.size();
        dataset::Value* valor = antes_.data();
        comparaLinha(layoutItens_, valor, *itens_.store().rows()[u.linha], mostrados_, u.rotulo,
                     previa.mudancas);
        for (const UnidadeLote& l : u.lote)
            comparaLinha(layoutLote_, valor, *lote_.store().rows()[l.linha], mostradosDoLote_,
                         l.rotulo, previa.mudancas);
        if (previa.mudancas.size() == antesDaUnidade) {
            ++previa.semAlteracao;
            parte_->recomeca(false);
            return;
        }
        parte_->recomeca(true);
        ++previa.itensAlterados;
    }

    // After the last unit: the last part kept, the item table back on its row, the lots summed
    // once. The trial goes to `plano` when `alterados` item rows change, and is taken back when
    // none does.
    void conclui(Importacao::Plano& plano, int alterados) {
        parte_->mantem();
        if (lote_.filtered() && !p_.precoPorItemDoLote()) pricing::removeFiltroLote(p_);
        if (atual_) pos_.vaiPara(atual_, static_cast<size_t>(atualIndice_));
        soma_->soma();
        parte_.reset();
        soma_.reset();
        desvio_.reset();
        plano.alterados = alterados;
        if (alterados == 0) {
            ensaio_.reset();
            controles_.reset();
            return;
        }
        plano.controles = std::move(controles_);
        plano.ensaio = std::move(ensaio_);
    }

  private:
    quotation::Proposta& p_;
    Table& itens_;
    Table& lote_;
    const int atualIndice_;
    const Row* const atual_;
    std::unique_ptr<dataset::ControlsDisabled> controles_;
    std::unique_ptr<quotation::Ensaio> ensaio_;
    const dataset::Layout& layoutItens_;
    const dataset::Layout& layoutLote_;
    const std::vector<std::pair<int, std::string>> mostrados_, mostradosDoLote_;
    Registro reg_;
    std::optional<quotation::DialogosDesviados> desvio_;
    std::optional<quotation::SomaDosLotesAdiada> soma_;
    Posicionador pos_;
    std::vector<Mensagem> mensagens_;
    std::vector<dataset::Value> antes_;
    std::optional<quotation::Ensaio> parte_;  // last: taken back first
};

}  // namespace

Importacao::~Importacao() = default;
Importacao::Importacao(Importacao&&) noexcept = default;
Importacao& Importacao::operator=(Importacao&&) noexcept = default;

bool Importacao::temAlteracoes() const {
    return plano_ && plano_->ensaio;
}

namespace {

// What the sheets hold, matched with the quotation's rows: the units to try, and the rows that
// cannot be taken, told in the preview.
class Casamento {
  public:
    Casamento(quotation::Proposta& p, Previa& previa)
        : p_(p),
          previa_(&previa),
          itemorc_(p.cdsItens().store().layout().indexOf("ITEMORC")),
          item_(p.cdsItens().store().layout().indexOf("ITEM")),
          lote_(p.cdsItens().store().layout().indexOf("LOTE")),
          cadpro_(p.cdsItens().store().layout().indexOf("CADPRO")),
          porNumero_(p.cdsItens().store(), itemorc_),
          doLote_(p.cdsItensDoLote().store(),
                  p.cdsItensDoLote().store().layout().indexOf("ITEMP")),
          unidadeDe_(p.cdsItens().store().rows().size(), -1),
          primeiraAchada_(unidadeDe_.size(), -1),
          ultimaAchada_(unidadeDe_.size(), -1) {}

    // The items sheet `f`, whole.
    void itens(const FolhaLida& f) {
        comecaItens(f);
        for (size_t i = 0; i < f.linhas.size(); ++i)
            achaItem(f, i);
        assentaItens(f);
    }

    // The items sheet row by row, as it is read: begun with its columns, each row found as it
    // comes (in the sheet's order), settled once it has all its rows.
    void comecaItens(const FolhaLida& f) {
        unidades_.reserve(unidades_.size() + f.linhas.capacity());
        atribuicoes_.reserve(atribuicoes_.size() + f.valores.capacity());
        achadas_.reserve(f.linhas.capacity());
        destinosItens_ = destinosDe(p_.cdsItens(), f);
    }

    // The row `f.linhas[indice]`: the item it stands for and, while it is the only row of that
    // item, its unit (what it changes, when its code is the item's). What is told in the items'
    // order (items in more than one row, cells that are no numbers, codes that differ) waits
    // for the last row.
    void achaItem(const FolhaLida& f, size_t indice) {
        const LinhaLida& l = f.linhas[indice];
        const std::optional<size_t> k = acha(l, false, f.temLote);
        if (!k) return;
        const int a = static_cast<int>(achadas_.size());
        achadas_.emplace_back().indice = indice;
        int& primeira = primeiraAchada_[*k];
        if (primeira >= 0) {
            // Another row of the same item: none of them is taken.
            Achada& antes = achadas_[static_cast<size_t>(primeira)];
            if (antes.proxima < 0 && !antes.aParte) {
                if (antes.semAlteracao) --previa_->semAlteracao;
                if (unidadeDe_[*k] >= 0) unidadeDesfeita_ = true;
                unidadeDe_[*k] = -1;
                aParte_.push_back(*k);
            }
            antes.aParte = true;
            achadas_[static_cast<size_t>(ultimaAchada_[*k])].proxima = a;
            ultimaAchada_[*k] = a;
            return;
        }
        primeira = ultimaAchada_[*k] = a;
        Achada& achada = achadas_.back();
        const Row& row = *p_.cdsItens().store().rows()[*k];
        bool diverge = true;
        Faixa valores;
        if (l.problemas.empty()) {
            try {
                diverge = !l.codigo.empty() && !mesmoCodigoDoItem(l.codigo, row.values[cadpro_]);
                if (!diverge) valores = diferentes(destinosItens_, row, f, l, false);
            } catch (const dataset::DatasetError&) {
                // Compared again in the items' order, where what the field refuses stops the plan.
                diverge = true;
            }
        }
        if (diverge) {
            achada.aParte = true;
            aParte_.push_back(*k);
        } else if (valores.quantas == 0) {
            achada.semAlteracao = true;
            ++previa_->semAlteracao;
        } else {
            unidade(*k, *l.item).valores = valores;
        }
    }

    // After the last row: what waited for it, in the items' order.
    void assentaItens(const FolhaLida& f) {
        std::sort(aParte_.begin(), aParte_.end());
        std::vector<const LinhaLida*> linhas;
        for (const size_t k : aParte_) {
            linhas.clear();
            for (int a = primeiraAchada_[k]; a >= 0; a = achadas_[static_cast<size_t>(a)].proxima)
                linhas.push_back(&f.linhas[achadas_[static_cast<size_t>(a)].indice]);
            if (repetido(linhas, false)) continue;
            const LinhaLida& l = *linhas.front();
            if (!l.problemas.empty()) {
                naoNumericos(l);
                continue;
            }
            const Row& row = *p_.cdsItens().store().rows()[k];
            if (!l.codigo.empty() && !mesmoCodigoDoItem(l.codigo, row.values[cadpro_])) {
                previa_->divergentes.push_back(rotuloLinha(false, l.linha) + ": o código \"" +
                                               std::string(quotation::trim(l.codigo)) +
                                               "\" não é o do item " + std::to_string(*l.item) +
                                               " (" + textoDe(row.values[cadpro_]) +
                                               "); a linha não é importada.");
                continue;
            }
            const Faixa valores = diferentes(destinosItens_, row, f, l, false);
            if (valores.quantas == 0) {
                ++previa_->semAlteracao;
                continue;
            }
            unidade(k, *l.item).valores = valores;
        }
        aParte_.clear();
        achadas_.clear();
        std::fill(primeiraAchada_.begin(), primeiraAchada_.end(), -1);
    }

    // What the rows found so far told (rows read, rows not found) goes to `previa`, which takes
    // what is told from now on.
    void passaPara(Previa& previa) {
        previa.linhasLidas += previa_->linhasLidas;
        previa.semAlteracao += previa_->semAlteracao;
        for (std::string& s : previa_->naoEncontrados)
            previa.naoEncontrados.push_back(std::move(s));
        *previa_ = Previa();
        previa_ = &previa;
    }

    void itensDoLote(const FolhaLida& f) {
        const dataset::RowStore& lote = p_.cdsItensDoLote().store();
        const std::vector<dataset::Field*> destinos = destinosDe(p_.cdsItensDoLote(), f);
        const dataset::Layout& layout = lote.layout();
        const int numero = layout.indexOf("ITEM"), cadpro = layout.indexOf("CADPRO");
        std::map<std::pair<size_t, size_t>, std::vector<const LinhaLida*>> porLinha;
        for (const LinhaLida& l : f.linhas) {
            const std::optional<size_t> k = acha(l, true, false);
            if (!k) continue;
            const int64_t chave = p_.cdsItens().store().rows()[*k]->values[item_].asInt();
            const std::string rotulo = rotuloLinha(true, l.linha);
            if (!l.itemDoLote) {
                previa_->naoEncontrados.push_back(
                    rotulo +
                    (l.itemDoLoteTexto.empty()
                         ? ": a linha não diz o item do lote (coluna \"Item do Lote\" "
                           "vazia)."
                         : ": \"" + l.itemDoLoteTexto + "\" não é um número de item do lote."));
                continue;
            }
            std::vector<size_t> achados;
            for (auto [i, fim] = doLote_.linhas(chave); i != fim; ++i) {
                const dataset::Value& v = lote.rows()[i->linha]->values[numero];
                if (!v.isNull() && v.asInt() == *l.itemDoLote) achados.push_back(i->linha);
            }
            if (achados.size() != 1) {
                previa_->naoEncontrados.push_back(
                    rotulo +
                    (achados.empty()
                         ? ": o item " + std::to_string(*l.itemDoLote) + " do lote do item " +
                               std::to_string(*l.item) + " não existe na cotação."
                         : ": há mais de um item " + std::to_string(*l.itemDoLote) +
                               " no lote do item " + std::to_string(*l.item) + " da cotação."));
                continue;
            }
            porLinha[{*k, achados.front()}].push_back(&l);
        }
        for (const auto& [chave, linhas] : porLinha) {
            if (repetido(linhas, true)) continue;
            const LinhaLida& l = *linhas.front();
            if (!l.problemas.empty()) {
                naoNumericos(l);
                continue;
            }
            const Row& row = *lote.rows()[chave.second];
            if (!l.codigo.empty() && !mesmoCodigoDoItem(l.codigo, row.values[cadpro])) {
                previa_->divergentes.push_back(
                    rotuloLinha(true, l.linha) + ": o código \"" +
                    std::string(quotation::trim(l.codigo)) + "\" não é o do item " +
                    std::to_string(*l.itemDoLote) + " do lote do item " + std::to_string(*l.item) +
                    " (" + textoDe(row.values[cadpro]) + "); a linha não é importada.");
                continue;
            }
            const Faixa valores = diferentes(destinos, row, f, l, true);
            if (valores.quantas == 0) {
                ++previa_->semAlteracao;
                continue;
            }
            Unidade& u = unidade(chave.first, *l.item);
            u.lote.push_back(
                {chave.second,
                 rotuloItem(*l.item) + ", item do lote " + std::to_string(*l.itemDoLote),
                 valores});
        }
    }

    // What the units assign, in the ranges they name, pointing at the values of `leitura`'s
    // sheets (which must outlive them); without `leitura` (units tried already), as they are.
    std::vector<Atribuicao> atribuicoes(const Leitura* leitura) && {
        if (leitura) {
            for (Atribuicao& a : atribuicoes_)
                a.valor = &(a.doLote ? leitura->itensDoLote : leitura->itens)->valores[a.indice];
        }
        return std::move(atribuicoes_);
    }

    // The units, their lot items in the lot's order, and the order to try them in: the grid's.
    // Put in order by their places, not moved: there is one per row filled.
    Unidades unidades() {
        Unidades out;
        if (unidades_.empty()) return out;
        if (!ordemPronta_) preparaOrdem();
        out.ordem.reserve(unidades_.size());
        // Each unit to try visited once: its place, its lot items in order.
        const auto poe = [&](int& u, size_t ordem) {
            Unidade& unidade = unidades_[static_cast<size_t>(u)];
            unidade.ordem = ordem;
            if (unidade.lote.size() > 1)
                std::sort(
                    unidade.lote.begin(), unidade.lote.end(),
                    [](const UnidadeLote& a, const UnidadeLote& b) { return a.linha < b.linha; });
            out.ordem.push_back(static_cast<uint32_t>(u));
            u = -1;
        };
        for (size_t i = 0; i < linhaNaGrade_.size(); ++i) {
            const int k = linhaNaGrade_[i];
            if (k >= 0 && unidadeDe_[static_cast<size_t>(k)] >= 0)
                poe(unidadeDe_[static_cast<size_t>(k)], i);
        }
        // Rows the grid does not show (a filter) go last, in the store's order.
        for (int& u : unidadeDe_)
            if (u >= 0) poe(u, SIZE_MAX);
        out.todas = std::move(unidades_);
        unidades_.clear();
        return out;
    }

    // The item row of each row of the grid, for putting the units in the grid's order (done
    // while the file is read when it can be).
    void preparaOrdem() {
        Table& itens = p_.cdsItens();
        const auto& rows = itens.store().rows();
        const auto porSeq = [](const dataset::RowStore::RowPtr& r, uint32_t seq) {
            return r->seq < seq;
        };
        const int n = itens.recordCount();
        linhaNaGrade_.assign(static_cast<size_t>(std::max(n, 0)), -1);
        lugarNaGrade_.assign(rows.size(), SIZE_MAX);
        for (int i = 0; i < n; ++i) {
            const Row* row = itens.rowAt(i);
            // The grid mostly shows the rows in the natural order.
            const bool emOrdem =
                static_cast<size_t>(i) < rows.size() && rows[static_cast<size_t>(i)].get() == row;
            const auto it = emOrdem ? rows.begin() + i
                                    : std::lower_bound(rows.begin(), rows.end(), row->seq, porSeq);
            if (it == rows.end() || it->get() != row) continue;
            linhaNaGrade_[static_cast<size_t>(i)] = static_cast<int>(it - rows.begin());
            lugarNaGrade_[static_cast<size_t>(it - rows.begin())] = static_cast<size_t>(i);
        }
        ordemPronta_ = true;
    }

    // ---- for the units tried while the file is read
    // The units made so far, in the order they were made.
    std::vector<Unidade>& feitas() { return unidades_; }
    // The units made, as they are (no order to try them in).
    Unidades feitasComoEstao() {
        Unidades out;
        out.todas = std::move(unidades_);
        unidades_.clear();
        return out;
    }
    // What the units made so far assign, each unit's in the range it names; the values are
    // pointed at by the caller.
    std::span<Atribuicao> atribuicoesFeitas() { return atribuicoes_; }
    // A unit made was undone since (its item came in another row).
    bool unidadeDesfeita() const { return unidadeDesfeita_; }

  private:
    // The item row a sheet row stands for, or why there is none.
    std::optional<size_t> acha(const LinhaLida& l, bool deLote, bool temLote) {
        const auto rotulo = [&] { return rotuloLinha(deLote, l.linha); };
        ++previa_->linhasLidas;
        if (!l.item) {
            previa_->naoEncontrados.push_back(
                rotulo() + (l.itemTexto.empty()
                                ? ": a linha não diz o item (coluna \"Item\" vazia)."
                                : ": \"" + l.itemTexto + "\" não é um número de item."));
            return std::nullopt;
        }
        const auto [primeiro, fim] = porNumero_.linhas(*l.item);
        if (!deLote && fim - primeiro == 1) return primeiro->linha;
        const bool existe = primeiro != fim;
        std::vector<size_t> candidatos;
        for (auto i = primeiro; i != fim; ++i)
            candidatos.push_back(i->linha);
        if (deLote) {
            // The lot-items sheet names the item that stands for a lot.
            std::erase_if(candidatos, [&](size_t k) {
                const dataset::Value& v = p_.cdsItens().store().rows()[k]->values[item_];
                return v.isNull() || !doLote_.tem(v.asInt());
            });
        } else if (candidatos.size() > 1 && temLote) {
            const std::string lote(quotation::trim(dataset::utf8ToCp1252(l.lote)));
            std::erase_if(candidatos, [&](size_t k) {
                const dataset::Value& v = p_.cdsItens().store().rows()[k]->values[lote_];
                return quotation::trim(v.isNull() ? std::string_view() : v.asBytes()) != lote;
            });
        }
        if (candidatos.size() == 1) return candidatos.front();
        if (candidatos.empty()) {
            previa_->naoEncontrados.push_back(rotulo() + ": o item " + std::to_string(*l.item) +
                                             (deLote && existe
                                                  ? " não tem itens de lote na cotação."
                                                  : " não existe na cotação."));
        } else {
            previa_->naoEncontrados.push_back(
                rotulo() + ": há mais de um item " + std::to_string(*l.item) +
                " na cotação; a coluna \"Lote\" da linha não diz qual.");
        }
        return std::nullopt;
    }

    bool repetido(const std::vector<const LinhaLida*>& linhas, bool deLote) {
        if (linhas.size() < 2) return false;
        std::string numeros;
        for (size_t i = 0; i < linhas.size(); ++i)
            numeros += (i == 0                   ? ""
                        : i + 1 == linhas.size() ? " e "
                                                 : ", ") +
                       std::to_string(linhas[i]->linha);
        const LinhaLida& l = *linhas.front();
        const std::string quem = deLote ? "O item " + std::to_string(*l.itemDoLote) +
                                              " do lote do item " + std::to_string(*l.item)
                                        : "O item " + std::to_string(*l.item);
        previa_->duplicados.push_back(quem + " está em mais de uma linha" +
                                     (deLote ? " da folha dos itens dos lotes" : "") + " (" +
                                     numeros + "): nenhuma delas é importada.");
        return true;
    }

    void naoNumericos(const LinhaLida& l) {
        for (const std::string& problema : l.problemas)
            previa_->naoNumericos.push_back(problema);
    }

    // The field of `t` named `nome`, looked up once.
    dataset::Field& campo(Table& t, const std::string& nome) {
        for (const auto& [tabela, n, f] : campos_)
            if (tabela == &t && n == nome) return *f;
        dataset::Field& f = t.field(nome);
        campos_.emplace_back(&t, nome, &f);
        return f;
    }

    // The field of `t` each column of `f` fills, in the order of its columns.
    std::vector<dataset::Field*> destinosDe(Table& t, const FolhaLida& f) {
        std::vector<dataset::Field*> out;
        for (const ColunaLida& c : f.colunas)
            out.push_back(&campo(t, c.campo));
        return out;
    }

    // The values of the sheet's row `l` that `row` does not hold already, ready to assign.
    Faixa diferentes(const std::vector<dataset::Field*>& destinos, const Row& row,
                     const FolhaLida& f, const LinhaLida& l, bool doLote) {
        Faixa out{atribuicoes_.size(), 0};
        for (size_t i = l.primeiroValor; i < l.primeiroValor + l.quantosValores; ++i) {
            const ValorLido& v = f.valores[i];
            const dataset::Field& destino = *destinos[v.coluna];
            const dataset::FieldDef& def = destino.def();
            const dataset::Value novo =
                v.texto ? dataset::fromText(def, v.utf8) : dataset::fromFloat(def, v.numero);
            if (novo == row.values[destino.index()]) continue;
            atribuicoes_.push_back({destino.index(), doLote, static_cast<uint32_t>(i), nullptr});
            ++out.quantas;
        }
        return out;
    }

    // The unit of item row `k`, whose number (ITEMORC, by which it was found) is `item`.
    Unidade& unidade(size_t k, int64_t item) {
        if (unidadeDe_[k] >= 0) return unidades_[static_cast<size_t>(unidadeDe_[k])];
        unidadeDe_[k] = static_cast<int>(unidades_.size());
        Unidade& u = unidades_.emplace_back();
        u.linha = k;
        // Where the grid shows it, for finding it there while the file is read.
        u.ordem = k < lugarNaGrade_.size() ? lugarNaGrade_[k] : SIZE_MAX;
        u.rotulo = rotuloItem(item);
        return u;
    }

    // A row of the items sheet found in the quotation, with the rows after it of the same item.
    struct Achada {
        size_t indice;       // in the sheet's rows
        int proxima = -1;    // the next row of the same item, in the sheet's order
        bool aParte = false;  // settled after the last row (aParte_)
        bool semAlteracao = false;
    };

    quotation::Proposta& p_;
    Previa* previa_;
    int itemorc_, item_, lote_, cadpro_;
    IndiceNumerico porNumero_;  // item rows by ITEMORC
    IndiceNumerico doLote_;     // lot-item rows by the ITEM of their item (ITEMP)
    std::vector<Unidade> unidades_;
    std::vector<Atribuicao> atribuicoes_;  // of every unit, each unit's together
    std::vector<int> unidadeDe_;  // the unit of each item row, -1 when none
    std::vector<Achada> achadas_;  // the rows of the items sheet found, in the sheet's order
    std::vector<size_t> aParte_;    // item rows settled after the last row
    // By item row: its first and last row in achadas_, -1 when none.
    std::vector<int> primeiraAchada_, ultimaAchada_;
    std::vector<dataset::Field*> destinosItens_;
    std::vector<int> linhaNaGrade_;  // by row of the grid: its item row, -1 when none
    std::vector<size_t> lugarNaGrade_;  // by item row: its row of the grid, SIZE_MAX when none
    bool ordemPronta_ = false;
    bool unidadeDesfeita_ = false;
    std::vector<std::tuple<const Table*, std::string, dataset::Field*>> campos_;
};

// Units tried as their rows are read, in the order the sheet gives them, while the rest of the
// file is still being read: only where the order they are tried in cannot change what they store
// (ensaioNaLeituraServe). What each tells the preview is kept apart, by unit, and put in the
// grid's order once the file is read: the preview is then the one of the units tried in the
// grid's order. Each unit's place in the grid is known when its row is matched, and noted as it
// is tried: nothing is left to put in order but the lists. Gone before `conclui`, everything it
// stored is taken back.
class EnsaioNaLeitura {
  public:
    explicit EnsaioNaLeitura(quotation::Proposta& p) : p_(p) {}

    // Tries `u`, the unit at `indice` of the units made (each one once, in the order made), with
    // its assignments' values pointed at.
    void tenta(const Unidade& u, size_t indice, std::span<const Atribuicao> atribuicoes) {
        if (!ensaiador_) {
            ensaiador_.emplace(p_);
            // A filled sheet has about a row per item.
            saida_.mudancas.reserve(p_.cdsItens().store().rows().size() *
                                    ensaiador_->mostradosDe(u));
            porLugar_.assign(static_cast<size_t>(std::max(p_.cdsItens().recordCount(), 0)), -1);
        }
        if (indice != feitos_.size()) throw std::logic_error("unidade fora de ordem");
        // A unit the grid does not show, or a place taken twice, cannot be put in the grid's
        // order: the trial is made again in that order after the file.
        if (u.ordem < porLugar_.size() && porLugar_[u.ordem] < 0)
            porLugar_[u.ordem] = static_cast<int>(indice);
        else
            foraDaGrade_ = true;
        ensaiador_->tenta(u, atribuicoes, saida_);
        feitos_.push_back({saida_.mudancas.size(), saida_.avisos.size(), saida_.recusados.size()});
    }

    // Whether the units `casamento` made are all the units tried here, each in its own place in
    // the grid, none undone since.
    bool cobre(Casamento& casamento) const {
        return !foraDaGrade_ && !casamento.unidadeDesfeita() &&
               casamento.feitas().size() == feitos_.size();
    }

    // Puts what each unit told into `previa` in the grid's order, and ends the run as the
    // grid-order trial ends it (cobre must hold).
    void conclui(Previa& previa, Importacao::Plano& plano) {
        previa.semAlteracao += saida_.semAlteracao;
        previa.itensAlterados += saida_.itensAlterados;
        ordena(previa);
        ensaiador_->conclui(plano, previa.itensAlterados);
        // What was moved out of it goes with the plan's other leftovers.
        junta(plano, std::move(saida_));
    }

  private:
    // What each unit told, moved into `previa`'s lists in the grid's order. Only units fill
    // those lists, so they are empty until now.
    void ordena(Previa& previa) {
        if (!previa.mudancas.empty() || !previa.avisos.empty() || !previa.recusados.empty())
            throw std::logic_error("prévia com o que as unidades dizem antes delas");
        std::vector<uint32_t> ordem;
        ordem.reserve(feitos_.size());
        for (const int u : porLugar_)
            if (u >= 0) ordem.push_back(static_cast<uint32_t>(u));
        bool emOrdem = true;
        for (size_t i = 0; emOrdem && i < ordem.size(); ++i)
            emOrdem = ordem[i] == i;
        if (emOrdem) {
            // Tried in the grid's order already (the sheet's rows in the items' order).
            std::swap(previa.avisos, saida_.avisos);
            std::swap(previa.recusados, saida_.recusados);
        } else {
            const auto move = [](auto& de, size_t inicio, size_t fim, auto& para) {
                std::move(de.begin() + static_cast<ptrdiff_t>(inicio),
                          de.begin() + static_cast<ptrdiff_t>(fim), std::back_inserter(para));
            };
            // The changes stay where they were made: only their places are put in order.
            std::vector<uint32_t> lugares;
            lugares.reserve(saida_.mudancas.size());
            for (const uint32_t u : ordem) {
                const Feito& de = u == 0 ? Feito{} : feitos_[u - 1];
                const Feito& ate = feitos_[u];
                for (size_t m = de.mudancas; m < ate.mudancas; ++m)
                    lugares.push_back(static_cast<uint32_t>(m));
                move(saida_.avisos, de.avisos, ate.avisos, previa.avisos);
                move(saida_.recusados, de.recusados, ate.recusados, previa.recusados);
            }
            saida_.mudancas.ordena(std::move(lugares));
        }
        std::swap(previa.mudancas, saida_.mudancas);
    }

    // Where a unit's lists end in saida_'s (the next unit's begin there).
    struct Feito {
        size_t mudancas = 0, avisos = 0, recusados = 0;
    };
    quotation::Proposta& p_;
    Previa saida_;
    std::vector<Feito> feitos_;  // by unit
    std::vector<int> porLugar_;  // by row of the grid: the unit tried there, -1 when none
    bool foraDaGrade_ = false;
    std::optional<Ensaiador> ensaiador_;  // last: what it stored is taken back first
};

// Whether the units of an import can be tried in the order their rows come, before the file is
// read whole, storing exactly what the trial in the grid's order would. A unit's trial reads and
// writes only its own item row, as long as
// - no lot is priced item by item (a lot's store reads and writes its lot items, under a filter
//   the grid's row sets, and the item's guard reads their sum);
// - the grid shows every row and keeps them where they are: no filter, no order by a field a
//   value typed or a rule can change (a store would move the row among the ones tried after it,
//   and the lot totals are summed in the grid's order).
// The rules a stored item runs otherwise read only the row itself and the header (the judgement
// kind, which no unit changes); the lot totals are summed once, after the last unit, in the
// grid's order; the messages of each unit are its own. What is found only later (an item in a
// second row, another sheet taken, the lot items' sheet) takes the whole trial back.
bool ensaioNaLeituraServe(quotation::Proposta& p) {
    if (ganchosDaAntecipacao.ensaioDepoisDaLeitura || p.precoPorItemDoLote()) return false;
    const Table& itens = p.cdsItens();
    if (itens.filtered() || !itens.statusFilter().empty() || !itens.indexName().empty())
        return false;
    // The orders the program gives the grid: by lot and item number, which no unit changes.
    std::string_view campos = itens.indexFieldNames();
    while (!campos.empty()) {
        const size_t fim = std::min(campos.find(';'), campos.size());
        const std::string_view campo = quotation::trim(campos.substr(0, fim));
        if (campo != "ITEMORC" && campo != "ITEM" && campo != "LOTE") return false;
        campos.remove_prefix(std::min(fim + 1, campos.size()));
    }
    return true;
}

void exigeAberta(quotation::Proposta& p) {
    if (!p.aberta()) throw ErroPlanilha("não há cotação aberta.");
    if (p.ocupada()) throw ErroPlanilha(std::string(quotation::kAguardeCarga));
}

}  // namespace

// The items sheet matched with the quotation while the file is still being read, on a thread of
// its own: each row as the reader tells it is read into values, found in the quotation and
// compared with what its item holds; once the file is read, only the duplicated items and the
// units are left to settle. It only reads the quotation's tables, which nothing touches until the
// read ends: it begins only when no row is being typed, and the reading thread does nothing else
// meanwhile.
//
// The sheet taken is the one the import will take (the first whose title row has "Item" and not
// "Item do Lote", or a later one named as exported); when the import takes another one in the
// end, or the reader gives up telling rows, or no thread can be had, nothing of it is used and
// the rows are read and matched after the file, as they always could be.
//
// Where the units can be tried in any order (ensaioNaLeituraServe), the roles are the other way
// round: the file is read on a thread of its own, and the thread that waits for it (the window's,
// the only one that may touch the quotation's tables) matches the rows as they come (consome)
// and tries each unit as soon as it is found. Whatever would make that trial differ from the one
// in the grid's order after the file (an item in a second row, another sheet taken, a failure)
// takes it back, whole.
class Antecipacao final : public OuvinteDeLinhas {
  public:
    // `naJanela`: matched by the thread that calls consome(), each unit tried there (only where
    // the units can be: ensaioNaLeituraServe).
    explicit Antecipacao(quotation::Proposta& p, bool naJanela = false)
        : p_(p), colunas_(colunasItens(p)), naJanela_(naJanela) {
        if (naJanela_) ensaio_ = std::make_unique<EnsaioNaLeitura>(p);
    }
    ~Antecipacao() override { desiste(); }
    Antecipacao(const Antecipacao&) = delete;
    Antecipacao& operator=(const Antecipacao&) = delete;

    bool naJanela() const { return naJanela_; }
    // The file is read on this thread after all (no other could be had): matched on a thread of
    // its own, as usual. Before anything is told.
    void semLeitor() {
        naJanela_ = false;
        ensaio_.reset();
    }
    // The units tried while the file was read, for the import to keep or take back.
    std::unique_ptr<EnsaioNaLeitura> tiraEnsaio() { return std::move(ensaio_); }
    // Takes back what was tried (the read failed).
    void descartaEnsaio() { ensaio_.reset(); }

    // ---- on the reading thread
    void folha(size_t indice, const std::string& nome) override {
        // Begun with the first sheet: a .csv tells no rows.
        if (!comecou_) {
            comecou_ = true;
            lote_.linhas.reserve(kPorLote);
            if (!naJanela_) {
                try {
                    trabalho_ = std::thread([this] { trabalha(); });
                } catch (const std::system_error&) {
                }
            }
        }
        if (naJanela_) {
            folhaNaLeitura(indice, nome);
            return;
        }
        if (!trabalho_.joinable()) return;
        entrega();
        lote_.folha = indice;
        lote_.nome = nome;
    }
    void linha(size_t linha, std::span<const Celula> celulas) override {
        if (naJanela_) {
            linhaNaLeitura(linha, celulas);
            return;
        }
        if (!trabalho_.joinable()) return;
        lote_.linhas.push_back({linha, celulas});
        if (lote_.linhas.size() == kPorLote) entrega();
    }
    void desiste() noexcept override {
        if (naJanela_) {
            // Returns once the thread that matches has left the row in hand: it reads no cell
            // after that.
            std::unique_lock trava(m_);
            desistiu_ = true;
            parar_.store(true, std::memory_order_relaxed);
            cv_.notify_all();
            cv_.wait(trava, [&] { return !consumindo_; });
            return;
        }
        if (!trabalho_.joinable()) return;
        {
            const std::lock_guard trava(m_);
            desistiu_ = true;
            parar_.store(true, std::memory_order_relaxed);
        }
        cv_.notify_one();
        trabalho_.join();
        lendo_.reset();
    }

    // The read is over, ended well or not (after desiste): the rows still in hand go to the
    // thread that matches, which then stops. However the handing over goes: rows that could not
    // be handed over (out of memory) leave the matching short, so nothing of it is used.
    void acabou() noexcept {
        if (!naJanela_) return;
        bool entregues = true;
        try {
            if (!falhouNaLeitura_) entregaLidas();
        } catch (...) {
            entregues = false;
        }
        {
            const std::lock_guard trava(m_);
            fim_ = true;
            if (!entregues) desistiu_ = true;
        }
        cv_.notify_all();
    }

    // ---- on the thread that waits for the read, when naJanela
    // Matches the rows as they come, each unit tried as it is found, until the read is over.
    // What was tried is taken back when the reader gives up telling rows or something fails
    // here; the rows are then matched after the file.
    void consome() noexcept {
        // While the file's first rows are read: what matching needs of the quotation, made
        // before they come.
        try {
            pronto_ = std::make_unique<Casamento>(p_, previaPronta_);
            pronto_->preparaOrdem();
        } catch (...) {
            pronto_.reset();
        }
        bool desistiu = false;
        for (;;) {
            {
                std::unique_lock trava(m_);
                if (consumindo_) {
                    consumindo_ = false;
                    cv_.notify_all();
                }
                cv_.wait(trava, [&] { return desistiu_ || fim_ || !fila_.empty(); });
                if (desistiu_ || fila_.empty()) {
                    desistiu = desistiu_;
                    break;
                }
                emMaos_ = std::move(fila_.front());
                fila_.pop_front();
                consumindo_ = true;
            }
            if (falhou_) continue;
            try {
                processa(emMaos_, true);
            } catch (...) {
                falhou_ = true;
            }
        }
        if (desistiu || falhou_) {
            ensaio_.reset();
            lendo_.reset();
        }
    }

    // Once the file is read: the thread stops after the row it is matching, and the rows it has
    // not come to (when the other core was busy with something else) are matched here. Waiting
    // for the rest of its batch would mean waiting, on a busy machine, for the thread to be
    // given a core long enough for a few hundred rows.
    void termina() {
        if (!trabalho_.joinable()) return;
        if (ganchosDaAntecipacao.antesDeParar) ganchosDaAntecipacao.antesDeParar();
        {
            const std::lock_guard trava(m_);
            fim_ = true;
            parar_.store(true, std::memory_order_relaxed);
        }
        cv_.notify_one();
        trabalho_.join();
        // After a failure nothing of it is used: the rest is not matched.
        if (!falhou_) {
            try {
                processa(emMaos_, false);
                for (Lote& lote : fila_)
                    processa(lote, false);
                processa(lote_, false);
            } catch (...) {
                falhou_ = true;
            }
        }
        fila_.clear();
        if (falhou_) lendo_.reset();
    }

    // The items sheet read, when there is one to take; then casamento() has its rows found.
    FolhaAntecipada* folhaLida() {
        if (!lendo_) return nullptr;
        antecipada_.folha = lendo_->folha;
        antecipada_.titulo = lendo_->titulo;
        antecipada_.lida = std::move(lendo_->linhas.lidas());
        return &antecipada_;
    }
    Casamento& casamento() { return *lendo_->casamento; }

  private:
    static constexpr size_t kPorLote = 256;
    struct Linha {
        size_t linha;
        std::span<const Celula> celulas;
    };
    // Rows handed over together; `folha` set when they are the first of a sheet (until that
    // sheet is begun). The rows before `feitas` are matched.
    // naJanela: the items sheet the import takes begins (its title row is `titulo`).
    struct Inicio {
        size_t folha;
        std::string nome;
        size_t titulo;
        std::span<const Celula> celulas;
    };
    struct Lote {
        std::optional<size_t> folha;
        std::string nome;
        std::vector<Linha> linhas;
        size_t feitas = 0;
        // naJanela: the rows read into values on the reading thread (each row's values from
        // its primeiroValor in `valores`), or the rows as read (`linhas`), after the sheet they
        // are of begins, when `inicio`.
        std::optional<Inicio> inicio;
        std::vector<LinhaLida> lidas;
        std::vector<ValorLido> valores;
    };
    // The sheet being read into values and matched.
    struct Lendo {
        size_t folha;
        std::string nome;
        size_t titulo;
        LinhasDaFolha linhas;
        Previa previa;  // what the rows found so far tell, until passed to the import's
        std::unique_ptr<Casamento> casamento;
    };

    void entrega() {
        if (lote_.linhas.empty() && !lote_.folha) return;
        {
            const std::lock_guard trava(m_);
            fila_.push_back(std::move(lote_));
        }
        cv_.notify_one();
        lote_ = Lote();
        lote_.linhas.reserve(kPorLote);
    }

    // ---- on its own thread (and, once it has stopped, on the reading thread)
    void trabalha() {
        // At the usual priority: the reading thread ends by waiting for it to leave the row in
        // hand, and a thread of the lowest priority may wait tens of milliseconds for a core on a
        // busy machine. What it has not done when the file is read, the reading thread does.
        try {
            for (;;) {
                {
                    std::unique_lock trava(m_);
                    cv_.wait(trava, [&] { return desistiu_ || fim_ || !fila_.empty(); });
                    if (desistiu_ || fim_) return;
                    emMaos_ = std::move(fila_.front());
                    fila_.pop_front();
                }
                if (!processa(emMaos_, true)) return;
            }
        } catch (...) {
            // Read again after the file, where what went wrong is told.
            falhou_ = true;
        }
    }

    // Matches the rows of `lote` not matched yet; with `cede`, stops between two rows once the
    // thread is asked to (false then: the rest is left in `lote`).
    bool processa(Lote& lote, bool cede) {
        if (naJanela_) return casaLidas(lote);
        if (lote.folha) {
            comecaFolha(*lote.folha, std::move(lote.nome));
            lote.folha.reset();
        }
        while (lote.feitas < lote.linhas.size()) {
            if (cede && parar_.load(std::memory_order_relaxed)) return false;
            const Linha& l = lote.linhas[lote.feitas];
            linhaDaFolha(l.linha, l.celulas);
            ++lote.feitas;
            if (cede && ganchosDaAntecipacao.casou) ganchosDaAntecipacao.casou(parar_);
        }
        return true;
    }

    void comecaFolha(size_t indice, std::string nome) {
        folha_ = indice;
        nomeFolha_ = std::move(nome);
        titulo_.folha();
        nestaFolha_ = false;
    }

    void linhaDaFolha(size_t r, std::span<const Celula> celulas) {
        if (nestaFolha_) {
            if (lendo_->linhas.linha(r, celulas)) achaUltima();
            return;
        }
        if (!titulo_.ehTitulo(r, celulas)) return;
        // The lot items are matched after the file; of the sheets with items, the import takes
        // the first, or a later one named as exported.
        if (ehTituloDoLote(celulas)) return;
        if (lendo_ && (lendo_->nome == kFolhaItens || nomeFolha_ != kFolhaItens)) return;
        comecaLendo(folha_, nomeFolha_, r, celulas);
        nestaFolha_ = true;
    }

    // The items sheet at `folha`, whose title row is `r`, begins: it is the one the import takes,
    // unless another one comes later.
    void comecaLendo(size_t folha, const std::string& nome, size_t r,
                     std::span<const Celula> celulas) {
        // Units tried from another sheet are not the import's.
        if (lendo_) ensaio_.reset();
        lendo_.reset();
        lendo_.emplace(
            Lendo{folha, nome, r, LinhasDaFolha(nome, celulas, false, colunas_, 0), Previa(),
                  nullptr});
        // A filled sheet has about a row per item: room for them at once, as the rows read
        // after the file get it from the sheet's size.
        lendo_->linhas.reserva(p_.cdsItens().store().rows().size());
        if (pronto_) {
            lendo_->casamento = std::move(pronto_);
            lendo_->casamento->passaPara(lendo_->previa);
        } else {
            lendo_->casamento = std::make_unique<Casamento>(p_, lendo_->previa);
            lendo_->casamento->preparaOrdem();
        }
        lendo_->casamento->comecaItens(lendo_->linhas.lidas());
    }

    // ---- naJanela, on the reading thread: the rows read into values as the matching thread
    // would (linhaDaFolha), handed over in batches to be matched.
    void folhaNaLeitura(size_t indice, const std::string& nome) {
        if (falhouNaLeitura_) return;
        try {
            folhaLida_ = indice;
            nomeFolhaLida_ = nome;
            tituloLido_.folha();
            nestaFolhaLida_ = false;
        } catch (...) {
            falhaNaLeitura();
        }
    }

    void linhaNaLeitura(size_t r, std::span<const Celula> celulas) {
        if (falhouNaLeitura_) return;
        try {
            if (nestaFolhaLida_) {
                if (ganchosDaAntecipacao.lida) ganchosDaAntecipacao.lida(r);
                if (crus_) {
                    lote_.linhas.push_back({r, celulas});
                    if (lote_.linhas.size() == kPorLote) entregaLidas();
                } else if (linhasLidas_->linha(r, celulas) &&
                           linhasLidas_->lidas().linhas.size() == kPorLote) {
                    entregaLidas();
                }
                return;
            }
            if (!tituloLido_.ehTitulo(r, celulas)) return;
            if (ehTituloDoLote(celulas)) return;
            if (linhasLidas_ && (linhasLidas_->lidas().nome == kFolhaItens ||
                                 nomeFolhaLida_ != kFolhaItens))
                return;
            // The rows of the sheet taken before go first.
            entregaLidas();
            linhasLidas_.emplace(nomeFolhaLida_, celulas, false, colunas_, 0);
            linhasLidas_->reserva(kPorLote);
            lote_.inicio = Inicio{folhaLida_, nomeFolhaLida_, r, celulas};
            nestaFolhaLida_ = true;
        } catch (...) {
            falhaNaLeitura();
        }
    }

    // What the reading thread does for the matching failed (out of memory): the reading goes on,
    // nothing more is handed over, and nothing of the matching is used (the rows are matched,
    // and what went wrong told, after the file). Allocates nothing.
    void falhaNaLeitura() noexcept {
        falhouNaLeitura_ = true;
        {
            const std::lock_guard trava(m_);
            desistiu_ = true;
            parar_.store(true, std::memory_order_relaxed);
        }
        cv_.notify_all();
    }

    // Hands over the rows read into values since the last time (and the sheet's begin).
    void entregaLidas() {
        if (linhasLidas_) {
            FolhaLida& f = linhasLidas_->lidas();
            lote_.lidas = std::move(f.linhas);
            lote_.valores = std::move(f.valores);
            f.linhas = {};
            f.valores = {};
            linhasLidas_->reserva(kPorLote);
        }
        if (lote_.lidas.empty() && lote_.linhas.empty() && !lote_.inicio) return;
        {
            const std::lock_guard trava(m_);
            fila_.push_back(std::move(lote_));
            // The thread that matches has nothing else waiting: it keeps up with the reading, and
            // reads the next rows into values itself; otherwise they are read here.
            crus_ = fila_.size() == 1;
        }
        cv_.notify_all();
        lote_ = Lote();
        if (crus_) lote_.linhas.reserve(kPorLote);
    }

    // ---- naJanela, on the thread that matches: the rows of `lote` matched, each unit tried.
    bool casaLidas(Lote& lote) {
        if (lote.inicio) {
            const Inicio& i = *lote.inicio;
            comecaLendo(i.folha, i.nome, i.titulo, i.celulas);
            lote.inicio.reset();
        }
        FolhaLida& f = lendo_->linhas.lidas();
        for (const Linha& l : lote.linhas) {
            if (parar_.load(std::memory_order_relaxed)) return false;
            if (lendo_->linhas.linha(l.linha, l.celulas)) achaUltima();
        }
        if (lote.lidas.empty()) return true;
        const size_t base = f.valores.size();
        f.valores.insert(f.valores.end(), std::make_move_iterator(lote.valores.begin()),
                         std::make_move_iterator(lote.valores.end()));
        for (LinhaLida& l : lote.lidas) {
            if (parar_.load(std::memory_order_relaxed)) return false;
            l.primeiroValor += base;
            f.linhas.push_back(std::move(l));
            achaUltima();
        }
        return true;
    }

    // The row last read into the items sheet being read: its item found, and the units it made
    // tried at once, when they are.
    void achaUltima() {
        Casamento& c = *lendo_->casamento;
        const FolhaLida& f = lendo_->linhas.lidas();
        const size_t antes = c.feitas().size();
        c.achaItem(f, f.linhas.size() - 1);
        if (ensaio_) ensaiaNovas(antes);
    }

    // The units the row just matched made (from `antes` on), tried at once; all of them taken
    // back once a unit tried is undone (its item came in another row).
    void ensaiaNovas(size_t antes) {
        Casamento& c = *lendo_->casamento;
        if (c.unidadeDesfeita()) {
            ensaio_.reset();
            return;
        }
        std::vector<Unidade>& feitas = c.feitas();
        const FolhaLida& f = lendo_->linhas.lidas();
        const std::span<Atribuicao> atribuicoes = c.atribuicoesFeitas();
        for (size_t i = antes; i < feitas.size(); ++i) {
            const Faixa v = feitas[i].valores;
            for (Atribuicao& a : atribuicoes.subspan(v.primeira, v.quantas))
                a.valor = &f.valores[a.indice];
            ensaio_->tenta(feitas[i], i, atribuicoes);
            if (ganchosDaAntecipacao.ensaiou) ganchosDaAntecipacao.ensaiou();
        }
    }

    quotation::Proposta& p_;
    const std::vector<ColunaPlanilha> colunas_;
    bool naJanela_;
    bool comecou_ = false;
    Lote lote_;  // being filled by the reading thread

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Lote> fila_;
    bool desistiu_ = false, fim_ = false;
    bool consumindo_ = false;  // naJanela: a batch is being matched
    // Set with fim_ or desistiu_, read between two rows without the lock.
    std::atomic<bool> parar_{false};

    // The thread's own, read by the others once it has ended.
    size_t folha_ = 0;
    std::string nomeFolha_;
    ProcuraTitulo titulo_;
    bool nestaFolha_ = false, falhou_ = false;
    std::optional<Lendo> lendo_;
    FolhaAntecipada antecipada_;
    Lote emMaos_;  // the rows being matched, and once it has stopped, those it left

    // naJanela: the reading thread's own.
    size_t folhaLida_ = 0;
    std::string nomeFolhaLida_;
    ProcuraTitulo tituloLido_;
    bool nestaFolhaLida_ = false, falhouNaLeitura_ = false;
    bool crus_ = false;  // the rows of the batch being filled are handed over as read
    std::optional<LinhasDaFolha> linhasLidas_;  // of the items sheet taken so far
    std::unique_ptr<EnsaioNaLeitura> ensaio_;  // naJanela, while the units can be tried
    // naJanela: the matching of the first items sheet, made before its rows come.
    Previa previaPronta_;
    std::unique_ptr<Casamento> pronto_;

    std::thread trabalho_;  // last: started once everything it uses is
};

Importacao::Importacao(quotation::Proposta& p, const Pasta& pasta)
    : Importacao(p, pasta, nullptr, nullptr) {}

Importacao::Importacao(quotation::Proposta& p, const Pasta& pasta, Antecipacao* antecipacao,
                       Pasta* descartavel)
    : plano_(std::make_unique<Plano>()) {
    exigeAberta(p);
    Table& itens = p.cdsItens();
    Table& lote = p.cdsItensDoLote();
    // A row being typed counts as typed: it is stored first, as a confirmation stores it.
    itens.checkBrowseMode();
    lote.checkBrowseMode();

    Leitura leitura = leFolhas(pasta, p, antecipacao ? antecipacao->folhaLida() : nullptr);
    // The units tried while the file was read stand only when the import takes the sheet they
    // came from and no lot items; otherwise they are taken back before anything is compared.
    std::unique_ptr<EnsaioNaLeitura> naLeitura =
        antecipacao ? antecipacao->tiraEnsaio() : nullptr;
    if (naLeitura && (!leitura.itensAntecipados || leitura.itensDoLote)) naLeitura.reset();
    previa_.ignorados = leitura.ignorados;
    std::unique_ptr<Casamento> proprio;
    Casamento& casamento = leitura.itensAntecipados
                               ? antecipacao->casamento()
                               : *(proprio = std::make_unique<Casamento>(p, previa_));
    if (leitura.itensAntecipados) casamento.passaPara(previa_);
    casadaEnquantoLida_ = leitura.itensAntecipados;
    if (leitura.itens) {
        previa_.folhaItens = leitura.itens->nome;
        if (leitura.itensAntecipados)
            casamento.assentaItens(*leitura.itens);
        else
            casamento.itens(*leitura.itens);
    }
    if (leitura.itensDoLote) {
        previa_.folhaItensDoLote = leitura.itensDoLote->nome;
        casamento.itensDoLote(*leitura.itensDoLote);
    }
    // Settling the rows may have made a unit that was not tried.
    if (naLeitura && !naLeitura->cobre(casamento)) naLeitura.reset();
    // Units tried while the file was read are in the grid's order already, where the preview's
    // lists are concerned, and go with the leftovers as they are.
    Unidades unidades = naLeitura ? casamento.feitasComoEstao() : casamento.unidades();
    // The units tried while the file was read had their values pointed at then.
    std::vector<Atribuicao> atribuicoes =
        std::move(casamento).atribuicoes(naLeitura ? nullptr : &leitura);

    plano_->itens = &itens.store();
    plano_->itensDoLote = &lote.store();
    plano_->quantos = itens.store().rows().size();
    // Once tried, what was read goes (with the file's cells, when they are the plan's to free).
    const auto descartaLido = [&] {
        junta(*plano_, std::move(unidades));
        junta(*plano_, std::move(atribuicoes));
        junta(*plano_, std::move(leitura));
        if (descartavel) junta(*plano_, std::move(*descartavel));
        descarta(*plano_);
    };
    if (unidades.todas.empty()) {
        descartaLido();
        return;
    }
    if (naLeitura) {
        naLeitura->conclui(previa_, *plano_);
        ensaiadaEnquantoLida_ = true;
        descartaLido();
        return;
    }

    // Every unit is tried through the rules on the quotation's own tables, in the grid's order,
    // as it will be kept.
    Ensaiador ensaiador(p);
    // At most every shown field of every row tried: room for all of them at once, so that the
    // list is never moved while it grows.
    size_t mostradosNoMaximo = 0;
    for (const Unidade& u : unidades.todas)
        mostradosNoMaximo += ensaiador.mostradosDe(u);
    previa_.mudancas.reserve(mostradosNoMaximo);
    for (const uint32_t indice : unidades.ordem)
        ensaiador.tenta(unidades.todas[indice], atribuicoes, previa_);
    ensaiador.conclui(*plano_, previa_.itensAlterados);
    descartaLido();
}

int Importacao::aplica(quotation::Proposta& p) const {
    exigeAberta(p);
    Table& itens = p.cdsItens();
    Table& lote = p.cdsItensDoLote();
    // A plan made before this one and dropped meanwhile took this one's trial back with its own.
    if (!plano_ || plano_->itens != &itens.store() || plano_->itensDoLote != &lote.store() ||
        plano_->quantos != itens.store().rows().size() ||
        (plano_->ensaio && !plano_->ensaio->aberto()))
        throw ErroPlanilha("a cotação mudou depois que a planilha foi lida: importe-a de novo.");
    if (!plano_->ensaio) return 0;
    // The trial is what the plan stores: kept as it stands, as one change.
    plano_->ensaio->mantem();
    plano_->ensaio.reset();
    plano_->controles.reset();
    return std::exchange(plano_->alterados, 0);
}

namespace {

// How many cores the rest of the machine keeps busy: the one-minute load average, or the threads
// running at this moment other than this one, when more (the average is late to see work that
// has just begun). Unknown: every core.
double cargaDaMaquina(unsigned nucleos) {
    std::ifstream f("/proc/loadavg");
    double media = 0, m5 = 0, m15 = 0;
    long rodando = 0;
    char barra = 0;
    // "0.43 1.81 2.49 3/120 24961": the fourth field's first half counts this thread too.
    if (f >> media >> m5 >> m15 >> rodando >> barra && barra == '/')
        return std::max(media, static_cast<double>(rodando - 1) + 0.5);
    return getloadavg(&media, 1) == 1 ? media : nucleos;
}

// Whether another core looks free. Reading on one core while the units are tried on another pays
// only then: with the other core busy, the reading, the trial and the other work take turns on
// the cores, and the import is slower than when the file is read first and tried after (the
// import cannot know better before it begins).
bool outroNucleoLivre() {
    const unsigned nucleos = std::thread::hardware_concurrency();
    if (nucleos < 2) return false;
    const double carga =
        ganchosDaAntecipacao.carga ? ganchosDaAntecipacao.carga() : cargaDaMaquina(nucleos);
    return carga < nucleos - 0.5;
}

// Reads `bytes` on a thread of its own while this thread matches the rows and tries their units
// (Antecipacao::consome). A read that fails ends as it would here, with what was tried taken
// back; without a thread, the file is read here.
Pasta leEnsaiando(std::string_view bytes, Antecipacao& antecipacao, Recorte* recorte) {
    Pasta pasta;
    std::exception_ptr erro;
    std::thread leitor;
    try {
        leitor = std::thread([&] {
            // The entries unpacked here too: with this thread and the one matching, the two
            // cores are busy.
            const DescompactaNaLeitura aqui;
            try {
                pasta = lePlanilha(bytes, &antecipacao, recorte);
            } catch (...) {
                erro = std::current_exception();
                antecipacao.desiste();
            }
            antecipacao.acabou();
        });
    } catch (const std::system_error&) {
        antecipacao.semLeitor();
        return lePlanilha(bytes, &antecipacao, recorte);
    }
    antecipacao.consome();
    leitor.join();
    if (erro) {
        antecipacao.descartaEnsaio();
        std::rethrow_exception(erro);
    }
    return pasta;
}

}  // namespace

Importacao importaPlanilha(quotation::Proposta& p, const std::string& caminho,
                           bool emParalelo) {
    const auto erro = [&](const std::string& porque) {
        return ErroPlanilha("A planilha \"" + caminho + "\" não pode ser importada: " + porque);
    };
    std::string bytes;
    if (files::FileResult r = p.fileSystem().readFile(caminho, bytes); !r) throw erro(r.error);
    try {
        // Declared first: the matching thread reads its cells, and ends before they go.
        Pasta pasta;
        std::optional<Antecipacao> antecipacao;
        if (emParalelo && p.aberta() && !p.ocupada() &&
            p.cdsItens().state() == dataset::TableState::Browse &&
            p.cdsItensDoLote().state() == dataset::TableState::Browse)
            // Only an archive (.xlsx, .ods) tells its rows as it is read: anything else is read
            // here, and matched after it.
            antecipacao.emplace(p, bytes.starts_with("PK\x03\x04") && ensaioNaLeituraServe(p) &&
                                       outroNucleoLivre());
        // Only the cells the import reads are kept; an import into no open quotation fails
        // further on, as it always has.
        std::optional<RecorteDaImportacao> recorte;
        if (p.aberta()) recorte.emplace(p);
        if (antecipacao && antecipacao->naJanela())
            pasta = leEnsaiando(bytes, *antecipacao, recorte ? &*recorte : nullptr);
        else
            pasta = lePlanilha(bytes, antecipacao ? &*antecipacao : nullptr,
                               recorte ? &*recorte : nullptr);
        if (antecipacao) antecipacao->termina();
        bytes = {};
        return Importacao(p, pasta, antecipacao ? &*antecipacao : nullptr, &pasta);
    } catch (const ErroPlanilha& e) {
        throw erro(e.what());
    } catch (const std::bad_alloc&) {
        throw erro("memória insuficiente.");
    }
}

}  // namespace planilha
