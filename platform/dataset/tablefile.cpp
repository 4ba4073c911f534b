// Binary data-packet table files: one packet per file, no prefix or trailer. Numbers are
// little-endian, texts cp1251. "R:" is what the reader does with a field, "W:" what the
// writer puts there; damage throws TableFileError.
//
// Header, 24 bytes
//   Off  Size  Field
//   0    4     signature 96 19 E0 BD                     R: must match
//   4    4     version                                   R: ignored            W: 1
//   8    4     header length                             R: must be 24         W: 24
//   12   2     field count F                             R: at most one field per 10 bytes left
//   14   4     row image count R                         R: at most one image per 1 + ceil(F/4) bytes left
//   18   4     3; 1 when the length at 22 does not fit   R: ignored            W: 3 or 1
//   22   2     offset of the first row image, or 0       R: ignored (found by parsing)
//
// Field descriptor, F times from offset 24 (n = name length)
//   +0   1     n                                         R: 0 is damage
//   +1   n     name                                      R: "" or a repeat (any letter case) is damage
//   +1+n 2     value size: width of a fixed type or of   R: must be the type's own
//              the length prefix of a text
//   +3+n 2     type (bit 0x40: variable length)          R: another type is damage
//                0x01 Integer, size 4    0x03 Boolean, 2    0x04 Float, 8    0x06 Date, 4
//                0x08 DateTime, 8        0x49 String, 1     0x4B Memo, 4
//   +5+n 2     attributes                                R: ignored            W: 0
//   +7+n 2     property count, then the field properties:
//              "WIDTH" of a String field, its size       R: required, L 1, 2 or 4, 1 to 65,535
//                                                        W: L 2, T 2
//              "SUBTYPE" of a Memo                       R: skipped            W: T 0x49, L 2, "Text\0"
//              any other                                 R: skipped
//
// Property (n = name length)
//   +0   1     n
//   +1   n     name
//   +1+n 2     L
//   +3+n 2     T: bit 0x80 array, bit 0x40 variable value, low bits a type code
//   +5+n       the value: T & 0x80: 4-byte count c, then c elements of L bytes;
//              T & 0x40: an L-byte length m (L 1, 2 or 4), then m bytes; otherwise L bytes
//
// Table properties, after the last descriptor (R: none when the packet ends there)
//   +0   2     property count, then the table properties:
//              "DEFAULT_ORDER" array of 16-bit elements  R: skipped            W: T 0x82, L 2, count 0
//              "CHANGE_LOG" array of 32-bit elements, 3 per entry: the image a change produced
//              (1-based), the image it replaces (0 = none), the kind of change
//                                                        R: L 4, count a multiple of 3, images 1 to R,
//                                                           a second log is damage; kind ignored
//                                                        W: never written
//              any other                                 R: skipped
//
// Row image, R times (k = ceil(F / 4)); R: bytes after the last image are damage
//   +0   1     status: 1 older image, 2 deleted,         R: current = neither 1 nor 2   W: 0
//              4 inserted, 8 modified
//   +1   k     null flags, 2 bits per field from the     R: 0 value follows, 1 or 2 null, 3 damage
//              low bits of the first byte                W: 0 or 1
//   +1+k       the values of the fields whose flag is 0, in field order:
//                Integer   4  signed
//                Boolean   2  R: non-zero is True      W: 1 or 0
//                Float     8  IEEE, kept bit for bit (NaN and infinities too)
//                Date      4  day number, 1 January 0001 = 1
//                DateTime  8  float milliseconds, day number x 86,400,000 + milliseconds of the day
//                String    1-byte length m, then m bytes (R: one zero byte is ""; W: cut to 255
//                          bytes and to the field's size)
//                Memo      4-byte length m, then m bytes
//
// Choices where the packet format leaves room:
// - DateTime: no zone is stored: a value is read as local time with the stored wall-clock date
//   and time, and written from the value's own date() and time(). A stored value is rounded
//   to the whole millisecond.
// - Date and DateTime values lie between 1 January 0001 and 31 December 9999. A stored Date
//   or DateTime outside that range, or a DateTime that is not finite, makes the packet
//   damaged; the writer writes such a value (and an invalid date) as null.
// - The writer writes every current row with status 0 and no change log. Offset 22 holds the
//   length of header, descriptors and table properties; 0 (and offset 18 holds 1) when that
//   length exceeds 65,535.
// - Current rows on reading: a modified image takes the file position of the image it
//   replaces, following chains of "replaces" links; a link to an image that is not an older
//   image, or a chain that runs in a circle, is ignored and the image stays at its own
//   position. Other status bits are ignored.

#include "tablefile.h"
#include "tablecolumns.h"

#include <QHash>

