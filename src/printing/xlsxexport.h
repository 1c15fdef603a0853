#pragma once
// Spreadsheet export: the report's text only (no lines, shapes or tables), one row per printed line
// of text and one column per printed column position, page after page.

#include <QString>

#include "printing/document.h"

namespace printing {

// Writes `doc`'s text to an .xlsx file. Returns false with a Portuguese `error` on failure.
bool exportXlsx(const Document& doc, const QString& path, QString* error = nullptr);

}  // namespace printing
