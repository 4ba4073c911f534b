/*
 * Turns numbers, dates and other variant values into display text under a DisplayFormat:
 * printf-like number formats, section masks with placeholders, date-time masks and pairs of names
 * for booleans. Dates travel as day numbers, the days counted from kDayZero with the time of day
 * as the fraction. The entry points formatPrintf and formatDateTimeMask first try a cheap writer
 * (quickFixedText, quickDateTimeMask) and fall back to the general writers whenever the cheap one
 * returns false. Small thread_local caches keep the last parsed number formats and the last built
 * local date-times. parseDisplayDate reads a masked text back and accepts it only when formatting
 * the result gives the same text.
 */
#include "platform/report/displayformat.h"
#include "platform/report/displayformat_p.h"

#include "platform/system/numfmt.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <QStringList>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Day number 0 is this date and day 1 the next one; 2000-01-01, for example, is day 36526.
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

// Inserts the locale's group separator before each group of three digits counted from the right,
// so it expects digits only and no sign: "1234567" (n = 7) gets a separator before i = 1 and
// before i = 4, giving "1,234,567".
QString groupDigits(const QString &digits)
{
    const QString sep = QLocale().groupSeparator();
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

// |value| in fixed notation with `decimals` digits ("1234.57"), an exact half rounded
// away from zero.
QString decimalText(double value, int decimals)
{
    if (!std::isfinite(value)) // no digits to round
        return QString::fromLatin1(std::isnan(value) ? "nan" : "inf");
    // More than 18 decimals are cut to 18, and a negative count to none.
    decimals = std::clamp(decimals, 0, 18);
    // The exact expansion carries far enough to tell a half from a near half.
    char buf[400];
    // Only the magnitude is written, so each caller adds the sign itself. The 30 extra digits also
    // guarantee that the first dropped digit at `cut` exists.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals + 30);
    if (ec != std::errc()) // too large for fixed notation to matter
        return QString::asprintf("%.*f", decimals, std::fabs(value));
    QByteArray s(buf, end - buf);
    const int dot = s.indexOf('.');
    // Example: 0.125 with 2 decimals expands to "0.125000…"; cut points at '5', so the text rounds
    // up to "0.13".
    const int cut = dot + 1 + decimals; // first digit dropped
    const bool up = s.at(cut) >= '5';
    // With no decimals the dot goes as well, so "2.5" with 0 decimals becomes "2" before the
    // carry.
    s.truncate(decimals > 0 ? cut : dot);
    // The carry walks back over trailing 9s, turning them into 0s and stepping over the dot. When
    // every digit was a 9, a '1' is prepended, so "9.99" rounded up becomes "10.00".
    if (up) {
        int i = s.size() - 1;
        for (; i >= 0; --i) {
            if (s.at(i) == '.')
                continue;
            if (s.at(i) == '9') {
                s[i] = '0';
            } else {
                s[i] = char(s.at(i) + 1);
                break;
            }
        }
        if (i < 0)
            s.prepend('1');
    }
    return QString::fromLatin1(s);
}

bool hasNonZeroDigit(QStringView s)
{
    for (QChar c : s)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    return false;
}

// Fixed notation with `decimals` digits, the locale's separators.
QString fixedText(double value, int decimals, bool grouping)
{
    // The sign comes from `value`, not from the text, because decimalText writes only the
    // magnitude.
    const QString s = decimalText(value, decimals);
    QString intPart = s;
    QString fracPart;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = s.left(dot);
        fracPart = s.mid(dot + 1);
    }
    // "-0,00" prints without its sign
    const bool negative = value < 0 && (std::isinf(value) || hasNonZeroDigit(s));
    // The minus shows only when a nonzero digit survives rounding, so -0.001 with 2 decimals
    // prints "0.00". Infinity keeps its sign, because "inf" has no digit.
    QString out = negative ? QStringLiteral("-") : QString();
    out += grouping ? groupDigits(intPart) : intPart;
    if (!fracPart.isEmpty()) {
        out += decimalSeparator();
        out += fracPart;
    }
    return out;
}

