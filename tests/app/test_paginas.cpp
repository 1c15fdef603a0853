// The registration and proposal pages on the real window: their layout, the CNPJ typed and
// checked, the two supplier modes, the keys that walk the edits, the minimum billing amount, the
// confirmation's obligatory fields, the fill date on the print, and the typed registration going
// to the return file and coming back from it.

#include <QApplication>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "app/menuimpressao.h"
#include "app/paginafornecedor.h"
#include "app/paginaitens.h"
#include "app/paginaproposta.h"
#include "app/paginas.h"
#include "app/paineis.h"
#include "app/teclaspaginas.h"
#include "cotacoes.h"

using app::DBEdit;
using janela::Cotacao;
using janela::focaJanela;
using janela::Janela;
using janela::teclas;

namespace {

// The window, shown and active, with a quotation of supplier code `codif` open.
struct Aberta : Janela {
    // Path of the quotation file this window opened. It is written under the test's executable
    // folder, so each test has its own file.
    std::string path;
    // A code of 0 is the new-supplier mode and any other code is a known supplier, as
    // supplierModes_data pairs them. The constructor writes a quotation with that code, opens it
    // in the window, makes the window active and then empties the dialog log.
    explicit Aberta(int codif = 0) {
        Cotacao c;
        c.codif = codif;
        path = janela::escreve(c, exe.path("proposta.xml"));
        // A file that fails to open only produces a warning, so the test carries on and fails
        // later in its own checks, with a window that holds no quotation.
        if (!w->abreArquivo(QString::fromStdString(path))) qWarning("the quotation did not open");
        // The focus checks that follow (focusWidget, hasFocus) depend on the window being the
        // active one.
        focaJanela(*w);
        // Anything the opening itself showed is discarded here, so each test's dialogs.log holds
        // only what that test caused.
        dialogs.clear();
    }
    app::PaginaFornecedor& cad() { return *w->pgFornecedor; }
    app::PaginaProposta& prop() { return *w->pgProposta; }
    // The supplier table of the open proposal. The registration and proposal pages both edit its
    // current record.
    dataset::Table& fornec() { return w->proposta().cdsFornec(); }
    // Reads the field as a string from the current record, so it shows what reached the table, not
    // what is still sitting in an edit.
    std::string campo(const char* nome) { return fornec().field(nome).asString(); }
};

// Enters `edit` as the Tab key would, types `texto` and leaves it with Tab.
void digita(QWidget* edit, const QString& texto) {
    // The edit is entered with the Tab reason, the same one the tests below use before checking an
    // edit's typing form, such as the bare amount "250" in minimumBilling.
    edit->setFocus(Qt::TabFocusReason);
    // A failed QVERIFY here returns only from digita, but QTest still marks the calling test as
    // failed.
    QVERIFY(edit->hasFocus());
    // In an unmasked edit, selecting everything first makes the typed text replace the stored
    // text. A masked edit, such as the CNPJ under its mask, is typed into without this.
    if (auto* l = qobject_cast<QLineEdit*>(edit); l && l->inputMask().isEmpty()) l->selectAll();
    teclas(edit, texto);
    // Tab leaves the edit, and that exit is where the pages check and store what was typed (CNPJ
    // refusal, amount parsing, case change).
    QTest::keyClick(edit, Qt::Key_Tab);
}

// A grab once the window has laid itself out (the tab bar follows the current tab's caption).
void grava(QWidget& w, const QString& nome) {
    // Posted layout events are flushed first, so the grab shows the tab bar's caption for the
    // current tab and not a stale one.
    QCoreApplication::sendPostedEvents();
    janela::salvaImagem(w, nome);
}

// Returns an empty name when nothing holds the focus, so a comparison fails with a readable value
// instead of dereferencing null.
QString nomeDoFoco() {
    QWidget* f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}

// The lines of every page are joined in page order, so contains, indexOf and filter search the
// whole printed document.
QStringList linhas(const printing::Document& d) {
    QStringList out;
    for (int p = 0; p < d.pageCount(); ++p)
        out += d.pageLines(p);
    return out;
}

}  // namespace

class TestPaginas : public QObject {
    Q_OBJECT
  private slots:
    // Layout templates in the person's data folder would change what prints.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(dados_.path())); }
    // Each test builds its own window. A test with a _data function runs once per row, with a
    // fresh window each time.
    void registrationLayout_data();
    void registrationLayout();
    void designStateLocksTheIdentity();
    void proposalLayout();
    void typedCnpj_data();
    void typedCnpj();
    void storedCnpjReentered();
    void textAfterARefusalIsCheckedToo_data();
    void textAfterARefusalIsCheckedToo();
    void refusedCnpjHoldsTheWindow();
    void supplierModes_data();
    void supplierModes();
    void newSupplierLayoutsPrintWithoutCode_data();
    void newSupplierLayoutsPrintWithoutCode();
    void keysWalkThePages_data();
    void keysWalkThePages();
    void minimumBilling_data();
    void minimumBilling();
    void confirmationAsksForTheObligatoryFields();
    void typedFillDateAndCityArePrinted();
    void registrationRoundTrip();

  private:
    // The folder XDG_DATA_HOME points to. As a member it lasts as long as the test object, so it
    // stays valid for every test in the run.
    QTemporaryDir dados_;
};

// ---------------------------------------------------------------- layout

