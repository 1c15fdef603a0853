#pragma once
// The layout pass: a report model and its pipelines become pages of positioned primitives.
// Bands grow with their text, elements keep their distance below the elements they follow,
// page headers repeat on every page, page footers sit at the bottom of every page, a child report
// prints once per detail record, and a band never breaks a line of text across two pages.

#include "printing/document.h"
#include "printing/pipeline.h"
#include "printing/report.h"

namespace printing {

class ReportScript;

// Lays out `report` over `pipelines`. Walks the main pipeline from its first record to its end,
// so a table behind it is left past its last record. Report variables receive their computed
// values (their `caption`). `script` may be null: a fresh sandbox is then used.
Document layoutReport(Report& report, const Pipelines& pipelines, ReportScript* script = nullptr);

}  // namespace printing
