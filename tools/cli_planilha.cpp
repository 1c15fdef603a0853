// prendal-cli quote export|import: the items of a quotation as an .xlsx to fill offline, and the
// prices of a filled spreadsheet brought back through every rule and confirmed into a return file.

#include "cli_planilha.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include "console.h"
#include "files/filesystem.h"
#include "planilha/exporta.h"
#include "planilha/importa.h"

namespace cli {

namespace {

void erro(const std::string& texto) {
    std::fprintf(stderr, "%s\n", texto.c_str());
}

}  // namespace

int exportaPlanilha(const std::string& arquivo, const std::string& planilha) {
    Core core;
    if (!core.p.abreArquivo(arquivo)) return 1;
    if (files::FileResult r = planilha::exportaPlanilha(core.p, planilha); !r) {
        erro(r.error);
        return 1;
    }
    std::printf("%s\n", planilha.c_str());
    return 0;
}

// Nobody is there to look at the preview: a spreadsheet with rows that would be left out, or a
// confirmation that would ask a question, writes nothing and ends with an error, the preview and
// the messages on standard error. With `retorno`, the quotation is confirmed from a private copy
// and the return file is written there; the quotation file stays as it is.
int importaPlanilha(const std::string& arquivo, const std::string& planilha,
                    const std::string& retorno) {
    QTemporaryDir copia;
    std::string aberto = arquivo;
    if (!retorno.empty()) {
        std::string bytes;
        if (!copia.isValid()) {
            erro("Não foi possível criar uma pasta temporária.");
            return 1;
        }
        aberto = QDir(copia.path()).filePath(QStringLiteral("COTACAO.XML")).toStdString();
        if (files::FileResult r = consoleFileSystem().readFile(arquivo, bytes); !r) {
            erro(r.error);
            return 1;
        }
        if (files::FileResult r = files::saveFile(consoleFileSystem(), aberto, bytes); !r) {
            erro(r.error);
            return 1;
        }
    }

    Core core(ConsoleDialogs::Answers::No);
    if (!core.p.abreArquivo(aberto)) return 1;
    try {
        const planilha::Importacao imp = planilha::importaPlanilha(core.p, planilha);
        const planilha::Previa& previa = imp.previa();
        const std::string texto = planilha::textoPrevia(previa);
        if (previa.temProblemas()) {
            std::fputs(texto.c_str(), stderr);
            erro("Nada foi gravado: há linhas da planilha que não seriam importadas.");
            return 1;
        }
        std::fputs(texto.c_str(), stdout);
        imp.aplica(core.p);
    } catch (const planilha::ErroPlanilha& e) {
        erro(e.what());
        return 1;
    } catch (const std::exception& e) {
        erro(quotation::mensagemDe(e));
        return 1;
    }
    if (!core.p.confirma()) return 1;
    if (!retorno.empty()) {
        std::string bytes;
        if (files::FileResult r = consoleFileSystem().readFile(core.p.caminho(), bytes); !r) {
            erro(r.error);
            return 1;
        }
        if (files::FileResult r = files::saveFile(consoleFileSystem(), retorno, bytes); !r) {
            erro("Arquivo não foi salvo! " + r.error);
            return 1;
        }
        std::printf("%s\n", retorno.c_str());
    } else {
        std::printf("%s\n", core.p.caminho().c_str());
    }
    return 0;
}

}  // namespace cli
