/*
 * Draws the six grid pictures in code on transparent 16 x 16 images and keeps them in a
 * function-local static array, built on the first call to gridImage and returned by reference
 * afterwards. The array is indexed by the GridImage value cast to an integer, so its order must
 * follow the enum's numbering. Each picture is drawn by one of three helpers, with a flag choosing
 * between the two variants.
 */
#include "controls/gridimages.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace controls {

namespace {

const QColor kMarkGrey(0x80, 0x80, 0x80);
const QColor kBoxEdge(0x1C, 0x51, 0x80);
const QColor kTickBlue(0x00, 0x3C, 0xC8);

QImage blank() {
    // Premultiplied ARGB filled with transparent, so only the pixels a helper paints cover the
    // cell behind.
    QImage img(kGridImageSize, kGridImageSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage sortMark(bool pointingDown) {
    QImage img = blank();
    QPainter p(&img);
    // Antialiasing stays off so the triangle's one-pixel outline lands on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPolygon tri;
    if (pointingDown)
        tri << QPoint(3, 5) << QPoint(12, 5) << QPoint(8, 11) << QPoint(7, 11);
    else
        tri << QPoint(7, 4) << QPoint(8, 4) << QPoint(12, 10) << QPoint(3, 10);
    p.setPen(kMarkGrey);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(tri);
    if (pointingDown) {
        // The lit right edge gives the mark its engraved look on the dark title.
        p.setPen(Qt::white);
        p.drawLine(QPoint(12, 6), QPoint(9, 11));
    }
    return img;
}

QImage checkBox(bool on) {
    QImage img = blank();
    QPainter p(&img);
    p.setPen(kBoxEdge);
    p.setBrush(Qt::white);
    p.drawRect(QRect(2, 2, 11, 11));
    if (on) {
        // Only the tick is antialiased; the box edge above is drawn with the painter's default
        // hints.
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(kTickBlue, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(4.5, 7.5);
        tick.lineTo(7.0, 10.5);
        tick.lineTo(11.5, 4.5);
        p.drawPath(tick);
    }
    return img;
}

QImage radio(bool on) {
    QImage img = blank();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kBoxEdge, 1.0));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(kTickBlue);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    }
    return img;
}

}  // namespace

const QImage& gridImage(GridImage which) {
    // QImage needs no application object, so the pictures may outlive any window.
    static const std::array<QImage, 6> images = {
        sortMark(true), sortMark(false), checkBox(true), checkBox(false), radio(true), radio(false),
    };
    // For example, SortAscending (0) returns sortMark(true), the down-pointing triangle, and
    // RadioOff (5) returns radio(false).
    return images[static_cast<size_t>(which)];
}

}  // namespace controls
