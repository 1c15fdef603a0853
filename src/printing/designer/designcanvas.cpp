/*
 * An editing widget that draws a report's bands stacked down the page at the current zoom, and
 * lets the user select, move, resize, insert and delete elements and drag band heights. relayout
 * computes each band's title strip, body and edge strip in pixels, ordered by band kind. toWidget
 * and toMm convert between millimetres inside a band and those pixels. A press picks, in order, a
 * placement, a selection handle, a band edge, an element or empty space, and sets drag_. Moves
 * only record dragAt_ for painting; release hands the gesture to finishDrag, which commits through
 * doc_ and reselects.
 */
#include "printing/designer/designcanvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "printing/textshaper.h"

namespace printing::designer {

namespace {

constexpr double kPad = 12;      // around the page
constexpr double kTitleH = 18;   // a band's title strip
constexpr double kEdgeH = 5;     // the bar under a band that changes its height when dragged
constexpr double kHandle = 7;    // side of a resize handle
constexpr double kLineSlop = 3;  // a rule can be picked this close
// 96 pixels per inch is assumed for every screen; pixelsPerMm builds on it.
constexpr double kScreenDpi = 96;
// The zoom steps in percent, in ascending order. setZoomPercent clamps to the first and last, and
// the wheel moves between neighbouring steps.
const int kZooms[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

QString bandTitle(BandKind k) {
    switch (k) {
        case BandKind::Title:
            return QStringLiteral("Título");
        case BandKind::PageHeader:
            return QStringLiteral("Cabeçalho de página");
        case BandKind::Detail:
            return QStringLiteral("Detalhe");
        case BandKind::Summary:
            return QStringLiteral("Sumário");
        case BandKind::PageFooter:
            return QStringLiteral("Rodapé de página");
    }
    return {};
}

QString mm(double v) {
    // The Brazilian locale writes a comma as the decimal separator, so 12.5 becomes "12,5".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 1);
}

double round1(double v) {
    // Example: 3.14159 → 31.4159 → 31 → 3.1. Halves round away from zero.
    return std::round(v * 10) / 10;
}

bool isLine(const Element& e) {
    return e.kind == ElementKind::Line;
}

// What a box shows in the designer: captions as they stand, data by field name.
QString shownText(const Element& e) {
    switch (e.kind) {
        case ElementKind::Label:
            // A label without a caption shows its name in parentheses.
            return e.caption.isEmpty() ? QStringLiteral("(%1)").arg(e.name) : e.caption;
        case ElementKind::DBText:
        case ElementKind::Memo:
        case ElementKind::RichText:
            return e.field.isEmpty() ? QStringLiteral("(sem campo)") : e.field;
        case ElementKind::Calc:
            return QStringLiteral("Soma(%1)").arg(e.field);
        case ElementKind::Variable:
            return e.name.isEmpty() ? QStringLiteral("Variável") : e.name;
        case ElementKind::SubReport:
            // The linked sub-report's name is preferred, with the element's own name used when
            // there is no link.
            return QStringLiteral("Sub-relatório %1").arg(e.subReport ? e.subReport->name : e.name);
        default:
            return {};
    }
}

}  // namespace

DesignCanvas::DesignCanvas(DesignDocument& doc, QWidget* parent)
    : QWidget(parent), doc_(doc), report_(&doc.report()) {
    setObjectName(QStringLiteral("canvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&doc_, &DesignDocument::changed, this, [this](bool structure) {
        // Stale references would point at other elements once elements came or went.
        if (structure && !selection_.empty()) {
            selection_.clear();
            emit selectionChanged();
        }
        // Every change relays out, because band heights may have changed.
        relayout();
    });
    relayout();
}

void DesignCanvas::setReport(Report* report) {
    // A null report falls back to the document's main report. The old selection is dropped because
    // its refs name the previous report, and band_ -1 means no band is chosen.
    report_ = report ? report : &doc_.report();
    selection_.clear();
    band_ = -1;
    relayout();
    emit selectionChanged();
}

double DesignCanvas::pixelsPerMm() const {
    // Example: at 100% this is 96 / 25.4 ≈ 3.78 px per mm; at 200% it is ≈ 7.56.
    return zoom_ / 100.0 * kScreenDpi / 25.4;
}

void DesignCanvas::setZoomPercent(int percent) {
    // 10 becomes 25 and 500 becomes 400. A value between steps, such as 110, is kept as given.
    percent = std::clamp(percent, kZooms[0], kZooms[std::size(kZooms) - 1]);
    if (percent == zoom_) return;
    zoom_ = percent;
    relayout();
    emit zoomChanged(zoom_);
}

void DesignCanvas::setGridShown(bool on) {
    grid_ = on;
    update();
}

void DesignCanvas::select(const std::vector<ElementRef>& refs) {
    selection_.clear();
    // Refs that doc_ cannot resolve, and duplicates, are dropped. The chosen band then follows the
    // first selected element.
    for (const ElementRef& r : refs)
        if (doc_.element(r) &&
            std::find(selection_.begin(), selection_.end(), r) == selection_.end())
            selection_.push_back(r);
    if (!selection_.empty()) band_ = selection_.front().band;
    update();
    emit selectionChanged();
}

void DesignCanvas::startPlacing(ElementKind kind) {
    placing_ = kind;
    setCursor(Qt::CrossCursor);
    setFocus();
}

std::vector<DesignCanvas::BandGeom> DesignCanvas::bandOrder() const {
    std::vector<BandGeom> out;
    for (int i = 0; i < int(report_->bands.size()); ++i)
        out.push_back({i, 0, 0, 0});
    // The stable sort shows bands by kind, and keeps bands of the same kind in their stored order.
    // The geometry fields stay 0 until relayout fills them.
    std::stable_sort(out.begin(), out.end(), [this](const BandGeom& a, const BandGeom& b) {
        return report_->bands[size_t(a.index)].kind < report_->bands[size_t(b.index)].kind;
    });
    return out;
}

void DesignCanvas::relayout() {
    geoms_ = bandOrder();
    double y = kPad;
    for (BandGeom& g : geoms_) {
        g.titleTop = y;
        g.bodyTop = y + kTitleH;
        // Example: a 20 mm band at 100% has a body of about 75.6 px, and the next band's title
        // starts kEdgeH (5 px) below that body.
        g.bodyBottom = g.bodyTop + report_->bands[size_t(g.index)].height * pixelsPerMm();
        y = g.bodyBottom + kEdgeH;
    }
    // Resizing to sizeHint lets an enclosing scroll area see the full page height.
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize DesignCanvas::sizeHint() const {
    const double w = report_->page.widthMm * pixelsPerMm() + 2 * kPad;
    // With no bands, the height is just the two pads.
    const double h = (geoms_.empty() ? kPad : geoms_.back().bodyBottom + kEdgeH) + kPad;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

const DesignCanvas::BandGeom* DesignCanvas::geomOf(int band) const {
    for (const BandGeom& g : geoms_)
        if (g.index == band) return &g;
    return nullptr;
}

QRectF DesignCanvas::toWidget(int band, QRectF r) const {
    const BandGeom* g = geomOf(band);
    if (!g) return {};
    const double s = pixelsPerMm();
    // x is measured from the page margin, so element x 0 sits at the left margin. Example: at 100%
    // with a 10 mm margin, x 5 mm lands at 12 + 15 × 3.78 ≈ 68.7 px. An unknown band gives an
    // empty rect.
    return QRectF(kPad + (report_->page.marginMm + r.x()) * s, g->bodyTop + r.y() * s,
                  r.width() * s, r.height() * s);
}

QPointF DesignCanvas::toMm(int band, QPointF p) const {
    const BandGeom* g = geomOf(band);
    if (!g) return {};
    const double s = pixelsPerMm();
    // This is the exact inverse of toWidget, with the same margin and band-top offsets.
    return {(p.x() - kPad) / s - report_->page.marginMm, (p.y() - g->bodyTop) / s};
}

QRectF DesignCanvas::bandBodyRect(int band) const {
    const BandGeom* g = geomOf(band);
    if (!g) return {};
    return QRectF(kPad, g->bodyTop, report_->page.widthMm * pixelsPerMm(),
                  g->bodyBottom - g->bodyTop);
}

QRectF DesignCanvas::bandTitleRect(int band) const {
    const BandGeom* g = geomOf(band);
    if (!g) return {};
    return QRectF(kPad, g->titleTop, report_->page.widthMm * pixelsPerMm(), kTitleH);
}

QRectF DesignCanvas::displayBox(const Element& e, double containerHeightMm) {
    QRectF r(e.x, e.y, e.width, e.height);
    // A vertical line marked parentHeight stretches to the container's bottom, but never shrinks
    // below its own height. Example: container 30 mm, y 8, height 10 gives 22.
    if (isLine(e) && e.vertical && e.parentHeight)
        r.setHeight(std::max(e.height, containerHeightMm - e.y));
    // Lines collapse to zero thickness across their direction, so only their length is drawn and
    // hit.
    if (isLine(e) && !e.vertical) r.setHeight(0);
    if (isLine(e) && e.vertical) r.setWidth(0);
    return r;
}

double DesignCanvas::containerHeight(const ElementRef& ref) const {
    // Nested elements are measured against their parent's height; top-level ones against their
    // band's height.
    if (ref.path.size() > 1)
        if (const Element* parent = doc_.element(ref.parent())) return parent->height;
    return ref.report->bands[size_t(ref.band)].height;
}

QRectF DesignCanvas::elementRect(const ElementRef& ref) const {
    const Element* e = doc_.element(ref);
    // A ref into another report gives an empty rect, so hit tests and painting pass over it.
    if (!e || ref.report != report_) return {};
    // Child coordinates are relative to the parent, so the parent's origin is added before
    // converting.
    const QPointF parentOrigin = ref.path.size() > 1 ? doc_.origin(ref.parent()) : QPointF();
    return toWidget(ref.band, displayBox(*e, containerHeight(ref)).translated(parentOrigin));
}

QPointF DesignCanvas::handleCenter(const ElementRef& ref, int h) const {
    const QRectF r = elementRect(ref);
    // Handles run clockwise from the top-left: 0 top-left, 1 top, 2 top-right, 3 right, 4
    // bottom-right, 5 bottom, 6 bottom-left, and 7 (the default) left.
    switch (h) {
        case 0:
            return r.topLeft();
        case 1:
            return {r.center().x(), r.top()};
        case 2:
            return r.topRight();
        case 3:
            return {r.right(), r.center().y()};
        case 4:
            return r.bottomRight();
        case 5:
            return {r.center().x(), r.bottom()};
        case 6:
            return r.bottomLeft();
        default:
            return {r.left(), r.center().y()};
    }
}

namespace {

// Which handles an element offers: rules only their two ends.
bool offersHandle(const Element& e, int h) {
    if (e.kind != ElementKind::Line) return true;
    // A vertical rule offers its top and bottom ends (1, 5); a horizontal rule offers its left and
    // right ends (3, 7).
    return e.vertical ? (h == 1 || h == 5) : (h == 3 || h == 7);
}

}  // namespace

bool DesignCanvas::handleAt(QPointF p, ElementRef& ref, int& handle) const {
    // The first selected element with a handle under the point wins.
    for (const ElementRef& r : selection_) {
        const Element* e = doc_.element(r);
        if (!e) continue;
        for (int h = 0; h < 8; ++h) {
            if (!offersHandle(*e, h)) continue;
            const QPointF c = handleCenter(r, h);
            // The hit zone reaches half a handle plus one pixel, that is 4.5 px from the centre on
            // each axis.
            if (std::abs(p.x() - c.x()) <= kHandle / 2 + 1 &&
                std::abs(p.y() - c.y()) <= kHandle / 2 + 1) {
                ref = r;
                handle = h;
                return true;
            }
        }
    }
    return false;
}

int DesignCanvas::bandAt(QPointF p, bool bodyOnly) const {
    for (const BandGeom& g : geoms_)
        if (p.y() >= (bodyOnly ? g.bodyTop : g.titleTop) && p.y() < g.bodyBottom) return g.index;
    return -1;
}

int DesignCanvas::bandEdgeAt(QPointF p) const {
    for (const BandGeom& g : geoms_)
        if (p.y() >= g.bodyBottom - 2 && p.y() <= g.bodyBottom + kEdgeH) return g.index;
    return -1;
}

void DesignCanvas::hitElements(const std::vector<Element>& list, ElementRef base, QPointF at,
                               ElementRef& best) const {
    // Later elements are drawn over earlier ones, and a region's elements over the region.
    for (int i = 0; i < int(list.size()); ++i) {
        ElementRef ref = base;
        ref.path.push_back(i);
        const Element& e = list[size_t(i)];
        // Every box is widened by kLineSlop so that zero-thickness rules can be hit. Later matches
        // overwrite best, so the last-drawn and deepest element wins.
        const QRectF r = elementRect(ref).adjusted(-kLineSlop, -kLineSlop, kLineSlop, kLineSlop);
        if (r.contains(at)) best = ref;
        if (!e.children.empty()) hitElements(e.children, ref, at, best);
    }
}

ElementRef DesignCanvas::elementAt(QPointF p) const {
    const int band = bandAt(p, true);
    if (band < 0) return {};
    ElementRef best;
    hitElements(report_->bands[size_t(band)].elements, ElementRef{report_, band, {}}, p, best);
    return best;
}

double DesignCanvas::snap(double v) const {
    // Example: with gridMm_ 2.5, 6.3 → 2.52 → 3 → 7.5. With the grid off, values round to a tenth
    // of a millimetre.
    return grid_ ? std::round(v / gridMm_) * gridMm_ : round1(v);
}

QRectF DesignCanvas::resizedRect(QRectF r, int h, QPointF d) const {
    double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    // min and max stop an edge from crossing its opposite edge. Dragging the left handle past the
    // right edge leaves a width of 0.
    if (h == 0 || h == 6 || h == 7) left = std::min(snap(left + d.x()), right);
    if (h == 2 || h == 3 || h == 4) right = std::max(snap(right + d.x()), left);
    if (h == 0 || h == 1 || h == 2) top = std::min(snap(top + d.y()), bottom);
    if (h == 4 || h == 5 || h == 6) bottom = std::max(snap(bottom + d.y()), top);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// ------------------------------------------------------------------------------------ changes

void DesignCanvas::moveSelection(QPointF d, const QString& text) {
    // An empty selection or a zero delta sends no change to doc_.
    if (selection_.empty() || d.isNull()) return;
    std::vector<std::pair<ElementRef, Element>> changes;
    for (const ElementRef& r : selection_) {
        // An element inside a region that moves too moves with it already.
        const bool carried = std::any_of(selection_.begin(), selection_.end(), [&](auto& o) {
            return o.band == r.band && r.path.size() > o.path.size() &&
                   std::equal(o.path.begin(), o.path.end(), r.path.begin());
        });
        if (carried) continue;
        Element e = *doc_.element(r);
        e.x = round1(e.x + d.x());
        e.y = round1(e.y + d.y());
        changes.emplace_back(r, e);
    }
    // The selection is copied because the changed signal can clear selection_ before select
    // restores it.
    const std::vector<ElementRef> keep = selection_;
    doc_.change(std::move(changes), text);
    select(keep);
}

void DesignCanvas::resizeSelection(QSizeF d) {
    std::vector<std::pair<ElementRef, Element>> changes;
    for (const ElementRef& r : selection_) {
        Element e = *doc_.element(r);
        // Vertical rules keep their width and horizontal rules keep their height. Sizes never go
        // below 0.
        if (!(isLine(e) && e.vertical)) e.width = std::max(0.0, round1(e.width + d.width()));
        if (!(isLine(e) && !e.vertical)) e.height = std::max(0.0, round1(e.height + d.height()));
        changes.emplace_back(r, e);
    }
    const std::vector<ElementRef> keep = selection_;
    doc_.change(std::move(changes), QStringLiteral("redimensionar"));
    select(keep);
}

void DesignCanvas::placeAt(QPointF p) {
    const int band = bandAt(p, true);
    // Outside a band, or without a factory, placement mode stays on and nothing is inserted.
    if (band < 0 || !factory) return;
    const ElementKind kind = *placing_;
    placing_.reset();
    unsetCursor();
    QPointF at = toMm(band, p);
    // By default the new element is appended at the end of the band's top-level list.
    ElementRef where{report_, band, {int(report_->bands[size_t(band)].elements.size())}};
    // Inside a region the element becomes one of the region's.
    ElementRef hit = elementAt(p);
    // The walk climbs from the hit element to the nearest Region; it ends invalid when there is
    // none.
    while (hit.valid() && doc_.element(hit)->kind != ElementKind::Region)
        hit = hit.parent();
    if (hit.valid()) {
        // The point becomes relative to the region, matching how its children are stored.
        at -= doc_.origin(hit);
        where = hit;
        where.path.push_back(int(doc_.element(hit)->children.size()));
    }
    Element e = factory(kind, report_->mainPipeline);
    e.x = snap(at.x());
    e.y = snap(at.y());
    const ElementRef ref = doc_.insert(where, e, QStringLiteral("inserir"));
    select({ref});
}

void DesignCanvas::finishDrag(QPointF p) {
    const QPointF d = (p - pressAt_) / pixelsPerMm();
    // Fewer than 2 px of Manhattan travel counts as a click: Move and BandHeight then change
    // nothing, while Resize commits anyway.
    const bool moved = (p - pressAt_).manhattanLength() >= 2;
    switch (drag_) {
        case Drag::Move: {
            if (!moved || selection_.empty()) break;
            // The first element lands on the grid (or a tenth of a millimetre); the others
            // keep their distance to it.
            const Element* first = doc_.element(selection_.front());
            // Example: grid 5, first element at x 12, drag 4.2 → snap(16.2) = 15, so the delta is
            // 3 for every element.
            const QPointF delta(snap(first->x + d.x()) - first->x,
                                snap(first->y + d.y()) - first->y);
            moveSelection(delta, QStringLiteral("mover"));
            break;
        }
        case Drag::Resize: {
            Element e = *doc_.element(dragRef_);
            const QRectF r = resizedRect(QRectF(e.x, e.y, e.width, e.height), dragHandle_, d);
            e.x = round1(r.x());
            e.y = round1(r.y());
            if (!(isLine(e) && e.vertical)) e.width = round1(r.width());
            if (!(isLine(e) && !e.vertical)) e.height = round1(r.height());
            const std::vector<ElementRef> keep = selection_;
            doc_.change(dragRef_, e, QStringLiteral("redimensionar"));
            select(keep);
            break;
        }
        case Drag::BandHeight: {
            const double h = report_->bands[size_t(dragBand_)].height;
            // The band height is snapped and kept at 0 or more.
            if (moved) doc_.setBandHeight(report_, dragBand_, std::max(0.0, snap(h + d.y())));
            break;
        }
        case Drag::Rubber: {
            const QRectF area = QRectF(pressAt_, p).normalized();
            std::vector<ElementRef> picked =
                (QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
                    ? selection_
                    : std::vector<ElementRef>{};
            // Only top-level elements of the band under the press point are picked, never region
            // children. select drops the duplicates.
            const int band = bandAt(pressAt_, true);
            if (band >= 0) {
                const auto& list = report_->bands[size_t(band)].elements;
                for (int i = 0; i < int(list.size()); ++i) {
                    ElementRef r{report_, band, {i}};
                    // The 1 px enlargement lets zero-thickness lines be caught.
                    if (area.intersects(elementRect(r).adjusted(-1, -1, 1, 1))) picked.push_back(r);
                }
            }
            select(picked);
            break;
        }
        case Drag::None:
            break;
    }
    drag_ = Drag::None;
    update();
}

// ------------------------------------------------------------------------------------ events

void DesignCanvas::mousePressEvent(QMouseEvent* event) {
    // Taking focus lets the arrow keys and Delete reach the canvas.
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = event->position();
    // Setting both to the press point starts any drag preview at zero offset.
    pressAt_ = dragAt_ = p;
    if (placing_) {
        placeAt(p);
        return;
    }
    ElementRef ref;
    int h = -1;
    // The handles of selected elements take priority over band edges and elements lying beneath
    // them.
    if (handleAt(p, ref, h)) {
        drag_ = Drag::Resize;
        dragRef_ = ref;
        dragHandle_ = h;
        return;
    }
    if (int edge = bandEdgeAt(p); edge >= 0) {
        drag_ = Drag::BandHeight;
        dragBand_ = edge;
        return;
    }
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    ref = elementAt(p);
    if (ref.valid()) {
        std::vector<ElementRef> sel = selection_;
        auto it = std::find(sel.begin(), sel.end(), ref);
        // With a modifier the clicked element is toggled in or out of the selection, and no drag
        // starts.
        if (adding) {
            if (it != sel.end())
                sel.erase(it);
            else
                sel.push_back(ref);
            select(sel);
            return;
        }
        // Clicking an element that is already selected keeps the whole selection, so the group
        // moves together.
        if (it == sel.end()) select({ref});
        drag_ = Drag::Move;
        return;
    }
    const int band = bandAt(p, false);
    // A click on a title strip chooses that band with no elements selected.
    if (band >= 0 && p.y() < geomOf(band)->bodyTop) {
        // The title strip chooses the band itself.
        select({});
        band_ = band;
        update();
        emit selectionChanged();
        return;
    }
    // Rubber-band selection starts only inside a band.
    if (!adding) select({});
    if (band >= 0) drag_ = Drag::Rubber;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (drag_ != Drag::None) {
        // During a drag, moves only record the point and repaint; finishDrag commits on release.
        dragAt_ = p;
        update();
        return;
    }
    if (placing_) return;
    ElementRef ref;
    int h = -1;
    if (handleAt(p, ref, h))
        setCursor(h == 1 || h == 5   ? Qt::SizeVerCursor
                  : h == 3 || h == 7 ? Qt::SizeHorCursor
                  : h == 0 || h == 4 ? Qt::SizeFDiagCursor
                                     : Qt::SizeBDiagCursor);
    else if (bandEdgeAt(p) >= 0)
        setCursor(Qt::SplitVCursor);
    else if (elementAt(p).valid())
        setCursor(Qt::SizeAllCursor);
    else
        unsetCursor();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button ends a gesture, and only one that was started.
    if (event->button() != Qt::LeftButton || drag_ == Drag::None) return;
    finishDrag(event->position());
}

void DesignCanvas::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const double step = shift ? kBigStepMm : kStepMm;
    QPointF d;
    switch (event->key()) {
        case Qt::Key_Left:
            d = {-step, 0};
            break;
        case Qt::Key_Right:
            d = {step, 0};
            break;
        case Qt::Key_Up:
            d = {0, -step};
            break;
        case Qt::Key_Down:
            d = {0, step};
            break;
        case Qt::Key_Delete:
            // Delete removes the whole selection in one change.
            if (!selection_.empty()) doc_.remove(selection_, QStringLiteral("excluir"));
            return;
        case Qt::Key_Escape:
            // Escape cancels a placement or drag without committing anything; otherwise the key
            // goes on to the parent.
            if (placing_ || drag_ != Drag::None) {
                placing_.reset();
                drag_ = Drag::None;
                unsetCursor();
                update();
                return;
            }
            event->ignore();
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Arrows with nothing selected are ignored so that the parent, such as a scroll area, can use
    // them.
    if (selection_.empty()) {
        event->ignore();
        return;
    }
    // Ctrl with an arrow resizes by the step instead of moving.
    if (ctrl)
        resizeSelection(QSizeF(d.x(), d.y()));
    else
        moveSelection(d, QStringLiteral("mover"));
}

void DesignCanvas::wheelEvent(QWheelEvent* event) {
    // Without Ctrl the wheel is ignored, so it scrolls the parent.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const bool in = event->angleDelta().y() > 0;
    int next = zoom_;
    if (in) {
        // Zooming in takes the first larger step; zooming out takes the largest smaller one. From
        // 110, in gives 125 and out gives 100. At either end the zoom stays the same.
        for (int z : kZooms)
            if (z > zoom_) {
                next = z;
                break;
            }
    } else {
        for (int z : kZooms)
            if (z < zoom_) next = z;
    }
    setZoomPercent(next);
    event->accept();
}

// ------------------------------------------------------------------------------------ painting

void DesignCanvas::paintElement(QPainter& p, const Element& e, QRectF box) {
    const double s = pixelsPerMm();
    p.save();
    // Hidden elements are drawn faded rather than left out.
    if (!e.visible) p.setOpacity(0.35);
    if (e.kind == ElementKind::Line) {
        // Points become millimetres (×25.4/72) and then pixels, with at least 1 px. Example: 1 pt
        // at 100% ≈ 1.33 px.
        QPen pen(Qt::black, std::max(1.0, e.penWidthPt * 25.4 / 72 * s));
        pen.setStyle(e.lineStyle == LineStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
        p.setPen(pen);
        // The line runs along the box's left or top edge, because displayBox zeroed the other
        // side.
        p.drawLine(box.topLeft(), e.vertical ? box.bottomLeft() : box.topRight());
        p.restore();
        return;
    }
    QColor fill = Qt::transparent;
    if (e.kind == ElementKind::DBText || e.kind == ElementKind::Memo ||
        e.kind == ElementKind::RichText)
        fill = QColor(0xE8, 0xF0, 0xFF);
    else if (e.kind == ElementKind::Calc)
        fill = QColor(0xE6, 0xF7, 0xE6);
    else if (e.kind == ElementKind::Variable)
        fill = QColor(0xFF, 0xF8, 0xDC);
    else if (e.kind == ElementKind::SubReport)
        fill = QColor(0xFF, 0xF3, 0xD6);
    // Kinds without a tint keep a transparent fill and are not filled.
    if (fill.alpha()) p.fillRect(box, fill);
    QPen border(e.kind == ElementKind::Region ? QColor(0x2E, 0x8B, 0x8B)
                                              : QColor(0xB0, 0xB0, 0xB0));
    border.setStyle(e.kind == ElementKind::Region ? Qt::DashLine : Qt::DotLine);
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);

    // Regions show their name at the top right and no text.
    if (e.kind == ElementKind::Region) {
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(QColor(0x2E, 0x8B, 0x8B));
        p.drawText(box.adjusted(2, 1, -2, 0), Qt::AlignRight | Qt::AlignTop, e.name);
        p.restore();
        return;
    }
    // The size on paper at this zoom, in the widget's own points (no rounding to whole pixels,
    // which would make captions wider than their boxes).
    QFont f(resolveFamily(e.font.family));
    // Example: 10 pt at 100% on a 96 dpi screen is 3.53 mm → 13.3 px → 10 pt again; at 200% it
    // becomes 20 pt. The size never drops below 0.5.
    f.setPointSizeF(std::max(0.5, e.font.pointSize * 25.4 / 72 * s * 72 / logicalDpiY()));
    f.setBold(e.font.bold);
    f.setItalic(e.font.italic);
    p.setFont(f);
    p.setPen(e.kind == ElementKind::Label ? QColor(Qt::black) : QColor(0x1A, 0x3A, 0x80));
    const Qt::Alignment align = e.align == HAlign::Right    ? Qt::AlignRight
                                : e.align == HAlign::Center ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
    // A box sized to its text shows it whole, as the print does.
    if (!e.autoSize) p.setClipRect(box.adjusted(-1, -1, 1, 1));
    // Memos always wrap, whatever their wordWrap setting.
    const bool wrap = e.wordWrap || e.kind == ElementKind::Memo;
    p.drawText(box, int(align | Qt::AlignTop) | (wrap ? Qt::TextWordWrap : 0), shownText(e));
    p.restore();
}

void DesignCanvas::paintElements(QPainter& p, const std::vector<Element>& list, ElementRef base) {
    for (int i = 0; i < int(list.size()); ++i) {
        ElementRef ref = base;
        ref.path.push_back(i);
        const Element& e = list[size_t(i)];
        paintElement(p, e, elementRect(ref));
        // Children are painted after their parent, so they appear on top of it, as hitElements
        // expects.
        if (!e.children.empty()) paintElements(p, e.children, ref);
    }
}

void DesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The whole widget is filled first because the opaque-paint attribute leaves nothing
    // underneath.
    p.fillRect(rect(), palette().color(QPalette::Dark));
    const double s = pixelsPerMm();
    const double pageW = report_->page.widthMm * s;
    const double marginL = kPad + report_->page.marginMm * s;
    const double marginR = kPad + (report_->page.widthMm - report_->page.marginMm) * s;

    for (const BandGeom& g : geoms_) {
        const Band& b = report_->bands[size_t(g.index)];
        const QRectF title(kPad, g.titleTop, pageW, kTitleH);
        // The title is highlighted only when the band is chosen with no elements selected.
        p.fillRect(title, g.index == band_ && selection_.empty() ? QColor(0xC8, 0xD8, 0xF0)
                                                                 : QColor(0xE4, 0xE4, 0xE4));
        p.setPen(QColor(0x30, 0x30, 0x30));
        QFont tf = font();
        tf.setPixelSize(11);
        p.setFont(tf);
        p.drawText(title.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("%1  (%2 mm)").arg(bandTitle(b.kind), mm(b.height)));
        const QRectF body(kPad, g.bodyTop, pageW, g.bodyBottom - g.bodyTop);
        p.fillRect(body, Qt::white);
        if (grid_) {
            // Dots at every grid step that leaves room to see them, else at every fifth.
            double step = gridMm_;
            // The step grows fivefold until dots are at least 6 px apart. Example: a 1 mm grid at
            // 100% is 3.78 px apart, so it becomes 5 mm, about 18.9 px.
            while (step * s < 6)
                step *= 5;
            p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
            // The small epsilon keeps the dot exactly on the last line from being lost to
            // rounding. x runs from the left margin across the printable width.
            for (double y = 0; y <= b.height + 1e-9; y += step)
                for (double x = 0; x <= report_->page.printableWidth() + 1e-9; x += step)
                    p.drawPoint(QPointF(marginL + x * s, g.bodyTop + y * s));
        }
        QPen guide(QColor(0x90, 0xB0, 0xD0));
        guide.setStyle(Qt::DashLine);
        p.setPen(guide);
        p.drawLine(QPointF(marginL, body.top()), QPointF(marginL, body.bottom()));
        p.drawLine(QPointF(marginR, body.top()), QPointF(marginR, body.bottom()));
        p.save();
        // Elements are clipped to their band's body.
        p.setClipRect(body);
        paintElements(p, b.elements, ElementRef{report_, g.index, {}});
        p.restore();
        p.fillRect(QRectF(kPad, g.bodyBottom, pageW, kEdgeH), QColor(0x9A, 0x9A, 0x9A));
    }

    // Selection, its handles, and what a drag under way would do.
    const QPointF d = (dragAt_ - pressAt_) / s;
    for (const ElementRef& r : selection_) {
        const QRectF box = elementRect(r);
        p.setPen(QPen(QColor(0x00, 0x60, 0xD0), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(-1, -1, 1, 1));
        const Element* e = doc_.element(r);
        for (int h = 0; h < 8; ++h) {
            if (!e || !offersHandle(*e, h)) continue;
            const QPointF c = handleCenter(r, h);
            p.fillRect(QRectF(c.x() - kHandle / 2, c.y() - kHandle / 2, kHandle, kHandle),
                       QColor(0x00, 0x60, 0xD0));
        }
        if (drag_ == Drag::Move) {
            QPen ghost(QColor(0x00, 0x60, 0xD0));
            ghost.setStyle(Qt::DashLine);
            p.setPen(ghost);
            // The ghost follows the mouse unsnapped, while finishDrag snaps the move it commits.
            p.drawRect(box.translated(d * s));
        }
    }
    if (drag_ == Drag::Resize) {
        if (const Element* e = doc_.element(dragRef_)) {
            // The same resizedRect call as in finishDrag, so the ghost matches the size that will
            // be committed.
            const QRectF r = resizedRect(QRectF(e->x, e->y, e->width, e->height), dragHandle_, d);
            const QPointF parentOrigin =
                dragRef_.path.size() > 1 ? doc_.origin(dragRef_.parent()) : QPointF();
            QPen ghost(QColor(0x00, 0x60, 0xD0));
            ghost.setStyle(Qt::DashLine);
            p.setPen(ghost);
            p.drawRect(toWidget(dragRef_.band, r.translated(parentOrigin)));
        }
    }
    if (drag_ == Drag::BandHeight) {
        const BandGeom* g = geomOf(dragBand_);
        // Computed the same way as the committed height, so the label shows what release will
        // store.
        const double h = std::max(0.0, snap(report_->bands[size_t(dragBand_)].height + d.y()));
        const double y = g->bodyTop + h * s;
        p.setPen(QPen(QColor(0xD0, 0x30, 0x30), 1, Qt::DashLine));
        p.drawLine(QPointF(kPad, y), QPointF(kPad + pageW, y));
        p.drawText(QPointF(kPad + 4, y - 3), QStringLiteral("%1 mm").arg(mm(h)));
    }
    if (drag_ == Drag::Rubber) {
        p.setPen(QPen(QColor(0x00, 0x60, 0xD0), 1, Qt::DotLine));
        p.drawRect(QRectF(pressAt_, dragAt_).normalized());
    }
}

}  // namespace printing::designer
