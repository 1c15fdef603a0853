// The four proposal layouts over quotations loaded through the core, printed to PDF and read back
// with poppler; the steps before each print; the supplier-mode switch of titles and codes.

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "dataset/datetime.h"
#include "dataset/format.h"
#include "dataset/table.h"
#include "pdftools.h"
#include "printing/pdfexport.h"
#include "printing/printflow.h"
#include "printing/proposallayouts.h"
#include "printing/textshaper.h"
#include "quotefixture.h"

using namespace printing;
using testkit::F;
using testkit::I;
using testkit::S;

namespace {

using namespace printing::test;

// Returns the first line with any non-blank text, trimmed, or an empty string when the page has
// none. The caller compares it with the expected letterhead.
QString firstLine(const QString& page) {
    for (const QString& l : page.split('\n'))
        if (!l.trimmed().isEmpty()) return l.trimmed();
    return {};
}

// Column rules of the item table, in millimetres from the left margin.
const double kColumnRules[] = {2.4, 10.3, 31.8, 109.0, 122.2, 134.9, 147.6, 168.5, 193.4};

// Adds 6.35 mm to turn a margin-relative position into one from the page edge, then converts
// millimetres to points at 72 per 25.4. For example, the first rule at 2.4 mm gives 8.75 × 72 /
// 25.4 ≈ 24.8 pt.
double mmToPt(double mmFromMargin) {
    return (6.35 + mmFromMargin) * 72 / 25.4;
}

// Supplier values as long as their fields allow, or as real suppliers type them.
struct SupplierCell {
    const char* caption;
    // Name of the supplier table field that receives value.
    const char* field;
    double x, right;  // value box: x and the next element on its line less 2 mm
    // Caption row 1 to 4. captionTop[row] is where the row starts and captionTop[row + 1] is where
    // it ends.
    int row;
    // UTF-8 text, read back with QString::fromUtf8 for the comparison.
    const char* value;
};
// Fifteen values over four caption rows. x and right are millimetres from the left margin and give
// the column each value must fit in.
const SupplierCell kLongSupplier[] = {
    {"Nome da Empresa", "NOME", 18.5, 119.4, 1,
     "DISTRIBUIDORA DE MATERIAIS E SERVICOS GERAIS LTDA"},
    {"CNPJ", "INSMF", 121.4, 158.1, 1, "12.345.678/0001-95"},
    {"Inscrição Estadual", "INEST", 160.1, 197.3, 1, "123.456.789.110"},
    {"Endereço", "ENDERECO", 4.5, 68.6, 2,
     "AVENIDA PRESIDENTE JUSCELINO KUBITSCHEK, 1909 - TORRE NORTE - CONJ 12"},
    {"Complemento", "COMPL", 70.6, 100.7, 2, "SALA 1204 BLOCO B"},
    {"CEP", "CEP", 102.7, 119.4, 2, "04543-011"},
    {"Cidade", "CIDADE", 121.4, 185.3, 2, "SAO JOSE DOS CAMPOS"},
    {"Telefone", "TELEF", 4.5, 22.6, 3, "(11) 3333-4444"},
    {"Fax", "FAX", 24.6, 44.0, 3, "(11) 3333-5555"},
    {"Contato", "CONTATO", 46.0, 90.6, 3, "MARIA APARECIDA DOS SANTOS"},
    {"Email", "EMAIL", 92.6, 142.2, 3, "licitacoes.comercial@distribuidoradosmateriais.com.br"},
    {"Site", "SITE", 144.2, 197.3, 3, "https://www.distribuidoradosmateriais.com.br/licitacoes"},
    {"Banco", "BANCO", 4.5, 22.6, 4, "341"},
    {"Agência", "AGENC", 24.6, 44.0, 4, "1234-5"},
    {"Conta", "CONTA", 46.0, 197.3, 4, "123456-7"},
};

// Writes every value into the current supplier record between edit and post, so the print that
// follows reads one complete supplier row.
void fillLongSupplier(dataset::Table& fornec) {
    fornec.edit();
    for (const SupplierCell& c : kLongSupplier)
        fornec.field(c.field).setValue(S(c.value));
    fornec.post();
}

// Returns the index of the first line containing the needle, or -1 when none does. Order checks
// compare these indices directly.
int lineOf(const QString& page, const QString& needle) {
    const QStringList lines = page.split('\n');
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(needle)) return i;
    return -1;
}

}  // namespace

