#pragma once
// The registration page `tsFor`: the supplier record of the quotation in edits, the CNPJ typed
// under a mask and checked when it is left, and the two supplier modes as the page shows them (a
// known supplier's code, CNPJ, state registration and company name are locked).

#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "app/dbedit.h"

namespace app {

class TFPrincipal;
class EditCodigoKeyDown;

class PaginaFornecedor : public QWidget {
    Q_OBJECT
  public:
    PaginaFornecedor(TFPrincipal& janela, EditCodigoKeyDown& teclas, QWidget* parent = nullptr);

    QLabel* lbCodigo = nullptr;
    DBEdit* EditCodigo = nullptr;  // CODIF
    DBEdit* EditCNPJ = nullptr;    // INSMF
    DBEdit* EditInscEstadual = nullptr;
    DBEdit* EditNome = nullptr;
    DBEdit* EditContato = nullptr;
    DBEdit* EditEndereco = nullptr;
    DBEdit* EditComplemento = nullptr;
    DBEdit* EditCEP = nullptr;
    DBEdit* EditCidade = nullptr;
    DBEdit* EditUF = nullptr;
    DBEdit* EditTelefone = nullptr;
    DBEdit* EditEmail = nullptr;
    DBEdit* EditFax = nullptr;
    DBEdit* EditSite = nullptr;
    QGroupBox* gbDadosBancarios = nullptr;
    DBEdit* EditBanco = nullptr;
    DBEdit* EditAgencia = nullptr;
    DBEdit* EditConta = nullptr;

    // Every edit in tab order.
    QList<DBEdit*> edits() const;

    // The page's part of the window's AjustaModoFornecedor: the code shown for a known supplier
    // only; the identity edits locked (read-only, no tab stop, menu colour) for a known supplier,
    // open to typing (tab stop, window colour) for a new one.
    void ajustaModo(bool conhecido);

    // The CNPJ edit entered: the stored number offered bare, under the typing mask.
    void EditCNPJEnter(DBEdit& edit);
    // The CNPJ edit left: a valid number is formatted NN.NNN.NNN/NNNN-NN; anything else is refused
    // with "CNPJ Inválido !!!", emptied, and the focus stays in the edit.
    void EditCNPJExit(DBEdit& edit);

  protected:
    // tsForShow: the CNPJ edit takes the focus when it can be typed in, else the Contato edit.
    void showEvent(QShowEvent* event) override;

  private:
    DBEdit* campo(const QString& rotulo, const char* field, int x, int y, int largura,
                  DBEdit::Caixa caixa, QWidget* parent);
    void removeMascara(DBEdit& edit);

    TFPrincipal& janela_;
};

}  // namespace app
