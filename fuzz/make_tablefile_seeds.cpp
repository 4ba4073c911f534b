// Writes the seed corpus of fuzz_tablefile into the folder given: a handful of valid
// packets covering every field type, nulls, an empty table, a change log with inserted,
// modified and deleted rows, and metadata over 64 KiB.

#include "platform/dataset/tablefile.h"

#include <QDir>
#include <QFile>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

using namespace platform;

namespace {

struct Bytes {
    QByteArray b;
    Bytes &u8(int v)
    {
        b.append(char(v));
        return *this;
    }
    Bytes &u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes &u32(quint32 v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    Bytes &raw(const QByteArray &bytes)
    {
        b.append(bytes);
        return *this;
    }
    Bytes &name(const QByteArray &n) { return u8(int(n.size())).raw(n); }
};

// Header (offset 22 = 0 and offset 18 = 1: the reader finds the rows by parsing).
QByteArray header(int fields, quint32 rows)
{
    return Bytes().u8(0x96).u8(0x19).u8(0xE0).u8(0xBD).u32(1).u32(24).u16(fields).u32(rows).u32(1).u16(0).b;
}

// A packet of one String field "Name" (width 20) with a change log; images are
// (status, text).
QByteArray changeLogPacket(const std::vector<std::pair<int, QByteArray>> &images,
                           const std::vector<std::array<quint32, 3>> &log)
{
    Bytes p;
    p.raw(header(1, quint32(images.size())));
    p.name("Name").u16(1).u16(0x49).u16(0).u16(1).name("WIDTH").u16(2).u16(2).u16(20);
    p.u16(2);
    p.name("DEFAULT_ORDER").u16(2).u16(0x82).u32(0);
    p.name("CHANGE_LOG").u16(4).u16(0x82).u32(quint32(log.size() * 3));
    for (const auto &e : log)
        p.u32(e[0]).u32(e[1]).u32(e[2]);
    for (const auto &[status, text] : images)
        p.u8(status).u8(0).name(text);
    return p.b;
}

QList<FieldDef> everyType()
{
    return {{"Poradk_N", FieldType::Integer}, {"Flag_Gaz", FieldType::Boolean}, {"Norma_rasx", FieldType::Float},
            {"date_izgot", FieldType::Date},  {"Date", FieldType::DateTime},    {"Gos_N", FieldType::String, 20},
            {"Prostoi_v_puti", FieldType::Memo}};
}

bool save(const QString &folder, const char *name, const QByteArray &data)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tablefile_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    TablePacket types;
    types.fields = everyType();
    types.rows = {
        {1, true, 10.5, QDate(1899, 12, 30), QDateTime(QDate(2026, 5, 9), QTime(13, 45, 7, 123)),
         QStringLiteral("А123ВС"), QStringLiteral("Простой в пути 2 ч.")},
        {INT_MIN, false, -0.0, QDate(1, 1, 1), QDateTime(QDate(1, 1, 1), QTime(0, 0)), QString(""), QString("")},
        {INT_MAX, true, std::numeric_limits<double>::quiet_NaN(), QDate(9999, 12, 31),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QStringLiteral("Ёё№"), QStringLiteral("x")},
    };
    TablePacket nulls;
    nulls.fields = everyType();
    nulls.rows = {Row(7), {QVariant(), 0, QVariant(), QDate(2024, 2, 29), QVariant(), QStringLiteral("Н"), QVariant()}};
    TablePacket empty;
    empty.fields = everyType();

    // 1 original (replaced by 6), 2 unchanged, 3 inserted then changed by 7, 4 inserted then
    // deleted, 5 deleted, 6 modified (replaced by 8), 8 modified again, 9 inserted.
    const QByteArray changes = changeLogPacket(
        {{1, "a"}, {0, "b"}, {5, "c-old"}, {6, "d"}, {2, "e"}, {9, "a2"}, {12, "c-new"}, {8, "a3"}, {4, "f"}},
        {{3, 0, 4}, {4, 0, 4}, {4, 0, 2}, {5, 0, 2}, {6, 1, 8}, {7, 3, 8}, {8, 6, 8}, {9, 0, 4}});

    // A long change log: 5,500 entries (66,000 bytes) of inserted-then-deleted rows.
    std::vector<std::pair<int, QByteArray>> images;
    std::vector<std::array<quint32, 3>> log;
    for (quint32 i = 1; i <= 2750; ++i) {
        images.push_back({6, "x"});
        log.push_back({i, 0, 4});
        log.push_back({i, 0, 2});
    }
    images.push_back({0, "live"});
    const QByteArray longLog = changeLogPacket(images, log);

    const bool ok = save(folder, "every_type.cds", buildTablePacket(types))
                    && save(folder, "nulls.cds", buildTablePacket(nulls))
                    && save(folder, "empty_table.cds", buildTablePacket(empty))
                    && save(folder, "change_log.cds", changes)
                    && save(folder, "metadata_over_64k.cds", longLog);
    if (!ok) {
        std::fprintf(stderr, "make_tablefile_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    // Every seed must be a packet the reader accepts.
    for (const QString &name : QDir(folder).entryList({"*.cds"}, QDir::Files)) {
        try {
            readTableFile(QDir(folder).filePath(name));
        } catch (const TableFileError &e) {
            std::fprintf(stderr, "make_tablefile_seeds: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}
