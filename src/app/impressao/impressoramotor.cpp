// The print side on the report engine: the module the program loads at its first print, and the
// same code linked into `prendal_app`. The four layouts, their template files, the preview and
// "Alterar Layout n" with the layout designer.
#include <QDir>

#include "app/impressora.h"
#include "printing/designer/layoutdesigner.h"
#include "printing/printflow.h"
#include "printing/proposallayouts.h"
#include "printing/reportpreview.h"
#include "printing/templatestore.h"
#include "quotation/dialogs.h"

namespace app {

namespace {

const char* const kPerguntaSalvar = "Deseja salvar as alterações realizadas?";

class ImpressoraMotor : public Impressora {
  public:
    void usaModelos(const ModelosImpressao& modelos) override { modelos_ = modelos; }

    void imprime(const PedidoImpressao& pedido) override {
        printing::PrintFlow flow(
            relatorios(pedido.modo),
            {pedido.principal, pedido.fornec, pedido.itens, pedido.itensDoLote},
            pedido.destino && *pedido.destino ? *pedido.destino
                                              : printing::previewInWindow(pedido.janela));
        flow.setTemplateLoader(
            [this](int n, printing::ProposalReports& r) { return modelos().load(n, r); });
        flow.printLayout(pedido.layout, pedido.cidade, pedido.dataPreenchimento, pedido.hoje);
    }

    void alteraLayout(int n, const ModoFornecedor& modo, const DesenhoLayout* desenho,
                      quotation::Dialogs& dialogs, QWidget* janela) override {
        printing::ProposalReports& r = relatorios(modo);
        // A template that cannot be used stops here: the designer does not open on something
        // else.
        modelos().load(n, r);
        std::unique_ptr<printing::Report> desenhado;
        if (desenho && *desenho) {
            desenhado = (*desenho)(n, r.layout(n));
        } else {
            printing::designer::LayoutDesigner d(
                r.layout(n), QStringLiteral("%1. %2").arg(n).arg(printing::layoutCaption(n)),
                janela);
            d.exec();
            desenhado = d.result();
        }
        // Whatever the answer, the design is the layout of this run from now on.
        r.replace(n, std::move(desenhado));
        if (!dialogs.askYesNo(kPerguntaSalvar, true)) return;
        const QString salvo = modelos().save(n, r.layout(n));
        const QString usado = modelos().find(n);
        if (usado != salvo)
            dialogs.information(
                QStringLiteral("O layout foi salvo em \"%1\", mas o modelo \"%2\", ao lado do "
                               "programa, continua sendo o usado nas impressões. Exclua-o para "
                               "imprimir com o layout salvo.")
                    .arg(QDir::toNativeSeparators(salvo), QDir::toNativeSeparators(usado))
                    .toStdString());
    }

  private:
    // The layouts are built at their first use, so that nothing before it waits for them.
    printing::ProposalReports& relatorios(const ModoFornecedor& modo) {
        if (!relatorios_ || modo.ajuste != ajusteAplicado_) {
            if (!relatorios_) relatorios_ = std::make_unique<printing::ProposalReports>();
            relatorios_->ajustaModoFornecedor(modo.conhecido);
            ajusteAplicado_ = modo.ajuste;
        }
        return *relatorios_;
    }

    printing::TemplateStore& modelos() {
        if (!store_) {
            printing::TemplateFolders pastas;
            pastas.program = modelos_.pastaPrograma;
            pastas.user = printing::userTemplateFolder();
            pastas.programWritable = modelos_.pastaProgramaGravavel;
            store_ = std::make_unique<printing::TemplateStore>(pastas, *modelos_.fs);
        }
        return *store_;
    }

    ModelosImpressao modelos_;
    std::unique_ptr<printing::ProposalReports> relatorios_;
    int ajusteAplicado_ = 0;
    std::unique_ptr<printing::TemplateStore> store_;
};

}  // namespace

}  // namespace app

extern "C" __attribute__((visibility("default"))) app::Impressora* prendal_cria_impressora() {
    return new app::ImpressoraMotor;
}
