/*
 * Gives the date edit's text rules Qt string types by handing each call to the program's date
 * engine. Each function turns its QString arguments into std::string, calls the matching engine
 * function and turns the answer back into a QString, so the two sets of rules cannot drift apart.
 */
#include "controls/datetext.h"

#include "dataset/datetext.h"

// The date edit's text rules are the program's own date rules (dataset/datetext.h); this file
// only carries them between Qt's text and the engine's.

namespace controls::datetext {

namespace {

std::string toStd(const QString& s) {
    return s.toStdString();
}

// QChar::toLatin1 yields 0 for a separator outside Latin-1, so such a separator reaches the engine
// as a zero byte.
char sepOf(QChar sep) {
    return static_cast<char>(sep.toLatin1());
}

}  // namespace

int monthLength(int year, int month) {
    return dataset::daysInMonth(year, month);
}

QString complete(const QString& typed, QChar sep, int currentYear, int overCentury) {
    return QString::fromStdString(
        dataset::completeDate(toStd(typed), sepOf(sep), currentYear, overCentury));
}

// Copies the engine's parts field by field into this module's Parts struct, so callers need not
// include the engine's types.
Parts read(const QString& completed) {
    const dataset::DateParts p = dataset::readCompletedDate(toStd(completed));
    return {p.day, p.month, p.year};
}

bool isEmpty(const QString& completed) {
    return dataset::isEmptyDate(toStd(completed));
}

bool isValid(const QString& completed) {
    return dataset::isValidCompletedDate(toStd(completed));
}

dataset::CivilDate fillDefaults(const QString& completed, const dataset::CivilDate& today) {
    return dataset::fillDateDefaults(toStd(completed), today);
}

QString formatDate(const dataset::CivilDate& d, QChar sep, bool century) {
    return QString::fromStdString(dataset::formatDate(d, sepOf(sep), century));
}

// The empty-date sentinel is answered here without decoding it: with '/' it gives "00/00/0000"
// with Century and "00/00/00" without.
QString formatDate(int32_t dayCount, QChar sep, bool century) {
    if (dayCount == dataset::kEmptyDate) {
        QString zeros =
            QStringLiteral("00") + sep + QStringLiteral("00") + sep + QStringLiteral("00");
        if (century) zeros += QStringLiteral("00");
        return zeros;
    }
    return formatDate(dataset::decodeDate(dayCount), sep, century);
}

// Without Century and with '/' and '_' this gives "!99/99/99;1;_".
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
    return QString::fromStdString(std::string(dataset::shortDayName(dayOfWeek)));
}

QString longMonthName(int month) {
    return QString::fromStdString(std::string(dataset::monthName(month)));
}

}  // namespace controls::datetext
