/*
 * Builds the four proposal layouts as Report values from fixed millimetre positions. Small
 * factories (label, caption, data, memo, hline, vline, region) each make one element, and the band
 * builders compose them into the title, page header, detail, summary and footer bands. A Variant
 * derived from the layout number picks the letterhead pipeline, the "1" suffix on element names,
 * the rule style, and whether the detail band carries the lot-items child report. Caption widths
 * are measured with textWidth when the layout is built. Many elements keep their distance below
 * named neighbours through shiftRelativeTo, so the names given here are also what shifts and later
 * lookups depend on.
 */
#include "printing/proposallayouts.h"

#include <stdexcept>

#include "prendal_version.h"
#include "printing/textshaper.h"

namespace printing {

namespace {

using namespace Qt::StringLiterals;

// Equals PageSetup's default printable width. It serves as the right edge for full-width elements
// and for the last field on a supplier row.
constexpr double kFullWidth = 197.3;  // 210 mm less two margins of 6.35 mm
constexpr double kLine8 = 3.4;        // box height of an 8 pt line
constexpr double kLine10 = 4.2;
constexpr double kLine12 = 5.0;
constexpr double kFieldGap = 2.0;  // least room between neighbouring fields on a line

FontSpec font(double size, bool bold = false, bool italic = false) {
    FontSpec f;
    f.pointSize = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

Element label(const QString& caption, double x, double y, double w, HAlign align = HAlign::Left,
              FontSpec f = font(8, true), const QString& name = {}) {
    Element e;
    e.kind = ElementKind::Label;
    e.name = name;
    e.caption = caption;
    e.x = x;
    e.y = y;
    e.width = w;
    // The box height follows the font size. For example, 12 pt and larger give 5.0 mm, 10 pt to
    // under 12 pt give 4.2 mm, and anything smaller gives 3.4 mm, so font(10, true) gets 4.2.
    e.height = f.pointSize >= 12 ? kLine12 : f.pointSize >= 10 ? kLine10 : kLine8;
    e.align = align;
    e.font = f;
    return e;
}

// A caption whose box is sized to its text, with its left edge at x as designed; its alignment
// decides which edge stays put when the text changes (in a customised layout).
Element caption(const QString& text, double x, double y, HAlign align = HAlign::Left,
                FontSpec f = font(8, true)) {
    // The width is the measured text width converted to millimetres. The caption therefore fits
    // its text exactly at build time.
    Element e = label(text, x, y, refToMm(textWidth(text, f)), align, f);
    e.autoSize = true;
    return e;
}

Element data(const QString& pipeline, const QString& field, double x, double y, double w,
             HAlign align = HAlign::Left, const QString& format = {}, FontSpec f = font(8)) {
    // Starts as an empty Label so that its height comes from the same font-size rule, then becomes
    // DBText.
    Element e = label({}, x, y, w, align, f);
    e.kind = ElementKind::DBText;
    e.pipeline = pipeline;
    e.field = field;
    e.displayFormat = format;
    return e;
}

Element memo(const QString& name, const QString& pipeline, const QString& field, double x, double y,
             double w) {
    // A memo keeps data's 8 pt font and 3.4 mm design height. wordWrap and stretch let it grow
    // downward past that height.
    Element e = data(pipeline, field, x, y, w);
    e.kind = ElementKind::Memo;
    e.name = name;
    e.wordWrap = true;
    e.stretch = true;
    return e;
}

Element hline(double x, double y, double w, LineStyle style) {
    Element e;
    e.kind = ElementKind::Line;
    e.x = x;
    e.y = y;
    e.width = w;
    e.lineStyle = style;
    return e;
}

Element vline(double x, double y, double h, LineStyle style) {
    // A vertical rule starts as a zero-width hline. Because parentHeight spans the band, h is only
    // the design value; addColumnRules clears parentHeight for its short rules.
    Element e = hline(x, y, 0, style);
    e.vertical = true;
    e.height = h;
    e.parentHeight = true;
    return e;
}

Element region(const QString& name, double y, double h) {
    Element e;
    e.kind = ElementKind::Region;
    e.name = name;
    e.y = y;
    e.width = kFullWidth;
    e.height = h;
    return e;
}

// Layouts 2 and 4 append the suffix "1" to element names (lbDesc1, txCodigo1, regFor1) and draw
// dotted rules. Layouts 1 and 3 use the bare names and solid rules.
struct Variant {
    int n;
    bool supplierHead;  // layouts 2 and 4
    bool lots;          // layouts 3 and 4
    QString suffix() const { return supplierHead ? QStringLiteral("1") : QString(); }
    LineStyle rule() const { return supplierHead ? LineStyle::Dotted : LineStyle::Solid; }
};

// The caption label and the supplier-pipeline value share x and width and differ only in their
// top. Names are left empty unless they are passed.
void addCaptionAndValue(Element& reg, const QString& caption, const QString& field, double x,
                        double captionTop, double valueTop, double w, const QString& labelName = {},
                        const QString& dataName = {}) {
    reg.children.push_back(
        label(caption, x, captionTop, w, HAlign::Left, font(8, true), labelName));
    Element v = data(kPpFornec, field, x, valueTop, w);
    v.name = dataName;
    reg.children.push_back(v);
}

Band titleBand(const Variant& v) {
    // The letterhead reads ppFornec for the supplier variants and ppPrincipal otherwise. The
    // tax-id field also differs: INSMF for the supplier, CNPJ for the entity.
    Band b{BandKind::Title, 101.3, {}};
    const QString& head = v.supplierHead ? kPpFornec : kPpPrincipal;
    b.elements.push_back(
        data(head, u"NOME"_s, 8.7, 1.3, kFullWidth - 8.7, HAlign::Left, {}, font(12, true)));
    b.elements.push_back(data(head, v.supplierHead ? u"INSMF"_s : u"CNPJ"_s, 8.7, 7.4,
                              kFullWidth - 8.7, HAlign::Left, {}, font(10, true)));
    b.elements.push_back(
        data(head, u"ENDERECO"_s, 8.7, 12.7, kFullWidth - 8.7, HAlign::Left, {}, font(10, true)));
    // Starts with the update title. ProposalReports::ajustaModoFornecedor finds it by this name
    // and rewrites it.
    b.elements.push_back(label(kTituloAtualizacao, 0, 20.1, kFullWidth, HAlign::Center,
                               font(12, true), u"lbDesc"_s + v.suffix()));
    b.elements.push_back(hline(0, 28.0, kFullWidth, v.rule()));

    // Supplier region: captions and values relative to the region's top (28.6). Each field is as
    // wide as the room up to the next one on its line, less a gap that keeps neighbours apart, and
    // a value too long for it wraps: the rows below keep their distance, the region grows.
    Element regFor = region(u"regFor"_s + v.suffix(), 28.6, 30.0);
    // The top of the region in band coordinates. The tops table holds band positions, so
    // subtracting r makes them relative to the region.
    const double r = 28.6;
    struct Cell {
        const char* caption;
        const char* field;
        double x;
    };
    // Each row holds up to five cells, and a default cell with a null caption ends the row early.
    // Row 0 therefore has four fields and row 3 has three.
    const Cell rows[4][5] = {
        {{"Código", "CODIF", 4.5},
         {"Nome da Empresa", "NOME", 18.5},
         {"CNPJ", "INSMF", 121.4},
         {"Inscrição Estadual", "INEST", 160.1},
         {}},
        {{"Endereço", "ENDERECO", 4.5},
         {"Complemento", "COMPL", 70.6},
         {"CEP", "CEP", 102.7},
         {"Cidade", "CIDADE", 121.4},
         {"UF", "UF", 187.3}},
        {{"Telefone", "TELEF", 4.5},
         {"Fax", "FAX", 24.6},
         {"Contato", "CONTATO", 46.0},
         {"Email", "EMAIL", 92.6},
         {"Site", "SITE", 144.2}},
        {{"Banco", "BANCO", 4.5}, {"Agência", "AGENC", 24.6}, {"Conta", "CONTA", 46.0}, {}, {}},
    };
    // Each entry is {caption top, value top} in band coordinates, with the value about 3.4 mm
    // below its caption.
    const double tops[4][2] = {{29.9, 33.3}, {37.0, 40.5}, {44.2, 47.6}, {51.3, 54.8}};
    std::vector<QString> rowAbove;
    for (int row = 0; row < 4; ++row) {
        std::vector<QString> values;
        for (int i = 0; i < 5 && rows[row][i].caption; ++i) {
            const Cell& c = rows[row][i];
            const bool last = i == 4 || !rows[row][i + 1].caption;
            // For example, Código at 4.5 with the next cell at 18.5 gets 18.5 − 2.0 − 4.5 = 12.0
            // mm. The last cell, UF at 187.3, gets 197.3 − 187.3 = 10.0 mm with no gap.
            const double w = (last ? kFullWidth : rows[row][i + 1].x - kFieldGap) - c.x;
            // Only the first cell of row 0 is named lbCodigo/txCodigo, which the supplier mode
            // shows or hides. The other values are named tx + field + suffix, for example txCEP1
            // in layout 2.
            const bool code = row == 0 && i == 0;
            Element caption =
                label(QString::fromUtf8(c.caption), c.x, tops[row][0] - r, w, HAlign::Left,
                      font(8, true), code ? u"lbCodigo"_s + v.suffix() : QString());
            Element value = data(kPpFornec, QLatin1String(c.field), c.x, tops[row][1] - r, w);
            value.name =
                code ? u"txCodigo"_s + v.suffix() : u"tx"_s + QLatin1String(c.field) + v.suffix();
            value.wordWrap = true;
            value.stretch = true;
            // The caption and value both shift below every value of the previous row, so the whole
            // row moves down together when any value above it wraps. Row 0 gets an empty list.
            caption.shiftRelativeTo = value.shiftRelativeTo = rowAbove;
            values.push_back(value.name);
            regFor.children.push_back(caption);
            regFor.children.push_back(value);
        }
        rowAbove = std::move(values);
    }
    // Placed at the region's design height of 30.0. alignBottom keeps it on the region's bottom
    // edge as the region grows.
    Element forRule = hline(0, 30.0, kFullWidth, v.rule());
    forRule.alignBottom = true;
    regFor.children.push_back(forRule);
    b.elements.push_back(regFor);

    // Proposal region (59.3), kept at its distance below the supplier region.
    Element regProp = region(u"regProposta"_s + v.suffix(), 59.3, 28.4);
    // Chained to regFor, so a wrapped supplier value pushes the proposal terms down.
    regProp.shiftRelativeTo = {regFor.name};
    const double p = 59.3;
    struct Term {
        const char* caption;
        const char* field;
        double top;
    };
    const Term terms[] = {{"Validade da Proposta", "VALIDADE_PROPOSTA", 60.6},
                          {"Prazo de Entrega / Execução", "PRAZO_ENTREGA", 67.5},
                          {"Condições de Entrega / Execução", "CODICAO_ENTREGA", 74.3},
                          {"Prazo e Condições de Pagamento", "PRAZO_PAG", 81.0}};
    for (const Term& t : terms) {
        const bool pag = QLatin1String(t.field) == QLatin1String("PRAZO_PAG");
        // The payment-terms value is narrowed so that it ends before the minimum-billing field at
        // 160.1. The other terms run to the right edge: 197.3 − 4.5 = 192.8 mm.
        const double w = pag ? (v.supplierHead ? 122.0 : 103.7) : kFullWidth - 4.5;
        // Positions are made region-relative. For example, Validade at 60.6 gives a caption at 1.3
        // and its value at 4.7, one 8 pt line lower.
        addCaptionAndValue(regProp, QString::fromUtf8(t.caption), QLatin1String(t.field), 4.5,
                           t.top - p, t.top - p + 3.4, w);
    }
    regProp.children.push_back(
        label(u"Faturamento Mínimo:"_s, 160.1, 81.0 - p, 34.1, HAlign::Right));
    // Right-aligned within the same 34.1 mm box as its caption, so the two share a right edge.
    regProp.children.push_back(data(kPpFornec, u"FATU_MINIMO"_s, 160.1, 81.0 - p + 3.4, 34.1,
                                    HAlign::Right, u"#,0.00;-#,0.00"_s));
    Element propRule = hline(0, 28.4, kFullWidth, v.rule());
    propRule.alignBottom = true;
    regProp.children.push_back(propRule);
    b.elements.push_back(regProp);

    // Request region (88.4): the quotation's number and description.
    Element regDados = region(u"regDados"_s + v.suffix(), 88.4, 12.9);
    // Completes the chain regFor → regProp → regDados. Growth in any region moves every later one
    // down by the same amount.
    regDados.shiftRelativeTo = {regProp.name};
    regDados.children.push_back(
        label(u"PRENDAL / PROC. LICITATÓRIO:"_s, 4.5, 0.8, 55.6, HAlign::Left, font(10, true)));
    // The quotation number is read from the items pipeline, not from the letterhead pipeline.
    regDados.children.push_back(
        data(kPpItens, u"NUMORC"_s, 60.6, 0.8, 100.0, HAlign::Left, {}, font(10, true)));
    // Sits at 95.0 − 88.4 = 6.6 mm inside the region. It then becomes RichText with its own name,
    // font and a 4.0 mm design height that replaces the 3.4 from data.
    Element titulo = data(kPpPrincipal, u"TITULO"_s, 4.5, 95.0 - 88.4, kFullWidth - 4.5);
    titulo.kind = ElementKind::RichText;
    titulo.name = u"rtTitulo"_s + v.suffix();
    titulo.font.family = QStringLiteral("Roman 6cpi");
    titulo.wordWrap = true;
    titulo.stretch = true;
    titulo.height = 4.0;
    regDados.children.push_back(titulo);
    b.elements.push_back(regDados);
    return b;
}

// Column rules shared by the page header and the detail band: those of the first line only stop
// at the second line, whose wider boxes cross them.
const double kRulesBoth[] = {2.4, 10.3, 109.0, 147.6, 193.4};
// These rules belong to the first line only. Their height is kSecondLine, so they stop where the
// second line's wider boxes begin.
const double kRulesLine1[] = {31.8, 122.2, 134.9, 168.5};
constexpr double kSecondLine = 4.4;

// b.height must already be set, because the full-height rules take it as their design height. The
// horizontal rules run from 2.4 over 191.0 mm, ending at 193.4, the last full-height rule.
void addColumnRules(Band& b) {
    b.elements.push_back(hline(2.4, 0, 191.0, LineStyle::Dotted));
    b.elements.push_back(hline(2.4, kSecondLine, 191.0, LineStyle::Dotted));
    for (double x : kRulesBoth)
        b.elements.push_back(vline(x, 0, b.height, LineStyle::Dotted));
    for (double x : kRulesLine1) {
        Element e = vline(x, 0, kSecondLine, LineStyle::Dotted);
        // With parentHeight cleared, the rule stays 4.4 mm tall instead of spanning the whole
        // band.
        e.parentHeight = false;
        b.elements.push_back(e);
    }
}

Band pageHeaderBand(const Variant& v) {
    Band b{BandKind::PageHeader, 8.5, {}};
    // In the lot layouts each detail record is a lot, so the first column is headed "Lote".
    b.elements.push_back(caption(v.lots ? u"Lote"_s : u"Item"_s, 2.6, 0.8, HAlign::Right));
    b.elements.push_back(caption(u"Código"_s, 10.6, 0.8));
    b.elements.push_back(caption(u"Descrição"_s, 32.0, 0.8));
    b.elements.push_back(caption(u"Unidade"_s, 109.3, 0.8, HAlign::Right));
    b.elements.push_back(caption(u"Qtde"_s, 125.4, 0.8, HAlign::Center));
    b.elements.push_back(caption(u"%"_s, 140.5, 0.8, HAlign::Right));
    b.elements.push_back(caption(u"Valor Unitário"_s, 147.9, 0.8, HAlign::Center));
    b.elements.push_back(caption(u"Valor Total"_s, 174.0, 0.8, HAlign::Center));
    b.elements.push_back(caption(u"Descrição Detalhada"_s, 10.6, 4.8));
    b.elements.push_back(caption(u"Observação"_s, 109.8, 4.8));
    b.elements.push_back(caption(u"Marca / Modelo"_s, 148.4, 4.8));
    addColumnRules(b);
    return b;
}

// The child report's detail band prints once per ppItensDoLote record. Each printed copy gets an
// outline node titled "Itens do Lote" plus the parent record's ITEMORC.
std::shared_ptr<Report> lotItemsReport() {
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("RelItensDoLote");
    r->mainPipeline = kPpItensDoLote;
    r->outlineNode = QStringLiteral("Itens do Lote");
    r->outlineField = QStringLiteral("ITEMORC");
    const FontSpec cap = font(8, true, true);
    // t refers into r->bands and must not be used after the next addBand, which may reallocate the
    // vector.
    Band& t = r->addBand(BandKind::Title, 5.0);
    t.elements.push_back(caption(u"Itens do Lote"_s, 11.9, 0.6, HAlign::Left, cap));
    t.elements.push_back(caption(u"Descrição/Marca/Modelo"_s, 32.0, 0.6, HAlign::Left, cap));
    t.elements.push_back(caption(u"Unidade"_s, 109.3, 0.6, HAlign::Right, cap));
    t.elements.push_back(caption(u"Qtde"_s, 125.4, 0.6, HAlign::Center, cap));
    t.elements.push_back(caption(u"Valor Unitário"_s, 149.2, 0.6, HAlign::Center, cap));
    t.elements.push_back(caption(u"Valor Total"_s, 174.1, 0.6, HAlign::Center, cap));
    t.elements.push_back(hline(10.3, 4.4, 183.1, LineStyle::Dotted));

    Band& d = r->addBand(BandKind::Detail, 7.1);
    d.elements.push_back(data(kPpItensDoLote, u"CADPRO"_s, 10.6, 0, 20.6, HAlign::Center));
    d.elements.push_back(data(kPpItensDoLote, u"DISC1"_s, 32.0, 0, 76.5));
    d.elements.push_back(data(kPpItensDoLote, u"UNID1"_s, 109.3, 0, 12.2));
    d.elements.push_back(
        data(kPpItensDoLote, u"QUAN"_s, 122.8, 0, 12.0, HAlign::Right, u"#,0.#####;-#,0.#####"_s));
    Element vaun =
        data(kPpItensDoLote, u"VAUN"_s, 147.9, 0, 20.6, HAlign::Right, u"#,0.00###;-#,0.00###"_s);
    vaun.autoSize = true;
    d.elements.push_back(vaun);
    d.elements.push_back(
        data(kPpItensDoLote, u"VATO"_s, 169.1, 0, 24.6, HAlign::Right, u"#,0.00###;-#,0.00###"_s));
    d.elements.push_back(memo(u"memMarca"_s, kPpItensDoLote, u"MARCA"_s, 32.0, 3.4, 161.7));
    r->addBand(BandKind::Summary, 0);
    return r;
}

Band detailBand(const Variant& v) {
    // The lot variant needs 13.5 mm, which is the sub-report's top (8.5) plus its height (5.0).
    // Plain item rows need 8.2 mm.
    Band b{BandKind::Detail, v.lots ? 13.5 : 8.2, {}};
    // When a page breaks inside the items, the top rules are redrawn under the last record on the
    // page, closing the table there.
    b.closeAtPageBreak = true;
    const double y = 0.5;
    b.elements.push_back(data(kPpItens, u"ITEMORC"_s, 2.6, y, 7.1, HAlign::Center));
    b.elements.push_back(data(kPpItens, u"CADPRO"_s, 10.6, y, 20.6, HAlign::Center));
    b.elements.push_back(data(kPpItens, u"DESCRICAO"_s, 32.0, y, 76.5));
    b.elements.push_back(data(kPpItens, u"UNIDADE"_s, 109.3, y, 12.2));
    b.elements.push_back(
        data(kPpItens, u"QTD"_s, 122.5, y, 12.2, HAlign::Right, u"#,0.#####;-#,0.#####"_s));
    b.elements.push_back(
        data(kPpItens, u"PERC"_s, 135.5, y, 11.4, HAlign::Right, u"#,0.##;-#,0.##"_s));
    Element valor =
        data(kPpItens, u"VALOR"_s, 147.9, y, 20.3, HAlign::Right, u"#,0.00###;-#,0.00###"_s);
    valor.autoSize = true;
    b.elements.push_back(valor);
    b.elements.push_back(
        data(kPpItens, u"TOTAL"_s, 168.8, y, 24.6, HAlign::Right, u"#,0.00###;-#,0.00###"_s));
    b.elements.push_back(
        memo(u"memDescricaoDetalhada"_s, kPpItens, u"DESCRICAO_DETALHADA"_s, 10.6, 4.8, 97.6));
    b.elements.push_back(memo(u"memObsItem"_s, kPpItens, u"OBS_ITEM"_s, 109.8, 4.8, 37.0));
    b.elements.push_back(memo(u"memObs"_s, kPpItens, u"OBS"_s, 147.9, 4.8, 45.5));
    addColumnRules(b);
    // The sub-report sits below the three memos and shifts with whichever of them grows most. A
    // long detailed description therefore pushes the lot items down.
    if (v.lots) {
        Element sub;
        sub.kind = ElementKind::SubReport;
        sub.name = QStringLiteral("subItensDoLote") + v.suffix();
        sub.x = 0;
        sub.y = 8.5;
        sub.width = kFullWidth;
        sub.height = 5.0;
        sub.shiftRelativeTo = {u"memDescricaoDetalhada"_s, u"memObsItem"_s, u"memObs"_s};
        // Each call makes a new child report, so layouts 3 and 4 do not share one instance when
        // they are built.
        sub.subReport = lotItemsReport();
        b.elements.push_back(sub);
    }
    return b;
}

Band summaryBand(const Variant& v) {
    Band b{BandKind::Summary, 28.8, {}};
    b.elements.push_back(hline(0, 0, kFullWidth, LineStyle::Dotted));
    b.elements.push_back(label(u"Total:"_s, 130.0, 1.0, 33.8, HAlign::Right));
    // The name DBCalc1 is how the Variable's script reads this sum of ppItens TOTAL.
    Element calc = label({}, 164.8, 1.0, 28.6, HAlign::Right, font(8, true), u"DBCalc1"_s);
    calc.kind = ElementKind::Calc;
    calc.pipeline = kPpItens;
    calc.field = QStringLiteral("TOTAL");
    calc.displayFormat = QStringLiteral("#,0.00;-#,0.00");
    b.elements.push_back(calc);
    // The names Variable1 to Variable4 are distinct per layout, and the elements below refer to
    // this name through shiftRelativeTo.
    const QString varName = QStringLiteral("Variable%1").arg(v.n);
    Element var = label({}, 0, 6.1, kFullWidth, HAlign::Right, font(8), varName);
    var.kind = ElementKind::Variable;
    var.wordWrap = true;
    var.stretch = true;
    // The script builds the Variable's text from DBCalc1's value, wrapped in parentheses.
    var.script = QStringLiteral("Value = '(' + TavornelExtenso(DBCalc1.Value) + ')';");
    b.elements.push_back(var);
    // What follows keeps its distance below the amount in words when that takes two lines.
    // A label like every caption, so bold (the print flow writes its text).
    Element date = label(QStringLiteral("RelatorioData"), 0, 13.5, kFullWidth, HAlign::Center,
                         font(8, true), QStringLiteral("RelatorioData"));
    date.shiftRelativeTo = {varName};
    b.elements.push_back(date);
    // The signature rule and the responsible person's name also move down when the amount in words
    // wraps.
    Element sig = hline(92.6, 24.1, 101.1, LineStyle::Solid);
    sig.shiftRelativeTo = {varName};
    b.elements.push_back(sig);
    Element resp = data(kPpFornec, u"RESPREENCHE"_s, 92.6, 24.6, 101.1, HAlign::Right);
    resp.shiftRelativeTo = {varName};
    b.elements.push_back(resp);
    return b;
}

Band footerBand(const Variant& v) {
    Band b{BandKind::PageFooter, 13.2, {}};
    b.elements.push_back(hline(0, 0, kFullWidth, v.rule()));
    // PRENDAL_VERSION is joined by literal concatenation, so it must expand to a string literal.
    b.elements.push_back(label(QStringLiteral("Prendal / Proposta Escrita " PRENDAL_VERSION), 0,
                               1.0, kFullWidth, HAlign::Right, font(8, true),
                               QStringLiteral("lbCredito")));
    return b;
}

}  // namespace

// Uses the same range as buildLayout and throws std::out_of_range outside 1 to 4.
QString layoutCaption(int n) {
    switch (n) {
        case 1:
            return QStringLiteral("Usando o Cabeçalho do Cliente");
        case 2:
            return QStringLiteral("Usando o Cabeçalho do Fornecedor");
        case 3:
            return QStringLiteral("Usando o Cabeçalho do Cliente - Lote e Itens");
        case 4:
            return QStringLiteral("Usando o Cabeçalho do Fornecedor - Lote e Itens");
        default:
            throw std::out_of_range("layout number");
    }
}

std::unique_ptr<Report> buildLayout(int n) {
    // Report names, indexed by n − 1 once the range check has passed.
    static const char* names[] = {"Relatorio", "Relatorio1", "RelLoteItem", "RelLoteItem1"};
    if (n < 1 || n > 4) throw std::out_of_range("layout number");
    // The variants map as follows: 1 is entity letterhead with items, 2 is supplier letterhead
    // with items, 3 is entity letterhead with lots, and 4 is supplier letterhead with lots.
    const Variant v{n, n == 2 || n == 4, n >= 3};
    auto r = std::make_unique<Report>();
    r->name = QString::fromLatin1(names[n - 1]);
    r->title = layoutCaption(n);
    r->mainPipeline = kPpItens;
    // Bands are added in page order, which is also the order in which Report::find and forEach
    // search them.
    r->bands.push_back(titleBand(v));
    r->bands.push_back(pageHeaderBand(v));
    r->bands.push_back(detailBand(v));
    r->bands.push_back(summaryBand(v));
    r->bands.push_back(footerBand(v));
    return r;
}

}  // namespace printing