// |value| * 10^decimals rounded to a whole number, an exact half away from zero, worked
// out exactly from the double's mantissa and exponent; false where it would not fit.
bool scaledRounded(double value, int decimals, unsigned __int128 *out)
{
    // The table limits the quick path to at most 9 decimals.
    static constexpr quint64 kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    if (decimals < 0 || decimals > 9 || !std::isfinite(value))
        return false;
    const double magnitude = std::fabs(value);
    // Below 9e18 the binary exponent is at most 63. The shifted result stays under 2^93, which
    // fits in 128 bits.
    if (magnitude >= 9.0e18)
        return false;
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent
    // A double's fraction has 53 bits, so scaling it by 2^53 gives an exact integer mantissa; a
    // zero magnitude gives 0.
    const quint64 mantissa = quint64(std::ldexp(fraction, 53));
    exponent -= 53;
    const unsigned __int128 n = static_cast<unsigned __int128>(mantissa) * kPow10[decimals]; // below 2^83
    if (exponent >= 0) {
        *out = n << exponent;
        return true;
    }
    const int shift = -exponent;
    // Besides handling values that round to zero, this bound keeps the 128-bit shifts below their
    // width; tiny or subnormal values would otherwise shift by more than 128.
    if (shift > 100) { // n is below half a unit
        *out = 0;
        return true;
    }
    // The bits shifted out decide the rounding: a rest of at least half of 2^shift rounds the
    // magnitude up, which is half away from zero. Example: 0.125 with 2 decimals gives n =
    // 100·2^52 and shift 55, so whole = 12 and rest = 2^54, exactly half, and the result is 13.
    unsigned __int128 whole = n >> shift;
    const unsigned __int128 rest = n - (whole << shift);
    if (rest >= (static_cast<unsigned __int128>(1) << (shift - 1)))
        ++whole;
    *out = whole;
    return true;
}

// What fixedText writes for a format of one "%[w][.p]f" (right aligned in `width`),
// without the expansion of fixedText; false where it cannot tell.
bool quickFixedText(double value, int decimals, int width, QString *out)
{
    unsigned __int128 scaled = 0;
    if (!scaledRounded(value, decimals, &scaled))
        return false;
    char digits[48];
    int count = 0;
    // Digits are peeled off with 128-bit division until the rest fits in 64 bits. They are stored
    // least significant first.
    while (scaled > std::numeric_limits<quint64>::max()) {
        digits[count++] = char('0' + int(scaled % 10));
        scaled /= 10;
    }
    quint64 rest = quint64(scaled); // in 64 bits the digits cost a multiplication each
    do {
        digits[count++] = char('0' + int(rest % 10));
        rest /= 10;
    } while (rest != 0);
    // Pads with zeros so there is at least one integer digit and `decimals` fraction digits: 0.05
    // with 2 decimals scales to 5, is padded to "500" backwards and prints "0.05".
    while (count < decimals + 1)
        digits[count++] = '0';
    // digits holds the number backwards; a zero shows no sign.
    bool nonZero = false;
    for (int i = 0; i < count && !nonZero; ++i)
        nonZero = digits[i] != '0';
    // The width only adds leading spaces; a longer number is never cut.
    const int length = count + (decimals > 0 ? 1 : 0) + (value < 0 && nonZero ? 1 : 0);
    char16_t text[160];
    int n = 0;
    while (n < width - length)
        text[n++] = u' ';
    if (value < 0 && nonZero)
        text[n++] = u'-';
    for (int i = count - 1; i >= decimals; --i)
        text[n++] = char16_t(digits[i]);
    if (decimals > 0) {
        text[n++] = decimalSeparator().unicode();
        for (int i = decimals - 1; i >= 0; --i)
            text[n++] = char16_t(digits[i]);
    }
    *out = QString(reinterpret_cast<const QChar *>(text), n);
    return true;
}

// A format of one specifier "%[w][.p]f" and nothing else: its width and decimals.
bool plainFixedFormat(const QString &format, int *width, int *decimals)
{
    // The whole format must be '%', optional width digits, an optional '.' with digits, then 'f'
    // or 'F'. Any flag or other text makes it not plain.
    const qsizetype size = format.size();
    if (size < 2 || format.at(0) != QLatin1Char('%'))
        return false;
    const QChar type = format.at(size - 1);
    if (type != QLatin1Char('f') && type != QLatin1Char('F'))
        return false;
    qsizetype j = 1;
    int w = 0;
    while (j < size - 1 && format.at(j) >= QLatin1Char('0') && format.at(j) <= QLatin1Char('9') && w < 100)
        w = w * 10 + (format.at(j++).unicode() - '0');
    int p = -1;
    if (j < size - 1 && format.at(j) == QLatin1Char('.')) {
        ++j;
        p = 0;
        while (j < size - 1 && format.at(j) >= QLatin1Char('0') && format.at(j) <= QLatin1Char('9') && p < 100)
            p = p * 10 + (format.at(j++).unicode() - '0');
    }
    // Any character left before the type letter, such as a '-' flag or surplus digits, rejects the
    // fast path.
    if (j != size - 1)
        return false;
    *width = w;
    *decimals = p < 0 ? 2 : p;
    return true;
}