#include "../system/cp1251.h"
#include "../system/numfmt.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace platform {
namespace {

constexpr quint32 kSignature = 0xBDE01996; // bytes 96 19 E0 BD
constexpr int kHeaderSize = 24;
constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kJulianDayZero = 1'721'425; // the day before 1 January 0001
constexpr int kFirstDay = 1;                  // 1 January 0001
constexpr int kLastDay = 3'652'059;           // 31 December 9999

enum : quint16 {
    kTypeInteger = 0x01,
    kTypeBoolean = 0x03,
    kTypeFloat = 0x04,
    kTypeDate = 0x06,
    kTypeDateTime = 0x08,
    kTypeString = 0x49,
    kTypeMemo = 0x4B,
};
constexpr quint16 kPropArray = 0x80;
constexpr quint16 kPropVariable = 0x40;

enum : quint8 { kStatusOlder = 1, kStatusDeleted = 2 };

QString num(qint64 n)
{
    return formatGeneral(double(n));
}

QString quoted(const QString &s)
{
    return QStringLiteral("«%1»").arg(s);
}

// What is wrong and where; turned into TableFileError by the public functions.
struct Damage {
    QString where;
    QString what;
    qint64 offset;
};

QString damageMessage(const Damage &d, const QString &path)
{
    QString text = QStringLiteral("Файл таблицы повреждён: ");
    if (!path.isEmpty())
        text += QDir::toNativeSeparators(path) + QStringLiteral(": ");
    if (!d.where.isEmpty())
        text += d.where + QStringLiteral(": ");
    return text + d.what + QStringLiteral(" (смещение %1).").arg(num(d.offset));
}

class Reader {
public:
    explicit Reader(QByteArrayView data)
        : m_data(reinterpret_cast<const uchar *>(data.data())), m_size(data.size())
    {
    }

    qint64 pos() const { return m_pos; }
    qint64 left() const { return m_size - m_pos; }

    // Where the reader is, for messages. Inside the row images: the image and the field,
    // turned into text only on failure.
    QString where;
    qint64 image = -1;
    const FieldDef *field = nullptr;

    [[noreturn]] void fail(const QString &what, qint64 at = -1) const
    {
        QString place = where;
        if (image >= 0) {
            place = QStringLiteral("запись %1").arg(num(image + 1));
            if (field)
                place += QStringLiteral(", поле %1").arg(quoted(field->name));
        }
        throw Damage{place, what, at < 0 ? m_pos : at};
    }

    // What is read, named for messages by a UTF-8 literal or a text.
    static QString named(const char *what) { return QString::fromUtf8(what); }
    static const QString &named(const QString &what) { return what; }

    template <typename What>
    void need(qint64 n, const What &what) const
    {
        if (n > left()) [[unlikely]]
            failShort(n, named(what));
    }

