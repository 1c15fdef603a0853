#pragma once
// Importing a filled spreadsheet into the open quotation. Working out what it changes tries the
// rows once, through every rule, on the quotation's own tables: each value assigned through its
// field as if typed, each row stored through its guards, the whole kept as a trial that can be
// taken back (quotation::Ensaio). Its preview says what will change (old and new values), which
// rows match no item, which cells are no numbers, which items come twice, and which rows the
// rules would refuse. Applying it keeps the trial as one change, unsaved like typed ones (the
// close guard asks, the recovery journal records it then); dropping the plan without applying it
// puts every row back as it was. Until then the trial is no pending change and the tables'
// controls stay quiet, so the window shows what is stored.
//
// Rows are matched by the item number ("Item", the item's ITEMORC), and the lot items by the item
// of their lot and their own number ("Item do Lote", ITEM), never by position. An empty cell
// changes nothing (a typed price is never lost to a blank); to clear a price, type 0.
// Questions a guard would ask (the brand question) are not asked: such rows are listed as refused
// and stay as they are, as they would after a No.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "planilha/planilha.h"
#include "quotation/proposta.h"

namespace planilha {

// One value that changes. The values are shown as the grid shows them ("" for none), worked out
// only when asked for: a preview of many thousand rows is mostly never looked at row by row.
// `campo` belongs to the open quotation's tables: a preview is read while that quotation is open.
struct Mudanca {
    std::string item;    // "Item 12", "Item 12, item do lote 3"
    std::string coluna;  // the column's title
    const dataset::FieldDef* campo = nullptr;
    dataset::Value valorAntes;
    dataset::Value valorDepois;

    std::string antes() const;
    std::string depois() const;
};

// The changes a preview lists, in the grid's order. Units tried in another order (as the sheet's
// rows came) leave their changes where the trial wrote them, and the list goes through their
// places in the grid's order: put in order, tens of thousands of changes would each be moved once
// more while the person waits for the preview.
class Mudancas {
  public:
    class Iterador {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Mudanca;
        using difference_type = std::ptrdiff_t;
        using pointer = const Mudanca*;
        using reference = const Mudanca&;

        Iterador() = default;
        const Mudanca& operator*() const { return (*lista_)[i_]; }
        const Mudanca* operator->() const { return &(*lista_)[i_]; }
        Iterador& operator++() {
            ++i_;
            return *this;
        }
        Iterador operator++(int) {
            Iterador antes = *this;
            ++i_;
            return antes;
        }
        bool operator==(const Iterador& o) const { return i_ == o.i_; }

      private:
        friend class Mudancas;
        Iterador(const Mudancas* lista, size_t i) : lista_(lista), i_(i) {}
        const Mudancas* lista_ = nullptr;
        size_t i_ = 0;
    };

    bool empty() const { return itens_.empty(); }
    size_t size() const { return itens_.size(); }
    const Mudanca& operator[](size_t i) const {
        return ordem_.empty() ? itens_[i] : itens_[ordem_[i]];
    }
    Iterador begin() const { return {this, 0}; }
    Iterador end() const { return {this, itens_.size()}; }

    void reserve(size_t n) {
        itens_.reserve(n);
        if (!ordem_.empty()) ordem_.reserve(n);
    }
    // A change listed last.
    Mudanca& emplace_back() {
        if (!ordem_.empty()) ordem_.push_back(static_cast<uint32_t>(itens_.size()));
        return itens_.emplace_back();
    }
    void push_back(Mudanca m) { emplace_back() = std::move(m); }
    // Lists the changes made so far in the order of their places `ordem` (each place once;
    // empty: the order they were made in).
    void ordena(std::vector<uint32_t> ordem);

  private:
    std::vector<Mudanca> itens_;
    std::vector<uint32_t> ordem_;  // places in itens_, in the order listed; empty: itens_'s own
};

struct Previa {
    std::string folhaItens;        // the sheet the items were read from ("" when none)
    std::string folhaItensDoLote;  // the sheet the lot items were read from ("" when none)
    int linhasLidas = 0;           // rows with an item number and something filled
    int itensAlterados = 0;        // item rows that change (a lot with its items counts once)
    int semAlteracao = 0;          // rows that hold what the quotation holds already
    Mudancas mudancas;
    // Each list holds whole sentences, "Linha 9: ...", in the order of the sheet.
    std::vector<std::string> naoEncontrados;  // no such item (or no item number)
    std::vector<std::string> naoNumericos;    // cells that are no numbers, formulas without value
    std::vector<std::string> duplicados;      // items filled in more than one row
    std::vector<std::string> divergentes;     // the row's product code is not the item's
    std::vector<std::string> recusados;       // rows the rules would refuse, with their message
    std::vector<std::string> avisos;          // what the rules would tell while storing a row
    std::vector<std::string> ignorados;       // columns and sheets this quotation does not take