// General format with `digits` significant digits.
QString generalText(double value, int digits)
{
    // A digit count outside 1..14, zero and non-finite values go straight to formatGeneral.
    if (digits <= 0 || digits >= 15)
        return formatGeneral(value);
    if (value == 0 || !std::isfinite(value))
        return formatGeneral(value);
    // Rounds to `digits` significant digits by printing in %e form and reading it back. For
    // example, 1234.5678 with 3 digits gives "1.23e+03", and formatGeneral then prints 1230.
    const QString s = QString::asprintf("%.*e", digits - 1, value);
    return formatGeneral(s.toDouble());
}

QString scientificText(double value, int digits)
{
    if (digits <= 0)
        digits = 15;
    QString s = QString::asprintf("%.*E", digits - 1, value);
    const int e = s.indexOf(QLatin1Char('E'));
    QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    const QChar sign = exponent.at(0);
    exponent = exponent.mid(1);
    // printf writes at least two exponent digits; here they are padded to three, so 1500 with 3
    // digits becomes "1.50E+003" with the locale's decimal separator.
    while (exponent.size() < 3)
        exponent.prepend(QLatin1Char('0'));
    mantissa.replace(QLatin1Char('.'), decimalSeparator());
    return mantissa + QLatin1Char('E') + sign + exponent;
}

// The general number format; a whole number below 10^15, the most printed, is just its
// digits.
QString generalNumber(double value)
{
    // The cast is exact in this range. A negative zero also passes the test and prints "0".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return formatGeneral(value);
}

} // namespace

double dayNumber(const QDate &date)
{
    if (!date.isValid())
        return 0;
    // An invalid date maps to 0, the same number as kDayZero itself.
    return double(kDayZero.daysTo(date));
}

namespace {

// A day number as the date and the time of day it stands for, the time to the millisecond.
// The local clock plays no part, so no time zone is looked up.
struct DayParts {
    QDate date;
    QTime time;
};

DayParts dayParts(double day)
{
    // NaN and infinities fall back to midnight of day zero.
    if (!std::isfinite(day))
        return {kDayZero, QTime(0, 0)};
    // Whole days are truncated toward zero and the time is the fraction's magnitude in
    // milliseconds. So -1.25 means 1899-12-29 at 06:00, not a time counted backwards.
    const double whole = std::trunc(day);
    qint64 ms = qint64(std::llround(std::fabs(day - whole) * kMsPerDay));
    QDate date = kDayZero.addDays(qint64(whole));
    // Rounding to milliseconds can reach a full day (for example 5.9999999999). That day is then
    // carried away from zero into the date.
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        date = date.addDays(day < 0 ? -1 : 1);
    }
    return {date, QTime::fromMSecsSinceStartOfDay(int(ms))};
}

double partsDayNumber(const DayParts &parts)
{
    if (!parts.date.isValid())
        return 0;
    const double days = dayNumber(parts.date);
    const double frac = parts.time.msecsSinceStartOfDay() / kMsPerDay;
    // Mirrors dayParts for dates before day zero: 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    return days < 0 ? days - frac : days + frac;
}

} // namespace

double dayNumber(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    return partsDayNumber({dateTime.date(), dateTime.time()});
}

// A local time costs a look at the time zone, and the program asks for the same few dates
// over and over (the dates of one waybill): the last few are kept.
QDateTime dateTimeFromDayNumber(double day)
{
    struct Kept {
        double day = std::numeric_limits<double>::quiet_NaN();
        QDateTime dateTime;
    };
    // Four slots per thread are reused round-robin. Their NaN starting day never compares equal to
    // anything, so empty slots never match, and a NaN argument is always built anew.
    thread_local std::array<Kept, 4> kept;
    thread_local size_t next = 0;
    for (const Kept &k : kept)
        if (k.day == day)
            return k.dateTime;
    const DayParts parts = dayParts(day);
    Kept &k = kept[next++ % kept.size()];
    k = {day, QDateTime(parts.date, parts.time)};
    return k.dateTime;
}

