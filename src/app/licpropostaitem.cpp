/*
 * Builds the "Itens do Lote" dialog and its lot-total label over the proposal's tables: supplier
 * NOME and the item row's DESCRICAO in text fields, and the lot items in a grid and a memo. The
 * label watches the lot-item table and sums TOTAL_LOTE again after each change, but only while it
 * is visible. OK and the title-bar close store whatever gravaEdicaoAberta writes from the grid and
 * post the pending row. Cancel throws away the cell editor, the pending row and the change log,
 * and confirmaItensDoLote merges that log so a later Cancel no longer undoes it. Each button and
 * close runs inside protegido with the main window's dialogs.
 */
#include "app/licpropostaitem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "app/dialogos.h"
#include "app/paginaitens.h"
#include "app/paineis.h"
#include "funcoes/formato.h"
#include "quotation/tables.h"

namespace app {

namespace {

// Fill colour of the supplier and lot bands built by faixa.
const QColor kFundo(0xEC, 0xE9, 0xD8);
const QColor kAzulMarinho(0x00, 0x00, 0x80);

// Every font of the window comes from here, in points, so only the size and weight vary.
QFont fonteJanela(int pontos, bool negrito = false) {
    QFont f(QStringLiteral("DejaVu Sans"), pontos);
    f.setBold(negrito);
    return f;
}

// A template so it serves both DBTexto and DBTotalLote. Plain text format shows a field value that
// contains markup literally.
template <typename T>
T* marinho(T* l) {
    l->setFont(fonteJanela(8, true));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, kAzulMarinho);
    l->setPalette(pal);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// True only for an active table with a row pending edit or insert. The OK, cancel and close paths
// call post or cancel only in that case.
bool editando(dataset::Table& t) {
    return t.active() &&
           (t.state() == dataset::TableState::Edit || t.state() == dataset::TableState::Insert);
}

}  // namespace

// ---------------------------------------------------------------- lot total

DBTotalLote::DBTotalLote(dataset::Table& itensDoLote, QWidget* parent)
    : QLabel(parent), table_(&itensDoLote) {
    // From here on every reset, insert, removal or change of the lot-item table calls atualiza.
    // tableDestroyed nulls table_, so the destructor unregisters only from a table that still
    // exists.
    table_->addObserver(this);
}

DBTotalLote::~DBTotalLote() {
    if (table_) table_->removeObserver(this);
}

// Changes skipped while hidden or while the table's controls are disabled are caught up by
// showEvent.
void DBTotalLote::atualiza() {
    // Summed only where someone can see it: the lot items change under the main window too.
    if (!isVisible() || (table_ && table_->controlsDisabled())) return;
    QString texto;
    if (table_ && table_->active()) {
        // A null aggregate leaves the text empty instead of showing a zero total.
        const dataset::Value soma = table_->aggregate(quotation::kTotalLote);
        if (!soma.isNull())
            texto = QString::fromStdString(
                funcoes::FormatFloat(quotation::kTotalLoteDisplay, soma.asFloat()));
    }
    // Runs even when texto is empty, so a total from before the filter changed never lingers.
    setText(texto);
}

void DBTotalLote::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    // Recomputes on every show, since atualiza ignored the changes made while the label was
    // hidden.
    atualiza();
}

// ---------------------------------------------------------------- window

TfrmLicPropostaItem::TfrmLicPropostaItem(quotation::Proposta& p, quotation::Dialogs& dialogs,
                                         QWidget* parent)
    : QDialog(parent), p_(p), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmLicPropostaItem"));
    setWindowTitle(QStringLiteral("Itens do Lote"));
    setModal(true);
    setFont(fonteJanela(8));
    // The widgets are built before resize, and the centring below uses the final size. Example: on
    // a 1920x1040 available area at the origin, the centre is (959, 519) and the 930x511 rect's
    // top-left lands at (495, 264).
    montaJanela();
    resize(930, 511);
    // With no primary screen the dialog keeps its default position.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

