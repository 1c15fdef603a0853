#pragma once
// Windows-1252, the single-byte code page of the text that quotation files carry.

#include <string>
#include <string_view>

namespace dataset {

// UTF-8 to Windows-1252; characters outside the code page become '?'. Invalid UTF-8 bytes are
// taken as Windows-1252 bytes already.
std::string utf8ToCp1252(std::string_view utf8);
std::string cp1252ToUtf8(std::string_view cp1252);
// The first n characters of a UTF-8 text, never splitting a character.
std::string_view utf8Prefix(std::string_view utf8, size_t n);
bool isAscii(std::string_view text);

}  // namespace dataset
