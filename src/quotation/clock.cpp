/*
 * Reads the system clock once, splits it into local calendar fields, and encodes them as the day
 * count and milliseconds since midnight of DateTimeNow.
 */
#include "quotation/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "dataset/datetime.h"

namespace quotation {

DateTimeNow SystemClock::now() const {
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(t);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    // The milliseconds are taken from the same time point as the seconds.
    const int msec =
        static_cast<int>(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
    DateTimeNow n;
    n.date = dataset::encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Seconds are capped at 59 because tm_sec may be 60 during a leap second.
    n.time = dataset::encodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), msec);
    return n;
}

}  // namespace quotation