TfrmLicPropostaItem::~TfrmLicPropostaItem() {
    // The tables belong to the main window's core: let go of them first.
    gridItem->setDataSource(nullptr);
    // The three field-bound widgets are unbound too, each given a null table and an empty field
    // name.
    for (VinculoCampo* c : std::initializer_list<VinculoCampo*>{txFornecedor, txLote, DBMemo1})
        c->setCampo(nullptr, {});
}

// A fixed-height band painted in kFundo. autoFillBackground is what makes the Window colour of its
// palette actually fill it.
QFrame* TfrmLicPropostaItem::faixa(int altura) {
    auto* f = new QFrame(this);
    f->setFixedHeight(altura);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, kFundo);
    f->setPalette(pal);
    return f;
}

void TfrmLicPropostaItem::montaJanela() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    PnTitulo = new PainelTitulo(this);
    PnTitulo->setObjectName(QStringLiteral("PnTitulo"));
    PnTitulo->setFont(fonteJanela(11, true));
    PnTitulo->setText(QStringLiteral(" Valores dos Itens do Lote"));
    PnTitulo->setFixedHeight(29);
    v->addWidget(PnTitulo);

    // Supplier band, with the lot total in a sunken box at the right.
    pnFor = faixa(42);
    pnFor->setObjectName(QStringLiteral("pnFor"));
    auto* hFor = new QHBoxLayout(pnFor);
    hFor->setContentsMargins(6, 2, 4, 2);
    auto* fornecedor = new QVBoxLayout;
    fornecedor->setSpacing(1);
    fornecedor->addWidget(new QLabel(QStringLiteral("Proponente / Fornecedor"), pnFor));
    txFornecedor = marinho(new DBTexto(pnFor));
    // The text follows the supplier table's current row.
    txFornecedor->setCampo(&p_.cdsFornec(), QStringLiteral("NOME"));
    fornecedor->addWidget(txFornecedor);
    hFor->addLayout(fornecedor, 1);
    pnTotal = new QFrame(pnFor);
    pnTotal->setObjectName(QStringLiteral("pnTotal"));
    pnTotal->setFixedWidth(145);
    pnTotal->setFrameShape(QFrame::Panel);
    pnTotal->setFrameShadow(QFrame::Sunken);
    pnTotal->setAutoFillBackground(true);
    {
        QPalette pal = pnTotal->palette();
        // The sunken total box takes the dialog's Base colour instead of the band's kFundo.
        pal.setColor(QPalette::Window, palette().color(QPalette::Base));
        pnTotal->setPalette(pal);
    }
    auto* vTotal = new QVBoxLayout(pnTotal);
    vTotal->setContentsMargins(4, 1, 4, 1);
    vTotal->setSpacing(1);
    auto* lbTotal = new QLabel(QStringLiteral("Total do Lote:"), pnTotal);
    lbTotal->setFont(fonteJanela(8, true));
    vTotal->addWidget(lbTotal);
    // The label observes the lot-item table from its construction onward.
    txTotalLote = marinho(new DBTotalLote(p_.cdsItensDoLote(), pnTotal));
    txTotalLote->setObjectName(QStringLiteral("txTotalLote"));
    txTotalLote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    vTotal->addWidget(txTotalLote);
    hFor->addWidget(pnTotal);
    v->addWidget(pnFor);

    // Lot band: the description of the item row that stands for the lot.
    pnLote = faixa(42);
    pnLote->setObjectName(QStringLiteral("pnLote"));
    auto* vLote = new QVBoxLayout(pnLote);
    vLote->setContentsMargins(6, 2, 4, 2);
    vLote->setSpacing(1);
    vLote->addWidget(new QLabel(QStringLiteral("Lote"), pnLote));
    txLote = marinho(new DBTexto(pnLote));
    // This reads the item table (cdsItens), not the lot-item table, so it shows the main window's
    // current item row, the one that stands for the lot.
    txLote->setCampo(&p_.cdsItens(), QStringLiteral("DESCRICAO"));
    vLote->addWidget(txLote);
    v->addWidget(pnLote);

    splitter = new QSplitter(Qt::Vertical, this);
    gridItem = new controls::TVELTDBGridUso(dialogs_, splitter);
    gridItem->setObjectName(QStringLiteral("gridItem"));
    DBMemo1 = new DBMemo(splitter);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette pal = DBMemo1->palette();
        pal.setColor(QPalette::Base, QColor(0xEF, 0xEF, 0xE6));
        DBMemo1->setPalette(pal);
    }
    // Bound to the same lot-item table the grid shows.
    DBMemo1->setCampo(&p_.cdsItensDoLote(), QStringLiteral("DESCRICAO_DETALHADA"));
    splitter->addWidget(gridItem);
    splitter->addWidget(DBMemo1);
    // Extra height goes to the grid and the memo keeps its own. Neither pane can be collapsed to
    // zero; they start at 300 and 73 pixels.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({300, 73});
    v->addWidget(splitter, 1);
    // Needs gridItem to exist already, because column widths are measured against it.
    montaGrade();

    PnConf = new QFrame(this);
    PnConf->setObjectName(QStringLiteral("PnConf"));
    PnConf->setFixedHeight(43);
    auto* hConf = new QHBoxLayout(PnConf);
    hConf->setContentsMargins(6, 4, 6, 4);
    hConf->addStretch(1);
    BtnOk = new QPushButton(QStringLiteral("&Confirmar"), PnConf);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BtnCancel = new QPushButton(QStringLiteral("Cancela&r"), PnConf);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    for (QPushButton* b : {BtnOk, BtnCancel}) {
        // Enter belongs to the grid: it moves to the next cell, it never confirms.
        b->setAutoDefault(false);
        b->setDefault(false);
        hConf->addWidget(b);
    }
    v->addWidget(PnConf);
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

