/*
 * Reads and writes dd/mm/yyyy dates and hh:mm[:ss] times, with day counts and milliseconds
 * produced by encodeDate and encodeTime. Short years are completed from a given current year.
 * completeDate builds a fixed text laid out as two digits, separator, two digits, separator,
 * four-digit year. readCompletedDate, isEmptyDate, isValidCompletedDate and fillDateDefaults read
 * that layout back by position, so they expect completeDate's output. The formatters print dates,
 * times and Portuguese month and day names.
 */
#include "dataset/datetext.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "dataset/strings.h"

namespace dataset {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number written by `digits` (only digits, at most nine of them).
int number(std::string_view digits) {
    int n = 0;
    for (char c : digits)
        n = n * 10 + (c - '0');
    return n;
}

// Reads the next run of 1 to `maxDigits` digits at `pos`; false when there is none or it is
// longer.
bool digitsAt(std::string_view s, size_t& pos, size_t maxDigits, std::string_view& out) {
    const size_t start = pos;
    // pos moves past every digit even when there are too many, so the caller fails instead of
    // reading the rest as a separator.
    while (pos < s.size() && isDigit(s[pos]))
        ++pos;
    out = s.substr(start, pos - start);
    return !out.empty() && out.size() <= maxDigits;
}

// A piece of a completed text read as a number, blanks removed; an empty piece reads 0.
int piece(std::string_view s, size_t from, size_t count) {
    int n = 0;
    // Non-digits such as blanks are skipped, and positions past the end add nothing, so a short or
    // blank piece reads 0.
    for (size_t i = from; i < from + count && i < s.size(); ++i) {
        if (isDigit(s[i])) n = n * 10 + (s[i] - '0');
    }
    return n;
}

}  // namespace

int completeYear(std::string_view digits, int currentYear, int overCentury) {
    if (digits.empty()) return 0;
    // Four or more digits are taken as they are, capped at nine.
    if (digits.size() >= 4) return number(digits.substr(0, 9));
    int century = currentYear;
    // One or two digits above overCentury take the previous century: with current year 2050 and
    // overCentury 50, "99" gives 1999.
    if (overCentury > 0 && !digits.empty() && digits.size() < 3 && number(digits) > overCentury)
        century -= 100;
    const std::string leading = std::to_string(century);
    // Leading digits of the century fill up to four places: "5" gives "205" + "5" = 2055, and
    // "123" gives "2" + "123" = 2123.
    std::string year = leading.substr(0, std::min(leading.size(), 4 - digits.size()));
    year += digits;
    return number(year);
}

int currentYear() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    // localtime_s on Windows and localtime_r elsewhere both fill the caller's tm.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local.tm_year + 1900;
}

bool parseDate(std::string_view text, int year, int32_t& dayCount) {
    text = trim(text);
    size_t pos = 0;
    std::string_view d, m, y;
    // Day and month take one or two digits, the year one to four, separated by '/' with nothing
    // after.
    if (!digitsAt(text, pos, 2, d) || pos >= text.size() || text[pos++] != '/') return false;
    if (!digitsAt(text, pos, 2, m) || pos >= text.size() || text[pos++] != '/') return false;
    if (!digitsAt(text, pos, 4, y) || pos != text.size()) return false;
    const int fullYear = completeYear(y, year);
    // Only dates passing isValidDate are encoded, so 31/02 fails here.
    if (!isValidDate(fullYear, number(m), number(d))) return false;
    dayCount = encodeDate(fullYear, number(m), number(d));
    return true;
}

bool parseTime(std::string_view text, int32_t& msecs) {
    text = trim(text);
    size_t pos = 0;
    std::string_view h, mi, s;
    if (!digitsAt(text, pos, 2, h) || pos >= text.size() || text[pos++] != ':') return false;
    if (!digitsAt(text, pos, 2, mi)) return false;
    // Seconds are optional: a missing s is empty and number("") reads 0, so "7:05" gives 7, 5, 0.
    if (pos < text.size() && (text[pos++] != ':' || !digitsAt(text, pos, 2, s))) return false;
    if (pos != text.size()) return false;
    const int hour = number(h), minute = number(mi), second = number(s);
    if (hour > 23 || minute > 59 || second > 59) return false;
    msecs = encodeTime(hour, minute, second);
    return true;
}

