/*
 * Converts text among UTF-8, UTF-16 little-endian and Windows-1252 byte strings, with decodeUtf8
 * and appendUtf8 as the one-code-point steps that the whole-string converters build on. Bad input
 * never makes a call fail. The UTF-16 paths put U+FFFD in its place, while utf8ToCp1252 copies an
 * undecodable byte through unchanged as a Windows-1252 byte. Both Windows-1252 directions share
 * the kHigh table for bytes 0x80..0x9F; every other byte equals its code point.
 */
#include "dataset/codepage.h"

#include <cstdint>

namespace dataset {

namespace {
// Unicode code points of Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Below 0x80 and in 0xA0..0xFF the byte equals the code point. Otherwise the table is searched,
// and a hit at index i gives byte 0x80 + i, so index 3 gives 0x83. Zero slots are skipped so that
// they never match.
char toCp1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

// Takes the payload bits of the lead byte, then shifts in six bits per continuation byte. For C3
// A9, lead 0xC3 gives len 2 and cp 0x03, then (0x03 << 6) | 0x29 gives 0xE9. On a 0 return, cp may
// already hold partial bits.
size_t decodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0 in two bytes), values past U+10FFFF and
    // surrogates, so a nonzero length means one well-formed scalar value.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The lead byte carries the high bits and each continuation byte six more: 0xE9 gives
        // 0xC0|0x03 = C3, then 0x80|0x29 = A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16leToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // A trailing odd byte is dropped, because only whole 16-bit units are counted.
    const size_t n = bytes.size() / 2;
    const auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    };
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = unit(i);
        // A high surrogate joins the next unit only when that unit is a low surrogate. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i then skips the low unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

std::string utf8ToUtf16le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto put = [&](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0xFFFD;
        const size_t len = decodeUtf8(utf8, i, cp);
        // A failed decode can leave partial bits in cp, so the replacement is set again. A bad
        // byte advances one position, so the loop always moves forward.
        if (len == 0) cp = 0xFFFD;
        i += len ? len : 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string utf8ToCp1252(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp;
        const size_t len = decodeUtf8(utf8, i, cp);
        if (len == 0) {
            out += utf8[i];  // already a single-byte character
            ++i;
        } else {
            out += toCp1252(cp);
            i += len;
        }
    }
    return out;
}

std::string cp1252ToUtf8(std::string_view cp1252) {
    if (isAscii(cp1252)) return std::string(cp1252);
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (char ch : cp1252) {
        const auto b = static_cast<unsigned char>(ch);
        // Zero slots map the byte to the code point with the same number, as ASCII and bytes
        // 0xA0..0xFF do.
        if (b >= 0x80 && b < 0xA0) {
            const uint16_t cp = kHigh[b - 0x80];
            appendUtf8(out, cp ? cp : b);
        } else {
            appendUtf8(out, b);
        }
    }
    return out;
}

std::string_view utf8Prefix(std::string_view utf8, size_t n) {
    size_t i = 0;
    // Each step counts one character, and an invalid byte counts as one. With n = 0 the result is
    // empty; with n past the end it is the whole text.
    for (size_t count = 0; i < utf8.size() && count < n; ++count) {
        uint32_t cp;
        const size_t len = decodeUtf8(utf8, i, cp);
        i += len ? len : 1;
    }
    return utf8.substr(0, i);
}

}  // namespace dataset
