/*
 * Checks a CNPJ's two check digits. Each of the first twelve characters becomes its code minus
 * '0'. The first check digit is computed over those twelve and stored as a thirteenth value, so
 * the second check digit is computed over all thirteen.
 */
#include "funcoes/validacnpj.h"

namespace funcoes {
namespace {

bool ehDigito(char c) {
    return c >= '0' && c <= '9';
}
bool ehMaiuscula(char c) {
    return c >= 'A' && c <= 'Z';
}

// Modulus-11 check digit over the first `count` values with weights count+1 .. 2 wrapping to 9.
int digitoVerificador(const int* values, int count) {
    int sum = 0;
    int weight = (count - 1) % 8 + 2;  // 12 values start at 5, 13 at 6
    for (int i = 0; i < count; ++i) {
        sum += weight * values[i];
        weight = weight == 2 ? 9 : weight - 1;
    }
    // A sum divisible by 11 gives 11 and a remainder of 1 gives 10, both mapped to 0.
    const int d = 11 - sum % 11;
    return d >= 10 ? 0 : d;
}

}  // namespace

bool ValidaCNPJ(std::string_view text) {
    if (text.size() < 14) return false;
    int values[13];
    for (int i = 0; i < 12; ++i) {
        const char c = text[i];
        if (!ehDigito(c) && !ehMaiuscula(c)) return false;
        values[i] = c - '0';
    }
    if (!ehDigito(text[12]) || !ehDigito(text[13])) return false;
    values[12] = digitoVerificador(values, 12);
    const int d2 = digitoVerificador(values, 13);
    return text[12] - '0' == values[12] && text[13] - '0' == d2;
}

}  // namespace funcoes
