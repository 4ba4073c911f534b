/*
 * Gives dataset values a common order, equality and hashing, and converts them between field types
 * and shown text. kindOf sorts every QVariant into a kind, with invalid dates counting as null.
 * compare, keysEqual and keyHash first separate values by kind, then compare numbers as doubles,
 * dates as millisecond moments and texts through the collation helpers. The put and append key
 * functions turn the same values into byte strings whose plain byte order follows compare for
 * numbers and moments, with every byte inverted for a descending key. convert and displayText map
 * values to a field type and to shown text, throwing ConversionError on input that does not fit.
 */
#include "platform/dataset/values.h"
#include "platform/dataset/collation.h"

#include "platform/system/errors.h"
#include "platform/system/numfmt.h"

#include <QDate>
#include <QHashFunctions>
#include <QLocale>
#include <QTime>
#include <QtEndian>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace platform::values {

namespace {

constexpr qint64 MsPerDay = 86400000;

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// A size of 0 or less leaves the text whole; otherwise it is cut to size UTF-16 units, e.g.
// "abcdef" with 4 gives "abcd".
QString truncated(QString s, int size)
{
    if (size > 0 && s.size() > size)
        s.truncate(size);
    return s;
}

[[noreturn]] void fail(const QString &message)
{
    throw ConversionError(message);
}

QString shown(const QVariant &v)
{
    return v.toString();
}

// Rounds with std::nearbyint in the current rounding mode; under the default mode ties go to the
// even number, so 2.5 gives 2 and 3.5 gives 4. A non-finite value, or one outside the int range,
// throws ConversionError naming the source value.
int roundToInt(double d, const QVariant &source)
{
    if (!std::isfinite(d))
        fail(QStringLiteral("'%1' не является правильным целым числом.").arg(shown(source)));
    const double r = std::nearbyint(d);
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        fail(QStringLiteral("'%1' не является правильным целым числом.").arg(shown(source)));
    return int(r);
}

// The locale's long time format without the time zone ("10:30:00").
QString timeText(const QTime &t)
{
    // Every letter t is removed from the format as the time zone, and the blanks left at its ends
    // are trimmed, so "HH:mm:ss t" becomes "HH:mm:ss".
    QString fmt = QLocale().timeFormat(QLocale::LongFormat);
    fmt.remove(QLatin1Char('t'));
    return QLocale().toString(t, fmt.trimmed());
}

// Accepts only "true" or "false" in any letter case, with blanks around allowed; when it returns
// false, out is left unchanged.
bool parseBoolean(const QString &text, bool *out)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    return false;
}

// Accepts hours and minutes with optional seconds, each part one or two ASCII digits: "9:5" gives
// 09:05:00, while "24:00", "10:30:00.5" and "10:" are rejected.
bool parseTime(QStringView text, QTime *out)
{
    const auto parts = text.split(u':');
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    int n[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView p = parts[i];
        if (p.isEmpty() || p.size() > 2)
            return false;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        n[i] = p.toInt();
    }
    if (n[0] > 23 || n[1] > 59 || n[2] > 59)
        return false;
    *out = QTime(n[0], n[1], n[2]);
    return true;
}

} // namespace

// Values of the listed numeric types, bool included, are Number. An invalid QDate or QDateTime
// counts as Null, and a QString is Text even when empty. Any other type is Null only when
// QVariant::isNull holds, and Other otherwise.
Kind kindOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return Kind::Null;
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
        return Kind::Number;
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isValid() ? Kind::Moment : Kind::Null;
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(v.constData())->isValid() ? Kind::Moment : Kind::Null;
    case QMetaType::QString:
        return Kind::Text;
    default:
        return v.isNull() ? Kind::Null : Kind::Other;
    }
}

// Boolean fields count as numbers, so their values order as 0 and 1 among the other numbers.
Kind kindOf(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Boolean:
        return Kind::Number;
    case FieldType::Date:
    case FieldType::DateTime:
        return Kind::Moment;
    case FieldType::String:
    case FieldType::Memo:
        return Kind::Text;
    }
    return Kind::Other;
}

double numberOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
        return *static_cast<const int *>(v.constData());
    case QMetaType::Double:
        return *static_cast<const double *>(v.constData());
    case QMetaType::Bool:
        return *static_cast<const bool *>(v.constData()) ? 1 : 0;
    default:
        return v.toDouble();
    }
}

qint64 momentOf(const QDate &d)
{
    // A date maps to midnight of its Julian day in milliseconds, so a QDate and a QDateTime at
    // 00:00 of the same day give the same moment.
    return d.toJulianDay() * MsPerDay;
}

