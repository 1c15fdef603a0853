// Writer of the XML form, as the library writes it: one line, no encoding declared, text as raw
// Windows-1252 bytes with only the characters below escaped, nested rows as child elements.

#include <charconv>
#include <cmath>
#include <deque>

#include "datapacket/binary_io.h"
#include "dataset/datetime.h"
#include "dataset/table.h"

namespace datapacket::detail {

using dataset::FieldDef;
using dataset::FieldType;
using dataset::Layout;
using dataset::Property;
using dataset::Value;
using dataset::ValueKind;

namespace {

// Serializes a dataset::RowStore into a single-line XML data packet: a METADATA section that
// describes fields and properties, then a ROWDATA section with one element per row. writeXmlPacket
// creates a fresh XmlWriter, whose write() emits the header, walks each layout level through
// writeLevelMeta, and then writes each row with writeRow. Nested tables appear as child elements
// of their parent row. Both passes share the column plans that plan() builds once per Layout and
// caches in plans_. All text accumulates in out_, which write() moves out, so each writer produces
// exactly one packet; a field type with no XML name raises PacketError before any row is written.
const char* fieldTypeText(const FieldDef& f, uint32_t word) {
    uint32_t base = baseOf(word), size = sizeOf(word);
    switch (base) {
        case kSigned:
            return size == 1 ? "i1" : size == 2 ? "i2" : size == 8 ? "i8" : "i4";
        case kUnsigned:
            return size == 1 ? "ui1" : size == 2 ? "ui2" : size == 8 ? "ui8" : "ui4";
        case kBool:
            return "boolean";
        case kFloat:
            return size == 8 ? "r8" : nullptr;
        case kSingle:
            return "r4";
        case kDate:
            return "date";
        case kTime:
            return "time";
        case kDateTime:
            return "dateTime";
        case kSqlTimeStamp:
            return "SQLdateTime";
        case kAnsi:
            return "string";
        case kWide:
            return "string.uni";
        case kBlob:
            return "bin.hex";
        case kNested:
            return f.type == FieldType::Nested ? "nested" : nullptr;
        default:
            return nullptr;
    }
}

// Decides whether a property is written as an attribute of FIELD or PARAMS rather than as a PARAM
// child: only the fixed names below qualify.
bool attributeForm(const Property& p) {
    static const char* names[] = {"WIDTH",      "SUBTYPE",      "DECIMALS",      "CALCULATED",
                                  "LCID",       "AUTOINCVALUE", "DEFAULT_ORDER", "PRIMARY_KEY",
                                  "UNIQUE_KEY", "MD_FIELDLINKS"};
    // Round-trip properties never take attribute form, because only a PARAM child can carry the
    // Roundtrip="True" marker.
    if (p.kind & kRoundTrip) return false;
    for (const char* n : names)
        if (p.name == n) return true;
    return false;
}

// Names as the library writes them: characters that are not legal in an XML name become '_',
// and the original name goes into `fieldname`. Bytes from 0x80 up stay, as Windows-1252 text.
std::string xmlName(const std::string& name) {
    // An empty name becomes "_", so out[0] below always exists.
    std::string out = name.empty() ? std::string("_") : name;
    for (char& ch : out) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool legal = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                     (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!legal) ch = '_';
    }
    unsigned char first = static_cast<unsigned char>(out[0]);
    // A name may not start with a digit, '-' or '.'; for example "1st name" becomes "1st_name" and
    // then "_1st_name".
    if ((first >= '0' && first <= '9') || first == '-' || first == '.') out.insert(0, "_");
    return out;
}

// Column plan entry: the shared write data plus the sanitized XML name, which serves both as the
// row attribute name and as the nested element name.
struct Col : WriteColumn {
    std::string name;     // attribute name
    std::string rowName;  // "ROW" + name, for nested tables
};

class XmlWriter {
  public:
    // Metadata is written first, and it can throw on an unwritable type, so a failing packet
    // produces no row output.
    std::string write(const dataset::RowStore& rows) {
        out_.reserve(4096);
        out_ +=
            "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA>";
        writeLevelMeta(rows.layout(), rows.layout().properties);
        out_ += "</METADATA><ROWDATA>";
        const auto& cols = plan(rows.layout());
        for (const auto& r : rows.rows())
            writeRow(cols, r->values.get(), "ROW");
        out_ += "</ROWDATA></DATAPACKET>";
        // Moving out_ leaves the writer empty; writeXmlPacket uses a new writer for each call.
        return std::move(out_);
    }

