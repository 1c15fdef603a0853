// A 2,000-item proposal (layout 1) laid out and written as PDF by our engine, against what a Qt
// developer would write instead (the same table as HTML in a QTextDocument, printed through
// QPdfWriter) and against LibreOffice converting that HTML to PDF, in the same run. Several runs
// of each, interleaved so that the machine's load falls on all alike; prints medians and ranges,
// the ratios (targets: at most 1x QTextDocument, at most 0.2x LibreOffice) and the page counts.
// Plain main: a whole conversion is the figure.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "dataset/codepage.h"
#include "dataset/format.h"
#include "dataset/table.h"
#include "printing/pdfexport.h"
#include "printing/printflow.h"
#include "printing/reportlayout.h"
#include "printing/reportpreview.h"
#include "printing/reportscript.h"
#include "quotation/tables.h"

using dataset::Value;

namespace {

constexpr int kItems = 2000;
constexpr int kRuns = 7;             // our engine and QTextDocument
constexpr int kLibreOfficeRuns = 3;  // seconds each

// Converts the QString's UTF-8 through utf8ToCp1252 before it becomes a text Value, so accented
// literals such as "SÃO PAULO" are stored as the dataset's other text fields are.
Value text(const QString& s) {
    return Value::text(dataset::utf8ToCp1252(s.toStdString()));
}

// The item number goes into the text, so each row's detailed description differs while keeping the
// same length and wrapping.
QString detail(int i) {
    return QStringLiteral(
               "Especificação técnica do produto %1: material resistente, embalagem "
               "individual, garantia mínima de doze meses e entrega conforme edital.")
        .arg(i);
}

// Builds one header record, one supplier record and kItems item rows. QTD cycles 1 to 7, VALOR is
// 12.5 + i, and TOTAL is their product; for example, i = 8 gives QTD 2, VALOR 20.5 and TOTAL 41.
// OBS_ITEM is never set, so that column prints empty in both engines.
void fill(dataset::Table& principal) {
    principal.createDataSet(quotation::schemaPrincipal());
    principal.append();
    principal.field("NOME").setValue(text("PREFEITURA MUNICIPAL DE EXEMPLO"));
    principal.field("CNPJ").setValue(text("11.222.333/0001-81"));
    principal.field("ENDERECO").setValue(text("PRAÇA DA MATRIZ, 1"));
    principal.field("TITULO").setValue(text("AQUISIÇÃO DE MATERIAIS DIVERSOS PARA AS SECRETARIAS"));
    principal.post();
    dataset::Table& f = principal.field("DADOSFORNEC").nested();
    f.append();
    f.field("CODIF").setInteger(7);
    f.field("NOME").setValue(text("FORNECEDORA ALFA LTDA"));
    f.field("CIDADE").setValue(text("SÃO PAULO"));
    f.field("RESPREENCHE").setValue(text("JOÃO DA SILVA"));
    f.post();
    dataset::Table& it = principal.field("ITENSPRENDAL").nested();
    for (int i = 1; i <= kItems; ++i) {
        it.append();
        it.field("NUMORC").setValue(text("PE-045/24"));
        it.field("ITEM").setInteger(i);
        it.field("ITEMORC").setInteger(i);
        it.field("CADPRO").setValue(text(QString("CP%1").arg(i)));
        it.field("DESCRICAO").setValue(text(QString("PRODUTO NÚMERO %1").arg(i)));
        it.field("DESCRICAO_DETALHADA").setValue(text(detail(i)));
        it.field("UNIDADE").setValue(text("UN"));
        it.field("QTD").setFloat(i % 7 + 1);
        it.field("VALOR").setFloat(12.5 + i);
        it.field("TOTAL").setFloat((i % 7 + 1) * (12.5 + i));
        it.field("OBS").setValue(text(QString("MARCA %1").arg(i)));
        it.post();
    }
}

// A null field yields an empty string. With a format, the float goes through formatFloat and is
// not escaped. Without one, the string is HTML-escaped, so text such as "&" or "<" cannot break
// the table markup.
QString cell(dataset::Table& t, const char* field, const char* format = nullptr) {
    dataset::Field& f = t.field(field);
    if (f.isNull()) return {};
    if (format) return QString::fromStdString(dataset::formatFloat(format, f.asFloat()));
    return QString::fromStdString(f.asString()).toHtmlEscaped();
}

// The same proposal as an HTML table with a repeated header row.
QString html(dataset::Table& principal, double total, const QString& words) {
    dataset::Table& it = principal.field("ITENSPRENDAL").nested();
    QString h;
    // Reserves room up front because about 4,000 table rows are appended one by one; without it
    // the string would be regrown many times during the measured build.
    h.reserve(2'000'000);
    h += "<html><head><meta charset=\"utf-8\"><style>body{font-family:'Liberation Sans';"
         "font-size:8pt} table{border-collapse:collapse;width:100%} td,th{border:1px dotted #000;"
         "padding:1px} @page{size:A4;margin:6.35mm}</style></head><body>";
    h += "<h3>" + cell(principal, "NOME") + "</h3><h3>Prendal / Proposta Escrita</h3>";
    h += "<table><thead><tr><th>Item</th><th>Código</th><th>Descrição</th><th>Unidade</th>"
         "<th>Qtde</th><th>%</th><th>Valor Unitário</th><th>Valor Total</th></tr>"
         "<tr><th></th><th colspan=3>Descrição Detalhada</th><th colspan=2>Observação</th>"
         "<th colspan=2>Marca / Modelo</th></tr></thead><tbody>";
    // Each item produces two table rows: the main columns, then a second row with the detailed
    // description, the observation and OBS under the spanning headers.
    for (it.first(); !it.eof(); it.next()) {
        h += "<tr><td>" + cell(it, "ITEMORC") + "</td><td>" + cell(it, "CADPRO") + "</td><td>" +
             cell(it, "DESCRICAO") + "</td><td>" + cell(it, "UNIDADE") + "</td><td align=right>" +
             cell(it, "QTD", "#,0.#####;-#,0.#####") + "</td><td></td><td align=right>" +
             cell(it, "VALOR", "#,0.00###;-#,0.00###") + "</td><td align=right>" +
             cell(it, "TOTAL", "#,0.00###;-#,0.00###") + "</td></tr>";
        h += "<tr><td></td><td colspan=3>" + cell(it, "DESCRICAO_DETALHADA") +
             "</td><td colspan=2>" + cell(it, "OBS_ITEM") + "</td><td colspan=2>" +
             cell(it, "OBS") + "</td></tr>";
    }
    // The total comes from main's sum over TOTAL and is not recomputed here.
    h += "</tbody></table><p align=right><b>Total: " +
         QString::fromStdString(dataset::formatFloat("#,0.00;-#,0.00", total)) + "</b></p>";
    h += "<p align=right>" + words.toHtmlEscaped() +
         "</p><p align=center>SÃO PAULO, 05 de "
         "março de 2024.</p><p align=right>JOÃO DA SILVA</p></body></html>";
    return h;
}

// Median, lowest and highest of a set of figures.
struct Spread {
    double median = 0, low = 0, high = 0;
};

// Sorts its own copy. With an even count, the median is the mean of the two middle values; for
// example, {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. It expects at least one
// figure.
Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

// Prints whole milliseconds with no padding.
QString ms(const Spread& s) {
    return QString("mediana %1 ms (%2 a %3)")
        .arg(s.median, 0, 'f', 0)
        .arg(s.low, 0, 'f', 0)
        .arg(s.high, 0, 'f', 0);
}

// Prints ratios with three decimals.
QString ratio(const Spread& s) {
    return QString("%1x (%2x a %3x)")
        .arg(s.median, 0, 'f', 3)
        .arg(s.low, 0, 'f', 3)
        .arg(s.high, 0, 'f', 3);
}

// What a Qt developer would write: the HTML table in a QTextDocument, printed on an A4 PDF writer
// with the layouts' margins, at the resolution our engine writes.
void printWithQTextDocument(const QString& html, const QString& pdf) {
    QPdfWriter writer(pdf);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter));
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 8));
    doc.setHtml(html);
    doc.print(&writer);
}

