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

#include <QHash>

#include "../system/cp1251.h"
#include "../system/numfmt.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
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
    explicit Reader(const QByteArray &data)
        : m_data(reinterpret_cast<const uchar *>(data.constData())), m_size(data.size())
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

    void need(qint64 n, const QString &what) const
    {
        if (n > left())
            fail(QStringLiteral("%1 не помещается в оставшиеся данные (нужно байт: %2, осталось: %3)")
                     .arg(what, num(n), num(left())));
    }

    const uchar *take(qint64 n, const QString &what)
    {
        need(n, what);
        const uchar *p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    quint8 u8(const QString &what) { return *take(1, what); }
    quint16 u16(const QString &what)
    {
        const uchar *p = take(2, what);
        return quint16(p[0] | (p[1] << 8));
    }
    quint32 u32(const QString &what)
    {
        const uchar *p = take(4, what);
        return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }
    qint32 i32(const QString &what) { return qint32(u32(what)); }
    double f64(const QString &what)
    {
        const uchar *p = take(8, what);
        quint64 bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | p[i];
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // An unsigned little-endian number of 1, 2 or 4 bytes.
    quint32 uint(int width, const QString &what)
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
    const char *peek(qint64 n, const QString &what) const
    {
        need(n, what);
        return reinterpret_cast<const char *>(m_data + m_pos);
    }
    void skip(qint64 n) { m_pos += n; }
    QString text(qint64 n, const QString &what)
    {
        const uchar *p = take(n, what);
        if (n == 1 && p[0] == 0)
            return QString(""); // the empty text stored as one zero byte
        return fromCp1251(reinterpret_cast<const char *>(p), n);
    }

private:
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
    const int n = r.u8(QStringLiteral("длина имени свойства"));
    p.name = r.text(n, QStringLiteral("имя свойства"));
    p.length = r.u16(QStringLiteral("длина значения свойства"));
    p.type = r.u16(QStringLiteral("тип свойства"));
    if (p.type & kPropArray) {
        p.count = r.u32(QStringLiteral("число элементов свойства"));
        p.valueSize = qint64(p.count) * p.length;
        if (p.valueSize > r.left())
            r.fail(QStringLiteral("свойство %1: массив из %2 элементов по %3 байт больше оставшихся данных (%4 байт)")
                       .arg(quoted(p.name), num(p.count), num(p.length), num(r.left())));
    } else if (p.type & kPropVariable) {
        if (p.length != 1 && p.length != 2 && p.length != 4)
            r.fail(QStringLiteral("свойство %1: недопустимая ширина длины значения %2").arg(quoted(p.name), num(p.length)));
        p.valueSize = r.uint(p.length, QStringLiteral("длина значения свойства"));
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

// Texts of one String field already read, by their bytes (views into the packet): the
// repeated values of a table (cars, drivers, times) share one string instead of each
// row allocating its own.
using TextCache = QHash<QByteArrayView, QString>;
constexpr qsizetype kTextCacheLimit = 4096;

QVariant readValue(Reader &r, const FieldDef &f, TextCache *cache)
{
    switch (f.type) {
    case FieldType::Integer:
        return QVariant(int(r.i32(QStringLiteral("значение"))));
    case FieldType::Boolean:
        return QVariant(r.u16(QStringLiteral("значение")) != 0);
    case FieldType::Float:
        return QVariant(r.f64(QStringLiteral("значение")));
    case FieldType::Date: {
        const qint64 at = r.pos();
        const qint32 day = r.i32(QStringLiteral("значение"));
        if (day < kFirstDay || day > kLastDay)
            r.fail(QStringLiteral("номер дня %1 вне диапазона дат 01.01.0001–31.12.9999").arg(num(day)), at);
        return QVariant(dayNumberToDate(day));
    }
    case FieldType::DateTime: {
        const qint64 at = r.pos();
        const double v = r.f64(QStringLiteral("значение"));
        if (!std::isfinite(v))
            r.fail(QStringLiteral("значение даты и времени не является числом"), at);
        const double rounded = std::round(v);
        if (rounded < double(kFirstDay * kDayMs) || rounded >= double((kLastDay + 1) * kDayMs))
            r.fail(QStringLiteral("значение даты и времени %1 вне диапазона 01.01.0001–31.12.9999")
                       .arg(formatGeneral(v)), at);
        return QVariant(dateTimeFromMs(qint64(rounded)));
    }
    case FieldType::String: {
        const int n = r.u8(QStringLiteral("длина текста"));
        if (!cache)
            return QVariant(r.text(n, QStringLiteral("текст")));
        const QByteArrayView bytes(r.peek(n, QStringLiteral("текст")), n);
        if (const auto it = cache->constFind(bytes); it != cache->constEnd()) {
            r.skip(n);
            return QVariant(it.value());
        }
        QString text = r.text(n, QStringLiteral("текст"));
        if (cache->size() < kTextCacheLimit)
            cache->insert(bytes, text);
        return QVariant(std::move(text));
    }
    case FieldType::Memo: {
        const quint32 n = r.u32(QStringLiteral("длина текста"));
        return QVariant(r.text(n, QStringLiteral("текст")));
    }
    }
    return {};
}

void readFieldDescriptor(Reader &r, TablePacket &packet, QSet<QString> &names)
{
    const int index = packet.fields.size() + 1;
    r.where = QStringLiteral("описание поля %1").arg(num(index));
    const qint64 nameAt = r.pos();
    const int n = r.u8(QStringLiteral("длина имени поля"));
    if (n == 0)
        r.fail(QStringLiteral("пустое имя поля"), nameAt);
    FieldDef def;
    def.name = r.text(n, QStringLiteral("имя поля"));
    r.where = QStringLiteral("поле %1 %2").arg(num(index), quoted(def.name));
    if (def.name.isEmpty())
        r.fail(QStringLiteral("пустое имя поля"), nameAt);
    const QString key = def.name.toCaseFolded();
    if (names.contains(key))
        r.fail(QStringLiteral("имя поля повторяется"), nameAt);
    names.insert(key);

    const qint64 sizeAt = r.pos();
    const quint16 size = r.u16(QStringLiteral("размер поля"));
    const qint64 typeAt = r.pos();
    const quint16 type = r.u16(QStringLiteral("тип поля"));
    r.u16(QStringLiteral("атрибуты поля"));
    const auto layout = layoutOf(type);
    if (!layout)
        r.fail(QStringLiteral("неизвестный тип поля %1").arg(hex(type)), typeAt);
    if (size != layout->size)
        r.fail(QStringLiteral("размер %1 не подходит для типа %2").arg(num(size), hex(type)), sizeAt);
    def.type = layout->type;

    const qint64 propsAt = r.pos();
    const int propCount = r.u16(QStringLiteral("число свойств поля"));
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
    packet.fields.append(def);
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

TablePacket parse(const QByteArray &data)
{
    Reader r(data);
    TablePacket packet;

    r.where = QStringLiteral("заголовок");
    if (r.u32(QStringLiteral("подпись")) != kSignature)
        r.fail(QStringLiteral("неверная подпись файла"), 0);
    r.u32(QStringLiteral("версия"));
    if (r.u32(QStringLiteral("длина заголовка")) != kHeaderSize)
        r.fail(QStringLiteral("неверная длина заголовка"), 8);
    const int fieldCount = r.u16(QStringLiteral("число полей"));
    const quint32 imageCount = r.u32(QStringLiteral("число записей"));
    r.u32(QStringLiteral("признак длины описания"));
    r.u16(QStringLiteral("длина описания"));

    // A descriptor takes at least 10 bytes: name length, one character, size, type,
    // attributes, property count.
    if (qint64(fieldCount) * 10 > r.left())
        r.fail(QStringLiteral("число полей %1 не помещается в оставшиеся данные (%2 байт)")
                   .arg(num(fieldCount), num(r.left())), 12);
    packet.fields.reserve(fieldCount);
    QSet<QString> names;
    for (int i = 0; i < fieldCount; ++i)
        readFieldDescriptor(r, packet, names);

    std::vector<ChangeLogEntry> log;
    bool haveLog = false;
    if (r.left() > 0) {
        r.where = QStringLiteral("свойства таблицы");
        const int propCount = r.u16(QStringLiteral("число свойств таблицы"));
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
    const int fieldTotal = packet.fields.size();
    const qint64 flagBytes = (fieldTotal + 3) / 4;
    if (qint64(imageCount) > r.left() / (1 + flagBytes))
        r.fail(QStringLiteral("число записей %1 не помещается в оставшиеся данные (%2 байт)")
                   .arg(num(imageCount), num(r.left())), 14);

    std::vector<TextCache> caches(fieldTotal);
    std::vector<quint8> status;
    std::vector<Row> images; // current images only; others stay empty
    status.reserve(imageCount);
    images.reserve(imageCount);
    for (quint32 i = 0; i < imageCount; ++i) {
        r.image = i;
        r.field = nullptr;
        const quint8 st = r.u8(QStringLiteral("состояние записи"));
        const qint64 flagsAt = r.pos();
        r.take(flagBytes, QStringLiteral("признаки пустых значений"));
        const bool current = !(st & (kStatusOlder | kStatusDeleted));
        Row row;
        if (current)
            row.reserve(fieldTotal);
        for (int f = 0; f < fieldTotal; ++f) {
            const FieldDef &def = packet.fields.at(f);
            r.field = &def;
            const qint64 flagAt = flagsAt + f / 4;
            const int flag = (r.uintAt(flagAt, 1) >> ((f % 4) * 2)) & 3;
            QVariant value;
            if (flag == 3)
                r.fail(QStringLiteral("недопустимый признак пустого значения 3"), flagAt);
            if (flag == 0)
                value = readValue(r, def, &caches[f]);
            if (current)
                row.push_back(std::move(value));
        }
        status.push_back(st);
        images.push_back(std::move(row));
    }
    r.image = -1;
    r.field = nullptr;
    r.where = QString();
    if (r.left() > 0)
        r.fail(QStringLiteral("лишние данные после последней записи (байт: %1)").arg(num(r.left())));

    const std::vector<quint32> position = displayPositions(status, log);
    std::vector<quint32> order;
    for (quint32 i = 0; i < imageCount; ++i)
        if (!(status[i] & (kStatusOlder | kStatusDeleted)))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return position[a] < position[b]; });
    packet.rows.reserve(order.size());
    for (quint32 i : order)
        packet.rows.push_back(std::move(images[i]));
    return packet;
}

// ---- writing ------------------------------------------------------------------------

class Writer {
public:
    QByteArray out;
    void u8(quint8 v) { out.append(char(v)); }
    void u16(quint16 v)
    {
        u8(quint8(v));
        u8(quint8(v >> 8));
    }
    void u32(quint32 v)
    {
        u16(quint16(v));
        u16(quint16(v >> 16));
    }
    void f64(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        u32(quint32(bits));
        u32(quint32(bits >> 32));
    }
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

std::optional<int> toDayNumber(const QDate &date)
{
    if (!date.isValid())
        return std::nullopt;
    const int day = dateToDayNumber(date);
    if (day < kFirstDay || day > kLastDay)
        return std::nullopt;
    return day;
}

std::optional<int> toDate(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return toDayNumber(v.toDate());
    case QMetaType::QDateTime:
        return toDayNumber(v.toDateTime().date());
    case QMetaType::QString:
        return toDayNumber(QDate::fromString(v.toString(), Qt::ISODate));
    default:
        return std::nullopt;
    }
}

std::optional<double> toDateTime(const QVariant &v)
{
    QDateTime dt;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        dt = v.toDateTime();
        break;
    case QMetaType::QDate:
        dt = QDateTime(v.toDate(), QTime(0, 0));
        break;
    case QMetaType::QString:
        dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        break;
    default:
        return std::nullopt;
    }
    if (!dt.isValid())
        return std::nullopt;
    const auto day = toDayNumber(dt.date());
    if (!day)
        return std::nullopt;
    return double(qint64(*day) * kDayMs + dt.time().msecsSinceStartOfDay());
}

std::optional<QByteArray> toText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString)
        return toCp1251(v.toString());
    if (!v.canConvert<QString>())
        return std::nullopt;
    return toCp1251(v.toString());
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
        if (const auto day = toDate(v)) {
            w.u32(quint32(*day));
            return true;
        }
        return false;
    case FieldType::DateTime:
        if (const auto ms = toDateTime(v)) {
            w.f64(*ms);
            return true;
        }
        return false;
    case FieldType::String:
        if (v.typeId() == QMetaType::QString) {
            // Encoded straight into the packet: no text copy per value.
            const QString &s = *static_cast<const QString *>(v.constData());
            const qsizetype lengthAt = w.out.size();
            w.out.append('\0');
            w.out[lengthAt] = char(appendCp1251(w.out, s, std::min<qsizetype>(255, f.size)));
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
            if (text->size() > qsizetype(UINT32_MAX))
                text->truncate(qsizetype(UINT32_MAX));
            w.u32(quint32(text->size()));
            w.out.append(*text);
            return true;
        }
        return false;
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

} // namespace

