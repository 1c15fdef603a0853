#pragma once
// The pages of the preview, painted from the document's primitives at the current zoom: one
// continuous scroll of every page, or one page at a time. Search matches are filled behind the
// text, the current one in a stronger colour.

#include <QRectF>
#include <QWidget>
#include <vector>

#include "printing/document.h"

namespace printing {

class PreviewPages : public QWidget {
  public:
    explicit PreviewPages(const Document& doc, QWidget* parent = nullptr);

    static constexpr int kGap = 12;  // pixels around and between pages

    int zoom = 100;
    // -1: every page in one scroll; otherwise the only page shown.
    int single = -1;
    std::vector<std::vector<QRectF>> highlights;  // per page, reference units
    int currentMatchPage = -1;
    QRectF currentMatch;

    double scale() const;
    QSize pageSize() const;
    // Top of `page` in this widget, in pixels.
    int pageTop(int page) const;
    // The page shown largest between `top` and `bottom` (pixels of this widget); the first of
    // equals.
    int pageAt(int top, int bottom) const;
    void relayout();

  protected:
    void paintEvent(QPaintEvent* ev) override;

  private:
    const Document& doc_;
};

}  // namespace printing
