#pragma once
// Windows-1252, the single-byte code page of the text that quotation files carry.

#include <cstdint>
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

// ---- UTF-8 and UTF-16, for the text that files and windows carry
// The UTF-8 sequence at utf8[i]: its code point in `cp` and its length, 0 when the bytes there are
// not valid UTF-8 (an overlong form, a surrogate, a cut sequence).
size_t decodeUtf8(std::string_view utf8, size_t i, uint32_t& cp);
// Appends one code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, uint32_t cp);
// UTF-16 little-endian bytes to UTF-8 and back; what cannot be converted becomes U+FFFD.
std::string utf16leToUtf8(std::string_view bytes);
std::string utf8ToUtf16le(std::string_view utf8);

}  // namespace dataset
