#pragma once
// The spreadsheet round trip in the main window: the "P&lanilha" button beside "&Imprimir", with
// "Exportar planilha" and "Importar planilha", and the preview the import shows before anything
// changes (what changes, old and new; the rows that will not be imported and why), with
// "Confirmar" and "Cancelar".

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace planilha {
struct Previa;
}

namespace app {

class DialogoPreviaPlanilha : public QDialog {
    Q_OBJECT
  public:
    // `arquivo` is the spreadsheet's name as shown; `temAlteracoes` whether confirming changes
    // anything (Confirmar is offered only then). `previa` must outlive the dialog.
    DialogoPreviaPlanilha(const planilha::Previa& previa, const QString& arquivo,
                          bool temAlteracoes, QWidget* parent = nullptr);

    QLabel* lbResumo = nullptr;
    QLabel* lbAviso = nullptr;
    QTreeWidget* lista = nullptr;
    QPushButton* BtnConfirmar = nullptr;
    QPushButton* BtnCancelar = nullptr;
};

}  // namespace app