void TestPaginas::registrationLayout_data() {
    // Columns: the field the edit is bound to, its caption text, its width in pixels, its case
    // mode as an int, and its maximum length (-1 means the length is not checked).
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("caixa");
    QTest::addColumn<int>("maximo");
    // The DBEdit::Caixa values are stored as int so they fit in a plain QTest column, and they are
    // cast back at the comparison.
    const int up = int(DBEdit::Caixa::Maiusculas), low = int(DBEdit::Caixa::Minusculas);
    // The code edit's length is not checked, because its row gives -1.
    QTest::newRow("code") << "CODIF"
                          << "Código:" << 57 << up << -1;
    QTest::newRow("CNPJ") << "INSMF"
                          << "CNPJ:" << 193 << up << 18;
    QTest::newRow("state registration") << "INEST"
                                        << "Inscrição Estadual:" << 215 << up << 20;
    QTest::newRow("company") << "NOME"
                             << "Nome da Empresa:" << 473 << up << 50;
    QTest::newRow("contact") << "CONTATO"
                             << "Contato:" << 473 << up << 50;
    QTest::newRow("address") << "ENDERECO"
                             << "Endereço:" << 332 << up << 70;
    QTest::newRow("complement") << "COMPL"
                                << "Complemento:" << 137 << up << 30;
    QTest::newRow("postcode") << "CEP"
                              << "CEP:" << 81 << up << 10;
    QTest::newRow("city") << "CIDADE"
                          << "Cidade:" << 355 << up << 50;
    QTest::newRow("state") << "UF"
                           << "UF:" << 30 << up << 2;
    QTest::newRow("phone") << "TELEF"
                           << "Telefone:" << 120 << up << 20;
    // Only e-mail and site force lower case; every other registration edit forces capitals.
    QTest::newRow("e-mail") << "EMAIL"
                            << "Email:" << 345 << low << 100;
    QTest::newRow("fax") << "FAX"
                         << "Fax:" << 120 << up << 20;
    QTest::newRow("site") << "SITE"
                          << "Site:" << 345 << low << 100;
    QTest::newRow("bank") << "BANCO"
                          << "Banco:" << 55 << up << 3;
    QTest::newRow("branch") << "AGENC"
                            << "Agência:" << 73 << up << 10;
    QTest::newRow("account") << "CONTA"
                             << "Conta:" << 135 << up << 15;
}

void TestPaginas::registrationLayout() {
    QFETCH(QString, campo);
    QFETCH(QString, rotulo);
    QFETCH(int, largura);
    QFETCH(int, caixa);
    QFETCH(int, maximo);
    // A nonzero code opens the known-supplier mode, which is the only mode where the code edit is
    // part of the visible page.
    Aberta j(7);
    DBEdit* e = nullptr;
    // The search scans every edit and keeps the last one bound to the field. If no edit is bound
    // to it, e stays null and the QVERIFY below fails.
    for (DBEdit* c : j.cad().edits())
        if (c->nomeCampo() == campo) e = c;
    QVERIFY(e);
    QCOMPARE(e->tabela(), &j.fornec());
    QCOMPARE(app::rotuloDe(e)->text(), rotulo);
    QCOMPARE(e->width(), largura);
    QCOMPARE(int(e->caixa()), caixa);
    // A length is compared only when the row gives a positive maximum.
    if (maximo > 0) QCOMPARE(e->maxLength(), maximo);
    // Each caption stands over its edit, at its left edge.
    QLabel* l = app::rotuloDe(e);
    QCOMPARE(l->x(), e->x());
    // The caption must sit above its edit, and no more than 20 pixels above it.
    QVERIFY(l->y() < e->y() && e->y() - l->y() < 20);

    // The arrangement, once: identity line with the bank box to its right, then full lines.
    if (QByteArray(QTest::currentDataTag()) != "code") return;
    app::PaginaFornecedor& p = j.cad();
    QCOMPARE(p.EditCNPJ->y(), p.EditCodigo->y());
    QCOMPARE(p.EditInscEstadual->y(), p.EditCodigo->y());
    QVERIFY(p.EditCodigo->x() < p.EditCNPJ->x() && p.EditCNPJ->x() < p.EditInscEstadual->x());
    QGroupBox* gb = p.gbDadosBancarios;
    QCOMPARE(gb->title(), QStringLiteral(" Dados Bancários "));
    QCOMPARE(gb->size(), QSize(161, 110));
    // The bank box starts at or after the state registration's right edge. Its top may sit at most
    // 4 pixels below the code caption's top.
    QVERIFY(gb->x() >= p.EditInscEstadual->geometry().right());
    QVERIFY(gb->y() <= app::rotuloDe(p.EditCodigo)->y() + 4);
    QCOMPARE(p.EditBanco->parentWidget(), static_cast<QWidget*>(gb));
    QCOMPARE(p.EditBanco->y(), p.EditAgencia->y());
    QVERIFY(p.EditConta->y() > p.EditBanco->y());
    QCOMPARE(p.EditNome->x(), p.EditCodigo->x());
    // The company line spans from the code's left edge to the state registration's right edge.
    // Every other line must end within that same right edge.
    QCOMPARE(p.EditNome->geometry().right(), p.EditInscEstadual->geometry().right());
    // Each inner list is one visual line of the page, left to right. The outer list runs top to
    // bottom.
    const QList<QList<DBEdit*>> linhasDaPagina = {{p.EditCodigo, p.EditCNPJ, p.EditInscEstadual},
                                                  {p.EditNome},
                                                  {p.EditContato},
                                                  {p.EditEndereco, p.EditComplemento},
                                                  {p.EditCEP, p.EditCidade, p.EditUF},
                                                  {p.EditTelefone, p.EditEmail},
                                                  {p.EditFax, p.EditSite}};
    // Starting at -1 lets the first line's y, which is 0 or more, pass the strictly-below check.
    int acima = -1;
    for (const auto& linha : linhasDaPagina) {
        // Each line's first edit must be strictly lower than the previous line's, so two lines can
        // never share a row.
        QVERIFY(linha[0]->y() > acima);
        acima = linha[0]->y();
        for (int i = 1; i < linha.size(); ++i) {
            QCOMPARE(linha[i]->y(), linha[0]->y());
            // The edits in a line must not overlap: each one begins after the right edge of the
            // edit to its left.
            QVERIFY(linha[i]->x() > linha[i - 1]->geometry().right());
        }
        QVERIFY(linha.back()->geometry().right() <= p.EditNome->geometry().right());
    }
    // Identity edits are bold in both modes.
    for (DBEdit* c : {p.EditCodigo, p.EditCNPJ, p.EditInscEstadual, p.EditNome})
        QVERIFY(c->font().bold());
    QVERIFY(!p.EditContato->font().bold());
    // The page fits the window at its first size.
    j->PageControl1->setCurrentWidget(j->tsFor());
    QVERIFY(p.EditSite->geometry().bottom() < j->tsFor()->height());
    QVERIFY(gb->geometry().right() < j->tsFor()->width());
}

