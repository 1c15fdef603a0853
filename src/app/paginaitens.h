#pragma once
// The items page `tsItem`: the per-item lot hint, the lot panel following the current item, the
// item grid `GridEmpenho` and, under a splitter, the item's detailed description. The grid's
// columns come from the column plan of the pricing layer; this page turns the plan into grid
// columns, paints reserved-quota rows and reports the double click that opens the lot window.

#include <QLabel>
#include <QSplitter>
#include <QWidget>

#include "app/dbcontroles.h"
#include "controls/veltdbgridconsulta.h"
#include "pricing/gradeitens.h"
#include "quotation/proposta.h"

namespace app {

// Width of a grid column given none of its own: the field's display width in digits of the
// grid's font, or the title when that is wider.
int larguraPadraoColuna(const controls::DBGrid& grid, dataset::Table& table,
                        const std::string& campo, const QString& titulo);

// Writes what is typed in the grid's open cell editor to its row, as leaving the cell would (a
// close, a confirmation or a print must not lose it).
void gravaEdicaoAberta(controls::DBGrid& grid);

class PaginaItens : public QWidget {
    Q_OBJECT
  public:
    PaginaItens(quotation::Proposta& p, QWidget* parent = nullptr);
    ~PaginaItens() override;

    QLabel* pnLancarLoteItens = nullptr;  // "Clique 2x no Lote, para lançar os valores por item"
    QWidget* pnLote = nullptr;            // 0 or 40 pixels high
    DBTexto* txLote = nullptr;            // the item's LOTE
    DBTexto* txVaToLote = nullptr;        // the item's VATOLOTE
    DBTexto* txTotalLote = nullptr;       // the lot list's TOTAL of the current lot
    controls::TVELTDBGridConsulta* GridEmpenho = nullptr;
    QSplitter* splitter = nullptr;
    DBMemo* DBMemo2 = nullptr;  // the item's DESCRICAO_DETALHADA

    const pricing::PlanoGrade& plano() const { return plano_; }
    // The column steps of the post-load set-up, and the hint panel.
    void ajustaPosCarga();
    // Lot grouping in force shows the lot panel (40 pixels), otherwise it is collapsed.
    void setAlturaPnLote(int altura);
    int alturaPnLote() const { return alturaLote_; }

    // Writes what is typed in the grid's open cell editor to its row, as leaving the cell would
    // (a close, a confirmation or a print must not lose it).
    void gravaEdicaoAberta();

    // Reserved-quota rows were painted while the legend was hidden: the window shows it.
    std::function<void()> aoPintarCotaReservada;

  signals:
    // A double click on the grid while lots are priced item by item (the lot window opens).
    void lotePorItemPedido();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void aplicaPlano();
    void GridEmpenhoDrawColumnCell(controls::DBGrid& grid, controls::CellCanvas& canvas);
    int larguraPadrao(const pricing::ColunaItem& c) const;

    quotation::Proposta& p_;
    pricing::PlanoGrade plano_;
    int alturaLote_ = 0;
};

}  // namespace app
