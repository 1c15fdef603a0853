/*
 * Forwards both formatters to the table engine's formatFloat, FormataMoeda fixing the money
 * pattern.
 */
#include "funcoes/formato.h"

#include "dataset/format.h"

namespace funcoes {

std::string FormatFloat(std::string_view pattern, double value) {
    return dataset::formatFloat(pattern, value);
}

std::string FormataMoeda(double value) {
    return dataset::formatFloat(kFormatoMoeda, value);
}

}  // namespace funcoes
