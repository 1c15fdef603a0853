// Reader of the XML form. Files written by the library declare no encoding and carry raw
// Windows-1252 bytes, which is not well-formed UTF-8; pugixml parses them as bytes (no text
// conversion at all) and this reader decodes entities and converts text itself. A declaration
// with encoding="UTF-8" is honoured when the body really is UTF-8.

#include <pugixml.hpp>

#include <cstring>
#include <unordered_map>

#include "datapacket/binary_io.h"
#include "datapacket/reader_levels.h"
#include "dataset/codepage.h"
#include "dataset/datetime.h"

namespace datapacket::detail {

using dataset::FieldDef;
using dataset::FieldType;
using dataset::Property;
using dataset::RowStore;
using dataset::Value;

namespace {

// Checks only the shape of each multi-byte sequence: a lead byte 110xxxxx, 1110xxxx or 11110xxx
// followed by one, two or three bytes of the form 10xxxxxx. Any other byte of 0x80 or above makes
// the text invalid.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Fails when the sequence would run past the end. For "\xC3\xA9" (size 2), i = 0 and n =
        // 1, so 1 >= 2 is false and the check passes; a lone trailing "\xC3" fails.
        if (n < 0 || i + n >= s.size()) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

// Used by parseValue to treat digit-free text in numeric, date and time columns as null rather
// than as an error.
bool hasDigit(std::string_view s) {
    for (char c : s)
        if (c >= '0' && c <= '9') return true;
    return false;
}

// The reader's own value kinds, chosen from fieldtype and, for bin.hex, from SUBTYPE. They decide
// how parseValue reads the text of a value.
enum class Kind : uint8_t {
    Signed,
    Unsigned,
    Bool,
    Float,
    Date,
    Time,
    DateTime,
    Ansi,
    Wide,
    Memo,
    WideMemo,
    Blob,
    Nested,
};

struct XLevel;

// One FIELD of METADATA. attrName is the name that row attributes and elements use. def.name may
// come from fieldname instead.
struct XField {
    std::string attrName;
    FieldDef def;
    Kind kind = Kind::Ansi;
    int field = -1;  // index in the layout; -1 when dropped (LINK_FIELD)
    XLevel* child = nullptr;

    // Only with a CHANGE_LOG present does planLevel drop such a column. Its value is still read in
    // readRow to give the row's record number.
    bool isLinkField() const {
        return def.name == "LINK_FIELD" && (def.packetAttributes & kAttrLink) &&
               kind == Kind::Unsigned;
    }
    // Every XML column keeps a layout slot, nested ones included, so a column is dropped only when
    // it is the link field.
    bool holdsValue() const { return true; }
    FieldDef definition() const { return def; }
};

// byAttr is filled by readLevel after all columns are read. It serves the fallback path of lookup.
struct XLevel : LevelBase<XField> {
    std::unordered_map<std::string, int> byAttr;  // XML name -> index in `columns`
};

class XmlReader : LevelReader<XLevel> {
  public:
    explicit XmlReader(std::string_view bytes) : bytes_(bytes) {}

