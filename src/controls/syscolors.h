#pragma once
// The system colours the controls draw with, read from the palette roles of the same meaning, so
// that frames, bevels and captions follow the desktop's colour scheme as they do on Windows.

#include <QColor>
#include <QPalette>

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

}  // namespace controls::syscolor
