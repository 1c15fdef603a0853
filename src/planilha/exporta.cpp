/*
 * Turns the open quotation into .xlsx bytes with libxlsxwriter. planilhaXlsx opens a workbook
 * inside a private temporary folder, sets its document properties, lets Exportador write the
 * sheets, closes the workbook and reads the file back; exportaPlanilha then saves those bytes
 * through the quotation's file system. Exportador writes the items sheet in the item table's
 * current row order and, for lots priced item by item, appends each lot's items to the second
 * sheet right after their item's row. Titles, widths and the frozen band are set before any row;
 * the autofilter and protection come last, once the number of rows written is known.
 */
#include "planilha/exporta.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_set>

#include "dataset/codepage.h"
#include "planilha/colunas.h"
#include "planilha/planilha.h"
#include "pricing/gradeitens.h"
#include "quotation/tables.h"

namespace planilha {

using dataset::Table;

namespace {

constexpr uint32_t kCorTitulo = 0x009B9B;  // the grid's title band
constexpr uint32_t kBranco = 0xFFFFFF;

// A folder of our own under the system's temporary folder, for the one file the spreadsheet
// writer can write to; removed with the object.
class PastaTemporaria {
  public:
    // Up to 16 random names are tried: create_directory reports false for a name already taken, so
    // a collision just draws again, and only after 16 misses does construction throw.
    PastaTemporaria() {
        namespace fs = std::filesystem;
        std::random_device rd;
        for (int tentativa = 0; tentativa < 16; ++tentativa) {
            const fs::path p = fs::temp_directory_path() /
                               ("prendal-planilha-" + std::to_string(rd()) + std::to_string(rd()));
            std::error_code ec;
            if (fs::create_directory(p, ec)) {
                // Owner-only access; a failure here is ignored through `ec` and the folder is kept
                // anyway.
                fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
                caminho_ = p;
                return;
            }
        }
        throw ErroPlanilha("não foi possível criar uma pasta temporária para a planilha.");
    }
    // Removes the folder with the file in it; errors are swallowed, as a destructor must not
    // throw.
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    std::string arquivo(const char* nome) const { return (caminho_ / nome).string(); }
    std::string pasta() const { return caminho_.string(); }

  private:
    std::filesystem::path caminho_;
};

// Cell formats, made once per kind.
class Formatos {
  public:
    explicit Formatos(lxw_workbook* wb) : wb_(wb) {}

    // Created on first use and shared by every title cell of both sheets.
    lxw_format* titulo() {
        if (!titulo_) {
            titulo_ = workbook_add_format(wb_);
            format_set_bold(titulo_);
            format_set_font_color(titulo_, kBranco);
            format_set_bg_color(titulo_, kCorTitulo);
            format_set_align(titulo_, LXW_ALIGN_CENTER);
            format_set_align(titulo_, LXW_ALIGN_VERTICAL_CENTER);
            format_set_text_wrap(titulo_);
            format_set_border(titulo_, LXW_BORDER_THIN);
        }
        return titulo_;
    }

    // `numero` is the number format; `preenche` unlocks and colours the cell as the grid colours
    // its price columns; `cota` colours a reserved-quota row.
    lxw_format* celula(const std::string& numero, bool preenche, bool cota) {
        // The first lookup of a combination inserts a null pointer, so `!f` means "not made yet";
        // the reference stays valid because std::map never moves its nodes.
        lxw_format*& f = celulas_[{numero, preenche, cota}];
        if (!f) {
            f = workbook_add_format(wb_);
            if (!numero.empty()) format_set_num_format(f, numero.c_str());
            format_set_border(f, LXW_BORDER_HAIR);
            format_set_border_color(f, 0xBFBFBF);
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            // A fill cell in a reserved-quota row gets the price colour, not the quota colour.
            if (preenche) {
                format_set_unlocked(f);
                format_set_bg_color(f, pricing::kCorColunaPreco);
            } else if (cota) {
                format_set_bg_color(f, pricing::kCorCotaReservada);
            }
        }
        return f;
    }

