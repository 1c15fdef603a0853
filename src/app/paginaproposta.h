#pragma once
// The proposal page `tsProposta`: the terms of the written proposal (validity, delivery, payment),
// who filled it in and when, and the minimum billing amount, all in the supplier record. The
// print's place-and-date line takes the fill date as it is typed here.

#include <QLabel>
#include <QWidget>

#include "app/dbedit.h"
#include "controls/edbdate.h"

namespace app {

class TFPrincipal;
class EditCodigoKeyDown;

class PaginaProposta : public QWidget {
    Q_OBJECT
  public:
    PaginaProposta(TFPrincipal& janela, EditCodigoKeyDown& teclas, QWidget* parent = nullptr);

    DBEdit* edValidadeProposta = nullptr;                    // VALIDADE_PROPOSTA
    DBEdit* edPrazoEntrega = nullptr;                        // PRAZO_ENTREGA
    DBEdit* edCondicaoEntrega = nullptr;                     // CODICAO_ENTREGA
    DBEdit* edPrazoPagamento = nullptr;                      // PRAZO_PAG
    controls::TEvDBDateEdit* edDataPreenchimento = nullptr;  // DTPREENCHE
    DBEdit* edResponsavel = nullptr;                         // RESPREENCHE
    DBEdit* edFaturamentoMinimo = nullptr;                   // FATU_MINIMO

    // Every control in tab order.
    QList<QWidget*> controles() const;

  protected:
    // tsPropostaShow: the validity edit takes the focus when it can be typed in.
    void showEvent(QShowEvent* event) override;

  private:
    DBEdit* campo(const QString& rotulo, const char* field, int y, bool maiusculas);

    TFPrincipal& janela_;
};

}  // namespace app
