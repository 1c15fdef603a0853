/*
 * Turns typed CNPJ text into a compact form and a formatted form. cnpjParaEdicao keeps only ASCII
 * digits and letters, upper-casing the lowercase ones. formataCnpj puts the punctuation in at
 * fixed offsets. cnpjAoSair chains the two with ValidaCNPJ, so formatting only ever sees fourteen
 * characters that have passed validation.
 */
#include "supplier/cnpj.h"

#include "funcoes/validacnpj.h"

namespace supplier {

std::string cnpjParaEdicao(std::string_view stored) {
    std::string out;
    out.reserve(14);
    for (const char c : stored) {
        // Bytes outside ASCII, such as the parts of a UTF-8 "ç", match neither test and are
        // dropped.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
            out += c;
        } else if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string formataCnpj(std::string_view compact) {
    std::string out;
    out.reserve(18);
    out.append(compact.substr(0, 2)).append(".");
    out.append(compact.substr(2, 3)).append(".");
    out.append(compact.substr(5, 3)).append("/");
    out.append(compact.substr(8, 4)).append("-");
    out.append(compact.substr(12, 2));
    return out;
}

ResultadoSaidaCnpj cnpjAoSair(std::string_view text) {
    // Text made only of spaces and tabs, or empty text, returns the default result: Vazio with an
    // empty texto.
    if (text.find_first_not_of(" \t") == std::string_view::npos) return {};
    const std::string compact = cnpjParaEdicao(text);
    if (compact.size() != 14 || !funcoes::ValidaCNPJ(compact)) {
        return {SaidaCnpj::Recusado, {}};
    }
    return {SaidaCnpj::Aceito, formataCnpj(compact)};
}

}  // namespace supplier
