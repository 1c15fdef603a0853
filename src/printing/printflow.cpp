/*
 * Prepares and prints the proposal reports. ProposalReports owns the four built layouts and edits
 * their elements: titles and code fields for the supplier mode, and the place-and-date label.
 * PrintFlow wraps each quotation table it is given in a pipeline under its report name.
 * printLayout clears the item filter, loads a template, sets the date, lays the report out and
 * hands the pages to the preview, then returns the item table to the row it was on.
 */
#include "printing/printflow.h"

#include <QDate>
#include <stdexcept>

#include "dataset/table.h"
#include "printing/proposallayouts.h"
#include "printing/reportlayout.h"

namespace printing {

namespace {

// Day counts are days after this date: 0 is that day and 1 the next.
const QDate kDayZero(1899, 12, 30);

const char* const kMonths[] = {"janeiro",  "fevereiro", "março",    "abril",
                               "maio",     "junho",     "julho",    "agosto",
                               "setembro", "outubro",   "novembro", "dezembro"};

}  // namespace

// Guards against counts that land outside the years a four-digit date can print.
bool isPrintableDate(int32_t dayCount) {
    const QDate d = kDayZero.addDays(dayCount);
    return d.isValid() && d.year() >= 1 && d.year() <= 9999;
}

// The day is padded to two digits, the month written out in lowercase Portuguese and the year
// padded to four digits, with a full stop at the end.
QString placeAndDate(const QString& cidade, int32_t dayCount) {
    const QDate d = kDayZero.addDays(dayCount);
    return cidade.trimmed() + QStringLiteral(", ") +
           QStringLiteral("%1 de %2 de %3.")
               .arg(d.day(), 2, 10, QLatin1Char('0'))
               .arg(QString::fromUtf8(kMonths[d.month() - 1]))
               .arg(d.year(), 4, 10, QLatin1Char('0'));
}

ProposalReports::ProposalReports() {
    for (int n = 1; n <= 4; ++n)
        reports_[n - 1] = buildLayout(n);
}

Report& ProposalReports::layout(int n) {
    // Only layouts 1 to 4 exist; any other number throws.
    if (n < 1 || n > 4) throw std::out_of_range("layout number");
    return *reports_[n - 1];
}

void ProposalReports::replace(int n, std::unique_ptr<Report> report) {
    if (n < 1 || n > 4 || !report) throw std::out_of_range("layout number");
    reports_[n - 1] = std::move(report);
    // Once a supplier mode has been set, it is applied again so the new layout shows the same
    // titles and codes.
    if (known_) ajustaModoFornecedor(*known_);
}

void ProposalReports::ajustaModoFornecedor(bool known) {
    known_ = known;
    // Each search stops at the first element of that name and kind, in creation order.
    auto firstOf = [&](const QString& name, ElementKind kind) -> Element* {
        for (auto& r : reports_) {
            Element* found = nullptr;
            r->forEach([&](Element& e) {
                if (!found && e.name == name && e.kind == kind) found = &e;
            });
            if (found) return found;
        }
        return nullptr;
    };
    const QString title = known ? kTituloAtualizacao : kTituloProposta;
    if (Element* e = firstOf(QStringLiteral("lbDesc"), ElementKind::Label)) e->caption = title;
    if (Element* e = firstOf(QStringLiteral("lbCodigo"), ElementKind::Label)) e->visible = known;
    if (Element* e = firstOf(QStringLiteral("txCodigo"), ElementKind::DBText)) e->visible = known;
    if (Element* e = firstOf(QStringLiteral("lbDesc1"), ElementKind::Label)) e->caption = title;
    if (Element* e = firstOf(QStringLiteral("lbCodigo1"), ElementKind::Label)) e->visible = known;
    if (Element* e = firstOf(QStringLiteral("txCodigo1"), ElementKind::DBText)) e->visible = known;
}

void ProposalReports::AtualizaDataRelatorio(const QString& cidade, int32_t fillDate,
                                            int32_t today) {
    // The fill date is used when it gives a printable date; otherwise today's.
    const QString text = placeAndDate(cidade, isPrintableDate(fillDate) ? fillDate : today);
    for (auto& r : reports_)
        r->forEach([&](Element& e) {
            // The name is compared without regard to case, and every matching label in every
            // layout gets the text.
            if (e.kind == ElementKind::Label && e.name.toUpper() == QLatin1String("RELATORIODATA"))
                e.caption = text;
        });
}

PrintFlow::PrintFlow(ProposalReports& reports, PrintTables tables, PreviewFn preview)
    : reports_(reports), tables_(tables), preview_(std::move(preview)) {
    // A missing table gets no pipeline, so reports reading that report name find nothing in
    // pipes_.
    dataset::Table* t[4] = {tables.principal, tables.fornec, tables.itens, tables.itensDoLote};
    const QString names[4] = {kPpPrincipal, kPpFornec, kPpItens, kPpItensDoLote};
    for (int i = 0; i < 4; ++i) {
        if (!t[i]) continue;
        owned_[i] = std::make_unique<TablePipeline>(*t[i]);
        pipes_[names[i]] = owned_[i].get();
    }
}

namespace {

// The row the item table's cursor is on, to come back to once the report has walked the table.
const dataset::Row* currentRow(const dataset::Table* t) {
    // Nothing to return to unless the table is open, browsing and on a record.
    if (!t || !t->active() || t->state() != dataset::TableState::Browse || t->eof()) return nullptr;
    const int i = t->currentIndex();
    return i >= 0 && i < t->recordCount() ? t->rowAt(i) : nullptr;
}

// Looked up by row pointer, not by index, because clearing the filter changes record positions;
// setRecNo counts from 1.
void returnToRow(dataset::Table* t, const dataset::Row* row) {
    if (!row || !t->active()) return;
    for (int i = 0, n = t->recordCount(); i < n; ++i)
        if (t->rowAt(i) == row) {
            t->setRecNo(i + 1);
            return;
        }
}

}  // namespace

void PrintFlow::printLayout(int n, const QString& cidade, int32_t fillDate, int32_t today) {
    const dataset::Row* row = currentRow(tables_.itens);
    if (tables_.itens && tables_.itens->active()) {
        // The report must see every item, so the filter is cleared; layouts 3 and 4 also start
        // from the first item.
        tables_.itens->setFilter("");
        tables_.itens->setFiltered(false);
        if (n >= 3) tables_.itens->first();
    }
    try {
        // The optional template hook runs first, so the date is written into whatever layout it
        // leaves.
        if (loadTemplate_) loadTemplate_(n, reports_);
        reports_.AtualizaDataRelatorio(cidade, fillDate, today);
        RBPrint(reports_.layout(n));
    } catch (...) {
        returnToRow(tables_.itens, row);
        throw;
    }
    returnToRow(tables_.itens, row);
}

Document PrintFlow::render(Report& report) {
    return layoutReport(report, pipes_);
}

void PrintFlow::RBPrint(Report& report) {
    Pipeline* main = nullptr;
    if (auto it = pipes_.find(report.mainPipeline); it != pipes_.end()) main = it->second;
    // Controls are suspended only when the main pipeline exists and has records; Resume's
    // destructor turns them back on even if layout throws.
    const bool suspend = main && !main->isEmpty();
    struct Resume {
        Pipeline* p;
        ~Resume() {
            if (p) p->resumeControls();
        }
    } resume{suspend ? main : nullptr};
    if (suspend) main->suspendControls();

    PreviewOptions options;
    Document doc = layoutReport(report, pipes_);
    // Without a preview function the laid-out document is simply dropped.
    if (preview_) preview_(report, doc, options);
}

}  // namespace printing