// Until a mode is applied the identity edits are locked: a page made before the window's first
// mode switch offers no way to type a company over a registered one.
void TestPaginas::designStateLocksTheIdentity() {
    Janela j(false);
    // The key handler is passed to the page's constructor. Because it is declared first, it is
    // destroyed after p.
    app::EditCodigoKeyDown teclas;
    app::PaginaFornecedor p(*j.w, teclas);
    // The locked look is the menu palette's window colour. Unlocked edits use the ordinary base
    // colour, as supplierModes compares.
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    for (DBEdit* e : {p.EditCodigo, p.EditCNPJ, p.EditInscEstadual, p.EditNome}) {
        // ReadOnly() is the page's own lock, while isReadOnly() is the QLineEdit flag. ClickFocus
        // takes the locked edits out of the Tab order.
        QVERIFY(e->ReadOnly());
        QCOMPARE(e->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(e->palette().color(QPalette::Base), menu);
        QVERIFY(e->font().bold());
    }
    QVERIFY(!p.EditContato->ReadOnly());
    // Nothing open: every edit is empty and takes no typing.
    for (DBEdit* e : p.edits()) {
        QVERIFY(e->text().isEmpty());
        QVERIFY(e->isReadOnly());
    }
}

void TestPaginas::proposalLayout() {
    // Code 0 gives the new-supplier mode, whose proposal page is the one checked here.
    Aberta j;
    app::PaginaProposta& p = j.prop();
    const QStringList rotulos = {"Validade da Proposta:",
                                 "Prazo de Entrega / Execução:",
                                 "Condições de Entrega / Execução:",
                                 "Prazo e Condições de Pagamento:",
                                 "Data de Preenchimento:",
                                 "Responsável pelo Preenchimento: ",
                                 "Faturamento Mínimo:"};
    // The field names are listed in the same order as the captions, so index i pairs a control
    // with both.
    const QStringList campos = {"VALIDADE_PROPOSTA", "PRAZO_ENTREGA", "CODICAO_ENTREGA",
                                "PRAZO_PAG",         "DTPREENCHE",    "RESPREENCHE",
                                "FATU_MINIMO"};
    // controles() must return exactly seven controls in top-to-bottom order. The count check keeps
    // rotulos[i] and campos[i] in range.
    const QList<QWidget*> cs = p.controles();
    QCOMPARE(cs.size(), 7);
    int acima = -1;
    for (int i = 0; i < cs.size(); ++i) {
        QCOMPARE(app::rotuloDe(cs[i])->text(), rotulos[i]);
        QVERIFY(cs[i]->y() > acima);  // top to bottom
        acima = cs[i]->y();
        QCOMPARE(cs[i]->x(), cs[0]->x());
        // The date control is not a DBEdit, so it skips these checks. Its field and width are
        // compared separately below.
        if (auto* e = qobject_cast<DBEdit*>(cs[i])) {
            QCOMPARE(e->nomeCampo(), campos[i]);
            QCOMPARE(e->width(), 374);
            // The minimum billing amount is the one edit with normal case and no 50-character
            // limit.
            const bool valor = campos[i] == QLatin1String("FATU_MINIMO");
            QCOMPARE(e->caixa(), valor ? DBEdit::Caixa::Normal : DBEdit::Caixa::Maiusculas);
            if (!valor) QCOMPARE(e->maxLength(), 50);
        }
    }
    QCOMPARE(p.edDataPreenchimento->width(), 116);
    QCOMPARE(p.edDataPreenchimento->DataField(), QStringLiteral("DTPREENCHE"));
    QVERIFY(p.edDataPreenchimento->ShowButton());
    // Before its page is current the button may not be visible, so only "visible or page hidden"
    // is required here.
    QVERIFY(p.edDataPreenchimento->button()->isVisible() || !p.isVisible());
    // Making the page current is also what puts the focus in the validity edit, which the check
    // below relies on.
    j->PageControl1->setCurrentWidget(j->tsProposta());
    QVERIFY(p.edDataPreenchimento->button()->isVisible());
    QVERIFY(p.edFaturamentoMinimo->geometry().bottom() < j->tsProposta()->height());
    // The page opens with the focus in the validity.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.edValidadeProposta));
    grava(*j.w, QStringLiteral("pagina-proposta"));
}

// ---------------------------------------------------------------- CNPJ

void TestPaginas::typedCnpj_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");  // empty: refused, or nothing typed
    QTest::addColumn<bool>("recusado");
    QTest::newRow("valid") << "11222333000181"
                           << "11.222.333/0001-81" << false;
    QTest::newRow("wrong last digit") << "11222333000180"
                                      << "" << true;
    QTest::newRow("thirteen digits") << "1122233300018"
                                     << "" << true;
    QTest::newRow("fourteen zeros") << "00000000000000"
                                    << "00.000.000/0000-00" << false;
    QTest::newRow("nothing typed") << ""
                                   << "" << false;
    QTest::newRow("alphanumeric") << "12ABC34501DE35"
                                  << "12.ABC.345/01DE-35" << false;
    QTest::newRow("alphanumeric, wrong digit") << "12ABC34501DE36"
                                               << "" << true;
    QTest::newRow("typed in lower case") << "12abc34501de35"
                                         << "12.ABC.345/01DE-35" << false;
    // The check digits take digits only: the letter is not let in, and 13 remain.
    QTest::newRow("letter as check digit") << "12ABC34501DEA5"
                                           << "" << true;
    QTest::newRow("accented letter") << "12ÁBC34501DE35"
                                     << "" << true;
}

