#pragma once
// Rounding of computed prices and totals.

#include <cstdint>

namespace funcoes {

// Rounds `value` to `decimals` decimal places by writing it as fixed text (TextoFixo: 18
// significant digits first, half to even, then half away from zero at the last decimal) and
// reading that text back, so 0.125 gives 0.13 but 2.675, stored just below the half, gives 2.67.
// The result is the extended value nearest to the rounded decimal. A value with more than 18
// integer digits comes back rounded to 18 significant digits only. Infinities and not-a-number
// come back unchanged; a result of zero is always +0.
long double Arredonda(uint8_t decimals, long double value);

}  // namespace funcoes
