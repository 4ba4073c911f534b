/*
 * Converts numbers and dates between values and user text by the default locale. formatGeneral
 * takes the shortest round-trip digits from std::to_chars, falls back to 15 significant digits,
 * and lays them out in fixed or E form; formatGeneralByPrintf builds the same layout from printf's
 * digits. The readers check the text character by character before converting, and the throwing
 * forms wrap the try forms with a ConversionError.
 */
#include "platform/system/numfmt.h"
#include "platform/system/numfmt_p.h"
#include "platform/system/errors.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace platform {

QChar decimalSeparator()
{
    // The default locale changes seldom; its separator is looked up again when it does.
    thread_local QLocale known(QLocale::C);
    // Starting from the C locale with '.', the first call from a thread looks the default locale
    // up; later calls only compare it with the cached one.
    thread_local QChar sep = QLatin1Char('.');
    const QLocale current;
    if (current != known) {
        const QString s = current.decimalPoint();
        sep = s.isEmpty() ? QChar('.') : s.at(0);
        known = current;
    }
    return sep;
}

QString formatGeneral(double value)
{
    return formatGeneral(value, decimalSeparator());
}

namespace {

// The text of the general format from the significant digits (no trailing zeros) and the
// decimal exponent of the value rounded to 15 significant digits.
QString generalFromDigits(bool negative, double magnitude, const char *digits, int count, int exponent, QChar sep)
{
    // At most 22 characters are written: a sign plus either 0, four zeros and 15 digits, or a
    // digit, separator, 14 digits, E and a four-character exponent.
    char16_t out[48];
    int n = 0;
    if (negative)
        out[n++] = u'-';
    // Fixed form while the rounded value has at most 15 integer digits (exponent up to 14) and is
    // not below 0.00001; 1E15 and 1E-6 take the E form.
    if (exponent < 15 && magnitude >= 0.00001) {
        if (exponent >= 0) {
            // Missing integer digits are zeros: digits 15 with exponent 3 give 1500.
            const int intDigits = exponent + 1;
            for (int i = 0; i < intDigits; ++i)
                out[n++] = i < count ? char16_t(digits[i]) : u'0';
            if (count > intDigits) {
                out[n++] = sep.unicode();
                for (int i = intDigits; i < count; ++i)
                    out[n++] = char16_t(digits[i]);
            }
        } else {
            out[n++] = u'0';
            out[n++] = sep.unicode();
            // -exponent-1 zeros go after the separator: digits 25 with exponent -3 give 0,0025.
            for (int i = 0; i < -exponent - 1; ++i)
                out[n++] = u'0';
            for (int i = 0; i < count; ++i)
                out[n++] = char16_t(digits[i]);
        }
    } else {
        out[n++] = char16_t(digits[0]);
        if (count > 1) {
            out[n++] = sep.unicode();
            for (int i = 1; i < count; ++i)
                out[n++] = char16_t(digits[i]);
        }
        out[n++] = u'E';
        char e[8];
        // The exponent keeps its minus sign and gets no plus or leading zeros: 1,5E20, 1E-6.
        const auto [end, ec] = std::to_chars(e, e + sizeof e, exponent);
        for (const char *c = e; c < end; ++c)
            out[n++] = char16_t(*c);
    }
    return QString(reinterpret_cast<const QChar *>(out), n);
}

// Significant digits and exponent of a scientific text "d[.ddd]e[+-]xx", trailing zeros
// dropped.
int scientificDigits(const char *text, const char *end, char *digits, int *exponent)
{
    int count = 0;
    const char *p = text;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    *exponent = 0;
    if (p < end)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, *exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return count;
}

} // namespace

// The shortest text that reads back as the value, when it has at most 15 significant
// digits, is the value rounded to 15 digits: the 15-digit steps are wider than the
// double's. Longer ones are rounded as printf's "%.14e" rounds them.
QString formatGeneral(double value, QChar sep)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    char buf[64];
    char digits[32];
    int exponent = 0;
    // Without a precision to_chars gives the shortest text that reads back, e.g. 0.1 as 1e-01, one
    // digit with exponent -1, shown as 0,1.
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    int count = scientificDigits(buf, res.ptr, digits, &exponent);
    // More than 15 digits, as 0.1+0.2 gives 3.0000000000000004e-01, are rounded to 15 with
    // precision 14, leaving 3 and exponent -1, shown as 0,3.
    if (count > 15 || magnitude < std::numeric_limits<double>::min()) { // a subnormal has fewer digits of its own
        res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
        count = scientificDigits(buf, res.ptr, digits, &exponent);
    }
    return generalFromDigits(value < 0, magnitude, digits, count, exponent, sep);
}

QString formatGeneralByPrintf(double value, QChar sep)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");

    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    // buf: [-]d.dddddddddddddde[+-]xx
    const char *p = buf;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    QByteArray digits;
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            digits.append(*p);
        ++p;
    }
    // atoi reads the exponent with its sign, -05 as -5.
    const int exponent = (*p == 'e') ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    QString out;
    if (negative)
        out += QLatin1Char('-');
    const double magnitude = std::fabs(value);
    if (exponent < 15 && magnitude >= 0.00001) {
        if (exponent >= 0) {
            const int intDigits = exponent + 1;
            QByteArray intPart = digits.left(intDigits);
            while (intPart.size() < intDigits)
                intPart.append('0');
            out += QLatin1String(intPart);
            if (digits.size() > intDigits) {
                out += sep;
                out += QLatin1String(digits.mid(intDigits));
            }
        } else {
            out += QLatin1Char('0');
            out += sep;
            out += QString(-exponent - 1, QLatin1Char('0'));
            out += QLatin1String(digits);
        }
    } else {
        out += QLatin1Char(digits.at(0));
        if (digits.size() > 1) {
            out += sep;
            out += QLatin1String(digits.mid(1));
        }
        out += QLatin1Char('E');
        out += QString::number(exponent);
    }
    return out;
}