class TestLayouts : public QObject {
    Q_OBJECT
  private slots:
    void eachLayoutPrintsTheProposal_data();
    void eachLayoutPrintsTheProposal();
    void newSupplierTitleWithoutCode_data();
    void newSupplierTitleWithoutCode();
    void longTitlePushesCaptionsOnFirstPageOnly();
    void lotLayoutPrintsLotItemsAfterEachLot();
    void printClearsTheItemFilter();
    void rbPrintResumesControlsWhenTheReportFails();
    void printLeavesTheItemTableOnItsRow_data();
    void printLeavesTheItemTableOnItsRow();
    void placeAndDateLine_data();
    void placeAndDateLine();
    void longDataPdfPerLayout();
    void supplierValuesReadWholeInTheirColumns_data();
    void supplierValuesReadWholeInTheirColumns();
    void pageBreaksCloseTheTableAndRepeatLotCaptions_data();
    void pageBreaksCloseTheTableAndRepeatLotCaptions();
    void figuresPrintWholeInsideTheirColumns_data();
    void figuresPrintWholeInsideTheirColumns();
};

// Odd layouts carry the entity letterhead and even ones the supplier letterhead. Layouts 3 and 4
// print lots.
void TestLayouts::eachLayoutPrintsTheProposal_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("letterhead");
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(QString("layout %1").arg(n)))
            << n << (n % 2 ? kEntity : kSupplier);
}

void TestLayouts::eachLayoutPrintsTheProposal() {
    QFETCH(int, layout);
    QFETCH(QString, letterhead);
    Quote q;
    q.lots = layout >= 3;
    // Forty items are enough to need at least two pages.
    q.items = 40;
    Loaded l(q);
    QTemporaryDir tmp;
    // print returns the text of each page. The drawn primitives of that print are kept in l.last.
    const QStringList pages = l.print(layout, tmp.filePath("p.pdf"));
    QVERIFY(pages.size() >= 2);
    QCOMPARE(firstLine(pages[0]), letterhead);
    QVERIFY(pages[0].contains(kTituloAtualizacao));
    QVERIFY(pages[0].contains("PE-045/24"));
    QVERIFY(pages[0].contains(q.titulo));
    const QString last = pages.last();
    // The total is read on the last page, with a dot for thousands and a comma for decimals.
    QVERIFY2(QRegularExpression(R"(Total:\s+1\.234,56)").match(last).hasMatch(), qPrintable(last));
    QVERIFY(last.contains(kWords));
    QVERIFY(last.contains("SÃO PAULO, 05 de março de 2024."));
    // No label keeps its template name: the date label was filled before printing.
    QVERIFY(!last.contains("RelatorioData"));
    // A label, so bold as every caption; the amount in words is not one.
    const QString date = QStringLiteral("SÃO PAULO, 05 de março de 2024.");
    // Each text found with the expected weight adds 1 and each found with the wrong weight adds
    // 100. So 2 means both texts appear exactly once with the right weights; a miss gives 1 and a
    // wrong weight gives 100 or more.
    int weighed = 0;
    for (const Primitive& p : l.last.pages.back().items) {
        if (p.text == date) weighed += p.font.bold ? 1 : 100;
        if (p.text == kWords) weighed += p.font.bold ? 100 : 1;
    }
    QCOMPARE(weighed, 2);
    QVERIFY(last.contains("JOÃO DA SILVA"));
    // The total comes before the amount in words, and the words come before the place and date.
    QVERIFY(lineOf(last, "1.234,56") < lineOf(last, kWords));
    QVERIFY(lineOf(last, kWords) < lineOf(last, "SÃO PAULO, 05"));
    // Captions on every page, the credit line at the bottom of every page.
    const QString first = layout >= 3 ? "Lote" : "Item";
    for (const QString& page : pages) {
        QVERIFY(QRegularExpression(
                    first +
                    R"(\s+Código\s+Descrição\s+Unidade\s+Qtde\s+%\s+Valor Unitário\s+Valor Total)")
                    .match(page)
                    .hasMatch());
        QVERIFY(page.contains("Descrição Detalhada"));
        QVERIFY(page.trimmed().endsWith("Prendal / Proposta Escrita 8.0.0.1"));
    }
    // Values with Brazilian separators in their columns.
    // (The lot layouts list the items in lot order: item 2 may be on a later page.)
    const QString all = pages.join('\n');
    QVERIFY(QRegularExpression(R"(PRODUTO NUMERO 1\s+UN\s+1\s+1\.000,00\s+1\.000,00)")
                .match(pages[0])
                .hasMatch());
    QVERIFY(
        QRegularExpression(R"(PRODUTO NUMERO 2\s+UN\s+2\s+117,28\s+234,56)").match(all).hasMatch());
    QVERIFY(pages[0].contains("Faturamento Mínimo:"));
    QVERIFY(QRegularExpression(R"(30 DIAS\s+150,00)").match(pages[0]).hasMatch());
    // One preview per print. Item controls are disabled while it runs and enabled again
    // afterwards.
    QCOMPARE(l.previews, 1);
    QVERIFY(l.controlsDisabledDuringPreview);
    QVERIFY(!l.core.p.cdsItens().controlsDisabled());
}

