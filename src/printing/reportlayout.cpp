/*
 * Turns a report model and its data pipelines into a paginated Document. layoutReport creates a
 * Run, which walks the main pipeline record by record and lays out the detail band's elements into
 * one Block of primitives per record. When a record's detail band holds a sub-report, a nested Run
 * lays out the child report and its blocks follow that record's block. Calc totals live in sums_
 * and grow once per record before that record's layout, so each detail block shows the running
 * total and the summary shows the final one. The title, detail and summary blocks then go to the
 * Paginator in order, together with the page header and footer blocks.
 */
#include "printing/reportlayout.h"

#include <algorithm>
#include <map>

#include "dataset/format.h"
#include "printing/pagination.h"
#include "printing/reportscript.h"
#include "printing/richtext.h"
#include "printing/textshaper.h"

namespace printing {

namespace {

// Tolerance for treating a value as zero: a top rule must lie within it of the band's top, and the
// space below a sub-report must exceed it to get its own spacer block.
constexpr double kEps = 0.01;

// One run of a report (the main one, or one copy of a child report).
class Run {
  public:
    // Holds references only, so the report, the pipelines and the script must outlive the Run.
    Run(Report& report, const Pipelines& pipes, ReportScript& script)
        : report_(report), pipes_(pipes), script_(script) {}

    // The report's blocks in page order, except the page header and footer. A child report's
    // record blocks carry its captions as their continuation.
    std::vector<Block> body(bool asChild = false);
    // Lays out one band at the page margin; if the report has no band of that kind, the result is
    // a default Block with no items.
    Block band(BandKind kind);
    // The blocks of the child report of `sub` for the parent's current record.
    void childBlocks(const Element& sub, Pipeline& parent, std::vector<Block>& out);

  private:
    // Both values are in reference units; bottom minus designBottom is how far the element grew,
    // and that growth is how far elements shifting relative to it move down.
    struct Placed {
        double designBottom = 0, bottom = 0;
    };
    // Per-pass layout state: the placed elements keyed by name (a duplicate name overwrites the
    // earlier entry), and the sub-report element met in the pass together with its top; a non-null
    // subReport cuts the band's height at subReportTop.
    struct Container {
        std::map<QString, Placed> placed;
        double subReportTop = -1;
        const Element* subReport = nullptr;
    };

    // Returns null for an unknown pipeline name, and every caller checks for it.
    Pipeline* pipe(const QString& name) const {
        auto it = pipes_.find(name);
        return it == pipes_.end() ? nullptr : it->second;
    }
    QString textOf(Element& e);
    bool isFigure(const Element& e) const;
    double layoutElements(std::vector<Element>& elements, double designHeight, double offsetX,
                          std::vector<Primitive>& out, Container& c);
    void addText(Element& e, double boxX, double top, double& bottom, std::vector<Primitive>& out);
    void accumulate();

