/*
 * Builds the main window around the quotation core and keeps the widgets in step with it. The
 * constructor fills any null dialogs, clock or file system in the environment with owned defaults,
 * creates the core on top of them and wires its progress and reload callbacks. It then builds the
 * bands top to bottom, assigning the public widget pointers the other methods use, and attaches
 * the observer that keeps the header total current. `carregando_` decides how a reload is shown,
 * blocks closing and suppresses total recounts. `focaCampo` turns the core's focus requests into a
 * page switch and a focused control through the map filled by `registraFoco`.
 */
#include "app/tfprincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/aguarde.h"
#include "app/licpropostaitem.h"
#include "app/menuimpressao.h"
#include "app/paginafornecedor.h"
#include "app/paginaitens.h"
#include "app/paginaproposta.h"
#include "app/planilhas.h"
#include "app/paineis.h"
#include "app/teclaspaginas.h"
#include "app/versao.h"
#include "funcoes/formato.h"
#include "montagem/montagem.h"
#include "recovery/journal.h"

namespace app {

namespace {

const QColor kFundo(0xEC, 0xE9, 0xD8);
const QColor kAzulMarinho(0x00, 0x00, 0x80);

// Banner texts for Panel1: AjustaModoFornecedor shows the first when the supplier is known and the
// second otherwise.
const QString kTituloAtualizacao =
    QStringLiteral(" Prendal / Proposta Escrita / Atualização Cadastral");
const QString kTituloProposta = QStringLiteral(" Prendal / Proposta Escrita");

// Labels are bold unless `negrito` is false.
QLabel* rotulo(const QString& texto, QWidget* parent, bool negrito = true) {
    auto* l = new QLabel(texto, parent);
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Bold navy plain text, so a field value is shown literally and never read as rich text; it
// returns its argument so it can wrap a `new` expression.
template <typename T>
T* marinho(T* l) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, kAzulMarinho);
    l->setPalette(pal);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A band of a fixed height.
QFrame* faixa(QWidget* parent, int altura) {
    auto* f = new QFrame(parent);
    f->setFixedHeight(altura);
    return f;
}

}  // namespace

// Keeps LbTotal with the items as they are typed: any change of a quantity or a unit price (also
// in the row being edited) makes the header total be summed again once the change is over.
class TFPrincipal::ObservadorTotal : public dataset::TableObserver {
  public:
    explicit ObservadorTotal(TFPrincipal& w) : w_(w) {}
    void rowChanged(dataset::Table& t, int, int field) override {
        // A negative field passes through and schedules a recount; any other field than QTD or
        // VALOR is ignored.
        if (field >= 0 && field != qtd(t) && field != valor(t)) return;
        agenda();
    }
    void rowInserted(dataset::Table&, int) override { agenda(); }
    void rowRemoved(dataset::Table&, int) override { agenda(); }
    // Rows re-read all at once (a replication runs with the controls suspended).
    void tableReset(dataset::Table&) override { agenda(); }
    void stateChanged(dataset::Table& t) override {
        // A cancelled edit brings the stored values back.
        if (t.state() == dataset::TableState::Browse) agenda();
    }

