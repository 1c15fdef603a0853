#pragma once
// Dates and times as text, in one place for the whole program: the one rule that completes a
// short year, parsing a typed or stored date and time, the date edit's completion of a partly
// typed date, Brazilian formatting (dd/mm/yyyy, hh:mm:ss) and the Portuguese names of months
// and days.

#include <cstdint>
#include <string>
#include <string_view>

#include "dataset/datetime.h"

namespace dataset {

// A year written with fewer than four digits takes its leading digits from `currentYear`: "25"
// in 2026 is 2025, "7" is 2027, "123" is 2123. With `overCentury` above 0, a year of one or two
// digits above it takes them from the century before: "99" with 50 is 1999. Four or more digits
// are the year as written; no digit at all is year 0.
int completeYear(std::string_view digits, int currentYear, int overCentury = 0);

// The current year of the workstation's clock.
int currentYear();

// A whole date "d/m/y": one or two digits of day and month, one to four of year (completed by
// completeYear), blanks around it allowed. False when the text is no valid date of the years 1 to
// 9999.
bool parseDate(std::string_view text, int currentYear, int32_t& dayCount);
// "h:mm" or "h:mm:ss" within one day; false otherwise.
bool parseTime(std::string_view text, int32_t& msecs);

// ---- the date edit: completing what was typed
// Turns whatever was typed into "dd<sep>mm<sep>yyyy" with only the digits and separators kept:
// missing day or month parts become 00, a missing year 0000, a short year is completed by
// completeYear.
std::string completeDate(std::string_view typed, char sep, int currentYear, int overCentury);
struct DateParts {
    int day = 0, month = 0, year = 0;
};
// Day, month and year of a completed text (blanks removed; an empty piece reads 0).
DateParts readCompletedDate(std::string_view completed);
// No digit 1 to 9 in the completed text.
bool isEmptyDate(std::string_view completed);
// A day and month that exist in that year, and a year other than 0.
bool isValidCompletedDate(std::string_view completed);
// The date a completed text stands for once missing parts are taken from today: a year of 0 is
// this year, a month of 0 this month (above 12: December), a day of 0 today's day, and the day is
// then limited to the length of that month.
CivilDate fillDateDefaults(std::string_view completed, const CivilDate& today);

// ---- formatting
// "dd/mm/yyyy"; nothing for the date edit's empty date or any day before 1 January of year 1.
std::string formatDate(int32_t dayCount);
// "dd<sep>mm<sep>yyyy", or "dd<sep>mm<sep>yy" without the century.
std::string formatDate(const CivilDate& date, char sep, bool century);
// "hh:mm:ss"; a value outside one day is wrapped into the day.
std::string formatTime(int32_t msecs);

// Portuguese names, UTF-8: months from January ("janeiro"), short day names from Sunday
// ("dom"); empty outside 1-12 and 1-7.
std::string_view monthName(int month);
std::string_view shortDayName(int dayOfWeek);

}  // namespace dataset
