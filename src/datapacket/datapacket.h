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

}  // namespace datapacket
