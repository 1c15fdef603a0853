#include "funcoes/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "funcoes/decimal_p.h"

namespace funcoes {
namespace detail {
namespace {

// The exact way for any magnitude: the library's correctly rounded decimal conversion.
Significativos pelaBiblioteca(long double positivo) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, positivo, std::chars_format::scientific,
                                   kMaxDecimais - 1);
    *res.ptr = '\0';
    Significativos s;
    for (const char* c = buf; *c != 'e'; ++c) {
        if (*c != '.') s.digitos = s.digitos * 10 + static_cast<uint64_t>(*c - '0');
    }
    s.expoente = std::atoi(std::strchr(buf, 'e') + 1);
    return s;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 u128;  // GCC and Clang on 64-bit targets

constexpr auto kCinco = [] {
    std::array<uint64_t, 28> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();

// The same digits with integer arithmetic for the magnitudes prices and totals have (10^-10 up
// to 10^18), several times faster than the library: every price and total of a loaded
// quotation goes through here. The value is m x 2^e exactly; times 10^p it is m x 5^p x 2^(e+p),
// and m x 5^p fits in 128 bits for p up to 27, so the rounding is decided on exact integers.
bool pelaAritmetica(long double positivo, Significativos& out) {
    int e2 = 0;
    const long double fracao = std::frexp(positivo, &e2);  // [0.5, 1) x 2^e2
    const auto m = static_cast<uint64_t>(std::ldexp(fracao, 64));
    const int e = e2 - 64;
    // 2^(e2-1) <= value < 2^e2: this is the decimal exponent or one below it, and the loop
    // corrects it.
    int expoente = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398120));
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        const int p = 17 - expoente;
        if (p < 0 || p > 27) return false;
        const u128 produto = static_cast<u128>(m) * kCinco[p];
        const int desloca = -(e + p);  // the value times 10^p is produto / 2^desloca
        if (desloca <= 0 || desloca >= 127) return false;
        const u128 q = produto >> desloca;
        if (q >= kDez18) {
            ++expoente;
            continue;
        }
        if (q < kDez17) {
            --expoente;
            continue;
        }
        const u128 resto = produto - (q << desloca);
        const u128 meio = static_cast<u128>(1) << (desloca - 1);
        uint64_t digitos = static_cast<uint64_t>(q);
        if (resto > meio || (resto == meio && (digitos & 1))) ++digitos;
        if (digitos == kDez18) {
            digitos = kDez17;
            ++expoente;
        }
        out = {digitos, expoente};
        return true;
    }
    return false;
}
#else
// Without a 128-bit integer type the library does all the work.
bool pelaAritmetica(long double, Significativos&) {
    return false;
}
#endif

}  // namespace

Significativos significativos(long double positivo) {
    Significativos s;
    if (pelaAritmetica(positivo, s)) return s;
    return pelaBiblioteca(positivo);
}

uint64_t potenciaDez(int n) {
    static constexpr auto kDez = [] {
        std::array<uint64_t, 20> p{};
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i)
            p[i] = p[i - 1] * 10;
        return p;
    }();
    return kDez[n];
}

}  // namespace detail

namespace {

// Adds one unit in the last place of a string of decimal digits, growing it on a carry out.
void incrementa(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

std::string TextoFixo(long double value, uint8_t decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

    const bool negative = std::signbit(value);
    const int d = std::min<int>(decimals, kMaxDecimais);
    std::string units;  // the rounded value times 10^d
    if (value == 0) {
        units = "0";
    } else {
        const auto s = detail::significativos(std::fabs(value));
        const std::string digits = std::to_string(s.digitos);
        if (s.expoente >= kMaxDecimais) {
            // Too many integer digits for fixed notation: the 18 digits in scientific notation.
            std::string text = negative ? "-" : "";
            text += digits[0];
            text += '.';
            text.append(digits, 1, std::string::npos);
            text += "e+" + std::to_string(s.expoente);
            return text;
        }
        // Digit i weighs 10^(expoente - i); keep those down to 10^-d and round on the next one.
        const int kept = s.expoente + d + 1;
        if (kept < 0) {
            units = "0";
        } else if (kept == 0) {
            units = digits[0] >= '5' ? "1" : "0";
        } else {
            units = digits.substr(0, std::min<int>(kept, kMaxDecimais));
            if (kept > kMaxDecimais) units.append(kept - kMaxDecimais, '0');
            if (kept < kMaxDecimais && digits[kept] >= '5') incrementa(units);
        }
    }
    if (units.size() < static_cast<size_t>(d) + 1) units.insert(0, d + 1 - units.size(), '0');

    const bool zero = units.find_first_not_of('0') == std::string::npos;
    std::string text = negative && !zero ? "-" : "";
    text.append(units, 0, units.size() - d);
    if (d > 0) {
        text += '.';
        text.append(units, units.size() - d, d);
    }
    return text;
}

}  // namespace funcoes