  private:
    lxw_workbook* wb_;
    lxw_format* titulo_ = nullptr;
    std::map<std::tuple<std::string, bool, bool>, lxw_format*> celulas_;
};

// The format can depend on the value: with Quantidade, 3 gives "#,##0" and 2.5 gives
// "#,##0.#####", so one column may use two cached formats. Text columns get "@", the text format.
std::string formatoNumero(TipoColuna tipo, double v) {
    switch (tipo) {
        case TipoColuna::Inteiro:
            return "0";
        case TipoColuna::Quantidade:
            // A whole quantity shows no decimal separator at all.
            return v == std::trunc(v) ? "#,##0" : "#,##0.#####";
        case TipoColuna::Valor:
            return "#,##0.00###";
        case TipoColuna::Percentual:
            return "#,##0.00";
        case TipoColuna::Texto:
            break;
    }
    return "@";
}

void verifica(lxw_error e) {
    if (e != LXW_NO_ERROR)
        throw ErroPlanilha(std::string("a planilha não pôde ser gerada: ") + lxw_strerror(e));
}

// "B7" for column 1 of sheet row 6 (0-based).
std::string celulaA1(size_t coluna, size_t linha) {
    return nomeColuna(coluna) + std::to_string(linha + 1);
}

// Lot-items columns marked doItem are skipped, so a field name shared with the item is found only
// as the lot item's own; SIZE_MAX when the sheet lacks the field.
size_t indiceDe(const std::vector<ColunaPlanilha>& colunas, std::string_view campo) {
    for (size_t i = 0; i < colunas.size(); ++i) {
        if (colunas[i].campo == campo && !colunas[i].doItem) return i;
    }
    return SIZE_MAX;
}

struct FolhaXlsx {
    lxw_worksheet* ws;
    std::vector<ColunaPlanilha> colunas;
    // For the lot-items sheet it is also the sheet row of the last lot item written, since row 0
    // holds the titles.
    size_t linhas = 0;  // data rows written
};

void preparaFolha(FolhaXlsx& f, Formatos& formatos) {
    for (size_t c = 0; c < f.colunas.size(); ++c) {
        verifica(
            worksheet_set_column(f.ws, lxw_col_t(c), lxw_col_t(c), f.colunas[c].largura, nullptr));
        verifica(worksheet_write_string(f.ws, 0, lxw_col_t(c), f.colunas[c].titulo.c_str(),
                                        formatos.titulo()));
    }
    // A taller title row leaves room for the wrapped titles; freezing one row keeps them in sight
    // while scrolling.
    verifica(worksheet_set_row(f.ws, 0, 30, nullptr));
    worksheet_freeze_panes(f.ws, 1, 0);
}

// Protection without a password: what is locked cannot be typed over by mistake; filtering,
// sorting and resizing stay free.
void protegeFolha(FolhaXlsx& f) {
    // The filter spans the title row through the last data row (rows 1 to `linhas`); with no
    // columns it is skipped, as `size() - 1` would wrap.
    if (!f.colunas.empty())
        verifica(
            worksheet_autofilter(f.ws, 0, 0, lxw_row_t(f.linhas), lxw_col_t(f.colunas.size() - 1)));
    lxw_protection opcoes{};
    opcoes.format_columns = 1;
    opcoes.format_rows = 1;
    opcoes.sort = 1;
    opcoes.autofilter = 1;
    worksheet_protect(f.ws, nullptr, &opcoes);
    // Puts the cursor on the first data row of the first fill column, so the sheet opens where
    // typing begins.
    for (size_t c = 0; c < f.colunas.size(); ++c) {
        if (f.colunas[c].preenche) {
            worksheet_set_selection(f.ws, 1, lxw_col_t(c), 1, lxw_col_t(c));
            break;
        }
    }
}

// The number a value holds, whether the field keeps integers or floats.
double numeroDe(const dataset::Value& v) {
    // Null, text and other kinds read as 0.
    switch (v.kind()) {
        case dataset::ValueKind::Int:
            return static_cast<double>(v.asInt());
        case dataset::ValueKind::Float:
            return v.asFloat();
        default:
            return 0.0;
    }
}

// One value of the table in a cell. Fill cells stay empty where nothing was typed yet (a unit
// price of 0 is an item not priced), so that an empty cell reads back as "no change".
void escreveValor(FolhaXlsx& f, Formatos& formatos, size_t linha, size_t col,
                  const dataset::Value& v, bool preenche, bool cota) {
    const ColunaPlanilha& c = f.colunas[col];
    const lxw_row_t r = lxw_row_t(linha);
    const lxw_col_t k = lxw_col_t(col);
    const bool numero = c.tipo != TipoColuna::Texto;
    const double n = numero ? numeroDe(v) : 0;
    lxw_format* fmt = formatos.celula(formatoNumero(c.tipo, n), preenche, cota);
    // A fill Valor cell holding 0 is left blank while a locked one shows 0: for example VALOR = 0
    // in the supplier's unit-price column stays empty, so reading it back changes nothing.
    const bool vazio = v.isNull() || (preenche && c.tipo == TipoColuna::Valor && n == 0);
    if (vazio) {
        verifica(worksheet_write_blank(f.ws, r, k, fmt));
    } else if (numero) {
        verifica(worksheet_write_number(f.ws, r, k, n, fmt));
    } else {
        // Text is kept in Windows-1252 and written as UTF-8; a value that converts to nothing is
        // written blank.
        const std::string texto = dataset::cp1252ToUtf8(v.asBytes());
        if (texto.empty())
            verifica(worksheet_write_blank(f.ws, r, k, fmt));
        else
            verifica(worksheet_write_string(f.ws, r, k, texto.c_str(), fmt));
    }
}

class Exportador {
  public:
    Exportador(quotation::Proposta& p, lxw_workbook* wb) : p_(p), wb_(wb), formatos_(wb) {}

