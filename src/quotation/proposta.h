#pragma once
// quotation::Proposta, the core of the program: the one object that owns the quotation's tables
// (header `cdsPrincipal` with the nested `cdsFornec`, `cdsItens` and `cdsItensDoLote`, the lot
// list `cdsLotes`, the item clone `cdsItensClone`) and the state the rules read (the file being
// loaded, per-item lot pricing, lot grouping, the supplier mode, the open file's path, the total
// text). It is the main window's data without the window: the window mirrors this state in its
// panels and labels, and the core reaches the person only through `Dialogs`.
//
// The price, lot, supply-limit and supplier-mode rules live in the layers above (pricing,
// supplier) and are attached through `addRuleInstaller` and `setAjustaModoFornecedor`;
// `montagem::montaProposta` (montagem/montagem.h) attaches all of them and is what the program and
// prendal-cli use. A Proposta without them loads and saves files but runs no field rule.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dataset/table.h"
#include "quotation/clock.h"
#include "quotation/dialogs.h"
#include "quotation/filesystem.h"

namespace quotation {

// How the proposal will be judged, from the header's TIPO_JULGAMENTO.
enum class Julgamento {
    Preco,      // the supplier types unit prices
    Desconto,   // the text contains "Desconto": a discount percentage on the estimate
    Acrescimo,  // else the text contains "Acrescimo": a surcharge percentage on the estimate
};
// Case-sensitive search; "Desconto" wins when both words occur.
Julgamento julgamentoDe(std::string_view tipoJulgamento);

// What an open or a confirmation says when it is asked for while another one is under way.
inline constexpr std::string_view kAguardeCarga = "Aguarde: um arquivo está sendo carregado.";
inline constexpr std::string_view kAguardeGravacao = "Aguarde: o arquivo está sendo salvo.";

// The text shown for an error that ended an operation: the engine's and the file layers'
// messages are Portuguese already; running out of memory gets its own.
std::string mensagemDe(const std::exception& e);

// Why a confirmation stops when an amount leaves what currency arithmetic holds.
inline constexpr std::string_view kTotalForaDoLimite =
    "Arquivo não foi salvo! O total ultrapassa o maior valor que o programa pode somar "
    "(R$ 922.337.203.685.477,58).";

class Proposta {
  public:
    Proposta(Dialogs& dialogs, Clock& clock, FileSystem& fs);
    ~Proposta();
    Proposta(const Proposta&) = delete;
    Proposta& operator=(const Proposta&) = delete;

    // ---- tables. The nested ones are the header's detail cursors; they are open exactly while
    // the header is. The table objects stay the same for the whole run (a load or a save gives
    // them new rows and tells their observers with a reset), so a view may keep them.
    dataset::Table& cdsPrincipal() { return *principal_; }
    dataset::Table& cdsFornec();
    dataset::Table& cdsItens();
    dataset::Table& cdsItensDoLote();
    dataset::Table& cdsLotes() { return *lotes_; }
    // A second cursor over the item rows (opened on demand by `abreClone`).
    dataset::Table& cdsItensClone() { return *clone_; }
    // Opens cdsItensClone over the item rows with the item table's order and filter.
    dataset::Table& abreClone();
    // A quotation is open (the header table is active and has its record).
    bool aberta() const;

    // ---- state the rules read
    Julgamento julgamento();  // read from the header every time
    bool vCarregandoArquivo() const { return carregando_; }
    // Per-item lot pricing in force (the hint "Clique 2x no Lote..." is shown).
    bool precoPorItemDoLote() const { return precoPorItem_; }
    void setPrecoPorItemDoLote(bool on) { precoPorItem_ = on; }
    // Lot grouping in force (the lot panel above the item grid is shown).
    bool agrupamentoPorLote() const { return agrupamento_; }
    void setAgrupamentoPorLote(bool on) { agrupamento_ = on; }
    // Known-supplier mode (CODIF above 0): identity fields are locked.
    bool fornecedorConhecido() const { return fornecedorConhecido_; }
    void setFornecedorConhecido(bool on) { fornecedorConhecido_ = on; }
    // Some item belongs to the reserved quota (legend and replication button shown).
    bool temCotaReservada() const { return cotaReservada_; }
    // Path of the open file as the path edit shows it; empty before the first load.
    const std::string& caminho() const { return caminho_; }
    // The header total, "R$ 1.021,00"; empty before the first load.
    const std::string& total() const { return total_; }
    // Edits not yet written (the close guard asks about them). What a trial still open stored
    // (Ensaio) is not one yet: the answer is the one before it began.
    bool alteracoesPendentes();
    // An open or a confirmation is under way (the wait window lets clicks through meanwhile):
    // another one is refused with a message, and the window disables both actions.
    bool ocupada() const { return operacao_ != Operacao::Nenhuma; }

