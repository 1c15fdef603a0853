#pragma once
// The open quotation as an .xlsx workbook for the supplier to fill offline: the items sheet with
// the columns the item grid shows (the ones to fill unlocked and coloured as in the grid, the rest
// locked, the sheet protected without a password, the title row frozen), numbers as numbers with
// Brazilian display formats, reserved-quota items marked, and for lots priced item by item a
// second sheet with the lots' items. The import reads such a file back (importa.h).

#include <string>

#include "files/filesystem.h"
#include "quotation/proposta.h"

namespace planilha {

// The workbook's bytes. Throws ErroPlanilha when the spreadsheet writer fails.
std::string planilhaXlsx(quotation::Proposta& p);

// Writes the workbook as `caminho` through the quotation's file system, safely (a new file
// beside it, renamed over it): a failure leaves an older file of that name as it was.
files::FileResult exportaPlanilha(quotation::Proposta& p, const std::string& caminho);

}  // namespace planilha
