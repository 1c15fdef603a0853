/*
 * Implements TEvGauge. Setters check and store a setting, call adjustSize() when AutoSize is on,
 * and repaint. Sizes derive from inset() (border, bevel and margin) and boxWidth(), and the fill
 * proportion comes from fraction(). drawGauge() renders the inside into the off-screen m_bmp, and
 * paintEvent() draws the frame, redraws m_bmp and copies it inside the inset. Progress changes go
 * through drawNow(), which paints at once instead of waiting for the event loop.
 */
#include "controls/egauge.h"

#include <QPainter>
#include <QPalette>
#include <cmath>

#include "controls/syscolors.h"

namespace controls {

namespace {

// Nearest integer, a half going to the even neighbour.
int roundEven(double v) {
    // In the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

TEvGauge::TEvGauge(QWidget* parent) : QWidget(parent) {
    m_color = palette().color(QPalette::Button);
    resize(200, 18);
}

int TEvGauge::inset() const {
    // One pixel for a single border, one for any bevel, plus the margin; the defaults (no border,
    // lowered bevel, margin 1) give 2.
    return (m_border == bsSingle ? 1 : 0) + (m_bevel != bvNone ? 1 : 0) + m_margin;
}

uint8_t TEvGauge::boxWidth() const {
    const int n = m_boxNumber;
    // Room left for n boxes after both insets and the n - 1 gaps between them.
    const int room = width() - 2 * inset() - m_boxSpace * (n - 1);
    int w = room / n;  // truncates toward zero
    // Rounded up: the default 200-pixel gauge has room 200 - 4 - 19 = 177, and 177 / 20 is 8
    // remainder 17, giving 9.
    if (room % n > 0) ++w;
    return static_cast<uint8_t>(w);
}

float TEvGauge::fraction() const {
    // The span is taken in floating point: the widest range of limits does not overflow.
    return static_cast<float>(m_progress) /
           static_cast<float>(static_cast<int64_t>(m_max) - static_cast<int64_t>(m_min));
}

int TEvGauge::filledBoxes() const {
    // E.g. progress 20 over 0..100 with 20 boxes: 0.2 x 20 = 4 boxes filled.
    return roundEven(static_cast<double>(fraction()) * m_boxNumber);
}

QString TEvGauge::percentText() const {
    // E.g. fraction 0.125 gives 12.5, rounded to even 12, shown as "12%".
    return QString::number(roundEven(static_cast<double>(fraction()) * 100.0)) + QLatin1Char('%');
}

// ---- setters

void TEvGauge::setAutoSize(bool on) {
    if (on == m_autoSize) return;
    m_autoSize = on;
    // Turning AutoSize on resizes at once; turning it off keeps the current size.
    if (on) adjustSize();
}

void TEvGauge::setBevelStyle(TEvGaugeBevel b) {
    if (b == m_bevel) return;
    m_bevel = b;
    if (m_autoSize) adjustSize();
    update();
}

void TEvGauge::setBorderStyle(TBorderStyle b) {
    if (b == m_border) return;
    m_border = b;
    if (m_autoSize) adjustSize();
    update();
}

void TEvGauge::setGaugeStyle(TEvGaugeStyle s) {
    if (s == m_style) return;
    m_style = s;
    if (m_autoSize) adjustSize();
    update();
}

void TEvGauge::setMargin(int m) {
    // Values outside 0..9 are ignored, not clamped.
    if (m == m_margin || m < 0 || m > 9) return;
    m_margin = static_cast<uint8_t>(m);
    if (m_autoSize) adjustSize();
    update();
}

void TEvGauge::setBoxSpace(int s) {
    if (s == m_boxSpace || s < 1 || s > 10) return;
    m_boxSpace = static_cast<uint8_t>(s);
    if (m_autoSize) adjustSize();
    update();
}

void TEvGauge::setImage(const QImage& image) {
    // copy() gives the gauge its own pixel data, apart from the caller's image.
    m_image = image.copy();
    if (m_autoSize) adjustSize();
    update();
}

void TEvGauge::setBoxColor(const QColor& c) {
    if (c == m_boxColor) return;
    m_boxColor = c;
    update();
}

void TEvGauge::setShowPercent(bool on) {
    if (on == m_showPercent) return;
    m_showPercent = on;
    update();
}

void TEvGauge::setColor(const QColor& c) {
    if (c == m_color) return;
    m_color = c;
    update();
}

void TEvGauge::setFontColor(const QColor& c) {
    if (c == m_fontColor) return;
    m_fontColor = c;
    update();
}

void TEvGauge::setAlign(TAlign a) {
    if (a == m_align) return;
    m_align = a;
    // Alignment only decides whether boxes may size the gauge, so nothing is repainted.
    if (m_autoSize) adjustSize();
}

void TEvGauge::setMaxValue(int v) {
    if (v == m_max || v <= m_min) return;
    m_max = v;  // the progress keeps its value until it is set again
    update();
}

void TEvGauge::setMinValue(int v) {
    if (v == m_min || v >= m_max) return;
    m_min = v;
    update();
}

void TEvGauge::setProgress(int v) {
    // An unchanged value after clamping skips the redraw.
    const int clamped = std::clamp(v, m_min, m_max);
    if (clamped == m_progress) return;
    m_progress = clamped;
    // Painted now when visible, not on a later pass of the event loop.
    drawNow();
}

void TEvGauge::setBoxNumber(int n) {
    if (n < 2 || n > 100 || n == m_boxNumber) return;
    m_boxNumber = static_cast<uint8_t>(n);
    if (m_autoSize) {
        adjustSize();
    } else {
        // Keep the width: as many boxes of the new width as fit, a part box counting as one.
        const float x =
            static_cast<float>(width() - 2 * inset()) / static_cast<float>(boxWidth() + m_boxSpace);
        const float whole = std::trunc(x);
        // A gauge no wider than its insets still has one box, so that no width divides by 0.
        const int n = static_cast<int>(whole) + (x > whole ? 1 : 0);
        // Only this branch clamps to 1..100, so without AutoSize the count can end below 2.
        m_boxNumber = static_cast<uint8_t>(std::clamp(n, 1, 100));
    }
    update();
}

void TEvGauge::Add(int value) {
    setProgress(m_progress + value);
    // setProgress redraws only when the value changed; this redraws in any case.
    drawNow();
}

void TEvGauge::Initialize(int min, int max) {
    // Each setter checks the other limit's current value, so order matters: from 0..100,
    // Initialize(200, 300) refuses the minimum 200 and ends at 0..300.
    setMinValue(min);
    setMaxValue(max);
    // 0 is clamped into the resulting range.
    setProgress(0);
    drawNow();
}

// ---- size

void TEvGauge::adjustSize() {
    if (m_style == gsBoxes) {
        // Aligned top, bottom, client or custom, the parent sets the width, so the boxes do not
        // size it.
        if (m_align != alNone && m_align != alLeft && m_align != alRight) return;
        // Since boxWidth rounds up, this can grow the width: 9 x 20 + 4 + 19 = 203 from 200. The
        // resize comes back through resizeEvent and stops once w equals the width.
        const int w = boxWidth() * m_boxNumber + 2 * inset() + m_boxSpace * (m_boxNumber - 1);
        if (w != width()) resize(w, height());
    } else if (m_style == gsImage && !m_image.isNull()) {
        // Image style fits the picture plus insets on both axes; a null image leaves the size
        // alone.
        resize(m_image.width() + 2 * inset(), m_image.height() + 2 * inset());
    }
}

void TEvGauge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_autoSize) adjustSize();
}

// ---- painting

void TEvGauge::drawNow() {
    drawGauge();
    // repaint() paints immediately, and paintEvent redraws the gauge again.
    if (isVisible()) repaint();
}

void TEvGauge::drawGauge() {
    // Inner sizes become 0 when the insets are larger than the widget.
    const int w = std::max(0, drawingWidth());
    const int h = std::max(0, drawingHeight());
    // The buffer is reallocated only when the inner size changes.
    if (m_bmp.size() != QSize(w, h)) m_bmp = QImage(w, h, QImage::Format_RGB32);
    // An empty inner area leaves a null buffer, which paintEvent skips.
    if (w == 0 || h == 0) return;
    m_bmp.fill(m_color);
    QPainter p(&m_bmp);
    const float f = fraction();
    switch (m_style) {
        case gsBoxes: {
            const int bw = boxWidth();
            QRect box(0, 0, bw, h);
            // Boxes run from the inner left edge, each bw wide with m_boxSpace between them.
            for (int i = 0; i < filledBoxes(); ++i) {
                p.fillRect(box, m_boxColor);
                box.translate(bw + m_boxSpace, 0);
            }
            break;
        }
        case gsBar:
            // Bar width is w times the fraction, rounded: 196 x 0.2 = 39.2 gives 39.
            p.fillRect(QRect(0, 0, roundEven(static_cast<double>(w) * f), h), m_boxColor);
            break;
        case gsImage:
            if (!m_image.isNull()) {
                // The same fraction of the picture is stretched over the same fraction of the
                // drawing.
                const QRect src(0, 0, roundEven(static_cast<double>(m_image.width()) * f),
                                m_image.height());
                const QRect dst(0, 0, roundEven(static_cast<double>(w) * f), h);
                // Nothing is drawn when either width rounds to 0.
                if (src.width() > 0 && dst.width() > 0) p.drawImage(dst, m_image, src);
            }
            break;
    }
    if (m_showPercent) {
        p.setFont(font());
        p.setPen(m_fontColor);
        const QString text = percentText();
        const QFontMetrics fm(font());
        // Centred by the text's measured width and the font height, drawn over the fill in the
        // font colour.
        const int x = (w - fm.horizontalAdvance(text)) / 2;
        const int y = (h - fm.height()) / 2;
        p.drawText(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Qt::AlignLeft, text);
    }
}

void TEvGauge::paintFrame(QPainter& p, QRect& r) const {
    const QPalette& pal = palette();
    if (m_border == bsSingle) {
        // A single border takes one pixel in the frame colour; the bevel is then drawn one pixel
        // further in.
        syscolor::drawEdge(p, r, syscolor::windowFrame(pal), syscolor::windowFrame(pal));
        r.adjust(1, 1, -1, -1);
    }
    // A raised bevel uses the lowered bevel's two colours swapped.
    if (m_bevel == bvLowered)
        syscolor::drawEdge(p, r, syscolor::buttonShadow(pal), syscolor::buttonHighlight(pal));
    else if (m_bevel == bvRaised)
        syscolor::drawEdge(p, r, syscolor::buttonHighlight(pal), syscolor::buttonShadow(pal));
}

void TEvGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    paintFrame(p, r);
    drawGauge();
    // Placed at inset(), inside the border and bevel drawn by paintFrame and the margin left
    // around them.
    if (!m_bmp.isNull()) p.drawImage(QPoint(inset(), inset()), m_bmp);
}

}  // namespace controls
