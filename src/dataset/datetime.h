#pragma once
// Dates are day counts with day 0 = 30 December 1899; times are milliseconds since midnight.

#include <cstdint>

namespace dataset {

// What the date edit reports when it holds no date (day 1 of year 1 counted from 1899-12-30, -1).
constexpr int32_t kEmptyDate = -693594;
// Day count of 0001-01-01 is -693593: file day numbers are day count + 693594.
constexpr int32_t kDayNumberOffset = 693594;
constexpr int32_t kMsecsPerDay = 86400000;

struct CivilDate {
    int year = 0, month = 0, day = 0;
};
struct ClockTime {
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool isValidDate(int year, int month, int day);
bool isLeapYear(int year);
int daysInMonth(int year, int month);
int32_t encodeDate(int year, int month, int day);  // no validation; see isValidDate
// The day count of any date of the proleptic Gregorian calendar, and back; no validation.
int64_t daysFromCivil(int64_t year, int month, int day);
CivilDate decodeDate(int64_t dayCount);
int32_t encodeTime(int hour, int minute, int second, int msec = 0);
ClockTime decodeTime(int32_t msecs);
int dayOfWeek(int32_t dayCount);  // 1 = Sunday .. 7 = Saturday

}  // namespace dataset