QDate dateFromDayNumber(double day)
{
    return dayParts(day).date;
}

QString dayNumberText(double day)
{
    const DayParts parts = dayParts(day);
    // Midnight prints the date alone, even for day 0 itself.
    if (parts.time == QTime(0, 0))
        return shortDateText(parts.date);
    const QString time = parts.time.toString(QStringLiteral("hh:mm:ss"));
    // A nonzero time on day zero prints the time alone: 0.5 gives "12:00:00", while 36526.75 gives
    // the date followed by " 18:00:00".
    if (std::trunc(day) == 0)
        return time;
    return shortDateText(parts.date) + QLatin1Char(' ') + time;
}

QString formatPrintf(const QString &format, double value)
{
    // Text boxes write many numbers in a few formats: the last ones are read once. A copy
    // keeps their characters, so the same characters are the same format.
    struct Parsed {
        QString format;
        int width = 0;
        int decimals = 0;
        bool plain = false;
    };
    // Matching goes by the string's data pointer and length, not by its content. An equal text in
    // a separate buffer misses and is parsed again into the next slot.
    constexpr int kKept = 4;
    thread_local Parsed kept[kKept];
    thread_local int next = 0;
    const Parsed *found = nullptr;
    for (const Parsed &p : kept) {
        if (p.format.constData() == format.constData() && p.format.size() == format.size()) {
            found = &p;
            break;
        }
    }
    if (!found) {
        // Slots are overwritten in turn, oldest first.
        Parsed &p = kept[next];
        next = (next + 1) % kKept;
        p.plain = plainFixedFormat(format, &p.width, &p.decimals);
        p.format = format;
        found = &p;
    }
    const Parsed &last = *found;
    QString text;
    // The quick writer can refuse (more than 9 decimals, huge or non-finite values). Then the
    // general writer handles the same format.
    if (last.plain && quickFixedText(value, last.decimals, last.width, &text))
        return text;
    return formatPrintfGeneral(format, value);
}

QString formatPrintfGeneral(const QString &format, double value)
{
    // An empty format prints in the general number format.
    if (format.isEmpty())
        return formatGeneral(value);
    QString out;
    bool done = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // "%%" writes a single '%'.
        if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        // Reads an optional '-' (left align), a width and a '.precision'. A missing precision
        // means 2 for f, n and m, and 15 for e and g.
        int j = i + 1;
        bool leftAlign = false;
        if (j < format.size() && format.at(j) == QLatin1Char('-')) {
            leftAlign = true;
            ++j;
        }
        int width = 0;
        while (j < format.size() && format.at(j).isDigit())
            width = width * 10 + format.at(j++).digitValue();
        int precision = -1;
        if (j < format.size() && format.at(j) == QLatin1Char('.')) {
            ++j;
            precision = 0;
            while (j < format.size() && format.at(j).isDigit())
                precision = precision * 10 + format.at(j++).digitValue();
        }
        // A specifier cut off at the end, or any after the first, is copied as written up to its
        // type letter. The next pass then copies that letter as a plain character.
        if (j >= format.size() || done) {
            out += format.mid(i, j - i);
            i = j - 1;
            continue;
        }
        // The type letter is case-insensitive. For example, "%8.1f kg" with 3.14 gives "     3.1
        // kg".
        const QChar type = format.at(j).toLower();
        QString text;
        if (type == QLatin1Char('f'))
            text = fixedText(value, precision < 0 ? 2 : precision, false);
        else if (type == QLatin1Char('n') || type == QLatin1Char('m'))
            text = fixedText(value, precision < 0 ? 2 : precision, true);
        else if (type == QLatin1Char('e'))
            text = scientificText(value, precision < 0 ? 15 : precision);
        else if (type == QLatin1Char('g'))
            text = generalText(value, precision < 0 ? 15 : precision);
        else if (type == QLatin1Char('d'))
            text = fixedText(std::round(value), 0, false);
        else {
            // An unknown type letter leaves the whole specifier in the text, and no value is
            // consumed.
            out += format.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (text.size() < width) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = leftAlign ? text + pad : pad + text;
        }
        out += text;
        done = true; // one value: a second specifier stays as written
        i = j;
    }
    return out;
}

