#include "funcoes/arredonda.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "dataset/decimal.h"
#include "funcoes/decimal.h"

namespace funcoes {
namespace {

constexpr uint64_t kDez17 = 100000000000000000ULL;

// Reads TextoFixo's text back. from_chars ignores the locale, so a decimal comma set by the
// desktop cannot change the result. Only a value rounded up past the largest extended fails.
long double pelaLeitura(uint8_t decimals, long double value) {
    const std::string text = TextoFixo(value, decimals);
    long double result = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), result);
    return res.ec == std::errc() ? result : value;
}

}  // namespace

long double Arredonda(uint8_t decimals, long double value) {
    if (!std::isfinite(value)) return value;
    if (value == 0) return 0.0L;
    const int d = std::min<int>(decimals, kMaxDecimais);
    const auto s = dataset::significantDigits(std::fabs(value));
    // Digits kept down to 10^-d; past 19 of them the integer below would overflow.
    const int kept = s.exponent + d + 1;
    if (s.exponent >= kMaxDecimais || kept > 19) {
        const long double result = pelaLeitura(decimals, value);
        return result == 0 ? 0.0L : result;
    }
    // The same cut as TextoFixo's, on the integer of the 18 digits: `unidades` is the rounded
    // value times 10^d, and one division of two exact numbers gives the nearest extended to
    // unidades / 10^d, as reading the text back would.
    uint64_t unidades = 0;
    if (kept == 0) {
        unidades = s.digits / kDez17 >= 5 ? 1 : 0;
    } else if (kept > 0 && kept < kMaxDecimais) {
        const uint64_t corte = dataset::powerOfTen(kMaxDecimais - kept);
        unidades = s.digits / corte;
        if (s.digits % corte >= corte / 2) ++unidades;  // the next digit is 5 or more
    } else if (kept >= kMaxDecimais) {
        unidades = s.digits * dataset::powerOfTen(kept - kMaxDecimais);
    }
    if (unidades == 0) return 0.0L;
    const long double result =
        static_cast<long double>(unidades) / static_cast<long double>(dataset::powerOfTen(d));
    return std::signbit(value) ? -result : result;
}

}  // namespace funcoes
