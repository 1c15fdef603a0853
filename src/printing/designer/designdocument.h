#pragma once
// The layout being designed: a report model of its own (a deep copy) and the undo stack every
// change goes through. The canvas and the property panel only show the model; they change it by
// asking this document, which pushes one undoable command per change and tells them afterwards.

#include <QObject>
#include <QRectF>
#include <QUndoStack>
#include <memory>
#include <utility>
#include <vector>

#include "printing/report.h"

namespace printing::designer {

// Where an element lives: a report (the layout or one of its child reports), the index of a band
// in its `bands`, and the indices down through regions (`path.front()` indexes the band's
// elements, each next one the children of the region before).
struct ElementRef {
    Report* report = nullptr;
    int band = -1;
    std::vector<int> path;

    bool valid() const { return report && band >= 0 && !path.empty(); }
    bool operator==(const ElementRef&) const = default;
    // The region holding this element (invalid for an element right in its band).
    ElementRef parent() const;
};

class DesignDocument : public QObject {
    Q_OBJECT
  public:
    explicit DesignDocument(std::unique_ptr<Report> report, QObject* parent = nullptr);
    ~DesignDocument() override;

    Report& report() { return *report_; }
    const Report& report() const { return *report_; }
    QUndoStack& undoStack() { return undo_; }

    // The layout and its child reports, in model order: what the designer can show.
    std::vector<Report*> reports();
    // The element at `ref`, or null when the reference is stale.
    Element* element(const ElementRef& ref) const;
    // Top-left corner of the element in its band, in mm (its regions' positions added).
    QPointF origin(const ElementRef& ref) const;
    QRectF bandRect(const ElementRef& ref) const;

    // ---- changes, one undoable command each (the text is what "Desfazer" offers)
    // New values for elements (geometry, properties); children and child reports as given.
    void change(std::vector<std::pair<ElementRef, Element>> changes, const QString& text);
    void change(const ElementRef& ref, const Element& after, const QString& text) {
        change({{ref, after}}, text);
    }
    // Inserts `e` so that it ends up at `at`; returns that reference.
    ElementRef insert(const ElementRef& at, Element e, const QString& text);
    void remove(std::vector<ElementRef> refs, const QString& text);
    void setBandHeight(Report* report, int band, double heightMm);

    // ---- used by the commands
    void putElement(const ElementRef& ref, const Element& e);
    void insertNow(const ElementRef& ref, const Element& e);
    Element takeNow(const ElementRef& ref);
    void putBandHeight(Report* report, int band, double heightMm);

  signals:
    // After every change, undo and redo included. `structure` is true when elements came or went
    // (references held elsewhere may be stale).
    void changed(bool structure);

  private:
    std::vector<Element>* container(const ElementRef& ref) const;

    std::unique_ptr<Report> report_;
    QUndoStack undo_;
};

}  // namespace printing::designer