void TestPaginas::typedCnpj() {
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    QFETCH(bool, recusado);
    Aberta j;
    app::PaginaFornecedor& p = j.cad();
    // With code 0 the CNPJ is unlocked, so opening the registration page lands the focus in it.
    j->PageControl1->setCurrentWidget(j->tsFor());
    // The page opens in the CNPJ edit, under the typing mask.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.EditCNPJ));
    QVERIFY(!p.EditCNPJ->inputMask().isEmpty());
    // The text is typed under the mask, so characters the mask rejects never reach the edit.
    teclas(p.EditCNPJ, digitado);
    QTest::keyClick(p.EditCNPJ, Qt::Key_Tab);

    // A refusal shows exactly one error dialog. The focus stays in the CNPJ, which is emptied and
    // loses its mask. Nothing is stored, and the table is left in Edit state.
    if (recusado) {
        QCOMPARE(j.dialogs.log, (std::vector<testkit::Message>{{"error", "CNPJ Inválido !!!"}}));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.EditCNPJ));
        QVERIFY(p.EditCNPJ->text().isEmpty());
        QVERIFY(p.EditCNPJ->inputMask().isEmpty());
        QCOMPARE(j.campo("INSMF"), std::string());
        QCOMPARE(j.fornec().state(), dataset::TableState::Edit);
    } else {
        QVERIFY(j.dialogs.log.empty());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.EditInscEstadual));
        QCOMPARE(p.EditCNPJ->text(), mostrado);
        QCOMPARE(QString::fromStdString(j.campo("INSMF")), mostrado);
        // Left empty, the mask stays on; a number is shown without it.
        QCOMPARE(p.EditCNPJ->inputMask().isEmpty(), !digitado.isEmpty());
    }
    // Nothing else of the record moved.
    QCOMPARE(j.campo("NOME"), std::string("PAPELARIA MODELO LTDA"));
}

void TestPaginas::storedCnpjReentered() {
    Aberta j;
    app::PaginaFornecedor& p = j.cad();
    j.fornec().edit();
    // The value is stored already formatted, the way it would come from a file.
    j.fornec().field("INSMF").setString("11.222.333/0001-81");
    j.fornec().post();
    // Merging the change log makes the stored CNPJ count as loaded, not edited, so pending changes
    // start false.
    j->proposta().cdsPrincipal().mergeChangeLog();  // as if it came in the file
    QVERIFY(!j->proposta().alteracoesPendentes());
    QCOMPARE(p.EditCNPJ->text(), QStringLiteral("11.222.333/0001-81"));
    // Entering the page strips the punctuation and puts the mask back, so 11.222.333/0001-81 is
    // edited as 11222333000181.
    j->PageControl1->setCurrentWidget(j->tsFor());
    QVERIFY(p.EditCNPJ->hasFocus());
    QCOMPARE(p.EditCNPJ->text(), QStringLiteral("11222333000181"));
    QCOMPARE(p.EditCNPJ->displayText(), QStringLiteral("11222333000181"));
    QVERIFY(!p.EditCNPJ->inputMask().isEmpty());
    // Leaving with an unchanged number formats it again and stores the same text. The
    // alteracoesPendentes check below shows that this does not count as a change.
    QTest::keyClick(p.EditCNPJ, Qt::Key_Tab);
    QCOMPARE(p.EditCNPJ->text(), QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(j.campo("INSMF"), std::string("11.222.333/0001-81"));
    QVERIFY(j.dialogs.log.empty());
    // A visit is no change: closing asks nothing.
    QVERIFY(!j->proposta().alteracoesPendentes());

    // Enter and Up walk through it the same way: Up from the state registration comes back in.
    QVERIFY(p.EditInscEstadual->hasFocus());
    // Up from the state registration returns to the CNPJ, which again shows the bare digits.
    QTest::keyClick(p.EditInscEstadual, Qt::Key_Up);
    QVERIFY(p.EditCNPJ->hasFocus());
    QCOMPARE(p.EditCNPJ->text(), QStringLiteral("11222333000181"));
}

void TestPaginas::textAfterARefusalIsCheckedToo_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("bare number") << "11222333000181"
                                 << "11.222.333/0001-81";
    // After a refusal the mask is gone, so punctuation typed by hand is part of the text and fails
    // the check.
    QTest::newRow("formatted number") << "11.222.333/0001-81"
                                      << "";
    // An embedded blank is refused too, because it is neither a digit nor a capital.
    QTest::newRow("blank inside") << "1122 333000181"
                                  << "";
    // Lower case typed as free text is still turned into capitals and accepted.
    QTest::newRow("lower case") << "12abc34501de35"
                                << "12.ABC.345/01DE-35";
}

// A refusal takes the mask away while the focus stays: what is typed then is free text, and only
// twelve digits or capitals and two check digits pass.
void TestPaginas::textAfterARefusalIsCheckedToo() {
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    Aberta j;
    app::PaginaFornecedor& p = j.cad();
    j->PageControl1->setCurrentWidget(j->tsFor());
    // Three digits are too short to pass. Return triggers the same exit check as Tab.
    teclas(p.EditCNPJ, QStringLiteral("123"));
    QTest::keyClick(p.EditCNPJ, Qt::Key_Return);
    QCOMPARE(j.dialogs.texts("error"), std::vector<std::string>{"CNPJ Inválido !!!"});
    QVERIFY(p.EditCNPJ->hasFocus() && p.EditCNPJ->inputMask().isEmpty());
    // The first refusal is cleared from the log, so the checks below see only the second exit.
    j.dialogs.clear();

    teclas(p.EditCNPJ, digitado);
    QTest::keyClick(p.EditCNPJ, Qt::Key_Tab);
    if (mostrado.isEmpty()) {
        QCOMPARE(j.dialogs.texts("error"), std::vector<std::string>{"CNPJ Inválido !!!"});
        QVERIFY(p.EditCNPJ->hasFocus());
        QCOMPARE(j.campo("INSMF"), std::string());
    } else {
        QVERIFY(j.dialogs.log.empty());
        QVERIFY(p.EditInscEstadual->hasFocus());
        QCOMPARE(QString::fromStdString(j.campo("INSMF")), mostrado);
    }
}