// Only layouts 1 and 2 switch the title and drop the code for a supplier that is not known.
// Layouts 3 and 4 keep both.
void TestLayouts::newSupplierTitleWithoutCode_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("switched");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << true;
    QTest::newRow("3") << 3 << false;
    QTest::newRow("4") << 4 << false;
}

void TestLayouts::newSupplierTitleWithoutCode() {
    QFETCH(int, layout);
    QFETCH(bool, switched);
    Quote q;
    // With codif 0 the core reports the supplier as unknown, which is checked on the next line but
    // one.
    q.codif = 0;
    q.lots = layout >= 3;
    Loaded l(q);
    QVERIFY(!l.core.p.fornecedorConhecido());
    QTemporaryDir tmp;
    const QString page = l.print(layout, tmp.filePath("p.pdf")).first();
    QCOMPARE(page.contains(kTituloAtualizacao), !switched);
    QVERIFY(page.contains(kTituloProposta));
    // The caption row of the supplier region starts with the code only when it is shown.
    const int row = lineOf(page, "Nome da Empresa");
    QVERIFY(row >= 0);
    QCOMPARE(page.split('\n')[row].contains("Código"), !switched);

    // Back to a registered supplier: the switch restores both.
    l.reports.ajustaModoFornecedor(true);
    const QString again = l.print(layout, tmp.filePath("q.pdf")).first();
    QVERIFY(again.contains(kTituloAtualizacao));
    QVERIFY(again.split('\n')[lineOf(again, "Nome da Empresa")].contains("Código"));
}

// Compares one quotation with a short title against the same one with a long title.
void TestLayouts::longTitlePushesCaptionsOnFirstPageOnly() {
    Quote shortQ;
    shortQ.items = 60;
    Quote longQ = shortQ;
    QStringList words;
    // Adds numbered words until the joined title reaches at least 380 characters.
    for (int i = 0; words.join(' ').size() < 380; ++i)
        words << QString("DESCRICAO%1").arg(i);
    longQ.titulo = words.join(' ');
    Loaded a(shortQ), b(longQ);
    QTemporaryDir tmp;
    const QStringList pa = a.print(1, tmp.filePath("a.pdf"));
    const QStringList pb = b.print(1, tmp.filePath("b.pdf"));
    // Top of the "Descrição Detalhada" caption on a page, or -1 when it is absent.
    auto captionTop = [](const Document& d, int page) {
        for (auto& p : d.pages[page].items)
            if (p.text == "Descrição Detalhada") return p.rect.top();
        return -1.0;
    };
    QVERIFY(pb[0].contains("DESCRICAO0"));
    const QString lastWord = words.last();
    QVERIFY(pb[0].contains(lastWord));  // nothing of the title is lost
    // On the first page the long title pushes the caption more than 3 mm lower.
    QVERIFY(captionTop(b.last, 0) > captionTop(a.last, 0) + mmToRef(3));
    // From the second page on, the title is not repeated, so the caption sits at the same fixed
    // top in both documents.
    QCOMPARE(captionTop(b.last, 1), captionTop(a.last, 1));
    QCOMPARE(captionTop(b.last, 1), mmToRef(6.35 + 4.8));
    // The caption comes after the title's last word, so the title is not drawn over it.
    QVERIFY(lineOf(pb[0], "Descrição Detalhada") > lineOf(pb[0], lastWord));
    QVERIFY(pa.size() >= 2 && pb.size() >= 2);
}