    // ---- operations
    // Opens the quotation file at `path` (the choice of the file dialog): the missing-file
    // message, the whole read and check, the copy through every rule, the lot list and the
    // post-load state. On any failure the open quotation, its path and its pending edits stay
    // exactly as they were, a message says why, and the result is false. Throws nothing, so a
    // wait window shown around it is always closed after it. Refused while an open or a
    // confirmation is under way.
    bool abreArquivo(const std::string& path);
    // The confirmation ("&Confirmar"): stamp, lot check, obligatory fields, return file written
    // safely and read back, tables reopened from it, "Arquivo salvo com sucesso!". False when
    // abandoned or when anything failed: the reason is told through Dialogs, nothing is deleted,
    // and the edits still count as unsaved. An item or lot-item row still in edit state is
    // stored first; when its guards refuse it, the row stays in edit state. Throws nothing.
    // Refused while an open or a confirmation is under way.
    bool confirma();
    // Sum of QTD x VALOR over the items as a 64-bit float, without rounding (the header total
    // after a load), and the same sum in four-decimal currency arithmetic (at confirmation),
    // empty when it leaves the range of currency arithmetic.
    double somaItens();
    std::optional<double> somaItensMoeda();
    // Return file name for an opened file path (folder kept as it is, name upper-cased, "RET_"
    // added unless the name already begins with "RET").
    static std::string nomeRetorno(const std::string& path);

    // ---- lot totals (maintained by the item after-post rule)
    // Recomputes the lot list's TOTAL of the lot `key` (first 8 characters of LOTE) as the sum of
    // its items' TOTAL in the item table's current order, or every lot when `key` is null.
    // Incremental: only the lot of a posted item is summed again while the order stays the same.
    void recalculaLotes(const std::string* key);
    // While set, a stored item leaves its lot's total to one sum of every lot made at the end of
    // a long run of stores (SomaDosLotesAdiada holds it). The item table's after-post event stays in place:
    // more than the lot rule may listen there.
    void adiaSomaLotes(bool on) { somaLotesAdiada_ = on; }
    bool somaLotesAdiada() const { return somaLotesAdiada_; }
    // Positions cdsLotes on the row of `key`; false (no move) when there is none.
    bool posicionaLote(std::string_view key);
    // Lot key of an item's LOTE text (stored bytes).
    static std::string chaveLote(std::string_view lote);

    // ---- hooks for the rule layers
    // Attaches field rules and table events: runs at once on the program's own tables, and on
    // the scratch tables each load copies into.
    void addRuleInstaller(std::function<void(Proposta&)> install);
    // What AjustaModoFornecedor does (supplier mode and lot grouping); the post-load set-up runs
    // it with false and then, when the supplier record exists, with CODIF > 0.
    void setAjustaModoFornecedor(std::function<void(Proposta&, bool)> f) {
        ajustaModo_ = std::move(f);
    }
    // Called when the tables got new rows and the state changed (after a load or a save), so
    // that a window can mirror the state.
    std::function<void()> onRecarregado;
    // Called for every staged item and lot-item record copied in (record number, count), so
    // that a wait window can show the progress of a long load.
    std::function<void(int, int)> onProgresso;

    // Where the rules send their messages and questions.
    Dialogs& dialogs() { return desvio_ ? *desvio_ : dialogs_; }
    // While set, the rules' messages and questions go to `d` instead; null gives them back. A
    // recovery re-applies stored changes through the rules without asking the person again.
    void desviaDialogs(Dialogs* d) { desvio_ = d; }
    Clock& clock() { return clock_; }
    FileSystem& fileSystem() { return fs_; }

  private:
    friend class Ensaio;
    enum class Operacao { Nenhuma, Carga, Gravacao };
    // Marks an operation under way for as long as it lives.
    class Ocupacao {
      public:
        Ocupacao(Proposta& p, Operacao op);
        ~Ocupacao();
        Ocupacao(const Ocupacao&) = delete;
        Ocupacao& operator=(const Ocupacao&) = delete;

      private:
        Proposta& p_;
    };
    bool recusaSeOcupada();
    bool carrega(const std::string& path);
    bool confirmaPassos();
    void criaTabelas();
    void instalaRegras();
    void copiaArquivo(dataset::RowStore& staged);
    void ajustesPosCarga();
    bool verificaLotes();
    bool gravaRetorno(std::string& novoCaminho, std::shared_ptr<dataset::RowStore>& salvas);
    void reabre(std::shared_ptr<dataset::RowStore> rows);
    void assumeLinhas(std::shared_ptr<dataset::RowStore> rows);
    void abreLinhas(std::shared_ptr<dataset::RowStore> rows);

    // The header's nested cursors, found again only when the header gets new fields: the rules
    // ask for them at every store.
    dataset::Table& aninhada(int qual);
    uint64_t aninhadasGeracao_[3] = {};
    dataset::Table* aninhadas_[3] = {};

    Dialogs& dialogs_;
    Dialogs* desvio_ = nullptr;
    Clock& clock_;
    FileSystem& fs_;

