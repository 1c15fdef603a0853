#pragma once
// The rows of the items and lot-items sheets as the import reads them: the sheet found by its
// title row, each column by its title, each row's item number and what it fills, ready to be
// typed, or why a cell cannot be.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
};

// Finds the items sheet (the one named as exported, or the first whose title row has "Item") and
// the lot-items sheet (named as exported, or the first with "Item do Lote"), and reads their rows.
// Throws ErroPlanilha when no sheet has an "Item" column or none has a column this quotation
// takes.
Leitura leFolhas(const Pasta& pasta, quotation::Proposta& p);

// A number cell's value rounded to 15 significant digits, as the spreadsheet program shows it
// (arredonda15), without writing it out and reading it back when it is already such a number (a
// price with a few decimals, as nearly every cell is).
double arredondaCelula(double v);

// "Linha 9" in the items sheet, "Itens dos lotes, linha 9" in the lot-items sheet.
std::string rotuloLinha(bool itensDoLote, size_t linha);

}  // namespace planilha
