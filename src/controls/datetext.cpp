#include "controls/datetext.h"

#include <QStringList>
#include <algorithm>

namespace controls::datetext {

namespace {

// Two digits per month from January; February gains a day in leap years.
constexpr const char* kMonthLengths = "312831303130313130313031";

int readPiece(const QString& s, qsizetype from, qsizetype count) {
    QString piece = s.mid(from, count);
    piece.remove(QLatin1Char(' '));
    return piece.isEmpty() ? 0 : piece.toInt();
}

}  // namespace

int monthLength(int year, int month) {
    if (month < 1 || month > 12) return 0;
    int n =
        (kMonthLengths[(month - 1) * 2] - '0') * 10 + (kMonthLengths[(month - 1) * 2 + 1] - '0');
    if (month == 2 && dataset::isLeapYear(year)) ++n;
    return n;
}

QString complete(const QString& typed, QChar sep, int currentYear, int overCentury) {
    QString kept;
    for (QChar c : typed)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == sep) kept += c;
    kept += sep;
    kept += sep;
    const QStringList parts = kept.split(sep);
    const QString day = (QStringLiteral("00") + parts.value(0)).right(2);
    const QString month = (QStringLiteral("00") + parts.value(1)).right(2);
    QString year = parts.value(2);
    if (year.isEmpty()) year = QStringLiteral("0000");
    int century = currentYear;
    if (overCentury > 0 && year.toInt() > overCentury && year.size() < 3) century -= 100;
    if (year.size() < 4) year.prepend(QString::number(century).left(4 - year.size()));
    return day + sep + month + sep + year;
}

Parts read(const QString& completed) {
    return {readPiece(completed, 0, 2), readPiece(completed, 3, 2), readPiece(completed, 6, 4)};
}

bool isEmpty(const QString& completed) {
    return std::none_of(completed.begin(), completed.end(),
                        [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
}

bool isValid(const QString& completed) {
    const Parts p = read(completed);
    return p.day != 0 && p.month != 0 && p.month <= 12 && p.day <= monthLength(p.year, p.month) &&
           p.year != 0;
}

dataset::CivilDate fillDefaults(const QString& completed, const dataset::CivilDate& today) {
    Parts p = read(completed);
    if (p.year == 0) p.year = today.year;
    if (p.month == 0) p.month = today.month;
    if (p.month > 12) p.month = 12;
    if (p.day == 0) p.day = today.day;
    p.day = std::min(p.day, monthLength(p.year, p.month));
    return {p.year, p.month, p.day};
}

QString formatDate(const dataset::CivilDate& d, QChar sep, bool century) {
    const QString year = century ? QStringLiteral("%1").arg(d.year, 4, 10, QLatin1Char('0'))
                                 : QStringLiteral("%1").arg(d.year % 100, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(d.day, 2, 10, QLatin1Char('0')) + sep +
           QStringLiteral("%1").arg(d.month, 2, 10, QLatin1Char('0')) + sep + year;
}

QString formatDate(int32_t dayCount, QChar sep, bool century) {
    if (dayCount == dataset::kEmptyDate) {
        QString zeros =
            QStringLiteral("00") + sep + QStringLiteral("00") + sep + QStringLiteral("00");
        if (century) zeros += QStringLiteral("00");
        return zeros;
    }
    return formatDate(dataset::decodeDate(dayCount), sep, century);
}

QString editMask(QChar sep, bool century, QChar baseChar) {
    QString m = QStringLiteral("!99") + sep + QStringLiteral("99") + sep + QStringLiteral("99");
    if (century) m += QStringLiteral("99");
    return m + QStringLiteral(";1;") + baseChar;
}

QString displayFormat(QChar sep, bool century) {
    QString f = QStringLiteral("dd") + sep + QStringLiteral("mm") + sep + QStringLiteral("yy");
    if (century) f += QStringLiteral("yy");
    return f;
}

QString shortDayName(int dayOfWeek) {
    static const char16_t* const names[] = {u"dom", u"seg", u"ter", u"qua", u"qui", u"sex", u"sáb"};
    if (dayOfWeek < 1 || dayOfWeek > 7) return {};
    return QString::fromUtf16(names[dayOfWeek - 1]);
}

QString longMonthName(int month) {
    static const char16_t* const names[] = {u"janeiro",  u"fevereiro", u"março",    u"abril",
                                            u"maio",     u"junho",     u"julho",    u"agosto",
                                            u"setembro", u"outubro",   u"novembro", u"dezembro"};
    if (month < 1 || month > 12) return {};
    return QString::fromUtf16(names[month - 1]);
}

}  // namespace controls::datetext
