#include "printing/xlsxexport.h"

#include <xlsxwriter.h>
#include <QFile>
#include <algorithm>
#include <map>

#include "printing/textshaper.h"

namespace printing {

bool exportXlsx(const Document& doc, const QString& path, QString* error) {
    // Columns: the distinct box edges of the text, to the millimetre.
    std::map<long, int> columns;
    for (const Page& page : doc.pages)
        for (const Primitive& p : page.items)
            if (p.type == Primitive::Type::Text) columns[std::lround(refToMm(p.boxLeft))] = 0;
    int next = 0;
    for (auto& [mm, col] : columns)
        col = next++;

    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        if (error) *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatorio");
    lxw_row_t row = 0;
    for (const Page& page : doc.pages) {
        std::vector<const Primitive*> texts;
        for (const Primitive& p : page.items)
            if (p.type == Primitive::Type::Text) texts.push_back(&p);
        std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) {
            return a->rect.top() < b->rect.top() ||
                   (a->rect.top() == b->rect.top() && a->boxLeft < b->boxLeft);
        });
        double rowTop = -1e9;
        std::map<int, QString> cells;
        auto flush = [&] {
            if (cells.empty()) return;
            for (auto& [col, text] : cells)
                worksheet_write_string(ws, row, lxw_col_t(col), text.toUtf8().constData(), nullptr);
            cells.clear();
            ++row;
        };
        for (const Primitive* p : texts) {
            if (p->rect.top() > rowTop + mmToRef(1.0)) {
                flush();
                rowTop = p->rect.top();
            }
            QString& cell = cells[columns[std::lround(refToMm(p->boxLeft))]];
            cell = cell.isEmpty() ? p->text.trimmed() : cell + ' ' + p->text.trimmed();
        }
        flush();
    }
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error) *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
        return false;
    }
    return true;
}

}  // namespace printing
