#pragma once
// What the layout pass produces: pages of positioned primitives in reference units (1/1200 inch
// from the page's top-left corner). Every device paints these same primitives.

#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

#include "printing/report.h"

namespace printing {

struct Primitive {
    enum class Type { Text, Line } type = Type::Text;
    // Text: one laid-out line; `rect` is its line box, glyphs are drawn at `origin`.
    QRectF rect;
    QPointF origin;
    QString text;
    FontSpec font;
    QList<QGlyphRun> runs;
    double boxLeft = 0;  // left edge of the element's box, whatever the alignment
    // Line: from p1 to p2.
    QPointF p1, p2;
    LineStyle style = LineStyle::Solid;
    double penWidth = 0;  // reference units

    double top() const { return type == Type::Text ? rect.top() : std::min(p1.y(), p2.y()); }
    double bottom() const { return type == Type::Text ? rect.bottom() : std::max(p1.y(), p2.y()); }
    void translateY(double dy);
};

struct Page {
    std::vector<Primitive> items;
};

struct OutlineEntry {
    QString title;
    int page = 0;   // 0-based
    double y = 0;   // reference units from the page top
    int level = 0;  // 0 the report, 1 pages and child reports
};

struct Document {
    QString title;
    double pageWidth = 0, pageHeight = 0;  // reference units
    std::vector<Page> pages;
    std::vector<OutlineEntry> outline;

    int pageCount() const { return int(pages.size()); }
    // The text lines of a page, top to bottom, left to right, as one string per line box.
    QStringList pageLines(int page) const;
};

}  // namespace printing