// Runs pdfinfo on the file and reads the number after "Pages:". It returns -1 when there is no
// such line, for example when pdfinfo is absent or fails.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished();
    const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(p.readAllStandardOutput());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The -env:UserInstallation profile keeps the conversions in a profile under the temporary
// directory. LibreOffice writes the result as the input's base name with .pdf into outDir. Success
// requires finishing within 600,000 ms and exit code 0.
bool soffice(const QString& profile, const QString& html, const QString& outDir) {
    QProcess p;
    p.start("soffice", {"-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
                        "pdf", "--outdir", outDir, html});
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform so the benchmark runs without a display, while still
    // honouring an explicit choice.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    dataset::Table principal("cdsPrincipal");
    fill(principal);
    printing::ProposalReports reports;
    reports.AtualizaDataRelatorio("SÃO PAULO", 45356, 45356);
    // The lot table is passed even though it is left empty, so the flow receives the full set of
    // tables.
    printing::PrintFlow flow(
        reports,
        {&principal, &principal.field("DADOSFORNEC").nested(),
         &principal.field("ITENSPRENDAL").nested(), &principal.field("ITENSDOLOTE").nested()},
        {});
    // Warm-up: fonts and the script engine are loaded once per program.
    printing::Document doc = flow.render(reports.layout(1));

    // The HTML version needs the grand total that the layout computes itself, so it is summed here
    // from the stored item totals.
    double total = 0;
    dataset::Table& it = principal.field("ITENSPRENDAL").nested();
    for (it.first(); !it.eof(); it.next())
        total += it.field("TOTAL").asFloat();
    // The caption of the layout's element Variable1 is used unchanged as the line under the total
    // in the HTML.
    const QString page = html(principal, total, reports.layout(1).find("Variable1")->caption);
    const QString qtPdf = dir.filePath("qtextdocument.pdf");
    printWithQTextDocument(page, qtPdf);  // warm-up as well

    const QString ourPdf = dir.filePath("prendal.pdf");
    std::vector<double> ours, layoutOnly, qt, ourPerQt;
    // Runs are interleaved, our engine then QTextDocument within each run, so a load spike falls
    // on both alike.
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        doc = flow.render(reports.layout(1));
        // The timer started before rendering, so this figure is layout alone; it keeps running
        // through exportPdf below, so each entry in ours is layout plus PDF writing.
        layoutOnly.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!printing::exportPdf(doc, ourPdf)) {
            std::fprintf(stderr, "falha ao gravar o PDF\n");
            return 1;
        }
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        printWithQTextDocument(page, qtPdf);
        qt.push_back(double(t.nsecsElapsed()) / 1e6);
        // The ratio is taken per run from the same run's pair rather than as a ratio of medians,
        // so the reported range shows how consistent the comparison is.
        ourPerQt.push_back(ours.back() / qt.back());
    }
    const Spread oursMs = spread(ours), qtMs = spread(qt);
    std::printf("Prendal: %d itens, layout 1, %d páginas, %d execuções: %s; paginação %s\n", kItems,
                doc.pageCount(), kRuns, qPrintable(ms(oursMs)), qPrintable(ms(spread(layoutOnly))));
    std::printf("QTextDocument + QPdfWriter: a mesma tabela em HTML, %d páginas: %s\n",
                pdfPages(qtPdf), qPrintable(ms(qtMs)));
    std::printf("Razão Prendal / QTextDocument: %s (meta: no máximo 1x)\n",
                qPrintable(ratio(spread(ourPerQt))));

    // The block scope destroys the preview before elapsed() is read, so the figure covers
    // creation, showing, one event pass and teardown.
    QElapsedTimer t;
    t.start();
    {
        printing::ReportPreview preview(doc, printing::PreviewOptions{});
        preview.show();
        QApplication::processEvents();
    }
    std::printf("Prévia: aberta com %d miniaturas em %lld ms\n", doc.pageCount(), t.elapsed());

    // Written as UTF-8 to match the page's meta charset, since LibreOffice reads this file from
    // disk.
    const QString htmlPath = dir.filePath("proposta.html");
    QFile f(htmlPath);
    f.open(QIODevice::WriteOnly);
    f.write(page.toUtf8());
    f.close();

    // Without soffice, the program still ends successfully after the Qt comparison.
    if (QStandardPaths::findExecutable("soffice").isEmpty()) {
        std::printf("LibreOffice: não instalado (scripts/bench o instala); sem comparação\n");
        return 0;
    }
    const QString profile = dir.filePath("lo-profile");
    // First start creates LibreOffice's profile: not counted.
    QFile tiny(dir.filePath("aquece.html"));
    tiny.open(QIODevice::WriteOnly);
    tiny.write("<html><body>x</body></html>");
    tiny.close();
    // This result is ignored; only the profile creation matters here.
    soffice(profile, tiny.fileName(), dir.filePath("warm"));
    std::vector<double> lo, ourPerLo;
    for (int run = 0; run < kLibreOfficeRuns; ++run) {
        t.restart();
        if (!soffice(profile, htmlPath, dir.path())) {
            std::fprintf(stderr, "LibreOffice falhou ao converter o HTML\n");
            return 1;
        }
        lo.push_back(double(t.nsecsElapsed()) / 1e6);
        // Each LibreOffice run is compared with our median, because there are fewer LibreOffice
        // runs and they are not paired with ours.
        ourPerLo.push_back(oursMs.median / lo.back());
    }
    std::printf("LibreOffice: a mesma tabela em HTML, %d páginas, %d execuções: %s\n",
                pdfPages(dir.filePath("proposta.pdf")), kLibreOfficeRuns,
                qPrintable(ms(spread(lo))));
    std::printf("Razão Prendal / LibreOffice: %s (meta: no máximo 0,2x)\n",
                qPrintable(ratio(spread(ourPerLo))));
    // Prints the engine's own page count beside pdfinfo's count of the written file, so the two
    // can be checked against each other.
    std::printf("Páginas: Prendal %d (PDF conferido: %d), QTextDocument %d, LibreOffice %d\n",
                doc.pageCount(), pdfPages(ourPdf), pdfPages(qtPdf),
                pdfPages(dir.filePath("proposta.pdf")));
    return 0;
}
