/*
 * Converts between civil dates and day counts, where day 0 is 30 December 1899, and between clock
 * parts and milliseconds since midnight. daysFromEpoch counts days from 1970-01-01 using years
 * that start in March, grouped in 400-year eras. daysFromCivil and encodeDate shift that count by
 * kEpoch1899, and decodeDate runs the same steps backwards. None of the conversions checks its
 * input, so callers test with isValidDate or daysInMonth first.
 */
#include "dataset/datetime.h"

namespace dataset {

namespace {
// Days since 1970-01-01 in the proleptic Gregorian calendar.
int64_t daysFromEpoch(int64_t y, int m, int d) {
    // January and February count as the last months of the year before, so a leap day falls at the
    // end of the counted year. For example, 2024-02-29 is computed with y = 2023.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years, so year -1 lands in era -1
    // rather than era 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Gives the day of the March-based year. March 1 gives 0, and January 1 gives (153*10+2)/5 =
    // 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 0000-03-01 gives era 0 and doe 0, so the result is -719468. The constant therefore moves the
    // origin to 1970-01-01.
    return era * 146097 + doe - 719468;  // days since 1970-01-01
}
constexpr int64_t kEpoch1899 = -25569;  // 1899-12-30 relative to 1970-01-01
}  // namespace

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

int64_t daysFromCivil(int64_t year, int month, int day) {
    // 1899-12-30 gives 0 and 1900-01-01 gives 2.
    return daysFromEpoch(year, month, day) - kEpoch1899;
}

int32_t encodeDate(int year, int month, int day) {
    return static_cast<int32_t>(daysFromCivil(year, month, day));
}

CivilDate decodeDate(int64_t dayCount) {
    // Undoes both shifts, so z counts days from 0000-03-01, the origin of the era arithmetic.
    int64_t z = dayCount + kEpoch1899 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilDate c;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // The year is March-based, so January and February belong to the next calendar year.
    c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
    return c;
}

int32_t encodeTime(int hour, int minute, int second, int msec) {
    return ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

ClockTime decodeTime(int32_t msecs) {
    ClockTime t;
    // Integer % truncates toward zero, so a negative input gives negative parts. More than one day
    // gives an hour of 24 or more.
    t.msec = msecs % 1000;
    msecs /= 1000;
    t.second = msecs % 60;
    msecs /= 60;
    t.minute = msecs % 60;
    t.hour = msecs / 60;
    return t;
}

int dayOfWeek(int32_t dayCount) {
    // 1899-12-30 was a Saturday (7).
    int r = ((dayCount % 7) + 7) % 7;  // 0 = Saturday
    return r == 0 ? 7 : r;
}

}  // namespace dataset
