#pragma once
// Fixture quotations for the printing tests: a quotation file written with the quotation test kit,
// loaded through the assembled core, and printed with the print flow into a captured document.

#include <QDate>
#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

#include "pdftools.h"
#include "printing/pdfexport.h"
#include "printing/printflow.h"
#include "printing/proposallayouts.h"
#include "testkit.h"

namespace printing::test {

using testkit::F;
using testkit::I;
using testkit::S;

inline const QString kEntity = "PREFEITURA MUNICIPAL DE EXEMPLO";
inline const QString kSupplier = "FORNECEDORA ALFA LTDA";
inline const QString kWords =
    "(um mil, duzentos e trinta e quatro reais e cinquenta e seis centavos)";

inline int32_t dayCount(int y, int m, int d) {
    return int32_t(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// Quantity and unit price of an item or a lot item; the total is written as their product.
struct Figures {
    double qtd = 0, valor = 0;
};

struct Quote {
    int codif = 123;
    int items = 2;  // the first two make 1.234,56; more add zero-priced lines
    bool lots = false;
    QString titulo = "AQUISICAO DE MATERIAL DE EXPEDIENTE";
    QString detalhe = "DETALHE DO PRODUTO";  // the item number is appended
    std::vector<Figures> figures;            // replace the first items' quantity and price
    std::vector<Figures> lotFigures;         // replace the first lot's items' quantity and price
};

// Writes the quotation file of `q` at `path` (binary packet form).
inline std::string writeQuote(const Quote& q, const std::string& path, bool withDate = true) {
    testkit::QuoteBuilder b;
    const std::string titulo = q.titulo.toStdString();
    b.begin({{"NOME", S(kEntity.toStdString())},
             {"CNPJ", S("11.222.333/0001-81")},
             {"ENDERECO", S("PRAÇA DA MATRIZ, 1 - CENTRO")},
             {"TITULO", S(titulo)},
             {"TIPO_JULGAMENTO", S("Menor Preço")}});
    b.supplier(
        {{"CODIF", I(q.codif)},
         {"NOME", S(kSupplier.toStdString())},
         {"INSMF", S("12.345.678/0001-95")},
         {"ENDERECO", S("RUA DAS FLORES, 100")},
         {"CIDADE", S("SÃO PAULO")},
         {"UF", S("SP")},
         {"VALIDADE_PROPOSTA", S("60 DIAS")},
         {"PRAZO_PAG", S("30 DIAS")},
         {"FATU_MINIMO", F(150)},
         {"DTPREENCHE", withDate ? dataset::Value::date(dayCount(2024, 3, 5)) : dataset::Value()},
         {"RESPREENCHE", S("JOÃO DA SILVA")}});
    for (int i = 1; i <= q.items; ++i) {
        double valor = i == 1 ? 1000 : i == 2 ? 117.28 : 0;
        double qtd = i == 2 ? 2 : 1;
        if (size_t(i) <= q.figures.size()) {
            qtd = q.figures[size_t(i) - 1].qtd;
            valor = q.figures[size_t(i) - 1].valor;
        }
        const std::string lote = q.lots ? "LOTE " + std::to_string(i) : "";
        b.item({{"CODIF", I(q.codif)},
                {"NUMORC", S("PE-045/24")},
                {"ITEM", I(i)},
                {"ITEMORC", I(i)},
                {"CADPRO", S("CP" + std::to_string(i))},
                {"DESCRICAO", S("PRODUTO NUMERO " + std::to_string(i))},
                {"DESCRICAO_DETALHADA", S(q.detalhe.toStdString() + " " + std::to_string(i))},
                {"UNIDADE", S("UN")},
                {"QTD", F(qtd)},
                {"VALOR", F(valor)},
                {"TOTAL", F(valor * qtd)},
                {"OBS", S("MARCA " + std::to_string(i))},
                {"LOTE", S(lote)}});
        if (q.lots)
            for (int k = 1; k <= (i == 1 ? std::max<int>(3, int(q.lotFigures.size())) : 1); ++k) {
                const bool priced = i == 1 && size_t(k) <= q.lotFigures.size();
                const Figures f = priced ? q.lotFigures[size_t(k) - 1] : Figures{1, 0};
                b.lotItem(
                    {{"NUMLIC", I(1)},
                     {"SESSAO", I(1)},
                     {"CODIF", I(q.codif)},
                     {"ITEMP", I(i)},
                     {"ITEM", I(k)},
                     {"CADPRO", S("LI" + std::to_string(i) + std::to_string(k))},
                     {"DISC1", S("ITEM DE LOTE " + std::to_string(i) + "." + std::to_string(k))},
                     {"UNID1", S("CX")},
                     {"QUAN", F(f.qtd)},
                     {"VAUN", priced ? F(f.valor) : dataset::Value()},
                     {"VATO", priced ? F(f.qtd * f.valor) : dataset::Value()},
                     {"MARCA", S("MARCA DO ITEM " + std::to_string(k))}});
            }
    }
    return b.write(path);
}

// A quotation file written and loaded through the assembled core.
struct Loaded {
    testkit::TempDir dir;
    testkit::Core core;
    ProposalReports reports;
    Document last;
    int previews = 0;
    bool controlsDisabledDuringPreview = false;
    std::unique_ptr<PrintFlow> flow;

    explicit Loaded(const Quote& q) {
        const std::string path = writeQuote(q, dir.path("COTACAO.cot"));
        if (!core.p.abreArquivo(path)) qFatal("quotation not loaded");
        reports.ajustaModoFornecedor(core.p.fornecedorConhecido());
        PrintTables t{&core.p.cdsPrincipal(), &core.p.cdsFornec(), &core.p.cdsItens(),
                      &core.p.cdsItensDoLote()};
        flow = std::make_unique<PrintFlow>(
            reports, t, [this](Report&, Document& d, const PreviewOptions&) {
                ++previews;
                controlsDisabledDuringPreview = core.p.cdsItens().controlsDisabled();
                last = d;
            });
    }

    // Prints layout n as the menu does, and writes the PDF; returns its pages' text.
    QStringList print(int n, const QString& pdf) {
        flow->printLayout(n, QString::fromStdString(core.p.cdsFornec().field("CIDADE").asString()),
                          core.p.cdsFornec().field("DTPREENCHE").asDate(), dayCount(2025, 1, 2));
        QString error;
        if (!exportPdf(last, pdf, &error)) qFatal("%s", qPrintable(error));
        return pdfPagesText(pdf);
    }
};

}  // namespace printing::test