    template <typename What>
    const uchar *take(qint64 n, const What &what)
    {
        need(n, what);
        const uchar *p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    template <typename What>
    quint8 u8(const What &what) { return *take(1, what); }
    template <typename What>
    quint16 u16(const What &what) { return qFromLittleEndian<quint16>(take(2, what)); }
    template <typename What>
    quint32 u32(const What &what) { return qFromLittleEndian<quint32>(take(4, what)); }
    template <typename What>
    qint32 i32(const What &what) { return qint32(u32(what)); }
    template <typename What>
    double f64(const What &what) { return std::bit_cast<double>(qFromLittleEndian<quint64>(take(8, what))); }
    // An unsigned little-endian number of 1, 2 or 4 bytes.
    template <typename What>
    quint32 uint(int width, const What &what)
    {
        switch (width) {
        case 1: return u8(what);
        case 2: return u16(what);
        default: return u32(what);
        }
    }
    // A value of 1, 2 or 4 bytes already passed over (an offset inside the data).
    quint32 uintAt(qint64 offset, int width) const
    {
        quint32 v = 0;
        for (int i = width - 1; i >= 0; --i)
            v = (v << 8) | m_data[offset + i];
        return v;
    }
    // The next n bytes without moving on.
    template <typename What>
    const char *peek(qint64 n, const What &what) const
    {
        need(n, what);
        return reinterpret_cast<const char *>(m_data + m_pos);
    }
    void skip(qint64 n) { m_pos += n; }
    template <typename What>
    QString text(qint64 n, const What &what)
    {
        const uchar *p = take(n, what);
        if (n == 1 && p[0] == 0)
            return QString(""); // the empty text stored as one zero byte
        return fromCp1251(reinterpret_cast<const char *>(p), n);
    }

private:
    [[noreturn]] void failShort(qint64 n, const QString &what) const
    {
        fail(QStringLiteral("%1 не помещается в оставшиеся данные (нужно байт: %2, осталось: %3)")
                 .arg(what, num(n), num(left())));
    }

    const uchar *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
};

struct Property {
    QString name;
    quint16 length = 0; // L
    quint16 type = 0;   // T
    quint32 count = 0;  // elements of an array
    qint64 valueOffset = 0;
    qint64 valueSize = 0;
};

// Property: name, L, T, then an array (T & 0x80), a variable value (T & 0x40) or L bytes.
Property readProperty(Reader &r)
{
    Property p;
    const int n = r.u8("длина имени свойства");
    p.name = r.text(n, "имя свойства");
    p.length = r.u16("длина значения свойства");
    p.type = r.u16("тип свойства");
    if (p.type & kPropArray) {
        p.count = r.u32("число элементов свойства");
        p.valueSize = qint64(p.count) * p.length;
        if (p.valueSize > r.left())
            r.fail(QStringLiteral("свойство %1: массив из %2 элементов по %3 байт больше оставшихся данных (%4 байт)")
                       .arg(quoted(p.name), num(p.count), num(p.length), num(r.left())));
    } else if (p.type & kPropVariable) {
        if (p.length != 1 && p.length != 2 && p.length != 4)
            r.fail(QStringLiteral("свойство %1: недопустимая ширина длины значения %2").arg(quoted(p.name), num(p.length)));
        p.valueSize = r.uint(p.length, "длина значения свойства");
    } else {
        p.valueSize = p.length;
    }
    p.valueOffset = r.pos();
    r.take(p.valueSize, QStringLiteral("значение свойства %1").arg(quoted(p.name)));
    return p;
}

struct FieldLayout {
    FieldType type;
    int size; // in the file
};

std::optional<FieldLayout> layoutOf(quint16 type)
{
    switch (type) {
    case kTypeInteger: return FieldLayout{FieldType::Integer, 4};
    case kTypeBoolean: return FieldLayout{FieldType::Boolean, 2};
    case kTypeFloat: return FieldLayout{FieldType::Float, 8};
    case kTypeDate: return FieldLayout{FieldType::Date, 4};
    case kTypeDateTime: return FieldLayout{FieldType::DateTime, 8};
    case kTypeString: return FieldLayout{FieldType::String, 1};
    case kTypeMemo: return FieldLayout{FieldType::Memo, 4};
    }
    return std::nullopt;
}

QString hex(quint16 v)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

QDateTime dateTimeFromMs(qint64 ms)
{
    const qint64 day = ms / kDayMs;
    return QDateTime(dayNumberToDate(int(day)), QTime::fromMSecsSinceStartOfDay(int(ms % kDayMs)));
}

// Little-endian words of a text's bytes, for its hash and comparisons.
Q_ALWAYS_INLINE quint64 word64(const char *p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

Q_ALWAYS_INLINE quint64 word32(const char *p)
{
    quint32 w;
    std::memcpy(&w, p, 4);
    return w;
}

// The last eight bytes of n as one word; a shorter text read whole, in overlapping parts.
Q_ALWAYS_INLINE quint64 tailWord(const char *p, size_t n)
{
    if (n >= 8)
        return word64(p + n - 8);
    if (n >= 4)
        return word32(p) | (word32(p + n - 4) << 32);
    if (n > 0)
        return quint64(uchar(p[0])) | (quint64(uchar(p[n / 2])) << 8) | (quint64(uchar(p[n - 1])) << 16);
    return 0;
}

// Texts of n bytes with the same tailWord: the bytes before the last eight are the same.
Q_ALWAYS_INLINE bool sameHead(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i + 8 < n; i += 8)
        if (word64(a + i) != word64(b + i))
            return false;
    return true;
}

// Texts of one String or Memo field already read, by their bytes: the repeated values of
// a table (cars, drivers, times) share one text instead of each row keeping its own. The
// text of the row before is tried first, then a hash table of the texts read, which keeps
// a copy of their bytes close together; a field whose texts seldom repeat stops looking
// them up.
class TextCache {
public:
    // The index in the column's texts of the next n bytes, read as a text.
    qint32 read(Reader &r, qint64 n, TableColumns::Column &c)
    {
        const char *bytes = r.peek(n, "текст");
        const size_t size = size_t(n);
        const quint64 tail = tailWord(bytes, size);
        if (m_last.index >= 0 && m_last.size == size && m_last.tail == tail && sameHead(m_lastBytes, bytes, size)) {
            r.skip(n);
            return m_last.index;
        }
        const bool cached = m_lookingUp && n <= kLongest;
        const quint32 hash = cached ? hashOf(bytes, size, tail) : 0;
        Entry *free = nullptr;
        if (cached) {
            if (const Entry *found = find(bytes, size, tail, hash, &free)) {
                ++m_hits;
                r.skip(n);
                m_last = *found;
                m_lastBytes = bytes;
                return found->index;
            }
            if (++m_lookups == kTrial && m_hits * 8 < kTrial) {
                m_lookingUp = false;
                m_table = {};
                m_bytes = {};
                free = nullptr;
            }
        }
        const Entry entry{tail, hash, c.addText(r.text(n, "текст")), quint32(m_bytes.size()), quint32(size)};
        if (free && m_count < kLimit) {
            *free = entry;
            m_bytes.insert(m_bytes.end(), bytes, bytes + size);
            if (++m_count * 2 > qsizetype(m_table.size()))
                grow();
        }
        m_last = entry;
        m_lastBytes = bytes;
        return entry.index;
    }

private:
    struct Entry {
        quint64 tail = 0;
        quint32 hash = 0;
        qint32 index = -1;  // -1: a free place of the table
        quint32 offset = 0; // of the bytes in m_bytes
        quint32 size = 0;
    };
    static constexpr qsizetype kLimit = 4096; // texts kept for lookup
    static constexpr qint64 kLongest = 255;   // bytes of a text kept for lookup
    static constexpr int kTrial = 1024;       // lookups before the hits are counted up
    static constexpr int kProbes = 32;        // places tried before a text counts as new

    static quint32 hashOf(const char *p, size_t n, quint64 tail)
    {
        quint64 h = 0x9E3779B97F4A7C15ull ^ n;
        for (size_t i = 0; i + 8 < n; i += 8) {
            h = (h ^ word64(p + i)) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 29;
        }
        h = (h ^ tail) * 0x94D049BB133111EBull;
        h = (h ^ (h >> 32)) * 0xD6E8FEB86659FD93ull; // every byte reaches the low bits
        return quint32(h >> 32);
    }

    // The entry of the bytes; otherwise nullptr, with *free the place for them (nullptr
    // when there is none near).
    const Entry *find(const char *bytes, size_t size, quint64 tail, quint32 hash, Entry **free)
    {
        if (m_table.empty())
            m_table.resize(64);
        const size_t mask = m_table.size() - 1;
        for (size_t i = hash & mask, probe = 0; probe < kProbes; i = (i + 1) & mask, ++probe) {
            Entry &e = m_table[i];
            if (e.index < 0) {
                *free = &e;
                return nullptr;
            }
            if (e.tail == tail && e.size == size && sameHead(m_bytes.data() + e.offset, bytes, size))
                return &e;
        }
        return nullptr;
    }

