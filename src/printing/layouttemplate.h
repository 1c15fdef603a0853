#pragma once
// Layout templates (PRENDAL.LAY1 to PRENDAL.LAY4): a whole report model as JSON, with a format
// version. A template is data from a file a person may have edited or received: reading it checks
// every value (kinds, numbers in range, pipelines and fields that exist, no unknown keys) and
// refuses it whole, with the reason in Portuguese, rather than print something else. The model
// names no file, command or address, so nothing in a template makes the program open one.

#include <QByteArray>
#include <QString>
#include <memory>

#include "printing/report.h"

namespace printing {

// The format this program writes and the newest it reads.
constexpr int kTemplateFormatVersion = 1;
// A template bigger than this is not read at all.
constexpr qint64 kTemplateMaxBytes = 16 * 1024 * 1024;

QByteArray templateToJson(const Report& report);

enum class TemplateProblem {
    None,
    Corrupt,        // not JSON, not a layout, or a value of the wrong kind or out of range
    NewerVersion,   // written by a newer program
    UnknownSource,  // names a pipeline or a field that does not exist
};

struct TemplateResult {
    TemplateProblem problem = TemplateProblem::Corrupt;
    QString reason;  // in Portuguese, without the file's name: "usa o campo ..."
    explicit operator bool() const { return problem == TemplateProblem::None; }
};

// Reads a template; `out` is set only when it is accepted.
TemplateResult templateFromJson(const QByteArray& json, std::unique_ptr<Report>& out);

// A copy that shares nothing with `report` (child reports included), for the designer to edit.
std::unique_ptr<Report> cloneReport(const Report& report);
// Whether two models describe the same layout, value by value, child reports included.
bool sameDesign(const Report& a, const Report& b);

}  // namespace printing
