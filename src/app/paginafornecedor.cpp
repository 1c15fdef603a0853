#include "app/paginafornecedor.h"

#include <QApplication>
#include <QShowEvent>

#include "app/menuimpressao.h"
#include "app/paginas.h"
#include "app/teclaspaginas.h"
#include "app/tfprincipal.h"
#include "funcoes/validacnpj.h"
#include "supplier/cnpj.h"

namespace app {

namespace {

constexpr int kX = 8;          // left edge of the edits
constexpr int kLinha = 40;     // from one line of captions and edits to the next
constexpr int kLargura = 473;  // the full-width line

}  // namespace

PaginaFornecedor::PaginaFornecedor(TFPrincipal& janela, EditCodigoKeyDown& teclas, QWidget* parent)
    : QWidget(parent), janela_(janela) {
    setObjectName(QStringLiteral("pgFornecedor"));
    using C = DBEdit::Caixa;
    // Created in tab order: the focus chain follows creation.
    int y = 8;
    EditCodigo = campo(QStringLiteral("Código:"), "CODIF", kX, y, 57, C::Maiusculas, this);
    lbCodigo = rotuloDe(EditCodigo);
    EditCNPJ = campo(QStringLiteral("CNPJ:"), "INSMF", kX + 61, y, 193, C::Maiusculas, this);
    EditInscEstadual = campo(QStringLiteral("Inscrição Estadual:"), "INEST", kX + 258, y, 215,
                             C::Maiusculas, this);
    y += kLinha;
    EditNome =
        campo(QStringLiteral("Nome da Empresa:"), "NOME", kX, y, kLargura, C::Maiusculas, this);
    y += kLinha;
    EditContato =
        campo(QStringLiteral("Contato:"), "CONTATO", kX, y, kLargura, C::Maiusculas, this);
    y += kLinha;
    EditEndereco = campo(QStringLiteral("Endereço:"), "ENDERECO", kX, y, 332, C::Maiusculas, this);
    EditComplemento =
        campo(QStringLiteral("Complemento:"), "COMPL", kX + 336, y, 137, C::Maiusculas, this);
    y += kLinha;
    EditCEP = campo(QStringLiteral("CEP:"), "CEP", kX, y, 81, C::Maiusculas, this);
    EditCidade = campo(QStringLiteral("Cidade:"), "CIDADE", kX + 85, y, 355, C::Maiusculas, this);
    EditUF = campo(QStringLiteral("UF:"), "UF", kX + 443, y, 30, C::Maiusculas, this);
    y += kLinha;
    EditTelefone = campo(QStringLiteral("Telefone:"), "TELEF", kX, y, 120, C::Maiusculas, this);
    EditEmail = campo(QStringLiteral("Email:"), "EMAIL", kX + 128, y, 345, C::Minusculas, this);
    y += kLinha;
    EditFax = campo(QStringLiteral("Fax:"), "FAX", kX, y, 120, C::Maiusculas, this);
    EditSite = campo(QStringLiteral("Site:"), "SITE", kX + 128, y, 345, C::Minusculas, this);

    gbDadosBancarios = new QGroupBox(QStringLiteral(" Dados Bancários "), this);
    gbDadosBancarios->setObjectName(QStringLiteral("gbDadosBancarios"));
    gbDadosBancarios->setGeometry(kX + kLargura + 12, 4, 161, 110);
    EditBanco =
        campo(QStringLiteral("Banco:"), "BANCO", 8, 18, 55, C::Maiusculas, gbDadosBancarios);
    EditAgencia =
        campo(QStringLiteral("Agência:"), "AGENC", 67, 18, 73, C::Maiusculas, gbDadosBancarios);
    EditConta =
        campo(QStringLiteral("Conta:"), "CONTA", 8, 58, 135, C::Maiusculas, gbDadosBancarios);
    setMinimumSize(kX + kLargura + 12 + 161 + 8, y + kLinha + 4);

    const QList<DBEdit*> todos = edits();
    for (int i = 1; i < todos.size(); ++i)
        QWidget::setTabOrder(todos[i - 1], todos[i]);
    for (DBEdit* e : todos) {
        teclas.instala(e);
        janela_.registraFoco("cdsFornec", e->nomeCampo().toStdString(), e);
    }

    // Design state: the identity edits locked, bold on the menu colour, until a mode is applied.
    for (DBEdit* e : {EditCodigo, EditCNPJ, EditInscEstadual, EditNome}) {
        QFont f = e->font();
        f.setBold(true);
        e->setFont(f);
        trava(*e, true);
    }

    EditCNPJ->OnEnter = [this](DBEdit& e) { EditCNPJEnter(e); };
    EditCNPJ->OnExit = [this](DBEdit& e) { EditCNPJExit(e); };
    // While it is typed in under the mask, the stored number is offered bare.
    EditCNPJ->textoEmEdicao = [this](const QString& t) {
        if (EditCNPJ->inputMask().isEmpty()) return t;
        return QString::fromStdString(supplier::cnpjParaEdicao(t.toStdString()));
    };

    janela_.menuImpressao().cidade = [this] { return EditCidade->text(); };
}

QList<DBEdit*> PaginaFornecedor::edits() const {
    return {EditCodigo,      EditCNPJ, EditInscEstadual, EditNome,    EditContato,  EditEndereco,
            EditComplemento, EditCEP,  EditCidade,       EditUF,      EditTelefone, EditEmail,
            EditFax,         EditSite, EditBanco,        EditAgencia, EditConta};
}

DBEdit* PaginaFornecedor::campo(const QString& rotulo, const char* field, int x, int y, int largura,
                                DBEdit::Caixa caixa, QWidget* parent) {
    DBEdit* e = editComRotulo(janela_, rotulo, x, y, largura, parent);
    e->setObjectName(QStringLiteral("Edit%1").arg(QString::fromLatin1(field)));
    e->setCaixa(caixa);
    e->setCampo(&janela_.proposta().cdsFornec(), QString::fromLatin1(field));
    return e;
}

void PaginaFornecedor::ajustaModo(bool conhecido) {
    lbCodigo->setVisible(conhecido);
    EditCodigo->setVisible(conhecido);
    for (DBEdit* e : {EditCNPJ, EditInscEstadual, EditNome})
        trava(*e, conhecido);
}

void PaginaFornecedor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the window coming back, not the page
    if (podeDigitar(*EditCNPJ))
        EditCNPJ->setFocus(Qt::OtherFocusReason);
    else if (podeDigitar(*EditContato))
        EditContato->setFocus(Qt::OtherFocusReason);
}