    std::unique_ptr<dataset::Table> principal_;
    std::unique_ptr<dataset::Table> lotes_;
    std::unique_ptr<dataset::Table> clone_;
    std::vector<std::function<void(Proposta&)>> installers_;
    std::function<void(Proposta&, bool)> ajustaModo_;
    // The generation of the fields the rules were last attached to.
    uint64_t regrasItens_ = 0;
    uint64_t regrasItensDoLote_ = 0;

    Operacao operacao_ = Operacao::Nenhuma;
    bool carregando_ = false;
    bool somaLotesAdiada_ = false;
    int ensaios_ = 0;  // trials open (Ensaio::Alcance::Tudo)
    bool pendentesAntesDoEnsaio_ = false;
    bool precoPorItem_ = false;
    bool agrupamento_ = false;
    bool fornecedorConhecido_ = false;
    bool cotaReservada_ = false;
    std::string caminho_;
    std::string total_;

    // Lot-total cache: the item rows of each lot in the order they were summed, valid while the
    // item table keeps the order `lotOrder_`.
    struct LotCache;
    std::unique_ptr<LotCache> lotCache_;
};

// Sends a quotation's rule messages and questions to `d` for as long as it lives (a run of stores
// made for the person, whose messages are gathered and told once at the end).
class DialogosDesviados {
  public:
    DialogosDesviados(Proposta& p, Dialogs& d) : p_(p) { p_.desviaDialogs(&d); }
    ~DialogosDesviados() { p_.desviaDialogs(nullptr); }
    DialogosDesviados(const DialogosDesviados&) = delete;
    DialogosDesviados& operator=(const DialogosDesviados&) = delete;

  private:
    Proposta& p_;
};

// For as long as it lives, a stored item leaves its lot's total to one sum of every lot made by
// `soma` after the last store of a long run (an import, a replication, a recovered journal):
// summed again at every store, a lot of m items costs m sums of m totals. Only for runs in which
// no rule reads the lot list's total. Nested inside another, it leaves the sum to the outer one.
// Its end without `soma` (an exception on the way) only puts the switch back as it was.
class SomaDosLotesAdiada {
  public:
    explicit SomaDosLotesAdiada(Proposta& p) : p_(p), antes_(p.somaLotesAdiada()) {
        p_.adiaSomaLotes(true);
    }
    ~SomaDosLotesAdiada() { p_.adiaSomaLotes(antes_); }
    SomaDosLotesAdiada(const SomaDosLotesAdiada&) = delete;
    SomaDosLotesAdiada& operator=(const SomaDosLotesAdiada&) = delete;

    // Every lot summed, in the item table's current order, and the lot list on the current
    // item's lot, as after an item's store.
    void soma();

  private:
    Proposta& p_;
    bool antes_;
};

// A run of stores on the quotation's own tables that can be taken back: tried through every rule
// so that its outcome can be shown before the person keeps it (the spreadsheet import's preview),
// and tried again inside one for a part that the rules refuse halfway.
// While it lives, the first store of every row of the header, the supplier's record, the items,
// the lot items and the lot list keeps the row as it stood. `mantem` keeps what was stored, as if
// stored without it. `desfaz`, or its end without `mantem`, puts back the rows and their change
// statuses (so the close guard sees what it saw), the lot totals the core remembers, the current
// rows and the lot items' filter (only the rows and the lot totals when made `SoLinhas`, for a
// part tried inside another). Watchers of the tables hear of the begin and the end
// (dataset::TableObserver::savepointBegun/Ended): a journal of the person's changes holds what is
// stored meanwhile. Inserting or deleting rows, or merging a change log, is refused meanwhile.
// Must end before its quotation opens another file or goes.
class Ensaio {
  public:
    enum class Alcance { Tudo, SoLinhas };
    explicit Ensaio(Proposta& p, Alcance alcance = Alcance::Tudo);
    ~Ensaio();
    Ensaio(const Ensaio&) = delete;
    Ensaio& operator=(const Ensaio&) = delete;

    void mantem();
    void desfaz();
    // For a part made `SoLinhas`, in a run of parts tried one after another: keeps (`mantem`
    // true) or takes back what was stored since it began, as `mantem`/`desfaz` do, and begins
    // again at once, as a new part would. Not for a whole trial (std::logic_error).
    void recomeca(bool mantem);
    // Still open: neither kept nor taken back (also not by a trial begun before it that ended
    // first, which takes back those begun after it).
    bool aberto() const { return savepoint_.open(); }

  private:
    struct Posicao {
        dataset::Table* tabela;
        const dataset::Row* linha;
    };
    Proposta& p_;
    dataset::Savepoint savepoint_;
    const dataset::RowStore* itens_;  // the item rows it began on
    Posicao posicoes_[4] = {};
    std::string filtroLote_;
    bool loteFiltrado_ = false;
    Alcance alcance_;
    bool aberto_ = true;
    void termina();
};

}  // namespace quotation
