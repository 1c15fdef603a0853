// prendal-cli cnpj TEXTO: the check the registration page makes when the CNPJ edit is left.

#include <cstdio>
#include <string>

#include "cli.h"
#include "supplier/cnpj.h"

namespace {

int runCnpj(const cli::Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "Uso: prendal-cli cnpj TEXTO\n");
        return 1;
    }
    const auto result = supplier::cnpjAoSair(args[0]);
    if (result.saida != supplier::SaidaCnpj::Aceito) {
        // Blank text is no CNPJ at all here, so it is refused like a wrong one.
        std::fprintf(stderr, "%s\n", std::string(supplier::kCnpjInvalido).c_str());
        return 1;
    }
    std::printf("%s\n", result.texto.c_str());
    return 0;
}

const bool registered = cli::registerCommand(
    {"cnpj",
     "  cnpj TEXTO                 confere os dígitos do CNPJ (números, ou letras e números) e o\n"
     "                             mostra no formato NN.NNN.NNN/NNNN-NN",
     runCnpj});

}  // namespace
