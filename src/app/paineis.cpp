#include "app/paineis.h"

#include <QLinearGradient>
#include <QPainter>

namespace app {

QFont fonteArial(int pontos) {
    // Families in order of preference; asking the font database which exist would make it read
    // every installed font, which costs the program's start-up more than all its windows.
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pontos);
    return f;
}

PainelTitulo::PainelTitulo(QWidget* parent) : QWidget(parent) {
    QFont f = fonteArial(20);
    f.setBold(true);
    f.setItalic(true);
    // The band shows the program's own titles, Latin letters every sans-serif face has: without
    // merging, no list of fallback faces is worked out for its font at the first paint.
    f.setStyleStrategy(QFont::NoFontMerging);
    setFont(f);
}

void PainelTitulo::setText(const QString& text) {
    text_ = text;
    update();
}

void PainelTitulo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor(0x40, 0x80, 0x80));
    g.setColorAt(1, QColor(0x53, 0xA6, 0xA7));
    p.fillRect(r, g);
    // Bump: a raised edge outside, a lowered one just inside it.
    const QColor claro(0xFF, 0xFF, 0xFF), escuro(0x80, 0x80, 0x80);
    const auto moldura = [&p](const QRect& q, const QColor& a, const QColor& b) {
        p.setPen(a);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        p.setPen(b);
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
    };
    moldura(r.adjusted(0, 0, -1, -1), claro, escuro);
    moldura(r.adjusted(1, 1, -2, -2), escuro, claro);
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace app
