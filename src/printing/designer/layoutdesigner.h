#pragma once
// The layout designer, shown modally for one layout: tool bars (undo and redo, new label, data
// text, memo, line and sum, delete, alignment, grid, zoom), the report's bands drawn to scale with
// a tab per child report, and the property panel. It works on its own copy of the layout; the
// caller takes the result when it closes. Its size and place are kept in the user's settings;
// the first time it opens 600 x 400 pixels, centred on the screen.

#include <QDialog>
#include <QMap>
#include <memory>

#include "printing/report.h"

class QAction;
class QComboBox;
class QTabBar;
class QVBoxLayout;

namespace printing::designer {

class DesignCanvas;
class DesignDocument;
class PropertyPanel;

class LayoutDesigner : public QDialog {
    Q_OBJECT
  public:
    LayoutDesigner(const Report& layout, const QString& title, QWidget* parent = nullptr);
    ~LayoutDesigner() override;

    // The layout as designed so far (a copy of its own).
    std::unique_ptr<Report> result() const;

    DesignDocument& document() const { return *doc_; }
    DesignCanvas& canvas() const { return *canvas_; }
    PropertyPanel& properties() const { return *panel_; }
    QTabBar* reportTabs() const { return tabs_; }
    QComboBox* zoom() const { return zoom_; }
    // The tool bar's actions by name: undo, redo, label, dbtext, memo, line, sum, delete,
    // alignLeft, alignRight, alignTop, alignBottom, alignHCenter, alignVCenter, toGrid, grid,
    // close.
    QAction* action(const QString& name) const { return actions_.value(name); }

    // New elements as the designer places them (defaults a person then edits).
    static Element newElement(ElementKind kind, const QString& mainPipeline);

    static QString settingsGroup() { return QStringLiteral("designer"); }

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    enum class Align { Left, Right, Top, Bottom, HCenter, VCenter };
    void buildToolBars(QVBoxLayout* layout);
    void align(Align how);
    void alignToGrid();
    void refreshTabs();
    void updateActions();

    std::unique_ptr<DesignDocument> doc_;
    DesignCanvas* canvas_ = nullptr;
    PropertyPanel* panel_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QMap<QString, QAction*> actions_;
    bool placed_ = false;
};

}  // namespace printing::designer