    void grow()
    {
        std::vector<Entry> old(m_table.size() * 2);
        old.swap(m_table);
        const size_t mask = m_table.size() - 1;
        for (const Entry &e : old) {
            if (e.index < 0)
                continue;
            size_t i = e.hash & mask;
            while (m_table[i].index >= 0)
                i = (i + 1) & mask;
            m_table[i] = e;
        }
    }

    std::vector<Entry> m_table; // open addressing, a power of two long
    std::vector<char> m_bytes;
    qsizetype m_count = 0;
    Entry m_last; // the text of the row before
    const char *m_lastBytes = nullptr;
    int m_lookups = 0;
    int m_hits = 0;
    bool m_lookingUp = true;
};

// One field of the row images: where its null flag is, its column and its texts.
struct FieldReader {
    const FieldDef *def;
    unsigned flagByte;
    unsigned flagShift;
    TableColumns::Column *column;
    TextCache texts;
};

[[noreturn]] Q_NEVER_INLINE void badDay(const Reader &r, qint32 day, qint64 at)
{
    r.fail(QStringLiteral("номер дня %1 вне диапазона дат 01.01.0001–31.12.9999").arg(num(day)), at);
}

[[noreturn]] Q_NEVER_INLINE void badDateTime(const Reader &r, double v, qint64 at)
{
    if (!std::isfinite(v))
        r.fail(QStringLiteral("значение даты и времени не является числом"), at);
    r.fail(QStringLiteral("значение даты и времени %1 вне диапазона 01.01.0001–31.12.9999").arg(formatGeneral(v)), at);
}

// Reads one value of a field; into its column when the image is current, otherwise the
// value is only checked and passed over.
Q_ALWAYS_INLINE void readValue(Reader &r, FieldReader &f, bool current)
{
    TableColumns::Column *c = current ? f.column : nullptr;
    switch (f.def->type) {
    case FieldType::Integer: {
        const qint32 v = r.i32("значение");
        if (c)
            c->addInt(v);
        return;
    }
    case FieldType::Boolean: {
        const bool v = r.u16("значение") != 0;
        if (c)
            c->addInt(v ? 1 : 0);
        return;
    }
    case FieldType::Float: {
        const double v = r.f64("значение");
        if (c)
            c->addReal(v);
        return;
    }
    case FieldType::Date: {
        const qint64 at = r.pos();
        const qint32 day = r.i32("значение");
        if (day < kFirstDay || day > kLastDay)
            badDay(r, day, at);
        if (c)
            c->addDate(dayNumberToDate(day));
        return;
    }
    case FieldType::DateTime: {
        const qint64 at = r.pos();
        const double v = r.f64("значение");
        const double rounded = std::round(v);
        if (!std::isfinite(v) || rounded < double(kFirstDay * kDayMs) || rounded >= double((kLastDay + 1) * kDayMs))
            badDateTime(r, v, at);
        if (c) {
            // A local time that does not exist (skipped by a clock change) is no value.
            const QDateTime dt = dateTimeFromMs(qint64(rounded));
            if (dt.isValid())
                c->addTime(dt);
            else
                c->addNull();
        }
        return;
    }
    case FieldType::String:
    case FieldType::Memo: {
        const qint64 n = f.def->type == FieldType::String ? r.u8("длина текста") : r.u32("длина текста");
        if (c)
            c->addTextRef(f.texts.read(r, n, *c));
        else
            r.take(n, "текст");
        return;
    }
    }
}

void readFieldDescriptor(Reader &r, QList<FieldDef> &fields, QSet<QString> &names)
{
    const int index = fields.size() + 1;
    r.where = QStringLiteral("описание поля %1").arg(num(index));
    const qint64 nameAt = r.pos();
    const int n = r.u8("длина имени поля");
    if (n == 0)
        r.fail(QStringLiteral("пустое имя поля"), nameAt);
    FieldDef def;
    def.name = r.text(n, "имя поля");
    r.where = QStringLiteral("поле %1 %2").arg(num(index), quoted(def.name));
    if (def.name.isEmpty())
        r.fail(QStringLiteral("пустое имя поля"), nameAt);
    const QString key = def.name.toCaseFolded();
    if (names.contains(key))
        r.fail(QStringLiteral("имя поля повторяется"), nameAt);
    names.insert(key);

    const qint64 sizeAt = r.pos();
    const quint16 size = r.u16("размер поля");
    const qint64 typeAt = r.pos();
    const quint16 type = r.u16("тип поля");
    r.u16("атрибуты поля");
    const auto layout = layoutOf(type);
    if (!layout)
        r.fail(QStringLiteral("неизвестный тип поля %1").arg(hex(type)), typeAt);
    if (size != layout->size)
        r.fail(QStringLiteral("размер %1 не подходит для типа %2").arg(num(size), hex(type)), sizeAt);
    def.type = layout->type;

    const qint64 propsAt = r.pos();
    const int propCount = r.u16("число свойств поля");
    for (int i = 0; i < propCount; ++i) {
        const qint64 propAt = r.pos();
        const Property p = readProperty(r);
        if (def.type != FieldType::String || p.name != QLatin1String("WIDTH"))
            continue; // SUBTYPE of a Memo and any other property: nothing to keep
        if ((p.type & (kPropArray | kPropVariable)) || (p.length != 1 && p.length != 2 && p.length != 4))
            r.fail(QStringLiteral("свойство «WIDTH» неверного вида"), propAt);
        const quint32 width = r.uintAt(p.valueOffset, p.length);
        if (width < 1 || width > 65535)
            r.fail(QStringLiteral("ширина строкового поля %1 вне диапазона 1–65535").arg(num(width)), p.valueOffset);
        def.size = int(width);
    }
    if (def.type == FieldType::String && def.size == 0)
        r.fail(QStringLiteral("у строкового поля нет свойства «WIDTH»"), propsAt);
    fields.append(def);
}

struct ChangeLogEntry {
    quint32 image;    // 1-based image the change produced
    quint32 replaces; // 1-based image it replaces, 0 = none
};

std::vector<ChangeLogEntry> readChangeLog(Reader &r, const Property &p, qint64 propAt, quint32 imageCount)
{
    if (!(p.type & kPropArray) || p.length != 4)
        r.fail(QStringLiteral("журнал изменений должен быть массивом 32-битных чисел"), propAt);
    if (p.count % 3 != 0)
        r.fail(QStringLiteral("число элементов журнала изменений %1 не кратно трём").arg(num(p.count)), propAt);
    std::vector<ChangeLogEntry> entries;
    entries.reserve(p.count / 3); // the values are inside the data: checked by readProperty
    for (quint32 i = 0; i < p.count / 3; ++i) {
        const qint64 at = p.valueOffset + qint64(i) * 12;
        const ChangeLogEntry e{r.uintAt(at, 4), r.uintAt(at + 4, 4)};
        if (e.image < 1 || e.image > imageCount || e.replaces > imageCount)
            r.fail(QStringLiteral("запись журнала изменений %1 (%2, %3) называет запись, которой нет "
                                  "(записей в файле: %4)")
                       .arg(num(i + 1), num(e.image), num(e.replaces), num(imageCount)),
                   at);
        entries.push_back(e);
    }
    return entries;
}

// File position at which each image is shown: the position of the first image of its chain
// of "replaces" links. Images outside a chain keep their own position.
std::vector<quint32> displayPositions(const std::vector<quint8> &status, const std::vector<ChangeLogEntry> &log)
{
    const quint32 count = quint32(status.size());
    constexpr quint32 kNone = UINT32_MAX;
    std::vector<quint32> previous(count, kNone);
    for (const ChangeLogEntry &e : log) {
        const quint32 image = e.image - 1;
        if (e.replaces == 0 || previous[image] != kNone)
            continue;
        const quint32 older = e.replaces - 1;
        if (status[older] & kStatusOlder)
            previous[image] = older;
    }

    // Iterative walk with memo; a chain that runs in a circle is ignored.
    enum : quint8 { Unknown, Walking, Done };
    std::vector<quint8> state(count, Unknown);
    std::vector<quint32> origin(count, kNone);
    std::vector<quint32> path;
    for (quint32 start = 0; start < count; ++start) {
        if (state[start] == Done)
            continue;
        path.clear();
        quint32 x = start;
        while (state[x] == Unknown && previous[x] != kNone) {
            state[x] = Walking;
            path.push_back(x);
            x = previous[x];
        }
        quint32 result;
        if (state[x] == Walking) {
            result = kNone; // circle
        } else if (state[x] == Done) {
            result = origin[x];
        } else {
            state[x] = Done;
            origin[x] = x;
            result = x;
        }
        for (quint32 y : path) {
            state[y] = Done;
            origin[y] = result;
        }
    }
    for (quint32 i = 0; i < count; ++i)
        if (origin[i] == kNone)
            origin[i] = i;
    return origin;
}

TableColumns parse(QByteArrayView data)
{
    Reader r(data);

    r.where = QStringLiteral("заголовок");
    if (r.u32("подпись") != kSignature)
        r.fail(QStringLiteral("неверная подпись файла"), 0);
    r.u32("версия");
    if (r.u32("длина заголовка") != kHeaderSize)
        r.fail(QStringLiteral("неверная длина заголовка"), 8);
    const int fieldCount = r.u16("число полей");
    const quint32 imageCount = r.u32("число записей");
    r.u32("признак длины описания");
    r.u16("длина описания");

    // A descriptor takes at least 10 bytes: name length, one character, size, type,
    // attributes, property count.
    if (qint64(fieldCount) * 10 > r.left())
        r.fail(QStringLiteral("число полей %1 не помещается в оставшиеся данные (%2 байт)")
                   .arg(num(fieldCount), num(r.left())), 12);
    QList<FieldDef> fields;
    fields.reserve(fieldCount);
    QSet<QString> names;
    for (int i = 0; i < fieldCount; ++i)
        readFieldDescriptor(r, fields, names);

    std::vector<ChangeLogEntry> log;
    bool haveLog = false;
    if (r.left() > 0) {
        r.where = QStringLiteral("свойства таблицы");
        const int propCount = r.u16("число свойств таблицы");
        for (int i = 0; i < propCount; ++i) {
            r.where = QStringLiteral("свойство таблицы %1").arg(num(i + 1));
            const qint64 propAt = r.pos();
            const Property p = readProperty(r);
            if (p.name != QLatin1String("CHANGE_LOG"))
                continue; // "DEFAULT_ORDER" and any other property
            r.where = QStringLiteral("журнал изменений");
            if (haveLog)
                r.fail(QStringLiteral("журнал изменений повторяется"), propAt);
            haveLog = true;
            log = readChangeLog(r, p, propAt, imageCount);
        }
    }

    r.where = QStringLiteral("записи");
    const int fieldTotal = fields.size();
    const qint64 flagBytes = (fieldTotal + 3) / 4;
    if (qint64(imageCount) > r.left() / (1 + flagBytes))
        r.fail(QStringLiteral("число записей %1 не помещается в оставшиеся данные (%2 байт)")
                   .arg(num(imageCount), num(r.left())), 14);

    // The current images go into the table in file order; the others are only checked.
    TableColumns table(fields);
    table.reserve(imageCount);
    std::vector<FieldReader> readers;
    readers.reserve(size_t(fieldTotal));
    for (int f = 0; f < fieldTotal; ++f)
        readers.push_back({&fields.at(f), unsigned(f / 4), unsigned(f % 4 * 2), &table.column(f), {}});
    std::vector<quint8> status;
    status.reserve(imageCount);
    int currentCount = 0;
    for (quint32 i = 0; i < imageCount; ++i) {
        r.image = i;
        r.field = nullptr;
        const quint8 st = r.u8("состояние записи");
        const qint64 flagsAt = r.pos();
        const uchar *flags = r.take(flagBytes, "признаки пустых значений");
        const bool current = !(st & (kStatusOlder | kStatusDeleted));
        for (FieldReader &field : readers) {
            r.field = field.def;
            const unsigned flag = (flags[field.flagByte] >> field.flagShift) & 3;
            if (flag == 3)
                r.fail(QStringLiteral("недопустимый признак пустого значения 3"), flagsAt + field.flagByte);
            if (flag == 0)
                readValue(r, field, current);
            else if (current)
                field.column->addNull();
        }
        currentCount += current;
        status.push_back(st);
    }
    table.appended(currentCount);
    r.image = -1;
    r.field = nullptr;
    r.where = QString();
    if (r.left() > 0)
        r.fail(QStringLiteral("лишние данные после последней записи (байт: %1)").arg(num(r.left())));

    if (!log.empty()) {
        // The current images in the order of their display positions, as rows of the table.
        const std::vector<quint32> position = displayPositions(status, log);
        std::vector<quint32> images;
        std::vector<int> rowOf(imageCount, -1);
        for (quint32 i = 0; i < imageCount; ++i) {
            if (status[i] & (kStatusOlder | kStatusDeleted))
                continue;
            rowOf[i] = int(images.size());
            images.push_back(i);
        }
        std::stable_sort(images.begin(), images.end(),
                         [&](quint32 a, quint32 b) { return position[a] < position[b]; });
        std::vector<int> order;
        order.reserve(images.size());
        for (quint32 i : images)
            order.push_back(rowOf[i]);
        if (!std::is_sorted(order.begin(), order.end()))
            table.reorder(order);
    }
    return table;
}

// ---- writing ------------------------------------------------------------------------

class Writer {
public:
    QByteArray out;
    void u8(quint8 v) { out.append(char(v)); }
    void u16(quint16 v) { put(qToLittleEndian(v)); }
    void u32(quint32 v) { put(qToLittleEndian(v)); }
    void f64(double d) { u64(std::bit_cast<quint64>(d)); }
    void u64(quint64 v) { put(qToLittleEndian(v)); }
    void name(const QByteArray &bytes) // 1-byte length, then the bytes (at most 255)
    {
        u8(quint8(bytes.size()));
        out.append(bytes);
    }
    void putU16(qint64 at, quint16 v)
    {
        out[at] = char(v);
        out[at + 1] = char(v >> 8);
    }
    void putU32(qint64 at, quint32 v)
    {
        putU16(at, quint16(v));
        putU16(at + 2, quint16(v >> 16));
    }

private:
    template <typename T>
    void put(T v)
    {
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
};

[[noreturn]] void badDefinition(const QString &what)
{
    throw TableFileError(QStringLiteral("Таблицу нельзя записать: %1.").arg(what));
}

// Only an invalid QVariant is null; a QVariant holding an empty (even a null) QString
// is the empty text.
bool isNull(const QVariant &v)
{
    return !v.isValid();
}

std::optional<qint32> toInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong n = v.toULongLong();
        if (n > qulonglong(INT_MAX))
            return std::nullopt;
        return qint32(n);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = std::round(v.toDouble());
        if (!std::isfinite(d) || d < double(INT_MIN) || d > double(INT_MAX))
            return std::nullopt;
        return qint32(d);
    }
    default: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok || n < INT_MIN || n > INT_MAX)
            return std::nullopt;
        return qint32(n);
    }
    }
}

