/*
 * Builds the print popup menu and connects its eight actions, which print or redesign layouts 1 to
 * 4, each run through protegido with the proposal's dialogs. The print side is created at the
 * first print or layout change, given its template places once, and reused afterwards. imprime
 * gathers the tables, supplier mode, place, date and destination into one PedidoImpressao.
 * ajustaModoFornecedor only records a mode that each later request carries.
 */
#include "app/menuimpressao.h"

#include <QFileInfo>
#include <QPushButton>

#include "app/dialogos.h"
#include "app/exemplos.h"
#include "dataset/datetime.h"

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
        // The separator goes in before entry 3 (i == 2), so it sits between layouts 2 and 3 and is
        // hidden and shown with them.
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

    cidade = [this]() -> QString {
        dataset::Table& f = p_.cdsFornec();
        // No supplier row gives an empty place.
        if (!f.active() || f.isEmpty()) return {};
        return QString::fromStdString(f.field("CIDADE").asString());
    };
    dataPreenchimento = [this]() -> int32_t {
        dataset::Table& f = p_.cdsFornec();
        // No supplier row, or a null DTPREENCHE, gives kEmptyDate.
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
    // alterarLayout[0] shows whether mostraAlterarLayout turned customisation on. While it is off,
    // customisation entries 3 and 4 stay hidden whatever the load says.
    if (alterarLayout[0]->isVisible()) {
        alterarLayout[2]->setVisible(entrada[2]->isVisible());
        alterarLayout[3]->setVisible(entrada[3]->isVisible());
    }
}

void MenuImpressao::ajustaModoFornecedor(bool conhecido) {
    modo_.conhecido = conhecido;
    // The counter grows on every call, even when conhecido is unchanged, so each call is a new
    // adjustment for the layouts.
    ++modo_.ajuste;
}

void MenuImpressao::abreSob(QPushButton* botao) {
    PopupMenu1->popup(botao->mapToGlobal(botao->rect().bottomLeft()));
}

Impressora& MenuImpressao::impressora() {
    if (!impressora_) {
        ModelosImpressao modelos;
        modelos.pastaPrograma = pastaPrograma_;
        // An installed program's folder belongs to the package system, even where the person
        // running it (root) could write there: its templates are saved in the user's folder.
        modelos.pastaProgramaGravavel = !pastaPrograma_.isEmpty() &&
                                        pastaExemplos(pastaPrograma_).isEmpty() &&
                                        QFileInfo(pastaPrograma_).isWritable();
        modelos.fs = &p_.fileSystem();
        std::unique_ptr<Impressora> nova = criaImpressora();
        // usaModelos is called before any other use. impressora_ is set only afterwards, so if
        // creation or setup throws, the next call tries again.
        nova->usaModelos(modelos);
        impressora_ = std::move(nova);
    }
    return *impressora_;
}

void MenuImpressao::imprime(int n) {
    dataset::Table& itens = p_.cdsItens();
    // A row being typed in is stored first, as moving off it would; its checks may refuse.
    if (itens.active()) itens.checkBrowseMode();
    PedidoImpressao pedido;
    pedido.layout = n;
    pedido.principal = &p_.cdsPrincipal();
    pedido.fornec = &p_.cdsFornec();
    pedido.itens = &itens;
    pedido.itensDoLote = &p_.cdsItensDoLote();
    pedido.modo = modo_;
    // An unset callback gives an empty place.
    pedido.cidade = cidade ? cidade() : QString();
    pedido.dataPreenchimento = dataPreenchimento ? dataPreenchimento() : dataset::kEmptyDate;
    pedido.hoje = p_.clock().now().date;
    // Points at the member itself, so a destination set later still takes effect; an empty one
    // means the preview window.
    pedido.destino = &preview;
    pedido.janela = janela_;
    // The print leaves the item table on the row it was on.
    impressora().imprime(pedido);
}

void MenuImpressao::alteraLayout(int n) {
    impressora().alteraLayout(n, modo_, &desenhaLayout, p_.dialogs(), janela_);
}

}  // namespace app