    Packet read() {
        // The body is decoded as UTF-8 only when it both declares UTF-8 (or starts with a BOM) and
        // passes validUtf8. Otherwise its text is taken as Windows-1252.
        utf8_ = declaresUtf8() && validUtf8(bytes_);
        // parse_minimal leaves entity references undecoded in names and values, which is why
        // text() decodes them itself. load_buffer works on its own copy of the bytes.
        pugi::xml_parse_result r = doc_.load_buffer(bytes_.data(), bytes_.size(),
                                                    pugi::parse_minimal, pugi::encoding_utf8);
        if (!r)
            fail(std::string("XML malformado (") + r.description() + ", posição " +
                 std::to_string(r.offset) + ")");
        pugi::xml_node root = doc_.document_element();
        if (std::strcmp(root.name(), "DATAPACKET") != 0)
            fail("o XML não é um pacote de dados (falta o elemento DATAPACKET)");
        pugi::xml_node meta = root.child("METADATA");
        if (!meta) fail("pacote XML sem METADATA");
        pugi::xml_node fields = meta.child("FIELDS");
        if (!fields) fail("pacote XML sem FIELDS em METADATA");
        // A missing PARAMS gives a null node, and iterating it yields no attributes or PARAM
        // children, so the level simply gets no properties.
        XLevel* top = readLevel(fields, meta.child("PARAMS"), 0, "");

        // Must run before the RowStore is created, because it sets top->layout and decides each
        // column's field index.
        buildLayouts(*top);

        Packet packet;
        packet.form = Form::Xml;
        packet.rows = std::make_shared<RowStore>(top->layout);
        // A missing ROWDATA gives a null node whose first_child is null, so the packet has no
        // rows.
        for (pugi::xml_node row = root.child("ROWDATA").first_child(); row;
             row = row.next_sibling()) {
            if (row.type() != pugi::node_element) continue;
            // row_ counts only top-level rows. Messages about a nested row cite the top-level row
            // that holds it.
            ++row_;
            readRow(*top, *packet.rows, row);
        }
        // Runs after every row is read, because change-log levels only collect row versions until
        // then.
        finishChangeLogs(packet);
        return packet;
    }

  private:
    bool declaresUtf8() const {
        std::string_view s = bytes_;
        // A UTF-8 byte-order mark counts as a declaration.
        if (s.substr(0, 3) == "\xEF\xBB\xBF") return true;
        if (s.substr(0, 5) != "<?xml") return false;
        // Without "?>" the find returns npos and the whole buffer is searched for "encoding".
        std::string_view decl = s.substr(0, s.find("?>"));
        size_t at = decl.find("encoding");
        if (at == std::string_view::npos) return false;
        std::string value;
        // Lowercases up to 12 bytes after "encoding". For ` encoding="UTF-8"` this is `="utf-8"`,
        // which contains "utf-8".
        for (char c : decl.substr(at + 8, 12))
            value += static_cast<char>(std::tolower(c));
        return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
    }

    // ---- metadata

    // Both forms keep names in at most 255 bytes.
    static void checkName(const std::string& name) {
        // Only the first 40 bytes of the name go into the message.
        if (name.size() > 255)
            fail("nome com mais de 255 bytes em METADATA: " + name.substr(0, 40) + "...");
    }

    XLevel* readLevel(pugi::xml_node fields, pugi::xml_node params, int depth,
                      const std::string& name) {
        // addLevel fails when depth exceeds kMaxDepth, so deeply nested METADATA stops here before
        // recursion goes further.
        XLevel* level = addLevel(name, depth);
        for (pugi::xml_node f = fields.child("FIELD"); f; f = f.next_sibling("FIELD"))
            level->columns.push_back(readField(f, depth));
        // Attributes of PARAMS become table properties, each kind chosen by propertyFromText from
        // the name.
        for (pugi::xml_attribute a = params.first_attribute(); a; a = a.next_attribute()) {
            checkName(a.name());
            level->params.push_back(
                propertyFromText(a.name(), std::string(text(a.value(), false))));
        }
        readParamChildren(params, level->params);
        // Built after all columns are read. With a duplicated attrName, emplace keeps the first
        // column.
        for (size_t i = 0; i < level->columns.size(); ++i)
            level->byAttr.emplace(level->columns[i].attrName, static_cast<int>(i));
        return level;
    }

