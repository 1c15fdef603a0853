#pragma once
// The current local date and time, behind a seam so that tests can fix them.

#include <cstdint>

namespace quotation {

struct DateTimeNow {
    int32_t date = 0;  // day count, day 0 = 30 December 1899
    int32_t time = 0;  // milliseconds since midnight
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTimeNow now() const = 0;
};

// The workstation's local clock.
class SystemClock : public Clock {
  public:
    DateTimeNow now() const override;
};

}  // namespace quotation
