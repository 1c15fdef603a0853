/*
 * Builds the shared, immutable layouts that describe a table's columns and offers name lookup and
 * type helpers over them. Layout::make recurses into each nested field's children, so one call
 * yields the whole tree of layouts for a table and all its nested tables.
 */
#include "dataset/schema.h"

#include "dataset/strings.h"

namespace dataset {

// The schema arrives by value, so the size defaults set here change only this copy before it is
// moved into the layout; `nested` gets one slot per field, null for all but nested ones.
std::shared_ptr<const Layout> Layout::make(Schema fields, std::vector<Property> props) {
    auto layout = std::make_shared<Layout>();
    layout->nested.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        auto& f = fields[i];
        if (f.type == FieldType::Nested) {
            layout->nested[i] = make(f.children, f.childProperties);
        }
        // An Integer or Unsigned field given size 0 is stored as 4 bytes; FieldDef::of sets 4 only
        // for Integer, so an Unsigned built there gets its 4 here.
        if (f.type == FieldType::Integer || f.type == FieldType::Unsigned) {
            if (f.size == 0) f.size = 4;
        }
        // Required fields are listed in field order, which is the order post checks them in and so
        // decides which missing field is reported first.
        if (f.required) layout->required.push_back(static_cast<int>(i));
    }
    layout->fields = std::move(fields);
    layout->properties = std::move(props);
    return layout;
}

// Linear scan with ASCII-only case folding; if two names differ only in case, the first one wins.
int Layout::indexOf(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (equalsIgnoreCase(fields[i].name, name)) return static_cast<int>(i);
    }
    return -1;
}

bool isTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo ||
           t == FieldType::WideMemo;
}

const char* fieldTypeName(FieldType t) {
    switch (t) {
        case FieldType::String:
            return "string";
        case FieldType::WideString:
            return "widestring";
        case FieldType::Integer:
            return "integer";
        case FieldType::Unsigned:
            return "unsigned";
        case FieldType::Float:
            return "float";
        case FieldType::Boolean:
            return "boolean";
        case FieldType::Date:
            return "date";
        case FieldType::Time:
            return "time";
        case FieldType::DateTime:
            return "datetime";
        case FieldType::Memo:
            return "memo";
        case FieldType::WideMemo:
            return "widememo";
        case FieldType::Blob:
            return "blob";
        case FieldType::Nested:
            return "nested";
        case FieldType::Opaque:
            return "opaque";
    }
    return "unknown";
}

}  // namespace dataset
