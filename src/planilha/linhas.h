#pragma once
// The rows of the items and lot-items sheets as the import reads them: the sheet found by its
// title row, each column by its title, each row's item number and what it fills, ready to be
// typed, or why a cell cannot be.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "planilha/colunas.h"
#include "planilha/planilha.h"
#include "quotation/proposta.h"

namespace planilha {

// A column the sheet fills: the field and the column's title (for the messages).
struct ColunaLida {
    std::string campo;
    std::string titulo;
};

// A value to assign to a field as if typed, in the column `coluna` of its sheet's `colunas`.
struct ValorLido {
    size_t coluna = 0;
    bool texto = false;
    double numero = 0;
    std::string utf8;
};

struct LinhaLida {
    size_t linha = 0;  // as the spreadsheet program numbers it (1 is the first row)
    std::optional<int64_t> item;
    std::string itemTexto;  // the Item cell as written, when it is no item number
    std::optional<int64_t> itemDoLote;
    std::string itemDoLoteTexto;
    std::string lote;    // the "Lote" cell (to tell apart items of one number)
    std::string codigo;  // the "Código" cell, to check against the item's
    // Its values, valores[primeiroValor, primeiroValor + quantosValores) of its sheet: one array
    // for the whole sheet, not one per row.
    size_t primeiroValor = 0;
    size_t quantosValores = 0;
    std::vector<std::string> problemas;  // cells that cannot be typed, as the preview says it
};

struct FolhaLida {
    std::string nome;
    bool temLote = false;    // the sheet has a "Lote" column
    bool temCodigo = false;  // and a "Código" column
    std::vector<ColunaLida> colunas;
    std::vector<ValorLido> valores;
    std::vector<LinhaLida> linhas;

    std::span<const ValorLido> valoresDe(const LinhaLida& l) const {
        return {valores.data() + l.primeiroValor, l.quantosValores};
    }
};

struct Leitura {
    std::optional<FolhaLida> itens;
    std::optional<FolhaLida> itensDoLote;
    std::vector<std::string> ignorados;
    // The items sheet is the one read while the file was read (FolhaAntecipada).
    bool itensAntecipados = false;
};

// Rows looked at for the title row: the first of them with a cell reading "Item".
inline constexpr size_t kLinhasDeTitulo = 50;
bool ehLinhaDeTitulo(std::span<const Celula> celulas);
// Whether a title row is the lot-items sheet's (it has "Item do Lote").
bool ehTituloDoLote(std::span<const Celula> titulo);

// The title row of a sheet whose rows come one at a time, in ascending order, by the same rule.
class ProcuraTitulo {
  public:
    // A sheet begins.
    void folha() { procurando_ = true; }
    // Whether the title row may still be row `linha` or one after it.
    bool procura(size_t linha) {
        if (linha >= kLinhasDeTitulo) procurando_ = false;
        return procurando_;
    }
    // Whether row `linha` is the title row; no row is once it has come.
    bool ehTitulo(size_t linha, std::span<const Celula> celulas) {
        if (!procura(linha) || !ehLinhaDeTitulo(celulas)) return false;
        procurando_ = false;
        return true;
    }

  private:
    bool procurando_ = true;
};

// The rows of a sheet read one at a time, in the sheet's order, as its reader gives them: what
// leFolhas makes of them, made while the rest of the file is still being read.
class LinhasDaFolha {
  public:
    // `titulo`: the sheet's title row; `colunas`: the columns of its kind of sheet.
    LinhasDaFolha(std::string nome, std::span<const Celula> titulo, bool deLote,
                  const std::vector<ColunaPlanilha>& colunas, char decimal);
    struct Papeis;
    // With the title row's columns already worked out.
    LinhasDaFolha(std::string nome, std::unique_ptr<Papeis> papeis, bool deLote, char decimal);
    ~LinhasDaFolha();
    LinhasDaFolha(LinhasDaFolha&&) noexcept;
    LinhasDaFolha& operator=(LinhasDaFolha&&) noexcept;

    // The sheet's row `r` (0-based, past the title row): true when it is a row of the import,
    // then the last of lidas().linhas.
    bool linha(size_t r, std::span<const Celula> celulas);
    FolhaLida& lidas() { return lidas_; }
    // Room for `linhas` rows at once, so that the rows read are never moved while more come.
    void reserva(size_t linhas);

  private:
    std::unique_ptr<Papeis> papeis_;
    bool deLote_;
    char decimal_;
    FolhaLida lidas_;
};

// What the import reads of each sheet: every cell of the rows up to the sheet's title row, then
// only the columns that title row gives a part (leFolhas reads no other); of a sheet without a
// title row among its first kLinhasDeTitulo rows, nothing past them.
class RecorteDaImportacao final : public Recorte {
  public:
    explicit RecorteDaImportacao(quotation::Proposta& p);
    void folha() override;
    const Colunas* colunas(size_t linha) override;
    void lida(size_t linha, std::span<const Celula> celulas) override;

  private:
    const std::vector<ColunaPlanilha> itens_, lote_;
    ProcuraTitulo titulo_;
    Colunas usadas_;  // past the title row; none when the sheet has none
};

// The items sheet as read while the file was read: where it is in the Pasta, its title row, and
// its rows.
struct FolhaAntecipada {
    size_t folha = 0;
    size_t titulo = 0;
    FolhaLida lida;
};

// Finds the items sheet (the one named as exported, or the first whose title row has "Item") and
// the lot-items sheet (named as exported, or the first with "Item do Lote"), and reads their rows.
// When the items sheet is `antecipada`'s, its rows are taken from there (moved) instead of read
// again. Throws ErroPlanilha when no sheet has an "Item" column or none has a column this
// quotation takes.
Leitura leFolhas(const Pasta& pasta, quotation::Proposta& p,
                 FolhaAntecipada* antecipada = nullptr);

// A number cell's value rounded to 15 significant digits, as the spreadsheet program shows it
// (arredonda15), without writing it out and reading it back when it is already such a number (a
// price with a few decimals, as nearly every cell is).
double arredondaCelula(double v);

// "Linha 9" in the items sheet, "Itens dos lotes, linha 9" in the lot-items sheet.
std::string rotuloLinha(bool itensDoLote, size_t linha);

}  // namespace planilha