    void escreve() {
        Table& itens = p_.cdsItens();
        // The items that stand for a lot priced item by item, by their ITEM.
        std::unordered_set<int64_t> comItensDoLote;
        // Only when the lot is priced per item is the set built, from the non-null ITEMP of every
        // lot item; otherwise no item counts as a lot and no second sheet exists.
        const bool porItem = p_.precoPorItemDoLote();
        if (porItem) {
            const dataset::RowStore& lote = p_.cdsItensDoLote().store();
            const int itemp = lote.layout().indexOf("ITEMP");
            for (const auto& r : lote.rows())
                if (!r->values[itemp].isNull()) comItensDoLote.insert(r->values[itemp].asInt());
        }

        FolhaXlsx itensFolha{workbook_add_worksheet(wb_, std::string(kFolhaItens).c_str()),
                             colunasItens(p_)};
        FolhaXlsx loteFolha{nullptr, {}};
        if (porItem) {
            loteFolha.ws = workbook_add_worksheet(wb_, std::string(kFolhaItensDoLote).c_str());
            loteFolha.colunas = colunasItensDoLote();
        }
        if (!itensFolha.ws || (porItem && !loteFolha.ws))
            throw ErroPlanilha("a planilha não pôde ser gerada.");
        preparaFolha(itensFolha, formatos_);
        if (porItem) preparaFolha(loteFolha, formatos_);

        const auto& cols = itensFolha.colunas;
        // -1 marks the reserved-quota column, which has no field and is never read through
        // `campos`.
        std::vector<int> campos(cols.size(), -1);
        for (size_t c = 0; c < cols.size(); ++c)
            if (!cols[c].campo.empty()) campos[c] = itens.field(cols[c].campo).index();
        const int lc147 = itens.field("ITEM_LC147").index();
        const int item = itens.field("ITEM").index();
        const Formulas fm = formulas(cols);

        // Table row i goes to sheet row i + 1 beneath the titles, in whatever order the table
        // shows its rows now.
        for (int i = 0, n = itens.recordCount(); i < n; ++i) {
            const dataset::Row* row = itens.rowAt(i);
            const size_t linha = static_cast<size_t>(i) + 1;
            // Only the exact byte "S" marks a reserved-quota item.
            const bool cota = row->values[lc147].asBytes() == "S";
            const bool lote =
                !row->values[item].isNull() && comItensDoLote.count(row->values[item].asInt()) > 0;
            for (size_t c = 0; c < cols.size(); ++c) {
                if (cols[c].campo.empty()) {
                    // The reserved-quota mark.
                    lxw_format* fmt = formatos_.celula("@", false, cota);
                    verifica(cota ? worksheet_write_string(itensFolha.ws, lxw_row_t(linha),
                                                           lxw_col_t(c), "Sim", fmt)
                                  : worksheet_write_blank(itensFolha.ws, lxw_row_t(linha),
                                                          lxw_col_t(c), fmt));
                    continue;
                }
                // The unit price of a lot priced item by item comes from its lot's items.
                const bool preenche = cols[c].preenche && !(lote && cols[c].campo == "VALOR");
                // When escreveTotal declines (no formula applies), the stored total is written as
                // a plain value.
                if (c == fm.total &&
                    escreveTotal(itensFolha, *row, linha, c, fm, lote, cota, campos))
                    continue;
                escreveValor(itensFolha, formatos_, linha, c, row->values[campos[c]], preenche,
                             cota);
            }
            // Called as each lot item comes, so the lot-items sheet follows the items sheet's
            // order.
            if (lote) escreveItensDoLote(loteFolha, *row);
        }
        itensFolha.linhas = static_cast<size_t>(itens.recordCount());
        protegeFolha(itensFolha);
        if (porItem) protegeFolha(loteFolha);
        worksheet_activate(itensFolha.ws);
    }

