#pragma once
// Pieces shared by the two readers and the two writers of data packets: type words, column and
// table properties, value text, and the error every reader throws.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datapacket/datapacket.h"
#include "dataset/codepage.h"
#include "dataset/schema.h"
#include "dataset/value.h"

namespace datapacket::detail {

using dataset::appendUtf8;
using dataset::utf16leToUtf8;
using dataset::utf8ToUtf16le;

constexpr uint32_t kMagic = 0xBDE01996;
constexpr int kHeaderSize = 24;
// Deeper nesting than this is taken as a hostile file (the recursion would exhaust the stack).
constexpr int kMaxDepth = 32;

// Type word bits (low 16 bits: size; bits 16-21: base type).
constexpr uint32_t kVarying = 0x00400000;
constexpr uint32_t kArray = 0x00800000;
constexpr uint32_t kPseudo = 0x01000000;
constexpr uint32_t kEmbedded = 0x04000000;
constexpr uint32_t kRoundTrip = 0x80000000;

enum Base : uint32_t {
    kSigned = 1,
    kUnsigned = 2,
    kBool = 3,
    kFloat = 4,
    kBcd = 5,
    kDate = 6,
    kTime = 7,
    kDateTime = 8,
    kAnsi = 9,
    kWide = 10,
    kBlob = 11,
    kAdt = 12,
    kArrayColumn = 13,
    kNested = 14,
    kSqlTimeStamp = 17,
    kSingle = 27,
};

inline uint32_t baseOf(uint32_t word) {
    return (word >> 16) & 0x3F;
}
inline uint32_t sizeOf(uint32_t word) {
    return word & 0xFFFF;
}

// Column attribute bits.
constexpr uint16_t kAttrHidden = 0x0001;
constexpr uint16_t kAttrReadOnly = 0x0002;
constexpr uint16_t kAttrRequired = 0x0004;
constexpr uint16_t kAttrLink = 0x0008;

// Row status bits.
constexpr uint8_t kStatusOriginal = 0x01;
constexpr uint8_t kStatusDeleted = 0x02;
constexpr uint8_t kStatusInserted = 0x04;
constexpr uint8_t kStatusModified = 0x08;
constexpr uint8_t kStatusUnused = 0x20;

// Property type words of the properties this program knows by name.
constexpr uint32_t kPropUInt16 = 0x00020002;
constexpr uint32_t kPropInt32 = 0x00010004;
constexpr uint32_t kPropString = 0x00490002;
constexpr uint32_t kPropUInt16Array = 0x00820002;
constexpr uint32_t kPropUInt32Array = 0x00820004;
constexpr uint32_t kPropInt16Array = 0x00810002;

// Throws PacketError("Arquivo inválido ou corrompido: " + what), made readable.
[[noreturn]] void fail(const std::string& what);
// Messages hold names and values from files: Windows-1252 bytes become UTF-8, control
// characters '?'.
std::string readable(std::string_view text);

// ---- column types
// The type word a column is written with: the one kept from the file when there is one,
// otherwise the one this program derives from the field definition. Throws PacketError when
// neither exists (an Opaque field not read from a file).
uint32_t typeWordOf(const dataset::FieldDef& f);
// What a writer would derive for the field; 0 when it cannot.
uint32_t derivedTypeWord(const dataset::FieldDef& f);
// Number of column descriptors below a nested field, at every depth.
int descendantCount(const dataset::FieldDef& f);
// A column of a level as the writers see it.
struct WriteColumn {
    const dataset::FieldDef* def;
    int field;                     // index in the layout
    uint32_t word;                 // the type word it is written with (typeWordOf)
    const dataset::Layout* child;  // the nested table's layout; nullptr for other columns
};
// The columns of a level in the order the writers emit them: the order of the layout, as the
// genuine library writes a table's fields; with `nestedLast`, scalar columns first and nested
// tables after them (the XML form, whose readers take a scalar after a nested table for an
// element).
std::vector<WriteColumn> writeColumns(const dataset::Layout& layout, bool nestedLast);
// Column properties as written: the ones kept from the file (without this program's private
// ones), with WIDTH and SUBTYPE brought in line with the field definition.
std::vector<dataset::Property> columnPropertiesForWrite(const dataset::FieldDef& f);
// Table properties as written: without CHANGE_LOG (writers write the current view).
std::vector<dataset::Property> tablePropertiesForWrite(const std::vector<dataset::Property>& p);
uint16_t attributesForWrite(const dataset::FieldDef& f);
// A numeric value as a double, whether it is kept as a float or as an integer.
double asDouble(const dataset::Value& v);

// ---- properties: `value` holds the bytes that follow the type word in the binary form
const dataset::Property* findProperty(const std::vector<dataset::Property>& props,
                                      std::string_view name);
dataset::Property uint16Property(std::string name, uint16_t v);
dataset::Property stringProperty(std::string name, std::string_view text);  // adds the final NUL
// The text of a string property without its final NUL; empty when the property is not a string.
std::string propertyString(const dataset::Property& p);
// Array and scalar integer properties as numbers (CHANGE_LOG, DEFAULT_ORDER, WIDTH, LCID...).
// Returns false when the property has another kind.
bool propertyNumbers(const dataset::Property& p, std::vector<int64_t>& out);
// A column's WIDTH property as one number; 0 when it is absent or not one number.
int widthOf(const std::vector<dataset::Property>& props);
// A column's SUBTYPE property ("Text", "WideText"...); empty when it is absent.
std::string subtypeOf(const std::vector<dataset::Property>& props);
// The XML attribute text of a property ("1 2" for arrays, "Text" for strings).
bool propertyText(const dataset::Property& p, std::string& out);
// A property read from XML attribute text; the kind comes from the property's name.
dataset::Property propertyFromText(std::string name, std::string_view text);

// After columns were dropped on reading (structure columns, LINK_FIELD), the 1-based column
// numbers of DEFAULT_ORDER, PRIMARY_KEY and UNIQUE_KEY are renumbered; newNumber[k] is the new
// number of file column k+1, 0 when dropped. Without a drop the properties stay as read.
void renumberColumns(std::vector<dataset::Property>& props, const std::vector<int>& newNumber);
// The DEFAULT_ORDER of a table, or empty.
std::vector<int64_t> defaultOrder(const std::vector<dataset::Property>& props);
// CHANGE_LOG triples of a table; `present` tells whether the property is there at all.
std::vector<int64_t> changeLog(const std::vector<dataset::Property>& props, bool& present);
void removeProperty(std::vector<dataset::Property>& props, std::string_view name);

// ---- value text
std::string formatG16(double v);       // printf "%.16g" in the C locale
std::string formatShortest(double v);  // shortest text that reads back to the same double
// Any float text strtod accepts, in the C locale whatever the process locale is.
bool parseDouble(std::string_view text, double& out);
bool parseInt(std::string_view text, int64_t& out);
bool parseUInt(std::string_view text, uint64_t& out);

// Date-times: the engine keeps days since 1899-12-30 with the time as a fraction; files keep
// milliseconds since 0001-01-01 (day number 1). Whole milliseconds convert both ways exactly.
double fileMsFromDays(double days);
double daysFromFileMs(double ms);

std::string base64Encode(std::string_view bytes);
bool base64Decode(std::string_view text, std::string& out);

}  // namespace datapacket::detail