std::optional<bool> toBoolean(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

std::optional<double> toFloat(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// The date of a value; an invalid date when it has none.
QDate toDate(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    case QMetaType::QString:
        return QDate::fromString(v.toString(), Qt::ISODate);
    default:
        return QDate();
    }
}

// The date and time of a value; an invalid one when it has none.
QDateTime toDateTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    default:
        return QDateTime();
    }
}

std::optional<QByteArray> toText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return toCp1251(v.toString());
    if (!v.canConvert<QString>())
        return std::nullopt;
    return toCp1251(v.toString());
}

std::optional<int> toDayNumber(const QDate &date)
{
    if (!date.isValid())
        return std::nullopt;
    const int day = dateToDayNumber(date);
    if (day < kFirstDay || day > kLastDay)
        return std::nullopt;
    return day;
}

// The stored forms of dates and texts. A date outside the table files' range is written
// as null: putDate and putDateTime then append nothing and return false.
bool putDate(Writer &w, const QDate &date)
{
    const auto day = toDayNumber(date);
    if (!day)
        return false;
    w.u32(quint32(*day));
    return true;
}

bool putDateTime(Writer &w, const QDateTime &dt)
{
    if (!dt.isValid())
        return false;
    const auto day = toDayNumber(dt.date());
    if (!day)
        return false;
    w.f64(double(qint64(*day) * kDayMs + dt.time().msecsSinceStartOfDay()));
    return true;
}

