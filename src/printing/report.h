#pragma once
// The report model: a page, bands and elements, each element with the report name the layouts
// and the print flow look it up by (lbDesc, RelatorioData, DBCalc1...). Positions are millimetres
// from the left margin and from the top of the band (or of the region holding the element).
// The model is a value type: layouts build it in code, templates replace it whole.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace printing {

enum class ElementKind {
    Label,      // fixed caption
    DBText,     // one field of a pipeline, one line
    Memo,       // one field of a pipeline, word-wrapped, growing downward
    RichText,   // one field of a pipeline, formatted text; plain text prints unchanged
    Line,       // a rule
    Calc,       // sum of a numeric field over the detail records
    Variable,   // text computed by the element's script
    Region,     // a group of elements that grows with them
    SubReport,  // a child report printed once per detail record
};

enum class HAlign { Left, Center, Right };
enum class LineStyle { Solid, Dotted };

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
};

class Report;

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;                                // the report name (lbDesc, txCodigo, regFor...)
    double x = 0, y = 0, width = 0, height = 0;  // mm
    bool visible = true;

    // Text elements.
    FontSpec font;
    HAlign align = HAlign::Left;
    bool autoSize = false;  // box sized to its text, anchored at the edge of its alignment
    bool wordWrap = false;
    bool stretch = false;  // grows downward with its text
    QString caption;       // Label text; for a Variable, its last value
    QString pipeline;      // Data elements and Calc: pipeline report name (ppItens)
    QString field;
    QString displayFormat;  // "#,0.00;-#,0.00"
    QString script;         // Variable: JavaScript that assigns Value

    // Lines: horizontal along the top of the box, vertical along its left edge.
    bool vertical = false;
    LineStyle lineStyle = LineStyle::Solid;
    double penWidthPt = 0.75;
    bool parentHeight = false;  // vertical rule as tall as its band (or band part)
    bool alignBottom = false;   // stays at its distance from the bottom of its container

    // Kept at its distance below these elements as they grow (report names).
    std::vector<QString> shiftRelativeTo;

    std::vector<Element> children;      // Region
    std::shared_ptr<Report> subReport;  // SubReport

    bool isText() const;
};

enum class BandKind { Title, PageHeader, Detail, Summary, PageFooter };

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 0;  // design height, mm
    std::vector<Element> elements;
    // Detail band of a table framed by rules: where a page breaks inside its records, the band's
    // top rules are drawn again under the last record on the page, so the table is closed there.
    bool closeAtPageBreak = false;
};

struct PageSetup {
    double widthMm = 210, heightMm = 297;
    double marginMm = 6.35;  // all four sides
    double printableWidth() const { return widthMm - 2 * marginMm; }
};

class Report {
  public:
    QString name;          // Relatorio, Relatorio1, RelLoteItem...
    QString title;         // outline title and document title
    QString mainPipeline;  // the detail band prints once per record of this pipeline
    QString outlineNode;   // for a child report: the outline node per printed copy; empty none
    QString outlineField;  // field of the parent's main pipeline appended to that node's title
    PageSetup page;
    std::vector<Band> bands;

    Band* band(BandKind kind);
    const Band* band(BandKind kind) const;
    Band& addBand(BandKind kind, double height);

    // The first element of that report name, searching bands in page order, regions and child
    // reports depth-first; null when absent.
    Element* find(const QString& name);
    const Element* find(const QString& name) const;
    // Every element, in the same order (for sweeps such as the place-and-date labels).
    void forEach(const std::function<void(Element&)>& f);
};

}  // namespace printing
