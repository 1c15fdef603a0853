/*
 * Runs the dialog that edits a report layout on a deep copy held by a DesignDocument, with a
 * canvas for the bands, a property panel beside it and a tab for each child report. Toolbar
 * actions go to the canvas (placing, grid, zoom) or through the document (undo, redo, delete,
 * align). The document's changed signal rebuilds the tabs when elements came or went, then
 * refreshes which actions are enabled. Alignment and snapping collect every new element value
 * first and submit them as one change, so a single undo reverts them all.
 */
#include "printing/designer/layoutdesigner.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "printing/designer/designcanvas.h"
#include "printing/designer/designdocument.h"
#include "printing/designer/propertypanel.h"
#include "printing/layouttemplate.h"
#include "printing/pipelinefields.h"

namespace printing::designer {

// Installed as the canvas factory: a new element starts one text line high and gets a width,
// caption or field by its kind; any kind not listed gets a width of 30 mm.
Element LayoutDesigner::newElement(ElementKind kind, const QString& mainPipeline) {
    Element e;
    e.kind = kind;
    e.height = 3.4;  // one line of 8 pt
    // When the main pipeline is not found, the first entry of proposalPipelines() is used instead.
    const QString pipe = findPipeline(mainPipeline) ? mainPipeline : proposalPipelines()[0].name;
    switch (kind) {
        case ElementKind::Label:
            e.caption = QStringLiteral("Rótulo");
            e.width = 30;
            e.font.bold = true;
            break;
        case ElementKind::DBText:
            e.pipeline = pipe;
            // The field defaults to the pipeline's first field.
            e.field = findPipeline(pipe)->fields.front();
            e.width = 40;
            break;
        case ElementKind::Memo:
            e.pipeline = pipe;
            e.field = findPipeline(pipe)->fields.front();
            e.width = 60;
            e.wordWrap = true;
            e.stretch = true;
            break;
        case ElementKind::Line:
            e.width = 40;
            // Zero height overrides the one-line default set above.
            e.height = 0;
            break;
        case ElementKind::Calc:
            e.pipeline = pipe;
            // A sum takes the TOTAL field when the pipeline has it, and otherwise the pipeline's
            // first field.
            e.field = hasField(pipe, QStringLiteral("TOTAL")) ? QStringLiteral("TOTAL")
                                                              : findPipeline(pipe)->fields.front();
            e.displayFormat = QStringLiteral("#,0.00;-#,0.00");
            e.align = HAlign::Right;
            e.width = 28.6;
            e.font.bold = true;
            break;
        default:
            e.width = 30;
            break;
    }
    return e;
}

// The document owns its own copy, so edits never touch the caller's layout; the caller gets them
// only through result().
LayoutDesigner::LayoutDesigner(const Report& layout, const QString& title, QWidget* parent)
    : QDialog(parent), doc_(std::make_unique<DesignDocument>(cloneReport(layout))) {
    setObjectName(QStringLiteral("designer"));
    setWindowTitle(QStringLiteral("Alterar layout - %1").arg(title));
    setSizeGripEnabled(true);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(4, 4, 4, 4);
    layoutBox->setSpacing(2);

    // Created before the toolbars, because their actions connect to the canvas.
    canvas_ = new DesignCanvas(*doc_);
    canvas_->factory = &LayoutDesigner::newElement;
    buildToolBars(layoutBox);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("relatorios"));
    tabs_->setExpanding(false);
    layoutBox->addWidget(tabs_);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* scroll = new QScrollArea(split);
    scroll->setObjectName(QStringLiteral("rolagem"));
    scroll->setWidget(canvas_);
    // Not resizable: the canvas keeps the size its sizeHint gives at the current zoom, and the
    // area scrolls it, centred horizontally.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The panel takes both the document and the canvas, so it is built after the canvas.
    panel_ = new PropertyPanel(*doc_, *canvas_);
    auto* panelScroll = new QScrollArea(split);
    panelScroll->setWidget(panel_);
    panelScroll->setWidgetResizable(true);
    panelScroll->setMinimumWidth(220);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    split->addWidget(scroll);
    split->addWidget(panelScroll);
    // Extra width from the splitter goes to the canvas while the panel keeps its size.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    layoutBox->addWidget(split, 1);

