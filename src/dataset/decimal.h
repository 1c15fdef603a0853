#pragma once
// Decimal digits of a number the way the program rounds money: the value is first written with 18
// significant digits (the precision of the 80-bit extended type, half to even at the eighteenth),
// and that digit string is then cut to the wanted decimals, half away from zero. Prices and totals
// are rounded (Arredonda), shown (display formats), printed in words and compared through these
// digits, so all of them see the same ones.

#include <cstdint>
#include <string>

namespace dataset {

// A positive finite value with 18 significant digits: value ~ digits x 10^(exponent - 17), with
// digits in [10^17, 10^18).
struct SignificantDigits {
    uint64_t digits = 0;
    int exponent = 0;
};
SignificantDigits significantDigits(long double positive);

// 10^n for n in 0..19.
uint64_t powerOfTen(int n);

// The 18 significant digits of a finite value cut to `decimals`: integer digits without leading
// zeros ("0" at least; digits past the eighteenth are zeros), exactly `decimals` fraction digits,
// and the sign only when the rounded value is not zero.
struct FixedDigits {
    bool negative = false;
    std::string integer;
    std::string fraction;
    bool isZero() const;
};
FixedDigits fixedDigits(long double value, int decimals);

// The most decimals fixedText writes; a larger request is taken as this one.
inline constexpr int kMaxFixedDecimals = 18;

// Fixed-point text with exactly `decimals` digits after a '.' separator, no thousands separators,
// '-' in front of a negative value that does not round to zero. A value with more than 18 digits
// before the separator comes out in scientific notation with 18 significant digits
// ("1.23456789012345679e+20") instead. Not-a-number and infinities give "NAN", "INF", "-INF".
std::string fixedText(long double value, int decimals);

}  // namespace dataset
