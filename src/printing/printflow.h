#pragma once
// Printing a proposal: the four layouts as the main window holds them, the steps before each print
// (item filter cleared, first record for the lot layouts, template seam, place-and-date line) and
// RBPrint, which suspends the item table's controls, lays the report out and shows the preview.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "printing/document.h"
#include "printing/pipeline.h"
#include "printing/report.h"

namespace dataset {
class Table;
}

namespace printing {

// The output settings RBPrint gives a report before running it.
struct PreviewOptions {
    bool continuous = true;  // pages as one continuous scroll
    int zoomPercent = 100;
    bool outlineVisible = true;
    QString defaultFileType = QStringLiteral("PDF");
    bool spreadsheetTextOnly = true;  // text, images, rich text; no lines, shapes or tables
    bool openSpreadsheetWhenWritten = true;
};

// The four layouts, in the order the main window creates them (1, 2, 3, 4).
class ProposalReports {
  public:
    ProposalReports();
    Report& layout(int n);  // 1 to 4; throws std::out_of_range otherwise
    // Replaces layout n's definition (a template loaded over it, a designer's result). The
    // supplier mode last set acts on the new definition's objects as well.
    void replace(int n, std::unique_ptr<Report> report);

    // The title and supplier-code switch of the supplier mode: in creation order, the first label
    // lbDesc and lbDesc1 get the title for a known or a new supplier, and the first lbCodigo,
    // txCodigo, lbCodigo1, txCodigo1 are shown or hidden. So only layouts 1 and 2 switch.
    void ajustaModoFornecedor(bool known);

    // Writes every plain label named RelatorioData (any case): "CIDADE, dd de mês de aaaa.".
    // A date that is empty or invalid prints `today` instead.
    void AtualizaDataRelatorio(const QString& cidade, int32_t fillDate, int32_t today);

  private:
    std::unique_ptr<Report> reports_[4];
    std::optional<bool> known_;
};

// "SÃO PAULO, 05 de março de 2024." for a city and a day count (day 0 = 30/12/1899).
QString placeAndDate(const QString& cidade, int32_t dayCount);
// Whether a day count is a real calendar date (not the empty-date value).
bool isPrintableDate(int32_t dayCount);

// The quotation tables the layouts read. Not owned.
struct PrintTables {
    dataset::Table* principal = nullptr;
    dataset::Table* fornec = nullptr;
    dataset::Table* itens = nullptr;
    dataset::Table* itensDoLote = nullptr;
};

class PrintFlow {
  public:
    // Shows the laid-out report modally and returns when it is closed (the preview window in the
    // program; a recorder in tests).
    using PreviewFn = std::function<void(Report&, Document&, const PreviewOptions&)>;
    // Loads layout n's template file over the report when one exists; returns whether it did.
    // Throws when the file exists but cannot be read (nothing is printed then).
    using TemplateFn = std::function<bool(int n, ProposalReports&)>;

    PrintFlow(ProposalReports& reports, PrintTables tables, PreviewFn preview);
    void setTemplateLoader(TemplateFn loader) { loadTemplate_ = std::move(loader); }

    // The print menu's entries 1 to 4. The item table is left unfiltered, on the record it was
    // on before (also when the print fails), so the lot items and the grid follow that record.
    void printLayout(int n, const QString& cidade, int32_t fillDate, int32_t today);
    // Lays out and previews `report`; the item table's controls are suspended meanwhile and resumed
    // on every way out, a failure included.
    void RBPrint(Report& report);
    // Lays the report out without a preview (the command line, tests).
    Document render(Report& report);

    const Pipelines& pipelines() const { return pipes_; }

  private:
    ProposalReports& reports_;
    PrintTables tables_;
    PreviewFn preview_;
    TemplateFn loadTemplate_;
    std::unique_ptr<Pipeline> owned_[4];
    Pipelines pipes_;
};

}  // namespace printing
