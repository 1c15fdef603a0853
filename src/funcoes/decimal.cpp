#include "funcoes/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace funcoes {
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

    // "d.ddddddddddddddddde+XX": 18 significant digits, correctly rounded, ties to even.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, kMaxDecimais - 1);
    const std::string sci(buf, res.ptr);
    const auto e = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const bool negative = std::signbit(value);

    if (exponent >= kMaxDecimais) return (negative ? "-" : "") + sci;

    std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);  // the 18 digits, no point
    const int d = std::min<int>(decimals, kMaxDecimais);
    // Digit i weighs 10^(exponent - i); keep those down to 10^-d and round on the next one.
    const int kept = exponent + d + 1;
    std::string units;  // the rounded value times 10^d
    if (kept < 0) {
        units = "0";
    } else if (kept == 0) {
        units = digits[0] >= '5' ? "1" : "0";
    } else {
        units = digits.substr(0, std::min<int>(kept, kMaxDecimais));
        if (kept > kMaxDecimais) units.append(kept - kMaxDecimais, '0');
        if (kept < kMaxDecimais && digits[kept] >= '5') incrementa(units);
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
