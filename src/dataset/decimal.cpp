#include "dataset/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace dataset {

namespace {

constexpr uint64_t kTen17 = 100000000000000000ULL;
constexpr uint64_t kTen18 = 1000000000000000000ULL;
constexpr int kSignificant = 18;

// The exact way for any magnitude: the library's correctly rounded decimal conversion.
SignificantDigits byTheLibrary(long double positive) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, positive, std::chars_format::scientific,
                                   kSignificant - 1);
    *res.ptr = '\0';
    SignificantDigits s;
    for (const char* c = buf; *c != 'e'; ++c) {
        if (*c != '.') s.digits = s.digits * 10 + static_cast<uint64_t>(*c - '0');
    }
    s.exponent = std::atoi(std::strchr(buf, 'e') + 1);
    return s;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 u128;  // GCC and Clang on 64-bit targets

// A normal positive value as m x 2^(e2 - 64) with the top bit of m set, as frexp and ldexp give
// it, read straight from the bits where long double is the x87 extended type (64-bit significand
// with its leading bit, 15-bit exponent): the two library calls cost more than the digits' whole
// arithmetic, and every price and total rounded goes through here. False elsewhere, or for a
// subnormal value, which then takes the library's way.
bool bitsOf(long double positive, uint64_t& m, int& e2) {
    if constexpr (std::endian::native == std::endian::little &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  sizeof(long double) >= 10) {
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &positive, sizeof bytes);
        uint64_t significand = 0;
        uint16_t signAndExponent = 0;
        std::memcpy(&significand, bytes, sizeof significand);
        std::memcpy(&signAndExponent, bytes + 8, sizeof signAndExponent);
        const int biased = signAndExponent & 0x7FFF;
        if (biased == 0 || biased == 0x7FFF || !(significand >> 63)) return false;
        m = significand;
        e2 = biased - 16382;
        return true;
    } else {
        return false;
    }
}

constexpr auto kFives = [] {
    std::array<uint64_t, 28> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();

// The same digits with integer arithmetic for the magnitudes prices and totals have (10^-10 up
// to 10^18), several times faster than the library: every price and total of a loaded quotation
// goes through here. The value is m x 2^e exactly; times 10^p it is m x 5^p x 2^(e+p), and
// m x 5^p fits in 128 bits for p up to 27, so the rounding is decided on exact integers.
bool byArithmetic(long double positive, SignificantDigits& out) {
    int e2 = 0;
    uint64_t m = 0;
    if (!bitsOf(positive, m, e2)) {
        const long double fraction = std::frexp(positive, &e2);  // [0.5, 1) x 2^e2
        m = static_cast<uint64_t>(std::ldexp(fraction, 64));
    }
    const int e = e2 - 64;
    // 2^(e2-1) <= value < 2^e2: this is the decimal exponent or one below it, and the loop
    // corrects it.
    int exponent = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398120));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int p = kSignificant - 1 - exponent;
        if (p < 0 || p > 27) return false;
        const u128 product = static_cast<u128>(m) * kFives[p];
        const int shift = -(e + p);  // the value times 10^p is product / 2^shift
        if (shift <= 0 || shift >= 127) return false;
        const u128 q = product >> shift;
        if (q >= kTen18) {
            ++exponent;
            continue;
        }
        if (q < kTen17) {
            --exponent;
            continue;
        }
        const u128 rest = product - (q << shift);
        const u128 half = static_cast<u128>(1) << (shift - 1);
        uint64_t digits = static_cast<uint64_t>(q);
        if (rest > half || (rest == half && (digits & 1))) ++digits;
        if (digits == kTen18) {
            digits = kTen17;
            ++exponent;
        }
        out = {digits, exponent};
        return true;
    }
    return false;
}
#else
// Without a 128-bit integer type the library does all the work.
bool byArithmetic(long double, SignificantDigits&) {
    return false;
}
#endif

// Adds one unit in the last place of a string of decimal digits, growing it on a carry out.
void increment(std::string& digits) {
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

SignificantDigits significantDigits(long double positive) {
    SignificantDigits s;
    if (byArithmetic(positive, s)) return s;
    return byTheLibrary(positive);
}

uint64_t powerOfTen(int n) {
    static constexpr auto kTens = [] {
        std::array<uint64_t, 20> p{};
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i)
            p[i] = p[i - 1] * 10;
        return p;
    }();
    return kTens[n];
}

bool FixedDigits::isZero() const {
    return integer.find_first_not_of('0') == std::string::npos &&
           fraction.find_first_not_of('0') == std::string::npos;
}

FixedDigits fixedDigits(long double value, int decimals) {
    std::string units;  // the rounded value times 10^decimals
    if (value == 0) {
        units = "0";
    } else {
        const SignificantDigits s = significantDigits(std::fabs(value));
        const std::string digits = std::to_string(s.digits);
        // Digit i weighs 10^(exponent - i); keep those down to 10^-decimals and round on the next.
        const int kept = s.exponent + decimals + 1;
        if (kept < 0) {
            units = "0";
        } else if (kept == 0) {
            units = digits[0] >= '5' ? "1" : "0";
        } else {
            units = digits.substr(0, std::min(kept, kSignificant));
            if (kept > kSignificant) units.append(kept - kSignificant, '0');
            if (kept < kSignificant && digits[kept] >= '5') increment(units);
        }
    }
    if (units.size() < static_cast<size_t>(decimals) + 1)
        units.insert(0, decimals + 1 - units.size(), '0');
    FixedDigits f;
    f.integer = units.substr(0, units.size() - decimals);
    f.fraction = units.substr(units.size() - decimals);
    const auto first = f.integer.find_first_not_of('0');
    f.integer = first == std::string::npos ? "0" : f.integer.substr(first);
    f.negative = std::signbit(value) && !f.isZero();
    return f;
}

std::string fixedText(long double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    const int d = std::clamp(decimals, 0, kMaxFixedDecimals);
    if (value != 0) {
        const SignificantDigits s = significantDigits(std::fabs(value));
        if (s.exponent >= kSignificant) {
            // Too many integer digits for fixed notation: the 18 digits in scientific notation.
            const std::string digits = std::to_string(s.digits);
            std::string text = std::signbit(value) ? "-" : "";
            text += digits[0];
            text += '.';
            text.append(digits, 1, std::string::npos);
            text += "e+" + std::to_string(s.exponent);
            return text;
        }
    }
    const FixedDigits f = fixedDigits(value, d);
    std::string text = f.negative ? "-" : "";
    text += f.integer;
    if (d > 0) text += '.' + f.fraction;
    return text;
}

}  // namespace dataset
