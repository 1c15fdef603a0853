#pragma once
// Text is laid out once, at a fixed 1200 dpi reference, and the resulting lines (glyph runs) are
// painted unchanged on every device. Measuring at each device's own resolution would break lines
// differently on screen and on paper.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>

#include "printing/report.h"

namespace printing {

constexpr double kRefDpi = 1200.0;
inline double mmToRef(double mm) {
    return mm * kRefDpi / 25.4;
}
inline double ptToRef(double pt) {
    return pt * kRefDpi / 72.0;
}
inline double refToMm(double ref) {
    return ref * 25.4 / kRefDpi;
}

// The family actually used for a design family: Arial → Liberation Sans, Tahoma and
// MS Sans Serif → DejaVu Sans, "Roman 6cpi" → a serif; checked against the installed fonts,
// falling back to DejaVu Sans (never a silent substitution by the font system).
QString resolveFamily(const QString& designFamily);
// The font at the reference resolution.
QFont referenceFont(const FontSpec& spec);

struct ShapedLine {
    QString text;         // the characters of this line (for search and spreadsheet export)
    double x = 0, y = 0;  // top-left of the line box, relative to the text box
    double width = 0, height = 0;
    double ascent = 0;
    // Glyph positions relative to the text box's origin, before the alignment shift `x`: paint
    // them at (box origin + (x, 0)).
    QList<QGlyphRun> runs;
};

struct ShapedText {
    std::vector<ShapedLine> lines;
    double width = 0;   // widest line
    double height = 0;  // sum of line heights
};

// Lays out `text` in a box `boxWidth` reference units wide. With `wrap`, lines break at word
// boundaries within the width (and at line feeds); without it the text is one line per paragraph,
// cut at the box's width unless `unbounded`. Lines are aligned inside the box.
ShapedText shapeText(const QString& text, const FontSpec& font, double boxWidth, bool wrap,
                     HAlign align, bool unbounded = false);
// Natural width of a single line of text.
double textWidth(const QString& text, const FontSpec& font);
// Distance from the top of a line box to the baseline.
double fontAscent(const FontSpec& font);

// The smallest size a figure is shrunk to before it may pass its box.
constexpr double kMinFigurePt = 6.0;
// The font, at the largest size from `font`'s down to kMinFigurePt in tenths of a point, in
// which `text` fits `boxWidth` on one line (kMinFigurePt when none does).
FontSpec fitFigure(const QString& text, const FontSpec& font, double boxWidth);

}  // namespace printing
