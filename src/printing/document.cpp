/*
 * Moves primitives down the page and reads a page's text back in reading order, taking only the
 * text primitives, sorted by top and then by left.
 */
#include "printing/document.h"

#include <algorithm>

namespace printing {

void Primitive::translateY(double dy) {
    // Every position member moves whatever the type, so the same call shifts both text and lines.
    rect.translate(0, dy);
    origin.ry() += dy;
    p1.ry() += dy;
    p2.ry() += dy;
}

QStringList Document::pageLines(int page) const {
    QStringList out;
    // A page out of range gives an empty list.
    if (page < 0 || page >= pageCount()) return out;
    std::vector<const Primitive*> texts;
    for (const auto& p : pages[page].items)
        if (p.type == Primitive::Type::Text) texts.push_back(&p);
    // A stable sort keeps the page's own order for texts with the same top and left.
    std::stable_sort(texts.begin(), texts.end(), [](const Primitive* a, const Primitive* b) {
        if (a->rect.top() != b->rect.top()) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    for (const Primitive* p : texts)
        out << p->text;
    return out;
}

}  // namespace printing
