#pragma once
// TextoFixo: the decimal text through which prices and totals are rounded and printed in words.
// The digits come from the table engine's one decimal conversion (dataset/decimal.h), which the
// display formats use too.

#include <cstdint>
#include <string>

#include "dataset/decimal.h"

namespace funcoes {

// The most decimals a fixed text can carry; a larger request is treated as this one.
inline constexpr int kMaxDecimais = dataset::kMaxFixedDecimals;

// Fixed-point text of `value` with exactly `decimals` digits after a '.' separator, no thousands
// separators, '-' in front of a negative value that does not round to zero. The value is first
// rounded to 18 significant digits (half to even at the eighteenth), then cut to `decimals`
// (half away from zero). A value with more than 18 digits before the separator comes out in
// scientific notation with 18 significant digits ("1.23456789012345679e+20") instead.
// Not-a-number and infinities give "NAN", "INF" and "-INF".
inline std::string TextoFixo(long double value, uint8_t decimals) {
    return dataset::fixedText(value, decimals);
}

}  // namespace funcoes
