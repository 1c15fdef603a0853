/*
 * Renders a row store two ways for inspection. dumpJson() writes the layout and then every row,
 * recursing into nested tables, through a small Json helper that only appends to a string.
 * describe() walks the layout tree and sums the rows of each nested level across all parent rows.
 * Field names and narrow text are converted from Windows-1252 to UTF-8, wide text is written as
 * held, and binary values as Base64.
 */
#include "datapacket/dump.h"
#include "dataset/datetime.h"

#include <charconv>
#include <cmath>

#include "datapacket/packet_internal.h"
#include "dataset/codepage.h"
#include "dataset/table.h"

namespace datapacket {

using dataset::FieldDef;
using dataset::FieldType;
using dataset::Layout;
using dataset::RowStore;
using dataset::Value;
using dataset::ValueKind;

namespace {

class Json {
  public:
    std::string out;

    void string(std::string_view utf8) {
        out += '"';
        for (char ch : utf8) {
            unsigned char c = static_cast<unsigned char>(ch);
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    if (c < 0x20) {
                        static const char* hex = "0123456789abcdef";
                        out += "\\u00";
                        out += hex[c >> 4];
                        out += hex[c & 15];
                    } else {
                        out += ch;
                    }
            }
        }
        out += '"';
    }
    // to_chars without a format gives the shortest text that reads back to the same value.
    template <typename T>
    void number(T v) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    }
    void key(std::string_view k) {
        string(k);
        out += ": ";
    }
};

// Writes the magnitude zero-padded to width, with the sign before the padding: -5 with width 4
// gives -0005.
void pad(std::string& s, int64_t v, int width) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (v < 0) s += '-';
    if (static_cast<int>(digits.size()) < width) s.append(width - digits.size(), '0');
    s += digits;
}

std::string dateText(int64_t dayCount) {
    dataset::CivilDate c = dataset::decodeDate(dayCount);
    std::string s;
    pad(s, c.year, 4);
    s += '-';
    pad(s, c.month, 2);
    s += '-';
    pad(s, c.day, 2);
    return s;
}

// Splits milliseconds since midnight. Hours are not wrapped at 24, and the fraction appears only
// when nonzero. For example, 3723004 gives 01:02:03.004.
std::string timeText(int64_t ms) {
    std::string s;
    pad(s, ms / 3600000, 2);
    s += ':';
    pad(s, ms / 60000 % 60, 2);
    s += ':';
    pad(s, ms / 1000 % 60, 2);
    if (ms % 1000) {
        s += '.';
        pad(s, ms % 1000, 3);
    }
    return s;
}

bool isWide(FieldType t) {
    return t == FieldType::WideString || t == FieldType::WideMemo;
}

void fields(Json& j, const Layout& layout) {
    j.out += '[';
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldDef& f = layout.fields[i];
        if (i) j.out += ", ";
        j.out += '{';
        j.key("name");
        j.string(dataset::cp1252ToUtf8(f.name));
        j.out += ", ";
        j.key("type");
        j.string(dataset::fieldTypeName(f.type));
        if (f.type == FieldType::String || f.type == FieldType::WideString) {
            j.out += ", ";
            j.key("width");
            j.number(f.size);
        }
        if (f.required) {
            j.out += ", ";
            j.key("required");
            j.out += "true";
        }
        // Nested columns list their child layout when one exists.
        if (f.type == FieldType::Nested && layout.nested[i]) {
            j.out += ", ";
            j.key("fields");
            fields(j, *layout.nested[i]);
        }
        j.out += '}';
    }
    j.out += ']';
}

void value(Json& j, const FieldDef& f, const Layout* child, const Value& v);

// Each top-level row starts on its own indented line; nested rows stay inline.
void rows(Json& j, const RowStore& store, bool top) {
    const Layout& layout = store.layout();
    j.out += '[';
    bool first = true;
    for (const auto& r : store.rows()) {
        if (!first) j.out += ", ";
        if (top) j.out += "\n  ";
        first = false;
        j.out += '{';
        for (size_t i = 0; i < layout.fields.size(); ++i) {
            if (i) j.out += ", ";
            j.key(dataset::cp1252ToUtf8(layout.fields[i].name));
            value(j, layout.fields[i], layout.nested[i].get(), r->values[i]);
        }
        j.out += '}';
    }
    if (top && !first) j.out += '\n';
    j.out += ']';
}