    // Skips out-of-range indices and the report already shown, so setReport is not called again
    // for the same report.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        const std::vector<Report*> reports = doc_->reports();
        if (i >= 0 && i < int(reports.size()) && reports[size_t(i)] != canvas_->report())
            canvas_->setReport(reports[size_t(i)]);
    });
    connect(doc_.get(), &DesignDocument::changed, this, [this](bool structure) {
        // A structural change may have removed a child report, so the tabs are rebuilt before the
        // actions are updated.
        if (structure) refreshTabs();
        updateActions();
    });
    connect(canvas_, &DesignCanvas::selectionChanged, this, &LayoutDesigner::updateActions);
    connect(&doc_->undoStack(), &QUndoStack::indexChanged, this, &LayoutDesigner::updateActions);
    refreshTabs();
    updateActions();

    // Only a restored geometry marks the window as placed; without one, the default size is set
    // here and showEvent centres the window.
    QSettings s(QStringLiteral("prendal"), QStringLiteral("prendal"));
    s.beginGroup(settingsGroup());
    placed_ = restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray());
    if (!placed_) resize(600, 400);
}

LayoutDesigner::~LayoutDesigner() {
    // The undo stack tells of its clearing as it goes; this window is half gone by then.
    disconnect(&doc_->undoStack(), nullptr, this, nullptr);
    // The document's changed link is cut as well, since doc_ is destroyed only after this body
    // runs.
    disconnect(doc_.get(), nullptr, this, nullptr);
}

