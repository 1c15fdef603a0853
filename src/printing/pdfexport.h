#pragma once
// PDF output: the laid-out pages painted on a PDF writer at the reference resolution (fonts
// embedded as subsets, text selectable), then the outline added and the fonts named as subsets
// (the Qt writer does neither).

#include <QString>

#include "printing/document.h"

namespace printing {

// Writes `doc` to `path`. Returns false and sets `error` (Portuguese, for the user) when the file
// cannot be written; a partly written file is removed.
bool exportPdf(const Document& doc, const QString& path, QString* error = nullptr);

// Copies the PDF file `in`, as Qt wrote it, to `out` with `doc`'s outline added and its fonts
// named by their subset tags.
bool finishPdf(const Document& doc, const QString& in, const QString& out,
               QString* error = nullptr);

}  // namespace printing
