/*
 * Lays out the proposal page as a column of labelled edits bound to the supplier table, one line
 * every 40 pixels, with a date edit for the fill date between the payment terms and the
 * responsible person. After creation, controles() sets the tab order, every control gets the
 * page's key handler, and each is registered with the window under cdsFornec and its field. The
 * print menu reads the fill date from the edit itself through a callback set here.
 */
#include "app/paginaproposta.h"

#include <QShowEvent>

#include "app/menuimpressao.h"
#include "app/paginas.h"
#include "app/teclaspaginas.h"
#include "app/tfprincipal.h"

namespace app {

namespace {

constexpr int kX = 8;
// Distance from one caption-and-edit line to the next.
constexpr int kLinha = 40;
constexpr int kLargura = 374;  // the text edits and the amount edit
constexpr int kLarguraData = 116;

}  // namespace

PaginaProposta::PaginaProposta(TFPrincipal& janela, EditCodigoKeyDown& teclas, QWidget* parent)
    : QWidget(parent), janela_(janela) {
    setObjectName(QStringLiteral("pgProposta"));
    // Created top to bottom, which is the tab order.
    int y = 8;
    // Each `y += kLinha` advances y before it is passed, so the four text lines sit at 8, 48, 88
    // and 128. The date goes at 168, the responsible person at 208, and the minimum billing at
    // 248. That makes the minimum size 390 by 292.
    edValidadeProposta =
        campo(QStringLiteral("Validade da Proposta:"), "VALIDADE_PROPOSTA", y, true);
    edPrazoEntrega =
        campo(QStringLiteral("Prazo de Entrega / Execução:"), "PRAZO_ENTREGA", y += kLinha, true);
    edCondicaoEntrega = campo(QStringLiteral("Condições de Entrega / Execução:"), "CODICAO_ENTREGA",
                              y += kLinha, true);
    edPrazoPagamento =
        campo(QStringLiteral("Prazo e Condições de Pagamento:"), "PRAZO_PAG", y += kLinha, true);

    y += kLinha;
    auto* lbData = new QLabel(QStringLiteral("Data de Preenchimento:"), this);
    lbData->move(kX, y);
    edDataPreenchimento = new controls::TEvDBDateEdit(janela_.dialogos(), this);
    edDataPreenchimento->setObjectName(QStringLiteral("edDataPreenchimento"));
    edDataPreenchimento->setGeometry(kX, y + kAbaixoDoRotulo, kLarguraData, kAlturaEdit);
    edDataPreenchimento->setShowButton(true);
    edDataPreenchimento->setDataSource(&janela_.proposta().cdsFornec());
    edDataPreenchimento->setDataField(QStringLiteral("DTPREENCHE"));
    // Whatever date the edit asks for as now comes from the quotation's clock.
    edDataPreenchimento->setClock([&janela] { return janela.proposta().clock().now().date; });
    lbData->setBuddy(edDataPreenchimento);

    edResponsavel =
        campo(QStringLiteral("Responsável pelo Preenchimento: "), "RESPREENCHE", y += kLinha, true);
    // The amount is not forced to capitals, unlike the text lines above.
    edFaturamentoMinimo =
        campo(QStringLiteral("Faturamento Mínimo:"), "FATU_MINIMO", y += kLinha, false);
    setMinimumSize(kX + kLargura + 8, y + kLinha + 4);

    const QList<QWidget*> todos = controles();
    for (int i = 1; i < todos.size(); ++i)
        QWidget::setTabOrder(todos[i - 1], todos[i]);
    // The date edit is not a DBEdit, so it gets the key handler in this loop but is registered for
    // focus on its own below.
    for (QWidget* c : todos)
        teclas.instala(c);
    for (DBEdit* e : {edValidadeProposta, edPrazoEntrega, edCondicaoEntrega, edPrazoPagamento,
                      edResponsavel, edFaturamentoMinimo})
        janela_.registraFoco("cdsFornec", e->nomeCampo().toStdString(), e);
    janela_.registraFoco("cdsFornec", "DTPREENCHE", edDataPreenchimento);

    // The place-and-date line prints the date as it stands in the edit, typed or stored.
    janela_.menuImpressao().dataPreenchimento = [this] {
        // Reads the edit's current value rather than the stored field, so a date typed but not yet
        // posted is printed too.
        return static_cast<int32_t>(edDataPreenchimento->DateValue());
    };
}

QList<QWidget*> PaginaProposta::controles() const {
    return {edValidadeProposta,  edPrazoEntrega, edCondicaoEntrega,  edPrazoPagamento,
            edDataPreenchimento, edResponsavel,  edFaturamentoMinimo};
}

// The object name is "ed" plus the field, for example "edPRAZO_PAG". Each edit spans the full
// 374-pixel width at the left edge.
DBEdit* PaginaProposta::campo(const QString& rotulo, const char* field, int y, bool maiusculas) {
    DBEdit* e = editComRotulo(janela_, rotulo, kX, y, kLargura, this);
    e->setObjectName(QStringLiteral("ed%1").arg(QString::fromLatin1(field)));
    e->setCaixa(maiusculas ? DBEdit::Caixa::Maiusculas : DBEdit::Caixa::Normal);
    e->setCampo(&janela_.proposta().cdsFornec(), QString::fromLatin1(field));
    return e;
}

void PaginaProposta::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show is the window coming back, not the page being selected, so the focus is
    // left where it was.
    if (event->spontaneous()) return;
    // When the validity edit cannot be typed in, the focus is left alone.
    if (podeDigitar(*edValidadeProposta)) edValidadeProposta->setFocus(Qt::OtherFocusReason);
}

}  // namespace app
