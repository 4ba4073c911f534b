// Reading of the table files; their byte layout is in tablefile_p.h.

#include "platform/dataset/tablefile.h"
#include "platform/dataset/tablefile_p.h"
#include "platform/dataset/tablecolumns.h"

#include "platform/system/cp1251.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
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

using namespace tablefile;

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

TablePacket toPacket(const TableColumns &table)
{
    return TablePacket{table.fields(), table.rows()};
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