// Leaving a refused CNPJ by another way than Tab still keeps the person in it: a page key brings
// the page back, and neither a confirmation nor a print starts.
void TestPaginas::refusedCnpjHoldsTheWindow() {
    Aberta j;
    app::PaginaFornecedor& p = j.cad();
    j->PageControl1->setCurrentWidget(j->tsFor());
    teclas(p.EditCNPJ, QStringLiteral("11222333000180"));
    // F7 is sent to the window itself, not to the edit, so the CNPJ loses focus by a route other
    // than Tab.
    QTest::keyClick(j.w.get(), Qt::Key_F7);
    QCOMPARE(j.dialogs.texts("error"), std::vector<std::string>{"CNPJ Inválido !!!"});
    // QTRY waits while events are processed, because the page and the focus come back after the
    // key has been handled.
    QTRY_COMPARE(j->PageControl1->currentWidget(), j->tsFor());
    QTRY_VERIFY(p.EditCNPJ->hasFocus());
    QCOMPARE(j.campo("INSMF"), std::string());

    j.dialogs.clear();
    bool imprimiu = false;
    // The preview is replaced by a flag, so reaching a print would be seen without any window
    // opening.
    j->menuImpressao().preview = [&](printing::Report&, printing::Document&,
                                     const printing::PreviewOptions&) { imprimiu = true; };
    // For both OK and Print the same happens: an invalid CNPJ is typed, then the button is
    // clicked, and each click must produce one refusal with the focus still in the CNPJ.
    for (QPushButton* b : {j->BtnOk, j->BtnImprimir}) {
        teclas(p.EditCNPJ, QStringLiteral("99"));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(j.dialogs.texts("error"), std::vector<std::string>{"CNPJ Inválido !!!"});
        QVERIFY(p.EditCNPJ->hasFocus());
        j.dialogs.clear();
    }
    // No return file was written, the print menu never opened, and the preview was never reached.
    QVERIFY(!std::filesystem::exists(j.exe.path("RET_PROPOSTA.XML")));
    QVERIFY(!j->menuImpressao().PopupMenu1->isVisible());
    QVERIFY(!imprimiu);
}

// ---------------------------------------------------------------- modes

void TestPaginas::supplierModes_data() {
    QTest::addColumn<int>("codif");
    QTest::addColumn<bool>("conhecido");
    // Code 0 is treated as a new supplier. Any other code, such as 4321, is treated as a known
    // supplier that can only be updated.
    QTest::newRow("new supplier: code 0") << 0 << false;
    QTest::newRow("known supplier") << 4321 << true;
}