    void readParamChildren(pugi::xml_node parent, std::vector<Property>& props) {
        for (pugi::xml_node p = parent.child("PARAM"); p; p = p.next_sibling("PARAM")) {
            std::string name = p.attribute("Name").value();
            // A PARAM carrying the type-word property name is ignored, so the only such property
            // is the one readField itself adds.
            if (name.empty() || name == kTypeWordProperty) continue;
            checkName(name);
            std::string value(text(p.attribute("Value").value(), false));
            std::string type = p.attribute("Type").value();
            Property prop = propertyFromText(name, value);
            // An integer Type replaces the kind chosen from the name. For Type="i2" Value="-2",
            // kind = (1 << 16) | 2 = 0x00010002 and the value bytes are FE FF, written low byte
            // first.
            if (type == "i4" || type == "i2" || type == "ui2" || type == "ui4") {
                uint32_t size = type.back() == '4' ? 4 : 2;
                uint32_t base = type[0] == 'u' ? kUnsigned : kSigned;
                int64_t v = 0;
                // When parsing fails, v stays 0 and the property gets all-zero bytes.
                parseInt(value, v);
                prop.kind = (base << 16) | size;
                prop.value.assign(size, '\0');
                for (uint32_t i = 0; i < size; ++i)
                    prop.value[i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
            }
            std::string roundTrip = p.attribute("Roundtrip").value();
            // A Roundtrip value starting with T or t sets the high kRoundTrip bit of the
            // property's kind.
            if (!roundTrip.empty() && (roundTrip[0] == 'T' || roundTrip[0] == 't'))
                prop.kind |= kRoundTrip;
            props.push_back(std::move(prop));
        }
    }

    XField readField(pugi::xml_node node, int depth) {
        XField f;
        f.attrName = node.attribute("attrname").value();
        std::string fieldName(text(node.attribute("fieldname").value(), false));
        std::string type = node.attribute("fieldtype").value();
        if (f.attrName.empty()) fail("campo sem attrname em METADATA");
        FieldDef& d = f.def;
        // fieldname is optional; without it the column is named by its attrname.
        d.name = fieldName.empty() ? f.attrName : fieldName;
        checkName(d.name);
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            std::string_view n = a.name();
            // Reads only the first byte, so "true" and "TRUE" count as yes, and an empty value
            // (first byte NUL) counts as no.
            bool yes = a.value()[0] == 't' || a.value()[0] == 'T';
            if (n == "attrname" || n == "fieldname" || n == "fieldtype") continue;
            if (n == "readonly")
                d.packetAttributes |= yes ? kAttrReadOnly : 0;
            else if (n == "required")
                d.packetAttributes |= yes ? kAttrRequired : 0;
            else if (n == "hidden")
                d.packetAttributes |= yes ? kAttrHidden : 0;
            else if (n == "linkfield")
                d.packetAttributes |= yes ? kAttrLink : 0;
            else {
                // Every other attribute, such as WIDTH or SUBTYPE, becomes a column property.
                // widthOf and subtypeOf below read them back.
                checkName(std::string(n));
                d.properties.push_back(
                    propertyFromText(std::string(n), std::string(text(a.value(), false))));
            }
        }
        readParamChildren(node, d.properties);
        d.required = d.packetAttributes & kAttrRequired;

        // Adds a property holding an explicit type word, with no value bytes, for types that the
        // FieldType alone does not pin down. 0x001B0004 is base kSingle size 4; 0x00110010 is base
        // kSqlTimeStamp size 16.
        auto typeWord = [&](uint32_t word) {
            d.properties.push_back(Property{std::string(kTypeWordProperty), word, {}});
        };
        if (type.size() >= 2 && type[0] == 'i' &&
            (type == "i1" || type == "i2" || type == "i4" || type == "i8")) {
            f.kind = Kind::Signed;
            d.type = FieldType::Integer;
            // The digit is the byte size: "i8" gives 8.
            d.size = type[1] - '0';
        } else if (type == "ui1" || type == "ui2" || type == "ui4" || type == "ui8") {
            f.kind = Kind::Unsigned;
            d.type = FieldType::Unsigned;
            // Here the digit is the third byte: "ui4" gives 4.
            d.size = type[2] - '0';
        } else if (type == "r8" || type == "r4" || type == "r10" || type == "fixed" ||
                   type == "fixedFMT") {
            // BCD and extended values are kept as doubles: near enough for reading a file.
            f.kind = Kind::Float;
            d.type = FieldType::Float;
            if (type == "r4") typeWord(0x001B0004);
        } else if (type == "boolean") {
            f.kind = Kind::Bool;
            d.type = FieldType::Boolean;
        } else if (type == "date") {
            f.kind = Kind::Date;
            d.type = FieldType::Date;
        } else if (type == "time") {
            f.kind = Kind::Time;
            d.type = FieldType::Time;
        } else if (type == "dateTime" || type == "SQLdateTime") {
            f.kind = Kind::DateTime;
            d.type = FieldType::DateTime;
            if (type == "SQLdateTime") typeWord(0x00110010);
        } else if (type == "string") {
            f.kind = Kind::Ansi;
            d.type = FieldType::String;
            // The size comes from the WIDTH attribute, and is 0 when WIDTH is absent or not a
            // single number.
            d.size = widthOf(d.properties);
        } else if (type == "string.uni") {
            f.kind = Kind::Wide;
            d.type = FieldType::WideString;
            // WIDTH counts bytes of two-byte characters: WIDTH="20" gives a size of 10.
            d.size = widthOf(d.properties) / 2;
        } else if (type == "bin.hex") {
            // bin.hex covers three kinds: SUBTYPE "Text" is a memo, "WideText" a wide memo, and
            // anything else, absence included, a blob.
            std::string subtype = subtypeOf(d.properties);
            f.kind = subtype == "Text"       ? Kind::Memo
                     : subtype == "WideText" ? Kind::WideMemo
                                             : Kind::Blob;
            d.type = subtype == "Text"       ? FieldType::Memo
                     : subtype == "WideText" ? FieldType::WideMemo
                                             : FieldType::Blob;
        } else if (type == "nested") {
            f.kind = Kind::Nested;
            d.type = FieldType::Nested;
            // The nested level is read from this FIELD's own FIELDS and PARAMS one level deeper,
            // and is named after the field.
            f.child = readLevel(node.child("FIELDS"), node.child("PARAMS"), depth + 1, d.name);
        } else {
            fail("o campo " + d.name + " tem um tipo não suportado (" + type.substr(0, 40) + ")");
        }
        return f;
    }