void putString(Writer &w, const QString &s, int size)
{
    // Encoded straight into the packet: no text copy per value.
    const qsizetype lengthAt = w.out.size();
    w.out.append('\0');
    w.out[lengthAt] = char(appendCp1251(w.out, s, std::min<qsizetype>(255, size)));
}

void putMemo(Writer &w, QByteArray text)
{
    if (text.size() > qsizetype(UINT32_MAX))
        text.truncate(qsizetype(UINT32_MAX));
    w.u32(quint32(text.size()));
    w.out.append(text);
}

// Appends the value of one field; false (nothing appended) when it is written as null.
bool writeValue(Writer &w, const FieldDef &f, const QVariant &v)
{
    if (isNull(v))
        return false;
    switch (f.type) {
    case FieldType::Integer:
        if (const auto n = toInteger(v)) {
            w.u32(quint32(*n));
            return true;
        }
        return false;
    case FieldType::Boolean:
        if (const auto b = toBoolean(v)) {
            w.u16(*b ? 1 : 0);
            return true;
        }
        return false;
    case FieldType::Float:
        if (const auto d = toFloat(v)) {
            w.f64(*d);
            return true;
        }
        return false;
    case FieldType::Date:
        return putDate(w, toDate(v));
    case FieldType::DateTime:
        return putDateTime(w, toDateTime(v));
    case FieldType::String:
        if (v.typeId() == QMetaType::QString) {
            putString(w, *static_cast<const QString *>(v.constData()), f.size);
            return true;
        }
        if (auto text = toText(v)) {
            text->truncate(std::min<qsizetype>(255, f.size));
            w.name(*text);
            return true;
        }
        return false;
    case FieldType::Memo:
        if (auto text = toText(v)) {
            putMemo(w, std::move(*text));
            return true;
        }
        return false;
    }
    return false;
}