  private:
    // Linear lookup keyed on the Layout address; a layout seen before reuses its plan, so metadata
    // and rows agree on the names.
    const std::vector<Col>& plan(const Layout& layout) {
        for (auto& p : plans_)
            if (p.first == &layout) return p.second;
        std::vector<Col> cols;
        for (const WriteColumn& c : writeColumns(layout, true)) {
            std::string name = xmlName(c.def->name);
            cols.push_back(Col{c, name, "ROW" + name});
        }
        // plans_ is a deque, so emplace_back leaves earlier plans in place; writeRow keeps a
        // reference to a parent plan while plan() adds child plans.
        plans_.emplace_back(&layout, std::move(cols));
        return plans_.back().second;
    }

    // Writes the value unescaped, so callers pass only generated names and fixed words.
    void attr(std::string_view name, std::string_view value) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        out_ += value;
        out_ += '"';
    }

    // PARAM children for the properties that have no attribute form; false when there are none.
    bool writeParamChildren(const std::vector<Property>& props, bool open) {
        bool any = false;
        std::string text;
        for (const auto& p : props) {
            if (attributeForm(p)) continue;
            if (!propertyText(p, text)) continue;
            // The start tag is closed lazily, only once a PARAM child actually exists; otherwise
            // the caller can still end the element with "/>".
            if (!any && open) out_ += '>';
            any = true;
            out_ += "<PARAM Name=\"";
            escapeAnsi(p.name);
            out_ += "\" Value=\"";
            escapeAnsi(text);
            out_ += '"';
            // Only fixed-size kinds get a Type; for example an unsigned 4-byte kind gives "ui4",
            // and a bool kind gives "boolean" whatever its size.
            if (!(p.kind & kVarying)) {
                uint32_t base = baseOf(p.kind), size = sizeOf(p.kind);
                std::string type = (base == kUnsigned ? "ui" : "i") + std::to_string(size);
                if (base == kBool) type = "boolean";
                attr("Type", type);
            }
            if (p.kind & kRoundTrip) attr("Roundtrip", "True");
            out_ += "/>";
        }
        return any;
    }

    void writeAttributeProperties(const std::vector<Property>& props) {
        std::string text;
        for (const auto& p : props) {
            if (!attributeForm(p) || !propertyText(p, text)) continue;
            out_ += ' ';
            // The name is one of the fixed attribute names matched by attributeForm, so it needs
            // no escaping.
            out_ += p.name;
            out_ += "=\"";
            escapeAnsi(text);
            out_ += '"';
        }
    }

    // Writes FIELDS and PARAMS for one layout level and recurses into nested fields with their
    // child layout and childProperties.
    void writeLevelMeta(const Layout& layout, const std::vector<Property>& tableProps) {
        out_ += "<FIELDS>";
        for (const auto& c : plan(layout)) {
            const FieldDef& def = *c.def;
            const char* type = fieldTypeText(def, c.word);
            // Opaque fields, and types such as a non-8-byte float, have no XML type text and stop
            // the whole write.
            if (!type || def.type == FieldType::Opaque)
                throw PacketError(
                    readable("O campo " + def.name +
                             " tem um tipo que só pode ser gravado na forma binária."));
            out_ += "<FIELD";
            // fieldname keeps the original name only when sanitizing changed it; attrname always
            // holds the name used in ROW elements.
            if (c.name != def.name) {
                out_ += " fieldname=\"";
                escapeAnsi(def.name);
                out_ += '"';
            }
            attr("attrname", c.name);
            attr("fieldtype", type);
            uint16_t a = attributesForWrite(def);
            if (a & kAttrReadOnly) attr("readonly", "true");
            if (a & kAttrRequired) attr("required", "true");
            if (a & kAttrHidden) attr("hidden", "true");
            if (a & kAttrLink) attr("linkfield", "true");
            std::vector<Property> props = columnPropertiesForWrite(def);
            writeAttributeProperties(props);
            // open is true when PARAM children already closed the start tag with '>'; the branches
            // below depend on it to avoid a second '>' or a wrong "/>".
            bool open = writeParamChildren(props, true);
            if (c.child) {
                if (!open) out_ += '>';
                writeLevelMeta(*c.child, def.childProperties);
                out_ += "</FIELD>";
            } else {
                out_ += open ? "</FIELD>" : "/>";
            }
        }
        out_ += "</FIELDS><PARAMS";
        std::vector<Property> props = tablePropertiesForWrite(tableProps);
        writeAttributeProperties(props);
        // An empty PARAMS becomes a self-closing "<PARAMS/>".
        out_ += writeParamChildren(props, true) ? "</PARAMS>" : "/>";
    }

