/*
 * Runs prendal-cli. Each command file registers a Command at static initialisation, and main later
 * looks up the first word among them by exact name. Help, version and per-command help are
 * answered before any command runs. The remaining arguments go to the command's run function, and
 * an exception thrown from it is printed on stderr with exit code 1.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cli.h"
#include "prendal_version.h"

namespace cli {
namespace {
// A function-local static is built on first use, so registrations made from other files' static
// initialisers find it ready whatever order those files initialise in.
std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

void printHelp(std::FILE* out) {
    std::fprintf(out,
                 "prendal-cli %s - Prendal / Proposta Escrita pela linha de comando\n\n"
                 "Uso: prendal-cli COMANDO [ARGUMENTOS]\n\n"
                 "Comandos:\n",
                 PRENDAL_VERSION);
    // Sorting a copy lists commands alphabetically, independent of registration order.
    auto sorted = commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : sorted)
        std::fprintf(out, "%s\n", c.usage);
    std::fprintf(out,
                 "\nSaída: resultados em stdout, erros em stderr; código 0 em caso de sucesso,\n"
                 "1 para arquivo inválido ou argumentos incorretos.\n");
}
}  // namespace

bool registerCommand(const Command& command) {
    commands().push_back(command);
    return true;
}
}  // namespace cli

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "ajuda")) {
        cli::printHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("%s\n", PRENDAL_VERSION);
        return 0;
    }
    for (const auto& c : cli::commands()) {
        if (std::strcmp(c.name, argv[1]) == 0) {
            // "--help" after a command asks for its usage; never a path to create or read.
            if (argc > 2 && (!std::strcmp(argv[2], "--help") || !std::strcmp(argv[2], "-h"))) {
                std::printf("Uso:\n%s\n", c.usage);
                return 0;
            }
            cli::Args args(argv + 2, argv + argc);
            try {
                return c.run(args);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
        }
    }
    std::fprintf(stderr, "Comando desconhecido: %s (veja prendal-cli --help)\n", argv[1]);
    return 1;
}
