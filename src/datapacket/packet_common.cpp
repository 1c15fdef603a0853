/*
 * Shared helpers of the packet readers and writers: readable error messages, the binary type word
 * of each column, column and table properties brought in line with the field definitions before
 * writing, little-endian property values, and text forms of numbers, dates and Base64. Properties
 * keep their raw bytes, and the helpers decode them on demand through the kind word, split with
 * baseOf and sizeOf. Every failure found while reading goes through fail(), which throws
 * PacketError.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "datapacket/packet_internal.h"
#include "dataset/codepage.h"

namespace datapacket::detail {

using dataset::FieldDef;
using dataset::FieldType;
using dataset::Property;

// Makes text fit to show. Control bytes become '?', well-formed UTF-8 sequences of up to four
// bytes are kept, and any other byte is taken as Windows-1252 and converted. For example, 0xE9
// followed by 'x' is not a valid sequence, so 0xE9 is converted alone.
std::string readable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // n is the number of continuation bytes a lead byte announces, or -1 for a byte that
        // cannot start a sequence.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the text is invalid.
        bool valid = n >= 0 && i + n < text.size();
        for (int k = 1; valid && k <= n; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
        if (c < 0x20 || c == 0x7F) {
            out += '?';
            ++i;
        } else if (valid) {
            out.append(text.substr(i, n + 1));
            i += n + 1;
        } else {
            // A Windows-1252 byte of a name or value read from the file.
            out += dataset::cp1252ToUtf8(text.substr(i, 1));
            ++i;
        }
    }
    return out;
}

void fail(const std::string& what) {
    throw PacketError(readable("Arquivo inválido ou corrompido: " + what));
}

// ---------------------------------------------------------------- column types

uint32_t derivedTypeWord(const FieldDef& f) {
    // Derives the column's type word from the field definition. String types choose a low part of
    // 1 or 2 by whether the width plus terminator stays under 255. For example, a String of size
    // 253 gets 1 and size 254 gets 2; a WideString switches between sizes 126 and 127.
    switch (f.type) {
        case FieldType::String:
            return 0x00490000 | (f.size + 1 < 255 ? 1 : 2);
        case FieldType::WideString:
            return 0x004A0000 | (2 * f.size + 2 < 255 ? 1 : 2);
        case FieldType::Integer:
        case FieldType::Unsigned: {
            // Integer sizes other than 1, 2 or 8 are written as 4, e.g. a 3-byte integer.
            uint32_t size = f.size == 1 || f.size == 2 || f.size == 8 ? f.size : 4;
            return (f.type == FieldType::Integer ? 0x00010000u : 0x00020000u) | size;
        }
        case FieldType::Float:
            return 0x00040008;
        case FieldType::Boolean:
            return 0x00030002;
        case FieldType::Date:
            return 0x00060004;
        case FieldType::Time:
            return 0x00070004;
        case FieldType::DateTime:
            return 0x00080008;
        case FieldType::Memo:
        case FieldType::WideMemo:
        case FieldType::Blob:
            return 0x004B0004;
        case FieldType::Nested: {
            // The count of all descendant columns goes in the low 16 bits, so more than 0xFFFF
            // cannot be written.
            int n = descendantCount(f);
            if (n > 0xFFFF)
                throw PacketError(readable("Tabela aninhada com colunas demais: " + f.name));
            return 0x050E0000 | static_cast<uint32_t>(n);
        }
        case FieldType::Opaque:
            // Opaque has no derivable word; typeWordOf then needs the kept @TYPE property.
            return 0;
    }
    return 0;
}

// A type word kept from the file wins over the derived one, except for nested fields, whose
// descendant count is always recomputed.
uint32_t typeWordOf(const FieldDef& f) {
    if (f.type == FieldType::Nested) return derivedTypeWord(f);
    if (const Property* p = findProperty(f.properties, kTypeWordProperty)) return p->kind;
    uint32_t word = derivedTypeWord(f);
    if (word == 0)
        throw PacketError(readable("O campo " + f.name + " tem um tipo que não pode ser gravado."));
    return word;
}

// Counts every column below a nested field, at all depths. For example, child A plus nested child
// B holding C and D gives 1 + (1 + 2) = 4.
int descendantCount(const FieldDef& f) {
    int n = 0;
    for (const auto& c : f.children)
        n += 1 + (c.type == FieldType::Nested ? descendantCount(c) : 0);
    return n;
}

// Lists the columns to write with their type words. With nestedLast, nested columns follow all the
// others, and each group keeps layout order.
std::vector<WriteColumn> writeColumns(const dataset::Layout& layout, bool nestedLast) {
    const dataset::Schema& fields = layout.fields;
    std::vector<WriteColumn> cols;
    cols.reserve(fields.size());
    const auto add = [&](int i) {
        cols.push_back(
            WriteColumn{&fields[i], i, typeWordOf(fields[i]),
                        fields[i].type == FieldType::Nested ? layout.nested[i].get() : nullptr});
    };
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        if (!nestedLast || fields[i].type != FieldType::Nested) add(i);
    if (nestedLast) {
        for (int i = 0; i < static_cast<int>(fields.size()); ++i)
            if (fields[i].type == FieldType::Nested) add(i);
    }
    return cols;
}

namespace {
bool isPrivate(const Property& p) {
    return p.name == kTypeWordProperty;
}
bool stringBased(uint32_t word) {
    return baseOf(word) == kAnsi || baseOf(word) == kWide;
}
}  // namespace

// Copies the field's properties without the private type word, then makes SUBTYPE and WIDTH agree
// with the field.
std::vector<Property> columnPropertiesForWrite(const FieldDef& f) {
    std::vector<Property> out;
    out.reserve(f.properties.size() + 2);
    for (const auto& p : f.properties)
        if (!isPrivate(p)) out.push_back(p);

    const char* subtype = nullptr;
    if (f.type == FieldType::Memo) subtype = "Text";
    if (f.type == FieldType::WideMemo) subtype = "WideText";
    if (f.type == FieldType::Blob) subtype = "Binary";
    if (subtype) {
        auto it = std::find_if(out.begin(), out.end(),
                               [](const Property& p) { return p.name == "SUBTYPE"; });
        // A blob keeps whatever kind it was read with (Graphics, TypedBinary...); text blobs must
        // say Text or WideText, or the other side would take them for bytes.
        if (it == out.end())
            out.insert(out.begin(), stringProperty("SUBTYPE", subtype));
        else if (f.type != FieldType::Blob && propertyString(*it) != subtype)
            *it = stringProperty("SUBTYPE", subtype);
    }

    // WIDTH is set for string-based type words and counts bytes, so a WideString of size 10 gets
    // width 20.
    if (stringBased(typeWordOf(f))) {
        int width = f.type == FieldType::WideString ? 2 * f.size : f.size;
        width = std::clamp(width, 0, 0xFFFF);
        auto it = std::find_if(out.begin(), out.end(),
                               [](const Property& p) { return p.name == "WIDTH"; });
        std::vector<int64_t> read;
        if (it != out.end()) {
            // An existing WIDTH is rewritten only when it does not hold exactly the expected
            // single number, and it keeps its place in the list.
            if (!propertyNumbers(*it, read) || read.size() != 1 || read[0] != width)
                *it = uint16Property("WIDTH", static_cast<uint16_t>(width));
        } else {
            // WIDTH follows SUBTYPE and DECIMALS, as the library orders them.
            auto pos = std::find_if(out.begin(), out.end(), [](const Property& p) {
                return p.name != "SUBTYPE" && p.name != "DECIMALS";
            });
            out.insert(pos, uint16Property("WIDTH", static_cast<uint16_t>(width)));
        }
    }
    return out;
}

// CHANGE_LOG is dropped because the rows are written already merged.
std::vector<Property> tablePropertiesForWrite(const std::vector<Property>& props) {
    std::vector<Property> out;
    for (const auto& p : props)
        if (p.name != "CHANGE_LOG" && !isPrivate(p)) out.push_back(p);
    return out;
}

// Only the required bit comes from the field definition; the other attribute bits stay as read.
uint16_t attributesForWrite(const FieldDef& f) {
    uint16_t a = f.packetAttributes & ~kAttrRequired;
    return f.required ? a | kAttrRequired : a;
}

// Date-times are held as floating-point days, so they are read with asFloat, like floats.
double asDouble(const dataset::Value& v) {
    auto kind = v.kind();
    return kind == dataset::ValueKind::Float || kind == dataset::ValueKind::DateTime
               ? v.asFloat()
               : static_cast<double>(v.asInt());
}

// ---------------------------------------------------------------- properties

const Property* findProperty(const std::vector<Property>& props, std::string_view name) {
    for (const auto& p : props)
        if (p.name == name) return &p;
    return nullptr;
}

// Stores the value little-endian: 0x1234 becomes the bytes 34 12.
Property uint16Property(std::string name, uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    return Property{std::move(name), kPropUInt16, std::string(b, 2)};
}

// The value is a 2-byte little-endian length that counts the terminating zero, then the text, then
// one zero. The text is cut so the length stays at most 0xFFFF. For example, "Text" gives length 5
// and 7 bytes in all.
Property stringProperty(std::string name, std::string_view text) {
    size_t n = std::min<size_t>(text.size() + 1, 0xFFFF);
    std::string v;
    v.push_back(static_cast<char>(n & 0xFF));
    v.push_back(static_cast<char>(n >> 8));
    v.append(text.substr(0, n - 1));
    v.push_back('\0');
    return Property{std::move(name), kPropString, std::move(v)};
}

namespace {
// Reads n bytes as a little-endian unsigned number, starting from the last byte.
uint64_t readLE(const char* p, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
// Sign-extends signed values narrower than 8 bytes by flipping and subtracting the sign bit: the
// 1-byte value 0xFF gives -1.
int64_t asNumber(uint32_t base, uint64_t raw, int size) {
    if (base == kSigned && size < 8) {
        uint64_t sign = uint64_t{1} << (size * 8 - 1);
        return static_cast<int64_t>((raw ^ sign) - sign);
    }
    return static_cast<int64_t>(raw);
}
}  // namespace

// Decodes a varying ANSI or blob property whose length prefix is 1 to 4 bytes. Anything else, or a
// value shorter than its prefix, gives an empty string. The length is capped at the bytes present,
// and trailing zeros are dropped.
std::string propertyString(const Property& p) {
    uint32_t size = sizeOf(p.kind);
    if (!(p.kind & kVarying) || (p.kind & kArray) || size == 0 || size > 4) return {};
    if (baseOf(p.kind) != kAnsi && baseOf(p.kind) != kBlob) return {};
    if (p.value.size() < size) return {};
    size_t n = readLE(p.value.data(), static_cast<int>(size));
    std::string_view text(p.value);
    text = text.substr(size, std::min<size_t>(n, text.size() - size));
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    return std::string(text);
}

// Decodes fixed-size signed or unsigned properties, either a single value or an array. An array's
// 4-byte count must fit in the bytes present: count 3 with size 2 needs at least 10 bytes.
bool propertyNumbers(const Property& p, std::vector<int64_t>& out) {
    out.clear();
    uint32_t base = baseOf(p.kind), size = sizeOf(p.kind);
    if ((base != kSigned && base != kUnsigned) || (p.kind & kVarying)) return false;
    if (size != 1 && size != 2 && size != 4 && size != 8) return false;
    std::string_view v(p.value);
    if (p.kind & kArray) {
        if (v.size() < 4) return false;
        uint64_t count = readLE(v.data(), 4);
        if (count > (v.size() - 4) / size) return false;
        out.reserve(count);
        for (uint64_t i = 0; i < count; ++i)
            out.push_back(asNumber(base, readLE(v.data() + 4 + i * size, size), size));
        return true;
    }
    if (v.size() < size) return false;
    out.push_back(asNumber(base, readLE(v.data(), size), size));
    return true;
}

// Returns zero when WIDTH is absent or is not a single number.
int widthOf(const std::vector<Property>& props) {
    std::vector<int64_t> n;
    const Property* p = findProperty(props, "WIDTH");
    return p && propertyNumbers(*p, n) && n.size() == 1 ? static_cast<int>(n[0]) : 0;
}

std::string subtypeOf(const std::vector<Property>& props) {
    const Property* p = findProperty(props, "SUBTYPE");
    return p ? propertyString(*p) : std::string();
}

// Renders a property as text: numbers separated by spaces, strings as decoded, and the three
// listed kinds as TRUE when any byte is nonzero.
bool propertyText(const Property& p, std::string& out) {
    out.clear();
    std::vector<int64_t> numbers;
    if (propertyNumbers(p, numbers)) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (i) out.push_back(' ');
            out += std::to_string(numbers[i]);
        }
        return true;
    }
    if ((p.kind & kVarying) && !(p.kind & kArray) &&
        (baseOf(p.kind) == kAnsi || baseOf(p.kind) == kBlob)) {
        out = propertyString(p);
        return true;
    }
    if (p.kind == 0x00030002 || p.kind == 0x00030001 || p.kind == 0x00030004) {
        out = p.value.find_first_not_of('\0') == std::string::npos ? "FALSE" : "TRUE";
        return true;
    }
    return false;
}

// newNumber maps each 1-based old column number to its new one, with 0 for a dropped column; when
// none is dropped, nothing changes. Key-list entries of dropped columns are removed and the rest
// renumbered, keeping the flag bits above the low 14. For example, with newNumber {1, 0, 2}, entry
// 0x8003 becomes 0x8002 and entry 2 is removed.
void renumberColumns(std::vector<Property>& props, const std::vector<int>& newNumber) {
    bool dropped = std::find(newNumber.begin(), newNumber.end(), 0) != newNumber.end();
    if (!dropped) return;
    for (auto& p : props) {
        if (p.name != "DEFAULT_ORDER" && p.name != "PRIMARY_KEY" && p.name != "UNIQUE_KEY")
            continue;
        std::vector<int64_t> numbers;
        if (!propertyNumbers(p, numbers) || !(p.kind & kArray)) continue;
        std::vector<int64_t> kept;
        for (int64_t n : numbers) {
            int64_t column = n & 0x3FFF;
            if (column < 1 || column > static_cast<int64_t>(newNumber.size())) continue;
            int now = newNumber[column - 1];
            if (now > 0) kept.push_back((n & ~int64_t{0x3FFF}) | now);
        }
        int size = static_cast<int>(sizeOf(p.kind));
        // The array is rebuilt as a 4-byte count, then each entry in the property's element size.
        std::string value(4, '\0');
        for (int i = 0; i < 4; ++i)
            value[i] = static_cast<char>((kept.size() >> (8 * i)) & 0xFF);
        for (int64_t v : kept)
            for (int i = 0; i < size; ++i)
                value.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        p.value = std::move(value);
    }
}

// Returns empty when DEFAULT_ORDER is absent or unreadable.
std::vector<int64_t> defaultOrder(const std::vector<Property>& props) {
    std::vector<int64_t> numbers;
    if (const Property* p = findProperty(props, "DEFAULT_ORDER")) propertyNumbers(*p, numbers);
    return numbers;
}

// An absent CHANGE_LOG sets present to false and returns empty; a present but undecodable one
// fails.
std::vector<int64_t> changeLog(const std::vector<Property>& props, bool& present) {
    std::vector<int64_t> numbers;
    const Property* p = findProperty(props, "CHANGE_LOG");
    present = p != nullptr;
    if (p && !propertyNumbers(*p, numbers)) fail("registro de alterações (CHANGE_LOG) ilegível");
    return numbers;
}

void removeProperty(std::vector<Property>& props, std::string_view name) {
    props.erase(std::remove_if(props.begin(), props.end(),
                               [&](const Property& p) { return p.name == name; }),
                props.end());
}

namespace {
std::string encodeLE(uint64_t v, int n) {
    std::string s(n, '\0');
    for (int i = 0; i < n; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Gives the fixed binary kind of a name read from text. Any other name gives 0 and is kept as a
// string.
uint32_t kindForName(std::string_view name) {
    static const struct {
        const char* name;
        uint32_t kind;
    } known[] = {
        {"WIDTH", kPropUInt16},
        {"DECIMALS", kPropUInt16},
        {"CALCULATED", kPropUInt16},
        {"SUBTYPE", kPropString},
        {"LCID", kPropInt32},
        {"AUTOINCVALUE", kPropInt32},
        {"CHANGE_LOG", kPropUInt32Array},
        {"DEFAULT_ORDER", kPropUInt16Array},
        {"PRIMARY_KEY", kPropUInt16Array},
        {"UNIQUE_KEY", kPropUInt16Array},
        {"MD_FIELDLINKS", kPropInt16Array},
    };
    for (const auto& k : known)
        if (name == k.name) return k.kind;
    return 0;
}
}  // namespace

// Builds a property from its text form. Unknown names and string kinds become string properties.
// Numeric names parse space-separated integers into a counted array or a single value, which is 0
// for empty text, and each number is truncated to the element size.
Property propertyFromText(std::string name, std::string_view text) {
    uint32_t kind = kindForName(name);
    if (kind == 0 || kind == kPropString) return stringProperty(std::move(name), text);
    int size = static_cast<int>(sizeOf(kind));
    std::vector<uint64_t> numbers;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ')
            ++j;
        if (j > i) {
            int64_t v = 0;
            // A known name with text of another kind is kept as text, as it came.
            if (!parseInt(text.substr(i, j - i), v)) return stringProperty(std::move(name), text);
            numbers.push_back(static_cast<uint64_t>(v));
        }
        i = j;
    }
    std::string value;
    if (kind & kArray) {
        value = encodeLE(numbers.size(), 4);
        for (uint64_t v : numbers)
            value += encodeLE(v, size);
    } else {
        value = encodeLE(numbers.empty() ? 0 : numbers.front(), size);
    }
    return Property{std::move(name), kind, std::move(value)};
}

// ---------------------------------------------------------------- value text

std::string formatG16(double v) {
    // Uses up to 16 significant digits, in fixed or scientific notation as %g would choose.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
    return std::string(buf, r.ptr);
}

std::string formatShortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Accepts surrounding whitespace, one sign and a 0x prefix for hex floats; anything left over
// fails. For example, "-0x1p3" gives -8.
bool parseDouble(std::string_view text, double& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A second sign, as in "--1", would otherwise reach from_chars, which accepts a minus.
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    auto format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        format = std::chars_format::hex;
    }
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, format);
    // Out of range: strtod gives infinity or zero; so do we.
    if (r.ec == std::errc::result_out_of_range) {
        bool tiny = false;
        // The last exponent decides the result: a negative exponent underflows to zero, anything
        // else overflows to infinity. For example, "1e-400" gives 0.
        for (const char* p = text.data(); p < r.ptr; ++p)
            if (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P') tiny = p[1] == '-';
        v = tiny ? 0.0 : HUGE_VAL;
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (r.ptr != text.data() + text.size()) return false;
    out = negative ? -v : v;
    return true;
}

namespace {
// Whole numbers may have spaces around them and a leading '+'.
template <class Integer>
bool parseWhole(std::string_view text, Integer& out) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // Text that is empty after trimming fails.
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}
}  // namespace

bool parseInt(std::string_view text, int64_t& out) {
    return parseWhole(text, out);
}

bool parseUInt(std::string_view text, uint64_t& out) {
    return parseWhole(text, out);
}

namespace {
constexpr double kEpochMs = 693594.0 * 86400000.0;  // day number of 1899-12-30, in ms
}

double fileMsFromDays(double days) {
    double ms = days * 86400000.0 + kEpochMs;
    double whole = std::nearbyint(ms);
    return std::fabs(ms - whole) < 1e-3 ? whole : ms;
}

// The inverse conversion, with no rounding.
double daysFromFileMs(double ms) {
    return (ms - kEpochMs) / 86400000.0;
}

// ---------------------------------------------------------------- bytes and text

std::string base64Encode(std::string_view bytes) {
    // Each group of three bytes becomes four characters; a final one or two bytes are padded with
    // "==" or "=". For example, "ab" gives "YWI=".
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += abc[v & 63];
    }
    if (bytes.size() - i == 1) {
        uint32_t v = at(i) << 16;
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        uint32_t v = (at(i) << 16) | (at(i + 1) << 8);
        out += abc[v >> 18];
        out += abc[(v >> 12) & 63];
        out += abc[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Decodes standard Base64 and skips whitespace. A data character after any '=' fails, and leftover
// bits short of a byte are dropped, so "YWI=" gives "ab".
bool base64Decode(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            padding = true;
            continue;
        } else if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            continue;
        } else {
            return false;
        }
        if (padding) return false;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return true;
}

}  // namespace datapacket::detail
