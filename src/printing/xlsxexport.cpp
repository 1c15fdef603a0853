/*
 * Turns a laid-out document into a spreadsheet. Each distinct left edge of a text box, rounded to
 * the millimetre, becomes a column. Texts starting up to a millimetre below a row's top join that
 * row, page after page. Unless only text is wanted, each page's horizontal and vertical lines
 * become top and left borders of the cells they reach. The rows are then written in order with
 * libxlsxwriter, and each distinct border combination shares one format.
 */
#include "printing/xlsxexport.h"

#include <xlsxwriter.h>
#include <QFile>
#include <algorithm>
#include <map>

#include "printing/textshaper.h"

namespace printing {

namespace {

// A cell of the sheet: its text and, when rules are exported, the rules along its top and left.
struct Cell {
    QString text;
    LineStyle top = LineStyle::Solid, left = LineStyle::Solid;
    bool hasTop = false, hasLeft = false;
};

struct Row {
    double top = 0;  // reference units from the page's top
    std::map<int, Cell> cells;
};

// Dotted lines map to dotted borders, and every other style is drawn thin.
uint8_t border(LineStyle s) {
    return s == LineStyle::Dotted ? LXW_BORDER_DOTTED : LXW_BORDER_THIN;
}

}  // namespace

bool exportXlsx(const Document& doc, const QString& path, bool textOnly, QString* error) {
    // Columns: the distinct box edges of the text, to the millimetre.
    std::map<long, int> columns;
    for (const Page& page : doc.pages)
        for (const Primitive& p : page.items)
            if (p.type == Primitive::Type::Text) columns[std::lround(refToMm(p.boxLeft))] = 0;
    // The map is ordered by millimetre, so columns are numbered left to right: edges at 10, 45 and
    // 120 mm become columns 0, 1 and 2.
    int next = 0;
    for (auto& [mm, col] : columns)
        col = next++;
    // The column a rule at `x` stands on the left of: the first box edge at or right of it.
    auto columnRightOf = [&](double x) {
        // Half a millimetre is taken off before rounding, so a rule at 44.6 mm searches from 44
        // and lands on the 45 mm edge. A rule right of every edge gives -1.
        auto it = columns.lower_bound(std::lround(refToMm(x) - 0.5));
        return it == columns.end() ? -1 : it->second;
    };

    std::vector<Row> rows;
    for (const Page& page : doc.pages) {
        std::vector<const Primitive*> texts;
        for (const Primitive& p : page.items)
            if (p.type == Primitive::Type::Text) texts.push_back(&p);
        // Texts are ordered top to bottom, then left to right; the stable sort keeps ties in page
        // order.
        std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) {
            return a->rect.top() < b->rect.top() ||
                   (a->rect.top() == b->rect.top() && a->boxLeft < b->boxLeft);
        });
        // Rows before `first` belong to earlier pages, so texts never join them and this page's
        // rules never reach them.
        const size_t first = rows.size();
        for (const Primitive* p : texts) {
            // A row keeps the top of its first text. A later text more than 1 mm (about 47
            // reference units) lower starts a new row. Texts landing in the same cell are joined
            // with a space.
            if (rows.size() == first || p->rect.top() > rows.back().top + mmToRef(1.0))
                rows.push_back(Row{p->rect.top(), {}});
            QString& cell = rows.back().cells[columns[std::lround(refToMm(p->boxLeft))]].text;
            cell = cell.isEmpty() ? p->text.trimmed() : cell + u' ' + p->text.trimmed();
        }
        if (textOnly) continue;
        // A horizontal rule tops the first row under it; a vertical one borders the rows it
        // runs beside on the left of the column it precedes.
        const double slack = mmToRef(1.0);
        for (const Primitive& p : page.items) {
            if (p.type != Primitive::Type::Line) continue;
            // A horizontal rule borders the first row of this page whose top is no more than 1 mm
            // above the rule.
            if (p.p1.y() == p.p2.y()) {
                auto row = std::find_if(rows.begin() + long(first), rows.end(),
                                        [&](const Row& r) { return r.top >= p.p1.y() - slack; });
                if (row == rows.end()) continue;
                const double x1 = std::min(p.p1.x(), p.p2.x()), x2 = std::max(p.p1.x(), p.p2.x());
                // Only column edges from 1 mm before the rule's left end to just before 1 mm short
                // of its right end get the border.
                for (auto& [mm, col] : columns)
                    if (mmToRef(mm) >= x1 - slack && mmToRef(mm) < x2 - slack) {
                        Cell& c = row->cells[col];
                        c.hasTop = true;
                        c.top = p.style;
                    }
            } else if (p.p1.x() == p.p2.x()) {
                // A vertical rule borders only rows whose top lies in its span, shifted up by 1
                // mm.
                const int col = columnRightOf(p.p1.x());
                if (col < 0) continue;
                for (auto row = rows.begin() + long(first); row != rows.end(); ++row)
                    if (row->top >= p.top() - slack && row->top < p.bottom() - slack) {
                        Cell& c = row->cells[col];
                        c.hasLeft = true;
                        c.left = p.style;
                    }
            }
        }
    }

    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        if (error) *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatorio");
    std::map<int, lxw_format*> formats;  // by the cell's borders
    // Cells without borders take no format. A format is created the first time a combination
    // appears and then reused through the map.
    auto formatOf = [&](const Cell& c) -> lxw_format* {
        if (!c.hasTop && !c.hasLeft) return nullptr;
        // Each side codes as 0 when absent or as 1 plus its style; the key is the top's code times
        // four plus the left's.
        const int key = (c.hasTop ? 1 + int(c.top) : 0) * 4 + (c.hasLeft ? 1 + int(c.left) : 0);
        lxw_format*& f = formats[key];
        if (!f) {
            f = workbook_add_format(wb);
            if (c.hasTop) format_set_top(f, border(c.top));
            if (c.hasLeft) format_set_left(f, border(c.left));
        }
        return f;
    };
    // Sheet rows follow the collected rows without gaps, so pages run on without blank rows
    // between them.
    lxw_row_t r = 0;
    for (const Row& row : rows) {
        for (const auto& [col, cell] : row.cells) {
            // A cell with borders but no text is still written, as a blank, so that its borders
            // appear.
            if (cell.text.isEmpty())
                worksheet_write_blank(ws, r, lxw_col_t(col), formatOf(cell));
            else
                worksheet_write_string(ws, r, lxw_col_t(col), cell.text.toUtf8().constData(),
                                       formatOf(cell));
        }
        ++r;
    }
    // Errors in writing the file only show when the workbook is closed.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error) *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    return true;
}

}  // namespace printing