bool tryStrToFloat(const QString &text, double *out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar sep = decimalSeparator();
    QByteArray ascii;
    ascii.reserve(t.size());
    int i = 0;
    const int n = t.size();
    // The text is copied into ASCII for strtod: a sign, digits, the locale separator turned into
    // '.', then an optional exponent; only ASCII digits count, so other scripts' digits are
    // rejected.
    if (t[i] == '+' || t[i] == '-')
        ascii.append(char(t[i++].unicode()));
    int mantissaDigits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        ascii.append(char(t[i++].unicode()));
        ++mantissaDigits;
    }
    if (i < n && t[i] == sep) {
        ascii.append('.');
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            ascii.append(char(t[i++].unicode()));
            ++mantissaDigits;
        }
    }
    // At least one digit is needed before or after the separator: a digit with the separator on
    // either side passes, the separator alone or a bare sign fails.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ascii.append('e');
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ascii.append(char(t[i++].unicode()));
        int expDigits = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            ascii.append(char(t[i++].unicode()));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as grouping or a currency sign, rejects the whole text.
    if (i != n)
        return false;
    char *end = nullptr;
    const double v = std::strtod(ascii.constData(), &end);
    // A value too large for a double, as 1e999, comes back infinite and is rejected; one too small
    // to keep is accepted.
    if (end != ascii.constData() + ascii.size() || std::isinf(v))
        return false;
    if (out)
        *out = v;
    return true;
}

double strToFloat(const QString &text)
{
    double v = 0;
    if (!tryStrToFloat(text, &v))
        throw ConversionError(QStringLiteral("'%1' не является правильным числом.").arg(text));
    return v;
}

bool tryStrToInt(const QString &text, int *out)
{
    // Up to nine digits after an optional minus sign, the common case, read without a copy.
    const qsizetype size = text.size();
    // Nine digits stay under the int range, 999999999 < 2147483647, so the loop cannot overflow; a
    // plus sign, blanks, longer or other text go to QString::toInt, which checks the range.
    const qsizetype start = size > 0 && text.at(0) == QLatin1Char('-') ? 1 : 0;
    if (size > start && size - start <= 9) {
        int v = 0;
        qsizetype i = start;
        for (; i < size; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                break;
            v = v * 10 + (c - u'0');
        }
        // A lone '-' fails the size test and '-' followed by a non-digit stops early; both then
        // fall to toInt.
        if (i == size) {
            if (out)
                *out = start ? -v : v;
            return true;
        }
    }
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok && out)
        *out = v;
    return ok;
}

int strToInt(const QString &text)
{
    int v = 0;
    if (!tryStrToInt(text, &v))
        throw ConversionError(QStringLiteral("'%1' не является правильным целым числом.").arg(text));
    return v;
}

QString shortDateText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return QLocale().toString(date, QLocale::ShortFormat);
}

bool tryStrToDate(const QString &text, QDate *out)
{
    // Day, month and year in the order of the locale's short format, separated by its
    // separator; one- or two-digit day and month, two- or four-digit year, or no year
    // (the current one).
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Order and separator come from the locale's short format: dd.MM.yyyy gives dmy and '.',
    // M/d/yy gives mdy and '/'.
    const QString fmt = QLocale().dateFormat(QLocale::ShortFormat);
    QChar sep = QLatin1Char('.');
    QString order;
    for (const QChar c : fmt) {
        const QChar l = c.toLower();
        if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) {
            if (!order.contains(l))
                order += l;
        } else if (order.size() == 1 && sep == QLatin1Char('.') && !c.isLetter()) {
            sep = c;
        }
    }
    // A format without all three fields falls back to day, month, year.
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    const QStringList parts = t.split(sep);
    if (parts.size() != 3 && parts.size() != 2)
        return false;
    int day = 0, month = 0, year = QDate::currentDate().year();
    int k = 0;
    for (const QChar part : order) {
        // With two parts the year is skipped wherever it stands in the order, and stays the
        // current one.
        if (part == QLatin1Char('y') && parts.size() == 2)
            continue;
        if (k >= parts.size())
            return false;
        const QString p = parts[k++].trimmed();
        if (p.isEmpty() || p.size() > 4)
            return false;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const int n = p.toInt();
        if (part == QLatin1Char('d'))
            day = n;
        else if (part == QLatin1Char('m'))
            month = n;
        else
            year = p.size() <= 2 ? (n < 50 ? 2000 + n : 1900 + n) : n;
    }
    // QDate rejects impossible dates, so 31.02 or a day of 0 fails.
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    if (out)
        *out = d;
    return true;
}

QDate strToDate(const QString &text)
{
    QDate d;
    if (!tryStrToDate(text, &d))
        throw ConversionError(QStringLiteral("'%1' не является правильной датой.").arg(text));
    return d;
}

QString shortDateTimeText(const QDateTime &dt)
{
    if (!dt.isValid())
        return QString();
    QString s = shortDateText(dt.date());
    const QTime t = dt.time();
    // Any time but exactly midnight, milliseconds included, is appended in 24-hour form.
    if (t != QTime(0, 0))
        s += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

} // namespace platform