void value(Json& j, const FieldDef& f, const Layout* child, const Value& v) {
    switch (v.kind()) {
        case ValueKind::Null:
            // A null nested table is shown as an empty row list, the same as a table with no rows.
            if (f.type == FieldType::Nested)
                j.out += "[]";
            else
                j.out += "null";
            return;
        case ValueKind::Int:
            // Unsigned fields keep their bits in a signed integer, so the cast shows large values
            // as positive.
            if (f.type == FieldType::Unsigned)
                j.number(static_cast<uint64_t>(v.asInt()));
            else
                j.number(v.asInt());
            return;
        case ValueKind::Float: {
            double d = v.asFloat();
            // JSON has no NaN or infinities, so they are written as strings.
            if (std::isfinite(d))
                j.number(d);
            else
                j.string(std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity");
            return;
        }
        case ValueKind::Bool:
            j.out += v.asBool() ? "true" : "false";
            return;
        case ValueKind::Date:
            j.string(dateText(v.asDate()));
            return;
        case ValueKind::Time:
            j.string(timeText(static_cast<uint32_t>(v.asTime())));
            return;
        case ValueKind::DateTime: {
            // Date-times go through the file's millisecond count, so the output matches the binary
            // form. Values too large to be a calendar date print null.
            double fileMs = detail::fileMsFromDays(v.asDateTime());
            if (!(std::fabs(fileMs) < 1e17)) {
                j.out += "null";
                return;
            }
            int64_t total = std::llround(fileMs);
            // Floor division keeps the time of day in 0..86399999 ms even before the file's day
            // zero. For example, total -1 gives day -1 and time 23:59:59.999.
            int64_t day = total / 86400000 - (total % 86400000 < 0);
            // Subtracting 693594 turns the file's day number into the engine's day count, as
            // kEpochMs does for milliseconds.
            j.string(dateText(day - 693594) + "T" + timeText(total - day * 86400000));
            return;
        }
        case ValueKind::Text:
        case ValueKind::Bytes:
            if (f.type == FieldType::Blob || f.type == FieldType::Opaque)
                j.string(detail::base64Encode(v.asBytes()));
            else if (isWide(f.type))
                j.string(v.asBytes());
            else
                j.string(dataset::cp1252ToUtf8(v.asBytes()));
            return;
        case ValueKind::Nested:
            if (v.asNested())
                rows(j, *v.asNested(), false);
            else
                j.out += "[]";
            (void)child;
            return;
    }
}

// Sums the row counts of one nested field over all rows of a store; null tables add nothing.
size_t countRows(const RowStore& store, int field) {
    size_t n = 0;
    for (const auto& r : store.rows())
        if (const RowStore* c = r->values[field].asNested()) n += c->rows().size();
    return n;
}

std::string plural(size_t n) {
    return std::to_string(n) + (n == 1 ? " linha" : " linhas");
}

// Prints one line per field. For each nested field it adds the total rows across every store of
// this level, then recurses with all their child stores two spaces deeper.
void describeLevel(std::string& out, const Layout& layout,
                   const std::vector<const RowStore*>& stores, int indent) {
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldDef& f = layout.fields[i];
        std::string line(indent, ' ');
        line += dataset::cp1252ToUtf8(f.name);
        // Pads the name to column 28 past the indent, with at least one space. For example, "ID"
        // at indent 2 puts the type at column 30.
        line.resize(std::max<size_t>(line.size() + 1, indent + 28), ' ');
        line += dataset::fieldTypeName(f.type);
        if (f.type == FieldType::String || f.type == FieldType::WideString)
            line += " largura " + std::to_string(f.size);
        if (f.type == FieldType::Integer || f.type == FieldType::Unsigned)
            line += " " + std::to_string(f.size) + " bytes";
        if (f.required) line += " obrigatório";
        if (f.type != FieldType::Nested) {
            out += line + "\n";
            continue;
        }
        std::vector<const RowStore*> children;
        size_t n = 0;
        for (const RowStore* s : stores) {
            n += countRows(*s, static_cast<int>(i));
            for (const auto& r : s->rows())
                if (const RowStore* c = r->values[i].asNested()) children.push_back(c);
        }
        out += line + ", " + plural(n) + "\n";
        if (layout.nested[i]) describeLevel(out, *layout.nested[i], children, indent + 2);
    }
}

}  // namespace

std::string dumpJson(const RowStore& store, Form form) {
    Json j;
    j.out += '{';
    j.key("form");
    j.string(formName(form));
    j.out += ", ";
    j.key("fields");
    fields(j, store.layout());
    j.out += ", ";
    j.key("rows");
    rows(j, store, true);
    j.out += "}\n";
    return std::move(j.out);
}

std::string describe(const RowStore& store, Form form) {
    std::string out = "forma: ";
    out += formName(form);
    out += "\ntabela principal, " + plural(store.rows().size()) + "\n";
    // The top level is described with its single store; deeper levels gather all child stores of
    // the level above.
    describeLevel(out, store.layout(), {&store}, 2);
    return out;
}

}  // namespace datapacket
