#pragma once
// Small text and money helpers of the quotation core.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace quotation {

// Removes leading and trailing blanks and control characters, as the entry rules trim.
inline std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// Upper-cases the ASCII letters; other bytes are kept as they are.
inline std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Currency arithmetic: a fixed-point amount with four decimal places. Each addition is made in
// extended precision and rounded back to the fourth decimal, half to even.
class Moeda {
  public:
    Moeda() = default;
    static Moeda of(long double v) {
        Moeda m;
        m.scaled_ = std::llrint(v * 10000.0L);
        return m;
    }
    void add(long double v) {
        scaled_ = std::llrint(static_cast<long double>(scaled_) + v * 10000.0L);
    }
    long double value() const { return static_cast<long double>(scaled_) / 10000.0L; }
    double toDouble() const { return static_cast<double>(value()); }
    int64_t scaled() const { return scaled_; }

  private:
    int64_t scaled_ = 0;
};

}  // namespace quotation