void LayoutDesigner::buildToolBars(QVBoxLayout* layout) {
    // Each action is registered in actions_ under its key, which updateActions uses to find it
    // again.
    auto add = [this](QToolBar* bar, const QString& key, const QString& text, const QString& tip) {
        QAction* a = bar->addAction(text);
        a->setObjectName(key);
        a->setToolTip(tip);
        actions_.insert(key, a);
        return a;
    };
    auto* edit = new QToolBar(this);
    edit->setObjectName(QStringLiteral("ferramentas"));
    // Short captions on the bar; what would be undone or redone shows in the tool tip.
    QUndoStack& stack = doc_->undoStack();
    QAction* undo =
        add(edit, QStringLiteral("undo"), QStringLiteral("Desfazer"), QStringLiteral("Desfazer"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(false);
    connect(undo, &QAction::triggered, &stack, &QUndoStack::undo);
    // From here on the enabled state follows the stack; it starts disabled because a new stack has
    // nothing to undo.
    connect(&stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    connect(&stack, &QUndoStack::undoTextChanged, undo, [undo](const QString& t) {
        // trimmed drops the trailing space when the stack gives an empty text, leaving just the
        // caption.
        undo->setToolTip(QStringLiteral("Desfazer %1").arg(t).trimmed());
    });
    QAction* redo =
        add(edit, QStringLiteral("redo"), QStringLiteral("Refazer"), QStringLiteral("Refazer"));
    // Ctrl+Y is added alongside the platform's standard redo keys.
    redo->setShortcuts({QKeySequence::Redo, QKeySequence(QStringLiteral("Ctrl+Y"))});
    redo->setEnabled(false);
    connect(redo, &QAction::triggered, &stack, &QUndoStack::redo);
    connect(&stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    connect(&stack, &QUndoStack::redoTextChanged, redo, [redo](const QString& t) {
        redo->setToolTip(QStringLiteral("Refazer %1").arg(t).trimmed());
    });
    edit->addSeparator();
    const struct {
        const char* key;
        const char* text;
        const char* tip;
        ElementKind kind;
    } tools[] = {
        {"label", "Rótulo", "Inserir um rótulo: clique na banda onde ele fica", ElementKind::Label},
        {"dbtext", "Dado", "Inserir um texto de dados (pipeline e campo no painel)",
         ElementKind::DBText},
        {"memo", "Memo", "Inserir um memo, que cresce com o texto", ElementKind::Memo},
        {"line", "Linha", "Inserir uma linha", ElementKind::Line},
        {"sum", "Soma", "Inserir a soma de um campo", ElementKind::Calc},
    };
    for (const auto& t : tools) {
        // The kind is copied into a local so that each lambda captures its own value.
        const ElementKind kind = t.kind;
        connect(add(edit, QString::fromLatin1(t.key), QString::fromUtf8(t.text),
                    QString::fromUtf8(t.tip)),
                &QAction::triggered, this, [this, kind] { canvas_->startPlacing(kind); });
    }
    edit->addSeparator();
    connect(add(edit, QStringLiteral("delete"), QStringLiteral("Excluir"),
                QStringLiteral("Excluir os elementos selecionados (Delete)")),
            &QAction::triggered, this,
            [this] { doc_->remove(canvas_->selection(), QStringLiteral("excluir")); });
    edit->addSeparator();
    connect(add(edit, QStringLiteral("close"), QStringLiteral("Fechar"),
                QStringLiteral("Fechar o desenho do layout")),
            &QAction::triggered, this, &QDialog::accept);
    layout->addWidget(edit);

    auto* arrange = new QToolBar(this);
    arrange->setObjectName(QStringLiteral("alinhamento"));
    const struct {
        const char* key;
        const char* text;
        const char* tip;
        Align how;
    } aligns[] = {
        {"alignLeft", "Esquerda", "Alinhar as esquerdas à do primeiro selecionado", Align::Left},
        {"alignRight", "Direita", "Alinhar as direitas à do primeiro selecionado", Align::Right},
        {"alignTop", "Topo", "Alinhar os topos ao do primeiro selecionado", Align::Top},
        {"alignBottom", "Base", "Alinhar as bases à do primeiro selecionado", Align::Bottom},
        {"alignHCenter", "Centro H", "Centralizar na horizontal com o primeiro selecionado",
         Align::HCenter},
        {"alignVCenter", "Centro V", "Centralizar na vertical com o primeiro selecionado",
         Align::VCenter},
    };
    for (const auto& a : aligns) {
        const Align how = a.how;
        connect(add(arrange, QString::fromLatin1(a.key), QString::fromUtf8(a.text),
                    QString::fromUtf8(a.tip)),
                &QAction::triggered, this, [this, how] { align(how); });
    }
    arrange->addSeparator();
    connect(add(arrange, QStringLiteral("toGrid"), QStringLiteral("À grade"),
                QStringLiteral("Levar os selecionados ao ponto da grade mais próximo")),
            &QAction::triggered, this, &LayoutDesigner::alignToGrid);
    QAction* grid = add(arrange, QStringLiteral("grid"), QStringLiteral("Grade"),
                        QStringLiteral("Mostrar a grade de 1 mm e prender a ela o que o mouse "
                                       "move"));
    grid->setCheckable(true);
    // Toggling this both shows the grid and turns on snapping for mouse moves and resizes in the
    // canvas.
    connect(grid, &QAction::toggled, canvas_, &DesignCanvas::setGridShown);
    arrange->addSeparator();
    zoom_ = new QComboBox(arrange);
    zoom_->setObjectName(QStringLiteral("zoom"));
    // Each entry keeps its percent as item data, which both connections below look up.
    for (int z : {50, 75, 100, 125, 150, 200, 300, 400})
        zoom_->addItem(QStringLiteral("%1 %").arg(z), z);
    zoom_->setCurrentIndex(zoom_->findData(100));
    zoom_->setToolTip(QStringLiteral("Zoom (também Ctrl + roda do mouse)"));
    arrange->addWidget(zoom_);
    // activated fires only on a user choice, so setting the index from zoomChanged does not feed
    // back into the canvas.
    connect(zoom_, &QComboBox::activated, this,
            [this](int i) { canvas_->setZoomPercent(zoom_->itemData(i).toInt()); });
    // Mirrors a zoom changed elsewhere, such as by Ctrl and the wheel; a percent that is not among
    // the entries, say 110, is written as text instead.
    connect(canvas_, &DesignCanvas::zoomChanged, this, [this](int z) {
        const int i = zoom_->findData(z);
        if (i >= 0)
            zoom_->setCurrentIndex(i);
        else
            zoom_->setEditText(QStringLiteral("%1 %").arg(z));
    });
    layout->addWidget(arrange);
}

void LayoutDesigner::refreshTabs() {
    const std::vector<Report*> reports = doc_->reports();
    // Blocked so that removing and adding tabs does not fire currentChanged and switch the canvas
    // in the middle of the rebuild.
    QSignalBlocker block(tabs_);
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    int current = 0;
    for (size_t i = 0; i < reports.size(); ++i) {
        // Index 0 is the layout itself, the first entry reports() returns.
        tabs_->addTab(i == 0 ? QStringLiteral("Relatório")
                             : QStringLiteral("Sub-relatório %1").arg(reports[i]->name));
        if (reports[i] == canvas_->report()) current = int(i);
    }
    tabs_->setCurrentIndex(current);
    // With only the layout there is nothing to switch to, so the bar is hidden.
    tabs_->setVisible(reports.size() > 1);
    // The child report shown may have gone with its element.
    if (reports[size_t(current)] != canvas_->report()) canvas_->setReport(reports.front());
}

void LayoutDesigner::updateActions() {
    // Delete and snap-to-grid need one selected element; aligning needs two, because the first is
    // the reference.
    const size_t n = canvas_->selection().size();
    actions_.value(QStringLiteral("delete"))->setEnabled(n > 0);
    actions_.value(QStringLiteral("toGrid"))->setEnabled(n > 0);
    for (const char* k :
         {"alignLeft", "alignRight", "alignTop", "alignBottom", "alignHCenter", "alignVCenter"})
        actions_.value(QString::fromLatin1(k))->setEnabled(n > 1);
}

void LayoutDesigner::align(Align how) {
    const std::vector<ElementRef> sel = canvas_->selection();
    if (sel.size() < 2) return;
    // These rectangles are in band millimetres, with region origins added, so elements in
    // different regions align by their place in the band. The difference is then added to each
    // element's own x or y; e.g. reference left 10 and other left 14 give d.x = -4, so the other's
    // x drops by 4.
    const QRectF ref = doc_->bandRect(sel.front());
    std::vector<std::pair<ElementRef, Element>> changes;
    for (size_t i = 1; i < sel.size(); ++i) {
        const QRectF r = doc_->bandRect(sel[i]);
        QPointF d;
        switch (how) {
            case Align::Left:
                d.setX(ref.left() - r.left());
                break;
            case Align::Right:
                d.setX(ref.right() - r.right());
                break;
            case Align::Top:
                d.setY(ref.top() - r.top());
                break;
            case Align::Bottom:
                d.setY(ref.bottom() - r.bottom());
                break;
            case Align::HCenter:
                d.setX(ref.center().x() - r.center().x());
                break;
            case Align::VCenter:
                d.setY(ref.center().y() - r.center().y());
                break;
        }
        Element e = *doc_->element(sel[i]);
        e.x += d.x();
        e.y += d.y();
        changes.emplace_back(sel[i], e);
    }
    // One command holds all the moves, so a single undo reverts the whole alignment.
    doc_->change(std::move(changes), QStringLiteral("alinhar"));
    // The same references are passed to the canvas again; they still resolve, since no element
    // came or went.
    canvas_->select(sel);
}

void LayoutDesigner::alignToGrid() {
    const std::vector<ElementRef> sel = canvas_->selection();
    const double g = canvas_->gridMm();
    std::vector<std::pair<ElementRef, Element>> changes;
    for (const ElementRef& r : sel) {
        // The grid is the band's: an element in a region lands on it by its place in the band.
        const QPointF at = doc_->origin(r);
        Element e = *doc_->element(r);
        // With g = 1 and a band position of 12.3, rounding gives 12, so x drops by 0.3; the offset
        // goes onto the element's own coordinate, which is relative to its region.
        e.x += std::round(at.x() / g) * g - at.x();
        e.y += std::round(at.y() / g) * g - at.y();
        changes.emplace_back(r, e);
    }
    // An empty selection gives no changes, and change() then pushes nothing.
    doc_->change(std::move(changes), QStringLiteral("levar à grade"));
    canvas_->select(sel);
}

// A fresh copy, so the caller's report stays independent of the dialog and its undo stack.
std::unique_ptr<Report> LayoutDesigner::result() const {
    return cloneReport(doc_->report());
}

void LayoutDesigner::showEvent(QShowEvent* event) {
    if (!placed_) {
        // Centred on the screen, not on the window that opened it.
        placed_ = true;
        QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
    // Focus goes to the canvas so its key handling works without a click first.
    canvas_->setFocus();
}

void LayoutDesigner::done(int result) {
    // QDialog routes both accept and reject through done, so the geometry is saved however the
    // dialog closes.
    QSettings s(QStringLiteral("prendal"), QStringLiteral("prendal"));
    s.beginGroup(settingsGroup());
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    QDialog::done(result);
}

}  // namespace printing::designer