void TfrmLicPropostaItem::montaGrade() {
    using controls::GridColumn;
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    const QColor unitario(0xD2, 0xE6, 0xD2), total(0xC0, 0xDC, 0xC0);
    const Qt::Alignment centro = Qt::AlignHCenter, esquerda = Qt::AlignLeft;
    dataset::Table& lote = p_.cdsItensDoLote();
    // A width of 0 asks larguraPadraoColuna for a width worked out from the grid, the field and
    // the title. "Código", "Unidade" and the two limit columns get their width this way.
    const auto coluna = [&](const char* campo, const char* titulo, Qt::Alignment alinhamento,
                            int largura, QColor cor, bool somenteLeitura, bool visivel = true) {
        const QString t = QString::fromUtf8(titulo);
        if (largura == 0) largura = larguraPadraoColuna(*gridItem, lote, campo, t);
        return GridColumn::of(QString::fromLatin1(campo), t, alinhamento, largura, cor,
                              somenteLeitura, visivel);
    };
    gridItem->setColor(palette().color(QPalette::Base));
    gridItem->setFixedColor(QColor(0x00, 0x9B, 0x9B));
    gridItem->setGradientColors(QColor(0x40, 0x80, 0x80), QColor(0x53, 0xA6, 0xA7));
    gridItem->setTitleFontColor(Qt::white);
    gridItem->setDataSource(&lote);
    // The first five columns are read-only in the menu colour. The two limit columns are editable
    // but hidden. MARCA passes an invalid QColor, unlike the tinted price columns.
    gridItem->setColumns({
        coluna("ITEM", "Item", esquerda, 30, menu, true),
        coluna("CADPRO", "Código", centro, 0, menu, true),
        coluna("DISC1", "Descrição do Produto/Serviço", centro, 280, menu, true),
        coluna("UNID1", "Unidade", centro, 0, menu, true),
        coluna("QUAN", "Quantidade", centro, 63, menu, true),
        coluna("COTA_QTD_FORNECIMENTO", "Limite de Fornecimento Por Quantidade", esquerda, 0,
               unitario, false, false),
        coluna("VAUN", "Valor Unitário", centro, 76, unitario, false),
        coluna("VATO", "Valor Total", centro, 86, total, false),
        coluna("COTA_VALOR_FORNECIMENTO", "Limite de Fornecimento Por Valor Total", esquerda, 0,
               unitario, false, false),
        coluna("MARCA", "Marca / Modelo", esquerda, 221, QColor(), false),
    });
    // Entering any column takes the insertion permit away from the lot-item table.
    connect(gridItem, &controls::DBGrid::colEnter, this, [this] { gridItemColEnter(); });
}

