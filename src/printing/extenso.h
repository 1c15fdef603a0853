#pragma once
// Amounts of money in Brazilian Portuguese words, as the written proposal states its total:
// 1234.56 is "um mil, duzentos e trinta e quatro reais e cinquenta e seis centavos".
// Standard library only, so the words can be checked without a display. Texts are UTF-8.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace printing {

// Raised when an amount cannot be written in words: negative amounts and not-a-number.
class ErroExtenso : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Text the report function gives for an amount it cannot write.
inline constexpr std::string_view kErroExtenso = "Erro ao gerar o extenso!";
// How the report designer lists the function, and the name scripts call it by.
inline constexpr std::string_view kNomeTavornelExtenso = "TavornelExtenso";
inline constexpr std::string_view kAssinaturaTavornelExtenso =
    "function TavornelExtenso(aValor: double): string;";

// An amount and its words. `Text` always matches `Value` and `Currency` as last set.
class TEvExtenso {
  public:
    // Currency names "real", "reais", "centavo", "centavos"; Value 0 and an empty Text.
    TEvExtenso();

    long double Value() const { return value_; }
    // Stores a different amount and writes its words into Text; an equal amount changes nothing.
    // Throws ErroExtenso for a negative amount or not-a-number, leaving Value and Text as they
    // were.
    void SetValue(long double value);

    const std::string& Text() const { return text_; }

    // Always four names: unit singular and plural, hundredth singular and plural.
    const std::vector<std::string>& Currency() const { return currency_; }
    // Copies the first names given, at most four, over the names in order (the others keep
    // theirs), then writes Text again.
    void SetCurrency(const std::vector<std::string>& names);

    // The words for `value` with this component's currency names.
    std::string GetExtenso(double value) const;

    // The words for `value` with the names given. Empty for 0, for amounts of 10^12 or more
    // (also once rounded to the cent) and for amounts below half a cent. Throws ErroExtenso for
    // negative amounts and not-a-number.
    std::string GetExtensoFmt(double value, std::string_view unit, std::string_view units,
                              std::string_view frac, std::string_view fracs) const;

  private:
    // One group of three digits in words, followed by the singular or plural scale word.
    static std::string GetExtensoCentena(std::string_view group, std::string_view singular,
                                         std::string_view plural);

    long double value_ = 0;
    std::string text_;
    std::vector<std::string> currency_;
};

// The report scripts' function: the words for `aValor` with the default currency names, or
// kErroExtenso when the amount cannot be written. Never throws.
std::string TavornelExtenso(double aValor);

}  // namespace printing
