// prendal-cli print ARQUIVO --layout N --pdf SAIDA: the written proposal of a quotation file in
// layout N, written as PDF with the program's own report engine, without a window. The city is the
// supplier's CIDADE and the date its DTPREENCHE (today when empty). Layout N's template file
// (PRENDAL.LAYN beside this program, else in the user's data folder) is used as the program uses
// it, so a template can be tried here; one that cannot be used is refused with its reason.

#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "cli.h"
#include "console.h"
#include "dataset/datetime.h"
#include "dataset/table.h"
#include "printing/pdfexport.h"
#include "printing/printflow.h"
#include "printing/templatestore.h"
#include "quotation/clock.h"
#include "quotation/proposta.h"

namespace {

int usage() {
    std::fprintf(stderr, "Uso: prendal-cli print ARQUIVO --layout N --pdf SAIDA\n");
    return 1;
}

int runPrint(const cli::Args& args) {
    std::string file, out;
    int layout = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--layout" && i + 1 < args.size()) {
            const std::string& n = args[++i];
            layout = n.size() == 1 && n[0] >= '1' && n[0] <= '4' ? n[0] - '0' : -1;
        } else if (args[i] == "--pdf" && i + 1 < args.size()) {
            out = args[++i];
        } else if (file.empty() && !args[i].starts_with("--")) {
            file = args[i];
        } else {
            return usage();
        }
    }
    if (file.empty() || out.empty() || layout == 0) return usage();
    if (layout < 0) {
        std::fprintf(stderr, "Layout inválido: use 1, 2, 3 ou 4.\n");
        return 1;
    }

    cli::Core core;
    quotation::Proposta& p = core.p;
    if (!p.abreArquivo(file)) return 1;
    // As the print menu, which offers the lot layouts only under per-item lot pricing.
    if (layout >= 3 && !p.precoPorItemDoLote()) {
        std::fprintf(stderr,
                     "Layout %d indisponível: os layouts 3 e 4 (Lote e Itens) só se aplicam a "
                     "cotações com preços por item do lote.\n",
                     layout);
        return 1;
    }

    // Fonts and painting need a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "prendal-cli";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    printing::ProposalReports reports;
    reports.ajustaModoFornecedor(p.fornecedorConhecido());
    printing::Document doc;
    printing::PrintFlow flow(
        reports, {&p.cdsPrincipal(), &p.cdsFornec(), &p.cdsItens(), &p.cdsItensDoLote()},
        [&doc](printing::Report&, printing::Document& d, const printing::PreviewOptions&) {
            doc = std::move(d);
        });
    dataset::Table& fornec = p.cdsFornec();
    QString cidade;
    int32_t fillDate = dataset::kEmptyDate;
    if (fornec.active() && !fornec.isEmpty()) {
        cidade = QString::fromStdString(fornec.field("CIDADE").asString());
        if (!fornec.field("DTPREENCHE").isNull()) fillDate = fornec.field("DTPREENCHE").asDate();
    }
    printing::TemplateStore modelos(
        {QCoreApplication::applicationDirPath(), printing::userTemplateFolder(), false},
        p.fileSystem());
    flow.setTemplateLoader(
        [&modelos](int n, printing::ProposalReports& r) { return modelos.load(n, r); });
    const QString modelo = modelos.find(layout);
    try {
        flow.printLayout(layout, cidade, fillDate, core.clock.now().date);
    } catch (const printing::TemplateError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (!modelo.isEmpty())
        std::printf("Layout %d: modelo %s\n", layout, modelo.toUtf8().constData());

    QString error;
    if (!printing::exportPdf(doc, QString::fromStdString(out), &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("%s: %d página(s)\n", out.c_str(), doc.pageCount());
    return 0;
}

const bool registered = cli::registerCommand(
    {"print",
     "  print ARQUIVO --layout N --pdf SAIDA\n"
     "                             imprime a proposta do arquivo no layout N (1 a 4) em PDF",
     runPrint});

}  // namespace