// Lot layout 3 lists each lot's items under a single "Itens do Lote" title, each item followed by
// its brand line.
void TestLayouts::lotLayoutPrintsLotItemsAfterEachLot() {
    Quote q;
    q.lots = true;
    Loaded l(q);
    // Precondition: prices are set per item of the lot.
    QVERIFY(l.core.p.precoPorItemDoLote());
    QTemporaryDir tmp;
    const QString page = l.print(3, tmp.filePath("p.pdf")).first();
    const int lot1 = lineOf(page, "PRODUTO NUMERO 1"), lot2 = lineOf(page, "PRODUTO NUMERO 2");
    QVERIFY(lot1 >= 0 && lot2 > lot1);
    // Keeps the lines from the first lot's row through the second lot's row.
    const QStringList lines = page.split('\n').mid(lot1, lot2 - lot1 + 1);
    QStringList seq;
    for (const QString& line : lines) {
        if (line.contains("Itens do Lote"))
            seq << "title";
        else if (line.contains("ITEM DE LOTE"))
            seq << line.mid(line.indexOf("ITEM DE LOTE")).split("  ").first();
        else if (line.contains("MARCA DO ITEM"))
            seq << "marca";
    }
    QCOMPARE(seq.join('|'), QString("title|ITEM DE LOTE 1.1|marca|ITEM DE LOTE 1.2|marca|"
                                    "ITEM DE LOTE 1.3|marca"));
    // The second lot's items come after the second lot's row.
    QVERIFY(page.mid(page.indexOf("PRODUTO NUMERO 2")).contains("ITEM DE LOTE 2.1"));
    // The outline has a node per lot-items sub-report under its page.
    QStringList nodes;
    for (auto& o : l.last.outline)
        if (o.level == 2) nodes << o.title;
    QCOMPARE(nodes, QStringList({"Itens do Lote 1", "Itens do Lote 2"}));
}

// A filter left on the item table before printing must not hide items from the proposal, and must
// be off once printing ends.
void TestLayouts::printClearsTheItemFilter() {
    Quote q;
    Loaded l(q);
    dataset::Table& itens = l.core.p.cdsItens();
    itens.setFilter("ITEM = 2");
    itens.setFiltered(true);
    QCOMPARE(itens.recordCount(), 1);
    QTemporaryDir tmp;
    const QString page = l.print(1, tmp.filePath("p.pdf")).first();
    QVERIFY(page.contains("PRODUTO NUMERO 1") && page.contains("PRODUTO NUMERO 2"));
    QVERIFY(!itens.filtered());
    QCOMPARE(itens.recordCount(), 2);
}

// A preview callback that throws reaches RBPrint's caller. Item controls must still be enabled
// again.
void TestLayouts::rbPrintResumesControlsWhenTheReportFails() {
    Quote q;
    Loaded l(q);
    PrintTables t{&l.core.p.cdsPrincipal(), &l.core.p.cdsFornec(), &l.core.p.cdsItens(),
                  &l.core.p.cdsItensDoLote()};
    PrintFlow failing(l.reports, t, [](Report&, Document&, const PreviewOptions&) {
        throw std::runtime_error("impressora indisponível");
    });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.RBPrint(l.reports.layout(1)));
    QVERIFY(!l.core.p.cdsItens().controlsDisabled());
}

// Plain runs of all four layouts, two with an item filter on, and one where the preview throws.
void TestLayouts::printLeavesTheItemTableOnItsRow_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("previewFails");
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(QString("layout %1").arg(n))) << n << false << false;
    QTest::newRow("layout 1, item filter on") << 1 << true << false;
    QTest::newRow("layout 3, item filter on") << 3 << true << false;
    QTest::newRow("layout 4, preview fails") << 4 << false << true;
}

