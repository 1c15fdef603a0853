#pragma once
// Paints laid-out pages on any device: screen, printer, PDF, image. The caller gives the scale
// from reference units (1/1200 inch) to device units; text is drawn from the glyph runs the layout
// pass made, so every device shows the same lines.

#include <QPainter>
#include <QRectF>
#include <vector>

#include "printing/document.h"

namespace printing {

// Paints page `page` with the painter's origin at the page's top-left corner. `highlights` are
// rectangles in reference units filled before the text (search matches); `current`, when valid,
// is filled in a stronger colour (the match the search stands on).
void paintPage(QPainter& painter, const Document& doc, int page, double scale,
               const std::vector<QRectF>& highlights = {}, const QRectF& current = {});

// Renders a page to an image at `dpi`, white background.
QImage renderPage(const Document& doc, int page, double dpi,
                  const std::vector<QRectF>& highlights = {});

}  // namespace printing