    // ---- rows

    int lookup(XLevel& level, const char* name, int& cursor) {
        // Row attributes usually follow column order, so the columns at cursor and cursor+1 are
        // tried before the hash map. With columns A, B, C, reading "A" leaves cursor at 1; then
        // "C" misses B, matches C and moves cursor to 3.
        int n = static_cast<int>(level.columns.size());
        for (int k = cursor; k < n && k < cursor + 2; ++k) {
            if (level.columns[k].attrName == name) {
                cursor = k + 1;
                return k;
            }
        }
        auto it = level.byAttr.find(name);
        if (it == level.byAttr.end()) return -1;
        cursor = it->second + 1;
        return it->second;
    }

    void readRow(XLevel& level, RowStore& store, pugi::xml_node node) {
        uint8_t status = 0;
        // Each row starts from the store's fresh values. Columns absent from the row keep whatever
        // newValues put there.
        auto values = store.newValues();
        std::vector<bool> present;
        // present is kept only for levels with a change log, where it later yields the unchanged
        // flags.
        if (level.log) present.assign(level.layout->fields.size(), false);
        uint32_t recNo = 0;
        int cursor = 0;
        auto take = [&](int k, std::string_view raw) {
            XField& f = level.columns[k];
            // Nested columns get their values from child elements in the second loop, never from
            // attributes.
            if (f.kind == Kind::Nested) return;
            Value v = parseValue(f, raw);
            // The link column's value is taken as the record number before the dropped-column
            // check below discards the value.
            if (k == level.linkColumn) recNo = static_cast<uint32_t>(v.asInt());
            if (f.field < 0) return;
            values[f.field] = std::move(v);
            if (level.log) present[f.field] = true;
        };
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            int k = lookup(level, a.name(), cursor);
            if (k >= 0) {
                take(k, a.value());
            } else if (std::strcmp(a.name(), "RowState") == 0) {
                int64_t v = 0;
                // RowState must be an integer from 0 to 255; anything else stops the read.
                if (!parseInt(a.value(), v) || v < 0 || v > 255)
                    fail("RowState inválido \"" + std::string(a.value()).substr(0, 20) + "\" (" +
                         where() + ")");
                status = static_cast<uint8_t>(v);
            }
        }
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            int k = lookup(level, c.name(), cursor);
            if (k < 0) continue;
            XField& f = level.columns[k];
            if (f.kind != Kind::Nested) {
                // A scalar column may also appear as an element. Its text content is read the same
                // way as an attribute value.
                take(k, c.child_value());
                continue;
            }
            // Nested rows go into the RowStore already held in this row's slot for the nested
            // column. When there is none, the read fails.
            RowStore* child = values[f.field].asNested();
            if (!child) fail("tabela aninhada sem linhas em " + f.def.name);
            if (level.log) present[f.field] = true;
            // Each element child is read recursively as a row of the nested level, into that
            // nested store.
            for (pugi::xml_node r = c.first_child(); r; r = r.next_sibling())
                if (r.type() == pugi::node_element) readRow(*f.child, *child, r);
        }
        // In a modified row an absent value means "same as the previous version".
        std::vector<bool> unchanged;
        if (level.log) {
            unchanged.assign(present.size(), false);
            // Only modified rows mark absent columns unchanged. For example, a modified row
            // carrying just column 2 has every other field flagged. Other statuses leave all flags
            // false.
            if (status & kStatusModified)
                for (size_t f = 0; f < present.size(); ++f)
                    unchanged[f] = !present[f];
        }
        keepRow(level, store, status, std::move(values), std::move(unchanged), recNo);
    }