    Report& report_;
    const Pipelines& pipes_;
    ReportScript& script_;
    // Running total of each Calc element, keyed by the element's address; body() zeroes it for
    // this report's own Calc elements and accumulate() adds each record's value.
    std::map<const Element*, double> sums_;
};

// The pen width falls back to 0.75 pt when the element gives zero or a negative width.
Primitive lineItem(QPointF a, QPointF b, const Element& e) {
    Primitive p;
    p.type = Primitive::Type::Line;
    p.p1 = a;
    p.p2 = b;
    p.style = e.lineStyle;
    p.penWidth = ptToRef(e.penWidthPt > 0 ? e.penWidthPt : 0.75);
    return p;
}

// Labels print their caption, data-bound kinds read the current record of their pipeline (empty
// when the pipeline is unknown), rich text is flattened to plain text, Calc elements format their
// running sum, and variables run their script.
QString Run::textOf(Element& e) {
    switch (e.kind) {
        case ElementKind::Label:
            return e.caption;
        case ElementKind::DBText:
        case ElementKind::Memo: {
            Pipeline* p = pipe(e.pipeline);
            return p ? p->text(e.field, e.displayFormat) : QString();
        }
        case ElementKind::RichText: {
            Pipeline* p = pipe(e.pipeline);
            return p ? richTextToPlain(p->text(e.field, e.displayFormat)) : QString();
        }
        case ElementKind::Calc:
            return QString::fromStdString(
                dataset::formatFloat(e.displayFormat.toStdString(), sums_[&e]));
        case ElementKind::Variable: {
            // Before a variable's script runs, every named Calc and Variable element is published
            // to the script, so the script can read totals and the latest caption of other
            // variables, including one not yet computed in this run.
            report_.forEach([&](Element& o) {
                if (o.name.isEmpty()) return;
                if (o.kind == ElementKind::Calc)
                    script_.setObjectValue(o.name, sums_[&o]);
                else if (o.kind == ElementKind::Variable)
                    script_.setObjectValue(o.name, o.caption);
            });
            // The result is stored back as the caption, which lets later variables read it and
            // leaves the computed value in the report for the caller.
            e.caption = script_.runVariable(e.script);
            return e.caption;
        }
        default:
            return {};
    }
}

// A figure is a Calc element, or a DBText element bound to a numeric field of a known pipeline;
// figures shrink to fit their box instead of wrapping.
bool Run::isFigure(const Element& e) const {
    if (e.kind == ElementKind::Calc) return true;
    if (e.kind != ElementKind::DBText) return false;
    const Pipeline* p = pipe(e.pipeline);
    return p && p->isNumeric(e.field);
}

// Emits one Text primitive per non-blank shaped line and writes the element's bottom to `bottom`:
// the design height, or the shaped height when the element stretches and its text is taller.
void Run::addText(Element& e, double boxX, double top, double& bottom,
                  std::vector<Primitive>& out) {
    const QString text = textOf(e);
    const double w = mmToRef(e.width);
    ShapedText shaped;
    double x = boxX;
    FontSpec font = e.font;
    double baselineShift = 0;
    if (isFigure(e)) {
        // A figure is never cut: it shrinks to fit its box (a box sized to its text included),
        // and only a figure too wide even at the smallest size passes the box, on the side away
        // from its alignment, so that the column's digits stay aligned.
        font = fitFigure(text, e.font, w);
        // Shaped on one line with no width limit; the alignment inside the box is applied by hand
        // just below.
        shaped = shapeText(text, font, 0, false, HAlign::Left, true);
        if (e.align == HAlign::Right)
            x = boxX + w - shaped.width;
        else if (e.align == HAlign::Center)
            x = boxX + (w - shaped.width) / 2;
        // When the font shrank, the text moves down by the ascent difference, which puts its
        // baseline where the design font's baseline would be.
        if (font.pointSize != e.font.pointSize)
            baselineShift = fontAscent(e.font) - fontAscent(font);
    } else if (e.autoSize && !e.wordWrap) {
        shaped = shapeText(text, e.font, 0, false, HAlign::Left, true);
        if (e.align == HAlign::Right)
            x = boxX + w - shaped.width;
        else if (e.align == HAlign::Center)
            x = boxX + (w - shaped.width) / 2;
    } else {
        // The remaining text wraps inside the box width when word wrap is on or the element is a
        // memo or rich text, and shapeText applies the alignment.
        shaped = shapeText(
            text, e.font, w,
            e.wordWrap || e.kind == ElementKind::Memo || e.kind == ElementKind::RichText, e.align);
    }
    const double designH = mmToRef(e.height);
    bottom = top + (e.stretch ? std::max(designH, shaped.height) : designH);
    for (auto& line : shaped.lines) {
        // Blank lines add no primitive, but their space still counts in the shaped height used
        // above.
        if (line.text.trimmed().isEmpty()) continue;
        Primitive p;
        p.type = Primitive::Type::Text;
        p.rect = QRectF(x + line.x, top + baselineShift + line.y, line.width, line.height);
        p.origin = QPointF(x + line.x, top + baselineShift);
        p.text = line.text;
        p.font = font;
        p.boxLeft = boxX;
        p.runs = std::move(line.runs);
        out.push_back(std::move(p));
    }
}

// Places the elements in order of design y and returns the laid-out height. An element with
// shiftRelativeTo moves down by the largest growth among the named elements already placed, so
// only elements above it in that order can move it. The band keeps its space below the lowest
// element: design height 20, lowest design bottom 15 and grown bottom 18 give a gap of 5 and a
// height of 23.
double Run::layoutElements(std::vector<Element>& elements, double designHeight, double offsetX,
                           std::vector<Primitive>& out, Container& c) {
    std::vector<Element*> order;
    for (auto& e : elements)
        order.push_back(&e);
    // The stable sort keeps elements with the same y in their design order.
    std::stable_sort(order.begin(), order.end(),
                     [](const Element* a, const Element* b) { return a->y < b->y; });

    std::vector<Element*> deferred;
    double maxDesignBottom = 0, maxBottom = 0;
    for (Element* e : order) {
        const double designTop = mmToRef(e->y);
        const double designBottom = designTop + mmToRef(e->height);
        double shift = 0;
        for (const QString& ref : e->shiftRelativeTo) {
            auto it = c.placed.find(ref);
            if (it != c.placed.end())
                shift = std::max(shift, it->second.bottom - it->second.designBottom);
        }
        const double top = designTop + shift;
        double bottom = top + mmToRef(e->height);
        const double x = offsetX + mmToRef(e->x);

        // A hidden element is recorded with no growth, so elements following it don't shift, and
        // it adds nothing to the band's bottom.
        if (!e->visible) {
            c.placed[e->name] = Placed{designBottom, designBottom};
            continue;
        }
        // Lines that span the band's height or sit at its bottom need the final height, so they
        // are drawn after everything else is placed.
        if (e->kind == ElementKind::Line && (e->parentHeight || e->alignBottom)) {
            deferred.push_back(e);
            continue;
        }
        // The sub-report element is neither drawn nor recorded in placed; if there are several,
        // the last one in y order wins, and body() lays out its report through childBlocks.
        if (e->kind == ElementKind::SubReport) {
            c.subReportTop = top;
            c.subReport = e;
            continue;
        }
        if (e->isText()) {
            addText(*e, x, top, bottom, out);
        } else if (e->kind == ElementKind::Line) {
            if (e->vertical)
                out.push_back(lineItem({x, top}, {x, bottom}, *e));
            else
                out.push_back(lineItem({x, top}, {x + mmToRef(e->width), top}, *e));
        } else if (e->kind == ElementKind::Region) {
            // A region lays out its children in a fresh container with coordinates relative to its
            // own top and then moves them down, so shifts inside a region only see the region's
            // other children.
            std::vector<Primitive> inner;
            Container ic;
            const double h = layoutElements(e->children, mmToRef(e->height), x, inner, ic);
            for (auto& p : inner) {
                p.translateY(top);
                out.push_back(std::move(p));
            }
            bottom = top + h;
        }
        c.placed[e->name] = Placed{designBottom, bottom};
        maxDesignBottom = std::max(maxDesignBottom, designBottom);
        maxBottom = std::max(maxBottom, bottom);
    }

    const double gap = std::max(0.0, designHeight - maxDesignBottom);
    double height = std::max(designHeight, maxBottom + gap);
    // With a sub-report the band's height stops at the sub-report's top; body() adds an empty
    // spacer block after the child's blocks for the design space below it.
    if (c.subReport) height = c.subReportTop;

    for (Element* e : deferred) {
        const double x = offsetX + mmToRef(e->x);
        if (e->vertical) {
            const double top = mmToRef(e->y);
            // A vertical deferred line runs from its unshifted design top down to the final
            // height.
            out.push_back(lineItem({x, top}, {x, height}, *e));
        } else {
            // A horizontal deferred line keeps its distance from the band's bottom: with design
            // height 20, y 19 and final height 23, it is drawn at 22.
            const double y = height - (designHeight - mmToRef(e->y));
            out.push_back(lineItem({x, y}, {x + mmToRef(e->width), y}, *e));
        }
    }
    return height;
}

// Called once per detail record before that record is laid out, so a Calc element shows the total
// up to and including the current record; a Calc element whose pipeline is unknown keeps its
// value.
void Run::accumulate() {
    for (auto& [calc, sum] : sums_)
        if (Pipeline* p = pipe(calc->pipeline)) sum += p->number(calc->field);
}

Block Run::band(BandKind kind) {
    Block b;
    Band* band = report_.band(kind);
    if (!band) return b;
    Container c;
    const double x0 = mmToRef(report_.page.marginMm);
    b.height = layoutElements(band->elements, mmToRef(band->height), x0, b.items, c);
    return b;
}

// The detail band's top rules, which close its table at a page break.
std::vector<Primitive> closingRules(const Band& detail, double x0) {
    // Only when the detail band closes at page breaks: each visible, unshifted horizontal line at
    // the band's top that isn't bottom-aligned is redrawn at y 0 as a closing rule.
    std::vector<Primitive> out;
    if (!detail.closeAtPageBreak) return out;
    for (const Element& e : detail.elements)
        if (e.kind == ElementKind::Line && e.visible && !e.vertical && !e.alignBottom &&
            std::abs(e.y) < kEps && e.shiftRelativeTo.empty()) {
            const double x = x0 + mmToRef(e.x);
            out.push_back(lineItem({x, 0}, {x + mmToRef(e.width), 0}, e));
        }
    return out;
}

// A missing or empty child main pipeline prints nothing. The first child block gets the outline
// title: the child's outline node, followed by the trimmed value of the parent's outline field
// when one is named.
void Run::childBlocks(const Element& sub, Pipeline& parent, std::vector<Block>& out) {
    Report& child = *sub.subReport;
    Pipeline* childMain = pipe(child.mainPipeline);
    if (!childMain || childMain->isEmpty()) return;
    // The nested Run shares the pipelines and the script but keeps its own sums_, which its body()
    // resets.
    Run childRun(child, pipes_, script_);
    std::vector<Block> inner = childRun.body(true);
    if (!inner.empty() && !child.outlineNode.isEmpty()) {
        QString title = child.outlineNode;
        if (!child.outlineField.isEmpty())
            title += u' ' + parent.text(child.outlineField, QString()).trimmed();
        inner.front().outlineTitle = title;
    }
    // The child's captions stay with its first record.
    if (inner.size() > 1 && child.band(BandKind::Title)) inner.front().keepWithNext = true;
    for (auto& blk : inner)
        out.push_back(std::move(blk));
}

// Title block first, then per record a detail block followed by its child blocks and spacer, then
// the summary block.
std::vector<Block> Run::body(bool asChild) {
    std::vector<Block> blocks;
    // Every call starts the totals at zero, and removing the child reports' Calc elements keeps
    // the parent's accumulate() from advancing them.
    sums_.clear();
    report_.forEach([&](Element& e) {
        if (e.kind == ElementKind::Calc) sums_[&e] = 0;
    });
    // Child reports keep their own calculations.
    for (auto& b : report_.bands)
        for (auto& e : b.elements)
            if (e.subReport) e.subReport->forEach([&](Element& inner) { sums_.erase(&inner); });

    Pipeline* main = pipe(report_.mainPipeline);
    // Positions the main pipeline before the title band is laid out, so the title reads the first
    // record.
    if (main) main->first();

    std::shared_ptr<const Block> captions;
    if (report_.band(BandKind::Title)) {
        blocks.push_back(band(BandKind::Title));
        // In a child report, each detail block shares a copy of the title block as its
        // continuation.
        if (asChild) {
            auto repeated = std::make_shared<Block>();
            repeated->items = blocks.back().items;
            repeated->height = blocks.back().height;
            captions = std::move(repeated);
        }
    }

    Band* detail = report_.band(BandKind::Detail);
    if (main && detail) {
        const double x0 = mmToRef(report_.page.marginMm);
        const std::vector<Primitive> closing = closingRules(*detail, x0);
        for (main->first(); !main->eof(); main->next()) {
            accumulate();
            // Marks the record's first block, so the closing rules also reach the child blocks
            // added after it.
            const size_t recordStart = blocks.size();
            Block part;
            Container c;
            part.height =
                layoutElements(detail->elements, mmToRef(detail->height), x0, part.items, c);
            part.continuation = captions;
            blocks.push_back(std::move(part));
            // Only when the sub-report element has a report to run.
            if (c.subReport && c.subReport->subReport) {
                childBlocks(*c.subReport, *main, blocks);
                // The detail band's design space below the sub-report: with a detail height of 30
                // mm and a sub-report at y 10 with height 12, an empty 8 mm block follows the
                // child's blocks.
                const double tail =
                    mmToRef(detail->height) - mmToRef(c.subReport->y + c.subReport->height);
                if (tail > kEps) blocks.push_back(Block{{}, tail, {}, false, {}, {}});
            }
            // Whatever this record prints, its child's records too, closes the table at a break.
            if (!closing.empty())
                for (size_t i = recordStart; i < blocks.size(); ++i)
                    blocks[i].closing = closing;
        }
    }

    // An empty summary band with zero height adds no block.
    if (Band* summary = report_.band(BandKind::Summary);
        summary && (summary->height > 0 || !summary->elements.empty()))
        blocks.push_back(band(BandKind::Summary));
    return blocks;
}

}  // namespace

// A script is created only when none is given, and it lives for this call only. The page header
// and footer are laid out once, after the body, so Calc elements in them show the report's final
// totals.
Document layoutReport(Report& report, const Pipelines& pipelines, ReportScript* script) {
    std::unique_ptr<ReportScript> own;
    if (!script) {
        own = std::make_unique<ReportScript>();
        script = own.get();
    }
    Run run(report, pipelines, *script);
    Document doc;
    doc.title = report.title.isEmpty() ? report.name : report.title;
    doc.pageWidth = mmToRef(report.page.widthMm);
    doc.pageHeight = mmToRef(report.page.heightMm);

    std::vector<Block> blocks = run.body();
    Block header = run.band(BandKind::PageHeader);
    Block footer = run.band(BandKind::PageFooter);

    // The usable page runs from the top margin down to the page height minus the bottom margin.
    Paginator pager(doc, mmToRef(report.page.marginMm),
                    doc.pageHeight - mmToRef(report.page.marginMm), std::move(header),
                    std::move(footer));
    const bool hasTitle = report.band(BandKind::Title) != nullptr;
    // With a title band, the header is ensured only after the first block (the title) is placed,
    // or at once when there are no blocks at all.
    pager.start(!hasTitle);
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Each block is placed together with the one after it, or with null for the last one.
        const Block* next = i + 1 < blocks.size() ? &blocks[i + 1] : nullptr;
        pager.place(std::move(blocks[i]), next);
        if (hasTitle && i == 0) pager.ensureHeader();
    }
    if (hasTitle && blocks.empty()) pager.ensureHeader();
    pager.finish(doc.title);
    return doc;
}

}  // namespace printing
