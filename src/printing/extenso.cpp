/*
 * Writes amounts of money in Portuguese words with configurable currency names. GetExtensoFmt
 * splits the value into four groups of three integer digits plus the cents, words each group with
 * GetExtensoCentena, and joins them. TEvExtenso keeps the text for its last value and currency
 * names. TavornelExtenso wraps this in one call that returns kErroExtenso on any exception.
 */
#include "printing/extenso.h"

#include <array>
#include <cmath>

#include "funcoes/decimal.h"

namespace printing {
namespace {

using Words = std::array<std::string_view, 10>;

constexpr Words kUnidades = {"",      "um",   "dois", "três", "quatro",
                             "cinco", "seis", "sete", "oito", "nove"};
constexpr Words kDezenas = {"",          "dez",      "vinte",   "trinta",  "quarenta",
                            "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
constexpr Words kCentenas = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                             "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
constexpr Words kDez = {"",       "onze",      "doze",      "treze",   "quatorze",
                        "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};

// Reads ASCII digits as a number, for example "234" as 234.
long long valor(std::string_view digits) {
    long long n = 0;
    for (const char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// The scale joins: a comma, except that " e " comes before a last part below one hundred or a
// whole number of hundreds.
std::string_view juncao(long long parte) {
    // For example, 234 takes ", " while 200 and 34 take " e ".
    return parte >= 100 && parte % 100 != 0 ? ", " : " e ";
}

}  // namespace

TEvExtenso::TEvExtenso() : currency_{"real", "reais", "centavo", "centavos"} {}

void TEvExtenso::SetValue(long double value) {
    // Setting the same value again does not recompute. The text is built before any member is set,
    // so a value that makes GetExtenso throw leaves the old value and text in place.
    if (value == value_) return;
    std::string text = GetExtenso(static_cast<double>(value));
    value_ = value;
    text_ = std::move(text);
}

void TEvExtenso::SetCurrency(const std::vector<std::string>& names) {
    // The names come in this order: singular unit, plural unit, singular fraction, plural
    // fraction. Extra names are ignored and missing ones keep their current name; the text is then
    // rebuilt.
    for (size_t i = 0; i < names.size() && i < currency_.size(); ++i)
        currency_[i] = names[i];
    text_ = GetExtenso(static_cast<double>(value_));
}

std::string TEvExtenso::GetExtenso(double value) const {
    return GetExtensoFmt(value, currency_[0], currency_[1], currency_[2], currency_[3]);
}

std::string TEvExtenso::GetExtensoCentena(std::string_view group, std::string_view singular,
                                          std::string_view plural) {
    // Reads exactly three digits. For example, 100 gives "cem", 110 gives "cento e dez", 115 gives
    // "cento e quinze", and 000 gives empty text with no scale word.
    const long long n = valor(group);
    if (n == 0) return {};
    const int d1 = group[0] - '0', d2 = group[1] - '0', d3 = group[2] - '0';
    std::string out(n == 100 ? "cem" : kCentenas[d1]);
    // Only 11 to 19 use kDez; 10 is "dez" from kDezenas.
    const bool teen = d2 == 1 && d3 != 0;
    const std::string_view tens = teen ? kDez[d3] : kDezenas[d2];
    const std::string_view units = teen ? std::string_view{} : kUnidades[d3];
    if (!out.empty() && !tens.empty()) out += " e ";
    out += tens;
    if (!out.empty() && !units.empty()) out += " e ";
    out += units;
    // The scale is singular only for a group of exactly 1: "um milhão" but "dois milhões".
    out += n == 1 ? singular : plural;
    return out;
}

std::string TEvExtenso::GetExtensoFmt(double value, std::string_view unit, std::string_view units,
                                      std::string_view frac, std::string_view fracs) const {
    // Zero or 10^12 and above give empty text. NaN fails value > 0 and so throws.
    if (value == 0 || value >= 1e12) return {};
    // A negative amount has no words: it would put its minus sign among the digits.
    if (!(value > 0)) {
        throw ErroExtenso("Não é possível escrever por extenso o valor " +
                          funcoes::TextoFixo(value, 2));
    }
    // Twelve integer digits and two decimals, rounded to the cent as the figures are printed.
    const std::string fixed = funcoes::TextoFixo(value, 2);
    if (fixed.size() > 15) return {};  // rounded up to 10^12
    // The number is padded to 15 characters: positions 0 to 11 are integer digits, 12 is the
    // separator, and 13 to 14 are the cents. gc turns the cents into a three-digit group.
    const std::string s = std::string(15 - fixed.size(), '0') + fixed;
    const std::string_view all(s);
    const std::string_view g1 = all.substr(0, 3), g2 = all.substr(3, 3), g3 = all.substr(6, 3),
                           g4 = all.substr(9, 3);
    const std::string gc = "0" + s.substr(13, 2);
    const long long milhoes = valor(g2), milhares = valor(g3), centenas = valor(g4);

    const std::string w1 = GetExtensoCentena(g1, " bilhão", " bilhões");
    const std::string w2 = GetExtensoCentena(g2, " milhão", " milhões");
    const std::string w3 = GetExtensoCentena(g3, " mil", " mil");
    const std::string w4 = GetExtensoCentena(g4, "", "");
    const std::string w5 = GetExtensoCentena(gc, " " + std::string(frac), " " + std::string(fracs));

    std::string r = w1;
    // Between billions and millions the joiner is a comma, except " e " when the millions are
    // below 100 or whole hundreds and nothing follows them.
    if (!r.empty() && !w2.empty()) {
        if (milhoes >= 100 && milhoes % 100 != 0)
            r += ", ";
        else
            r += w3.empty() && w4.empty() ? " e " : ", ";
    }
    r += w2;
    // When nothing follows the millions or billions, " de" is added, so 2000000 reads "dois
    // milhões de reais". For 1234.5, r becomes "um mil, duzentos e trinta e quatro".
    if (!r.empty()) {
        if (w3.empty() && w4.empty())
            r += " de";
        else if (milhares != 0 && centenas != 0)
            r += ", ";
        else if (!w3.empty())
            r += juncao(milhares);
    }
    r += w3;
    if (!r.empty() && !w4.empty()) r += juncao(centenas);
    r += w4;
    // The unit word follows the whole reais as written, so 1.999 reads "dois reais" and 0.999
    // "um real", never "dois real" or a bare "um".
    const long long inteiro = valor(all.substr(0, 12));
    if (inteiro >= 2)
        r.append(" ").append(units);
    else if (inteiro == 1)
        r.append(" ").append(unit);
    // The cents join with " e ", so 1234.5 ends "... reais e cinquenta centavos". With no whole
    // reais, 0.5 reads just "cinquenta centavos".
    if (!r.empty() && !w5.empty()) r += " e ";
    r += w5;
    return r;
}

std::string TavornelExtenso(double aValor) {
    try {
        // A fresh object is used on each call, so the words always use the default currency, reais
        // and centavos.
        TEvExtenso extenso;
        extenso.SetValue(aValor);
        return extenso.Text();
    } catch (...) {
        return std::string(kErroExtenso);
    }
}

}  // namespace printing