void TestPaginas::supplierModes() {
    QFETCH(int, codif);
    QFETCH(bool, conhecido);
    Aberta j(codif);
    app::PaginaFornecedor& p = j.cad();
    // The caption of the top panel tells the two modes apart.
    QCOMPARE(j->Panel1->text(),
             conhecido ? QStringLiteral(" Prendal / Proposta Escrita / Atualização Cadastral")
                       : QStringLiteral(" Prendal / Proposta Escrita"));
    // isVisibleTo is used so the check does not depend on whether the window or page is shown at
    // this moment.
    QCOMPARE(j->lbFor->isVisibleTo(j.w.get()), conhecido);
    QCOMPARE(j->txFor->isVisibleTo(j.w.get()), conhecido);
    // Both modes open on the items page.
    QCOMPARE(j->PageControl1->currentWidget(), static_cast<QWidget*>(j->tsItem));

    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    const QColor janelaCor = QApplication::palette().color(QPalette::Base);
    // In known mode the identity edits take the menu colour, refuse typing and can be reached only
    // by clicking. In new mode they behave like the other edits. They stay bold in both modes.
    for (DBEdit* e : {p.EditCNPJ, p.EditInscEstadual, p.EditNome}) {
        QCOMPARE(e->ReadOnly(), conhecido);
        QCOMPARE(e->isReadOnly(), conhecido);
        QCOMPARE(e->focusPolicy(), conhecido ? Qt::ClickFocus : Qt::StrongFocus);
        QCOMPARE(e->palette().color(QPalette::Base), conhecido ? menu : janelaCor);
        QVERIFY(e->font().bold());
    }
    // The code edit is locked in both modes.
    QVERIFY(p.EditCodigo->ReadOnly());
    QCOMPARE(p.EditCodigo->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(p.EditCodigo->palette().color(QPalette::Base), menu);

    j->PageControl1->setCurrentWidget(j->tsFor());
    // The code and its caption are shown only for a known supplier.
    QCOMPARE(p.EditCodigo->isVisible(), conhecido);
    QCOMPARE(app::rotuloDe(p.EditCodigo)->isVisible(), conhecido);
    if (conhecido) QCOMPARE(p.EditCodigo->text(), QStringLiteral("4321"));
    QCOMPARE(p.EditNome->text(), QStringLiteral("PAPELARIA MODELO LTDA"));
    // The page opens in the CNPJ, or in Contato when the CNPJ is locked.
    QCOMPARE(QApplication::focusWidget(),
             static_cast<QWidget*>(conhecido ? p.EditContato : p.EditCNPJ));

    // Tab walks every edit that takes typing, in order; locked ones are not reached.
    QStringList caminho;
    QWidget* w = QApplication::focusWidget();
    // The walk stops after 16 steps, or once a stop lies outside the registration page, so a
    // looping chain still ends.
    for (int i = 0; i < 16 && w && w->parentWidget() && j->tsFor()->isAncestorOf(w); ++i) {
        // The cast assumes every stop on the page is a DBEdit, which holds for the edits listed in
        // esperado.
        caminho << static_cast<DBEdit*>(w)->nomeCampo();
        w = app::proximaParada(w, true);
    }
    QStringList esperado = {"CONTATO", "ENDERECO", "COMPL", "CEP",   "CIDADE", "UF",   "TELEF",
                            "EMAIL",   "FAX",      "SITE",  "BANCO", "AGENC",  "CONTA"};
    // A new supplier also walks through CNPJ, state registration and company, ahead of the
    // contact.
    if (!conhecido) esperado = QStringList{"INSMF", "INEST", "NOME"} + esperado;
    QCOMPARE(caminho, esperado);

    if (conhecido) {
        // Clicked into, the locked CNPJ takes no mask and its exit checks nothing.
        QTest::mouseClick(p.EditCNPJ, Qt::LeftButton);
        QVERIFY(p.EditCNPJ->hasFocus());
        QVERIFY(p.EditCNPJ->inputMask().isEmpty());
        teclas(p.EditCNPJ, QStringLiteral("99"));
        QTest::keyClick(p.EditCNPJ, Qt::Key_Tab);
        QVERIFY(j.dialogs.log.empty());
        // The table stays in Browse state: keys typed into the locked edit started no edit of the
        // record.
        QCOMPARE(j.fornec().state(), dataset::TableState::Browse);
    }
    // A separate image is saved for each mode and each page.
    grava(*j.w, conhecido ? QStringLiteral("pagina-fornecedor-conhecido")
                          : QStringLiteral("pagina-fornecedor-novo"));
    j->PageControl1->setCurrentWidget(j->tsProposta());
    grava(*j.w, conhecido ? QStringLiteral("pagina-proposta-conhecido")
                          : QStringLiteral("pagina-proposta-novo"));
}

void TestPaginas::newSupplierLayoutsPrintWithoutCode_data() {
    QTest::addColumn<int>("codif");
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("comCodigo");
    QTest::newRow("code 0, layout 1") << 0 << 1 << false;
    QTest::newRow("code 0, layout 2") << 0 << 2 << false;
    // 98765 is used because it appears nowhere else on the print, so finding it means the code was
    // printed.
    QTest::newRow("known, layout 1") << 98765 << 1 << true;
    QTest::newRow("known, layout 2") << 98765 << 2 << true;
}

void TestPaginas::newSupplierLayoutsPrintWithoutCode() {
    QFETCH(int, codif);
    QFETCH(int, layout);
    QFETCH(bool, comCodigo);
    Aberta j(codif);
    printing::Document doc;
    // The preview copies out the laid-out document, so its lines can be read after imprime
    // returns.
    j->menuImpressao().preview = [&](printing::Report&, printing::Document& d,
                                     const printing::PreviewOptions&) { doc = d; };
    // imprime takes the layout number from the row, either 1 or 2.
    j->menuImpressao().imprime(layout);
    const QStringList l = linhas(doc);
    QVERIFY(!l.isEmpty());
    const QString titulo =
        comCodigo ? QStringLiteral("Prendal / Proposta Escrita / Atualização Cadastral")
                  : QStringLiteral("Prendal / Proposta Escrita");
    QVERIFY2(l.contains(titulo), qPrintable(l.join('\n')));
    // filter returns no lines exactly when the code was not printed.
    QCOMPARE(l.filter(QStringLiteral("98765")).isEmpty(), !comCodigo);
    // The supplier's captions start with the code's caption only when it is shown.
    const int nome = l.indexOf(QStringLiteral("Nome da Empresa"));
    QVERIFY(nome > 0);
    QCOMPARE(l[nome - 1] == QStringLiteral("Código"), comCodigo);
    QVERIFY(j.dialogs.log.empty());
}

// ---------------------------------------------------------------- keys

void TestPaginas::keysWalkThePages_data() {
    // pagina is a PageControl1 index: 1 is the registration page and 2 the proposal page. de and
    // para are the object names of the edits.
    QTest::addColumn<int>("pagina");
    QTest::addColumn<QString>("de");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("para");
    const int enter = Qt::Key_Return, down = Qt::Key_Down, up = Qt::Key_Up;
    QTest::newRow("CNPJ, Enter") << 1 << "EditINSMF" << enter << "EditINEST";
    QTest::newRow("state registration, Down") << 1 << "EditINEST" << down << "EditNOME";
    QTest::newRow("company, Up") << 1 << "EditNOME" << up << "EditINEST";
    // The keypad Enter walks the same way as Return.
    QTest::newRow("keypad Enter") << 1 << "EditCONTATO" << int(Qt::Key_Enter) << "EditENDERECO";
    QTest::newRow("site, Enter into the bank box") << 1 << "EditSITE" << enter << "EditBANCO";
    QTest::newRow("bank, Down") << 1 << "EditBANCO" << down << "EditAGENC";
    QTest::newRow("account, Up") << 1 << "EditCONTA" << up << "EditAGENC";
    // Up from the first edit inside the bank box leaves the box for the Site edit.
    QTest::newRow("bank, Up out of the box") << 1 << "EditBANCO" << up << "EditSITE";
    QTest::newRow("validity, Enter") << 2 << "edVALIDADE_PROPOSTA" << enter << "edPRAZO_ENTREGA";
    QTest::newRow("payment, Down to the date")
        << 2 << "edPRAZO_PAG" << down << "edDataPreenchimento";
    QTest::newRow("date, Enter") << 2 << "edDataPreenchimento" << enter << "edRESPREENCHE";
    QTest::newRow("date, Up") << 2 << "edDataPreenchimento" << up << "edPRAZO_PAG";
    QTest::newRow("responsible, Down") << 2 << "edRESPREENCHE" << down << "edFATU_MINIMO";
    // Left is not a walking key, so the focus stays in the edit where it started.
    QTest::newRow("Left is no walking key")
        << 2 << "edPRAZO_PAG" << int(Qt::Key_Left) << "edPRAZO_PAG";
}

void TestPaginas::keysWalkThePages() {
    QFETCH(int, pagina);
    QFETCH(QString, de);
    QFETCH(int, tecla);
    QFETCH(QString, para);
    Aberta j;
    j->PageControl1->setCurrentIndex(pagina);
    // The source edit is looked up by object name within the current page only.
    auto* origem = j->PageControl1->currentWidget()->findChild<QLineEdit*>(de);
    QVERIFY(origem);
    origem->setFocus(Qt::TabFocusReason);
    QVERIFY(origem->hasFocus());
    // The edit still gets the key after the focus moved on.
    QSignalSpy enter(origem, &QLineEdit::returnPressed);
    QTest::keyClick(origem, Qt::Key(tecla));
    QCOMPARE(nomeDoFoco(), para);
    const bool ehEnter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    QCOMPARE(enter.count(), ehEnter ? 1 : 0);
    QVERIFY(j.dialogs.log.empty());
}

// ---------------------------------------------------------------- amount

void TestPaginas::minimumBilling_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mostrado");  // unfocused; empty: refused
    QTest::addColumn<QString>("editado");   // focused again
    // The focused form drops the currency sign and the thousands dot but keeps the decimals as
    // typed: 1.500,25 is edited as 1500,25 and shown unfocused as R$ 1.500,25.
    QTest::newRow("decimal comma") << "1500,5"
                                   << "R$ 1.500,50"
                                   << "1500,5";
    QTest::newRow("thousands dot") << "1.500,25"
                                   << "R$ 1.500,25"
                                   << "1500,25";
    QTest::newRow("whole") << "800"
                           << "R$ 800,00"
                           << "800";
    QTest::newRow("letters") << "abc"
                             << ""
                             << "";
    QTest::newRow("number then letters") << "12x"
                                         << ""
                                         << "";
}