    // Writes scalar columns as attributes in one pass, then nested columns as child elements in a
    // second pass, because attributes must precede content.
    void writeRow(const std::vector<Col>& cols, const Value* values, std::string_view element) {
        out_ += '<';
        out_ += element;
        bool nested = false;
        for (const auto& c : cols) {
            if (c.child) {
                nested = true;
                continue;
            }
            const Value& v = values[c.field];
            // A null value is left out, so its attribute is absent rather than empty.
            if (v.isNull()) continue;
            // Remembers where the attribute starts, so that a value writeValue rejects can be
            // removed along with its name.
            size_t mark = out_.size();
            out_ += ' ';
            out_ += c.name;
            out_ += "=\"";
            if (!writeValue(c, v)) {
                out_.resize(mark);
                continue;
            }
            out_ += '"';
        }
        if (!nested) {
            out_ += "/>";
            return;
        }
        out_ += '>';
        for (const auto& c : cols) {
            if (!c.child) continue;
            const Value& v = values[c.field];
            // A nested column whose value is not a nested store still gets an empty wrapper
            // element.
            const dataset::RowStore* rows = v.kind() == ValueKind::Nested ? v.asNested() : nullptr;
            out_ += '<';
            out_ += c.name;
            out_ += '>';
            if (rows) {
                const auto& childCols = plan(*c.child);
                // Each child row is named "ROW" plus the column name, as prepared in the plan.
                for (const auto& r : rows->rows())
                    writeRow(childCols, r->values.get(), c.rowName);
            }
            out_ += "</";
            out_ += c.name;
            out_ += '>';
        }
        out_ += "</";
        out_ += element;
        out_ += '>';
    }

    void escapeChar(unsigned char c) {
        switch (c) {
            case '<':
                out_ += "&lt;";
                break;
            case '>':
                out_ += "&gt;";
                break;
            case '"':
                out_ += "&quot;";
                break;
            case '&':
                out_ += "&amp;";
                break;
            case '\'':
                out_ += "&apos;";
                break;
            case '\r':
                out_ += "&#013;";
                break;
            case '\n':
                out_ += "&#010;";
                break;
            case '\t':
                out_ += "&#009;";
                break;
            case '\\':
                out_ += "&#092;";
                break;
            // NUL bytes are dropped from the output.
            case 0:
                break;
            default:
                out_ += static_cast<char>(c);
        }
    }

