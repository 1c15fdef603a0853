#pragma once
// PDF output: the laid-out pages painted on a PDF writer at the reference resolution (fonts
// embedded as subsets, text selectable), then the outline added (the Qt writer has none).

#include <QString>

#include "printing/document.h"

namespace printing {

// Writes `doc` to `path`. Returns false and sets `error` (Portuguese, for the user) when the file
// cannot be written; a partly written file is removed.
bool exportPdf(const Document& doc, const QString& path, QString* error = nullptr);

// Copies the PDF file `in` to `out` with `doc`'s outline added.
bool addPdfOutline(const Document& doc, const QString& in, const QString& out,
                   QString* error = nullptr);

}  // namespace printing