qint64 momentOf(const QDateTime &dt)
{
    const QTime t = dt.time();
    // Uses the QDateTime's own date and time as they stand; an invalid time counts as midnight.
    return dt.date().toJulianDay() * MsPerDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

qint64 momentOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return momentOf(*static_cast<const QDate *>(v.constData()));
    if (v.typeId() == QMetaType::QDateTime)
        return momentOf(*static_cast<const QDateTime *>(v.constData()));
    return 0;
}

int compare(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const int ta = a.typeId();
    // These fast paths for two strings or two ints skip the kind lookup and give the same result
    // as the general path below.
    if (ta == b.typeId()) {
        if (ta == QMetaType::QString)
            return compareText(textOf(a), textOf(b), caseInsensitive);
        if (ta == QMetaType::Int) {
            const int x = *static_cast<const int *>(a.constData());
            const int y = *static_cast<const int *>(b.constData());
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    const Kind ka = kindOf(a);
    const Kind kb = kindOf(b);
    // Values of different kinds order by their Kind alone, whatever the values, which is the same
    // order the kind byte gives the sort keys.
    if (ka != kb)
        return ka < kb ? -1 : 1;
    switch (ka) {
    case Kind::Null:
        return 0;
    case Kind::Number: {
        const double x = numberOf(a);
        const double y = numberOf(b);
        // A NaN sorts after every number and equal to another NaN, the same place putNumberKey
        // gives it.
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) ? (std::isnan(y) ? 0 : 1) : -1;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Kind::Moment: {
        const qint64 x = momentOf(a);
        const qint64 y = momentOf(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Kind::Text:
        return compareText(textOf(a), textOf(b), caseInsensitive);
    case Kind::Other:
        // Values of other types are compared by their toString text.
        return compareText(a.toString(), b.toString(), caseInsensitive);
    }
    return 0;
}

// Equality for key lookups, kept in step with keyHash. A list equals only a list of the same
// length whose elements are equal in order. Otherwise the kinds must match and numbers compare as
// doubles, so int 1, double 1.0 and true are one key. Texts compare exactly, with no case folding,
// and a NaN equals nothing, itself included.
bool keysEqual(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QVariantList || b.typeId() == QMetaType::QVariantList) {
        if (a.typeId() != b.typeId())
            return false;
        const QVariantList &la = *static_cast<const QVariantList *>(a.constData());
        const QVariantList &lb = *static_cast<const QVariantList *>(b.constData());
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!keysEqual(la[i], lb[i]))
                return false;
        return true;
    }
    const Kind ka = kindOf(a);
    if (ka != kindOf(b))
        return false;
    switch (ka) {
    case Kind::Null:
        return true;
    case Kind::Number:
        return numberOf(a) == numberOf(b);
    case Kind::Moment:
        return momentOf(a) == momentOf(b);
    case Kind::Text:
        return textOf(a) == textOf(b);
    case Kind::Other:
        return a == b;
    }
    return false;
}

// Hashes so that keys equal under keysEqual hash alike. Numbers go through their double, so 1 and
// 1.0 give one hash; moments go through the millisecond count; lists fold their element hashes in
// order. Every Other value hashes to 0 and is told apart only by keysEqual.
std::size_t keyHash(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList) {
        std::size_t h = 0x51ED27;
        for (const QVariant &e : *static_cast<const QVariantList *>(v.constData()))
            h = h * 1000003u ^ keyHash(e);
        return h;
    }
    switch (kindOf(v)) {
    case Kind::Null:
        return 0x9E3779B9u;
    case Kind::Number: {
        double d = numberOf(v);
        if (d == 0)
            d = 0; // -0 and 0 are the same key
        return std::hash<double>()(d);
    }
    case Kind::Moment:
        return std::hash<qint64>()(momentOf(v));
    case Kind::Text:
        return qHash(textOf(v));
    case Kind::Other:
        return 0;
    }
    return 0;
}

namespace {

// The kind, then a big-endian word, written at p.
template <typename Word>
unsigned char *putWord(unsigned char *p, Kind kind, Word word, bool descending)
{
    // The word is written most significant byte first, so comparing keys byte by byte compares the
    // kind and then the word as an unsigned number. A descending key also inverts the kind byte,
    // which reverses both orders.
    p[0] = (unsigned char)kind;
    qToBigEndian(word, p + 1);
    if (descending)
        for (size_t i = 0; i < 1 + sizeof(Word); ++i)
            p[i] = (unsigned char)~p[i];
    return p + 1 + sizeof(Word);
}

// A key of at most kMaxFixedKey bytes appended.
template <typename Put>
void appendFixed(std::vector<unsigned char> &out, Put put)
{
    // put writes into this stack buffer and returns the end of what it wrote; only that part is
    // appended.
    unsigned char key[kMaxFixedKey];
    out.insert(out.end(), key, put(key));
}

// Kind first: Null < Number < Moment < Text < Other.
void putKind(std::vector<unsigned char> &out, Kind kind)
{
    out.push_back((unsigned char)kind);
}

void invertFrom(std::vector<unsigned char> &out, size_t start, bool descending)
{
    if (descending)
        for (size_t i = start; i < out.size(); ++i)
            out[i] = (unsigned char)~out[i];
}

// A text key is the kind byte followed by the bytes of appendTextSortKey. For a descending key
// every byte from start on is inverted, leaving any earlier keys in out untouched.
void appendTextKey(std::vector<unsigned char> &out, Kind kind, QStringView text, bool caseInsensitive,
                   bool descending)
{
    const size_t start = out.size();
    putKind(out, kind);
    appendTextSortKey(out, text, caseInsensitive);
    invertFrom(out, start, descending);
}

} // namespace

unsigned char *putNullKey(unsigned char *p, bool descending)
{
    *p = (unsigned char)(descending ? ~(unsigned char)Kind::Null : (unsigned char)Kind::Null);
    return p + 1;
}

unsigned char *putNumberKey(unsigned char *p, double d, bool descending)
{
    if (d == 0)
        d = 0; // -0 sorts as 0
    if (std::isnan(d))
        d = std::numeric_limits<double>::quiet_NaN(); // one NaN, after every number
    const quint64 bits = std::bit_cast<quint64>(d);
    // Maps the double's bits to an unsigned order: a positive number gets its sign bit set, and a
    // negative one has all its bits inverted. For example, 1.0 (0x3FF0000000000000) becomes
    // 0xBFF0000000000000 and -1.0 (0xBFF0000000000000) becomes 0x400FFFFFFFFFFFFF, so -1 sorts
    // first.
    return putWord(p, Kind::Number, (bits >> 63) ? ~bits : (bits | (quint64(1) << 63)), descending);
}

unsigned char *putMomentKey(unsigned char *p, qint64 moment, bool descending)
{
    // Flipping the sign bit maps signed to unsigned order: -1 becomes 0x7FFFFFFFFFFFFFFF and 0
    // becomes 0x8000000000000000, so an earlier moment gives a smaller key.
    return putWord(p, Kind::Moment, quint64(moment) ^ (quint64(1) << 63), descending);
}

unsigned char *putTextRankKey(unsigned char *p, quint32 rank, bool descending)
{
    // Uses the Text kind byte followed by a 4-byte rank in place of collation bytes.
    return putWord(p, Kind::Text, rank, descending);
}

void appendNullKey(std::vector<unsigned char> &out, bool descending)
{
    appendFixed(out, [&](unsigned char *p) { return putNullKey(p, descending); });
}

void appendNumberKey(std::vector<unsigned char> &out, double d, bool descending)
{
    appendFixed(out, [&](unsigned char *p) { return putNumberKey(p, d, descending); });
}

void appendMomentKey(std::vector<unsigned char> &out, qint64 moment, bool descending)
{
    appendFixed(out, [&](unsigned char *p) { return putMomentKey(p, moment, descending); });
}

void appendTextRankKey(std::vector<unsigned char> &out, quint32 rank, bool descending)
{
    appendFixed(out, [&](unsigned char *p) { return putTextRankKey(p, rank, descending); });
}

void appendSortKey(std::vector<unsigned char> &out, const QVariant &v, bool caseInsensitive, bool descending)
{
    // Chooses the key form by kind; an Other value is keyed by its toString text under the Other
    // kind byte, so it sorts after every text.
    switch (kindOf(v)) {
    case Kind::Null:
        return appendNullKey(out, descending);
    case Kind::Number:
        return appendNumberKey(out, numberOf(v), descending);
    case Kind::Moment:
        return appendMomentKey(out, momentOf(v), descending);
    case Kind::Text:
        return appendTextKey(out, Kind::Text, textOf(v), caseInsensitive, descending);
    case Kind::Other:
        return appendTextKey(out, Kind::Other, v.toString(), caseInsensitive, descending);
    }
}

// Splits the trimmed text at its first blank: the part before it must be a date for tryStrToDate,
// and the rest, if any, a time for parseTime. Without a time part the moment is midnight and
// hasTime is false. out and hasTime may each be null, so the function can serve as a plain check.
bool parseDateTime(const QString &text, QDateTime *out, bool *hasTime)
{
    const QString t = text.trimmed();
    qsizetype blank = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i).isSpace()) {
            blank = i;
            break;
        }
    }
    QDate date;
    if (!tryStrToDate(blank < 0 ? t : t.left(blank), &date))
        return false;
    QTime time(0, 0);
    if (blank >= 0 && !parseTime(QStringView(t).mid(blank).trimmed(), &time))
        return false;
    if (out)
        *out = QDateTime(date, time);
    if (hasTime)
        *hasTime = blank >= 0;
    return true;
}

