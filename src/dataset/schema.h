#pragma once
// Field definitions of a table: what each column holds and how it is shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dataset {

enum class FieldType : uint8_t {
    String,      // single-byte Windows-1252 text cut to `size` characters
    WideString,  // Unicode text (kept as UTF-8) cut to `size` characters
    Integer,     // signed integer of `size` bytes (1, 2, 4 or 8; 4 when 0)
    Unsigned,    // unsigned integer of `size` bytes
    Float,       // 64-bit float
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,      // Windows-1252 text of any length
    WideMemo,  // Unicode text of any length (kept as UTF-8)
    Blob,      // bytes of any length
    Nested,    // a whole table per row
    Opaque,    // a column type this engine does not interpret; its bytes are carried as they are
};

enum class Alignment : uint8_t { Default, Left, Right, Center };

// A property carried with a field or a table from a file, known or not, so that it can be written
// back as it was read. `kind` and `value` are the file layer's own encoding.
struct Property {
    std::string name;
    uint32_t kind = 0;
    std::string value;

    bool operator==(const Property&) const = default;
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::String;
    int size = 0;  // characters for strings; bytes for integers; 0 otherwise
    bool required = false;

    // How the value is shown and typed; metadata for the grids and reports.
    std::string displayFormat;
    Alignment alignment = Alignment::Default;
    bool currency = false;
    std::string editMask;

    // Attribute bits and properties as a data packet carries them (hidden, read-only, SUBTYPE...).
    uint16_t packetAttributes = 0;
    std::vector<Property> properties;

    // Columns of the nested table, for FieldType::Nested.
    std::vector<FieldDef> children;
    // Table-level properties of the nested table, for FieldType::Nested.
    std::vector<Property> childProperties;

    static FieldDef string(std::string name, int size, bool required = false) {
        FieldDef f;
        f.name = std::move(name);
        f.type = FieldType::String;
        f.size = size;
        f.required = required;
        return f;
    }
    static FieldDef of(std::string name, FieldType type, bool required = false) {
        FieldDef f;
        f.name = std::move(name);
        f.type = type;
        f.size = type == FieldType::Integer ? 4 : 0;
        f.required = required;
        return f;
    }
    static FieldDef nested(std::string name, std::vector<FieldDef> children) {
        FieldDef f;
        f.name = std::move(name);
        f.type = FieldType::Nested;
        f.children = std::move(children);
        return f;
    }
    FieldDef& withDisplay(std::string format) {
        displayFormat = std::move(format);
        return *this;
    }
    FieldDef& withAlignment(Alignment a) {
        alignment = a;
        return *this;
    }
};

using Schema = std::vector<FieldDef>;

// Shared, immutable description of one level of a table tree.
struct Layout {
    Schema fields;
    std::vector<std::shared_ptr<const Layout>> nested;  // per field; null unless Nested
    std::vector<Property> properties;                   // table-level properties
    std::vector<int> required;  // the fields a row cannot be stored without, checked at each store

    static std::shared_ptr<const Layout> make(Schema fields, std::vector<Property> props = {});
    // Index of a field by name, case-insensitive; -1 when absent.
    int indexOf(std::string_view name) const;
};

bool isTextType(FieldType t);
const char* fieldTypeName(FieldType t);

}  // namespace dataset