void TestLayouts::printLeavesTheItemTableOnItsRow() {
    QFETCH(int, layout);
    QFETCH(bool, filtered);
    QFETCH(bool, previewFails);
    Quote q;
    q.items = 5;
    q.lots = layout >= 3;
    Loaded l(q);
    dataset::Table& itens = l.core.p.cdsItens();
    // Either filters down to item 4 or moves the cursor to item 4. Both leave item 4 as the
    // current record.
    if (filtered) {
        itens.setFilter("ITEM = 4");
        itens.setFiltered(true);
    } else {
        QVERIFY(itens.locate("ITEM", dataset::Value::integer(4)));
    }
    QCOMPARE(itens.field("ITEM").asInteger(), 4);
    // Replaces the print flow with one whose preview throws.
    if (previewFails)
        l.flow =
            std::make_unique<PrintFlow>(l.reports,
                                        PrintTables{&l.core.p.cdsPrincipal(), &l.core.p.cdsFornec(),
                                                    &itens, &l.core.p.cdsItensDoLote()},
                                        [](Report&, Document&, const PreviewOptions&) {
                                            throw std::runtime_error("impressora indisponível");
                                        });
    try {
        // The arguments are city, fill date and today's date.
        l.flow->printLayout(layout, "RECIFE", dayCount(2024, 3, 5), dayCount(2025, 1, 2));
        // Fails if the print returns normally when the preview was meant to throw. The catch fails
        // in the opposite case.
        QVERIFY(!previewFails);
    } catch (const std::runtime_error&) {
        QVERIFY(previewFails);
    }
    // On the same record, with the lot items following it; every item stays visible.
    QVERIFY(!itens.eof());
    QCOMPARE(itens.field("ITEM").asInteger(), 4);
    QCOMPARE(itens.recordCount(), 5);
    if (layout >= 3) {
        dataset::Table& lote = l.core.p.cdsItensDoLote();
        QVERIFY(!lote.isEmpty());
        // The lot-item table follows the current item: every visible lot item belongs to item 4.
        for (lote.first(); !lote.eof(); lote.next())
            QCOMPARE(lote.field("ITEMP").asInteger(), 4);
    }
}

// The city is trimmed. An empty city leaves the line starting with a comma. An empty date or one
// out of range falls back to the third argument, 2 January 2025.
void TestLayouts::placeAndDateLine_data() {
    QTest::addColumn<QString>("cidade");
    QTest::addColumn<int>("date");
    QTest::addColumn<QString>("expected");
    QTest::newRow("example") << " SÃO PAULO " << dayCount(2024, 3, 5)
                             << "SÃO PAULO, 05 de março de 2024.";
    QTest::newRow("empty city") << "" << dayCount(2024, 12, 31) << ", 31 de dezembro de 2024.";
    // No valid fill date: today's date.
    QTest::newRow("empty date") << "RECIFE" << int(dataset::kEmptyDate)
                                << "RECIFE, 02 de janeiro de 2025.";
    QTest::newRow("out of range") << "RECIFE" << 99999999 << "RECIFE, 02 de janeiro de 2025.";
}

void TestLayouts::placeAndDateLine() {
    QFETCH(QString, cidade);
    QFETCH(int, date);
    QFETCH(QString, expected);
    ProposalReports reports;
    // A template may name the label in another case; a data text of that name is not a label.
    Element lower;
    lower.kind = ElementKind::Label;
    lower.name = "relatoriodata";
    Element dbText = lower;
    dbText.kind = ElementKind::DBText;
    dbText.name = "RelatorioData";
    dbText.caption = "intocado";
    // Both extra elements go into layout 2's summary band.
    reports.layout(2).band(BandKind::Summary)->elements.push_back(lower);
    reports.layout(2).band(BandKind::Summary)->elements.push_back(dbText);
    reports.AtualizaDataRelatorio(cidade, date, dayCount(2025, 1, 2));
    int labels = 0;
    for (int n = 1; n <= 4; ++n)
        reports.layout(n).forEach([&](Element& e) {
            // Names are matched without regard to case, as the date update must match them.
            if (e.name.toUpper() != "RELATORIODATA") return;
            if (e.kind == ElementKind::Label) {
                QCOMPARE(e.caption, expected);
                ++labels;
            } else {
                QCOMPARE(e.caption, QString("intocado"));
            }
        });
    // Five counts the lowercase label added to layout 2 plus the labels the four layouts already
    // hold. The DBText copy is not counted.
    QCOMPARE(labels, 5);
}