// Nulls, invalid dates, blank text for a non-text field and an empty result for a text field all
// give the null QVariant; a value that does not fit throws ConversionError.
QVariant convert(const QVariant &v, FieldType type, int size)
{
    if (isNullValue(v))
        return QVariant();
    const int t = v.typeId();
    const Kind k = kindOf(v);
    if (k == Kind::Null)
        return QVariant();
    // A value of kind Other is treated as text through its toString.
    const bool isText = t == QMetaType::QString || k == Kind::Other;
    const QString text = isText ? v.toString() : QString();
    // Blank text means no value for a number or date field, so "  " given to an Integer field
    // gives null, not an error.
    if (isText && type != FieldType::String && type != FieldType::Memo && text.trimmed().isEmpty())
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        if (t == QMetaType::Int)
            return v;
        // A number of any other type is rounded, e.g. 2.6 to 3, and a bool gives 0 or 1.
        if (k == Kind::Number)
            return roundToInt(numberOf(v), v);
        if (isText)
            return strToInt(text);
        break;
    case FieldType::Float:
        if (k == Kind::Number)
            return numberOf(v);
        if (isText)
            return strToFloat(text);
        break;
    case FieldType::Boolean:
        if (k == Kind::Number)
            return numberOf(v) != 0;
        if (isText) {
            bool b = false;
            if (!parseBoolean(text, &b))
                fail(QStringLiteral("'%1' не является логическим значением.").arg(text));
            return b;
        }
        break;
    case FieldType::Date:
        if (t == QMetaType::QDate)
            return v;
        // A date-time keeps only its date; the time is dropped, not rounded.
        if (t == QMetaType::QDateTime)
            return static_cast<const QDateTime *>(v.constData())->date();
        if (isText) {
            QDateTime dt;
            // Text with a time part is accepted for a Date field, and its time is dropped.
            if (!parseDateTime(text, &dt))
                fail(QStringLiteral("'%1' не является правильной датой.").arg(text));
            return dt.date();
        }
        break;
    case FieldType::DateTime:
        if (t == QMetaType::QDateTime)
            return v;
        if (t == QMetaType::QDate)
            return QDateTime(*static_cast<const QDate *>(v.constData()), QTime(0, 0));
        if (isText) {
            QDateTime dt;
            if (!parseDateTime(text, &dt))
                fail(QStringLiteral("'%1' не является правильной датой и временем.").arg(text));
            return dt;
        }
        break;
    case FieldType::String:
    case FieldType::Memo: {
        QString s;
        if (isText)
            s = text;
        else if (t == QMetaType::Int)
            s = QString::number(*static_cast<const int *>(v.constData()));
        else if (t == QMetaType::Bool)
            s = *static_cast<const bool *>(v.constData()) ? QStringLiteral("True") : QStringLiteral("False");
        else if (k == Kind::Number)
            s = formatGeneral(numberOf(v));
        else if (t == QMetaType::QDate)
            s = shortDateText(*static_cast<const QDate *>(v.constData()));
        else if (t == QMetaType::QDateTime)
            s = displayText(v, FieldType::DateTime);
        // An empty text gives null, so "" and null are the same in a text field.
        if (s.isEmpty())
            return QVariant();
        // Only a String field cuts the text to the field size; a Memo keeps the whole text.
        return type == FieldType::String ? truncated(s, size) : s;
    }
    }
    // Reached by every break above, e.g. a QDate given to an Integer or Boolean field.
    fail(QStringLiteral("Значение '%1' нельзя преобразовать к типу поля.").arg(shown(v)));
}

QString displayText(const QVariant &v, FieldType type)
{
    // Null values and invalid dates show as empty text.
    if (kindOf(v) == Kind::Null)
        return QString();
    switch (type) {
    case FieldType::Integer:
        if (v.typeId() == QMetaType::Int)
            return QString::number(*static_cast<const int *>(v.constData()));
        return formatGeneral(numberOf(v));
    case FieldType::Float:
        return formatGeneral(numberOf(v));
    case FieldType::Boolean:
        return numberOf(v) != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return v.typeId() == QMetaType::QDate ? shortDateText(v.toDate()) : shortDateText(v.toDateTime().date());
    case FieldType::DateTime: {
        // A value that is not a QDateTime shows only its date.
        if (v.typeId() != QMetaType::QDateTime)
            return shortDateText(v.toDate());
        const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
        QString s = shortDateText(dt.date());
        // Midnight shows the date alone; any other time adds the locale's long time without zone,
        // e.g. the date followed by 10:30:00.
        if (dt.time().isValid() && dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + timeText(dt.time());
        return s;
    }
    case FieldType::String:
    case FieldType::Memo:
        return v.toString();
    }
    return v.toString();
}

} // namespace platform::values
