/*
 * Paints one laid-out page through a QPainter scaled from reference units to device units.
 * Highlight rectangles are filled first, then each primitive is drawn on top: a rule with its own
 * pen width and style, or text from its stored glyph runs. renderPage builds a white image sized
 * for a given dpi and paints one page into it with the same routine.
 */
#include "printing/pagepainter.h"

#include <QImage>

#include "printing/textshaper.h"

namespace printing {

// save and restore leave the caller's painter exactly as it was, so the same painter can paint
// page after page; a page index outside the document paints nothing.
void paintPage(QPainter& painter, const Document& doc, int page, double scale,
               const std::vector<QRectF>& highlights, const QRectF& current) {
    if (page < 0 || page >= doc.pageCount()) return;
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Filled before the primitives, so matches lie behind the text instead of covering it.
    for (const QRectF& r : highlights)
        painter.fillRect(r, QColor(255, 230, 0, 160));
    if (current.isValid()) painter.fillRect(current, QColor(255, 140, 0, 200));
    for (const Primitive& p : doc.pages[page].items) {
        if (p.type == Primitive::Type::Line) {
            QPen pen(Qt::black);
            pen.setWidthF(p.penWidth);
            pen.setCapStyle(Qt::FlatCap);
            pen.setStyle(p.style == LineStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.drawLine(p.p1, p.p2);
        } else {
            painter.setPen(Qt::black);
            for (const QGlyphRun& run : p.runs)
                painter.drawGlyphRun(p.origin, run);
        }
    }
    painter.restore();
}

QImage renderPage(const Document& doc, int page, double dpi,
                  const std::vector<QRectF>& highlights) {
    const double scale = dpi / kRefDpi;
    // Adding 0.5 before truncating rounds the scaled page size to the nearest pixel.
    QImage img(QSize(int(doc.pageWidth * scale + 0.5), int(doc.pageHeight * scale + 0.5)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    // An inch is 0.0254 m, so 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811 dots per
    // metre.
    const int dpm = int(dpi / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    QPainter painter(&img);
    paintPage(painter, doc, page, scale, highlights);
    return img;
}

}  // namespace printing