void TestPaginas::minimumBilling() {
    QFETCH(QString, digitado);
    QFETCH(QString, mostrado);
    QFETCH(QString, editado);
    Aberta j;
    app::PaginaProposta& p = j.prop();
    j->PageControl1->setCurrentWidget(j->tsProposta());
    // 250 is stored directly, so every row starts from R$ 250,00.
    j.fornec().edit();
    j.fornec().field("FATU_MINIMO").setFloat(250);
    j.fornec().post();
    QCOMPARE(p.edFaturamentoMinimo->text(), QStringLiteral("R$ 250,00"));
    p.edFaturamentoMinimo->setFocus(Qt::TabFocusReason);
    // When focused, the edit shows the bare number, 250, and no currency.
    QCOMPARE(p.edFaturamentoMinimo->text(), QStringLiteral("250"));
    teclas(p.edFaturamentoMinimo, digitado);
    QTest::keyClick(p.edFaturamentoMinimo, Qt::Key_Tab);
    // A refused text gives one error dialog that quotes the text and names the field. The focus
    // stays with the whole text selected, and the field keeps 250.
    if (mostrado.isEmpty()) {
        QCOMPARE(j.dialogs.log,
                 (std::vector<testkit::Message>{
                     {"error", "'" + digitado.toStdString() +
                                   "' não é um valor numérico válido (campo FATU_MINIMO)"}}));
        QVERIFY(p.edFaturamentoMinimo->hasFocus());
        QCOMPARE(p.edFaturamentoMinimo->selectedText(), digitado);
        QCOMPARE(j.fornec().field("FATU_MINIMO").asFloat(), 250.0);
        // Nor does a post take it: the record stays in edit state with what was stored.
        QVERIFY_THROWS_EXCEPTION(dataset::Abort, j.fornec().post());
        QCOMPARE(j.fornec().field("FATU_MINIMO").asFloat(), 250.0);
        return;
    }
    QVERIFY(j.dialogs.log.empty());
    QCOMPARE(p.edFaturamentoMinimo->text(), mostrado);
    p.edFaturamentoMinimo->setFocus(Qt::TabFocusReason);
    QCOMPARE(p.edFaturamentoMinimo->text(), editado);
    // The comma is swapped for a dot to get the stored value: 1500,5 is compared as 1500.5. This
    // replace changes editado in place.
    QCOMPARE(j.fornec().field("FATU_MINIMO").asFloat(), editado.replace(',', '.').toDouble());
}

// ---------------------------------------------------------------- confirmation and print

void TestPaginas::confirmationAsksForTheObligatoryFields() {
    Aberta j;
    app::PaginaProposta& p = j.prop();
    j->PageControl1->setCurrentWidget(j->tsFor());
    // Blanks only: the obligatory check treats them as empty. Typing happened while the
    // registration page was still current.
    digita(p.edValidadeProposta, QStringLiteral("   "));  // reached through its page's edits
    QCOMPARE(j->PageControl1->currentWidget(), j->tsFor());

    QTest::mouseClick(j->BtnOk, Qt::LeftButton);
    // The message is followed by a focus request naming the field as table.field, and the window
    // answers it by switching to the proposal page.
    QCOMPARE(j.dialogs.log, (std::vector<testkit::Message>{
                                {"information", "O campo Validade da Proposta é obrigatório!"},
                                {"focus", "cdsFornec.VALIDADE_PROPOSTA"}}));
    QCOMPARE(j->PageControl1->currentWidget(), j->tsProposta());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.edValidadeProposta));

    j.dialogs.clear();
    // With the validity filled, the next obligatory field, the person responsible, stops the
    // confirmation even when it starts from the items page.
    teclas(p.edValidadeProposta, QStringLiteral("60 dias"));
    j->PageControl1->setCurrentWidget(j->tsItem);
    QTest::mouseClick(j->BtnOk, Qt::LeftButton);
    QCOMPARE(j.dialogs.log,
             (std::vector<testkit::Message>{
                 {"information", "O campo Resposável pelo preenchimento é obrigatório!"},
                 {"focus", "cdsFornec.RESPREENCHE"}}));
    QCOMPARE(j->PageControl1->currentWidget(), j->tsProposta());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.edResponsavel));
    // The validity was stored in capitals, and no return file exists while a field is missing.
    QCOMPARE(j.campo("VALIDADE_PROPOSTA"), std::string("60 DIAS"));
    QVERIFY(!std::filesystem::exists(j.exe.path("RET_PROPOSTA.XML")));

    j.dialogs.clear();
    // Once both obligatory fields are filled, the confirmation saves the return file and says so.
    teclas(p.edResponsavel, QStringLiteral("maria"));
    QTest::mouseClick(j->BtnOk, Qt::LeftButton);
    QCOMPARE(j.dialogs.texts("information"),
             std::vector<std::string>{"Arquivo salvo com sucesso!"});
    QVERIFY(std::filesystem::exists(j.exe.path("RET_PROPOSTA.XML")));
    QCOMPARE(p.edResponsavel->text(), QStringLiteral("MARIA"));
}

void TestPaginas::typedFillDateAndCityArePrinted() {
    Aberta j;
    printing::Document doc;
    j->menuImpressao().preview = [&](printing::Report&, printing::Document& d,
                                     const printing::PreviewOptions&) { doc = d; };
    app::PaginaProposta& p = j.prop();
    j->PageControl1->setCurrentWidget(j->tsProposta());
    p.edDataPreenchimento->setFocus(Qt::TabFocusReason);
    // The date is typed but the edit is not left, so the record still holds the earlier date.
    teclas(p.edDataPreenchimento, QStringLiteral("01/01/2020"));
    // Still in the edit and not yet in the record: printed as typed.
    QVERIFY(p.edDataPreenchimento->hasFocus());
    j->menuImpressao().imprime(1);
    // The city here is the one in the written quotation, and the date is the one still in the
    // edit.
    QVERIFY2(linhas(doc).contains(QStringLiteral("SÃO PAULO, 01 de janeiro de 2020.")),
             qPrintable(linhas(doc).join('\n')));

    // The city as it stands in its edit, trimmed.
    j->PageControl1->setCurrentWidget(j->tsFor());
    j.cad().EditCidade->setFocus(Qt::TabFocusReason);
    // Spaces are typed on both sides of the city. The print below shows it trimmed and in
    // capitals.
    teclas(j.cad().EditCidade, QStringLiteral("  campinas  "));
    j->menuImpressao().imprime(2);
    QVERIFY2(linhas(doc).contains(QStringLiteral("CAMPINAS, 01 de janeiro de 2020.")),
             qPrintable(linhas(doc).join('\n')));

    // The confirmation stamps its own day over the typed one.
    j.fornec().edit();
    j.fornec().field("VALIDADE_PROPOSTA").setString("30 DIAS");
    j.fornec().field("RESPREENCHE").setString("JOSE");
    j.fornec().post();
    QTest::mouseClick(j->BtnOk, Qt::LeftButton);
    QCOMPARE(j.dialogs.texts("information"),
             std::vector<std::string>{"Arquivo salvo com sucesso!"});
    // The confirmation writes the test clock's date and time over the typed date, and the date
    // edit shows the new day.
    QCOMPARE(j.fornec().field("DTPREENCHE").asDate(), j.clock.value.date);
    QCOMPARE(j.fornec().field("HRPREENCHE").asTime(), j.clock.value.time);
    QCOMPARE(p.edDataPreenchimento->DateValue(), double(j.clock.value.date));
    // The stored city keeps its spaces. Only the print trims them.
    QCOMPARE(j.campo("CIDADE"), std::string("  CAMPINAS  "));
}