// The same for a value the table engine keeps, of the field's own type.
bool writeStored(Writer &w, const TableColumns::Column &c, int slot)
{
    if (c.isNull(slot))
        return false;
    const size_t s = size_t(slot);
    switch (c.def.type) {
    case FieldType::Integer:
        w.u32(quint32(c.ints[s]));
        return true;
    case FieldType::Boolean:
        w.u16(c.ints[s] ? 1 : 0);
        return true;
    case FieldType::Float:
        w.f64(c.reals[s]);
        return true;
    case FieldType::Date:
        return putDate(w, c.dates[s]);
    case FieldType::DateTime:
        return putDateTime(w, c.times[s]);
    case FieldType::String:
        putString(w, c.text(slot), c.def.size);
        return true;
    case FieldType::Memo:
        putMemo(w, toCp1251(c.text(slot)));
        return true;
    }
    return false;
}

quint16 typeBits(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return kTypeInteger;
    case FieldType::Boolean: return kTypeBoolean;
    case FieldType::Float: return kTypeFloat;
    case FieldType::Date: return kTypeDate;
    case FieldType::DateTime: return kTypeDateTime;
    case FieldType::String: return kTypeString;
    case FieldType::Memo: return kTypeMemo;
    }
    return 0;
}

void writeFieldDescriptor(Writer &w, const FieldDef &f, const QByteArray &name)
{
    w.name(name);
    const quint16 type = typeBits(f.type);
    w.u16(quint16(layoutOf(type)->size));
    w.u16(type);
    w.u16(0); // attributes
    if (f.type == FieldType::String) {
        w.u16(1);
        w.name("WIDTH");
        w.u16(2);
        w.u16(2);
        w.u16(quint16(f.size));
    } else if (f.type == FieldType::Memo) {
        w.u16(1);
        w.name("SUBTYPE");
        w.u16(2);
        w.u16(kPropVariable | 0x09);
        w.u16(5);
        w.out.append("Text\0", 5);
    } else {
        w.u16(0);
    }
}

