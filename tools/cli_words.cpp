// prendal-cli words VALOR: an amount in words, as the written proposal prints its total.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "cli.h"
#include "printing/extenso.h"

namespace {

// The amount as typed on a command line: an optional sign, digits with an optional decimal point,
// and an optional exponent ("1e12", "1.5E3"). Hexadecimal, infinities and not-a-number are not
// amounts.
bool parseAmount(const std::string& text, double& out) {
    if (text.empty() || text.find_first_not_of("-+0123456789.eE") != std::string::npos)
        return false;
    const char* first = text.data();
    if (*first == '+') ++first;  // from_chars takes no plus sign in front
    const auto res =
        std::from_chars(first, text.data() + text.size(), out, std::chars_format::general);
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(out);
}

int runWords(const cli::Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "Uso: prendal-cli words VALOR\n");
        return 1;
    }
    double amount = 0;
    if (!parseAmount(args[0], amount)) {
        std::fprintf(stderr, "Valor inválido: %s (use ponto decimal, por exemplo 1234.56)\n",
                     args[0].c_str());
        return 1;
    }
    try {
        const printing::TEvExtenso extenso;
        std::printf("%s\n", extenso.GetExtenso(amount).c_str());
        return 0;
    } catch (const printing::ErroExtenso&) {
        std::fprintf(stderr, "%s\n", std::string(printing::kErroExtenso).c_str());
        return 1;
    }
}

const bool registered = cli::registerCommand(
    {"words",
     "  words VALOR                escreve o valor por extenso, em reais (ponto decimal,\n"
     "                             por exemplo 1234.56 ou 1.5e3)",
     runWords});

}  // namespace
