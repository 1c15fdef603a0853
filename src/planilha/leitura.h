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

// Puts cells into sheets and counts them against kMaxCelulas over the whole file; tells `ouvinte`
// (when there is one) each row once it is final.
class Limite {
  public:
    explicit Limite(OuvinteDeLinhas* ouvinte = nullptr) : ouvinte_(ouvinte) {}
    // The sheet `folha`, at `indice` of the Pasta, begins: the rows stored next are its rows.
    void comecaFolha(size_t indice, const Folha& folha);
    // Stores `celula` at (linha, coluna) of `folha`; both within kMaxLinhas and kMaxColunas.
    void guarda(Folha& folha, size_t linha, size_t coluna, Celula celula);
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
    size_t celulas_ = 0;
    OuvinteDeLinhas* ouvinte_;
    size_t proxima_ = 0;  // the rows of the sheet before this one have been told or passed
};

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
