#include "platform/system/numfmt.h"
#include "platform/system/errors.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

QChar decimalSeparator()
{
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? QChar('.') : s.at(0);
}

QString formatGeneral(double value)
{
    return formatGeneral(value, decimalSeparator());
}

QString formatGeneral(double value, QChar sep)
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
    if (i != n)
        return false;
    char *end = nullptr;
    const double v = std::strtod(ascii.constData(), &end);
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
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    const QStringList parts = t.split(sep);
    if (parts.size() != 3 && parts.size() != 2)
        return false;
    int day = 0, month = 0, year = QDate::currentDate().year();
    int k = 0;
    for (const QChar part : order) {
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
    if (t != QTime(0, 0))
        s += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

} // namespace platform