void TestLayouts::longDataPdfPerLayout() {
    // Long data everywhere: title, supplier values, detailed descriptions, large figures, a lot
    // whose items run over a page. The PDFs and page images stay in the build folder.
    const QString out = QStringLiteral(PRENDAL_BUILD_DIR "/printing-output");
    QDir().mkpath(out);
    for (int n = 1; n <= 4; ++n) {
        Quote q;
        q.lots = n >= 3;
        // Lot layouts get fewer items, since each lot already carries 45 lot items.
        q.items = n >= 3 ? 8 : 40;
        QStringList title;
        // Adds numbered phrases until the title reaches at least 300 characters.
        for (int i = 0; title.join(' ').size() < 300; ++i)
            title << QString("AQUISICAO%1 DE MATERIAIS").arg(i);
        q.titulo = title.join(' ');
        q.detalhe =
            "ESPECIFICACAO TECNICA COMPLETA DO PRODUTO, EMBALAGEM INDIVIDUAL, GARANTIA "
            "MINIMA DE DOZE MESES E ENTREGA CONFORME O EDITAL, ITEM";
        q.figures = {{25000.125, 1234.56789}, {10000, 98765432.1987}, {3, 12345678.12345}};
        // Each lot item gets the same quantity and unit price.
        q.lotFigures.assign(45, Figures{25000.125, 12345.6789});
        Loaded l(q);
        fillLongSupplier(l.core.p.cdsFornec());
        const QString pdf = out + QString("/layout%1.pdf").arg(n);
        l.print(n, pdf);
        // pdfinfo must report an A4 page of 595 by about 842 points.
        QVERIFY(test::runTool("pdfinfo", {pdf})
                    .contains(QRegularExpression(
                        R"(Page size:\s+595(\.\d+)? x 842?(\.\d+)? pts \(A4\))")));
        QCOMPARE(test::pdfPageCount(pdf), l.last.pageCount());
        // Every font embedded as a subset, named with its subset tag.
        const QStringList rows = test::runTool("pdffonts", {pdf}).split('\n').mid(2);
        int fonts = 0;
        for (const QString& row : rows) {
            if (row.trimmed().isEmpty()) continue;
            ++fonts;
            const QStringList cols = row.split(' ', Qt::SkipEmptyParts);
            // Columns are counted from the end because the type column can span several words.
            // Fifth from the end is "emb" and fourth from the end is "sub".
            QVERIFY2(cols.size() >= 5 && cols[cols.size() - 5] == "yes", qPrintable(row));
            QVERIFY2(cols[cols.size() - 4] == "yes", qPrintable(row));
            // A subset font name starts with six capital letters and a plus sign.
            QVERIFY2(QRegularExpression("^[A-Z]{6}\\+Liberation").match(row).hasMatch(),
                     qPrintable(row));
        }
        QVERIFY(fonts >= 3);  // Liberation Sans regular, bold, and the serif of the title
        for (int page = 1; page <= 2; ++page) {
            int code = -1;
            const QString png = out + QString("/layout%1-page%2").arg(n).arg(page);
            // Renders one page to a single PNG at 110 dpi.
            test::runTool("pdftoppm",
                          {"-png", "-r", "110", "-f", QString::number(page), "-l",
                           QString::number(page), "-singlefile", pdf, png},
                          &code);
            QCOMPARE(code, 0);
            // Above 10000 bytes, the image holds more than a blank page.
            QVERIFY(QFileInfo(png + ".png").size() > 10000);
        }
    }
}

void TestLayouts::supplierValuesReadWholeInTheirColumns_data() {
    QTest::addColumn<int>("layout");
    QTest::newRow("layout 1") << 1;
    QTest::newRow("layout 4") << 4;
}

void TestLayouts::supplierValuesReadWholeInTheirColumns() {
    QFETCH(int, layout);
    Quote q;
    q.lots = layout >= 3;
    Loaded l(q);
    fillLongSupplier(l.core.p.cdsFornec());
    const QString out = QStringLiteral(PRENDAL_BUILD_DIR "/printing-output");
    QDir().mkpath(out);
    const QString pdf = out + QString("/supplier-layout%1.pdf").arg(layout);
    l.print(layout, pdf);

    // Only the first page is searched, where the supplier region is printed.
    const std::vector<Primitive>& items = l.last.pages[0].items;
    auto topOf = [&](const QString& caption) {
        for (const Primitive& p : items)
            if (p.type == Primitive::Type::Text && p.text == caption) return p.rect.top();
        return -1.0;
    };
    // Rows of captions, and the end of the region (the proposal region's first caption).
    const double captionTop[6] = {0,
                                  topOf("Nome da Empresa"),
                                  topOf("Endereço"),
                                  topOf("Telefone"),
                                  topOf("Banco"),
                                  topOf("Validade da Proposta")};
    QVERIFY(captionTop[1] > 0 && captionTop[5] > captionTop[4]);
    double rowBottom[5] = {};
    for (const SupplierCell& c : kLongSupplier) {
        QStringList lines;
        for (const Primitive& p : items) {
            // Keeps non-bold text whose box starts within 1 unit of the cell's x and whose top
            // lies inside the cell's row band.
            if (p.type != Primitive::Type::Text || p.font.bold ||
                qAbs(p.boxLeft - mmToRef(6.35 + c.x)) > 1 || p.rect.top() < captionTop[c.row] ||
                p.rect.top() >= captionTop[c.row + 1] - 1)
                continue;
            lines << p.text.trimmed();
            // A line may end up to 1 unit past the cell's right limit.
            QVERIFY2(p.rect.right() <= mmToRef(6.35 + c.right) + 1,
                     qPrintable(QString("%1 passes its column: %2").arg(c.field, p.text)));
            // Keeps the lowest text bottom of each row for the caption-spacing check that follows.
            rowBottom[c.row] = std::max(rowBottom[c.row], p.rect.bottom());
        }
        // A line broken inside a word leaves no blank between its parts.
        const QString wanted = QString::fromUtf8(c.value);
        // The value's lines must rebuild the value, joined either with blanks or with nothing.
        QVERIFY2(lines.join(' ') == wanted || lines.join(QString()) == wanted,
                 qPrintable(QString("%1: \"%2\"").arg(c.field, lines.join('|'))));
    }
    // Each row of captions stands below the longest value of the row above.
    for (int row = 2; row <= 5; ++row)
        QVERIFY2(captionTop[row] >= rowBottom[row - 1] - 1, qPrintable(QString::number(row)));
    // Telephone and fax read as two strings in the PDF.
    const QString text = pdfPagesText(pdf, false).first();
    QVERIFY(!text.contains("4444(11)"));
}

