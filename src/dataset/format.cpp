#include "dataset/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dataset/datetime.h"
#include "dataset/decimal.h"

namespace dataset {
namespace {

// A finite value as significant decimal digits: |v| = d1.d2d3... x 10^exponent.
struct Digits {
    bool negative = false;
    std::string digits;  // no leading zero unless the value is zero
    int exponent = 0;
};

// The shortest display keeps 15 digits, as the platform's FloatToStr does; the library converts
// exactly, ties to even.
Digits generalDigits(double v, int count) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v),
                                   std::chars_format::scientific, count - 1);
    *res.ptr = '\0';
    const std::string_view sci(buf, res.ptr - buf);
    const auto e = sci.find('e');
    Digits d;
    d.negative = std::signbit(v);
    d.exponent = std::atoi(buf + e + 1);
    d.digits.assign(sci.substr(0, 1));
    if (e > 2) d.digits.append(sci.substr(2, e - 2));
    return d;
}

// One section of a pattern: literal text around a number with these placeholders.
struct Section {
    std::string prefix, suffix;
    bool hasDigits = false;
    bool thousands = false;
    int minInteger = 0;   // placeholders from the first '0' up to the decimal point
    int minFraction = 0;  // up to the last '0' after the point
    int maxFraction = 0;  // every placeholder after the point
};

// Patterns follow the platform's FormatFloat: '0' and '#' digit placeholders, the first '.' is
// the decimal point, ',' among the integer placeholders asks for thousands separators, text in
// quotes and any other character is copied. Literal text between placeholders is written after
// the number; scientific notation is not offered.
Section parseSection(std::string_view text) {
    Section s;
    bool afterPoint = false, seenZero = false;
    auto literal = [&](std::string_view lit) {
        if (!s.hasDigits && !afterPoint) {
            s.prefix.append(lit);
        } else {
            s.suffix.append(lit);
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const auto end = text.find(c, i + 1);
            const auto stop = end == std::string_view::npos ? text.size() : end;
            literal(text.substr(i + 1, stop - i - 1));
            i = stop;
        } else if (c == '0' || c == '#') {
            s.hasDigits = true;
            if (afterPoint) {
                ++s.maxFraction;
                if (c == '0') s.minFraction = s.maxFraction;
            } else {
                seenZero = seenZero || c == '0';
                if (seenZero) ++s.minInteger;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            s.thousands = true;
        } else {
            literal(text.substr(i, 1));
        }
    }
    return s;
}

std::vector<std::string_view> splitSections(std::string_view pattern) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(pattern.substr(start));
    return sections;
}

std::string groupThousands(const std::string& integer) {
    std::string out;
    const size_t n = integer.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += '.';
        out += integer[i];
    }
    return out;
}

std::string render(const Section& s, const FixedDigits& f, bool minus) {
    std::string out = minus ? "-" : "";
    out += s.prefix;
    if (s.hasDigits) {
        std::string integer = f.integer;
        if (static_cast<int>(integer.size()) < s.minInteger) {
            integer.insert(0, s.minInteger - integer.size(), '0');
        }
        if (integer == "0" && s.minInteger == 0) integer.clear();
        out += s.thousands ? groupThousands(integer) : integer;
        std::string fraction = f.fraction;
        while (static_cast<int>(fraction.size()) > s.minFraction && fraction.back() == '0') {
            fraction.pop_back();
        }
        if (!fraction.empty()) out += ',' + fraction;
    }
    out += s.suffix;
    return out;
}

// No pattern: up to 15 significant digits, trailing zeros dropped, decimal comma; very large and
// very small magnitudes in scientific notation ("1,5E20", "1E-7").
std::string formatGeneral(double v) {
    if (v == 0) return "0";
    Digits d = generalDigits(v, 15);
    const auto last = d.digits.find_last_not_of('0');
    d.digits.resize(last + 1);
    std::string out = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent >= 15 || d.exponent < -5) {
        out += d.digits[0];
        if (n > 1) out += ',' + d.digits.substr(1);
        out += 'E' + std::to_string(d.exponent);
    } else if (d.exponent < 0) {
        out += "0," + std::string(-d.exponent - 1, '0') + d.digits;
    } else if (n <= d.exponent + 1) {
        out += d.digits + std::string(d.exponent + 1 - n, '0');
    } else {
        out += d.digits.substr(0, d.exponent + 1) + ',' + d.digits.substr(d.exponent + 1);
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Integer digits with thousands dots: every group after the first has exactly three digits.
bool validGrouping(std::string_view integer) {
    const auto firstDot = integer.find('.');
    if (firstDot == 0 || firstDot > 3) return false;
    for (size_t i = firstDot; i < integer.size(); i += 4) {
        if (integer[i] != '.' || i + 4 > integer.size()) return false;
        for (size_t k = i + 1; k < i + 4; ++k) {
            if (!isDigit(integer[k])) return false;
        }
    }
    return true;
}

}  // namespace

std::string formatFloat(std::string_view pattern, double v) {
    // Not a number has nothing to show; the program keeps such values out of its tables.
    if (!std::isfinite(v)) return {};
    if (pattern.empty()) return formatGeneral(v);

    const auto sections = splitSections(pattern);
    const Section positive = parseSection(sections[0]);
    const bool hasNegative = sections.size() > 1 && !sections[1].empty();
    const bool hasZero = sections.size() > 2 && !sections[2].empty();

    const Section chosen = v < 0 && hasNegative ? parseSection(sections[1]) : positive;
    const FixedDigits fixed = fixedDigits(v, chosen.maxFraction);
    if (fixed.isZero()) {
        // Whatever shows as zero is written as zero: never "-0,00".
        const Section zero = hasZero ? parseSection(sections[2]) : positive;
        return render(zero, fixedDigits(0, zero.maxFraction), false);
    }
    // The negative section writes its own sign; a single section gets a leading minus.
    return render(chosen, fixed, fixed.negative && !(v < 0 && hasNegative));
}

bool parseNumber(std::string_view text, double& out) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);

    std::string plain;
    if (text.front() == '-' || text.front() == '+') {
        if (text.front() == '-') plain += '-';
        text.remove_prefix(1);
    }
    // A comma is always the decimal separator, and dots before it group thousands. Without a
    // comma, a single dot is a decimal point and several dots group thousands.
    const auto comma = text.find(',');
    std::string_view integer = text, fraction;
    bool hasSeparator = false;
    if (comma != std::string_view::npos) {
        integer = text.substr(0, comma);
        fraction = text.substr(comma + 1);
        hasSeparator = true;
    } else if (std::count(text.begin(), text.end(), '.') == 1) {
        const auto dot = text.find('.');
        integer = text.substr(0, dot);
        fraction = text.substr(dot + 1);
        hasSeparator = true;
    }
    if (integer.find('.') != std::string_view::npos && !validGrouping(integer)) return false;
    if (integer.empty() && fraction.empty()) return false;
    for (char c : integer) {
        if (isDigit(c))
            plain += c;
        else if (c != '.')
            return false;
    }
    if (hasSeparator) {
        plain += '.';
        for (char c : fraction) {
            if (!isDigit(c)) return false;
            plain += c;
        }
    }
    double value = 0;
    const auto res =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return false;
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace dataset
