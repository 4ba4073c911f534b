// Writing of the table files; their byte layout is in tablefile_p.h.

#include "platform/dataset/tablefile.h"
#include "platform/dataset/tablefile_p.h"
#include "platform/dataset/tablecolumns.h"

#include "platform/system/cp1251.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace platform {
namespace {

using namespace tablefile;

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

// A text stored as one zero byte reads as the empty text; so a text that comes to that
// byte (the character U+0000, or a text cut to it) is written as the empty text it reads
// back as, and a second write gives the same bytes.
bool isZeroByte(const char *bytes, qsizetype n)
{
    return n == 1 && bytes[0] == '\0';
}

void putString(Writer &w, QStringView s, int size)
{
    // Encoded straight into the packet: no text copy per value.
    const qsizetype lengthAt = w.out.size();
    w.out.append('\0');
    qsizetype n = appendCp1251(w.out, s, std::min<qsizetype>(255, size));
    if (isZeroByte(w.out.constData() + lengthAt + 1, n)) {
        w.out.chop(1);
        n = 0;
    }
    w.out[lengthAt] = char(n);
}

void putMemo(Writer &w, QByteArray text)
{
    if (text.size() > qsizetype(UINT32_MAX))
        text.truncate(qsizetype(UINT32_MAX));
    if (isZeroByte(text.constData(), text.size()))
        text.clear();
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
        if (v.canConvert<QString>()) {
            putString(w, v.toString(), f.size);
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

void saveFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    const auto fail = [&] {
        const QString reason = file.errorString();
        const bool noRoom = file.error() == QFileDevice::ResourceError;
        file.cancelWriting();
        if (noRoom)
            throw StorageError(QStringLiteral("Недостаточно места на диске: не удалось записать файл таблицы %1 в каталог %2.")
                                   .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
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

void writeTableFile(const QString &path, const TablePacket &packet)
{
    saveFile(path, buildTablePacket(packet));
}

void writeTableFile(const QString &path, const TableColumns &table)
{
    saveFile(path, buildTablePacket(table));
}

} // namespace platform