void TestPaginas::registrationRoundTrip() {
    Aberta j;
    app::PaginaFornecedor& c = j.cad();
    app::PaginaProposta& p = j.prop();
    j->PageControl1->setCurrentWidget(j->tsFor());
    // Each edit is typed in this order and left with Tab, so every exit check runs.
    const QList<std::pair<QWidget*, QString>> digitados = {
        {c.EditCNPJ, "12abc34501de35"},
        {c.EditInscEstadual, "110.042.490.114"},
        {c.EditNome, "Papelaria Ação Ltda"},
        {c.EditContato, "joão da silva"},
        {c.EditEndereco, "rua das flores, 100"},
        {c.EditComplemento, "sala 2"},
        {c.EditCEP, "01001-000"},
        {c.EditCidade, "São Paulo"},
        {c.EditUF, "sp"},
        {c.EditTelefone, "(11) 3333-4444"},
        {c.EditEmail, "Vendas@Papelaria.com.BR"},
        {c.EditFax, "(11) 3333-4445"},
        {c.EditSite, "WWW.Papelaria.com.br"},
        {c.EditBanco, "341"},
        {c.EditAgencia, "0123-4"},
        {c.EditConta, "12345-6"},
    };
    for (const auto& [edit, texto] : digitados)
        digita(edit, texto);
    j->PageControl1->setCurrentWidget(j->tsProposta());
    const QList<std::pair<QWidget*, QString>> termos = {
        {p.edValidadeProposta, "60 dias"}, {p.edPrazoEntrega, "10 dias úteis"},
        {p.edCondicaoEntrega, "cif"},      {p.edPrazoPagamento, "30 dias"},
        {p.edResponsavel, "maria souza"},  {p.edFaturamentoMinimo, "1500,5"},
    };
    for (const auto& [edit, texto] : termos)
        digita(edit, texto);
    QVERIFY(j.dialogs.log.empty());
    QTest::mouseClick(j->BtnOk, Qt::LeftButton);
    QCOMPARE(j.dialogs.texts("information"),
             std::vector<std::string>{"Arquivo salvo com sucesso!"});

    // The expected values after each edit's case rule: capitals everywhere except e-mail and site,
    // which are lower case. The CNPJ is formatted.
    const std::map<std::string, std::string> esperado = {
        {"INSMF", "12.ABC.345/01DE-35"},
        {"INEST", "110.042.490.114"},
        {"NOME", "PAPELARIA AÇÃO LTDA"},
        {"CONTATO", "JOÃO DA SILVA"},
        {"ENDERECO", "RUA DAS FLORES, 100"},
        {"COMPL", "SALA 2"},
        {"CEP", "01001-000"},
        {"CIDADE", "SÃO PAULO"},
        {"UF", "SP"},
        {"TELEF", "(11) 3333-4444"},
        {"EMAIL", "vendas@papelaria.com.br"},
        {"FAX", "(11) 3333-4445"},
        {"SITE", "www.papelaria.com.br"},
        {"BANCO", "341"},
        {"AGENC", "0123-4"},
        {"CONTA", "12345-6"},
        {"VALIDADE_PROPOSTA", "60 DIAS"},
        {"PRAZO_ENTREGA", "10 DIAS ÚTEIS"},
        {"CODICAO_ENTREGA", "CIF"},
        {"PRAZO_PAG", "30 DIAS"},
        {"RESPREENCHE", "MARIA SOUZA"},
    };
    // Read back from the return file by another window: fields and edits alike.
    Janela k;
    // A second window opens the return file. This shows the values survived writing and reading,
    // not just the first window's memory.
    QVERIFY(k->abreArquivo(QString::fromStdString(j.exe.path("RET_PROPOSTA.XML"))));
    dataset::Table& f = k->proposta().cdsFornec();
    for (const auto& [campo, valor] : esperado)
        QCOMPARE(QString::fromStdString(f.field(campo).asString()), QString::fromStdString(valor));
    QCOMPARE(f.field("FATU_MINIMO").asFloat(), 1500.5);
    // The code stays 0, so the read-back quotation is still in new-supplier mode.
    QCOMPARE(f.field("CODIF").asInteger(), 0);
    QCOMPARE(k->pgFornecedor->EditNome->text(), QStringLiteral("PAPELARIA AÇÃO LTDA"));
    QCOMPARE(k->pgFornecedor->EditCNPJ->text(), QStringLiteral("12.ABC.345/01DE-35"));
    QCOMPARE(k->pgFornecedor->EditEmail->text(), QStringLiteral("vendas@papelaria.com.br"));
    // When unfocused, the amount is shown with currency and thousands formatting: 1500.5 becomes
    // R$ 1.500,50.
    QCOMPARE(k->pgProposta->edFaturamentoMinimo->text(), QStringLiteral("R$ 1.500,50"));
    // The date read back is the confirmation's clock day.
    QCOMPARE(k->pgProposta->edDataPreenchimento->DateValue(), double(j.clock.value.date));
    QVERIFY(k.dialogs.log.empty());
}

QTEST_MAIN(TestPaginas)
#include "test_paginas.moc"