void PaginaFornecedor::removeMascara(DBEdit& edit) {
    if (edit.inputMask().isEmpty()) return;
    const QString t = edit.text();
    edit.setInputMask(QString());
    edit.setMaxLength(18);
    edit.setText(t);
}

void PaginaFornecedor::EditCNPJEnter(DBEdit& edit) {
    dataset::Table& fornec = janela_.proposta().cdsFornec();
    if (!fornec.active() || edit.ReadOnly()) {
        removeMascara(edit);
        return;
    }
    // The record goes into edit state once something is typed, not on entering: a visit to the
    // page is no change to ask about when the window closes.
    const std::string bruto = supplier::cnpjParaEdicao(edit.text().toStdString());
    edit.setInputMask(QString::fromLatin1(supplier::kMascaraEdicaoCnpj.data(),
                                          qsizetype(supplier::kMascaraEdicaoCnpj.size())));
    edit.setText(QString::fromStdString(bruto));
}

void PaginaFornecedor::EditCNPJExit(DBEdit& edit) {
    dataset::Table& fornec = janela_.proposta().cdsFornec();
    if (!fornec.active() || edit.ReadOnly()) {
        removeMascara(edit);
        return;
    }
    // Under the mask the blank places are not part of the text.
    const std::string texto = edit.text().trimmed().toStdString();
    if (texto.empty()) return;  // no CNPJ is no error here; the mask stays
    // Only what the mask lets through counts: twelve digits or capitals and two check digits.
    // Anything else among the first fourteen (text typed after a refusal took the mask away) is
    // refused like a wrong check digit.
    const supplier::ResultadoSaidaCnpj r =
        funcoes::ValidaCNPJ(texto)
            ? supplier::cnpjAoSair(texto)
            : supplier::ResultadoSaidaCnpj{supplier::SaidaCnpj::Recusado, {}};
    if (r.saida == supplier::SaidaCnpj::Aceito) {
        removeMascara(edit);
        if (fornec.field("INSMF").asString() == r.texto) {
            edit.Reset();  // the stored number, shown formatted again
            return;
        }
        edit.setText(QString::fromStdString(r.texto));
        edit.marcaModificado();
        edit.UpdateRecord();
        return;
    }
    // Refused: the focus never leaves, the number goes, and the exit ends here.
    edit.retomaFoco();
    janela_.dialogos().error(supplier::kCnpjInvalido);
    if (edit.startEdit()) fornec.field("INSMF").setString("");
    edit.setInputMask(QString());
    edit.setMaxLength(18);
    edit.clear();
}

}  // namespace app
