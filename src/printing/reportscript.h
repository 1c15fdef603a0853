#pragma once
// The report's script engine: computes report variables from their JavaScript events. Scripts see
// nothing but the report's own objects (calculations and variables by report name, each with its
// `Value`) and the function TavornelExtenso; a script that runs longer than the time limit is
// interrupted, and any error comes back as the variable's text instead of stopping the report.

#include <QJSEngine>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>

namespace printing {

class ReportScript {
  public:
    ReportScript();
    ~ReportScript();
    ReportScript(const ReportScript&) = delete;
    ReportScript& operator=(const ReportScript&) = delete;

    // Exposes (or updates) the report object `name` with the given Value.
    void setObjectValue(const QString& name, const QVariant& value);
    // Runs a variable's event: `script` assigns `Value`, which starts as `initial`. Returns the
    // final Value as text, or the error's text ("Error: ...") when the script fails or is
    // interrupted.
    QString runVariable(const QString& script, const QVariant& initial = QString());

    int timeLimitMs() const { return timeLimitMs_; }
    void setTimeLimitMs(int ms) { timeLimitMs_ = ms; }
    // Evaluates plain code in the sandbox (for tests of what the sandbox offers).
    QJSValue evaluate(const QString& code);

  private:
    std::unique_ptr<QJSEngine> engine_;
    std::unique_ptr<QObject> functions_;
    int timeLimitMs_ = 2000;
    std::map<QString, QString> timedOut_;  // script -> its interruption's error text
};

// What the report function TavornelExtenso returns for an amount.
QString tavornelExtensoText(double amount);

}  // namespace printing