// Header, field descriptors and table properties of a packet of the given rows; room
// reserved for the rows.
Writer writeHead(const QList<FieldDef> &fields, size_t rowCount)
{
    if (fields.size() > 65535)
        badDefinition(QStringLiteral("полей больше 65535 (%1)").arg(num(fields.size())));
    if (rowCount > UINT32_MAX)
        badDefinition(QStringLiteral("слишком много записей"));

    std::vector<QByteArray> names;
    names.reserve(fields.size());
    QSet<QString> seen;
    for (const FieldDef &f : fields) {
        const QByteArray name = toCp1251(f.name);
        if (name.isEmpty() || name == QByteArray(1, '\0')) // one zero byte reads as ""
            badDefinition(QStringLiteral("пустое имя поля"));
        if (name.size() > 255)
            badDefinition(QStringLiteral("имя поля %1 длиннее 255 знаков").arg(quoted(f.name)));
        const QString key = fromCp1251(name).toCaseFolded();
        if (seen.contains(key))
            badDefinition(QStringLiteral("имя поля %1 повторяется").arg(quoted(f.name)));
        seen.insert(key);
        if (!layoutOf(typeBits(f.type)))
            badDefinition(QStringLiteral("у поля %1 неизвестный тип").arg(quoted(f.name)));
        if (f.type == FieldType::String && (f.size < 1 || f.size > 65535))
            badDefinition(QStringLiteral("размер строкового поля %1 вне диапазона 1–65535").arg(quoted(f.name)));
        names.push_back(name);
    }

    Writer w;
    w.u32(kSignature);
    w.u32(1);
    w.u32(kHeaderSize);
    w.u16(quint16(fields.size()));
    w.u32(quint32(rowCount));
    w.u32(3);
    w.u16(0); // metadata length, set below
    for (int i = 0; i < fields.size(); ++i)
        writeFieldDescriptor(w, fields.at(i), names[i]);
    w.u16(1);
    w.name("DEFAULT_ORDER");
    w.u16(2);
    w.u16(kPropArray | 0x02);
    w.u32(0);
    if (w.out.size() <= 65535) {
        w.putU16(22, quint16(w.out.size()));
    } else {
        w.putU32(18, 1);
        w.putU16(22, 0);
    }
    const qsizetype flagBytes = (fields.size() + 3) / 4;
    w.out.reserve(w.out.size() + qsizetype(rowCount) * (1 + flagBytes + 8 * fields.size()));
    return w;
}

// One row image: status 0, the null flags, then the values that put(field) appends; a
// field for which it returns false is null.
template <typename Put>
void writeImage(Writer &w, int fieldCount, Put put)
{
    w.u8(0); // status: unchanged row
    const qsizetype flagsAt = w.out.size();
    w.out.append((fieldCount + 3) / 4, '\0');
    for (int f = 0; f < fieldCount; ++f)
        if (!put(f))
            w.out[flagsAt + f / 4] = char(uchar(w.out[flagsAt + f / 4]) | (1 << ((f % 4) * 2)));
}

TablePacket toPacket(const TableColumns &table)
{
    return TablePacket{table.fields(), table.rows()};
}

void saveFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    const auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError(QStringLiteral("Не удалось записать файл таблицы %1: %2.")
                            .arg(QDir::toNativeSeparators(path), reason));
    };
    // Unbuffered, writing until all is written: a buffered QSaveFile loses a failed flush and
    // commits a cut file, and a short write only shows its reason on the next write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
    for (qint64 done = 0; done < data.size();) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            fail();
        done += n;
    }
    if (!file.flush() || !file.commit())
        fail();
}

} // namespace

TableColumns parseTableColumns(const QByteArray &data)
{
    try {
        return parse(data);
    } catch (const Damage &d) {
        throw TableFileError(damageMessage(d, QString()));
    }
}

TablePacket parseTablePacket(const QByteArray &data)
{
    return toPacket(parseTableColumns(data));
}

QByteArray buildTablePacket(const TablePacket &packet)
{
    const QList<FieldDef> &fields = packet.fields;
    Writer w = writeHead(fields, packet.rows.size());
    static const QVariant null;
    for (const Row &row : packet.rows)
        writeImage(w, int(fields.size()), [&](int f) {
            return writeValue(w, fields.at(f), size_t(f) < row.size() ? row[size_t(f)] : null);
        });
    return w.out;
}

QByteArray buildTablePacket(const TableColumns &table)
{
    Writer w = writeHead(table.fields(), size_t(table.rowCount()));
    for (int s = 0; s < table.slotCount(); ++s)
        if (!table.removed(s))
            writeImage(w, table.fieldCount(), [&](int f) { return writeStored(w, table.column(f), s); });
    return w.out;
}

TableColumns readTableColumns(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists())
        throw TableFileError(QStringLiteral("Файл таблицы не найден: %1.").arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(QStringLiteral("Не удалось открыть файл таблицы %1: %2.").arg(shown, file.errorString()));
    // Mapped, not copied, where the system allows it.
    QByteArray copy;
    QByteArrayView data;
    const qint64 size = file.size();
    if (const uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        data = QByteArrayView(mapped, size);
    } else {
        file.unsetError();
        copy = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw TableFileError(
                QStringLiteral("Не удалось прочитать файл таблицы %1: %2.").arg(shown, file.errorString()));
        data = copy;
    }
    try {
        return parse(data);
    } catch (const Damage &d) {
        throw TableFileError(damageMessage(d, path));
    }
}

TablePacket readTableFile(const QString &path)
{
    return toPacket(readTableColumns(path));
}

void writeTableFile(const QString &path, const TablePacket &packet)
{
    saveFile(path, buildTablePacket(packet));
}

void writeTableFile(const QString &path, const TableColumns &table)
{
    saveFile(path, buildTablePacket(table));
}

int dateToDayNumber(const QDate &date)
{
    if (!date.isValid())
        return 0;
    const qint64 day = date.toJulianDay() - kJulianDayZero;
    return int(std::clamp<qint64>(day, INT_MIN, INT_MAX));
}

QDate dayNumberToDate(int day)
{
    return QDate::fromJulianDay(qint64(day) + kJulianDayZero);
}

} // namespace platform
