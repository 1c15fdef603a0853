/*
 * Entry point of the packet format. read() picks the binary or XML reader from the content's first
 * bytes, and the writers turn a row store into either form. The file variants wrap these with the
 * local file system and turn its errors into PacketError.
 */
#include "datapacket/datapacket.h"

#include "datapacket/binary_io.h"
#include "files/filesystem.h"

namespace datapacket {

Form detectForm(std::string_view bytes) {
    if (bytes.empty()) detail::fail("arquivo vazio");
    // Four fixed leading bytes mark the binary form. They are checked before any text handling.
    if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0x96 &&
        static_cast<unsigned char>(bytes[1]) == 0x19 &&
        static_cast<unsigned char>(bytes[2]) == 0xE0 &&
        static_cast<unsigned char>(bytes[3]) == 0xBD)
        return Form::Binary;
    std::string_view rest = bytes;
    // A UTF-8 byte order mark and leading whitespace may precede the XML's first '<'.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r' ||
                             rest.front() == '\n'))
        rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '<') return Form::Xml;
    detail::fail("o conteúdo não é um pacote de dados (nem binário nem XML)");
}

Packet read(std::string_view bytes) {
    return detectForm(bytes) == Form::Binary ? detail::readBinary(bytes) : detail::readXml(bytes);
}

Packet readFile(const std::string& path) {
    std::string bytes;
    // The file system's error text becomes the message as it is, without the invalid-file prefix
    // that fail() adds.
    if (files::FileResult r = files::LocalFileSystem().readFile(path, bytes); !r)
        throw PacketError(r.error);
    return read(bytes);
}

std::string writeBinary(const dataset::RowStore& rows) {
    return detail::writeBinaryPacket(rows);
}
std::string writeXml(const dataset::RowStore& rows) {
    return detail::writeXmlPacket(rows);
}

std::string write(const dataset::RowStore& rows, Form form) {
    return form == Form::Binary ? writeBinary(rows) : writeXml(rows);
}

void writeFile(const dataset::RowStore& rows, Form form, const std::string& path) {
    files::LocalFileSystem fs;
    if (files::FileResult r = files::saveFile(fs, path, write(rows, form)); !r)
        throw PacketError(r.error);
}

const char* formName(Form form) {
    // Any form other than Binary is named xml.
    return form == Form::Binary ? "binary" : "xml";
}

}  // namespace datapacket
