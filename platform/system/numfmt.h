#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace platform {

// General number format: up to 15 significant digits, no trailing zeros, no grouping,
// the locale's decimal separator; scientific form ("1,5E20", "1E-6") only when the
// fixed form would need more than 15 integer digits or the value is below 0.00001.
QString formatGeneral(double value);
QString formatGeneral(double value, QChar decimalSeparator);

// Locale's decimal separator as one character.
QChar decimalSeparator();

// Reads a number typed by the user with the locale's decimal separator; blanks around
// are allowed. Throws ConversionError for anything else.
double strToFloat(const QString &text);
bool tryStrToFloat(const QString &text, double *out);
int strToInt(const QString &text);
bool tryStrToInt(const QString &text, int *out);

// Dates in the locale's short date format.
QString shortDateText(const QDate &date);
QDate strToDate(const QString &text);          // throws ConversionError
bool tryStrToDate(const QString &text, QDate *out);
QString shortDateTimeText(const QDateTime &dt); // date, and the time when it is not midnight

} // namespace platform
