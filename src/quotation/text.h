#pragma once
// Small text and money helpers of the quotation core.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "dataset/strings.h"

namespace quotation {

// The engine's text helpers, under the names the rules use.
using dataset::trim;
using dataset::upperAscii;

// Currency arithmetic: a fixed-point amount with four decimal places, held in 64 bits (up to
// about 922 trillion). Each addition is made in extended precision and rounded back to the fourth
// decimal, half to even. A sum that leaves that range, or takes a value that is no number, is
// no longer valid: it is never wrapped round to some other amount.
class Moeda {
  public:
    // The largest amount, R$ 922.337.203.685.477,5807.
    static constexpr long double kLimite = 922337203685477.5807L;

    void add(long double v) {
        const long double next = static_cast<long double>(scaled_) + v * 10000.0L;
        // Outside +-2^63 the conversion back would not be defined.
        if (!valid_ || !(next > -9.2233720368547758e18L && next < 9.2233720368547758e18L)) {
            valid_ = false;
            return;
        }
        scaled_ = std::llrint(next);
    }
    bool valid() const { return valid_; }
    long double value() const { return static_cast<long double>(scaled_) / 10000.0L; }
    double toDouble() const { return static_cast<double>(value()); }

  private:
    int64_t scaled_ = 0;
    bool valid_ = true;
};

}  // namespace quotation
