/*
 * Builds small quotations for the spreadsheet tests and fills their exported workbook the way a
 * supplier would. `abre` writes the quotation with QuoteBuilder to cotacao.xml and opens it in the
 * Core. `preenchida` exports the workbook and then finds each cell to fill: from a field's column
 * title in the title row, and from the item (and lot item) number in the rows below. For .xlsx it
 * writes the values into the exported file, sheet by sheet. For .ods and .csv it rebuilds every
 * sheet from the cells as read, puts the filled values over them, and writes the file or files
 * again.
 */
#include "planilhas.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "dataset/codepage.h"
#include "planilha/colunas.h"
#include "planilha/exporta.h"

using namespace testkit;

namespace planilhas {

void abre(Core& c, TempDir& dir, Caso caso, const char* flgMarca) {
    // Only Desconto and Acrescimo get their own judgement kind; Preco, Agrupado, PorItem, Obra and
    // Cota are all priced by lowest price.
    const char* tipo = caso == Caso::Desconto    ? "Maior Desconto"
                       : caso == Caso::Acrescimo ? "Menor Taxa de Acrescimo"
                                                 : "Menor Preço";
    QuoteBuilder b;
    b.begin({{"TIPO_JULGAMENTO", S(tipo)}, {"OBRA", S(caso == Caso::Obra ? "S" : "N")}});
    b.supplier({{"CODIF", I(5)}, {"VALIDADE_PROPOSTA", S("60 DIAS")}, {"RESPREENCHE", S("MARIA")}});
    // Indexed by i - 1, so item 1 has QTD 2, item 2 has QTD 3 and item 3 has QTD 1; VATOMED1 is
    // 100 times that.
    const double qtd[] = {2, 3, 1};
    for (int i = 1; i <= 3; ++i) {
        // In Cota, item 3 takes item 1's product code "0001" and is marked with ITEM_LC147 "S";
        // every other case and item is "N".
        const bool cota = caso == Caso::Cota && i == 3;
        // Agrupado puts items 1 and 2 in "LOTE 01" and item 3 alone in "LOTE 02"; other cases
        // leave LOTE empty.
        const std::string lote = caso == Caso::Agrupado ? (i < 3 ? "LOTE 01" : "LOTE 02") : "";
        b.item({{"ITEM", I(i)},
                {"ITEMORC", I(i)},
                {"CADPRO", S(cota ? "0001" : "000" + std::to_string(i))},
                {"DESCRICAO", S("Produto " + std::to_string(i) + " – açúcar")},
                {"UNIDADE", S("UN")},
                {"QTD", F(qtd[i - 1])},
                {"VAMED1", F(100)},
                {"VATOMED1", F(100 * qtd[i - 1])},
                {"LOTE", S(lote)},
                // What the lots total when the test prices items 1, 2 and 3 at 1.5, 2 and 3.
                {"VATOLOTE", F(caso == Caso::Agrupado ? (i < 3 ? 9 : 3) : 0)},
                {"FLG_MARCA", S(flgMarca)},
                {"FLG_PRC_POR_ITEM", S(caso == Caso::PorItem && i == 1 ? "Sim" : "")},
                {"ITEM_LC147", S(cota ? "S" : "N")}});
    }
    // Only PorItem adds lot items, hung under item 1, the one item with FLG_PRC_POR_ITEM "Sim".
    if (caso == Caso::PorItem) loteDoItem1(b, flgMarca);
    // A second abre in the same TempDir writes over the same cotacao.xml; a quotation that fails
    // to open throws instead of letting the test go on.
    if (!c.p.abreArquivo(b.write(dir.path("cotacao.xml"))))
        throw std::runtime_error("a cotação de teste não abriu");
    // Cleared so that a test's checks on the dialog log see only what happened after the quotation
    // was opened.
    c.dialogs.clear();
}

// Adds lot items 1 and 2 under ITEMP 1, with codes "101" and "102" and QUAN 2 and 1.
void loteDoItem1(QuoteBuilder& b, const char* flgMarca) {
    for (int j = 1; j <= 2; ++j)
        b.lotItem({{"NUMLIC", I(1)},
                   {"SESSAO", I(1)},
                   {"CODIF", I(5)},
                   {"ITEMP", I(1)},
                   {"ITEM", I(j)},
                   {"CADPRO", S("10" + std::to_string(j))},
                   {"DISC1", S("Parte " + std::to_string(j))},
                   {"QUAN", F(j == 1 ? 2 : 1)},
                   {"FLG_MARCA", S(flgMarca)}});
}

namespace {

// Throws when the workbook has no sheet of that name, so a missing sheet stops the test with its
// name.
const planilha::Folha& folha(const planilha::Pasta& pasta, std::string_view nome) {
    for (const planilha::Folha& f : pasta.folhas)
        if (f.nome == nome) return f;
    throw std::runtime_error("folha " + std::string(nome) + " não exportada");
}

// Takes the title from the lot-items column list or from the items list of `p`, skipping columns
// marked doItem; returns empty when no column has that field.
std::string tituloDe(quotation::Proposta& p, bool deLote, const std::string& campo) {
    for (const planilha::ColunaPlanilha& c :
         deLote ? planilha::colunasItensDoLote() : planilha::colunasItens(p))
        if (c.campo == campo && !c.doItem) return c.titulo;
    return {};
}

// (row, column) of the cell, 0-based; npos when missing.
std::pair<size_t, size_t> lugar(quotation::Proposta& p, const planilha::Folha& f, int item,
                                int itemDoLote, const std::string& campo) {
    // The column of the field and the two number columns are found by their titles in row 0; if a
    // title appears twice, the later column wins.
    const std::string titulo = tituloDe(p, itemDoLote != 0, campo);
    size_t coluna = std::string::npos, colItem = std::string::npos, colSub = std::string::npos;
    for (size_t k = 0; k < f.linhas.at(0).size(); ++k) {
        const std::string& t = f.linhas[0][k].texto;
        if (t == titulo) coluna = k;
        if (t == planilha::kTituloItem) colItem = k;
        if (t == planilha::kTituloItemDoLote) colSub = k;
    }
    // Data rows start at 1, below the titles; the first row whose item number matches (and, for a
    // lot item, whose lot-item number also matches) is taken.
    for (size_t r = 1; r < f.linhas.size(); ++r) {
        if (f.celula(r, colItem).numero != item) continue;
        if (itemDoLote != 0 && f.celula(r, colSub).numero != itemDoLote) continue;
        return {r, coluna};
    }
    // The column is returned even when no row matched, so callers must check both halves for npos.
    return {std::string::npos, coluna};
}

// std::to_chars writes the shortest text that reads back as the same double, so 12.5 becomes
// "12.5" and 2.0 becomes "2"; the point is then swapped for `decimal`, giving "12,5".
std::string numero(double v, char decimal) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    for (char& ch : s)
        if (ch == '.') ch = decimal;
    return s;
}

// The semicolon form has comma decimals, CP1252 text and CRLF line ends; the comma form has point
// decimals, UTF-8 text and LF line ends.
std::string csvDe(const std::vector<std::vector<arquivos::Valor>>& linhas, Forma forma) {
    const bool pv = forma == Forma::CsvPontoEVirgula;
    const char sep = pv ? ';' : ',';
    std::string out;
    for (const auto& linha : linhas) {
        for (size_t k = 0; k < linha.size(); ++k) {
            if (k) out += sep;
            if (const double* n = std::get_if<double>(&linha[k])) {
                out += numero(*n, pv ? ',' : '.');
            } else if (const std::string* s = std::get_if<std::string>(&linha[k])) {
                std::string t = pv ? dataset::utf8ToCp1252(*s) : *s;
                // A number typed as text follows the file's decimal point.
                if (!pv && !t.empty() && t.find_first_not_of("0123456789,") == std::string::npos)
                    std::replace(t.begin(), t.end(), ',', '.');
                // A field holding ; , " or a newline is quoted in either form, with inner quotes
                // doubled, so "ACME Ltda, modelo X" stays one field.
                if (t.find_first_of(";,\"\n") != std::string::npos) {
                    out += '"';
                    for (char ch : t)
                        out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                    out += '"';
                } else {
                    out += t;
                }
            } else {
                // A .csv keeps what a formula showed.
                out += std::get<arquivos::Formula>(linha[k]).valor;
            }
        }
        out += pv ? "\r\n" : "\n";
    }
    return out;
}

}  // namespace

