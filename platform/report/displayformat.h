#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {

// How a text box turns the values of its expressions into text.
struct DisplayFormat {
    enum Kind { Text = 0, Numeric = 1, DateTime = 2, Boolean = 3 };
    Kind kind = Text;
    QString formatStr; // Numeric: "%2.2f", "%g", ...; DateTime: "dd.mm.yyyy"; Boolean: "Нет,Да"

    bool operator==(const DisplayFormat &) const = default;
};

// Dates cross between scripts and the program as day numbers: whole days since
// 30 December 1899, the time of day as the fraction.
double dayNumber(const QDate &date);
double dayNumber(const QDateTime &dateTime);
QDateTime dateTimeFromDayNumber(double day);
// The calendar date of a day number, without a look at the time zone.
QDate dateFromDayNumber(double day);
// The date alone when there is no time of day, the time alone when there is no date
// part, otherwise both (short date format, "hh:mm:ss").
QString dayNumberText(double day);

// Number in a printf-style format with the locale's decimal separator: "%[-][w][.p]X"
// with X one of f (fixed), e (scientific), g (general, p significant digits), n (fixed
// with thousands separators), d (whole number); text around the specifier is kept and
// "%%" is a percent sign. An empty format gives the general number format.
QString formatPrintf(const QString &format, double value);

// Number by a picture mask: "0.00", "#,##0.###", sections "pos;neg;zero", quoted text.
QString formatFloatMask(const QString &mask, double value);

// Day number by a date mask: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss zzz,
// "/" the date separator, quoted text; "m" right after an hour means minutes.
QString formatDateTimeMask(const QString &mask, double day);

// The text of one value in a text box: a null value is empty; numbers (double, int),
// Booleans, texts and dates (QDate, QDateTime) are written by the format's kind, and
// otherwise as numbers in the general format, dates in the short date format and
// Booleans as "True"/"False".
QString formatDisplayValue(const QVariant &value, const DisplayFormat &format);
// The text of a number, as formatDisplayValue writes it.
QString formatDisplayNumber(double value, const DisplayFormat &format);
// The text of a date value given by its day number, as formatDisplayValue writes it.
QString formatDisplayDate(double day, const DisplayFormat &format);
// The day number of a text that a date format of digits writes exactly as it is
// ("07.03.2008" by "dd.mm.yyyy", "09:30" by "hh:nn"); none for any other text or format.
std::optional<double> parseDisplayDate(const QString &text, const DisplayFormat &format);

} // namespace platform
