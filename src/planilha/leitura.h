#pragma once
// What the readers of the three forms share: the cells kept, under the limits.

#include <exception>
#include <string_view>

#include "planilha/planilha.h"

namespace planilha {

// The number a spreadsheet saved, written as C writes it ("12", "-3.25", "1.5E-3"): true when the
// whole of `texto` is one and it is finite. The same value std::from_chars gives, found without it
// for the short decimals most cells hold.
bool numeroSalvo(std::string_view texto, double& v);

// A row came that a Recorte cannot take (before one already read, or written again): the file is
// read again, every cell of it.
struct RecorteDesfeito {};

// Reads with `le(ouvinte, recorte)`, and once more with neither when the recorte comes undone
// (the listener has given up by then: it hears nothing of the second reading).
template <class Le>
Pasta comRecorte(const Le& le, OuvinteDeLinhas* ouvinte, Recorte* recorte) {
    if (!recorte) return le(ouvinte, nullptr);
    try {
        return le(ouvinte, recorte);
    } catch (const RecorteDesfeito&) {
        return le(nullptr, nullptr);
    }
}

// Puts cells into sheets and counts them against kMaxCelulas over the whole file; tells `ouvinte`
// (when there is one) each row once it is final, and `recorte` (when there is one) each row read
// with every cell.
class Limite {
  public:
    explicit Limite(OuvinteDeLinhas* ouvinte = nullptr, Recorte* recorte = nullptr)
        : ouvinte_(ouvinte), recorte_(recorte) {}
    // The sheet `folha`, at `indice` of the Pasta, begins: the rows stored next are its rows.
    void comecaFolha(size_t indice, const Folha& folha);
    // Before row `linha` of the sheet is read: the columns of it to keep (null: every one). Throws
    // RecorteDesfeito when the recorte cannot take that row.
    const Colunas* colunas(size_t linha) {
        if (!recorte_) return nullptr;
        if (linha < proximaLida_) throw RecorteDesfeito();
        proximaLida_ = linha + 1;
        return mascara_ = recorte_->colunas(linha);
    }
    // Stores the row `celulas` (by column, empty ones skipped) as row `linha`, taking its cells
    // (a new row takes the buffer itself); `celulas` is left empty with room for as many. Cells
    // already in that row stay unless replaced.
    void guardaLinha(Folha& folha, size_t linha, std::vector<Celula>& celulas);
    // Stores `vezes` copies of the row `celulas` from row `linha` on; the count is checked before
    // anything is allocated.
    void guardaLinhas(Folha& folha, size_t linha, size_t vezes, const std::vector<Celula>& celulas);

  private:
    void conta(size_t n);
    // Whether the rows from `linha` on can be told: rows told are never written again.
    bool emOrdem(size_t linha);
    // The listener stops reading what it was told, and is told nothing more.
    void paraDeDizer();
    // Tells the recorte the row just stored, when it was read with every cell.
    void lida(size_t linha, std::span<const Celula> celulas) {
        if (recorte_ && !mascara_) recorte_->lida(linha, celulas);
    }
    size_t celulas_ = 0;
    OuvinteDeLinhas* ouvinte_;
    size_t proxima_ = 0;  // the rows of the sheet before this one have been told or passed
    Recorte* recorte_;
    const Colunas* mascara_ = nullptr;  // of the row being read
    size_t proximaLida_ = 0;            // the rows of the sheet before this one have been read
};

// Whether a cell repeated over the columns [de, ate) is kept.
inline bool guardada(const Colunas* colunas, size_t de, size_t ate) {
    if (!colunas) return true;
    for (size_t c = de; c < ate && c < kMaxColunas; ++c)
        if (colunas->test(c)) return true;
    return false;
}

// Stops the listener of a read before the cells it heard go, when the read ends in an error:
// declared right after the Pasta the cells are read into.
class DesisteSeFalhar {
  public:
    explicit DesisteSeFalhar(OuvinteDeLinhas* ouvinte) : ouvinte_(ouvinte) {}
    ~DesisteSeFalhar() {
        if (ouvinte_ && std::uncaught_exceptions() > excecoes_) ouvinte_->desiste();
    }
    DesisteSeFalhar(const DesisteSeFalhar&) = delete;
    DesisteSeFalhar& operator=(const DesisteSeFalhar&) = delete;

  private:
    OuvinteDeLinhas* ouvinte_;
    int excecoes_ = std::uncaught_exceptions();
};

}  // namespace planilha