  private:
    // Columns the item total is worked out from, when the sheet shows them.
    struct Formulas {
        // SIZE_MAX means the sheet does not show that column.
        size_t total = SIZE_MAX, qtd = SIZE_MAX, valor = SIZE_MAX, perc = SIZE_MAX,
               estimado = SIZE_MAX, item = SIZE_MAX;
    };
    static Formulas formulas(const std::vector<ColunaPlanilha>& cols) {
        Formulas f;
        f.total = indiceDe(cols, "TOTAL");
        f.qtd = indiceDe(cols, "QTD");
        f.valor = indiceDe(cols, "VALOR");
        f.perc = indiceDe(cols, "PERC");
        f.estimado = indiceDe(cols, "VATOMED1");
        f.item = indiceDe(cols, "ITEMORC");
        // A price or percentage column counts only when the supplier fills it, so formulas point
        // only at typed cells.
        if (f.valor != SIZE_MAX && !cols[f.valor].preenche) f.valor = SIZE_MAX;
        if (f.perc != SIZE_MAX && !cols[f.perc].preenche) f.perc = SIZE_MAX;
        return f;
    }

    // The item total as a formula of the cells the supplier fills, so that the sheet shows totals
    // as prices are typed; its saved value is the total the quotation holds now. The formulas
    // follow the price rules; where a rule would not compute (no quantity, no estimate) the total
    // is written as a number. The import never reads this column.
    bool escreveTotal(FolhaXlsx& f, const dataset::Row& row, size_t linha, size_t col,
                      const Formulas& fm, bool lote, bool cota, const std::vector<int>& campos) {
        Table& itens = p_.cdsItens();
        const double total = numeroDe(row.values[campos[col]]);
        std::string formula;
        // The lot total sums the lot-items sheet's total column over the rows whose column A
        // equals this row's ITEMORC cell.
        if (lote && fm.item != SIZE_MAX && loteTotal_ != SIZE_MAX) {
            const std::string folha = "'" + std::string(kFolhaItensDoLote) + "'!";
            formula = "=SUMIF(" + folha + "$A:$A," + celulaA1(fm.item, linha) + "," + folha + "$" +
                      nomeColuna(loteTotal_) + ":$" + nomeColuna(loteTotal_) + ")";
        } else if (fm.valor != SIZE_MAX && fm.qtd != SIZE_MAX) {
            // A quantity of 0 or less yields no formula. For QTD 10 with 2.5 typed, the cell shows
            // ROUND(10*2.5,5) = 25.
            if (numeroDe(row.values[itens.field("QTD").index()]) <= 0) return false;
            formula = "=ROUND(" + celulaA1(fm.qtd, linha) + "*" + celulaA1(fm.valor, linha) + ",5)";
        } else if (fm.perc != SIZE_MAX && fm.estimado != SIZE_MAX) {
            if (numeroDe(row.values[itens.field("VAMED1").index()]) <= 0) return false;
            // With a discount judgement a percentage lowers the estimate, otherwise it raises it:
            // 10 on an estimate of 200 gives 180 with a discount and 220 otherwise.
            const bool desconto = p_.julgamento() == quotation::Julgamento::Desconto;
            formula = std::string("=ROUND((100") + (desconto ? "-" : "+") +
                      celulaA1(fm.perc, linha) + ")/100*" + celulaA1(fm.estimado, linha) + ",5)";
        } else {
            return false;
        }
        // Locked, like every total, but it keeps the quota colour of its row.
        lxw_format* fmt = formatos_.celula(formatoNumero(TipoColuna::Valor, total), false, cota);
        // The stored total is saved as the formula's result, so a viewer that does not recalculate
        // still shows a number.
        verifica(worksheet_write_formula_num(f.ws, lxw_row_t(linha), lxw_col_t(col),
                                             formula.c_str(), fmt, total));
        return true;
    }

