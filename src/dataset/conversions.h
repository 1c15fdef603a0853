#pragma once
// What a field stores when it is given a value, and the texts of a stored value: pure functions
// of the field's definition, so that every path into a table (a grid, an edit, a rule, the loader)
// converts alike. A value the field cannot hold (a date from 1e300, a number that is not one, an
// integer too wide for the field) is refused with a DatasetError in Portuguese, never stored half
// right.

#include <cstdint>
#include <string>
#include <string_view>

#include "dataset/schema.h"
#include "dataset/value.h"

namespace dataset {

// ---- into a field. `currentYear` completes short years of typed dates; 0 takes the clock's.
// Text typed or read in UTF-8. For fields that are not text, blanks alone are null.
Value fromText(const FieldDef& def, std::string_view utf8, int currentYear = 0);
// Text in the fields' single-byte code page (Windows-1252), as String and Memo fields keep it.
Value fromRawText(const FieldDef& def, std::string_view cp1252, int currentYear = 0);
Value fromInteger(const FieldDef& def, int64_t v);
Value fromFloat(const FieldDef& def, double v);
Value fromBoolean(const FieldDef& def, bool v);
Value fromDate(const FieldDef& def, int32_t dayCount);
Value fromTime(const FieldDef& def, int32_t msecs);
Value fromDateTime(const FieldDef& def, double days);
Value fromBytes(const FieldDef& def, std::string_view bytes);
// Any value, converted as the assignment of its kind would be; text values are taken as
// Windows-1252 bytes.
Value fromValue(const FieldDef& def, const Value& v, int currentYear = 0);

// ---- out of a field
// The value as plain text in UTF-8: numbers in their shortest form with a decimal comma, dates
// dd/mm/yyyy, date-times with the time when it is not midnight, "True"/"False"; "" for null.
std::string valueText(const FieldDef& def, const Value& v);
// The value as a grid shows it: numbers with the field's display format, the first line of a
// memo, "(BLOB)" and "(DATASET)" for what has no text.
std::string displayText(const FieldDef& def, const Value& v);
// The value as offered for editing: numbers without thousands separators, up to ten decimals.
std::string editText(const FieldDef& def, const Value& v);
// The value as a number; text must read as one. Null is 0.
int64_t integerOf(const FieldDef& def, const Value& v);
double floatOf(const FieldDef& def, const Value& v);

// An integer written in decimal, with blanks around and an optional sign.
bool parseInteger(std::string_view text, int64_t& out);

// Day counts of 1 January of year 1 and 31 December 9999: the dates a field can hold.
inline constexpr int32_t kFirstDay = -693593;
inline constexpr int32_t kLastDay = 2958465;

}  // namespace dataset
