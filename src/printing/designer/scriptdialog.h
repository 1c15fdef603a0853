#pragma once
// Editing the script of a report variable: JavaScript that assigns `Value`, checked by compiling
// it in the report's own sandbox before it is taken.

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace printing::designer {

class ScriptDialog : public QDialog {
    Q_OBJECT
  public:
    ScriptDialog(const QString& script, const QString& variable, QWidget* parent = nullptr);

    QString script() const;
    // Empty when `script` compiles as a variable's calculation; else what is wrong, in Portuguese.
    static QString compileError(const QString& script);

    QPlainTextEdit* editor = nullptr;
    QLabel* status = nullptr;

    // Checks the script and shows the outcome; returns whether it compiles.
    bool check();

  public slots:
    void accept() override;
};

}  // namespace printing::designer
