#pragma once
// Spreadsheet export: one row per printed line of text and one column per printed column position,
// page after page. The report's rules become cell borders unless only the text is wanted (the
// print flow's setting: text, images, rich text; no lines, shapes or tables).

#include <QString>

#include "printing/document.h"

namespace printing {

// Writes `doc` to an .xlsx file, with its rules as borders unless `textOnly`. Returns false with a
// Portuguese `error` on failure.
bool exportXlsx(const Document& doc, const QString& path, bool textOnly, QString* error = nullptr);

}  // namespace printing