void TfrmLicPropostaItem::gridItemColEnter() {
    // Runs on every column entry, so the tag is 0 again each time the user moves within the grid.
    p_.cdsItensDoLote().tag = 0;
}

void TfrmLicPropostaItem::BtnOkClick() {
    protegido(dialogs_, [&] {
        // This runs before the post, so whatever it writes from the grid goes into the stored row.
        gravaEdicaoAberta(*gridItem);
        dataset::Table& t = p_.cdsItensDoLote();
        // If the post throws (the brand check), done is never reached and the window stays open.
        if (editando(t)) t.post();
        done(QDialog::Accepted);
    });
}

void TfrmLicPropostaItem::confirmaItensDoLote() {
    dataset::Table& t = p_.cdsItensDoLote();
    // Does nothing on an inactive or unchanged table. After a merge, BtnCancelClick finds
    // changeCount at 0 and has nothing to undo.
    if (t.active() && t.changeCount() > 0) t.mergeChangeLog();
}

void TfrmLicPropostaItem::BtnCancelClick() {
    protegido(dialogs_, [&] {
        // What sits in the cell editor goes with the rest; hiding the window must not write it.
        if (gridItem->editorOpen()) {
            // closeEditor is a protected slot of QAbstractItemView, hence the call by name.
            // RevertModelCache closes each visible editor without writing its contents into the
            // model.
            for (QWidget* editor :
                 gridItem->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (editor->isVisible())
                    QMetaObject::invokeMethod(gridItem, "closeEditor", Qt::DirectConnection,
                                              Q_ARG(QWidget*, editor),
                                              Q_ARG(QAbstractItemDelegate::EndEditHint,
                                                    QAbstractItemDelegate::RevertModelCache));
            }
        }
        dataset::Table& t = p_.cdsItensDoLote();
        // The pending row is cancelled first, then cancelUpdates drops every stored change since
        // the last merge.
        if (editando(t)) t.cancel();
        if (t.active() && t.changeCount() > 0) t.cancelUpdates();
        done(QDialog::Rejected);
    });
}

void TfrmLicPropostaItem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    gridItem->setFocus(Qt::OtherFocusReason);
    // Puts the current cell on the VAUN column, the unit price the user types.
    gridItem->setSelectedIndex(controls::IndiceColuna(QStringLiteral("VAUN"), *gridItem));
}

void TfrmLicPropostaItem::closeEvent(QCloseEvent* event) {
    // Stays false if the lambda throws before its last line, which keeps the window open.
    bool fecha = false;
    protegido(dialogs_, [&] {
        gravaEdicaoAberta(*gridItem);
        dataset::Table& t = p_.cdsItensDoLote();
        if (editando(t)) t.post();
        fecha = true;
    });
    if (!fecha) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent rejects, so a close by the title bar never yields Accepted.
    QDialog::closeEvent(event);
}

void TfrmLicPropostaItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Goes through the button, so Esc runs BtnCancelClick and discards the edits, rather than
        // QDialog's plain reject.
        BtnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace app