    // Each call scans all lot items for this item's ITEM; the stable sort by lot-item number keeps
    // store order between equal numbers.
    void escreveItensDoLote(FolhaXlsx& f, const dataset::Row& item) {
        Table& itens = p_.cdsItens();
        const dataset::RowStore& store = p_.cdsItensDoLote().store();
        const dataset::Layout& layout = store.layout();
        const int itemp = layout.indexOf("ITEMP");
        const int numero = layout.indexOf("ITEM");
        const int64_t chave = item.values[itens.field("ITEM").index()].asInt();
        std::vector<const dataset::Row*> doLote;
        for (const auto& r : store.rows())
            if (!r->values[itemp].isNull() && r->values[itemp].asInt() == chave)
                doLote.push_back(r.get());
        std::stable_sort(doLote.begin(), doLote.end(), [&](auto* a, auto* b) {
            return numeroDe(a->values[numero]) < numeroDe(b->values[numero]);
        });
        const auto& cols = f.colunas;
        const size_t quan = indiceDe(cols, "QUAN"), vaun = indiceDe(cols, "VAUN");
        for (const dataset::Row* r : doLote) {
            // Rows run on from the last one written, the first landing on sheet row 1.
            const size_t linha = ++f.linhas;
            for (size_t c = 0; c < cols.size(); ++c) {
                // Columns marked doItem take the item row's field; the rest take the lot item's
                // own.
                const dataset::Value& v = cols[c].doItem
                                              ? item.values[itens.field(cols[c].campo).index()]
                                              : r->values[layout.indexOf(cols[c].campo)];
                // A lot item with a positive quantity gets its total as QUAN times VAUN, saving
                // its stored VATO; with no quantity the stored value is written as is.
                if (c == loteTotal_ && numeroDe(r->values[layout.indexOf("QUAN")]) > 0) {
                    const std::string formula =
                        "=ROUND(" + celulaA1(quan, linha) + "*" + celulaA1(vaun, linha) + ",5)";
                    verifica(worksheet_write_formula_num(
                        f.ws, lxw_row_t(linha), lxw_col_t(c), formula.c_str(),
                        formatos_.celula(formatoNumero(TipoColuna::Valor, 0), false, false),
                        numeroDe(v)));
                    continue;
                }
                escreveValor(f, formatos_, linha, c, v, cols[c].preenche, false);
            }
        }
    }

    quotation::Proposta& p_;
    lxw_workbook* wb_;
    Formatos formatos_;
    // Found once per exporter from the fixed lot-items plan; SIZE_MAX turns the SUMIF lot total
    // off.
    size_t loteTotal_ = indiceDe(colunasItensDoLote(), "VATO");
};

std::string leArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    // Reaching end of file is not an error; any other stream failure is.
    if (!in && !in.eof()) throw ErroPlanilha("a planilha gerada não pôde ser lida.");
    return out.str();
}

}  // namespace

std::string planilhaXlsx(quotation::Proposta& p) {
    if (!p.aberta()) throw ErroPlanilha("não há cotação aberta.");
    // The writer writes to a file of its own naming only: a private folder holds it.
    PastaTemporaria temp;
    const std::string arquivo = temp.arquivo("planilha.xlsx");
    // A mutable copy because the options hold a non-const char pointer to it.
    std::string pastaTemp = temp.pasta();
    lxw_workbook_options opcoes{};
    opcoes.tmpdir = pastaTemp.data();
    lxw_workbook* wb = workbook_new_opt(arquivo.c_str(), &opcoes);
    if (!wb) throw ErroPlanilha("a planilha não pôde ser gerada.");

    Table& principal = p.cdsPrincipal();
    Table& itens = p.cdsItens();
    // NUMORC is read from the item table's current row; an empty quotation titles the workbook
    // with no number.
    const std::string numero =
        itens.isEmpty() ? std::string() : dataset::cp1252ToUtf8(itens.field("NUMORC").asRawText());
    const std::string titulo = "Prendal / Proc. Licitatório : " + numero;
    const std::string entidade = dataset::cp1252ToUtf8(principal.field("NOME").asRawText());
    const std::string objeto = dataset::cp1252ToUtf8(principal.field("TITULO").asRawText());
    lxw_doc_properties propriedades{};
    // The strings are locals of this function, so they outlive both this call and the workbook's
    // close.
    propriedades.title = const_cast<char*>(titulo.c_str());
    propriedades.subject = const_cast<char*>(entidade.c_str());
    propriedades.comments = const_cast<char*>(objeto.c_str());
    workbook_set_properties(wb, &propriedades);

    try {
        Exportador(p, wb).escreve();
    } catch (...) {
        workbook_close(wb);
        throw;
    }
    // Closing is what writes the file; only after that can it be read back, before the temporary
    // folder goes on return.
    verifica(workbook_close(wb));
    return leArquivo(arquivo);
}

files::FileResult exportaPlanilha(quotation::Proposta& p, const std::string& caminho) {
    std::string bytes;
    try {
        bytes = planilhaXlsx(p);
    } catch (const ErroPlanilha& e) {
        return files::FileResult::failure("A planilha não foi gravada: " + std::string(e.what()));
    }
    return files::saveFile(p.fileSystem(), caminho, bytes);
}

}  // namespace planilha
