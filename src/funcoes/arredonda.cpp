#include "funcoes/arredonda.h"

#include <charconv>
#include <cmath>
#include <string>

#include "funcoes/decimal.h"

namespace funcoes {

long double Arredonda(uint8_t decimals, long double value) {
    if (!std::isfinite(value)) return value;
    const std::string text = TextoFixo(value, decimals);
    long double result = 0;
    // from_chars reads the text without the locale, so a decimal comma set by the desktop cannot
    // change the result. Only a value rounded up past the largest extended fails to read back.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), result);
    if (res.ec != std::errc()) return value;
    return result == 0 ? 0.0L : result;
}

}  // namespace funcoes