    std::string where() const { return "linha " + std::to_string(row_); }

    [[noreturn]] void badValue(const XField& f, std::string_view raw) {
        fail("valor inválido \"" + std::string(raw.substr(0, 40)) + "\" no campo " + f.def.name +
             " (" + where() + ")");
    }

    // Reads exactly n decimal digits starting at `at`. It fails when the text is too short or any
    // of those bytes is not a digit.
    static bool digits(std::string_view s, size_t at, size_t n, int& out) {
        if (at + n > s.size()) return false;
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    }

    bool parseDate(std::string_view s, int64_t& dayCount) {
        int y, m, d;
        // Accepts "YYYY-MM-DD" (10 bytes) or "YYYYMMDD" (exactly 8 bytes). digits checks bounds
        // itself, so testing the size after it is harmless.
        if (s.size() == 10 && s[4] == '-' && s[7] == '-') {
            if (!digits(s, 0, 4, y) || !digits(s, 5, 2, m) || !digits(s, 8, 2, d)) return false;
        } else if (!digits(s, 0, 4, y) || !digits(s, 4, 2, m) || !digits(s, 6, 2, d) ||
                   s.size() != 8) {
            return false;
        }
        // Dates out of calendar range are rejected before dataset::daysFromCivil gives the day
        // count.
        if (!dataset::isValidDate(y, m, d)) return false;
        dayCount = dataset::daysFromCivil(y, m, d);
        return true;
    }

