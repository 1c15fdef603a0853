// The layout designer driven as a person drives it (mouse, keys, tool bar, property panel), with
// every change undone and redone, and a design saved as a template and printed.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>

#include "printing/designer/designcanvas.h"
#include "printing/designer/designdocument.h"
#include "printing/designer/layoutdesigner.h"
#include "printing/designer/propertypanel.h"
#include "printing/designer/scriptdialog.h"
#include "printing/pipelinefields.h"
#include "templatefixture.h"

using namespace printing;
using namespace printing::designer;
using namespace printing::test;

namespace {

// Rounds to a tenth, e.g. 4.76 becomes 4.8. The expected positions use it because the designer
// stores edited coordinates on tenths of a millimetre.
double round1(double v) {
    return std::round(v * 10) / 10;
}

// Walks the elements depth first, visiting each element before its children. path grows by one
// index per level, and the walk stops once found is set, so found holds the first match in that
// order.
void collect(Report* r, int band, std::vector<Element>& list, std::vector<int> path,
             const std::function<bool(const Element&)>& match, ElementRef& found) {
    for (int i = 0; i < int(list.size()) && !found.valid(); ++i) {
        std::vector<int> p = path;
        p.push_back(i);
        if (match(list[size_t(i)])) found = ElementRef{r, band, p};
        collect(r, band, list[size_t(i)].children, p, match, found);
    }
}

// The first element of `report` that `match` accepts.
ElementRef refWhere(Report& report, const std::function<bool(const Element&)>& match) {
    ElementRef found;
    // Bands are searched in order, and the first band with a match wins.
    for (int b = 0; b < int(report.bands.size()) && !found.valid(); ++b)
        collect(&report, b, report.bands[size_t(b)].elements, {}, match, found);
    return found;
}

ElementRef named(Report& report, const QString& name) {
    return refWhere(report, [&](const Element& e) { return e.name == name; });
}

ElementRef captioned(Report& report, const QString& caption) {
    return refWhere(report, [&](const Element& e) {
        return e.kind == ElementKind::Label && e.caption == caption;
    });
}

// Index of the first band of that kind, or -1 if the report has none.
int bandOf(const Report& r, BandKind kind) {
    for (int i = 0; i < int(r.bands.size()); ++i)
        if (r.bands[size_t(i)].kind == kind) return i;
    return -1;
}

// A mouse drag on the canvas from `from` by `by` pixels.
void drag(QWidget* w, QPointF from, QPointF by, Qt::KeyboardModifiers mods = {}) {
    // The drag passes through its midpoint before reaching the end point, so the canvas sees a
    // move in progress and not a jump.
    const QPoint a = from.toPoint();
    const QPoint b = (from + by).toPoint();
    QTest::mousePress(w, Qt::LeftButton, mods, a);
    QTest::mouseMove(w, (a + b) / 2);
    QTest::mouseMove(w, b);
    QTest::mouseRelease(w, Qt::LeftButton, mods, b);
}

void click(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(w, Qt::LeftButton, mods, at.toPoint());
}

// The designer shown on layout n, as the print menu opens it.
struct Designer {
    std::unique_ptr<Report> layout;
    std::unique_ptr<LayoutDesigner> d;
    // The designer edits a document of its own, so layout stays as built and serves as the
    // reference for sameDesign after undo. A given report is cloned so the caller's copy is left
    // alone.
    explicit Designer(int n = 1, const Report* from = nullptr) {
        layout = from ? cloneReport(*from) : buildLayout(n);
        d = std::make_unique<LayoutDesigner>(*layout,
                                             QString("%1. %2").arg(n).arg(layoutCaption(n)));
        d->show();
        // The window must be exposed before mouse and key events can reach the canvas.
        if (!QTest::qWaitForWindowExposed(d.get())) qFatal("designer not shown");
    }
    DesignCanvas* canvas() { return &d->canvas(); }
    PropertyPanel& panel() { return d->properties(); }
    Report& model() { return d->document().report(); }
    Element& at(const ElementRef& r) { return *d->document().element(r); }
    void undo() { d->action("undo")->trigger(); }
    void redo() { d->action("redo")->trigger(); }
    // Number of commands on the undo stack; each user change should add exactly one.
    int steps() { return d->document().undoStack().count(); }
};

// Saves a picture of the widget under the build directory and returns the file's path.
QString screenshot(QWidget& w, const QString& name) {
    const QString dir = QStringLiteral(PRENDAL_BUILD_DIR "/screenshots/printing");
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    w.grab().save(path);
    return path;
}

}  // namespace

