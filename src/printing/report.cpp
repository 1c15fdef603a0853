/*
 * Implements the report model's lookups. band finds a band by kind, and addBand reuses an existing
 * band or appends a new one. find and forEach walk every element through one shared recursive
 * visitor, which descends into region children and child-report bands and stops as soon as its
 * callback returns true.
 */
#include "printing/report.h"

namespace printing {

bool Element::isText() const {
    switch (kind) {
        case ElementKind::Label:
        case ElementKind::DBText:
        case ElementKind::Memo:
        case ElementKind::RichText:
        case ElementKind::Calc:
        case ElementKind::Variable:
            return true;
        default:
            return false;
    }
}

Band* Report::band(BandKind kind) {
    for (auto& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

const Band* Report::band(BandKind kind) const {
    // The const overload delegates to the non-const one, which only searches and never modifies.
    return const_cast<Report*>(this)->band(kind);
}

Band& Report::addBand(BandKind kind, double height) {
    // An existing band of that kind keeps its elements and only gets the new height. Returned
    // references point into bands and become invalid after a later push.
    if (Band* b = band(kind)) {
        b->height = height;
        return *b;
    }
    bands.push_back(Band{kind, height, {}});
    return bands.back();
}

namespace {

// Pre-order: each element first, then its children, then every band of its child report. A true
// result unwinds all levels at once.
bool visit(std::vector<Element>& elements, const std::function<bool(Element&)>& f) {
    for (auto& e : elements) {
        if (f(e)) return true;
        if (visit(e.children, f)) return true;
        if (e.subReport) {
            for (auto& b : e.subReport->bands)
                if (visit(b.elements, f)) return true;
        }
    }
    return false;
}

}  // namespace

Element* Report::find(const QString& name) {
    Element* found = nullptr;
    for (auto& b : bands) {
        // The first match wins, and break skips the remaining bands.
        if (visit(b.elements, [&](Element& e) {
                if (e.name != name) return false;
                found = &e;
                return true;
            }))
            break;
    }
    return found;
}

const Element* Report::find(const QString& name) const {
    return const_cast<Report*>(this)->find(name);
}

void Report::forEach(const std::function<void(Element&)>& f) {
    for (auto& b : bands)
        visit(b.elements, [&](Element& e) {
            f(e);
            // Always returning false keeps visit from stopping early, so every element is reached.
            return false;
        });
}

}  // namespace printing
