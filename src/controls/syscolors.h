#pragma once
// The system colours the controls draw with, read from the palette roles of the same meaning, so
// that frames, bevels and captions follow the desktop's colour scheme as they do on Windows; and
// the one-pixel 3-D edge drawn with them.

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace controls::syscolor {

inline QColor buttonFace(const QPalette& p) {
    return p.color(QPalette::Button);
}
inline QColor buttonHighlight(const QPalette& p) {
    return p.color(QPalette::Light);
}
inline QColor buttonShadow(const QPalette& p) {
    return p.color(QPalette::Dark);
}
// The thin dark line around a window or a single border.
inline QColor windowFrame(const QPalette& p) {
    return p.color(QPalette::WindowText);
}
inline QColor activeCaption(const QPalette& p) {
    return p.color(QPalette::Active, QPalette::Highlight);
}
inline QColor captionText(const QPalette& p) {
    return p.color(QPalette::Active, QPalette::HighlightedText);
}
// In the classic scheme an inactive caption is the button shadow with button-face text.
inline QColor inactiveCaption(const QPalette& p) {
    return buttonShadow(p);
}
inline QColor inactiveCaptionText(const QPalette& p) {
    return buttonFace(p);
}

// A one-pixel frame on the rectangle's edge: top and left in one colour, bottom and right in the
// other (highlight then shadow is raised, the other way round lowered).
inline void drawEdge(QPainter& p, const QRect& r, const QColor& topLeft,
                     const QColor& bottomRight) {
    p.save();
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.restore();
}

}  // namespace controls::syscolor