class TestDesigner : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();

    void opensAt600x400CentredThenRemembers();
    void moveByMouseUndoRedo();
    void moveByArrowKeys_data();
    void moveByArrowKeys();
    void resizeByHandles_data();
    void resizeByHandles();
    void bandHeightByDragging();
    void alignToEachOtherAndToGrid();
    void deleteAndUndo();
    void addElementsFromTheToolBar();
    void dataTextPipelineAndFieldFromLists();
    void propertiesEditTheElement();
    void variableScriptWithCompileCheck();
    void scriptCompileCheck_data();
    void scriptCompileCheck();
    void zoomScalesTheDrawing();
    void childReportEditedInItsTab();
    void designSavedReadsBackEqualAndPrints();
};

void TestDesigner::initTestCase() {
    // The designer keeps its size and place in the user's settings: a folder of this run's own.
    static QTemporaryDir config;
    // The directory object is static so the folder lasts for the whole run.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

void TestDesigner::init() {
    // Removes the designer's saved size and place before each test, so every test opens with the
    // defaults.
    QSettings(QStringLiteral("prendal"), QStringLiteral("prendal"))
        .remove(LayoutDesigner::settingsGroup());
}

void TestDesigner::opensAt600x400CentredThenRemembers() {
    {
        Designer t;
        // Opens at 600 × 400 the first time.
        QCOMPARE(t.d->size(), QSize(600, 400));
        const QPoint screenCentre = t.d->screen()->availableGeometry().center();
        // The frame's centre must lie within 40 pixels (Manhattan distance) of the screen's
        // available centre.
        QVERIFY2((t.d->frameGeometry().center() - screenCentre).manhattanLength() <= 40,
                 qPrintable(QString("%1,%2")
                                .arg(t.d->frameGeometry().center().x())
                                .arg(t.d->frameGeometry().center().y())));
        t.d->resize(720, 500);
        t.d->move(10, 20);
        // Closing stores the size and place that the next designer reads back.
        t.d->action("close")->trigger();
        QVERIFY(!t.d->isVisible());
    }
    Designer again;
    QCOMPARE(again.d->size(), QSize(720, 500));
    QCOMPARE(again.d->pos(), QPoint(10, 20));
}

void TestDesigner::moveByMouseUndoRedo() {
    Designer t;
    DesignCanvas* c = t.canvas();
    // lbCodigo lies inside the supplier region: its position is the region's own.
    const ElementRef ref = named(t.model(), "lbCodigo");
    // A path of two indices means the element sits one level down, inside a region.
    QCOMPARE(ref.path.size(), size_t(2));
    const Element before = t.at(ref);
    const double ppm = c->pixelsPerMm();
    // At 4 pixels per millimetre, for example, 38 px right is 9.5 mm and 19 px down is 4.75 mm,
    // rounded to 4.8.
    drag(c, c->elementRect(ref).center(), {38, 19});
    QCOMPARE(c->selection(), std::vector<ElementRef>{ref});
    QCOMPARE(t.at(ref).x, round1(before.x + 38 / ppm));
    QCOMPARE(t.at(ref).y, round1(before.y + 19 / ppm));
    QCOMPARE(t.at(ref).width, before.width);
    QCOMPARE(t.steps(), 1);
    // The undo action's tooltip names the last step.
    QCOMPARE(t.d->action("undo")->toolTip(), QString("Desfazer mover"));
    t.undo();
    QCOMPARE(t.at(ref).x, before.x);
    QCOMPARE(t.at(ref).y, before.y);
    t.redo();
    QCOMPARE(t.at(ref).x, round1(before.x + 38 / ppm));
    // A click that does not move changes nothing.
    click(c, c->elementRect(ref).center());
    QCOMPARE(t.steps(), 1);
}

void TestDesigner::moveByArrowKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<QSizeF>("resized");
    // A plain arrow moves 0.1 mm, Shift moves 1 mm, and Control resizes instead of moving.
    QTest::newRow("right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << QPointF(0.1, 0)
                           << QSizeF(0, 0);
    QTest::newRow("left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << QPointF(-0.1, 0)
                          << QSizeF(0, 0);
    QTest::newRow("shift down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                << QPointF(0, 1) << QSizeF(0, 0);
    QTest::newRow("shift up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                              << QPointF(0, -1) << QSizeF(0, 0);
    QTest::newRow("ctrl right: wider")
        << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier) << QPointF()
        << QSizeF(0.1, 0);
    QTest::newRow("ctrl shift down: taller")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
        << QPointF() << QSizeF(0, 1);
}

void TestDesigner::moveByArrowKeys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QPointF, moved);
    QFETCH(QSizeF, resized);
    Designer t;
    DesignCanvas* c = t.canvas();
    const ElementRef a = named(t.model(), "memObs");
    const ElementRef b = named(t.model(), "memObsItem");
    click(c, c->elementRect(a).center());
    // Control-click adds the second element to the selection.
    click(c, c->elementRect(b).center(), Qt::ControlModifier);
    QCOMPARE(c->selection().size(), size_t(2));
    const Element ea = t.at(a), eb = t.at(b);
    // Two presses, each applied to both selected elements.
    QTest::keyClick(c, Qt::Key(key), mods);
    QTest::keyClick(c, Qt::Key(key), mods);
    for (auto [ref, e] : {std::pair{a, ea}, std::pair{b, eb}}) {
        QCOMPARE(t.at(ref).x, round1(e.x + 2 * moved.x()));
        QCOMPARE(t.at(ref).y, round1(e.y + 2 * moved.y()));
        QCOMPARE(t.at(ref).width, round1(e.width + 2 * resized.width()));
        QCOMPARE(t.at(ref).height, round1(e.height + 2 * resized.height()));
    }
    // One step per key press, each undone on its own.
    QCOMPARE(t.steps(), 2);
    t.undo();
    // After one undo, one press's worth of change remains.
    QCOMPARE(t.at(a).x, round1(ea.x + moved.x()));
    t.undo();
    QCOMPARE(t.at(a).x, ea.x);
    QCOMPARE(t.at(b).height, eb.height);
}

void TestDesigner::resizeByHandles_data() {
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPointF>("by");     // pixels
    QTest::addColumn<QRectF>("change");  // dx, dy, dwidth, dheight as fractions of `by` in mm
    // Handles as these rows use them: 0 is the top-left corner, 3 the right edge, 4 the
    // bottom-right corner and 5 the bottom edge. An edge handle ignores movement across its axis,
    // like the 9 px down on the right edge.
    QTest::newRow("right edge narrower") << 3 << QPointF(-40, 9) << QRectF(0, 0, 1, 0);
    QTest::newRow("bottom edge taller") << 5 << QPointF(15, 11) << QRectF(0, 0, 0, 1);
    QTest::newRow("top-left corner") << 0 << QPointF(19, 3) << QRectF(1, 1, -1, -1);
    QTest::newRow("bottom-right corner") << 4 << QPointF(-30, 8) << QRectF(0, 0, 1, 1);
}

void TestDesigner::resizeByHandles() {
    QFETCH(int, handle);
    QFETCH(QPointF, by);
    QFETCH(QRectF, change);
    Designer t;
    DesignCanvas* c = t.canvas();
    const ElementRef ref = named(t.model(), "lbDesc");
    click(c, c->elementRect(ref).center());
    const Element before = t.at(ref);
    const double ppm = c->pixelsPerMm();
    // Drags from the centre of the chosen handle of the selected element.
    drag(c, c->handleCenter(ref, handle), by);
    const Element& after = t.at(ref);
    // The moving edges land on a tenth of a millimetre.
    const double dx = by.x() / ppm, dy = by.y() / ppm;
    // Edges that do not move keep their exact values. For example, x 10 and width 30 with the
    // right edge dragged 10 mm left give right = 30 and width 20.
    const double left = change.x() ? round1(before.x + dx) : before.x;
    const double top = change.y() ? round1(before.y + dy) : before.y;
    const double right =
        change.width() > 0 ? round1(before.x + before.width + dx) : before.x + before.width;
    const double bottom =
        change.height() > 0 ? round1(before.y + before.height + dy) : before.y + before.height;
    QCOMPARE(after.x, left);
    QCOMPARE(after.y, top);
    QCOMPARE(after.width, round1(right - left));
    QCOMPARE(after.height, round1(bottom - top));
    QCOMPARE(t.steps(), 1);
    QCOMPARE(t.d->action("undo")->toolTip(), QString("Desfazer redimensionar"));
    t.undo();
    // Undo brings back the whole design as built.
    QVERIFY(sameDesign(t.model(), *t.layout));
    t.redo();
    QCOMPARE(t.at(ref).width, round1(right - left));
}

void TestDesigner::bandHeightByDragging() {
    Designer t;
    DesignCanvas* c = t.canvas();
    const int detail = bandOf(t.model(), BandKind::Detail);
    const QRectF body = c->bandBodyRect(detail);
    const double before = t.model().bands[size_t(detail)].height;
    const double summaryTop = c->bandBodyRect(bandOf(t.model(), BandKind::Summary)).top();
    // The grip is 2 px below the band body's lower edge, and the drag pulls it 38 px down.
    drag(c, QPointF(body.center().x(), body.bottom() + 2), {0, 38});
    const double after = round1(before + 38 / c->pixelsPerMm());
    QCOMPARE(t.model().bands[size_t(detail)].height, after);
    // The bands below move down with it.
    QVERIFY(c->bandBodyRect(bandOf(t.model(), BandKind::Summary)).top() > summaryTop + 30);
    t.undo();
    QCOMPARE(t.model().bands[size_t(detail)].height, before);
    t.redo();
    QCOMPARE(t.model().bands[size_t(detail)].height, after);
    // A click on the band's title shows its height in the panel, where it can be typed.
    click(c, c->bandTitleRect(detail).center());
    QCOMPARE(c->selectedBand(), detail);
    QVERIFY(!t.panel().bandHeight->isHidden());
    QCOMPARE(t.panel().bandHeight->value(), after);
    // Setting the spin box alone changes the band's height in the model.
    t.panel().bandHeight->setValue(12.5);
    QCOMPARE(t.model().bands[size_t(detail)].height, 12.5);
}

void TestDesigner::alignToEachOtherAndToGrid() {
    Designer t;
    DesignCanvas* c = t.canvas();
    const ElementRef first = captioned(t.model(), "Descrição");
    const ElementRef other = captioned(t.model(), "Observação");
    // With nothing selected the align actions are off; Shift-click then adds a second element and
    // turns them on.
    QVERIFY(!t.d->action("alignLeft")->isEnabled());
    click(c, c->elementRect(first).center());
    click(c, c->elementRect(other).center(), Qt::ShiftModifier);
    QVERIFY(t.d->action("alignLeft")->isEnabled());
    const Element ref = t.at(first);
    // The first selected element is the reference, so only the other one moves.
    t.d->action("alignLeft")->trigger();
    QCOMPARE(t.at(other).x, ref.x);
    t.d->action("alignTop")->trigger();
    QCOMPARE(t.at(other).y, ref.y);
    t.d->action("alignRight")->trigger();
    QCOMPARE(t.at(other).x + t.at(other).width, ref.x + ref.width);
    QCOMPARE(t.at(first).x, ref.x);  // the first selected is the reference and stays
    // Each alignment is one step, so three undos restore the design.
    QCOMPARE(t.steps(), 3);
    t.undo();
    t.undo();
    t.undo();
    QVERIFY(sameDesign(t.model(), *t.layout));

    // To the grid of 1 mm: by the element's place in its band, also inside a region.
    const ElementRef inRegion = named(t.model(), "txINEST");  // region at 28.6, value at 4.7
    click(c, c->elementRect(inRegion).center());
    t.d->action("toGrid")->trigger();
    // origin gives the place within the band, adding the region's offset to the element's own.
    // 28.6 + 4.7 = 33.3 goes to 33, which leaves the value at 4.4 within its region.
    const QPointF at = t.d->document().origin(inRegion);
    QCOMPARE(at.x(), std::round(at.x()));
    QCOMPARE(at.y(), 33.0);
    // With the grid on, a drag lands on it.
    t.d->action("grid")->setChecked(true);
    QVERIFY(c->gridShown());
    drag(c, c->elementRect(first).center(), {23, 7});
    QCOMPARE(t.at(first).x, std::round(t.at(first).x));
    QCOMPARE(t.at(first).y, std::round(t.at(first).y));
    screenshot(*t.d, "designer-grid");
}

void TestDesigner::deleteAndUndo() {
    Designer t;
    DesignCanvas* c = t.canvas();
    const ElementRef ref = named(t.model(), "memObsItem");
    click(c, c->elementRect(ref).center());
    // The Delete key removes the selected element and clears the selection.
    QTest::keyClick(c, Qt::Key_Delete);
    QVERIFY(!t.model().find("memObsItem"));
    QVERIFY(c->selection().empty());
    t.undo();
    // Undo puts the element back at the same path.
    QCOMPARE(named(t.model(), "memObsItem"), ref);
    QVERIFY(sameDesign(t.model(), *t.layout));
    // A region goes with what it holds; the tool bar deletes too.
    const ElementRef region = named(t.model(), "regProposta");
    // A point 2 px right and 4 px down from the region's corner lies inside the region and outside
    // its children, so the region itself is picked.
    click(c, c->elementRect(region).topLeft() + QPointF(2, 4));
    QCOMPARE(c->selection(), std::vector<ElementRef>{region});
    t.d->action("delete")->trigger();
    QVERIFY(!t.model().find("regProposta"));
    // The label held in the region goes with it.
    QVERIFY(!captioned(t.model(), "Validade da Proposta").valid());
    t.undo();
    QVERIFY(sameDesign(t.model(), *t.layout));
}

void TestDesigner::addElementsFromTheToolBar() {
    Designer t;
    DesignCanvas* c = t.canvas();
    const int summary = bandOf(t.model(), BandKind::Summary);
    // New elements are appended after the band's existing ones.
    const size_t count = t.model().bands[size_t(summary)].elements.size();
    const QRectF body = c->bandBodyRect(summary);
    const double ppm = c->pixelsPerMm();
    struct Tool {
        const char* action;
        ElementKind kind;
    };
    const Tool tools[] = {{"label", ElementKind::Label},
                          {"dbtext", ElementKind::DBText},
                          {"memo", ElementKind::Memo},
                          {"line", ElementKind::Line},
                          {"sum", ElementKind::Calc}};
    int i = 0;
    for (const Tool& tool : tools) {
        t.d->action(tool.action)->trigger();
        QCOMPARE(c->placing(), std::optional<ElementKind>(tool.kind));
        // A place in the band with nothing else under it (left of the signature rule).
        const QPoint at =
            QPointF(body.left() + (6.35 + 10 + 15 * i) * ppm, body.top() + 20 * ppm).toPoint();
        click(c, at);
        ++i;
        const ElementRef added = c->selection().front();
        QCOMPARE(added.band, summary);
        // i has already been incremented, so count + i - 1 is the index of the element just
        // appended.
        QCOMPARE(added.path, std::vector<int>{int(count) + i - 1});
        const Element& e = t.at(added);
        QCOMPARE(e.kind, tool.kind);
        QCOMPARE(e.x, round1((at.x() - body.left()) / ppm - 6.35));
        QCOMPARE(e.y, round1((at.y() - body.top()) / ppm));
        QVERIFY(!c->placing());
    }
    const Element& sum = t.model().bands[size_t(summary)].elements.back();
    // The sum tool starts on the items pipeline's TOTAL field with a two-decimal format.
    QCOMPARE(sum.pipeline, kPpItens);
    QCOMPARE(sum.field, QString("TOTAL"));
    QCOMPARE(sum.displayFormat, QString("#,0.00;-#,0.00"));
    // The third tool is the memo, which starts stretching; the first is the label, whose caption
    // starts as "Rótulo".
    QCOMPARE(t.model().bands[size_t(summary)].elements[count + 2].kind, ElementKind::Memo);
    QVERIFY(t.model().bands[size_t(summary)].elements[count + 2].stretch);
    QCOMPARE(t.model().bands[size_t(summary)].elements[count].caption, QString("Rótulo"));
    // Each was one step.
    QCOMPARE(t.steps(), 5);
    // One undo for each of the five tools.
    for (int k = 0; k < 5; ++k)
        t.undo();
    QVERIFY(sameDesign(t.model(), *t.layout));
    // Inside a region, a new element becomes the region's.
    const ElementRef region = named(t.model(), "regDados");
    const size_t inside = t.at(region).children.size();
    t.d->action("label")->trigger();
    const QRectF box = c->elementRect(region);
    // 150 mm right and 3 mm down inside the region's box. A child's coordinates are counted from
    // the region's corner, with no 6.35 mm offset.
    const QPoint in = (box.topLeft() + QPointF(150 * ppm, 3 * ppm)).toPoint();
    click(c, in);
    QCOMPARE(t.at(region).children.size(), inside + 1);
    QCOMPARE(t.at(region).children.back().x, round1((in.x() - box.left()) / ppm));
    QCOMPARE(t.at(region).children.back().y, round1((in.y() - box.top()) / ppm));
    // Esc gives up placing.
    t.d->action("line")->trigger();
    // Esc cancels placing without closing the designer.
    QTest::keyClick(c, Qt::Key_Escape);
    QVERIFY(!c->placing());
    QVERIFY(t.d->isVisible());
}

void TestDesigner::dataTextPipelineAndFieldFromLists() {
    Designer t;
    DesignCanvas* c = t.canvas();
    PropertyPanel& p = t.panel();
    const int detail = bandOf(t.model(), BandKind::Detail);
    t.d->action("dbtext")->trigger();
    // 40 px right and 2 px down into the detail band's body.
    click(c, c->bandBodyRect(detail).topLeft() + QPointF(40, 2));
    const ElementRef ref = c->selection().front();
    // The report's main pipeline to start with.
    QCOMPARE(t.at(ref).pipeline, kPpItens);
    QCOMPARE(p.pipeline->currentText(), QString("Itens"));
    QStringList pipes;
    for (int i = 0; i < p.pipeline->count(); ++i)
        pipes << p.pipeline->itemText(i);
    QCOMPARE(pipes, (QStringList{"Principal", "Fornec", "Itens", "ItensDoLote"}));
    const int fornec = p.pipeline->findText("Fornec");
    p.pipeline->setCurrentIndex(fornec);
    // A user's choice emits activated, but setCurrentIndex alone does not, so the test emits it
    // itself.
    emit p.pipeline->activated(fornec);
    QStringList fields;
    for (int i = 0; i < p.field->count(); ++i)
        fields << p.field->itemText(i);
    // The field list is the chosen pipeline's own, in its order.
    QCOMPARE(fields, findPipeline(kPpFornec)->fields);
    // A field the new pipeline lacks gives way to its first.
    QCOMPARE(t.at(ref).pipeline, kPpFornec);
    // The element's field is not among Fornec's fields, so it falls back to CODIF, Fornec's first
    // field.
    QCOMPARE(t.at(ref).field, QString("CODIF"));
    const int email = p.field->findText("EMAIL");
    p.field->setCurrentIndex(email);
    emit p.field->activated(email);
    QCOMPARE(t.at(ref).field, QString("EMAIL"));
    // Undo restores the field, and the panel shows the restored value.
    t.undo();
    QCOMPARE(t.at(ref).field, QString("CODIF"));
    QCOMPARE(p.field->currentText(), QString("CODIF"));
}

void TestDesigner::propertiesEditTheElement() {
    Designer t;
    DesignCanvas* c = t.canvas();
    PropertyPanel& p = t.panel();
    const ElementRef ref = named(t.model(), "txINEST");
    click(c, c->elementRect(ref).center());
    // A data-text element shows its pipeline and hides the caption box.
    QCOMPARE(p.kind->text(), QString("Texto de dados"));
    QVERIFY(p.caption->isHidden());
    QVERIFY(!p.pipeline->isHidden());
    QCOMPARE(p.name->text(), QString("txINEST"));

    p.name->setText("txInscricao");
    // A line edit commits on editingFinished, which the test emits because it sets the text in
    // code.
    emit p.name->editingFinished();
    p.size->setValue(10);
    p.bold->setChecked(true);
    p.italic->setChecked(true);
    p.align->setCurrentIndex(2);
    emit p.align->activated(2);
    p.format->setText("#,0");
    emit p.format->editingFinished();
    p.family->setCurrentText("Courier New");
    emit p.family->activated(p.family->currentIndex());
    p.x->setValue(150.5);
    p.y->setValue(6);
    p.width->setValue(40);
    p.height->setValue(5);
    p.visible->setChecked(false);
    const Element& e = t.at(ref);
    QCOMPARE(e.name, QString("txInscricao"));
    QCOMPARE(e.font.pointSize, 10.0);
    QVERIFY(e.font.bold && e.font.italic);
    QCOMPARE(e.align, HAlign::Right);
    QCOMPARE(e.displayFormat, QString("#,0"));
    QCOMPARE(e.font.family, QString("Courier New"));
    QCOMPARE(QRectF(e.x, e.y, e.width, e.height), QRectF(150.5, 6, 40, 5));
    QVERIFY(!e.visible);
    // One step per property set: name, size, bold, italic, align, format, family, x, y, width,
    // height and visible make 12.
    QCOMPARE(t.steps(), 12);
    while (t.d->document().undoStack().canUndo())
        t.undo();
    QVERIFY(sameDesign(t.model(), *t.layout));
    // Undo also refreshes the name shown in the panel.
    QCOMPARE(p.name->text(), QString("txINEST"));

    // A label: its caption, typed; the place-and-date label says what the program does to it.
    const ElementRef date = named(t.model(), "RelatorioData");
    click(c, c->elementRect(date).center());
    QVERIFY(!p.caption->isHidden());
    QVERIFY(!p.hint->isHidden());
    // The place-and-date label carries a hint that the program fills in the city and the date.
    QVERIFY(p.hint->text().contains("cidade e a data"));
    p.caption->selectAll();
    QTest::keyClicks(p.caption, "Local e data");
    // Return commits the typed caption as one step, which the tooltip names "texto".
    QTest::keyClick(p.caption, Qt::Key_Return);
    QCOMPARE(t.at(date).caption, QString("Local e data"));
    QCOMPARE(t.d->action("undo")->toolTip(), QString("Desfazer texto"));
}

void TestDesigner::variableScriptWithCompileCheck() {
    Designer t;
    DesignCanvas* c = t.canvas();
    PropertyPanel& p = t.panel();
    const ElementRef var = named(t.model(), "Variable1");
    click(c, c->elementRect(var).center());
    QVERIFY(!p.script->isHidden());
    QString seen;
    // The hook stands in for the script dialog. It receives the element's name and script, may
    // change the script, and returns true to keep the change.
    p.editScript = [&](const QString& name, QString& script) {
        seen = name + ": " + script;
        script = "Value = '[' + TavornelExtenso(DBCalc1.Value) + ']';";
        return true;
    };
    p.script->click();
    // The hook was given the element's script as built.
    QCOMPARE(seen, "Variable1: " + t.layout->find("Variable1")->script);
    QCOMPARE(t.at(var).script, QString("Value = '[' + TavornelExtenso(DBCalc1.Value) + ']';"));
    t.undo();
    QCOMPARE(t.at(var).script, t.layout->find("Variable1")->script);

    // The dialog takes only a script that compiles.
    ScriptDialog d("Value = 1;", "Variable1");
    d.editor->setPlainText("Value = (1 +;");
    // Accepting a script that does not compile leaves the dialog rejected and puts the error in
    // the status label.
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.status->text(),
             QString("Erro de sintaxe na linha 1: esperava-se \"numeric literal\"."));
    d.editor->setPlainText("Value = 2;");
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.script(), QString("Value = 2;"));
}

