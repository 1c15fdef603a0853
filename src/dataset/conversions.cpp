/*
 * Turns inputs of every kind into the Value that a field of the given FieldDef stores, and turns
 * stored values back into text. fromValue dispatches on the value's kind to a from-function, and
 * each from-function dispatches on the field type. When a kind has no direct form for a field, it
 * falls back to another from-function: text goes through fromText, booleans through fromInteger,
 * and times and date-times through fromFloat. String and Memo values are kept as Windows-1252
 * bytes and wide fields as UTF-8, so every crossing between them converts. Every refusal goes
 * through refuse, which throws a DatasetError naming the value and the field.
 */
#include "dataset/conversions.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "dataset/codepage.h"
#include "dataset/datetext.h"
#include "dataset/format.h"
#include "dataset/strings.h"
#include "dataset/table.h"
#include "dataset/table_p.h"

namespace dataset {

namespace {

// A number as the messages show it, also when it is none.
std::string shown(double v) {
    // Non-finite values get fixed words; finite ones go through formatFloat with an empty format.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinito" : "Infinito";
    return formatFloat("", v);
}

[[noreturn]] void refuse(const FieldDef& def, std::string_view value, const char* what) {
    // Message form: 'value' não é <what> (campo <name>). It always throws.
    throw DatasetError("'" + std::string(value) + "' não é " + what + " (campo " + def.name + ")");
}

[[noreturn]] void refuseNested(const FieldDef& def) {
    throw DatasetError("O campo " + def.name + " é uma tabela e não recebe um valor");
}

bool isText(FieldType t) {
    return isTextType(t);
}

// The range of an integer field of `size` bytes.
bool fitsInteger(const FieldDef& def, int64_t v) {
    // A size of 0 counts as 4 bytes. For size 2, an Integer holds -32768..32767 and an Unsigned
    // holds 0..65535.
    const int size = def.size == 0 ? 4 : def.size;
    // Eight bytes fill int64_t entirely, and shifting 1 by 64 bits would be undefined, so this
    // case returns before any shift.
    if (size >= 8) return def.type == FieldType::Integer || v >= 0;
    const int bits = size * 8;
    if (def.type == FieldType::Unsigned) return v >= 0 && v < (int64_t{1} << bits);
    const int64_t limit = int64_t{1} << (bits - 1);
    return v >= -limit && v < limit;
}

// `shown` makes the text a refusal shows of the value: only for a refused value, since a load
// converts every value of the file.
template <typename Shown>
Value integerValue(const FieldDef& def, int64_t v, const Shown& shown) {
    // The shown lambda is called only when refusing, so a successful conversion builds no text.
    if (!fitsInteger(def, v)) refuse(def, shown(), "um número inteiro que caiba no campo");
    return Value::integer(v);
}

template <typename Shown>
Value dateValue(const FieldDef& def, int64_t day, const Shown& shown) {
    if (day < kFirstDay || day > kLastDay) refuse(def, shown(), "uma data válida");
    return Value::date(static_cast<int32_t>(day));
}

// A day count with its time of day as the fraction.
Value dateTimeValue(const FieldDef& def, double days) {
    // NaN fails every comparison, so without the finiteness test it would pass the range checks.
    if (!std::isfinite(days) || std::floor(days) < kFirstDay || std::floor(days) > kLastDay)
        refuse(def, shown(days), "uma data e hora válida");
    return Value::dateTime(days);
}

// The time of day of a day count with its time as the fraction.
int32_t timeOfDay(double days) {
    // The fraction is taken after flooring, so -0.25 days has fraction 0.75. A fraction rounding
    // up to a whole day folds back to 0 through the modulo.
    const double ms = std::round((days - std::floor(days)) * kMsecsPerDay);
    return static_cast<int32_t>(static_cast<int64_t>(ms) % kMsecsPerDay);
}

// "dd/mm/yyyy hh:mm:ss", the time left out at midnight.
std::string dateTimeText(double v) {
    const double day = std::floor(v);
    const int32_t ms = timeOfDay(v);
    std::string s = formatDate(static_cast<int32_t>(day));
    if (ms != 0) s += " " + formatTime(ms);
    return s;
}

}  // namespace

bool parseInteger(std::string_view text, int64_t& out) {
    text = trim(text);
    // std::from_chars accepts a leading '-' but not '+', so one '+' is removed here; a lone "+"
    // leaves empty text and fails.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed, and an out-of-range value sets ec, so "12a" and 20-digit
    // numbers both fail.
    return !text.empty() && ec == std::errc() && p == text.data() + text.size();
}

Value fromRawText(const FieldDef& def, std::string_view cp1252, int currentYear) {
    switch (def.type) {
        case FieldType::String:
            if (cp1252.empty()) return Value();
            // Windows-1252 has one byte per character, so cutting at def.size bytes keeps def.size
            // characters; shorter text is kept whole.
            return Value::text(cp1252.substr(0, static_cast<size_t>(def.size)));
        case FieldType::Memo:
            if (cp1252.empty()) return Value();
            return Value::text(cp1252);
        case FieldType::Blob:
        case FieldType::Opaque:
            return fromBytes(def, cp1252);
        default:
            // fromText converts String and Memo back to Windows-1252 and returns through the
            // String and Memo cases above, so the two functions do not recurse further.
            return fromText(def, cp1252ToUtf8(cp1252), currentYear);
    }
}

Value fromText(const FieldDef& def, std::string_view utf8, int currentYear) {
    const FieldType t = def.type;
    // Text fields are null only when empty, so spaces are kept. Other fields are null when blank
    // after trimming. Byte and nested fields skip this, so a nested field is refused even when
    // blank.
    if (t != FieldType::Blob && t != FieldType::Opaque && t != FieldType::Nested &&
        (isText(t) ? utf8.empty() : trim(utf8).empty()))
        return Value();
    switch (t) {
        case FieldType::String:
        case FieldType::Memo:
            // Plain ASCII reads the same in both: no converted copy to make.
            return isAscii(utf8) ? fromRawText(def, utf8) : fromRawText(def, utf8ToCp1252(utf8));
        case FieldType::WideString:
            // WideString is cut by characters rather than bytes, so a multibyte character is never
            // split.
            return Value::text(utf8Prefix(utf8, static_cast<size_t>(def.size)));
        case FieldType::WideMemo:
            return Value::text(utf8);
        case FieldType::Blob:
        case FieldType::Opaque:
            return fromBytes(def, utf8);
        case FieldType::Integer:
        case FieldType::Unsigned: {
            int64_t v = 0;
            if (!parseInteger(utf8, v)) refuse(def, utf8, "um número inteiro válido");
            return integerValue(def, v, [utf8] { return std::string(utf8); });
        }
        case FieldType::Float: {
            double v = 0;
            if (!parseNumber(utf8, v)) refuse(def, utf8, "um valor numérico válido");
            return Value::floating(v);
        }
        case FieldType::Boolean: {
            // Only these words are accepted after trimming and upper-casing; refuse never returns,
            // so there is no fall-through into Date.
            const std::string s = upperAscii(trim(utf8));
            if (s == "TRUE" || s == "S" || s == "SIM" || s == "1") return Value::boolean(true);
            if (s == "FALSE" || s == "N" || s == "NAO" || s == "NÃO" || s == "0")
                return Value::boolean(false);
            refuse(def, utf8, "um valor lógico válido");
        }
        case FieldType::Date: {
            int32_t d = 0;
            // A currentYear of 0 takes the clock's year to complete short typed years.
            if (!parseDate(utf8, currentYear ? currentYear : dataset::currentYear(), d))
                refuse(def, utf8, "uma data válida");
            return Value::date(d);
        }
        case FieldType::Time: {
            int32_t ms = 0;
            if (!parseTime(utf8, ms)) refuse(def, utf8, "uma hora válida");
            return Value::time(ms);
        }
        case FieldType::DateTime: {
            const std::string_view s = trim(utf8);
            // The date is what comes before the first space and the time what follows it; with no
            // space, the time stays 0, which is midnight.
            const size_t space = s.find(' ');
            int32_t d = 0, ms = 0;
            if (!parseDate(s.substr(0, space), currentYear ? currentYear : dataset::currentYear(),
                           d) ||
                (space != std::string_view::npos && !parseTime(s.substr(space + 1), ms)))
                refuse(def, utf8, "uma data e hora válida");
            // The time becomes a fraction of a day, so noon adds 0.5 to the day count.
            return Value::dateTime(d + static_cast<double>(ms) / kMsecsPerDay);
        }
        case FieldType::Nested:
            refuseNested(def);
    }
    return Value();
}

Value fromInteger(const FieldDef& def, int64_t v) {
    switch (def.type) {
        case FieldType::Integer:
        case FieldType::Unsigned:
            return integerValue(def, v, [v] { return std::to_string(v); });
        case FieldType::Float:
            return Value::floating(static_cast<double>(v));
        case FieldType::Boolean:
            return Value::boolean(v != 0);
        case FieldType::Date:
            // An integer given to a Date field is a day count, checked against
            // kFirstDay..kLastDay.
            return dateValue(def, v, [v] { return std::to_string(v); });
        case FieldType::Time:
            if (v < 0 || v >= kMsecsPerDay) refuse(def, std::to_string(v), "uma hora válida");
            return Value::time(static_cast<int32_t>(v));
        case FieldType::DateTime:
            return dateTimeValue(def, static_cast<double>(v));
        case FieldType::Nested:
            refuseNested(def);
        default:
            // Other fields receive the decimal text, so a String field stores "42".
            return fromText(def, std::to_string(v));
    }
}

Value fromFloat(const FieldDef& def, double v) {
    // Nested is checked before finiteness, so a NaN sent to a nested field still gets the nested
    // message.
    if (def.type == FieldType::Nested) refuseNested(def);
    if (!std::isfinite(v)) refuse(def, shown(v), "um valor numérico válido");
    switch (def.type) {
        case FieldType::Float:
            return Value::floating(v);
        case FieldType::Integer:
        case FieldType::Unsigned: {
            const double r = std::round(v);
            // Rounding is half away from zero, so 2.5 gives 3 and -2.5 gives -3. The ±9.2e18 bound
            // keeps the cast inside int64_t.
            if (!(r >= -9.2e18 && r <= 9.2e18)) refuse(def, shown(v), "um número inteiro válido");
            return integerValue(def, static_cast<int64_t>(r), [v] { return shown(v); });
        }
        case FieldType::Boolean:
            return Value::boolean(v != 0);
        case FieldType::Date: {
            // The day is floored, so 3.9 gives day 3.
            const double day = std::floor(v);
            if (!(day >= kFirstDay && day <= kLastDay)) refuse(def, shown(v), "uma data válida");
            return Value::date(static_cast<int32_t>(day));
        }
        case FieldType::Time:
            return Value::time(timeOfDay(v));
        case FieldType::DateTime:
            return dateTimeValue(def, v);
        default:
            return fromText(def, formatFloat("", v));
    }
}

Value fromBoolean(const FieldDef& def, bool v) {
    if (def.type == FieldType::Boolean) return Value::boolean(v);
    // Text fields get "True" or "False"; other fields get 1 or 0 through fromInteger.
    if (isText(def.type)) return fromText(def, v ? "True" : "False");
    return fromInteger(def, v ? 1 : 0);
}

Value fromDate(const FieldDef& def, int32_t dayCount) {
    switch (def.type) {
        case FieldType::Date:
            return dateValue(def, dayCount, [dayCount] { return std::to_string(dayCount); });
        case FieldType::DateTime:
            return dateTimeValue(def, dayCount);
        default:
            if (isText(def.type)) {
                // The range is checked before formatting, so an out-of-range day is refused rather
                // than turned into blank text.
                if (dayCount < kFirstDay || dayCount > kLastDay)
                    refuse(def, std::to_string(dayCount), "uma data válida");
                return fromText(def, formatDate(dayCount));
            }
            return fromInteger(def, dayCount);
    }
}

Value fromTime(const FieldDef& def, int32_t msecs) {
    switch (def.type) {
        case FieldType::Time:
            // Going through fromInteger reuses its range check of 0 up to kMsecsPerDay.
            return fromInteger(def, msecs);
        case FieldType::DateTime:
            return dateTimeValue(def, static_cast<double>(msecs) / kMsecsPerDay);
        default:
            if (isText(def.type)) return fromText(def, formatTime(msecs));
            // Other fields get the fraction of a day, so an Integer field rounds a time of 0.75
            // days to 1.
            return fromFloat(def, static_cast<double>(msecs) / kMsecsPerDay);
    }
}

Value fromDateTime(const FieldDef& def, double days) {
    switch (def.type) {
        case FieldType::DateTime:
            return dateTimeValue(def, days);
        case FieldType::Date:
            return fromFloat(def, days);
        case FieldType::Time:
            if (!std::isfinite(days)) refuse(def, shown(days), "uma hora válida");
            return Value::time(timeOfDay(days));
        default:
            // Non-date fields take the day count as a number, including text fields, which get its
            // number text.
            return fromFloat(def, days);
    }
}

Value fromBytes(const FieldDef& def, std::string_view bytes) {
    if (def.type == FieldType::Blob || def.type == FieldType::Opaque)
        return bytes.empty() ? Value() : Value::bytes(bytes);
    return fromRawText(def, bytes);
}

Value fromValue(const FieldDef& def, const Value& v, int currentYear) {
    switch (v.kind()) {
        case ValueKind::Null:
            if (def.type == FieldType::Nested) refuseNested(def);
            return Value();
        case ValueKind::Int:
            return fromInteger(def, v.asInt());
        case ValueKind::Float:
            return fromFloat(def, v.asFloat());
        case ValueKind::Bool:
            return fromBoolean(def, v.asBool());
        case ValueKind::Date:
            return fromDate(def, v.asDate());
        case ValueKind::Time:
            return fromTime(def, v.asTime());
        case ValueKind::DateTime:
            return fromDateTime(def, v.asDateTime());
        case ValueKind::Text:
            // Text values are Windows-1252 bytes, so wide fields need them in UTF-8 first.
            if (def.type == FieldType::WideString || def.type == FieldType::WideMemo)
                return fromText(def, cp1252ToUtf8(v.asBytes()), currentYear);
            return fromRawText(def, v.asBytes(), currentYear);
        case ValueKind::Bytes:
            return fromBytes(def, v.asBytes());
        case ValueKind::Nested:
            refuseNested(def);
    }
    return Value();
}

std::string valueText(const FieldDef& def, const Value& v) {
    switch (v.kind()) {
        case ValueKind::Null:
            return {};
        case ValueKind::Int:
            return std::to_string(v.asInt());
        case ValueKind::Float:
            return formatFloat("", v.asFloat());
        case ValueKind::Bool:
            return v.asBool() ? "True" : "False";
        case ValueKind::Date:
            return formatDate(v.asDate());
        case ValueKind::Time:
            return formatTime(v.asTime());
        case ValueKind::DateTime:
            return dateTimeText(v.asDateTime());
        case ValueKind::Text:
            if (def.type == FieldType::WideString || def.type == FieldType::WideMemo)
                return std::string(v.asBytes());
            // String and Memo values are stored as Windows-1252 and come out in UTF-8; wide fields
            // already store UTF-8.
            return cp1252ToUtf8(v.asBytes());
        case ValueKind::Bytes:
            return std::string(v.asBytes());
        case ValueKind::Nested:
            return "(DataSet)";
    }
    return {};
}

std::string displayText(const FieldDef& def, const Value& v) {
    switch (v.kind()) {
        case ValueKind::Int:
            if (def.displayFormat.empty()) return std::to_string(v.asInt());
            // An integer with a display format is formatted as a double.
            return formatFloat(def.displayFormat, static_cast<double>(v.asInt()));
        case ValueKind::Float:
            return formatFloat(def.displayFormat, v.asFloat());
        case ValueKind::Text: {
            // A memo shows its first line.
            std::string s = valueText(def, v);
            const size_t nl = s.find('\n');
            // A preceding '\r' is also cut: "ab\r\ncd" has nl = 3 and s[2] == '\r', so the result
            // is "ab".
            if (nl != std::string::npos) s.resize(nl > 0 && s[nl - 1] == '\r' ? nl - 1 : nl);
            return s;
        }
        case ValueKind::Bytes:
            return "(BLOB)";
        case ValueKind::Nested:
            return "(DATASET)";
        default:
            return valueText(def, v);
    }
}

std::string editText(const FieldDef& def, const Value& v) {
    if (v.kind() == ValueKind::Int) return std::to_string(v.asInt());
    if (v.kind() != ValueKind::Float) return displayText(def, v);
    const double x = v.asFloat();
    if (!std::isfinite(x)) return {};
    // The buffer is large, because "%.10f" prints every integer digit of a value near 1e308.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.10f", x);
    std::string s = buf;
    // 2.5 prints "2.5000000000" and becomes "2.5", then "2,5". 3.0 ends as "3." and becomes "3".
    // The digit before the point keeps the text from ever becoming empty.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    for (char& c : s) {
        if (c == '.') c = ',';
    }
    // A tiny negative value prints as "-0.0000000000" and strips to "-0", which is shown as "0".
    return s == "-0" ? "0" : s;
}