std::string completeDate(std::string_view typed, char sep, int year, int overCentury) {
    std::string kept;
    for (char c : typed) {
        if (isDigit(c) || c == sep) kept += c;
    }
    // Two extra separators make all three parts findable: "1/2" becomes "1/2//", with parts "1",
    // "2" and "".
    kept += sep;
    kept += sep;
    std::string_view parts[3];
    size_t start = 0;
    for (auto& part : parts) {
        const size_t end = kept.find(sep, start);
        part = std::string_view(kept).substr(start, end - start);
        start = end + 1;
    }
    // Pads on the left and keeps the last two characters: "1" gives "01", "123" gives "23".
    const auto two = [](std::string_view p) {
        std::string s = "00";
        s += p;
        return s.substr(s.size() - 2);
    };
    std::string yearText(parts[2]);
    if (yearText.empty()) {
        // An empty year becomes "0000", which readCompletedDate reads as 0 and fillDateDefaults
        // replaces with today's year.
        yearText = "0000";
    } else if (yearText.size() < 4) {
        yearText = std::to_string(completeYear(yearText, year, overCentury));
        // A completed year keeps four places ("0099" would read as 99).
        if (yearText.size() < 4) yearText.insert(0, 4 - yearText.size(), '0');
    }
    return two(parts[0]) + sep + two(parts[1]) + sep + yearText;
}

DateParts readCompletedDate(std::string_view completed) {
    // Positions 0, 3 and 6 follow completeDate's layout: two digits, separator, two digits,
    // separator, year.
    return {piece(completed, 0, 2), piece(completed, 3, 2), piece(completed, 6, 4)};
}

bool isEmptyDate(std::string_view completed) {
    // Only zeros and separators count as empty.
    return std::none_of(completed.begin(), completed.end(),
                        [](char c) { return c >= '1' && c <= '9'; });
}

bool isValidCompletedDate(std::string_view completed) {
    const DateParts p = readCompletedDate(completed);
    return p.day != 0 && p.month != 0 && p.month <= 12 && p.day <= daysInMonth(p.year, p.month) &&
           p.year != 0;
}

CivilDate fillDateDefaults(std::string_view completed, const CivilDate& today) {
    DateParts p = readCompletedDate(completed);
    // Each zero part takes today's value. A month over 12 is clamped to 12 and the day to that
    // month's length, so a typed 31 in a 30-day month gives 30.
    if (p.year == 0) p.year = today.year;
    if (p.month == 0) p.month = today.month;
    if (p.month > 12) p.month = 12;
    if (p.day == 0) p.day = today.day;
    p.day = std::min(p.day, daysInMonth(p.year, p.month));
    return {p.year, p.month, p.day};
}

std::string formatDate(int32_t dayCount) {
    // The date edit's "no date" and anything before 1 January of year 1 have nothing to show.
    if (dayCount <= kEmptyDate) return {};
    return formatDate(decodeDate(dayCount), '/', true);
}

std::string formatDate(const CivilDate& date, char sep, bool century) {
    char buf[40];
    if (century) {
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", date.day, sep, date.month, sep,
                      date.year);
    } else {
        // The two-digit form keeps year % 100.
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", date.day, sep, date.month, sep,
                      date.year % 100);
    }
    return buf;
}

std::string formatTime(int32_t msecs) {
    // Negative milliseconds wrap into the day, so -1000 shows as one second before midnight.
    const int64_t inDay = ((int64_t{msecs} % kMsecsPerDay) + kMsecsPerDay) % kMsecsPerDay;
    const int64_t seconds = inDay / 1000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

std::string_view monthName(int month) {
    static constexpr std::string_view kNames[] = {"janeiro",  "fevereiro", "março",    "abril",
                                                  "maio",     "junho",     "julho",    "agosto",
                                                  "setembro", "outubro",   "novembro", "dezembro"};
    // Outside 1..12 the result is an empty view.
    return month >= 1 && month <= 12 ? kNames[month - 1] : std::string_view();
}

std::string_view shortDayName(int dayOfWeek) {
    static constexpr std::string_view kNames[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    // Day 1 is the first name in the list, and values outside 1..7 give an empty view.
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? kNames[dayOfWeek - 1] : std::string_view();
}

}  // namespace dataset
