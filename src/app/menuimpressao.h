#pragma once
// The print menu `PopupMenu1` of "&Imprimir": the four layouts, each printed through the report
// engine into the preview, and the "Alterar Layout" entries, offered only where "quindor9" lies
// beside the program. Which entries show follows the last load (per-item lot pricing).

#include <QAction>
#include <QMenu>
#include <functional>
#include <memory>

#include "app/impressora.h"
#include "printing/printflow.h"  // the types a destination receives; nothing here calls the engine
#include "quotation/proposta.h"

class QPushButton;

namespace app {

class MenuImpressao : public QObject {
    Q_OBJECT
  public:
    // `pastaPrograma`: the program's folder, where "quindor9" and the layout templates are
    // looked for.
    MenuImpressao(quotation::Proposta& p, QWidget* janela, const QString& pastaPrograma);
    ~MenuImpressao() override;

    QMenu* PopupMenu1 = nullptr;
    QAction* entrada[4] = {};  // "1. Usando o Cabeçalho do Cliente" ... "4. ..."
    QAction* separadorLoteItens = nullptr;
    QAction* separadorAlterar = nullptr;
    QAction* alterarLayout[4] = {};  // "Alterar Layout 1" ... "Alterar Layout 4"

    // When the window is first shown: the customisation entries with "quindor9" beside the
    // program.
    void mostraAlterarLayout(bool visivel);
    // After a load: entries 3 and 4 (and their separator) with per-item lot pricing; the
    // customisation entries 3 and 4 with them when customisation is offered at all.
    void ajustaPosCarga(bool precoPorItem);
    // The supplier mode as the layouts show it (title and supplier code of layouts 1 and 2).
    void ajustaModoFornecedor(bool conhecido);

    // BtnImprimirClick: the menu under the button's bottom-left corner.
    void abreSob(QPushButton* botao);
    // Prints layout n (1 to 4) into the preview, with its template file when there is one. The
    // item table comes back to the row it was on.
    void imprime(int n);
    // "Alterar Layout n": the template loaded, the designer, then "Deseja salvar as alterações
    // realizadas?". The design stays in memory for the run whatever the answer; Yes writes it.
    void alteraLayout(int n);

    // Where the laid-out report goes: the preview window when empty; tests record it.
    DestinoImpressao preview;
    // The place and date of the place-and-date line: the registration's city and the proposal's
    // fill date, read from the supplier record unless the pages supply what is typed in them.
    std::function<QString()> cidade;
    std::function<int32_t()> dataPreenchimento;
    // Runs the designer on layout n and returns the layout as designed; the designer window,
    // modal, when empty.
    DesenhoLayout desenhaLayout;

  private:
    // The print side, made at the first print or layout change.
    Impressora& impressora();

    quotation::Proposta& p_;
    QWidget* janela_;
    std::unique_ptr<Impressora> impressora_;
    QString pastaPrograma_;
    ModoFornecedor modo_;
};

}  // namespace app
