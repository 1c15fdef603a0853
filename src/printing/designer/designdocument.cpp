/*
 * Holds the designer's report model and applies every edit to it as a command on its undo stack.
 * The public requests (change, insert, remove, setBandHeight) first drop or adjust stale
 * references and then push one command. Pushing runs the command's redo at once, and redo and undo
 * write through putElement, insertNow, takeNow and putBandHeight, each of which emits changed.
 * Elements are found by ElementRef: container walks the path through region children down to the
 * list holding the element, and element indexes that list with the last step.
 */
#include "printing/designer/designdocument.h"

#include <QUndoCommand>
#include <algorithm>

namespace printing::designer {

ElementRef ElementRef::parent() const {
    ElementRef p = *this;
    if (!p.path.empty()) p.path.pop_back();
    return p;
}

namespace {

// New values for some elements; undo puts the old ones back.
class ChangeElements : public QUndoCommand {
  public:
    // Records the current value of each target before anything changes, so every reference must
    // resolve here; change() makes sure of that by discarding stale ones before building this
    // command.
    ChangeElements(DesignDocument& doc, std::vector<std::pair<ElementRef, Element>> after,
                   const QString& text)
        : QUndoCommand(text), doc_(doc), after_(std::move(after)) {
        for (const auto& [ref, e] : after_)
            before_.push_back(*doc_.element(ref));
    }
    // The pairs are applied in order, so if one reference appears twice, the later value wins on
    // redo.
    void redo() override {
        for (const auto& [ref, e] : after_)
            doc_.putElement(ref, e);
    }
    // before_ lines up index by index with after_, because the constructor filled it in the same
    // order.
    void undo() override {
        for (size_t i = 0; i < after_.size(); ++i)
            doc_.putElement(after_[i].first, before_[i]);
    }

  private:
    DesignDocument& doc_;
    std::vector<std::pair<ElementRef, Element>> after_;
    std::vector<Element> before_;
};

class InsertElement : public QUndoCommand {
  public:
    InsertElement(DesignDocument& doc, ElementRef at, Element e, const QString& text)
        : QUndoCommand(text), doc_(doc), at_(std::move(at)), element_(std::move(e)) {}
    void redo() override { doc_.insertNow(at_, element_); }
    // Taking the element back out stores its current value, so the next redo reinserts exactly
    // what was removed.
    void undo() override { element_ = doc_.takeNow(at_); }

  private:
    DesignDocument& doc_;
    ElementRef at_;
    Element element_;
};

// Removes elements, the later ones first so that the earlier references stay good; undo puts
// them back in the opposite order.
class RemoveElements : public QUndoCommand {
  public:
    RemoveElements(DesignDocument& doc, std::vector<ElementRef> refs, const QString& text)
        : QUndoCommand(text), doc_(doc), refs_(std::move(refs)) {}
    // taken_ is rebuilt on every redo, so the stored values are the ones present at that moment,
    // in the same order as refs_.
    void redo() override {
        taken_.clear();
        for (const ElementRef& r : refs_)
            taken_.push_back(doc_.takeNow(r));
    }
    // Walking backwards reinserts the lowest index first; e.g. refs [0,3] then [0,1] are restored
    // as [0,1] then [0,3], so each lands back at its original index.
    void undo() override {
        for (size_t i = refs_.size(); i-- > 0;)
            doc_.insertNow(refs_[i], taken_[i]);
    }

  private:
    DesignDocument& doc_;
    std::vector<ElementRef> refs_;
    std::vector<Element> taken_;
};

class BandHeight : public QUndoCommand {
  public:
    // Both heights are fixed when the command is built; setBandHeight reads the old one from the
    // band just before pushing.
    BandHeight(DesignDocument& doc, Report* report, int band, double before, double after)
        : QUndoCommand(QStringLiteral("altura da banda")),
          doc_(doc),
          report_(report),
          band_(band),
          before_(before),
          after_(after) {}
    void redo() override { doc_.putBandHeight(report_, band_, after_); }
    void undo() override { doc_.putBandHeight(report_, band_, before_); }

