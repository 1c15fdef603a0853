#pragma once
// TEvGauge: a progress indicator that fills from left to right in proportion to Progress within
// MinValue .. MaxValue, as separate boxes, one bar or the left part of a picture, optionally with
// the percentage in the middle, inside an optional border, an optional bevel and a margin.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

namespace controls {

class TEvGauge : public QWidget {
    Q_OBJECT
  public:
    enum TEvGaugeBevel { bvLowered, bvNone, bvRaised };
    enum TEvGaugeStyle { gsBoxes, gsBar, gsImage };
    enum TBorderStyle { bsNone, bsSingle };
    // How the gauge is placed in its parent; only none, left and right let boxes size it.
    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

    explicit TEvGauge(QWidget* parent = nullptr);

    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    TEvGaugeBevel BevelStyle() const { return m_bevel; }
    void setBevelStyle(TEvGaugeBevel b);
    TBorderStyle BorderStyle() const { return m_border; }
    void setBorderStyle(TBorderStyle b);
    QColor BoxColor() const { return m_boxColor; }
    void setBoxColor(const QColor& c);
    int BoxNumber() const { return m_boxNumber; }
    void setBoxNumber(int n);  // 2 .. 100, others ignored
    int BoxSpace() const { return m_boxSpace; }
    void setBoxSpace(int s);  // 1 .. 10, others ignored
    QColor Color() const { return m_color; }
    void setColor(const QColor& c);
    QColor FontColor() const { return m_fontColor; }
    void setFontColor(const QColor& c);
    TEvGaugeStyle GaugeStyle() const { return m_style; }
    void setGaugeStyle(TEvGaugeStyle s);
    const QImage& Image() const { return m_image; }
    void setImage(const QImage& image);  // copied
    int Margin() const { return m_margin; }
    void setMargin(int m);  // 0 .. 9, others ignored
    int MaxValue() const { return m_max; }
    void setMaxValue(int v);  // refused unless above MinValue
    int MinValue() const { return m_min; }
    void setMinValue(int v);  // refused unless below MaxValue
    int Progress() const { return m_progress; }
    void setProgress(int v);  // clamped to MinValue .. MaxValue; drawn at once
    bool ShowPercent() const { return m_showPercent; }
    void setShowPercent(bool on);
    TAlign Align() const { return m_align; }
    void setAlign(TAlign a);

    // Progress + value (clamped), drawn at once.
    void Add(int value);
    // MinValue := min, then MaxValue := max (each under its own rule), Progress := 0, drawn at
    // once.
    void Initialize(int min, int max);

    // ---- derived quantities
    int inset() const;
    int drawingWidth() const { return width() - 2 * inset(); }
    int drawingHeight() const { return height() - 2 * inset(); }
    // Width of one box; kept in 8 bits, as the gauge has always stored it.
    uint8_t boxWidth() const;
    float fraction() const;
    int filledBoxes() const;
    QString percentText() const;
    // The inner drawing as last painted (drawing width x drawing height).
    const QImage& drawing() const { return m_bmp; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void adjustSize();
    void drawGauge();
    void paintFrame(class QPainter& p, QRect& r) const;
    void drawNow();

    bool m_autoSize = true;
    TEvGaugeBevel m_bevel = bvLowered;
    TBorderStyle m_border = bsNone;
    QColor m_boxColor{0x00, 0x00, 0x80};
    uint8_t m_boxNumber = 20;
    uint8_t m_boxSpace = 1;
    QColor m_color;
    QColor m_fontColor{Qt::white};
    TEvGaugeStyle m_style = gsBoxes;
    QImage m_image;
    uint8_t m_margin = 1;
    int m_max = 100;
    int m_min = 0;
    int m_progress = 20;
    bool m_showPercent = false;
    TAlign m_align = alNone;
    QImage m_bmp;
};

}  // namespace controls