    // Copies runs of ordinary bytes in one append and escapes only the special bytes, so bytes
    // from 0x80 up pass through unchanged.
    void escapeAnsi(std::string_view s) {
        size_t start = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            bool special = c == '<' || c == '>' || c == '"' || c == '&' || c == '\'' || c == '\r' ||
                           c == '\n' || c == '\t' || c == '\\' || c == 0;
            if (!special) continue;
            out_.append(s.data() + start, i - start);
            escapeChar(c);
            start = i + 1;
        }
        out_.append(s.data() + start, s.size() - start);
    }

    // Works on UTF-16 code units: units below 0x80 use the ANSI escaping, and every other unit
    // becomes a decimal reference, for example 0xE9 becomes "&#233;".
    void escapeWide(std::string_view utf8) {
        std::string units = utf8ToUtf16le(utf8);
        for (size_t i = 0; i + 1 < units.size(); i += 2) {
            unsigned u = static_cast<unsigned char>(units[i]) |
                         (static_cast<unsigned char>(units[i + 1]) << 8);
            if (u < 0x80) {
                escapeChar(static_cast<unsigned char>(u));
                continue;
            }
            char buf[16];
            auto r = std::to_chars(buf, buf + sizeof buf, u);
            out_ += "&#";
            for (ptrdiff_t n = r.ptr - buf; n < 3; ++n)
                out_ += '0';
            out_.append(buf, r.ptr);
            out_ += ';';
        }
    }

    template <class Integer>
    void number(Integer v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, r.ptr);
    }

    // Zero-pads the magnitude to width digits after any sign; for example -5 with width 2 gives
    // "-05".
    void padded(int64_t v, int width) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v);
        if (v < 0) out_ += '-';
        for (ptrdiff_t n = r.ptr - buf; n < width; ++n)
            out_ += '0';
        out_.append(buf, r.ptr);
    }

    // Writes the date without separators as yyyymmdd; for example year 7, month 3, day 9 gives
    // "00070309".
    void date(int64_t dayCount) {
        dataset::CivilDate c = dataset::decodeDate(dayCount);
        padded(c.year, 4);
        padded(c.month, 2);
        padded(c.day, 2);
    }

    // Seconds and milliseconds share one five-digit group; for example 45296789 ms gives
    // "12:34:56789".
    void time(int64_t ms) {
        padded(ms / 3600000, 2);
        out_ += ':';
        padded(ms / 60000 % 60, 2);
        out_ += ':';
        padded(ms % 60000, 5);
    }

    // Appends the value's text; false when the value cannot be written (it is then left out).
    bool writeValue(const Col& c, const Value& v) {
        bool text = v.kind() == ValueKind::Text || v.kind() == ValueKind::Bytes;
        switch (c.def->type) {
            case FieldType::String:
                if (!text) return false;
                escapeAnsi(v.asBytes());
                return true;
            case FieldType::Memo:
                // Empty memo, wide memo and blob values are left out entirely, while an empty
                // String is written as an empty attribute.
                if (!text || v.asBytes().empty()) return false;
                escapeAnsi(v.asBytes());
                return true;
            case FieldType::WideString:
                if (!text) return false;
                escapeWide(v.asBytes());
                return true;
            case FieldType::WideMemo:
                if (!text || v.asBytes().empty()) return false;
                escapeWide(v.asBytes());
                return true;
            case FieldType::Blob:
                if (!text || v.asBytes().empty()) return false;
                out_ += base64Encode(v.asBytes());
                return true;
            default:
                break;
        }
        // Text or nested values in a non-text field are rejected and their attribute is removed.
        if (text || v.kind() == ValueKind::Nested) return false;
        switch (c.def->type) {
            case FieldType::Integer:
                // A float value in an integer field is rounded to the nearest integer, with halves
                // rounded away from zero.
                number(v.kind() == ValueKind::Float ? std::llround(v.asFloat()) : v.asInt());
                return true;
            case FieldType::Unsigned: {
                uint64_t u = static_cast<uint64_t>(v.asInt());
                // Masks the value to the field width, so -1 in a 2-byte field is written as 65535.
                if (sizeOf(c.word) < 8) u &= (uint64_t{1} << (8 * sizeOf(c.word))) - 1;
                number(u);
                return true;
            }
            case FieldType::Float:
                out_ += formatG16(asDouble(v));
                return true;
            case FieldType::Boolean:
                out_ += v.asInt() != 0 ? "TRUE" : "FALSE";
                return true;
            case FieldType::Date:
                date(v.asDate());
                return true;
            case FieldType::Time:
                // The time value is taken as an unsigned 32-bit millisecond count.
                time(static_cast<uint32_t>(v.asTime()));
                return true;
            case FieldType::DateTime: {
                double fileMs = fileMsFromDays(asDouble(v));
                if (!std::isfinite(fileMs)) return false;
                if (!(std::fabs(fileMs) < 1e17)) return false;
                // Split whole milliseconds, so that rounding never gives "24:00".
                int64_t total = std::llround(fileMs);
                // Floor division, so negative totals still give a time of day from 0 upward; for
                // example total -1 gives dayNumber -1 and ms 86399999.
                int64_t dayNumber = total / 86400000 - (total % 86400000 < 0);
                int64_t ms = total - dayNumber * 86400000;
                date(dayNumber - 693594);
                // Exact midnight writes the date alone, with no 'T' part.
                if (ms != 0) {
                    out_ += 'T';
                    time(ms);
                }
                return true;
            }
            default:
                return false;
        }
    }

    std::string out_;
    // Plans keyed by Layout address; a deque keeps references to earlier entries valid as new
    // entries are added.
    std::deque<std::pair<const Layout*, std::vector<Col>>> plans_;
};

}  // namespace

// Creates a fresh writer for each call, since write() moves its buffer out.
std::string writeXmlPacket(const dataset::RowStore& rows) {
    return XmlWriter().write(rows);
}

}  // namespace datapacket::detail
