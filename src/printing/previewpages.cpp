/*
 * A widget that paints the preview pages, each as a white sheet with a shadow, through paintPage
 * at a scale derived from the zoom and the screen's dpi. pageTop and pageAt map between pages and
 * widget pixels for the one-scroll and one-page modes. relayout resizes the widget after zoom or
 * mode changes, so a scroll area around it follows.
 */
#include "printing/previewpages.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "printing/pagepainter.h"
#include "printing/textshaper.h"

namespace printing {

PreviewPages::PreviewPages(const Document& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

double PreviewPages::scale() const {
    // Zoom is a percentage: at 100 on a 96 dpi screen, one reference unit is 96/kRefDpi pixels.
    return zoom / 100.0 * logicalDpiX() / kRefDpi;
}

QSize PreviewPages::pageSize() const {
    return QSize(int(doc_.pageWidth * scale() + 0.5), int(doc_.pageHeight * scale() + 0.5));
}

int PreviewPages::pageTop(int page) const {
    if (single >= 0) return kGap;
    // Pages are stacked with kGap pixels above each, so page 2 of 1000-pixel pages starts at 12 +
    // 2·1012 = 2036.
    return kGap + page * (pageSize().height() + kGap);
}

int PreviewPages::pageAt(int top, int bottom) const {
    if (single >= 0) return single;
    int best = 0, bestArea = -1;
    const int h = pageSize().height();
    for (int i = 0; i < doc_.pageCount(); ++i) {
        // Negative for a page outside the range; bestArea starts at -1 and `>` is strict, so the
        // first of equally shown pages wins.
        const int shown = std::min(bottom, pageTop(i) + h) - std::max(top, pageTop(i));
        if (shown > bestArea) {
            best = i;
            bestArea = shown;
        }
    }
    return best;
}

void PreviewPages::relayout() {
    const QSize ps = pageSize();
    const int pages = single >= 0 ? 1 : doc_.pageCount();
    // The width leaves kGap on both sides; the height is one gap plus a page and a gap per page
    // shown.
    resize(ps.width() + 2 * kGap, kGap + pages * (ps.height() + kGap));
    update();
}

void PreviewPages::paintEvent(QPaintEvent* ev) {
    QPainter painter(this);
    const QSize ps = pageSize();
    for (int i = 0; i < doc_.pageCount(); ++i) {
        if (single >= 0 && i != single) continue;
        const QRect r(kGap, pageTop(i), ps.width(), ps.height());
        // Pages outside the area being repainted are skipped.
        if (!r.intersects(ev->rect())) continue;
        painter.fillRect(r.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(r, Qt::white);
        painter.save();
        painter.translate(r.topLeft());
        // Clipping keeps highlights and glyphs from spilling past the white page.
        painter.setClipRect(QRect(QPoint(0, 0), ps));
        // highlights may have fewer entries than there are pages; pages beyond it get none.
        paintPage(painter, doc_, i, scale(),
                  i < int(highlights.size()) ? highlights[size_t(i)] : std::vector<QRectF>{},
                  i == currentMatchPage ? currentMatch : QRectF());
        painter.restore();
    }
}

}  // namespace printing
