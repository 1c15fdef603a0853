#pragma once
// The designer's drawing of one report: the page's width with its bands stacked in page order,
// each under a title strip and drawn to scale in millimetres, the elements in their boxes. It
// only shows the model: a move, a resize, a band's new height or a placed element becomes a
// change asked of the document when the mouse is released (or the key pressed), so each is one
// step of undo.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "printing/designer/designdocument.h"

namespace printing::designer {

class DesignCanvas : public QWidget {
    Q_OBJECT
  public:
    DesignCanvas(DesignDocument& doc, QWidget* parent = nullptr);

    // The report shown: the layout or one of its child reports.
    void setReport(Report* report);
    Report* report() const { return report_; }

    int zoomPercent() const { return zoom_; }
    void setZoomPercent(int percent);

    // Grid: drawn, and moves and resizes by the mouse snap to it.
    bool gridShown() const { return grid_; }
    void setGridShown(bool on);
    double gridMm() const { return gridMm_; }

    // Arrow keys move the selection by this much; with Shift by the bigger step.
    static constexpr double kStepMm = 0.1;
    static constexpr double kBigStepMm = 1.0;

    // ---- selection (the first element is the reference for alignment and the property panel)
    const std::vector<ElementRef>& selection() const { return selection_; }
    void select(const std::vector<ElementRef>& refs);
    void clearSelection() { select({}); }
    // The band chosen by a click on its title strip (for its height in the property panel).
    int selectedBand() const { return band_; }

    // The next click in a band places a new element of this kind there (made by `factory`).
    void startPlacing(ElementKind kind);
    std::optional<ElementKind> placing() const { return placing_; }
    std::function<Element(ElementKind, const QString& mainPipeline)> factory;

    // ---- geometry, for the dialog and for tests: widget pixels of model millimetres
    double pixelsPerMm() const;
    // The widget rectangle of an element, or of the body of band `band` (index in the report).
    QRectF elementRect(const ElementRef& ref) const;
    QRectF bandBodyRect(int band) const;
    QRectF bandTitleRect(int band) const;
    // The element under a widget point (the innermost, the topmost), or an invalid reference.
    ElementRef elementAt(QPointF p) const;
    // Centre of resize handle `h` (0 top-left, clockwise to 7 left) of an element.
    QPointF handleCenter(const ElementRef& ref, int h) const;

    QSize sizeHint() const override;

  signals:
    void selectionChanged();
    void zoomChanged(int percent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    struct BandGeom {
        int index;
        double titleTop, bodyTop, bodyBottom;  // widget pixels
    };
    enum class Drag { None, Move, Resize, BandHeight, Rubber };

    void relayout();
    std::vector<BandGeom> bandOrder() const;
    const BandGeom* geomOf(int band) const;
    int bandAt(QPointF p, bool bodyOnly) const;
    int bandEdgeAt(QPointF p) const;
    // The resize handle under a widget point: its element and number; false when none.
    bool handleAt(QPointF p, ElementRef& ref, int& handle) const;
    QPointF toMm(int band, QPointF p) const;  // band-relative millimetres of a widget point
    double snap(double mm) const;
    QRectF resizedRect(QRectF startMm, int handle, QPointF deltaMm) const;
    // The box an element takes in its container (a full-height rule as tall as the container).
    static QRectF displayBox(const Element& e, double containerHeightMm);
    double containerHeight(const ElementRef& ref) const;
    QRectF toWidget(int band, QRectF mm) const;
    void hitElements(const std::vector<Element>& list, ElementRef base, QPointF mm,
                     ElementRef& best) const;
    void paintElements(QPainter& p, const std::vector<Element>& list, ElementRef base);
    void paintElement(QPainter& p, const Element& e, QRectF box);
    void moveSelection(QPointF deltaMm, const QString& text);
    void resizeSelection(QSizeF deltaMm);
    void placeAt(QPointF p);
    void finishDrag(QPointF p);

    DesignDocument& doc_;
    Report* report_ = nullptr;
    int zoom_ = 100;
    bool grid_ = false;
    double gridMm_ = 1.0;
    std::vector<BandGeom> geoms_;
    std::vector<ElementRef> selection_;
    int band_ = -1;
    std::optional<ElementKind> placing_;

    Drag drag_ = Drag::None;
    QPointF pressAt_, dragAt_;
    int dragHandle_ = -1, dragBand_ = -1;
    ElementRef dragRef_;
};

}  // namespace printing::designer