void TestLayouts::pageBreaksCloseTheTableAndRepeatLotCaptions_data() {
    QTest::addColumn<int>("layout");
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(QString("layout %1").arg(n))) << n;
}

void TestLayouts::pageBreaksCloseTheTableAndRepeatLotCaptions() {
    QFETCH(int, layout);
    Quote q;
    q.lots = layout >= 3;
    // Lot layouts get six lots. The others get 70 items to run over pages.
    q.items = layout >= 3 ? 6 : 70;
    // The first lot's items run over two pages.
    q.lotFigures.assign(80, Figures{2, 3.5});
    Loaded l(q);
    QTemporaryDir tmp;
    const QStringList text = l.print(layout, tmp.filePath("p.pdf"));
    const Document& doc = l.last;
    QVERIFY(doc.pageCount() >= 2);
    // Primitives from this height down belong to the footer and are ignored.
    const double footerTop = doc.pageHeight - mmToRef(6.35 + 13.2);
    // The table runs from the first column rule at 2.4 mm to the last at 193.4 mm.
    const double left = mmToRef(6.35 + 2.4), right = mmToRef(6.35 + 193.4);
    // The last page is not checked: no table continues past it.
    for (int page = 0; page + 1 < doc.pageCount(); ++page) {
        // The lowest text of the table on this page, and the lowest rule across the table.
        double textBottom = 0, ruleY = -1;
        for (const Primitive& p : doc.pages[size_t(page)].items) {
            if (p.top() >= footerTop) continue;
            if (p.type == Primitive::Type::Text)
                textBottom = std::max(textBottom, p.rect.bottom());
            else if (p.p1.y() == p.p2.y() && qAbs(p.p1.x() - left) < 1 &&
                     qAbs(p.p2.x() - right) < 1)
                ruleY = std::max(ruleY, p.p1.y());
        }
        // The lowest full-width rule must lie at or below the lowest text, less a 1-unit
        // tolerance, so the table is closed before the break.
        QVERIFY2(ruleY >= textBottom - 1, qPrintable(QString("page %1 left open").arg(page + 1)));
    }
    if (layout < 3) return;
    // A page that goes on with a lot's items starts them under the lot-item captions.
    int continued = 0;
    for (int page = 1; page < text.size(); ++page) {
        const QStringList lines = text[page].split('\n');
        QString first;
        // Finds the first non-blank line after the caption row. When the caption is missing,
        // lineOf gives -1, i starts at 0 and the loop does not run.
        for (int i = lineOf(text[page], "Descrição Detalhada") + 1;
             i > 0 && i < lines.size() && first.isEmpty(); ++i)
            first = lines[i].trimmed();
        // A first line starting with "LI" is a lot item with no caption row above it.
        QVERIFY2(!first.startsWith("LI"), qPrintable("lot items without captions: " + first));
        continued += first.startsWith("Itens do Lote");
    }
    QVERIFY(continued >= 1);
    // The repeated captions add no outline node.
    int lotNodes = 0;
    for (const OutlineEntry& o : doc.outline)
        lotNodes += o.level == 2;
    // Six lots give six level-2 nodes, so the captions repeated after breaks add none.
    QCOMPARE(lotNodes, 6);
}

