#pragma once
// The lot window TfrmLicPropostaItem ("Itens do Lote"): where the supplier types the unit price of
// every item of one lot when the lots are priced item by item. It shows the main window's tables
// (the supplier, the item row that stands for the lot, the lot items the filter leaves), keeps the
// lot items' change log as the confirmation point, and is created at the first double click and
// shown modally from then on. What OK does to the item row is the core's (pricing/lotes.h).

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>

#include "app/dbcontroles.h"
#include "controls/veltdbgriduso.h"
#include "quotation/proposta.h"

namespace app {

class PainelTitulo;

// The lot total TOTAL_LOTE of the lot-item table ("#,0.00"), empty when the filter leaves no
// priced lot item; it follows every stored lot item while it is shown.
class DBTotalLote : public QLabel, private dataset::TableObserver {
    Q_OBJECT
  public:
    DBTotalLote(dataset::Table& itensDoLote, QWidget* parent = nullptr);
    ~DBTotalLote() override;
    void atualiza();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void tableReset(dataset::Table&) override { atualiza(); }
    void rowInserted(dataset::Table&, int) override { atualiza(); }
    void rowRemoved(dataset::Table&, int) override { atualiza(); }
    void rowChanged(dataset::Table&, int, int) override { atualiza(); }
    void tableDestroyed(dataset::Table&) override { table_ = nullptr; }

    dataset::Table* table_;
};

class TfrmLicPropostaItem : public QDialog {
    Q_OBJECT
  public:
    // Messages and the brand check's focus go through `dialogs` (the main window's).
    TfrmLicPropostaItem(quotation::Proposta& p, quotation::Dialogs& dialogs,
                        QWidget* parent = nullptr);
    ~TfrmLicPropostaItem() override;

    PainelTitulo* PnTitulo = nullptr;
    QFrame* pnFor = nullptr;
    DBTexto* txFornecedor = nullptr;  // the supplier's NOME
    QFrame* pnTotal = nullptr;
    DBTotalLote* txTotalLote = nullptr;
    QFrame* pnLote = nullptr;
    DBTexto* txLote = nullptr;  // the item row's DESCRICAO
    controls::TVELTDBGridUso* gridItem = nullptr;
    QSplitter* splitter = nullptr;
    DBMemo* DBMemo1 = nullptr;  // the lot item's DESCRICAO_DETALHADA
    QFrame* PnConf = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Stores the lot item being typed in (its brand check may refuse: the window stays) and
    // closes with the OK result.
    void BtnOkClick();
    // Makes the lot items' changes final: a later Cancel no longer undoes them. The double click
    // calls it once the item row has taken the lot's total (or refused it by its own check), so
    // that prices confirmed on a row that cannot take them still count as unsaved.
    void confirmaItensDoLote();
    // Drops what was typed since the last OK, deleted lot items included, and closes with the
    // Cancel result.
    void BtnCancelClick();

  protected:
    // The grid takes the keyboard on the unit price of the first lot item.
    void showEvent(QShowEvent* event) override;
    // FormClose, on a close by the title bar: a lot item being typed in is stored (a refusal
    // keeps the window open); the result is not OK.
    void closeEvent(QCloseEvent* event) override;
    // Esc that no control wanted presses Cancelar.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void montaJanela();
    QFrame* faixa(int altura);
    void montaGrade();
    void gridItemColEnter();

    quotation::Proposta& p_;
    quotation::Dialogs& dialogs_;
};

}  // namespace app

using app::TfrmLicPropostaItem;