TablePacket parseTablePacket(const QByteArray &data)
{
    try {
        return parse(data);
    } catch (const Damage &d) {
        throw TableFileError(damageMessage(d, QString()));
    }
}

QByteArray buildTablePacket(const TablePacket &packet)
{
    const auto &fields = packet.fields;
    if (fields.size() > 65535)
        badDefinition(QStringLiteral("полей больше 65535 (%1)").arg(num(fields.size())));
    if (packet.rows.size() > UINT32_MAX)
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
    w.u32(quint32(packet.rows.size()));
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
    w.out.reserve(w.out.size() + qsizetype(packet.rows.size()) * (1 + flagBytes + 8 * fields.size()));
    static const QVariant null;
    for (const Row &row : packet.rows) {
        w.u8(0); // status: unchanged row
        const qsizetype flagsAt = w.out.size();
        w.out.append(flagBytes, '\0');
        for (int f = 0; f < fields.size(); ++f) {
            const QVariant &value = size_t(f) < row.size() ? row[f] : null;
            if (!writeValue(w, fields.at(f), value))
                w.out[flagsAt + f / 4] = char(uchar(w.out[flagsAt + f / 4]) | (1 << ((f % 4) * 2)));
        }
    }
    return w.out;
}

TablePacket readTableFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.exists())
        throw TableFileError(QStringLiteral("Файл таблицы не найден: %1.").arg(shown));
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(QStringLiteral("Не удалось открыть файл таблицы %1: %2.").arg(shown, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TableFileError(QStringLiteral("Не удалось прочитать файл таблицы %1: %2.").arg(shown, file.errorString()));
    try {
        return parse(data);
    } catch (const Damage &d) {
        throw TableFileError(damageMessage(d, path));
    }
}

void writeTableFile(const QString &path, const TablePacket &packet)
{
    const QByteArray data = buildTablePacket(packet);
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