    // "HH:MM:SSmmm" (five digits after the second colon: seconds times 1000 plus milliseconds);
    // "HH:MM:SS" and "HH:MM:SS.mmm" are accepted too.
    bool parseTime(std::string_view s, int64_t& ms) {
        int h, m, sec = 0, milli = 0;
        // "HH:MM" alone is accepted as well, with seconds and milliseconds 0.
        if (!digits(s, 0, 2, h) || s.size() < 5 || s[2] != ':' || !digits(s, 3, 2, m)) return false;
        std::string_view rest = s.substr(5);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            rest.remove_prefix(1);
            // Five digits pack seconds and milliseconds: "13:45:07250" gives sec 7250, so milli
            // 250 and sec 7, and ms = ((13*60+45)*60+7)*1000+250 = 49507250.
            if (rest.size() == 5) {
                if (!digits(rest, 0, 5, sec)) return false;
                milli = sec % 1000;
                sec /= 1000;
            } else if (rest.size() == 2) {
                if (!digits(rest, 0, 2, sec)) return false;
            } else if (rest.size() == 6 && rest[2] == '.') {
                if (!digits(rest, 0, 2, sec) || !digits(rest, 3, 3, milli)) return false;
            } else {
                return false;
            }
        }
        // Fields are range-checked after parsing. In the five-digit form, milli is always below
        // 1000.
        if (h > 23 || m > 59 || sec > 59) return false;
        ms = ((h * 60 + m) * 60 + sec) * 1000 + milli;
        return true;
    }

    Value parseValue(const XField& f, std::string_view raw) {
        switch (f.kind) {
            case Kind::Ansi:
                // An empty string column gives an empty text value, while the memo kinds below
                // turn empty text into null.
                return Value::text(text(raw, false));
            case Kind::Memo:
                if (raw.empty()) return Value();
                return Value::text(text(raw, false));
            case Kind::Wide:
                return Value::text(text(raw, true));
            case Kind::WideMemo:
                if (raw.empty()) return Value();
                return Value::text(text(raw, true));
            case Kind::Blob: {
                if (raw.empty()) return Value();
                std::string bytes;
                if (!base64Decode(raw, bytes)) badValue(f, raw);
                return Value::bytes(bytes);
            }
            case Kind::Nested:
                return Value();
            default:
                break;
        }
        // Text with no digit, such as an empty attribute, is null for numeric, date and time
        // kinds. Bool is exempt because "true" and "false" contain no digit.
        if (!hasDigit(raw) && f.kind != Kind::Bool) return Value();
        switch (f.kind) {
            case Kind::Signed: {
                int64_t v;
                if (!parseInt(raw, v)) badValue(f, raw);
                return Value::integer(v);
            }
            case Kind::Unsigned: {
                uint64_t v;
                if (!parseUInt(raw, v)) badValue(f, raw);
                return Value::integer(static_cast<int64_t>(v));
            }
            case Kind::Float: {
                double v;
                if (!parseDouble(raw, v)) badValue(f, raw);
                return Value::floating(v);
            }
            case Kind::Bool: {
                if (raw.empty()) return Value();
                // Only the first byte is checked: T, t or 1 means true, and F, f or 0 means false.
                char c = raw[0];
                if (c == 'T' || c == 't' || c == '1') return Value::boolean(true);
                if (c == 'F' || c == 'f' || c == '0') return Value::boolean(false);
                badValue(f, raw);
            }
            case Kind::Date: {
                int64_t d;
                if (!parseDate(raw, d)) badValue(f, raw);
                return Value::date(static_cast<int32_t>(d));
            }
            case Kind::Time: {
                int64_t ms;
                if (!parseTime(raw, ms)) badValue(f, raw);
                return Value::time(static_cast<int32_t>(ms));
            }
            case Kind::DateTime: {
                // The time after 'T' is optional; without it the time part is 0 ms.
                size_t t = raw.find('T');
                int64_t d, ms = 0;
                if (!parseDate(raw.substr(0, t), d)) badValue(f, raw);
                if (t != std::string_view::npos && !parseTime(raw.substr(t + 1), ms))
                    badValue(f, raw);
                // Adds the constant to the day count d, multiplies by 86400000 ms per day and adds
                // the time. daysFromFileMs then turns these file milliseconds into the engine's
                // day count.
                double fileMs =
                    (static_cast<double>(d) + 693594.0) * 86400000.0 + static_cast<double>(ms);
                return Value::dateTime(daysFromFileMs(fileMs));
            }
            default:
                return Value();
        }
    }

    // Decodes entities and converts to Windows-1252 (wide = false) or UTF-8 (wide = true).
    // The result stays valid until the next call.
    std::string_view text(std::string_view raw, bool wide) {
        // Conversion is needed only when the source encoding differs from the target. A UTF-8 body
        // read as wide, or a Windows-1252 body read as narrow, is passed through unchanged.
        bool convert = utf8_ != wide;
        // Fast path: with no entity and nothing to convert, the view of the parsed buffer is
        // returned without copying.
        if (raw.find('&') == std::string_view::npos && (!convert || dataset::isAscii(raw)))
            return raw;
        // Reusing scratch_ is why the result dies at the next call, and why callers such as
        // readLevel and readField copy it into a std::string at once.
        std::string& out = scratch_;
        out.clear();
        out.reserve(raw.size());
        // Plain bytes are gathered in `literal` so that each run is converted as a whole by flush.
        std::string literal;
        auto flush = [&] {
            if (literal.empty()) return;
            if (!convert)
                out += literal;
            else
                out += wide ? dataset::cp1252ToUtf8(literal) : dataset::utf8ToCp1252(literal);
            literal.clear();
        };
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                literal += raw[i];
                continue;
            }
            size_t semi = raw.find(';', i);
            // An '&' with no ';' within 12 bytes is kept as a literal character.
            if (semi == std::string_view::npos || semi - i > 12) {
                literal += raw[i];
                continue;
            }
            std::string_view ent = raw.substr(i + 1, semi - i - 1);
            // Only the five predefined XML entities are known by name; any other name is kept as
            // literal text.
            char named = ent == "lt"     ? '<'
                         : ent == "gt"   ? '>'
                         : ent == "amp"  ? '&'
                         : ent == "quot" ? '"'
                         : ent == "apos" ? '\''
                                         : 0;
            uint32_t cp = 0;
            bool ok = named != 0;
            if (named) {
                cp = static_cast<unsigned char>(named);
            } else if (ent.size() > 1 && ent[0] == '#') {
                ok = true;
                bool hexRef = ent[1] == 'x' || ent[1] == 'X';
                std::string_view num = ent.substr(hexRef ? 2 : 1);
                if (num.empty()) ok = false;
                for (char c : num) {
                    int d = c >= '0' && c <= '9'   ? c - '0'
                            : !hexRef              ? -1
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : -1;
                    // Stops at a non-digit, or once the value before the next digit already
                    // exceeds 0x10FFFF.
                    if (d < 0 || cp > 0x10FFFF) {
                        ok = false;
                        break;
                    }
                    cp = cp * (hexRef ? 16 : 10) + static_cast<uint32_t>(d);
                }
            }
            // For an unrecognised reference, only the '&' is taken literally. The loop then copies
            // the rest of the reference byte by byte.
            if (!ok) {
                literal += raw[i];
                continue;
            }
            // Pending literal text is converted first so that the decoded character lands in
            // order.
            flush();
            // A reference to code point 0 adds nothing.
            if (cp == 0) {
            } else if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else {
                std::string u;
                appendUtf8(u, cp);
                // A non-ASCII reference stands for a code point whatever the source encoding. It
                // is written as UTF-8 for wide text, or converted to Windows-1252 for narrow text.
                out += wide ? u : dataset::utf8ToCp1252(u);
            }
            // The loop's own increment then steps past the ';'.
            i = semi;
        }
        flush();
        return out;
    }

    // A view of the caller's bytes. declaresUtf8 reads it directly, so the buffer must outlive
    // read().
    std::string_view bytes_;
    std::string scratch_;
    // Set in read() before the first call to text(), whose conversion choice depends on it.
    bool utf8_ = false;
    pugi::xml_document doc_;
};

}  // namespace

// Each call uses a fresh reader, so row_, scratch_ and the levels never carry over from one packet
// to the next.
Packet readXml(std::string_view bytes) {
    return XmlReader(bytes).read();
}

}  // namespace datapacket::detail
