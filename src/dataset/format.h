#pragma once
// Brazilian display of numbers and dates whatever the system locale: "#,0.00###" patterns with
// '.' for thousands and ',' for decimals, "R$ #,##0.00", dates dd/mm/yyyy.

#include <string>
#include <string_view>

#include "dataset/datetext.h"  // IWYU pragma: export (formatDate, formatTime)
#include "dataset/value.h"

namespace dataset {

// Formats v with a display pattern of the kind the tables use: "#,0.00###", "#,0.#####",
// "#,0.##", "#,0.00", "R$ #,##0.00", with an optional second section after ';' for negatives.
// An empty pattern gives the shortest plain text (decimal comma, no thousands separators).
// Not-a-number and infinities give no text at all.
std::string formatFloat(std::string_view pattern, double v);
// Parses a number typed by a person: decimal comma or point, optional thousands dots.
bool parseNumber(std::string_view text, double& out);

}  // namespace dataset