  private:
    DesignDocument& doc_;
    Report* report_;
    int band_;
    double before_, after_;
};

// The layout is always the first entry, so index 0 is the layout itself, as the designer's tab
// strip assumes.
void collectReports(Report& r, std::vector<Report*>& out) {
    out.push_back(&r);
    r.forEach([&](Element& e) {
        // forEach already walks into child reports; only record each report once.
        if (e.subReport && std::find(out.begin(), out.end(), e.subReport.get()) == out.end())
            out.push_back(e.subReport.get());
    });
}

// True only for a strictly longer path with the given prefix, so an element never counts as inside
// itself; e.g. [0,2] starts with [0], but [0] does not start with [0].
bool startsWith(const std::vector<int>& path, const std::vector<int>& prefix) {
    return path.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace

DesignDocument::DesignDocument(std::unique_ptr<Report> report, QObject* parent)
    : QObject(parent), report_(std::move(report)) {}

DesignDocument::~DesignDocument() = default;

std::vector<Report*> DesignDocument::reports() {
    std::vector<Report*> out;
    collectReports(*report_, out);
    return out;
}

// Returns the list that holds the element, not the element: every index but the last is walked as
// region children, so path [2,0] yields elements[2].children. The last index is not checked here;
// element() checks it, and insert may point it past the end.
std::vector<Element>* DesignDocument::container(const ElementRef& ref) const {
    if (!ref.report || ref.band < 0 || ref.band >= int(ref.report->bands.size()) ||
        ref.path.empty())
        return nullptr;
    std::vector<Element>* list = &ref.report->bands[size_t(ref.band)].elements;
    for (size_t i = 0; i + 1 < ref.path.size(); ++i) {
        const int k = ref.path[i];
        if (k < 0 || k >= int(list->size())) return nullptr;
        list = &(*list)[size_t(k)].children;
    }
    return list;
}

Element* DesignDocument::element(const ElementRef& ref) const {
    std::vector<Element>* list = container(ref);
    if (!list) return nullptr;
    const int k = ref.path.back();
    return k >= 0 && k < int(list->size()) ? &(*list)[size_t(k)] : nullptr;
}

// Adds the x and y of the element and of every enclosing region; e.g. a region at (10, 5) holding
// a child at (2, 1) gives (12, 6) for the child. A level that does not resolve adds nothing.
QPointF DesignDocument::origin(const ElementRef& ref) const {
    QPointF p;
    ElementRef r = ref;
    while (!r.path.empty()) {
        if (const Element* e = element(r)) p += QPointF(e->x, e->y);
        r.path.pop_back();
    }
    return p;
}

// A stale reference gives an empty rectangle; otherwise this is the element's box in band
// millimetres.
QRectF DesignDocument::bandRect(const ElementRef& ref) const {
    const Element* e = element(ref);
    if (!e) return {};
    return QRectF(origin(ref), QSizeF(e->width, e->height));
}

void DesignDocument::change(std::vector<std::pair<ElementRef, Element>> changes,
                            const QString& text) {
    // Stale references are discarded first, because the command's constructor dereferences each
    // one to record its old value.
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [this](const auto& c) { return !element(c.first); }),
                  changes.end());
    // With nothing left to change, no command is pushed, so there is no empty undo step.
    if (changes.empty()) return;
    undo_.push(new ChangeElements(*this, std::move(changes), text));
}

ElementRef DesignDocument::insert(const ElementRef& at, Element e, const QString& text) {
    std::vector<Element>* list = container(at);
    if (!list) return {};
    ElementRef ref = at;
    // Clamping turns any index past the end into an append and a negative one into a prepend; e.g.
    // index 9 in a list of 3 becomes 3, and the returned reference carries the clamped index.
    ref.path.back() = std::clamp(ref.path.back(), 0, int(list->size()));
    undo_.push(new InsertElement(*this, ref, std::move(e), text));
    return ref;
}

void DesignDocument::remove(std::vector<ElementRef> refs, const QString& text) {
    refs.erase(std::remove_if(refs.begin(), refs.end(),
                              [this](const ElementRef& r) { return !element(r); }),
               refs.end());
    // An element inside a region that goes too goes with it.
    std::vector<ElementRef> kept;
    for (const ElementRef& r : refs) {
        // Drops any reference that lies inside another selected region of the same report and
        // band, since taking the region takes its children; duplicate references are dropped too.
        const bool inRemoved = std::any_of(refs.begin(), refs.end(), [&](const ElementRef& o) {
            return o.report == r.report && o.band == r.band && startsWith(r.path, o.path);
        });
        if (!inRemoved && std::find(kept.begin(), kept.end(), r) == kept.end()) kept.push_back(r);
    }
    if (kept.empty()) return;
    // Sorts in descending order by report, then band, then path: within a band, [0,3] comes before
    // [0,1] and [1] before [0,2], so removing an earlier entry never shifts the index of a later
    // one.
    std::sort(kept.begin(), kept.end(), [](const ElementRef& a, const ElementRef& b) {
        if (a.report != b.report) return a.report > b.report;
        if (a.band != b.band) return a.band > b.band;
        return a.path > b.path;
    });
    undo_.push(new RemoveElements(*this, std::move(kept), text));
}

void DesignDocument::setBandHeight(Report* report, int band, double heightMm) {
    if (!report || band < 0 || band >= int(report->bands.size())) return;
    const double before = report->bands[size_t(band)].height;
    // A negative height becomes zero, and an unchanged height pushes nothing.
    heightMm = std::max(0.0, heightMm);
    if (before == heightMm) return;
    undo_.push(new BandHeight(*this, report, band, before, heightMm));
}

// changed is emitted even when the reference no longer resolves; the argument is false because no
// element came or went.
void DesignDocument::putElement(const ElementRef& ref, const Element& e) {
    if (Element* target = element(ref)) *target = e;
    emit changed(false);
}

void DesignDocument::insertNow(const ElementRef& ref, const Element& e) {
    if (std::vector<Element>* list = container(ref))
        list->insert(list->begin() + std::clamp(ref.path.back(), 0, int(list->size())), e);
    emit changed(true);
}

// Returns a default Element when the index is out of range; the signal still fires with structure
// set.
Element DesignDocument::takeNow(const ElementRef& ref) {
    Element out;
    std::vector<Element>* list = container(ref);
    if (list && ref.path.back() >= 0 && ref.path.back() < int(list->size())) {
        out = std::move((*list)[size_t(ref.path.back())]);
        list->erase(list->begin() + ref.path.back());
    }
    emit changed(true);
    return out;
}

void DesignDocument::putBandHeight(Report* report, int band, double heightMm) {
    report->bands[size_t(band)].height = heightMm;
    emit changed(false);
}

}  // namespace printing::designer