// The mask has up to three ';'-separated sections: positive, negative and zero. A ';' inside
// quotes does not split it.
QString formatFloatMask(const QString &mask, double value)
{
    if (mask.isEmpty())
        return formatGeneral(value);

    // Sections, with quoted text kept whole.
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar c : mask) {
            if (!quote.isNull()) {
                cur += c;
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                cur += c;
            } else if (c == QLatin1Char(';')) {
                sections << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        sections << cur;
    }

    // Text before the first placeholder becomes the prefix and text after it the suffix, with the
    // quotes removed. Before the point, each '0' adds a minimum integer digit. After it, each '0'
    // or '#' adds a decimal, and a '0' raises the minimum decimals to that count, so "0.0#" gives
    // minInt 1, minDec 1 and maxDec 2. A ',' anywhere in the number turns on grouping.
    auto parse = [](const QString &section, QString *prefix, QString *suffix, int *minInt,
                    int *minDec, int *maxDec, bool *grouping) {
        *minInt = 0;
        *minDec = 0;
        *maxDec = 0;
        *grouping = false;
        bool inNumber = false, afterNumber = false, afterPoint = false;
        QChar quote;
        for (QChar c : section) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    (inNumber || afterNumber ? *suffix : *prefix) += c;
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                if (inNumber) {
                    inNumber = false;
                    afterNumber = true;
                }
                continue;
            }
            const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#')
                || c == QLatin1Char('.') || c == QLatin1Char(',');
            // Once the number has ended, later placeholder characters are literal suffix text.
            if (placeholder && !afterNumber) {
                inNumber = true;
                if (c == QLatin1Char('.'))
                    afterPoint = true;
                else if (c == QLatin1Char(','))
                    *grouping = true;
                else if (afterPoint) {
                    ++*maxDec;
                    if (c == QLatin1Char('0'))
                        *minDec = *maxDec;
                } else if (c == QLatin1Char('0')) {
                    ++*minInt;
                }
                continue;
            }
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            (afterNumber ? *suffix : *prefix) += c;
        }
    };

    QString section = sections.value(0);
    double v = value;
    bool useOwnSign = false;
    // A negative value with a non-empty second section uses that section with its magnitude. The
    // minus sign is then left to the section's own text.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        v = -value;
        useOwnSign = true;
    }
    QString prefix, suffix;
    int minInt, minDec, maxDec;
    bool grouping;
    parse(section, &prefix, &suffix, &minInt, &minDec, &maxDec, &grouping);

    // The zero section is chosen when the value rounds to zero at the decimals of the section
    // picked so far. Its value becomes 0 and it carries no sign.
    const bool roundsToZero = !decimalText(v, maxDec).contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (roundsToZero && sections.size() > 2 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
        prefix.clear();
        suffix.clear();
        parse(section, &prefix, &suffix, &minInt, &minDec, &maxDec, &grouping);
        v = 0;
        useOwnSign = true;
    }

    const QString s = decimalText(v, maxDec);
    QString intPart = s, frac;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1);
    }
    // Trailing zeros are dropped down to the minimum decimals, so "#.##" prints 1.5 as "1.5".
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Leading zeros go and are then padded back to minInt, so a mask with no '0' before the point
    // prints 0.5 as ".5". For example, "#,##0.00" with 1234.5 gives "1,234.50" in the locale's
    // separators.
    intPart.remove(QRegularExpression(QStringLiteral("^0+")));
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    QString number = grouping ? groupDigits(intPart) : intPart;
    if (!frac.isEmpty())
        number += decimalSeparator() + frac;
    // The minus goes before the prefix, and only in the single-section case when a nonzero digit
    // shows.
    const bool negative = !useOwnSign && v < 0 && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

namespace {

// Writes a non-negative value zero-padded to at least `width` digits, never cut: year 2005 % 100
// with width 2 gives "05".
void appendNumber(char16_t *text, int *n, int value, int width)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < width)
        digits[count++] = '0';
    while (count > 0)
        text[(*n)++] = char16_t(digits[--count]);
}

