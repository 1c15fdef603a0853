#pragma once
// The few text helpers every layer uses on stored bytes and names, in one place.

#include <string>
#include <string_view>

namespace dataset {

// Removes leading and trailing blanks and control characters, as the entry rules trim.
inline std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// Upper-cases the ASCII letters; other bytes are kept as they are. Field names are compared so.
constexpr char upperAsciiChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = upperAsciiChar(c);
    return out;
}

inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upperAsciiChar(a[i]) != upperAsciiChar(b[i])) return false;
    }
    return true;
}

}  // namespace dataset
