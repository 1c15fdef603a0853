#pragma once
// Data packet files, the format in which quotations travel: a binary form and an XML form, both
// holding one table with its nested tables. The form is detected from the content.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dataset/table.h"

namespace datapacket {

enum class Form { Binary, Xml };

// How fields read from a file keep what the table engine does not hold itself, so that a packet
// read and written back gives the same bytes:
// - Every column property and table property read is kept in FieldDef::properties,
//   FieldDef::childProperties and Layout::properties, known or not; Property::value holds the bytes
//   that follow the property's type word in the binary form (length prefix or element count
//   included). The writers bring WIDTH and SUBTYPE in line with the field definition.
// - When a column's binary type word is not the one the writers derive from the field definition
//   (a 2-byte length prefix on a short string, a 4-byte boolean, an SQL time stamp, a type the
//   engine does not interpret), the field carries the private property kTypeWordProperty whose
//   `kind` is that type word. It is never written as a property.
// - Types the engine does not interpret (BCD, extended floats...) become FieldType::Opaque with
//   the value's bytes as Value::bytes; such fields can be written in the binary form only.
// - Date-times: the binary form keeps milliseconds since 0001-01-01 as a double, the engine days
//   since 1899-12-30; the conversion is exact for whole milliseconds, which is what packets hold.
// - Structure (ADT) columns carry no value of their own: the reader drops the structure column
//   and keeps its sub-columns as plain columns of the same table.
// - CHANGE_LOG and the LINK_FIELD columns of a change log are not kept: the rows are the current
//   view, and the writers write no change log.
inline constexpr std::string_view kTypeWordProperty = "@TYPE";

// A malformed, truncated or hostile file. what() is the Portuguese message for the user:
// "Arquivo inválido ou corrompido: " followed by what was wrong and where.
class PacketError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Packet {
    Form form = Form::Binary;
    // The rows as the file's current view: rows deleted in its change log are gone, modified rows
    // carry their new values, and pending changes stay pending (RowStatus of each row).
    std::shared_ptr<dataset::RowStore> rows;
    bool hadChangeLog = false;
};

// Throws PacketError when the bytes are neither form.
Form detectForm(std::string_view bytes);

Packet read(std::string_view bytes);
// Reads a file whole; a missing or unreadable file also throws PacketError with the reason.
Packet readFile(const std::string& path);

// Writes the rows as they are now, without a change log (pending changes are written as merged).
std::string writeBinary(const dataset::RowStore& rows);
std::string writeXml(const dataset::RowStore& rows);
std::string write(const dataset::RowStore& rows, Form form);
// Writes to a file safely (files::saveFile): a failed write leaves the old file as it was.
void writeFile(const dataset::RowStore& rows, Form form, const std::string& path);

const char* formName(Form form);  // "binary" or "xml"

}  // namespace datapacket