// Reads the whole workbook again on each call; row index r becomes row number r + 1 in the A1
// reference, so data row 1 is row 2.
std::string referencia(quotation::Proposta& p, const std::string& xlsx, int item, int itemDoLote,
                       const std::string& campo) {
    const planilha::Pasta pasta = planilha::lePlanilha(xlsx);
    const planilha::Folha& f =
        folha(pasta, itemDoLote ? planilha::kFolhaItensDoLote : planilha::kFolhaItens);
    const auto [r, k] = lugar(p, f, item, itemDoLote, campo);
    if (r == std::string::npos || k == std::string::npos) return {};
    return planilha::nomeColuna(k) + std::to_string(r + 1);
}

// Throws when a requested cell has no row or column in the export; the .xlsx form gives one file,
// the .ods form one file with every sheet.
std::vector<std::string> preenchida(quotation::Proposta& p, Forma forma,
                                    const std::vector<Preenchimento>& cells) {
    const std::string xlsx = planilha::planilhaXlsx(p);
    if (forma == Forma::Xlsx) {
        // Grouped by sheet name and then by reference, so the same cell given twice keeps the last
        // value.
        std::map<std::string, std::map<std::string, arquivos::Valor>> porFolha;
        for (const Preenchimento& c : cells) {
            const std::string ref = referencia(p, xlsx, c.item, c.itemDoLote, c.campo);
            if (ref.empty()) throw std::runtime_error("célula de " + c.campo + " não exportada");
            porFolha[std::string(c.itemDoLote ? planilha::kFolhaItensDoLote
                                              : planilha::kFolhaItens)][ref] = c.valor;
        }
        std::string out = xlsx;
        // Each sheet is filled on top of the previous result, so the cells of both sheets end up
        // in one file.
        for (const auto& [nome, celulas] : porFolha)
            out = arquivos::preencheXlsx(out, nome, celulas);
        return {out};
    }

    // The cells as a spreadsheet program keeps them, then the filled ones over them.
    const planilha::Pasta pasta = planilha::lePlanilha(xlsx);
    std::vector<arquivos::FolhaOds> folhas;
    for (const planilha::Folha& f : pasta.folhas) {
        arquivos::FolhaOds o{f.nome, {}};
        for (const auto& linha : f.linhas) {
            std::vector<arquivos::Valor> l;
            for (const planilha::Celula& c : linha) {
                // Anything that is not a number, empty cells included, is carried over as text.
                if (c.tipo == planilha::Celula::Tipo::Numero)
                    l.emplace_back(c.numero);
                else
                    l.emplace_back(c.texto);
            }
            o.linhas.push_back(std::move(l));
        }
        folhas.push_back(std::move(o));
    }
    std::map<std::string, bool> preenchidas;
    for (const Preenchimento& c : cells) {
        const std::string_view nome =
            c.itemDoLote ? planilha::kFolhaItensDoLote : planilha::kFolhaItens;
        const planilha::Folha& f = folha(pasta, nome);
        const auto [r, k] = lugar(p, f, c.item, c.itemDoLote, c.campo);
        if (r == std::string::npos || k == std::string::npos)
            throw std::runtime_error("célula de " + c.campo + " não exportada");
        for (arquivos::FolhaOds& o : folhas) {
            if (o.nome != nome) continue;
            // A row shorter than the target column is padded with empty text cells up to it.
            if (o.linhas[r].size() <= k) o.linhas[r].resize(k + 1, std::string());
            o.linhas[r][k] = c.valor;
        }
        preenchidas[std::string(nome)] = true;
    }
    if (forma == Forma::Ods) return {arquivos::ods(folhas)};
    std::vector<std::string> out;
    // For .csv, one file is written for each sheet that received a filled cell, in the workbook's
    // sheet order.
    for (const arquivos::FolhaOds& o : folhas)
        if (preenchidas[o.nome] || (preenchidas.empty() && out.empty()))
            out.push_back(csvDe(o.linhas, forma));
    return out;
}

}  // namespace planilhas