void TestLayouts::figuresPrintWholeInsideTheirColumns_data() {
    QTest::addColumn<int>("layout");
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(QString("layout %1").arg(n))) << n;
}

void TestLayouts::figuresPrintWholeInsideTheirColumns() {
    QFETCH(int, layout);
    Quote q;
    q.lots = layout >= 3;
    q.items = 4;
    // Wider than their boxes at 8 pt: a quantity with decimals, a unit price with five decimals,
    // totals near the largest amount the words can write.
    q.figures = {{25000.125, 1234.56789}, {10000, 98765432.1987}, {3, 12345678.12345}, {2, 0.5}};
    q.lotFigures = {{25000.125, 12345678.12345}, {1000, 999999999.99}, {7, 1.23456}};
    Loaded l(q);
    // Kept in the build folder, to be looked at.
    const QString out = QStringLiteral(PRENDAL_BUILD_DIR "/printing-output");
    QDir().mkpath(out);
    const QString pdf = out + QString("/figures-layout%1.pdf").arg(layout);
    l.print(layout, pdf);
    const std::vector<PdfWord> words = pdfWords(pdf);

    struct Column {
        const char* table;
        const char* field;
        const char* format;
        double left, right;  // mm from the left margin
    };
    // Formats allow up to five decimals. Prices always show at least two.
    const Column columns[] = {
        {"itens", "QTD", "#,0.#####;-#,0.#####", 122.2, 134.9},
        {"itens", "VALOR", "#,0.00###;-#,0.00###", 147.6, 168.5},
        {"itens", "TOTAL", "#,0.00###;-#,0.00###", 168.5, 193.4},
        // The lot items have no column rules: their boxes bound them.
        {"lote", "QUAN", "#,0.#####;-#,0.#####", 122.8, 134.8},
        {"lote", "VAUN", "#,0.00###;-#,0.00###", 147.9, 168.5},
        {"lote", "VATO", "#,0.00###;-#,0.00###", 169.1, 193.7},
    };
    // A figure counts only if it appears as one whole word inside the column, with 0.3 pt of slack
    // on each side.
    auto findInside = [&](const QString& figure, double left, double right) {
        for (const PdfWord& w : words)
            if (w.text == figure && w.xMin >= mmToPt(left) - 0.3 && w.xMax <= mmToPt(right) + 0.3)
                return true;
        return false;
    };
    QStringList figures, itemFigures;
    for (const Column& c : columns) {
        const bool lot = QByteArray(c.table) == "lote";
        if (lot && layout < 3) continue;
        dataset::Table& t = lot ? l.core.p.cdsItensDoLote() : l.core.p.cdsItens();
        // The lot-item filter is turned off so that the items of every lot are checked, not just
        // those of the current item.
        if (lot) t.setFiltered(false);
        for (t.first(); !t.eof(); t.next()) {
            const dataset::Field& f = t.field(c.field);
            // Null and zero fields are skipped.
            if (f.isNull() || f.asFloat() == 0) continue;
            const QString figure =
                QString::fromStdString(dataset::formatFloat(c.format, f.asFloat()));
            QVERIFY2(findInside(figure, c.left, c.right),
                     qPrintable(QString("%1 %2 not whole inside its column").arg(c.field, figure)));
            figures << figure;
            if (!lot) itemFigures << figure;
        }
    }
    // Four item lines with three figures each make 12.
    QCOMPARE(figures.size(), layout >= 3 ? 12 + 12 : 12);  // lots 2 to 4 have one item of 1
    // The sum under the table, in its box after "Total:".
    double sum = 0;
    dataset::Table& itens = l.core.p.cdsItens();
    for (itens.first(); !itens.eof(); itens.next())
        sum += itens.field("TOTAL").asFloat();
    // The sum is formatted with exactly two decimals and must sit in the box from 164.8 to 193.4
    // mm.
    QVERIFY(findInside(QString::fromStdString(dataset::formatFloat("#,0.00;-#,0.00", sum)), 164.8,
                       193.4));
    // No figure of the item lines crosses a column rule (the lot items' lines have none).
    for (const PdfWord& w : words)
        if (itemFigures.contains(w.text))
            for (double rule : kColumnRules)
                QVERIFY2(!(w.xMin < mmToPt(rule) - 0.3 && w.xMax > mmToPt(rule) + 0.3),
                         qPrintable(w.text + " crosses the rule at " + QString::number(rule)));
}

// The layouts test runs with a full application object, unlike the words test.
QTEST_MAIN(TestLayouts)
#include "test_layouts.moc"