  private:
    // Field indices are looked up by name on every call.
    static int qtd(dataset::Table& t) { return t.field("QTD").index(); }
    static int valor(dataset::Table& t) { return t.field("VALOR").index(); }
    void agenda() {
        // No recount while a load runs, because ajustesPosCarga shows the core's own total
        // afterwards. None while one is already queued, so a burst such as a reset followed by row
        // changes yields a single recount. None before habilitaBotoesProposta has released the
        // buttons.
        if (w_.carregando_ || w_.totalPendente_ || !w_.botoesLiberados_) return;
        w_.totalPendente_ = true;
        // The zero-delay timer runs after the current change has finished, so the sum sees the
        // table's final state. The window is the context object, so the call is dropped if the
        // window is gone.
        QTimer::singleShot(0, &w_, [this] { w_.atualizaTotal(); });
    }
    TFPrincipal& w_;
};

TFPrincipal::TFPrincipal(AmbientePrincipal ambiente, QWidget* parent)
    : QMainWindow(parent), ambiente_(std::move(ambiente)) {
    // Each null or empty member is replaced by a default. The unique_ptr members own those
    // defaults, while `ambiente_` only points at them.
    if (ambiente_.pastaExecutavel.isEmpty()) ambiente_.pastaExecutavel = pastaExecutavel();
    if (!ambiente_.dialogs) {
        mensagens_ = std::make_unique<DialogosMensagem>(this);
        ambiente_.dialogs = mensagens_.get();
    }
    if (!ambiente_.clock) {
        clock_ = std::make_unique<quotation::SystemClock>();
        ambiente_.clock = clock_.get();
    }
    if (!ambiente_.fs) {
        fs_ = std::make_unique<quotation::LocalFileSystem>();
        ambiente_.fs = fs_.get();
    }
    // The first callback calls MostraAguarde with false while FrmAguarde() is set, before a
    // message is shown. The second routes the core's focus requests to focaCampo.
    janelaDialogs_ = std::make_unique<DialogosJanela>(
        *ambiente_.dialogs,
        [] {
            if (FrmAguarde()) MostraAguarde(false, QStringLiteral("Aguarde..."), 0, 0, 12);
        },
        [this](const quotation::FocusTarget& alvo) { focaCampo(alvo); });
    // The core holds references to the dialogs, clock and file system. Their members are declared
    // before `core_`, so they are destroyed after it.
    core_ = std::make_unique<quotation::Proposta>(*janelaDialogs_, *ambiente_.clock, *ambiente_.fs);
    montagem::montaProposta(*core_);
    // The wait window shows how far the load has gone, as `n` of `total`.
    core_->onProgresso = [](int n, int total) {
        MostraAguarde(true, QStringLiteral("Aguarde... Carregando!"), n, total, 12);
    };
    // During a load the full post-load set-up runs; otherwise, as after a save, only the path,
    // total and buttons are refreshed.
    core_->onRecarregado = [this] {
        if (carregando_)
            ajustesPosCarga();
        else
            espelhaGravacao();
    };

    montaJanela();
    montaDiario();

    // FormCreate.
    setWindowIconText(tituloAplicacao());
    // This must follow montaJanela, because it uses Panel1, pgFornecedor, tsItem and menu_, which
    // that method creates.
    AjustaModoFornecedor(false);

    // The observer is attached only once every widget it touches exists; the destructor detaches
    // it.
    observadorTotal_ = std::make_unique<ObservadorTotal>(*this);
    core_->cdsItens().addObserver(observadorTotal_.get());
}

// Members such as `core_` are destroyed after this body, and child widgets are deleted only later
// by the QWidget base. The observer, the lot window and the central widget are therefore removed
// here, while the tables still exist. Deleting a null lot window does nothing.
TFPrincipal::~TFPrincipal() {
    // Everything bound to the quotation's tables goes before the tables do.
    core_->cdsItens().removeObserver(observadorTotal_.get());
    delete frmLicPropostaItem_;
    delete takeCentralWidget();
}

QString TFPrincipal::tituloAplicacao() const {
    return VersaoExecutavel(QStringLiteral("Prendal / Proposta Escrita"));
}

// ---------------------------------------------------------------- layout

void TFPrincipal::montaJanela() {
    // The caption is replaced on first show by legendaJanela.
    setWindowTitle(kLegendaPadrao);
    QFont fonte(QStringLiteral("DejaVu Sans"), 8);
    setFont(fonte);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFundo);
    setPalette(pal);
    // Accepting drops lets dropEvent receive a file to open.
    setAcceptDrops(true);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Panel1 = new PainelTitulo(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(40);
    v->addWidget(Panel1);
    v->addWidget(montaFaixaArquivo());
    v->addWidget(montaFaixaPartes());

    // Page area: a 5-pixel spacer, then the three pages.
    v->addSpacing(5);
    // The tab order is items, registration, proposal. FormKeyDown maps F5, F6 and F7 to these
    // pages by widget, not by index.
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(false);
    PageControl1->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
    tsItem = new PaginaItens(*core_, PageControl1);
    tsItem->setObjectName(QStringLiteral("tsItem"));
    tsFor_ = new QWidget(PageControl1);
    tsFor_->setObjectName(QStringLiteral("tsFor"));
    // The layout is created empty here; `poe` later casts the page's layout to QVBoxLayout, which
    // relies on this.
    new QVBoxLayout(tsFor_);  // the registration page's widgets go here
    tsProposta_ = new QWidget(PageControl1);
    tsProposta_->setObjectName(QStringLiteral("tsProposta"));
    new QVBoxLayout(tsProposta_);  // the proposal page's widgets go here
    PageControl1->addTab(tsItem, QStringLiteral("&Itens (F5)"));
    PageControl1->addTab(tsFor_, QStringLiteral("&Dados Cadastrais do Fornecedor (F6)"));
    PageControl1->addTab(tsProposta_, QStringLiteral("Dados da &Proposta (F7)"));
    PageControl1->setCurrentWidget(tsItem);
    // Stretch factor 1 gives every spare pixel of height to the pages; the bands have fixed
    // heights.
    v->addWidget(PageControl1, 1);

    v->addWidget(montaFaixaBotoes());
    setCentralWidget(central);
    montaPlanilha();

    statusEsquerda = rotulo(QString(), this);
    statusEsquerda->setFixedWidth(533);
    statusEsquerda->setAlignment(Qt::AlignCenter);
    statusDireita = new QLabel(QStringLiteral("Prendal / Proposta Escrita"), this);
    statusBar()->addWidget(statusEsquerda);
    statusBar()->addWidget(statusDireita, 1);
    statusBar()->setFixedHeight(19);
    statusBar()->setSizeGripEnabled(true);

    // Print menu, wait-window reference, keys.
    menu_ = new MenuImpressao(*core_, this, ambiente_.pastaExecutavel);
    connect(BtnImprimir, &QPushButton::clicked, this, [this] { BtnImprimirClick(); });
    connect(BtnCarregar, &QPushButton::clicked, this, [this] { BtnCarregarClick(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // Sair goes through close(), so closeEvent's load check and unsaved-changes question apply.
    // Esc reaches it through keyPressEvent.
    connect(BtnSair, &QPushButton::clicked, this, &QWidget::close);
    connect(tsItem, &PaginaItens::lotePorItemPedido, this, [this] { GridEmpenhoDblClick(); });
    connect(btnCotaReservada, &QPushButton::clicked, this, [this] { btnCotaReservadaClick(); });
    // Each shortcut captures its own key by value, so one handler serves all three.
    for (int key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7}) {
        auto* s = new QShortcut(QKeySequence(key), this);
        connect(s, &QShortcut::activated, this, [this, key] { FormKeyDown(key); });
    }
    // Showing the two widgets is deferred to the event loop rather than done inside the callback.
    // It is scheduled only while either is hidden, so further calls queue nothing once both show.
    tsItem->aoPintarCotaReservada = [this] {
        if (pnLegenda->isHidden() || btnCotaReservada->isHidden())
            QTimer::singleShot(0, this, [this] {
                pnLegenda->show();
                btnCotaReservada->show();
            });
    };
    // An empty field registers the grid as the fallback for any field of cdsItens that has no
    // control of its own.
    registraFoco("cdsItens", "", tsItem->GridEmpenho);

    // The registration and proposal pages, whose edits share their keys.
    auto* teclas = new EditCodigoKeyDown(this);
    pgFornecedor = new PaginaFornecedor(*this, *teclas, tsFor_);
    pgProposta = new PaginaProposta(*this, *teclas, tsProposta_);
    // The stretch below the content keeps it at the top of its page.
    const auto poe = [](QWidget* pagina, QWidget* conteudo) {
        auto* v = static_cast<QVBoxLayout*>(pagina->layout());
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(conteudo);
        v->addStretch(1);
    };
    poe(tsFor_, pgFornecedor);
    poe(tsProposta_, pgProposta);

    resize(1009, 596);
    // The window is centred on the primary screen's available area; with no screen it stays where
    // it is.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

QWidget* TFPrincipal::montaFaixaArquivo() {
    QFrame* f = faixa(this, 108);
    f->setObjectName(QStringLiteral("Panel2"));
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(6, 6, 6, 4);
    v->setSpacing(4);
    auto* linha = new QHBoxLayout;
    linha->addWidget(rotulo(QStringLiteral("Selecione o Arquivo :"), f));
    EditCaminho = new QLineEdit(f);
    EditCaminho->setObjectName(QStringLiteral("EditCaminho"));
    // The path is read-only and never takes focus; ajustesPosCarga and espelhaGravacao set it from
    // the core's path.
    EditCaminho->setReadOnly(true);
    EditCaminho->setFocusPolicy(Qt::NoFocus);
    QPalette pal = EditCaminho->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    EditCaminho->setPalette(pal);
    linha->addWidget(EditCaminho, 1);
    BtnCarregar = new QPushButton(QStringLiteral("&Carregar Arquivos"), f);
    BtnCarregar->setObjectName(QStringLiteral("BtnCarregar"));
    linha->addWidget(BtnCarregar);
    v->addLayout(linha);
    DBMemo1 = new DBMemo(f);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setFixedHeight(66);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The memo shows the TITULO field of the main table.
    DBMemo1->setCampo(&core_->cdsPrincipal(), QStringLiteral("TITULO"));
    v->addWidget(DBMemo1);
    return f;
}

QWidget* TFPrincipal::montaFaixaPartes() {
    QFrame* f = faixa(this, 49);
    f->setObjectName(QStringLiteral("Panel3"));
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(6, 2, 6, 2);
    auto* esquerda = new QGridLayout;
    esquerda->setVerticalSpacing(1);
    txCliente = marinho(new DBTexto(f));
    txEndereco = marinho(new DBTexto(f));
    txContato = marinho(new DBTexto(f));
    const QString titulos[] = {QStringLiteral("Cliente :"), QStringLiteral("Endereço :"),
                               QStringLiteral("Contato :")};
    DBTexto* valores[] = {txCliente, txEndereco, txContato};
    const char* campos[] = {"NOME", "ENDERECO", "CONTATO"};
    // The three arrays share an index: row i gets its caption, its navy value and the field it is
    // bound to.
    for (int i = 0; i < 3; ++i) {
        esquerda->addWidget(rotulo(titulos[i], f), i, 0);
        esquerda->addWidget(valores[i], i, 1);
        valores[i]->setCampo(&core_->cdsPrincipal(), QString::fromLatin1(campos[i]));
    }
    esquerda->setColumnStretch(1, 1);
    // The left grid gets stretch 5 and the right grid 4.
    h->addLayout(esquerda, 5);

    auto* separador = new QFrame(f);
    separador->setFrameShape(QFrame::VLine);
    separador->setFrameShadow(QFrame::Sunken);
    h->addWidget(separador);

    auto* direita = new QGridLayout;
    direita->setVerticalSpacing(1);
    // The supplier caption and name are shown by AjustaModoFornecedor only when the supplier is
    // known.
    lbFor = rotulo(QStringLiteral("Fornecedor :"), f);
    lbFor->setObjectName(QStringLiteral("lbFor"));
    txFor = marinho(new DBTexto(f));
    txFor->setObjectName(QStringLiteral("txFor"));
    txFor->setCampo(&core_->cdsFornec(), QStringLiteral("NOME"));
    txNumOrc = marinho(new DBTexto(f));
    // NUMORC is read from the items table.
    txNumOrc->setCampo(&core_->cdsItens(), QStringLiteral("NUMORC"));
    LbTotal = marinho(new QLabel(f));
    LbTotal->setObjectName(QStringLiteral("LbTotal"));
    direita->addWidget(lbFor, 0, 0);
    direita->addWidget(txFor, 0, 1);
    direita->addWidget(rotulo(QStringLiteral("Prendal / Proc. Licitatório :"), f), 1, 0);
    direita->addWidget(txNumOrc, 1, 1);
    direita->addWidget(rotulo(QStringLiteral("Total :"), f), 2, 0);
    direita->addWidget(LbTotal, 2, 1);
    direita->setColumnStretch(1, 1);
    h->addLayout(direita, 4);
    return f;
}

QWidget* TFPrincipal::montaFaixaBotoes() {
    QFrame* f = faixa(this, 41);
    f->setObjectName(QStringLiteral("Panel4"));
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    auto* h = new QHBoxLayout(f);
    h->setContentsMargins(6, 3, 6, 3);

    pnLegenda = new QFrame(f);
    pnLegenda->setObjectName(QStringLiteral("pnLegenda"));
    auto* leg = new QHBoxLayout(pnLegenda);
    leg->setContentsMargins(0, 0, 0, 0);
    leg->addWidget(rotulo(QStringLiteral("Legenda:"), pnLegenda));
    auto* amostra = new QLabel(QStringLiteral(" Cota Reservada LC 147"), pnLegenda);
    amostra->setObjectName(QStringLiteral("pnLeg1"));
    amostra->setAutoFillBackground(true);
    amostra->setFrameShape(QFrame::Box);
    QPalette pal = amostra->palette();
    pal.setColor(QPalette::Window, QColor(0xCC, 0xFF, 0xCC));
    amostra->setPalette(pal);
    leg->addWidget(amostra);
    // The legend and the replicate button start hidden. ajustesPosCarga shows them when the core
    // reports a reserved quota, and the items page's callback can show them too.
    pnLegenda->hide();
    h->addWidget(pnLegenda);

    btnCotaReservada = new QPushButton(
        QStringLiteral("&Replicar Preço e Marca para os itens da Cota Reservada"), f);
    btnCotaReservada->setObjectName(QStringLiteral("btnCotaReservada"));
    btnCotaReservada->hide();
    h->addWidget(btnCotaReservada);
    h->addStretch(1);

    BtnOk = new QPushButton(QStringLiteral("&Confirmar"), f);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("Cancela&r"), f);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnImprimir = new QPushButton(QStringLiteral("&Imprimir"), f);
    BtnImprimir->setObjectName(QStringLiteral("BtnImprimir"));
    BtnSair = new QPushButton(QStringLiteral("&Sair (Esc)"), f);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    for (QPushButton* b : {BtnOk, BtnCancel, BtnImprimir, BtnSair}) {
        b->setAutoDefault(false);
        h->addWidget(b);
    }
    // Confirmar and Imprimir take the focus in their handlers, where an edit that refuses to be
    // left (a CNPJ refused) stops them; a click taking it first would let the click through.
    BtnOk->setFocusPolicy(Qt::TabFocus);
    BtnImprimir->setFocusPolicy(Qt::TabFocus);
    return f;
}

// ---------------------------------------------------------------- show, keys, close

void TFPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // `mostrada_` limits FormShow to the first show; later shows, such as after a restore, skip
    // it.
    if (!mostrada_) {
        mostrada_ = true;
        FormShow();
    }
}

void TFPrincipal::FormShow() {
    setWindowTitle(legendaJanela(ambiente_.pastaExecutavel));
    // Until a quotation has been opened, Confirmar, Cancelar and Imprimir stay disabled and the
    // total stays blank.
    if (!botoesLiberados_) {
        for (QPushButton* b : {BtnOk, BtnCancel, BtnImprimir})
            b->setEnabled(false);
        LbTotal->clear();
    }
    // The print menu's layout option is offered only when the quindor9 program is found in the
    // program folder.
    menu_->mostraAlterarLayout(temQuindor(ambiente_.pastaExecutavel));
}

void TFPrincipal::FormKeyDown(int key) {
    // F5 selects the items page and F6 the registration page; any other key selects the proposal
    // page.
    QWidget* alvo = key == Qt::Key_F5 ? static_cast<QWidget*>(tsItem)
                    : key == Qt::Key_F6 ? tsFor_
                                        : tsProposta_;
    const int i = PageControl1->indexOf(alvo);
    // A page that is not in the tab widget, or whose tab is hidden or disabled, is left alone.
    if (i < 0 || !PageControl1->isTabVisible(i) || !PageControl1->isTabEnabled(i)) return;
    if (PageControl1->currentIndex() != i) PageControl1->setCurrentIndex(i);
}

void TFPrincipal::keyPressEvent(QKeyEvent* event) {
    // Esc that no control wanted presses the window's cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The key is accepted even when Sair is disabled, so Esc goes no further up.
        event->accept();
        if (BtnSair->isEnabled()) BtnSair->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFPrincipal::closeEvent(QCloseEvent* event) {
    // A load under way finishes first; the window cannot go away beneath it.
    if (carregando_) {
        event->ignore();
        return;
    }
    // `fecha` starts true and `descarta` false. If the lambda reaches neither assignment, the
    // window closes and the journal is kept.
    bool fecha = true, descarta = false;
    protegido(dialogos(), [&] {
        // An edit left open in the items grid is committed first, so the pending-changes check and
        // the journal see it.
        tsItem->gravaEdicaoAberta();
        // On the disk before the question: the desktop may end the program under it.
        gravaDiario(true);
        if (!core_->alteracoesPendentes()) {
            descarta = true;
            return;
        }
        // Yes both closes the window and discards the journal; No keeps the window and the
        // journal.
        fecha = descarta = dialogos().askYesNo(
            "Existem informações não salvas!! Deseja realmente sair sem salvar?", false);
    });
    // Only a person's choice (or nothing left to save) lets go of the journal.
    if (descarta) diario_->descarta();
    if (fecha)
        event->accept();
    else
        event->ignore();
}

// ---------------------------------------------------------------- focus

void TFPrincipal::registraFoco(const std::string& table, const std::string& field,
                               QWidget* controle) {
    // Registering the same table and field again replaces the earlier control.
    focos_[{table, field}] = controle;
}

void TFPrincipal::focaCampo(const quotation::FocusTarget& alvo) {
    QWidget* controle = nullptr;
    // The exact table and field are tried first, then the table's empty-field entry. For example,
    // {"cdsItens", "QTD"} with no control of its own lands on the items grid.
    if (auto it = focos_.find({alvo.table, alvo.field}); it != focos_.end()) controle = it->second;
    if (!controle) {
        if (auto it = focos_.find({alvo.table, std::string()}); it != focos_.end())
            controle = it->second;
    }
    // The page that shows the field: the items' fields are on the items page; the proposal terms
    // and the supplier's registration on their own pages.
    QWidget* pagina = nullptr;
    // cdsItens fields go to the items page. cdsFornec fields go to the registration page, unless
    // listed in kProposta, which sends them to the proposal page. Other tables fall through to the
    // parent walk below.
    if (alvo.table == "cdsItens") {
        pagina = tsItem;
    } else if (alvo.table == "cdsFornec") {
        static const char* const kProposta[] = {"VALIDADE_PROPOSTA", "PRAZO_ENTREGA",
                                                "CODICAO_ENTREGA",   "PRAZO_PAG",
                                                "DTPREENCHE",        "HRPREENCHE",
                                                "RESPREENCHE",       "FATU_MINIMO"};
        pagina = tsFor_;
        for (const char* c : kProposta)
            if (alvo.field == c) pagina = tsProposta_;
    }
    // The control's ancestors are searched for the one that is itself a tab page.
    for (QWidget* w = controle; w && !pagina; w = w->parentWidget()) {
        if (PageControl1->indexOf(w) >= 0) pagina = w;
    }
    if (pagina && PageControl1->indexOf(pagina) >= 0) PageControl1->setCurrentWidget(pagina);
    // With no registered control, only the page switch happens. A request for cdsFornec's
    // PRAZO_PAG with nothing registered shows the proposal page and stops.
    if (!controle) return;
    if (auto* grid = qobject_cast<controls::DBGrid*>(controle)) {
        // In a grid, the column showing the field is selected when one is found; a negative index
        // leaves the selection unchanged.
        const int col = controls::IndiceColuna(QString::fromStdString(alvo.field), *grid);
        if (col >= 0) grid->setSelectedIndex(col);
    }
    controle->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- state shown

void TFPrincipal::AjustaModoFornecedor(bool conhecido) {
    Panel1->setText(conhecido ? kTituloAtualizacao : kTituloProposta);
    lbFor->setVisible(conhecido);
    txFor->setVisible(conhecido);
    // Every mode change brings the items page to the front.
    PageControl1->setCurrentWidget(tsItem);
    pgFornecedor->ajustaModo(conhecido);  // the code shown, the identity edits locked or open
    // The lot panel is 40 pixels high under lot grouping and collapsed to 0 otherwise.
    tsItem->setAlturaPnLote(core_->agrupamentoPorLote() ? 40 : 0);
    menu_->ajustaModoFornecedor(conhecido);
    emit modoFornecedorAlterado(conhecido);
}

void TFPrincipal::mostraTotal(const QString& texto) {
    LbTotal->setText(texto);
}

void TFPrincipal::atualizaTotal() {
    // The flag is cleared first, so a change made while summing can schedule another recount. An
    // inactive table leaves the shown total as it is.
    totalPendente_ = false;
    dataset::Table& itens = core_->cdsItens();
    if (!itens.active()) return;
    const int qtd = itens.field("QTD").index(), valor = itens.field("VALOR").index();
    const bool editando = itens.state() == dataset::TableState::Edit;
    const int atual = itens.currentIndex();
    double soma = 0;
    for (int i = 0, n = itens.recordCount(); i < n; ++i) {
        // The row being typed in counts with what is typed.
        const dataset::Value& q =
            editando && i == atual ? itens.field(qtd).value() : itens.valueAt(i, qtd);
        const dataset::Value& v =
            editando && i == atual ? itens.field(valor).value() : itens.valueAt(i, valor);
        // Null counts as zero. For example, rows (QTD 2, VALOR 10.5) and (null, 3) sum to 21.0. If
        // row 2 is being edited with 4 typed as QTD, it adds 4 × 3 and the sum is 33.0.
        soma += (q.isNull() ? 0.0 : q.asFloat()) * (v.isNull() ? 0.0 : v.asFloat());
    }
    mostraTotal(QString::fromStdString(funcoes::FormataMoeda(soma)));
}

void TFPrincipal::habilitaBotoesProposta() {
    // Nothing changes unless the core reports an open quotation. Releasing also lets the observer
    // start recounting.
    if (!core_->aberta()) return;
    botoesLiberados_ = true;
    for (QPushButton* b : {BtnOk, BtnCancel, BtnImprimir})
        b->setEnabled(true);
}

// The post-load set-up, as the window shows what the core worked out.
void TFPrincipal::ajustesPosCarga() {
    // The total shown is the core's, not a recount. AjustaModoFornecedor runs after the legend is
    // set, and it also resets the tab to the items page.
    const bool precoPorItem = core_->precoPorItemDoLote();
    tsItem->ajustaPosCarga();
    menu_->ajustaPosCarga(precoPorItem);
    mostraTotal(QString::fromStdString(core_->total()));
    pnLegenda->setVisible(core_->temCotaReservada());
    btnCotaReservada->setVisible(core_->temCotaReservada());
    AjustaModoFornecedor(core_->fornecedorConhecido());
    EditCaminho->setText(QFile::decodeName(QByteArray::fromStdString(core_->caminho())));
    habilitaBotoesProposta();
}

// After a save: the path of the return file, the total of what was saved, the buttons.
void TFPrincipal::espelhaGravacao() {
    EditCaminho->setText(QFile::decodeName(QByteArray::fromStdString(core_->caminho())));
    mostraTotal(QString::fromStdString(core_->total()));
    habilitaBotoesProposta();
}

}  // namespace app
