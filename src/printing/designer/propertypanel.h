#pragma once
// The designer's property panel: what the first selected element is and holds (report name,
// caption, pipeline and field from the lists of what exists, font, size, weight, alignment,
// display format, position and size, the script of a variable), or the height of the chosen
// band. Every edit becomes one change asked of the document.

#include <QWidget>
#include <functional>

#include "printing/designer/designdocument.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace printing::designer {

class DesignCanvas;

class PropertyPanel : public QWidget {
    Q_OBJECT
  public:
    PropertyPanel(DesignDocument& doc, DesignCanvas& canvas, QWidget* parent = nullptr);

    // Shows the canvas's selection again (after a change, an undo, a new selection).
    void refresh();

    // Edits a variable's script; returns whether it changed `script`. A script dialog by default.
    std::function<bool(const QString& variable, QString& script)> editScript;

    QLabel* kind = nullptr;
    QLabel* hint = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* caption = nullptr;
    QComboBox* pipeline = nullptr;
    QComboBox* field = nullptr;
    QComboBox* family = nullptr;
    QDoubleSpinBox* size = nullptr;
    QCheckBox* bold = nullptr;
    QCheckBox* italic = nullptr;
    QComboBox* align = nullptr;
    QLineEdit* format = nullptr;
    QDoubleSpinBox* x = nullptr;
    QDoubleSpinBox* y = nullptr;
    QDoubleSpinBox* width = nullptr;
    QDoubleSpinBox* height = nullptr;
    QCheckBox* visible = nullptr;
    QPushButton* script = nullptr;
    QDoubleSpinBox* bandHeight = nullptr;

  private:
    // Applies `edit` to the first selected element as one change named `text`.
    void apply(const QString& text, const std::function<void(Element&)>& edit);
    void fillFields(const QString& pipelineName);
    void showRow(QWidget* editor, bool shown);

    DesignDocument& doc_;
    DesignCanvas& canvas_;
    QFormLayout* form_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace printing::designer