// What formatDateTimeMaskGeneral writes for a mask of day, month, year, hour, minute and
// second numbers between other characters than letters, quotes and "/", for a year of
// four digits; false for any other mask or date.
bool quickDateTimeMask(const QString &mask, double day, QString *out)
{
    const qsizetype size = mask.size();
    // Quoted text, '/', non-ASCII characters and masks over 32 characters go to the general
    // writer.
    if (size == 0 || size > 32)
        return false;
    const DayParts parts = dayParts(day);
    const QDate d = parts.date;
    const QTime t = parts.time;
    int year = 0, month = 0, dayOfMonth = 0;
    d.getDate(&year, &month, &dayOfMonth);
    // Years outside 1000–9999 are left to the general writer.
    if (year < 1000 || year > 9999)
        return false;
    char16_t text[160];
    int n = 0;
    bool lastWasHour = false;
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = mask.at(i).unicode();
        if (c >= 0x80 || c == u'\'' || c == u'"' || c == u'/')
            return false;
        const char16_t lc = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        qsizetype run = 1;
        // Letter runs are case-insensitive; "| 0x20" folds ASCII capitals.
        if (lc >= u'a' && lc <= u'z')
            while (i + run < size && (mask.at(i + run).unicode() | 0x20) == lc)
                ++run;
        switch (lc) {
        case u'y':
            if (run <= 2)
                appendNumber(text, &n, year % 100, 2);
            else
                appendNumber(text, &n, year, 4);
            lastWasHour = false;
            break;
        // Month names (three or more 'm') are left to the general writer.
        case u'm':
            if (run > 2)
                return false;
            // An 'm' after an hour run means minutes; separators in between keep the flag, so
            // "hh:mm" shows the minute.
            if (lastWasHour)
                appendNumber(text, &n, t.minute(), int(run));
            else
                appendNumber(text, &n, month, int(run));
            lastWasHour = false;
            break;
        case u'd':
            if (run > 2)
                return false;
            appendNumber(text, &n, dayOfMonth, int(run));
            lastWasHour = false;
            break;
        case u'h':
            run = std::min<qsizetype>(run, 2);
            appendNumber(text, &n, t.hour(), int(run));
            lastWasHour = true;
            break;
        case u'n':
        case u's':
            run = std::min<qsizetype>(run, 2);
            appendNumber(text, &n, lc == u'n' ? t.minute() : t.second(), int(run));
            lastWasHour = false;
            break;
        default:
            if (lc >= u'a' && lc <= u'z') {
                // Milliseconds are left to the general writer.
                if (lc == u'z')
                    return false;
                run = 1; // a letter of no meaning stands for itself
            }
            text[n++] = c;
            break;
        }
        i += run;
    }
    *out = QString(reinterpret_cast<const QChar *>(text), n);
    return true;
}

} // namespace

QString formatDateTimeMask(const QString &mask, double day)
{
    QString text;
    // Both writers give the same text for the masks the quick one accepts.
    if (quickDateTimeMask(mask, day, &text))
        return text;
    return formatDateTimeMaskGeneral(mask, day);
}