void TestDesigner::scriptCompileCheck_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("error");
    // An empty expected error means the script compiles.
    QTest::newRow("the built-in one") << "Value = '(' + TavornelExtenso(DBCalc1.Value) + ')';"
                                      << "";
    QTest::newRow("several lines") << "var v = DBCalc1.Value;\nif (v > 0)\n  Value = v;"
                                   << "";
    QTest::newRow("error on line 3") << "var a = 1;\nvar b = 2;\nValue = a +* b;"
                                     << "Erro de sintaxe na linha 3: símbolo inesperado \"*\".";
    QTest::newRow("unterminated text")
        << "Value = 'abc;"
        << "Erro de sintaxe na linha 1: esperava-se \"numeric literal\".";
    // Closing the function around it is no calculation.
    QTest::newRow("outside its function") << "}) + 1 + (function () {"
                                          << "O script não forma o cálculo de uma variável.";
}

void TestDesigner::scriptCompileCheck() {
    QFETCH(QString, script);
    QFETCH(QString, error);
    // compileError checks the script without any dialog.
    QCOMPARE(ScriptDialog::compileError(script), error);
}

void TestDesigner::zoomScalesTheDrawing() {
    Designer t;
    DesignCanvas* c = t.canvas();
    const ElementRef ref = named(t.model(), "lbDesc");
    const QRectF at100 = c->elementRect(ref);
    const int width100 = c->width();
    // Each zoom entry carries its percent as item data, so 200 is found by data, not by text.
    t.d->zoom()->setCurrentIndex(t.d->zoom()->findData(200));
    emit t.d->zoom()->activated(t.d->zoom()->currentIndex());
    QCOMPARE(c->zoomPercent(), 200);
    // At 200 % the element's drawn width doubles, within one pixel.
    QVERIFY(std::abs(c->elementRect(ref).width() - 2 * at100.width()) < 1);
    QVERIFY(c->width() > 2 * width100 - 30);
    // Ctrl and the wheel: one step out.
    QWheelEvent wheel(QPointF(50, 50), c->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // A wheel delta of -120 is one notch; with Control held it zooms out one step, from 200 to
    // 150.
    QApplication::sendEvent(c, &wheel);
    QCOMPARE(c->zoomPercent(), 150);
    QCOMPARE(t.d->zoom()->currentText(), QString("150 %"));
    // Zoom is a view, not a change.
    QCOMPARE(t.steps(), 0);
}

void TestDesigner::childReportEditedInItsTab() {
    // Layout 3 holds the lot items sub-report, which the designer shows in a second tab.
    Designer t(3);
    QTabBar* tabs = t.d->reportTabs();
    QVERIFY(!tabs->isHidden());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QString("Sub-relatório RelItensDoLote"));
    tabs->setCurrentIndex(1);
    DesignCanvas* c = t.canvas();
    Report& child = *t.model().find("subItensDoLote")->subReport;
    // Switching tabs points the canvas at the child report itself.
    QCOMPARE(c->report(), &child);
    const ElementRef marca = named(child, "memMarca");
    click(c, c->elementRect(marca).center());
    // Shift-Right moves the element 1 mm, from 32 to 33.
    QTest::keyClick(c, Qt::Key_Right, Qt::ShiftModifier);
    const std::unique_ptr<Report> result = t.d->result();
    QCOMPARE(result->find("memMarca")->x, 33.0);
    // The layout the designer was opened with is not changed by the edit.
    QCOMPARE(t.layout->find("memMarca")->x, 32.0);
    // The result is a copy of its own: later changes in the designer do not reach it.
    QTest::keyClick(c, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(result->find("memMarca")->x, 33.0);
    screenshot(*t.d, "designer-layout3-lot-items");
    // Deleting the child report while its tab is shown goes back to the layout.
    const ElementRef sub = named(t.model(), "subItensDoLote");
    // Removes the sub-report element through the document, as a step labelled "excluir".
    t.d->document().remove({sub}, "excluir");
    // With the child report gone, the canvas returns to the main report and the tab bar hides.
    QCOMPARE(c->report(), &t.model());
    QVERIFY(tabs->isHidden());
    t.undo();
    QCOMPARE(tabs->count(), 2);
}

void TestDesigner::designSavedReadsBackEqualAndPrints() {
    WithTemplates t;
    std::unique_ptr<Report> designed;
    double movedMm = 0;
    {
        // Opens on layout 1 as the reports currently hold it.
        Designer d(1, &t.reports.layout(1));
        DesignCanvas* c = d.canvas();
        // Move the supplier code's caption 38 pixels right, and rename a caption.
        const ElementRef code = named(d.model(), "lbCodigo");
        drag(c, c->elementRect(code).center(), {38, 0});
        // The move is measured against the layout as opened, after rounding to a tenth.
        movedMm = d.at(code).x - d.layout->find("lbCodigo")->x;
        QCOMPARE(movedMm, round1(38 / c->pixelsPerMm()));
        const ElementRef company = captioned(d.model(), "Nome da Empresa");
        click(c, c->elementRect(company).center());
        d.panel().caption->setText("Razão Social");
        QTest::keyClick(d.panel().caption, Qt::Key_Enter);
        // A step too many, taken back and given again.
        QTest::keyClick(c, Qt::Key_Down);
        d.undo();
        d.undo();
        d.redo();
        QCOMPARE(d.at(company).caption, QString("Razão Social"));
        // The caption's y is unchanged, so the Down move stays undone.
        QCOMPARE(d.at(company).y, d.layout->find("regFor")->children[2].y);
        screenshot(*d.d, "designer-layout1");
        d.d->action("close")->trigger();
        designed = d.d->result();
    }
    // Puts the designed layout in place of layout 1 and saves it; with the program folder
    // writable, the template goes beside the program.
    t.reports.replace(1, cloneReport(*designed));
    const QString saved = t.store->save(1, t.reports.layout(1));
    QCOMPARE(saved, t.besideProgram(1));
    const std::unique_ptr<Report> back = t.store->read(saved);
    QVERIFY(sameDesign(*back, *designed));

    // The next start: built-in layouts, then the template at the print.
    WithTemplates next;
    // A fresh fixture starts with the built-in layouts; the copied template is loaded when layout
    // 1 is printed.
    QVERIFY(QFile::copy(saved, next.besideProgram(1)));
    QTemporaryDir out;
    const QString pdf = out.filePath("p.pdf");
    const QString text = next.print(1, pdf).join('\n');
    QVERIFY(text.contains("Razão Social"));
    QVERIFY(!text.contains("Nome da Empresa"));
    // codeY starts far below any page, so the first "Código" is taken and any word higher on the
    // page replaces it.
    double codeX = -1, codeY = 1e9;
    for (const PdfWord& w : pdfWords(pdf))
        if (w.text == "Código" && w.yMin < codeY) {
            codeY = w.yMin;
            codeX = w.xMin;
        }
    // Millimetres to points: × 72 / 25.4. With a 9.5 mm move, 6.35 + 4.5 + 9.5 = 20.35 mm, which
    // is about 57.69 pt; the check allows half a point either way.
    const double expected = (6.35 + 4.5 + movedMm) * 72 / 25.4;
    QVERIFY2(std::abs(codeX - expected) < 0.5,
             qPrintable(QString("%1 %2").arg(codeX).arg(expected)));
}

QTEST_MAIN(TestDesigner)
#include "test_designer.moc"