    // Something the person should look at before confirming (rows that will not be imported).
    bool temProblemas() const {
        return !naoEncontrados.empty() || !naoNumericos.empty() || !duplicados.empty() ||
               !divergentes.empty() || !recusados.empty();
    }
};

class Antecipacao;

class Importacao {
  public:
    // Works out what `pasta` changes in `p`'s open quotation, trying it on `p`'s tables (a row still
    // being typed in is stored first, and may be refused by its guards with dataset::Abort, as a
    // confirmation would). Throws ErroPlanilha when the spreadsheet cannot be taken at all (no
    // "Item" column, no column this quotation takes). The plan must go before `p` opens another
    // file or goes itself; when it goes unapplied, `p` is as it was before.
    Importacao(quotation::Proposta& p, const Pasta& pasta);
    ~Importacao();
    Importacao(Importacao&&) noexcept;
    Importacao& operator=(Importacao&&) noexcept;

    const Previa& previa() const { return previa_; }
    // Whether applying changes anything.
    bool temAlteracoes() const;
    // Whether the items sheet was matched while the file was still being read.
    bool casadaEnquantoLida() const { return casadaEnquantoLida_; }
    // Whether its units were tried while the file was still being read (and kept).
    bool ensaiadaEnquantoLida() const { return ensaiadaEnquantoLida_; }

    // Keeps the trial (the rules' messages, told in the preview, are not shown again); the item
    // table is on the row it was on. Returns the number of item rows changed, 0 once kept. Throws
    // ErroPlanilha when the quotation is no longer the one the plan was made for.
    int aplica(quotation::Proposta& p) const;

    struct Plano;

  private:
    friend Importacao importaPlanilha(quotation::Proposta& p, const std::string& caminho,
                                      bool emParalelo);
    // With the items sheet already matched while the file was read, when `antecipacao` has it;
    // `descartavel` (when not null): `pasta` itself, freed with the plan's other leftovers.
    Importacao(quotation::Proposta& p, const Pasta& pasta, Antecipacao* antecipacao,
               Pasta* descartavel);
    std::unique_ptr<Plano> plano_;
    Previa previa_;
    bool casadaEnquantoLida_ = false;
    bool ensaiadaEnquantoLida_ = false;
};

// Reads the file at `caminho` through `p`'s file system and plans its import. A file that cannot
// be taken ends in ErroPlanilha with a message that names it. With `emParalelo`, the items sheet
// of an .xlsx or .ods is matched with the quotation on another core while the file is still
// being read (when no row is being typed and a thread can be had), and where the order the units
// are tried in cannot matter and another core looks free, the file is read on another core while
// this thread matches the rows and tries each unit as it comes; without, only once the file is
// read. The plan is the same either way.
Importacao importaPlanilha(quotation::Proposta& p, const std::string& caminho,
                           bool emParalelo = true);

// Where tests reach into the matching of an .xlsx or .ods while it is read; null in the program.
// `casou` runs on the matching thread after each row it matched, with the flag that asks it to
// stop; `antesDeParar` on the reading thread once the file is read, before it asks that.
// `ensaioDepoisDaLeitura` keeps the units from being tried while the file is read: they are
// tried in the grid's order once it is read, with the rows matched on a thread of their own.
// Where they are tried while it is read, `lida` runs on the reading thread before each row of the
// items sheet is handed over (its 0-based number), and `ensaiou` on the thread that tries them
// after each unit. `carga` gives the machine's load the import decides by (null: the system's
// one-minute load average); they are tried while the file is read only when another core looks
// free.
struct GanchosDaAntecipacao {
    void (*casou)(const std::atomic<bool>& parar) = nullptr;
    void (*antesDeParar)() = nullptr;
    bool ensaioDepoisDaLeitura = false;
    void (*lida)(size_t linha) = nullptr;
    void (*ensaiou)() = nullptr;
    double (*carga)() = nullptr;
};
extern GanchosDaAntecipacao ganchosDaAntecipacao;

// The preview as lines of text (for prendal-cli), in the order the window lists it.
std::string textoPrevia(const Previa& previa);

}  // namespace planilha