int64_t integerOf(const FieldDef& def, const Value& v) {
    switch (v.kind()) {
        case ValueKind::Float:
        case ValueKind::DateTime: {
            // Rounding and bounds are the same as in fromFloat's integer case.
            const double r = std::round(v.asFloat());
            if (!(r >= -9.2e18 && r <= 9.2e18))
                refuse(def, shown(v.asFloat()), "um número inteiro válido");
            return static_cast<int64_t>(r);
        }
        case ValueKind::Int:
        case ValueKind::Bool:
        case ValueKind::Date:
        case ValueKind::Time:
            return v.asInt();
        case ValueKind::Text: {
            int64_t r = 0;
            // The text is read in its UTF-8 form, so " +12 " gives 12.
            const std::string text = valueText(def, v);
            if (!parseInteger(text, r)) refuse(def, text, "um número inteiro válido");
            return r;
        }
        default:
            // Null, bytes and nested values give 0.
            return 0;
    }
}

double floatOf(const FieldDef& def, const Value& v) {
    // A time becomes its fraction of a day, matching fromTime's conversion to numbers.
    if (v.kind() == ValueKind::Time) return static_cast<double>(v.asTime()) / kMsecsPerDay;
    if (v.kind() != ValueKind::Text) return numberOf(v);
    double r = 0;
    const std::string text = valueText(def, v);
    if (!parseNumber(text, r)) refuse(def, text, "um valor numérico válido");
    return r;
}

}  // namespace dataset
