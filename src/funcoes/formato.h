#pragma once
// Display formats of the quotation's numbers, always Brazilian ('.' for thousands, ',' for
// decimals) whatever the desktop's locale.

#include <string>
#include <string_view>

namespace funcoes {

// Unit prices, totals and estimates: two to five decimals.
inline constexpr std::string_view kFormatoValor = "#,0.00###;-#,0.00###";
// Quantities: up to five decimals, none when whole.
inline constexpr std::string_view kFormatoQuantidade = "#,0.#####;-#,0.#####";
// Percentages: up to two decimals.
inline constexpr std::string_view kFormatoPercentual = "#,0.##;-#,0.##";
// The lot-item total under the lot window's grid.
inline constexpr std::string_view kFormatoTotalLote = "#,0.00";
// Money in the window header: "R$ 1.021,00".
inline constexpr std::string_view kFormatoMoeda = "R$ #,##0.00";

// Formats `value` with a display pattern ("#,0.00###", "R$ #,##0.00", two sections with ';').
// The shown digits are rounded as the program rounds money: 18 significant digits, then half away
// from zero at the last decimal of the pattern (0.125 shows "0,13", 2.675 shows "2,67").
std::string FormatFloat(std::string_view pattern, double value);

// "R$ #,##0.00": FormataMoeda(1021) is "R$ 1.021,00", a negative amount "-R$ 5,00".
std::string FormataMoeda(double value);

}  // namespace funcoes
