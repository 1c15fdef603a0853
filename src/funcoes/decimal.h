#pragma once
// Decimal text of a number the way the program rounds money: the value is first written with 18
// significant digits (the precision of the 80-bit extended type), and that digit string is then
// cut to the wanted decimals. Prices and totals are rounded, printed in words and compared through
// this text, so all of them see the same digits.

#include <cstdint>
#include <string>

namespace funcoes {

// The most decimals a fixed text can carry; a larger request is treated as this one.
inline constexpr int kMaxDecimais = 18;

// Fixed-point text of `value` with exactly `decimals` digits after a '.' separator, no thousands
// separators, '-' in front of a negative value that does not round to zero. The value is first
// rounded to 18 significant digits (half to even at the eighteenth), then cut to `decimals`
// (half away from zero). A value with more than 18 digits before the separator comes out in
// scientific notation with 18 significant digits ("1.23456789012345679e+20") instead.
// Not-a-number and infinities give "NAN", "INF" and "-INF".
std::string TextoFixo(long double value, uint8_t decimals);

}  // namespace funcoes