QString formatDateTimeMaskGeneral(const QString &mask, double day)
{
    // An empty mask falls back to dayNumberText.
    if (mask.isEmpty())
        return dayNumberText(day);
    const DayParts parts = dayParts(day);
    const QDate d = parts.date;
    const QTime t = parts.time;
    const QLocale loc;
    QString dateSep = QStringLiteral(".");
    {
        // The first non-letter of the locale's short date format replaces each '/', with '.' when
        // there is none.
        const QString fmt = loc.dateFormat(QLocale::ShortFormat);
        for (QChar c : fmt)
            if (!c.isLetter()) {
                dateSep = c;
                break;
            }
    }
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };

    QString out;
    bool lastWasHour = false;
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < mask.size() && mask.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < mask.size()) {
        const QChar c = mask.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; an unclosed quote runs to the end of the mask.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = mask.indexOf(c, i + 1);
            out += mask.mid(i + 1, (end < 0 ? mask.size() : end) - i - 1);
            i = end < 0 ? mask.size() : end + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += dateSep;
            ++i;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int n = run(lc);
            out += n <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            int n = run(lc);
            // Up to two 'm' after an hour are minutes. Otherwise three give the short month name
            // and four or more the long name, consuming exactly four letters so any rest starts a
            // new run.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (n == 1) {
                out += QString::number(d.month());
            } else if (n == 2) {
                out += pad(d.month(), 2);
            } else if (n == 3) {
                out += loc.monthName(d.month(), QLocale::ShortFormat);
            } else {
                n = 4;
                out += loc.monthName(d.month(), QLocale::LongFormat);
            }
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            // Runs of 'd' are capped at four: three give the short day name and four the long one.
            int n = std::min(run(lc), 4);
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += pad(d.day(), 2);
            else if (n == 3)
                out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            const int n = std::min(run(lc), 2);
            out += n == 1 ? QString::number(t.hour()) : pad(t.hour(), 2);
            i += n;
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            const int n = std::min(run(lc), 2);
            out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            const int n = std::min(run(lc), 2);
            out += n == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            i += n;
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            // Up to two 'z' print milliseconds unpadded; three or more pad them to three digits
            // and consume the whole run.
            const int n = run(lc);
            out += n >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            i += n;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString formatDisplayDate(double day, const DisplayFormat &format)
{
    // Snaps the day to the millisecond precision of dayParts, so every format sees the same
    // moment.
    day = partsDayNumber(dayParts(day));
    // A Numeric format prints the day number itself; Boolean and Text formats fall back to
    // dayNumberText.
    switch (format.kind) {
    case DisplayFormat::Numeric: return formatPrintf(format.formatStr, day);
    case DisplayFormat::DateTime: return formatDateTimeMask(format.formatStr, day);
    case DisplayFormat::Boolean:
    case DisplayFormat::Text: break;
    }
    return dayNumberText(day);
}

std::optional<double> parseDisplayDate(const QString &text, const DisplayFormat &format)
{
    // Only non-empty DateTime masks and non-empty texts are read.
    if (format.kind != DisplayFormat::DateTime || format.formatStr.isEmpty() || text.isEmpty())
        return std::nullopt;
    const QString &mask = format.formatStr;
    int year = -1, month = -1, dayOfMonth = -1, hour = -1, minute = -1, second = -1;
    bool lastWasHour = false;
    int i = 0, at = 0;
    // Reads the digits a run of `n` mask letters stands for: exactly two for a run of two,
    // one or two for one letter, exactly four for a long year.
    auto number = [&](int n, int *out) {
        const int least = n == 1 ? 1 : n;
        const int most = n == 1 ? 2 : n;
        int len = 0;
        while (len < most && at + len < text.size() && text.at(at + len).isDigit())
            ++len;
        if (len < least)
            return false;
        *out = QStringView(text).mid(at, len).toInt();
        at += len;
        return true;
    };
    while (i < mask.size()) {
        const QChar lc = mask.at(i).toLower();
        int n = 0;
        while (i + n < mask.size() && mask.at(i + n).toLower() == lc)
            ++n;
        int *target = nullptr;
        // Each of year, month, day, hour, minute and second may be read once; a second run for the
        // same part fails. Years need two or four letters.
        if (lc == QLatin1Char('y') && (n == 2 || n == 4))
            target = &year;
        else if (lc == QLatin1Char('m') && n <= 2)
            target = lastWasHour ? &minute : &month;
        else if (lc == QLatin1Char('d') && n <= 2)
            target = &dayOfMonth;
        else if (lc == QLatin1Char('h') && n <= 2)
            target = &hour;
        else if (lc == QLatin1Char('n') && n <= 2)
            target = &minute;
        else if (lc == QLatin1Char('s') && n <= 2)
            target = &second;
        else if (lc.isLetter() || lc == QLatin1Char('\'') || lc == QLatin1Char('"'))
            return std::nullopt; // names, fractions, quoted text: not read back
        if (target) {
            // For example, mask "dd.mm.yyyy" reads "05.03.2024" as day 5, month 3 and year 2024.
            // "5.03.2024" fails, because a run of two needs two digits.
            if (*target >= 0 || !number(n, target))
                return std::nullopt;
            // As in the formatter, an 'm' right after an hour run reads minutes; separators
            // between them do not clear the flag.
            lastWasHour = lc == QLatin1Char('h');
            i += n;
            continue;
        }
        // A separator stands for itself; the formatter checks below what "/" became.
        if (at >= text.size() || (lc != QLatin1Char('/') && text.at(at) != mask.at(i)))
            return std::nullopt;
        ++at;
        ++i;
    }
    // Text left over after the mask fails.
    if (at != text.size())
        return std::nullopt;
    const bool hasDate = year >= 0 || month >= 0 || dayOfMonth >= 0;
    const bool hasTime = hour >= 0 || minute >= 0 || second >= 0;
    double day = 0;
    if (hasDate) {
        // A date needs all three of its parts.
        if (year < 0 || month < 0 || dayOfMonth < 0)
            return std::nullopt; // a part of a date is no date
        // Two-digit years are taken as 2000–2099.
        if (year < 100)
            year += 2000;
        const QDate date(year, month, dayOfMonth);
        if (!date.isValid())
            return std::nullopt;
        day = dayNumber(date);
    }
    if (hasTime) {
        // Missing time parts count as 0. A time with no date is a fraction of day zero.
        const QTime time(std::max(hour, 0), std::max(minute, 0), std::max(second, 0));
        if (!time.isValid())
            return std::nullopt;
        day += time.msecsSinceStartOfDay() / 86400000.0;
    }
    // Only a text the format writes back the same is taken for that date.
    if (formatDateTimeMask(mask, day) != text)
        return std::nullopt;
    return day;
}

