// prendal-cli packet info|dump|convert: look into a quotation file and convert it between the
// binary and the XML form, for support staff and scripts.

#include <cstdio>
#include <string>

#include "cli.h"
#include "datapacket/datapacket.h"
#include "datapacket/dump.h"

namespace {

// Implements the packet subcommands: run dispatches on the first argument to info, dump or
// convert, and each reads the file with datapacket::readFile. info prints a description of the
// packet, dump prints its JSON dump, and convert writes the rows in the requested form.
// PacketError from reading or writing is caught once in run and reported with exit status 1. Wrong
// arguments print kUsage through usageError, and the same text is passed to the command
// registration.
const char* kUsage =
    "  packet info ARQUIVO\n"
    "      Forma do pacote de dados (binary ou xml) e a árvore de tabelas: campos com nome,\n"
    "      tipo, largura e obrigatoriedade, e o número de linhas de cada tabela.\n"
    "  packet dump ARQUIVO\n"
    "      Conteúdo lógico do pacote em JSON.\n"
    "  packet convert ENTRADA SAIDA [--to binary|xml]\n"
    "      Converte o pacote para a forma pedida (binária por padrão). Alterações pendentes\n"
    "      são gravadas já incorporadas.";

// Always returns 1, so callers can return its result directly as the exit status.
int usageError(const std::string& message) {
    std::fprintf(stderr, "%s\nUso:\n%s\n", message.c_str(), kUsage);
    return 1;
}

int info(const cli::Args& args) {
    if (args.size() != 2) return usageError("packet info: informe um arquivo.");
    auto packet = datapacket::readFile(args[1]);
    std::fputs(datapacket::describe(*packet.rows, packet.form).c_str(), stdout);
    if (packet.hadChangeLog)
        std::fputs("o arquivo tem alterações pendentes (registro de alterações)\n", stdout);
    return 0;
}

int dump(const cli::Args& args) {
    if (args.size() != 2) return usageError("packet dump: informe um arquivo.");
    auto packet = datapacket::readFile(args[1]);
    std::string json = datapacket::dumpJson(*packet.rows, packet.form);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return 0;
}

int convert(const cli::Args& args) {
    std::vector<std::string> files;
    datapacket::Form to = datapacket::Form::Binary;
    // Options may sit anywhere among the files, so "convert a.xml --to xml b.bin" gives the files
    // a.xml and b.bin. A lone "-" has size 1, so it counts as a file name, not an option.
    for (size_t i = 1; i < args.size(); ++i) {
        std::string a = args[i];
        std::string form;
        if (a == "--to") {
            if (i + 1 >= args.size()) return usageError("packet convert: --to pede binary ou xml.");
            form = args[++i];
        } else if (a.rfind("--to=", 0) == 0) {
            form = a.substr(5);
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("packet convert: opção desconhecida " + a + ".");
        } else {
            files.push_back(a);
            continue;
        }
        // Only the two --to spellings reach this check, and a later --to overrides an earlier one.
        if (form == "binary")
            to = datapacket::Form::Binary;
        else if (form == "xml")
            to = datapacket::Form::Xml;
        else
            return usageError("packet convert: forma desconhecida " + form + " (binary ou xml).");
    }
    // The file count is checked after parsing, so a bad option is reported before a wrong number
    // of files.
    if (files.size() != 2) return usageError("packet convert: informe ENTRADA e SAIDA.");
    auto packet = datapacket::readFile(files[0]);
    if (packet.hadChangeLog)
        std::fprintf(stderr,
                     "Aviso: %s tem alterações pendentes (registro de alterações); a cópia foi "
                     "gravada com elas incorporadas, sem registro de alterações.\n",
                     files[0].c_str());
    // Only the rows are written, so a pending change log is not kept as a separate log.
    datapacket::writeFile(*packet.rows, to, files[1]);
    return 0;
}

int run(const cli::Args& args) {
    if (args.empty()) return usageError("packet: informe info, dump ou convert.");
    // Only PacketError is caught here; any other exception propagates out of run.
    try {
        if (args[0] == "info") return info(args);
        if (args[0] == "dump") return dump(args);
        if (args[0] == "convert") return convert(args);
    } catch (const datapacket::PacketError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return usageError("packet: subcomando desconhecido " + args[0] + ".");
}

// The command is registered during static initialization of this translation unit.
const bool registered = cli::registerCommand({"packet", kUsage, run});

}  // namespace
