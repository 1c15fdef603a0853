#include "app/menuimpressao.h"

#include <QPushButton>

#include "app/dialogos.h"
#include "dataset/datetime.h"
#include "printing/reportpreview.h"

namespace app {

MenuImpressao::MenuImpressao(quotation::Proposta& p, QWidget* janela, const QString& pastaPrograma)
    : QObject(janela), p_(p), janela_(janela), pastaPrograma_(pastaPrograma) {
    PopupMenu1 = new QMenu(janela);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const QString titulos[4] = {
        QStringLiteral("1. Usando o Cabeçalho do Cliente"),
        QStringLiteral("2. Usando o Cabeçalho do Fornecedor"),
        QStringLiteral("3. Usando o Cabeçalho do Cliente - Lote e Itens"),
        QStringLiteral("4. Usando o Cabeçalho do Fornecedor - Lote e Itens"),
    };
    for (int i = 0; i < 4; ++i) {
        if (i == 2) separadorLoteItens = PopupMenu1->addSeparator();
        entrada[i] = PopupMenu1->addAction(titulos[i]);
        connect(entrada[i], &QAction::triggered, this,
                [this, i] { protegido(p_.dialogs(), [&] { imprime(i + 1); }); });
    }
    separadorAlterar = PopupMenu1->addSeparator();
    for (int i = 0; i < 4; ++i) {
        alterarLayout[i] = PopupMenu1->addAction(QStringLiteral("Alterar Layout %1").arg(i + 1));
        connect(alterarLayout[i], &QAction::triggered, this,
                [this, i] { protegido(p_.dialogs(), [&] { alteraLayout(i + 1); }); });
    }
    // Until a load says otherwise, entries 3 and 4 belong to lots priced item by item.
    for (QAction* a : {separadorLoteItens, entrada[2], entrada[3]})
        a->setVisible(false);

    preview = printing::previewInWindow(janela);
    cidade = [this]() -> QString {
        dataset::Table& f = p_.cdsFornec();
        if (!f.active() || f.isEmpty()) return {};
        return QString::fromStdString(f.field("CIDADE").asString());
    };
    dataPreenchimento = [this]() -> int32_t {
        dataset::Table& f = p_.cdsFornec();
        if (!f.active() || f.isEmpty() || f.field("DTPREENCHE").isNull())
            return dataset::kEmptyDate;
        return f.field("DTPREENCHE").asDate();
    };
}

MenuImpressao::~MenuImpressao() = default;

void MenuImpressao::mostraAlterarLayout(bool visivel) {
    for (QAction* a : alterarLayout)
        a->setVisible(visivel);
    separadorAlterar->setVisible(visivel);
}

void MenuImpressao::ajustaPosCarga(bool precoPorItem) {
    for (QAction* a : {separadorLoteItens, entrada[2], entrada[3]})
        a->setVisible(precoPorItem);
    if (alterarLayout[0]->isVisible()) {
        alterarLayout[2]->setVisible(entrada[2]->isVisible());
        alterarLayout[3]->setVisible(entrada[3]->isVisible());
    }
}

void MenuImpressao::ajustaModoFornecedor(bool conhecido) {
    conhecido_ = conhecido;
    if (relatorios_) relatorios_->ajustaModoFornecedor(conhecido);
}

void MenuImpressao::abreSob(QPushButton* botao) {
    PopupMenu1->popup(botao->mapToGlobal(botao->rect().bottomLeft()));
}

printing::ProposalReports& MenuImpressao::relatorios() {
    // The layouts are built at the first print, so that starting the program does not wait for
    // them.
    if (!relatorios_) {
        relatorios_ = std::make_unique<printing::ProposalReports>();
        relatorios_->ajustaModoFornecedor(conhecido_);
    }
    return *relatorios_;
}

void MenuImpressao::imprime(int n) {
    dataset::Table& itens = p_.cdsItens();
    // A row being typed in is stored first, as moving off it would; its checks may refuse.
    if (itens.active()) itens.checkBrowseMode();
    // The flow leaves the item table on the row it was on.
    printing::PrintFlow flow(
        relatorios(), {&p_.cdsPrincipal(), &p_.cdsFornec(), &itens, &p_.cdsItensDoLote()},
        preview);
    flow.setTemplateLoader(
        [this](int n, printing::ProposalReports& r) { return modelos().load(n, r); });
    flow.printLayout(n, cidade ? cidade() : QString(),
                     dataPreenchimento ? dataPreenchimento() : dataset::kEmptyDate,
                     p_.clock().now().date);
}

}  // namespace app
