#pragma once
// The date edit's text rules: completing a partly typed date, testing it, filling the missing
// parts from today, and formatting dates with the edit's display format. Pure functions, so the
// rules can be checked without a window.

#include <QChar>
#include <QString>
#include <cstdint>

#include "dataset/datetime.h"

namespace controls::datetext {

// Day, month and year of a completed text (blanks removed; an empty piece reads 0).
struct Parts {
    int day = 0, month = 0, year = 0;
};

// Turns whatever was typed into "dd<sep>mm<sep>yyyy": missing day or month parts become 00, a
// missing year 0000, and a short year takes its leading digits from the current year (from the
// previous century when OverCentury is above 0 and a one- or two-digit year is above it).
QString complete(const QString& typed, QChar sep, int currentYear, int overCentury);
Parts read(const QString& completed);
// No digit 1 to 9 in the completed text.
bool isEmpty(const QString& completed);
bool isValid(const QString& completed);
// The date a completed text stands for once missing parts are taken from today: a year of 0 is
// this year, a month of 0 this month (above 12: December), a day of 0 today's day, and the day
// is then limited to the length of that month.
dataset::CivilDate fillDefaults(const QString& completed, const dataset::CivilDate& today);

// "dd<sep>mm<sep>yyyy" (or yy without Century); the empty-date sentinel gives all zeros.
QString formatDate(int32_t dayCount, QChar sep, bool century);
QString formatDate(const dataset::CivilDate& d, QChar sep, bool century);
// The mask and display format as the edit describes them: "!99/99/9999;1;_", "dd/mm/yyyy".
QString editMask(QChar sep, bool century, QChar baseChar);
QString displayFormat(QChar sep, bool century);
int monthLength(int year, int month);

// pt-BR names: short day names from Sunday, long month names from January.
QString shortDayName(int dayOfWeek);  // 1 = Sunday .. 7 = Saturday
QString longMonthName(int month);     // 1 .. 12

}  // namespace controls::datetext