QString formatDisplayNumber(double value, const DisplayFormat &format)
{
    switch (format.kind) {
    case DisplayFormat::Numeric: return formatPrintf(format.formatStr, value);
    case DisplayFormat::DateTime: return formatDateTimeMask(format.formatStr, value);
    case DisplayFormat::Text: return generalNumber(value);
    // Boolean goes through formatDisplayValue, which shows any nonzero number as its second name.
    case DisplayFormat::Boolean: break;
    }
    return formatDisplayValue(QVariant(value), format);
}

QString formatDisplayValue(const QVariant &value, const DisplayFormat &format)
{
    // Double, Int and LongLong are read straight from the variant's storage.
    const int type = value.typeId();
    // The numbers of the tables and scripts, without a conversion of the variant.
    double number = 0;
    bool plainNumber = true;
    switch (type) {
    case QMetaType::Double: number = *static_cast<const double *>(value.constData()); break;
    case QMetaType::Int: number = *static_cast<const int *>(value.constData()); break;
    case QMetaType::LongLong: number = double(*static_cast<const qlonglong *>(value.constData())); break;
    default: plainNumber = false; break;
    }
    if (plainNumber) {
        switch (format.kind) {
        case DisplayFormat::Numeric: return formatPrintf(format.formatStr, number);
        case DisplayFormat::DateTime: return formatDateTimeMask(format.formatStr, number);
        case DisplayFormat::Boolean: break;
        case DisplayFormat::Text: return generalNumber(number);
        }
    }
    // An invalid or null value that is not one of these number types shows as empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    // Dates and date-times are formatted through their day numbers, so a Numeric format prints the
    // day number.
    if (type == QMetaType::QDate)
        return formatDisplayDate(dayNumber(value.toDate()), format);
    if (type == QMetaType::QDateTime)
        return formatDisplayDate(dayNumber(value.toDateTime()), format);
    const bool isBool = type == QMetaType::Bool;
    const bool isText = type == QMetaType::QString;
    // Strings and bools do not count as numbers here, even though QVariant can convert them to
    // double.
    const bool isNumber = !isBool && !isText && value.canConvert<double>();

    switch (format.kind) {
    case DisplayFormat::Numeric:
        if (isNumber)
            return formatPrintf(format.formatStr, value.toDouble());
        break;
    case DisplayFormat::DateTime:
        if (isNumber)
            return formatDateTimeMask(format.formatStr, value.toDouble());
        break;
    case DisplayFormat::Boolean:
        if (isBool || isNumber) {
            const bool b = isBool ? value.toBool() : value.toDouble() != 0;
            // formatStr holds the name for false, a comma, then the name for true, such as
            // "No,Yes". With fewer than two names the result is "True" or "False".
            const QStringList names = format.formatStr.split(QLatin1Char(','));
            if (names.size() >= 2)
                return b ? names.at(1) : names.at(0);
            return b ? QStringLiteral("True") : QStringLiteral("False");
        }
        break;
    case DisplayFormat::Text:
        break;
    }
    // What no format handled falls back to the general number, "True" or "False", or the value's
    // own text.
    if (isNumber)
        return generalNumber(value.toDouble());
    if (isBool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

} // namespace platform
