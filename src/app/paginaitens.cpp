/*
 * Builds the items page in one vertical layout: a hidden hint line, the lot panel, and a splitter
 * with the item grid over the detailed-description memo. The grid's columns are rebuilt from the
 * pricing column plan by aplicaPlano, once here and again in ajustaPosCarga after the plan is
 * fitted to the loaded quotation. The grid, the memo and the lot texts are bound to the
 * quotation's item and lot tables, and the destructor unbinds them before the page goes. Painting
 * marks reserved-quota rows, and a double click becomes a signal only while lots are priced item
 * by item.
 */
#include "app/paginaitens.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "quotation/tables.h"

namespace app {

namespace {

// Splits a 0xRRGGBB value into its three bytes: 0x009B9B gives red 0, green 0x9B, blue 0x9B. Any
// byte above the third is dropped.
QColor rgb(uint32_t c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Any alignment other than Centro or Direita falls to the left.
Qt::Alignment alinhamento(pricing::AlinhamentoTitulo a) {
    switch (a) {
        case pricing::AlinhamentoTitulo::Centro:
            return Qt::AlignHCenter;
        case pricing::AlinhamentoTitulo::Direita:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// Characters a field shows by default, as the grid sizes a column it was given no width for.
int larguraExibicao(const dataset::FieldDef& f) {
    using dataset::FieldType;
    // A String of size 40 shows 40 characters and one of size 0 shows 20. Dates and times show 10,
    // integers 11, and every other type 10.
    switch (f.type) {
        case FieldType::String:
        case FieldType::WideString:
            return f.size > 0 ? f.size : 20;
        case FieldType::Date:
        case FieldType::Time:
            return 10;
        case FieldType::Integer:
        case FieldType::Unsigned:
            return 11;
        default:
            return 10;
    }
}

// Each call makes a new bold navy label owned by `parent`.
DBTexto* valorLote(QWidget* parent) {
    auto* l = new DBTexto(parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    l->setPalette(pal);
    return l;
}

}  // namespace

// plano_ is filled from the pricing layer before the body runs, so aplicaPlano below already has
// the plan to turn into columns.
PaginaItens::PaginaItens(quotation::Proposta& p, QWidget* parent)
    : QWidget(parent), p_(p), plano_(pricing::colunasGradeItens()) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    pnLancarLoteItens =
        new QLabel(QStringLiteral("Clique 2x no Lote, para lançar os valores por item"), this);
    pnLancarLoteItens->setObjectName(QStringLiteral("pnLancarLoteItens"));
    pnLancarLoteItens->setFixedHeight(21);
    pnLancarLoteItens->setAlignment(Qt::AlignCenter);
    {
        QFont f = pnLancarLoteItens->font();
        f.setBold(true);
        pnLancarLoteItens->setFont(f);
        QPalette pal = pnLancarLoteItens->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        pnLancarLoteItens->setPalette(pal);
    }
    // Stays hidden until ajustaPosCarga finds lots priced item by item.
    pnLancarLoteItens->hide();
    v->addWidget(pnLancarLoteItens);

    pnLote = new QFrame(this);
    pnLote->setObjectName(QStringLiteral("pnLote"));
    auto* g = new QGridLayout(pnLote);
    g->setContentsMargins(4, 1, 4, 1);
    g->setVerticalSpacing(0);
    txLote = valorLote(pnLote);
    txVaToLote = valorLote(pnLote);
    txTotalLote = valorLote(pnLote);
    // Plain text, so a lot description is shown as stored and never read as rich-text markup.
    txLote->setTextFormat(Qt::PlainText);
    const QString titulos[] = {QStringLiteral("Descrição do Lote"),
                               QStringLiteral("Valor Total do Lote"),
                               QStringLiteral("Valor Total dos Itens do Lote")};
    DBTexto* valores[] = {txLote, txVaToLote, txTotalLote};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(new QLabel(titulos[i], pnLote), 0, i);
        g->addWidget(valores[i], 1, i);
    }
    // Stretch 3:1:1 gives the lot description three fifths of the panel's width.
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    v->addWidget(pnLote);
    // Height 0 starts the panel collapsed and hidden until lot grouping gives it a height.
    setAlturaPnLote(0);

    splitter = new QSplitter(Qt::Vertical, this);
    GridEmpenho = new controls::TVELTDBGridConsulta(p.dialogs(), splitter);
    GridEmpenho->setObjectName(QStringLiteral("GridEmpenho"));
    DBMemo2 = new DBMemo(splitter);
    DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
    DBMemo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette pal = DBMemo2->palette();
        pal.setColor(QPalette::Base, QColor(0xEF, 0xEF, 0xE6));
        DBMemo2->setPalette(pal);
    }
    splitter->addWidget(GridEmpenho);
    splitter->addWidget(DBMemo2);
    // The grid takes any extra height while the memo keeps its own. Neither pane can be dragged
    // shut, and they start at 400 over 73 pixels.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({400, 73});
    v->addWidget(splitter, 1);

    // Grid settings.
    using controls::DBGrid;
    GridEmpenho->setOptions(DBGrid::dgEditing | DBGrid::dgTitles | DBGrid::dgIndicator |
                            DBGrid::dgColumnResize | DBGrid::dgColLines | DBGrid::dgTabs |
                            DBGrid::dgCancelOnExit | DBGrid::dgTitleClick |
                            DBGrid::dgTitleHotTrack);
    // Left writable so that each column's own read-only flag from the plan decides.
    GridEmpenho->setReadOnly(false);  // the columns decide
    GridEmpenho->setColor(palette().color(QPalette::Base));
    GridEmpenho->setFixedColor(QColor(0x00, 0x9B, 0x9B));
    GridEmpenho->setGradientColors(QColor(0x40, 0x80, 0x80), QColor(0x53, 0xA6, 0xA7));
    GridEmpenho->setTitleFontColor(Qt::white);
    GridEmpenho->setRadioButton(true);
    GridEmpenho->setAutoCheck(false);
    GridEmpenho->setCorImpar(QColor(0xF7, 0xF7, 0xEF));
    GridEmpenho->setCorPar(QColor(0xEF, 0xEF, 0xE6));
    GridEmpenho->setCorFoco(QColor(0xF7, 0xDE, 0x9C));
    GridEmpenho->setCorLinha(QColor(0xF7, 0xDE, 0x9C));
    GridEmpenho->setCampoCKEditar(false);
    GridEmpenho->OnDrawColumnCell = [this](controls::DBGrid& grid, controls::CellCanvas& c) {
        GridEmpenhoDrawColumnCell(grid, c);
    };
    // Entering any column takes the insertion permit away from the item table.
    connect(GridEmpenho, &controls::DBGrid::colEnter, this, [this] { p_.cdsItens().tag = 0; });
    // The double click is reported only while lots are priced item by item; otherwise it does
    // nothing here.
    connect(GridEmpenho, &controls::DBGrid::dblClick, this, [this] {
        if (p_.precoPorItemDoLote()) emit lotePorItemPedido();
    });

    GridEmpenho->setDataSource(&p_.cdsItens());
    aplicaPlano();
    DBMemo2->setCampo(&p_.cdsItens(), QStringLiteral("DESCRICAO_DETALHADA"));
    txLote->setCampo(&p_.cdsItens(), QStringLiteral("LOTE"));
    txVaToLote->setCampo(&p_.cdsItens(), QStringLiteral("VATOLOTE"));
    txTotalLote->setCampo(&p_.cdsLotes(), QStringLiteral("TOTAL"));
}

PaginaItens::~PaginaItens() {
    // The tables outlive the page only while the window lives: let go of them first.
    GridEmpenho->setDataSource(nullptr);
    // The memo and the lot texts are different types, so the list is spelled out as VinculoCampo
    // pointers to give the braced list one element type.
    for (VinculoCampo* c : std::initializer_list<VinculoCampo*>{DBMemo2, txLote, txVaToLote,
                                                                txTotalLote})
        c->setCampo(nullptr, {});
}

// Example: a String field of size 8 in a font whose '0' is 7 pixels wide gives 8*7+4 = 60. A title
// 40 pixels wide gives 44, so the result is 60. A field missing from the table counts as 10
// characters.
int larguraPadraoColuna(const controls::DBGrid& grid, dataset::Table& table,
                        const std::string& campo, const QString& titulo) {
    const QFontMetrics fm(grid.font());
    int chars = 10;
    if (const dataset::Field* f = table.findField(campo)) chars = larguraExibicao(f->def());
    const int porCampo = chars * fm.horizontalAdvance(QLatin1Char('0')) + 4;
    const QFontMetrics fmt(grid.horizontalHeader()->font());
    const int porTitulo = fmt.horizontalAdvance(titulo) + 4;
    return std::max(porCampo, porTitulo);
}

int PaginaItens::larguraPadrao(const pricing::ColunaItem& c) const {
    return larguraPadraoColuna(*GridEmpenho, p_.cdsItens(), c.campo,
                               QString::fromStdString(c.titulo));
}

// Each plan column becomes one grid column, in plan order. The colour stays an invalid QColor
// unless the plan asks for the price colour or the window colour. A width of 0 or less in the plan
// is replaced by the computed default.
void PaginaItens::aplicaPlano() {
    QList<controls::GridColumn> cols;
    cols.reserve(static_cast<qsizetype>(plano_.size()));
    for (const pricing::ColunaItem& c : plano_) {
        QColor cor;
        if (c.cor == pricing::CorColuna::Preco)
            cor = rgb(pricing::kCorColunaPreco);
        else if (c.cor == pricing::CorColuna::Janela)
            cor = palette().color(QPalette::Base);
        cols.append(controls::GridColumn::of(QString::fromStdString(c.campo),
                                             QString::fromStdString(c.titulo),
                                             alinhamento(c.alinhamento),
                                             c.largura > 0 ? c.largura : larguraPadrao(c), cor,
                                             c.somenteLeitura, c.visivel));
    }
    GridEmpenho->setColumns(std::move(cols));
}

// The hint follows the lot pricing mode, then the plan is fitted to the loaded quotation. Columns
// are rebuilt last so that the grid shows the adjusted plan.
void PaginaItens::ajustaPosCarga() {
    pnLancarLoteItens->setVisible(p_.precoPorItemDoLote());
    pricing::ajustaColunasPosCarga(plano_, p_);
    aplicaPlano();
}

// 0 hides the panel. A positive height shows it at exactly that height, and the value is kept for
// alturaPnLote.
void PaginaItens::setAlturaPnLote(int altura) {
    alturaLote_ = altura;
    pnLote->setFixedHeight(altura);
    pnLote->setVisible(altura > 0);
}

void PaginaItens::GridEmpenhoDrawColumnCell(controls::DBGrid& grid, controls::CellCanvas& c) {
    // The current cell keeps the focus colour the grid gave it.
    if (!grid.dataSetActive() || c.state != controls::CellStates()) return;
    dataset::Table& t = *grid.dataSet();
    // Rows outside the table, such as the empty area below the last record, are left to the grid.
    if (c.row < 0 || c.row >= t.recordCount()) return;
    const dataset::Field* lc147 = t.findField("ITEM_LC147");
    // Only items whose ITEM_LC147 is "S" are painted. A table without that field, or any other
    // value, keeps the default look.
    if (!lc147 || t.valueAt(c.row, lc147->index()).asBytes() != "S") return;
    c.brush = rgb(pricing::kCorCotaReservada);
    // Lets the window know a reserved-quota row is on screen.
    if (aoPintarCotaReservada) aoPintarCotaReservada();
    grid.DefaultDrawColumnCell(c);
}

void gravaEdicaoAberta(controls::DBGrid& grid) {
    // With no editor open there is nothing to write.
    if (!grid.editorOpen()) return;
    // The editor is a child of the viewport; the view's own commit writes it through the model.
    for (QWidget* editor : grid.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only visible editors are committed. commitData is called by name with a direct
        // connection, so the row holds the typed value before this returns.
        if (editor->isVisible())
            QMetaObject::invokeMethod(&grid, "commitData", Qt::DirectConnection,
                                      Q_ARG(QWidget*, editor));
    }
}

void PaginaItens::gravaEdicaoAberta() {
    app::gravaEdicaoAberta(*GridEmpenho);
}

void PaginaItens::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // tsItemShow: the grid takes the focus when it can be typed in.
    if (GridEmpenho->isVisible() && GridEmpenho->isEnabled() && !GridEmpenho->isReadOnly())
        GridEmpenho->setFocus();
}

}  // namespace app
