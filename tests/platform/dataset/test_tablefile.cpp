/*
 * Exercises the table-file codec from both sides: values of every field type written and read
 * back, the exact bytes of a small packet, how the writer converts or nulls values it cannot
 * store, how the reader follows change logs, skips unknown metadata and reports damage with
 * record, field and byte offset, and how files are replaced, kept on failure and reported on a
 * full disk. Packets are assembled by hand with a little-endian builder in the order the format
 * takes: a 24-byte header, one descriptor per field with its properties, a block of table
 * properties, then one image per row (status byte, null flags, values). Column storage is checked
 * to produce the same bytes as rows, and kept fuzz inputs are replayed.
 */
#include "platform/dataset/tablefile.h"

#include "fuzz/tablefile_roundtrip.h"
#include "tests/support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>

using namespace platform;

namespace {

// ---- packets built byte by byte -------------------------------------------------------

struct Bytes {
    // Accumulates the packet; every writer appends to it and returns the builder so calls chain,
    // and the conversion operator hands out the bytes.
    QByteArray b;
    Bytes &u8(int v)
    {
        b.append(char(v));
        return *this;
    }
    // Low byte first: u16(0x1234) appends 34 12.
    Bytes &u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Two 16-bit halves, low half first, so u32(24) appends 18 00 00 00.
    Bytes &u32(quint32 v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    Bytes &f64(double d)
    {
        // The IEEE bits are copied unchanged rather than converted, so NaN payloads, -0.0 and
        // denormals reach the packet exactly; low 32 bits go first.
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        return u32(quint32(bits)).u32(quint32(bits >> 32));
    }
    Bytes &raw(const QByteArray &bytes)
    {
        b.append(bytes);
        return *this;
    }
    // One length byte then the bytes, the form names take in descriptors and properties.
    Bytes &name(const QByteArray &n) { return u8(int(n.size())).raw(n); }
    operator QByteArray() const { return b; }
};

// Signature at offset 0, the value 1 at 4, the header length 24 at 8, field count at 12, row count
// at 14, flag18 at 18 and len22 at 22: 24 bytes in all, matching the length the header declares.
QByteArray header(int fields, quint32 rows, quint32 flag18 = 3, int len22 = 0)
{
    return Bytes().u8(0x96).u8(0x19).u8(0xE0).u8(0xBD).u32(1).u32(24).u16(fields).u32(rows).u32(flag18).u16(len22);
}

// Property: name, L, T, value bytes (already in their final form).
QByteArray prop(const QByteArray &name, int length, int type, const QByteArray &value)
{
    // For a fixed type the value is L bytes; for an array it starts with a 32-bit count of L-byte
    // elements (ARR: count 2, L 3, six bytes); for a variable one L is the width of its length
    // prefix (SUBTYPE: L 2, then 5 and five bytes; VAR4: L 4).
    return Bytes().name(name).u16(length).u16(type).raw(value);
}

QByteArray widthProp(int width)
{
    // A fixed two-byte property of type 2 that carries a String field's declared width.
    return prop("WIDTH", 2, 2, Bytes().u16(width));
}

QByteArray changeLog(const std::vector<std::array<quint32, 3>> &entries)
{
    Bytes values;
    // The count is of 32-bit values, three per entry: two entries give 6, followed by 24 bytes.
    values.u32(quint32(entries.size() * 3));
    for (const auto &e : entries)
        values.u32(e[0]).u32(e[1]).u32(e[2]);
    // An array of 32-bit values; the reader refuses a count that is not a multiple of three, a
    // 16-bit element size and a second CHANGE_LOG, as the damaged cases check.
    return prop("CHANGE_LOG", 4, 0x82, values);
}

QByteArray field(const QByteArray &name, int size, int type, const QList<QByteArray> &props = {})
{
    Bytes f;
    // Name, size in bytes, type code, a 16-bit attribute word written as zero, then the property
    // count: a one-letter field without properties takes 10 bytes.
    f.name(name).u16(size).u16(type).u16(0).u16(int(props.size()));
    for (const auto &p : props)
        f.raw(p);
    return f;
}

QByteArray tableProps(const QList<QByteArray> &props)
{
    Bytes t;
    // A 16-bit count then the properties, so tableProps({}) is the two bytes 00 00.
    t.u16(int(props.size()));
    for (const auto &p : props)
        t.raw(p);
    return t;
}

// One String field "V" (width 10); each row image: status byte, null flags, value.
QByteArray stringImage(int status, const QByteArray &text)
{
    // A null-flag byte of zero marks the one value as present; the text follows with a one-byte
    // length.
    return Bytes().u8(status).u8(0).name(text);
}

QByteArray stringPacket(const std::vector<QByteArray> &images, const QList<QByteArray> &props)
{
    Bytes p;
    // Size 1 with type 0x49 and a WIDTH property is how the writer stores a String, as the
    // byte-exact test shows; here the width is 10.
    p.raw(header(1, quint32(images.size()))).raw(field("V", 1, 0x49, {widthProp(10)})).raw(tableProps(props));
    for (const auto &img : images)
        p.raw(img);
    return p;
}

QStringList column(const TablePacket &t, int f = 0)
{
    // A null reads as the empty string here, so this helper cannot tell null from empty text;
    // tests that need that use expectSameValue.
    QStringList out;
    for (const auto &row : t.rows)
        out << row.at(f).toString();
    return out;
}

// Values compare by type and content; doubles bit for bit (NaN, -0.0), date-times by their
// wall-clock date and time.
void expectSameValue(const QVariant &actual, const QVariant &expected, const std::string &label)
{
    SCOPED_TRACE(label);
    // Validity is compared first, so a value where null was expected fails, and two nulls end the
    // comparison.
    ASSERT_EQ(actual.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    // The types must agree, so an integer 7 does not pass for a double 7.0.
    ASSERT_EQ(actual.typeId(), expected.typeId()) << actual.typeName() << " vs " << expected.typeName();
    if (expected.typeId() == QMetaType::Double) {
        const double a = actual.toDouble(), e = expected.toDouble();
        // Comparing bits makes NaN equal to itself and tells -0.0 from 0.0, both of which == would
        // get wrong.
        EXPECT_EQ(std::memcmp(&a, &e, sizeof a), 0) << a << " vs " << e;
    } else if (expected.typeId() == QMetaType::QDateTime) {
        // Date and time are compared apart so that only the wall-clock reading counts, not the
        // time spec the value carries.
        EXPECT_EQ(actual.toDateTime().date(), expected.toDateTime().date());
        EXPECT_EQ(actual.toDateTime().time(), expected.toDateTime().time());
    } else {
        EXPECT_EQ(actual, expected);
    }
}

QString errorOf(const QByteArray &data)
{
    // Returns a sentinel when nothing is thrown, so checks for a message prefix or fragment fail
    // instead of passing on an empty text.
    try {
        parseTablePacket(data);
    } catch (const TableFileError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

QDateTime dt(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    // A local-time date-time; milliseconds default to zero.
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms));
}

// ---- round trip -----------------------------------------------------------------------

TEST(TableFile, DayNumbers)
{
    // Day 1 is 0001-01-01, day 693594 is 1899-12-30 and 3652059 is 9999-12-31; an invalid date
    // maps to 0, which the reader refuses as a stored day.
    EXPECT_EQ(dateToDayNumber(QDate(1, 1, 1)), 1);
    EXPECT_EQ(dateToDayNumber(QDate(1899, 12, 30)), 693594);
    EXPECT_EQ(dateToDayNumber(QDate(9999, 12, 31)), 3652059);
    EXPECT_EQ(dateToDayNumber(QDate()), 0);
    EXPECT_EQ(dayNumberToDate(1), QDate(1, 1, 1));
    EXPECT_EQ(dayNumberToDate(693594), QDate(1899, 12, 30));
    EXPECT_EQ(dayNumberToDate(3652059), QDate(9999, 12, 31));
}

TEST(TableFile, EveryTypeAndNullRoundTrips)
{
    const QString cyr = QStringLiteral("Гос. номер Ёё № «А»");
    QString long255, memo;
    // 255 letters cycling through the 32 that follow 'а', the longest text a String field keeps.
    for (int i = 0; i < 255; ++i)
        long255 += QChar(u'а' + i % 32);
    // Grows past 70,000 characters, more than a 16-bit length could count, so the memo length must
    // be 32-bit.
    while (memo.size() < 70000)
        memo += QStringLiteral("Особые отметки: простой в пути.\r\n");

    struct Case {
        const char *label;
        FieldDef field;
        QVariant value;
    };
    const FieldDef i{"I", FieldType::Integer}, b{"B", FieldType::Boolean}, f{"F", FieldType::Float},
        d{"D", FieldType::Date}, t{"T", FieldType::DateTime}, s20{"S", FieldType::String, 20},
        s255{"S", FieldType::String, 255}, m{"M", FieldType::Memo};
    const Case cases[] = {
        {"int min", i, INT_MIN},
        {"int max", i, INT_MAX},
        {"int zero", i, 0},
        {"bool true", b, true},
        {"bool false", b, false},
        {"float", f, -123.456},
        {"float -0", f, -0.0},
        {"float max", f, std::numeric_limits<double>::max()},
        {"float denormal", f, std::numeric_limits<double>::denorm_min()},
        {"float NaN", f, std::numeric_limits<double>::quiet_NaN()},
        {"float inf", f, -std::numeric_limits<double>::infinity()},
        {"date first", d, QDate(1, 1, 1)},
        {"date last", d, QDate(9999, 12, 31)},
        {"date 1899-12-30", d, QDate(1899, 12, 30)},
        {"date leap", d, QDate(2024, 2, 29)},
        {"datetime first", t, dt(1, 1, 1)},
        {"datetime last", t, dt(9999, 12, 31, 23, 59, 59, 999)},
        {"datetime ms", t, dt(2026, 5, 9, 13, 45, 7, 123)},
        {"string empty", s20, QString("")},
        {"string cyrillic", s20, cyr},
        {"string full", s20, QStringLiteral("12345678901234567890")},
        {"string 255", s255, long255},
        {"memo empty", m, QString("")},
        {"memo over 64 KiB", m, memo},
    };
    for (const Case &c : cases) {
        TablePacket p;
        p.fields = {c.field};
        // A null row after each value checks the type's null flag together with a stored value.
        p.rows = {{c.value}, {QVariant()}};
        const TablePacket back = parseTablePacket(buildTablePacket(p));
        ASSERT_EQ(back.fields, p.fields) << c.label;
        ASSERT_EQ(back.rows.size(), 2u) << c.label;
        expectSameValue(back.rows[0].at(0), c.value, c.label);
        expectSameValue(back.rows[1].at(0), QVariant(), std::string(c.label) + " null");
    }
}

TEST(TableFile, ExactBytesOfSmallPacket)
{
    TablePacket p;
    p.fields = {{"A", FieldType::Integer},  {"B", FieldType::Boolean},   {"C", FieldType::Float},
                {"D", FieldType::Date},     {"E", FieldType::DateTime},  {"F", FieldType::String, 5},
                {"G", FieldType::Memo}};
    const Row full = {-2, true, 1.5, QDate(1899, 12, 30), dt(1899, 12, 30, 12), QStringLiteral("Ёж"),
                      QStringLiteral("Да")};
    // Nulls take two bits per field, low bits first, 01 for null: E, field 4, is the first pair of
    // the second flag byte, giving 00 01, and all seven null give 0x55 0x15. A null value's bytes
    // are left out, so the second image lacks valueE and the third has no values at all.
    Row noE = full;
    noE[4] = QVariant();
    // Row(7) is seven invalid QVariants, an all-null row.
    p.rows = {full, noE, Row(7)};

    const QByteArray values1 = Bytes()
                                   .u32(quint32(-2))                  // A
                                   .u16(1)                            // B: True is 1
                                   .f64(1.5)                          // C
                                   .u32(693594);                      // D
    const QByteArray valueE = Bytes().f64(693594.0 * 86400000 + 43200000); // E: ms, day 1 = 86,400,000
    const QByteArray values2 = Bytes()
                                   .u8(2).u8(0xA8).u8(0xE6)           // F: "Ёж" in cp1251
                                   .u32(2).u8(0xC4).u8(0xE0);         // G: "Да"
    // The 101 bytes of descriptors: A to E take 10 each (50), F adds a 12-byte WIDTH property (22)
    // and G a 19-byte SUBTYPE property (29); the table properties are a 2-byte count and a 22-byte
    // DEFAULT_ORDER.
    const QByteArray expected =
        Bytes()
            .raw(header(7, 3, 3, 149)) // offset 22: 24 + descriptors 101 + table properties 24
            .raw(field("A", 4, 0x01))
            .raw(field("B", 2, 0x03))
            .raw(field("C", 8, 0x04))
            .raw(field("D", 4, 0x06))
            .raw(field("E", 8, 0x08))
            .raw(field("F", 1, 0x49, {prop("WIDTH", 2, 2, Bytes().u16(5))}))
            .raw(field("G", 4, 0x4B, {prop("SUBTYPE", 2, 0x49, Bytes().u16(5).raw(QByteArray("Text\0", 5)))}))
            .raw(tableProps({prop("DEFAULT_ORDER", 2, 0x82, Bytes().u32(0))}))
            .u8(0).u8(0x00).u8(0x00).raw(values1).raw(valueE).raw(values2) // status, null flags, values
            .u8(0).u8(0x00).u8(0x01).raw(values1).raw(values2)             // field 4 null: bits 0-1 of byte 1
            .u8(0).u8(0x55).u8(0x15);                                      // every field null
    const QByteArray built = buildTablePacket(p);
    // Spaced hex makes a failure show which byte differs.
    EXPECT_EQ(built.toHex(' '), expected.toHex(' '));
}

TEST(TableFile, MetadataOver64KiBFromTheWriter)
{
    TablePacket p;
    // 2500 long Cyrillic names push the metadata past 65535 bytes.
    for (int i = 0; i < 2500; ++i)
        p.fields.append({QStringLiteral("Поле_с_длинным_именем_%1").arg(i), FieldType::Integer});
    p.rows = {Row(2500, QVariant(7))};
    const QByteArray built = buildTablePacket(p);
    // With metadata this large the writer puts 1 at offset 18 and 0 at offset 22, where the small
    // packet has 3 and 149.
    EXPECT_EQ(built.mid(18, 4), Bytes().u32(1).b);
    EXPECT_EQ(built.mid(22, 2), Bytes().u16(0).b);
    // The reader must still find the rows without the length at offset 22.
    const TablePacket back = parseTablePacket(built);
    EXPECT_EQ(back.fields, p.fields);
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.rows[0].at(2499), QVariant(7));
}

// ---- writer: values of another type, long texts, bad definitions -----------------------

TEST(TableFile, WriterConvertsOrNullsOtherValues)
{
    QString text400;
    for (int i = 0; i < 400; ++i)
        text400 += QChar(u'Я');
    struct Case {
        const char *label;
        FieldDef field;
        QVariant given;
        QVariant read;
    };
    const FieldDef i{"I", FieldType::Integer}, b{"B", FieldType::Boolean}, f{"F", FieldType::Float},
        d{"D", FieldType::Date}, t{"T", FieldType::DateTime}, m{"M", FieldType::Memo};
    // Integers round (2.5 gives 3) and anything beyond 32 bits, NaN, unparsable text or a date
    // becomes null; dates and date-times outside years 1 to 9999 or invalid become null; texts are
    // cut to the width, then to 255; characters cp1251 lacks become '?'.
    const Case cases[] = {
        {"int from text", i, QStringLiteral("12"), 12},
        {"int from bad text", i, QStringLiteral("abc"), QVariant()},
        {"int from float", i, 2.5, 3},
        {"int from huge float", i, 1e20, QVariant()},
        {"int from NaN", i, std::nan(""), QVariant()},
        {"int from long long", i, qlonglong(1) << 40, QVariant()},
        {"int from date", i, QDate(2024, 1, 1), QVariant()},
        {"bool from int", b, 5, true},
        {"bool from zero", b, 0, false},
        {"bool from text", b, QStringLiteral("false"), false},
        {"bool from date", b, QDate(2024, 1, 1), QVariant()},
        {"float from int", f, 7, 7.0},
        {"float from bad text", f, QStringLiteral("x"), QVariant()},
        {"date from datetime", d, dt(2024, 3, 1, 10), QDate(2024, 3, 1)},
        {"invalid date", d, QDate(), QVariant()},
        {"date after 9999", d, QDate(10000, 1, 1), QVariant()},
        {"date before year 1", d, QDate(-5, 1, 1), QVariant()},
        {"datetime from date", t, QDate(2024, 3, 1), dt(2024, 3, 1)},
        {"invalid datetime", t, QDateTime(), QVariant()},
        {"datetime after 9999", t, dt(10000, 1, 1), QVariant()},
        {"string cut to size", {"S", FieldType::String, 5}, QStringLiteral("Длинный текст"), QStringLiteral("Длинн")},
        {"string cut to 255", {"S", FieldType::String, 300}, text400, text400.left(255)},
        {"string from int", {"S", FieldType::String, 5}, 42, QStringLiteral("42")},
        {"outside cp1251", {"S", FieldType::String, 5}, QStringLiteral("日本"), QStringLiteral("??")},
        {"memo from int", m, 7, QStringLiteral("7")},
    };
    for (const Case &c : cases) {
        TablePacket p;
        p.fields = {c.field};
        p.rows = {{c.given}};
        const TablePacket back = parseTablePacket(buildTablePacket(p));
        ASSERT_EQ(back.rows.size(), 1u) << c.label;
        expectSameValue(back.rows[0].at(0), c.read, c.label);
    }
}

TEST(TableFile, WriterToleratesRowsOfAnotherLength)
{
    TablePacket p;
    p.fields = {{"A", FieldType::Integer}, {"B", FieldType::Integer}};
    // One row too short, one too long and one empty.
    p.rows = {{1}, {2, 3, 4}, {}};
    const TablePacket back = parseTablePacket(buildTablePacket(p));
    ASSERT_EQ(back.rows.size(), 3u);
    // Missing values are read back as null and extra values are dropped.
    EXPECT_EQ(back.rows[0], (Row{1, QVariant()}));
    EXPECT_EQ(back.rows[1], (Row{2, 3}));
    EXPECT_EQ(back.rows[2], (Row{QVariant(), QVariant()}));
}

TEST(TableFile, WriterRefusesFieldListsItCannotStore)
{
    // Each list is refused: an empty name, one that reads as empty, names equal ignoring case in
    // Latin or Cyrillic, names that coincide once encoded, a name over 255 bytes (a one-byte
    // length), and String widths 0 and 65536, outside 1 to 65535.
    const QList<QList<FieldDef>> bad = {
        {{"", FieldType::Integer}},
        {{QString(1, QChar(0)), FieldType::Integer}}, // one zero byte reads as ""
        {{"Name", FieldType::Integer}, {"NAME", FieldType::Float}},
        {{QStringLiteral("Имя"), FieldType::Integer}, {QStringLiteral("иМЯ"), FieldType::Float}},
        {{QStringLiteral("a日"), FieldType::Integer}, {QStringLiteral("a本"), FieldType::Integer}}, // both "a?"
        {{QString(256, QChar('x')), FieldType::Integer}},
        {{"S", FieldType::String, 0}},
        {{"S", FieldType::String, 65536}},
    };
    for (const auto &fields : bad) {
        TablePacket p;
        p.fields = fields;
        // The first field's name identifies the failing case.
        EXPECT_THROW(buildTablePacket(p), TableFileError) << fields.first().name.toStdString();
    }
}

// ---- reader: edge cases ---------------------------------------------------------------

TEST(TableFile, OnlyHeaderAndDescriptorsIsAnEmptyTable)
{
    // A String is size 1 in its descriptor; its width of 20 comes back from WIDTH.
    const QByteArray descriptors = Bytes().raw(field("Gos_N", 1, 0x49, {widthProp(20)})).raw(field("Norma", 8, 0x04));
    // With and without the table-property block: when no rows follow, the block may be absent.
    for (const QByteArray &data : {Bytes().raw(header(2, 0)).raw(descriptors).b,
                                   Bytes().raw(header(2, 0)).raw(descriptors).raw(tableProps({})).b}) {
        const TablePacket t = parseTablePacket(data);
        EXPECT_EQ(t.fields, (QList<FieldDef>{{"Gos_N", FieldType::String, 20}, {"Norma", FieldType::Float}}));
        EXPECT_TRUE(t.rows.empty());
    }
}

TEST(TableFile, ChangeLogShowsCurrentRowsAtTheirFirstPosition)
{
    // Log entries are (image, replaced image, flag), images numbered from 1 and 0 for none. The
    // chain 1, 6, 8 shows a3 at image 1's place, 7 replacing 3 shows c-new at 3's place, deleted 4
    // and 5 vanish and inserted 9 ends the list: a3, b, c-new, f.
    const QByteArray data = stringPacket(
        {
            stringImage(1, "a"),      // 1: original, replaced by 6
            stringImage(0, "b"),      // 2: unchanged
            stringImage(5, "c-old"),  // 3: inserted, then changed (older image)
            stringImage(6, "d"),      // 4: inserted, then deleted
            stringImage(2, "e"),      // 5: deleted
            stringImage(9, "a2"),     // 6: modified image of 1, modified again by 8
            stringImage(12, "c-new"), // 7: replaces 3
            stringImage(8, "a3"),     // 8: replaces 6
            stringImage(4, "f"),      // 9: inserted
        },
        {prop("DEFAULT_ORDER", 2, 0x82, Bytes().u32(0)),
         changeLog({{3, 0, 4}, {4, 0, 4}, {4, 0, 2}, {5, 0, 2}, {6, 1, 8}, {7, 3, 8}, {8, 6, 8}, {9, 0, 4}})});
    EXPECT_EQ(column(parseTablePacket(data)), (QStringList{"a3", "b", "c-new", "f"}));
}

TEST(TableFile, BrokenReplaceLinksLeaveImagesInPlace)
{
    struct Case {
        const char *label;
        std::vector<QByteArray> images;
        std::vector<std::array<quint32, 3>> log;
        QStringList expected;
    };
    // A link that cannot be followed leaves every image where it is stored instead of rejecting
    // the packet; where two images replace one, both take its place in order, ahead of x.
    const Case cases[] = {
        {"modified image without a log entry",
         {stringImage(0, "x"), stringImage(8, "y")}, {}, {"x", "y"}},
        {"replaced image is not an older image",
         {stringImage(0, "x"), stringImage(0, "z"), stringImage(8, "y")}, {{3, 2, 8}}, {"x", "z", "y"}},
        {"replaces itself",
         {stringImage(0, "x"), stringImage(8, "y")}, {{2, 2, 8}}, {"x", "y"}},
        {"chain runs in a circle",
         {stringImage(0, "x"), stringImage(1, "o1"), stringImage(1, "o2"), stringImage(8, "y")},
         {{2, 3, 8}, {3, 2, 8}, {4, 3, 8}},
         {"x", "y"}},
        {"two images replace the same one",
         {stringImage(1, "o"), stringImage(0, "x"), stringImage(8, "y1"), stringImage(8, "y2")},
         {{3, 1, 8}, {4, 1, 8}},
         {"y1", "y2", "x"}},
    };
    // Each packet carries only the change log, no DEFAULT_ORDER.
    for (const Case &c : cases)
        EXPECT_EQ(column(parseTablePacket(stringPacket(c.images, {changeLog(c.log)}))), c.expected) << c.label;
}

TEST(TableFile, UnknownPropertiesAndAttributesAreSkipped)
{
    // Unknown fixed, variable and array properties, a descriptor with nonzero attributes, an LCID
    // and an empty-named property must all be skipped by their declared lengths.
    const QByteArray data =
        Bytes()
            .raw(header(2, 1, 3, 9999)) // offset 22 is not used by the reader
            .raw(field("Memo", 4, 0x4B,
                       {prop("SUBTYPE", 2, 0x49, Bytes().u16(5).raw(QByteArray("Text\0", 5))),
                        prop("FIXED", 4, 0x01, Bytes().u32(77)),
                        prop("VAR4", 4, 0x49, Bytes().u32(3).raw("abc")),
                        prop("ARR", 3, 0x81, Bytes().u32(2).raw("xyzxyz"))}))
            .raw(Bytes().name("Flag").u16(2).u16(0x03).u16(0x0004).u16(0)) // attributes not 0
            .raw(tableProps({prop("DEFAULT_ORDER", 2, 0x82, Bytes().u32(0)), prop("LCID", 4, 0x01, Bytes().u32(1049)),
                             prop("", 1, 0x49, Bytes().u8(0))}))
            .u8(0).u8(0).u32(1).u8(0).u16(0x0100); // empty memo stored as one zero byte; Boolean 0x0100
    const TablePacket t = parseTablePacket(data);
    EXPECT_EQ(t.fields, (QList<FieldDef>{{"Memo", FieldType::Memo}, {"Flag", FieldType::Boolean}}));
    ASSERT_EQ(t.rows.size(), 1u);
    expectSameValue(t.rows[0].at(0), QString(""), "memo");
    expectSameValue(t.rows[0].at(1), true, "boolean");
}

TEST(TableFile, MetadataOver64KiBWithOffset22ZeroLoads)
{
    std::vector<QByteArray> images;
    std::vector<std::array<quint32, 3>> log;
    // Each image has status 6 and two log entries, so none of these rows is shown.
    for (quint32 i = 0; i < 3000; ++i) { // 3000 inserted-then-deleted rows: 36,000 bytes of log
        images.push_back(stringImage(6, "x"));
        log.push_back({i + 1, 0, 4});
        log.push_back({i + 1, 0, 2});
    }
    images.push_back(stringImage(0, "live"));
    QByteArray data = stringPacket(images, {changeLog(log)});
    // Offsets 18 to 23 get 1 and 0, the form the writer uses for large metadata.
    data.replace(18, 6, Bytes().u32(1).u16(0).b);
    // Each "x" image is 4 bytes and "live" 7, so what remains is header, descriptor and properties
    // alone.
    ASSERT_GT(data.size() - 3000 * 4 - 7, 65535); // metadata alone
    EXPECT_EQ(column(parseTablePacket(data)), QStringList{"live"});
}

TEST(TableFile, DateTimeIsRoundedToTheMillisecond)
{
    const QByteArray data = Bytes().raw(header(1, 1)).raw(field("T", 8, 0x08)).raw(tableProps({}))
                                .u8(0).u8(0).f64(693594.0 * 86400000 + 1000.6);
    // Rounded to 1001 ms, that is 00:00:01.001.
    expectSameValue(parseTablePacket(data).rows.at(0).at(0), dt(1899, 12, 30, 0, 0, 1, 1), "rounded");
}

// ---- reader: damaged packets ----------------------------------------------------------

QByteArray smallValidPacket()
{
    TablePacket p;
    p.fields = {{"N", FieldType::Integer}, {"Name", FieldType::String, 10}, {"Memo", FieldType::Memo},
                {"D", FieldType::Date},    {"T", FieldType::DateTime}};
    // The second row keeps an empty string among nulls so both encodings appear.
    p.rows = {{1, QStringLiteral("Иванов"), QStringLiteral("текст"), QDate(2024, 1, 2), dt(2024, 1, 2, 3, 4)},
              {QVariant(), QString(""), QVariant(), QVariant(), QVariant()}};
    return buildTablePacket(p);
}

TEST(TableFile, EveryTruncationThrows)
{
    const QList<QByteArray> packets = {
        smallValidPacket(),
        stringPacket({stringImage(5, "old"), stringImage(12, "new")}, {changeLog({{1, 0, 4}, {2, 1, 8}})}),
    };
    for (const QByteArray &full : packets) {
        ASSERT_NO_THROW(parseTablePacket(full));
        // Every proper prefix, the empty one included, must throw TableFileError rather than read
        // past the end.
        for (qsizetype n = 0; n < full.size(); ++n)
            EXPECT_THROW(parseTablePacket(full.left(n)), TableFileError) << "prefix of " << n << " bytes";
        // One byte beyond a complete packet is refused too.
        EXPECT_TRUE(errorOf(full + '\0').contains(QStringLiteral("лишние данные"))) << "trailing byte";
    }
}

TEST(TableFile, DamagedPacketsThrowWithWhatAndWhere)
{
    const QByteArray intField = field("N", 4, 0x01);
    const QByteArray noProps = tableProps({});
    // One Integer-or-given field, one row: status 0, the given null-flag byte, then the value
    // bytes as passed.
    const auto oneValue = [&](const QByteArray &fieldBytes, const QByteArray &value, int flags = 0) {
        return Bytes().raw(header(1, 1)).raw(fieldBytes).raw(noProps).u8(0).u8(flags).raw(value).b;
    };
    const auto dateTimeValue = [&](double v) { return oneValue(field("T", 8, 0x08), Bytes().f64(v)); };
    struct Case {
        const char *label;
        QByteArray data;
        const char *fragment;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), "заголовок"},
        {"bad signature", Bytes().u32(0x12345678).raw(header(0, 0).mid(4)).raw(noProps), "неверная подпись"},
        {"header length", header(0, 0).replace(8, 1, "\x19"), "длина заголовка"},
        {"huge field count", header(65535, 0), "число полей 65535"},
        {"huge row count", Bytes().raw(header(1, 0xFFFFFFFF)).raw(intField).raw(noProps), "число записей 4294967295"},
        {"huge property array",
         Bytes().raw(header(0, 0)).raw(tableProps({Bytes().name("X").u16(4).u16(0x82).u32(0xFFFFFFFF)})), "массив"},
        {"huge variable property",
         Bytes().raw(header(0, 0)).raw(tableProps({Bytes().name("X").u16(4).u16(0x49).u32(0xFFFFFFF0)})),
         "не помещается"},
        {"bad variable width", Bytes().raw(header(0, 0)).raw(tableProps({prop("X", 3, 0x49, "\x01\x00\x00z")})),
         "ширина длины"},
        {"string beyond data", oneValue(field("S", 1, 0x49, {widthProp(10)}), Bytes().u8(200).raw("abc")),
         "текст не помещается"},
        {"memo length huge", oneValue(field("M", 4, 0x4B), Bytes().u32(0xFFFFFFFF)), "текст не помещается"},
        {"unknown type", Bytes().raw(header(1, 0)).raw(field("X", 4, 0x05)).raw(noProps), "неизвестный тип поля 0x0005"},
        {"string without variable bit", Bytes().raw(header(1, 0)).raw(field("X", 1, 0x09)).raw(noProps),
         "неизвестный тип"},
        {"integer of 2 bytes", Bytes().raw(header(1, 0)).raw(field("X", 2, 0x01)).raw(noProps), "размер 2"},
        {"duplicate name", Bytes().raw(header(2, 0)).raw(intField).raw(field("n", 8, 0x04)).raw(noProps),
         "повторяется"},
        {"empty name", Bytes().raw(header(1, 0)).raw(field("", 4, 0x01)).raw(noProps), "пустое имя"},
        {"string without WIDTH", Bytes().raw(header(1, 0)).raw(field("S", 1, 0x49)).raw(noProps), "WIDTH"},
        {"WIDTH 0", Bytes().raw(header(1, 0)).raw(field("S", 1, 0x49, {widthProp(0)})).raw(noProps), "ширина"},
        {"null flag 3", oneValue(intField, QByteArray(), 3), "признак пустого значения 3"},
        {"date day 0", oneValue(field("D", 4, 0x06), Bytes().u32(0)), "номер дня 0"},
        {"date after 9999", oneValue(field("D", 4, 0x06), Bytes().u32(3652060)), "номер дня 3652060"},
        {"datetime NaN", dateTimeValue(std::nan("")), "не является числом"},
        {"datetime infinite", dateTimeValue(INFINITY), "не является числом"},
        {"datetime before year 1", dateTimeValue(86400000.0 - 1), "вне диапазона"},
        {"datetime after 9999", dateTimeValue(3652060.0 * 86400000), "вне диапазона"},
        {"change log names a missing image",
         stringPacket({stringImage(8, "x")}, {changeLog({{1, 2, 8}})}), "(1, 2) называет запись, которой нет"},
        {"change log count", stringPacket({}, {prop("CHANGE_LOG", 4, 0x82, Bytes().u32(2).u32(1).u32(0))}),
         "не кратно трём"},
        {"change log of 16-bit values", stringPacket({}, {prop("CHANGE_LOG", 2, 0x82, Bytes().u32(0))}),
         "32-битных"},
        {"change log twice", stringPacket({}, {changeLog({}), changeLog({})}), "повторяется"},
    };
    // Every message carries the common prefix and its fragment.
    for (const Case &c : cases) {
        const QString message = errorOf(c.data);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Файл таблицы повреждён: "))) << c.label << ": "
                                                                                   << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.fragment))) << c.label << ": " << message.toStdString();
    }
    // Where: the record and field, and the byte offset.
    EXPECT_EQ(errorOf(oneValue(field("D", 4, 0x06), Bytes().u32(0))),
              QStringLiteral("Файл таблицы повреждён: запись 1, поле «D»: номер дня 0 вне диапазона дат "
                             "01.01.0001–31.12.9999 (смещение 38)."));
}

// ---- files ----------------------------------------------------------------------------

TablePacket smallTable(const QString &name)
{
    TablePacket p;
    p.fields = {{"Poradk_N", FieldType::Integer}, {"Voditel", FieldType::String, 44}};
    p.rows = {{1, name}};
    return p;
}

TEST(TableFile, FilesRoundTripAndReplace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("List_Cars.cds");
    writeTableFile(path, smallTable("Петров"));
    // The second write goes over the existing file and must replace it.
    writeTableFile(path, smallTable("Сидоров"));
    const TablePacket back = readTableFile(path);
    EXPECT_EQ(back.fields, smallTable("").fields);
    EXPECT_EQ(column(back, 1), QStringList{"Сидоров"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"List_Cars.cds"}); // no temporary left
}

TEST(TableFile, ReadErrorsNameThePath)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("Zima.cds");
    try {
        readTableFile(missing);
        FAIL() << "no error";
    } catch (const TableFileError &e) {
        // The path is shown with native separators.
        EXPECT_EQ(e.message(), QStringLiteral("Файл таблицы не найден: %1.").arg(QDir::toNativeSeparators(missing)));
    }

    const QString damaged = dir.filePath("Naselenie.cds");
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first 30 bytes of a valid packet; the message names the path before the reason.
    f.write(smallValidPacket().left(30));
    f.close();
    try {
        readTableFile(damaged);
        FAIL() << "no error";
    } catch (const TableFileError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Файл таблицы повреждён: %1: ").arg(QDir::toNativeSeparators(damaged))))
            << e.message().toStdString();
    }
    EXPECT_THROW(readTableFile(dir.path()), TableFileError); // a folder
}

TEST(TableFile, FailedWriteThrowsWithPathAndReason)
{
    QTemporaryDir dir;
    // A file named Base makes the folder in the target path impossible to create.
    QFile blocker(dir.filePath("Base"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    const QString path = dir.filePath("Base/Spravka_TO.cds");
    try {
        writeTableFile(path, smallTable("x"));
        FAIL() << "no error";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Не удалось записать файл таблицы %1: ").arg(QDir::toNativeSeparators(path))))
            << e.message().toStdString();
        // Longer than the message with an empty reason, so some reason follows the colon.
        EXPECT_GT(e.message().size(), QStringLiteral("Не удалось записать файл таблицы %1: .").arg(path).size());
    }
}

TEST(TableFile, FailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("List_Cars.cds");
    writeTableFile(path, smallTable("Петров"));
    const qint64 before = QFileInfo(path).size();

    // A file size limit makes the write of a larger packet fail part way, even for root.
    TablePacket big = smallTable(QString(40, QChar(u'Я')));
    // 200 rows of 40 letters each, far past the limit of the old size plus 100 bytes.
    big.rows.resize(200, big.rows[0]);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = rlim_t(before + 100);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString message;
    try {
        writeTableFile(path, big);
    } catch (const FileError &e) {
        message = e.message();
    }
    // Both are restored before any check so a failing assertion cannot leave the limit on for
    // later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The system's reason (file too large), not Qt's "Unknown error" of a lost short write.
    const QString prefix = QStringLiteral("Не удалось записать файл таблицы %1: ").arg(QDir::toNativeSeparators(path));
    EXPECT_TRUE(message.startsWith(prefix)) << message.toStdString();
    EXPECT_GT(message.size(), prefix.size() + 1);
    EXPECT_FALSE(message.contains(QStringLiteral("Unknown error"))) << message.toStdString();
    // The previous contents still read back and no temporary stays beside them.
    EXPECT_EQ(column(readTableFile(path), 1), QStringList{"Петров"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"List_Cars.cds"});
}

// A full disk says so and where, and leaves no file behind.
TEST(TableFile, AFullDiskSaysThereIsNoRoomAndWhere)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Base");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Runs the lambda on a small disk mounted at the folder and returns its result code, or
    // kNoSmallDisk when no such disk can be set up.
    const int code = fixtures::runOnSmallDisk(folder, 64, [&] {
        TablePacket big = smallTable(QString(200, QChar(u'Я')));
        big.rows.resize(2000, big.rows[0]);
        try {
            writeTableFile(folder + QStringLiteral("/List_Cars.cds"), big);
        } catch (const StorageError &e) {
            // Printed because the lambda can only pass back a code.
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            const bool told = e.message()
                == QStringLiteral("Недостаточно места на диске: не удалось записать файл таблицы List_Cars.cds "
                                  "в каталог %1.")
                       .arg(QDir::toNativeSeparators(folder));
            // Hidden files count too, so a leftover temporary fails the check.
            return told && QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty() ? 0 : 1;
        }
        // The write succeeded where it should have failed.
        return 3;
    });
    if (code == fixtures::kNoSmallDisk)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, 0) << "1: wrong text or a file left, 2: another error, 3: no error";
}

// ---- the table engine's columns ---------------------------------------------------------

// Columns are written as the rows with the same values are, removed slots left out; values
// a table file cannot hold become null in both.
TEST(TableFile, ColumnsWriteTheBytesOfTheirRows)
{
    const QList<FieldDef> fields = {{"I", FieldType::Integer},  {"B", FieldType::Boolean},
                                    {"F", FieldType::Float},    {"D", FieldType::Date},
                                    {"T", FieldType::DateTime}, {"S", FieldType::String, 5},
                                    {"M", FieldType::Memo}};
    const QString longText(300, QChar(u'ж'));
    // A NaN with payload bits set: comparing bytes checks that columns keep the exact bits as rows
    // do.
    const double nanPayload = std::bit_cast<double>(quint64(0x7FF8000000000123));
    // The third row's out-of-range date and date-time become null, the 300-letter texts are cut,
    // and all four rows must give the same bytes from columns as from rows.
    std::vector<Row> rows = {
        {INT_MIN, true, -0.0, QDate(1, 1, 1), dt(2026, 5, 9, 13, 45, 7, 123), QString("ab"), QString("")},
        {0, false, nanPayload, QDate(9999, 12, 31), QDateTime(QDate(2020, 1, 1), QTime(10, 0), Qt::UTC), longText,
         longText + QStringLiteral("€✓")},
        {QVariant(), QVariant(), QVariant(), QDate(10000, 1, 1), QDateTime(QDate(-5, 1, 1), QTime(0, 0)), QString(),
         QVariant()},
        {INT_MAX, true, std::numeric_limits<double>::infinity(), QDate(2024, 2, 29), QVariant(), QString(""),
         QString("ab")},
    };
    TableColumns columns(fields);
    columns.append(rows);
    EXPECT_EQ(buildTablePacket(columns), buildTablePacket(TablePacket{fields, rows}));
    // Slot 1 is removed from the columns and the same row from the list; the bytes must still
    // agree.
    columns.remove(1);
    rows.erase(rows.begin() + 1);
    EXPECT_EQ(buildTablePacket(columns), buildTablePacket(TablePacket{fields, rows}));
}

// Texts repeated over many rows are kept once; a field whose texts do not repeat, nulls
// and empty texts between them, all read back as written.
TEST(TableFile, ManyRowsReadBackWithRepeatedTextsKeptOnce)
{
    const QList<FieldDef> fields = {{"Unique", FieldType::String, 20}, {"Driver", FieldType::String, 30},
                                    {"Note", FieldType::Memo}};
    // Of one length and one ending: told apart only by their beginnings.
    const QStringList drivers = {QStringLiteral("Иванов А.А. (гараж 1)"), QStringLiteral("Петров А.А. (гараж 1)"),
                                 QStringLiteral("Петров Б.А. (гараж 1)")};
    std::vector<Row> rows;
    for (int i = 0; i < 5000; ++i) {
        // i % 7 == 6 is null; otherwise i % 7 % 3 runs 0, 1, 2, 0, 1, 2 over three drivers.
        const QVariant driver = i % 7 == 6 ? QVariant() : QVariant(drivers[i % 7 % 3]);
        // i % 3 gives null, empty, then "Простой k" with k = i / 3 % 4: i = 2, 5, 8, 11, 14 give
        // 0, 1, 2, 3, 0.
        const QVariant note = i % 3 == 0   ? QVariant()
                              : i % 3 == 1 ? QVariant(QString(""))
                                           : QVariant(QStringLiteral("Простой %1").arg(i / 3 % 4));
        rows.push_back({QStringLiteral("Лист № %1").arg(100000 + i), driver, note});
    }
    const QByteArray bytes = buildTablePacket(TablePacket{fields, rows});
    const TablePacket back = parseTablePacket(bytes);
    ASSERT_EQ(back.rows.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (int f = 0; f < 3; ++f)
            expectSameValue(back.rows[r][size_t(f)], rows[r][size_t(f)], "row " + std::to_string(r));
    const TableColumns columns = parseTableColumns(bytes);
    // Three driver texts; five notes, the empty text plus four. Nulls are not stored as texts.
    EXPECT_EQ(columns.column(1).texts.size(), 3u);
    EXPECT_EQ(columns.column(2).texts.size(), 5u);
}

} // namespace

// Found by the fuzzer: a null QString read from an empty stored text must stay the empty
// text, not turn into a null value on the next write.
TEST(TableFile, EmptyTextsStayEmptyTextsThroughRepeatedWrites)
{
    TablePacket p;
    p.fields = {{"S", FieldType::String, 5}, {"M", FieldType::Memo}};
    // A null QString in a valid variant, an empty string, and an invalid variant.
    p.rows = {{QVariant(QString()), QVariant(QString())}, {QString(""), QString("")}, {QVariant(), QVariant()}};
    const QByteArray once = buildTablePacket(p);
    const TablePacket back = parseTablePacket(once);
    ASSERT_EQ(back.rows.size(), 3u);
    for (int r = 0; r < 2; ++r)
        for (int f = 0; f < 2; ++f) {
            // The first two rows read back as valid empty texts.
            EXPECT_TRUE(back.rows[r][f].isValid()) << r << "/" << f;
            EXPECT_EQ(back.rows[r][f].toString(), "");
        }
    EXPECT_FALSE(back.rows[2][0].isValid());
    // The second write is byte-identical, so the null QString read back did not turn into a null
    // value.
    EXPECT_EQ(buildTablePacket(back), once);
}

// A text that comes to one zero byte (U+0000, or a longer text cut to it by its field's
// width) reads back as the empty text, and so is written as the empty text: the first and
// the second write agree, from rows and from columns.
TEST(TableFile, TextOfOneZeroByteIsWrittenAsTheEmptyText)
{
    const QString zero(1, QChar(0));
    const struct {
        const char *label;
        FieldDef field;
        QString value;
        QString readBack;
    } cases[] = {
        {"String cut to the zero byte", {"S", FieldType::String, 1}, zero + QStringLiteral("abc"), ""},
        {"String of the zero byte", {"S", FieldType::String, 5}, zero, ""},
        {"String of two zero bytes", {"S", FieldType::String, 5}, zero + zero, zero + zero},
        {"String cut after the zero byte", {"S", FieldType::String, 2}, zero + QStringLiteral("ab"), zero + "a"},
        {"Memo of the zero byte", {"M", FieldType::Memo}, zero, ""},
        {"Memo starting with the zero byte", {"M", FieldType::Memo}, zero + QStringLiteral("a"), zero + "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each value is also given as UTF-8 bytes, which the writer must turn into the same text.
        const TablePacket packet{{c.field}, {{c.value}, {QVariant(c.value.toUtf8())}}};
        const QByteArray once = buildTablePacket(packet);
        const TablePacket back = parseTablePacket(once);
        ASSERT_EQ(back.rows.size(), 2u);
        for (const Row &row : back.rows) {
            ASSERT_TRUE(row[0].isValid());
            EXPECT_EQ(row[0].toString(), c.readBack);
        }
        EXPECT_EQ(buildTablePacket(back), once);
        TableColumns columns({c.field});
        columns.append(packet.rows);
        // Columns filled from the same rows must write the same bytes.
        EXPECT_EQ(buildTablePacket(columns), once);
        // The fuzzer's own round trip reports no fault for these bytes.
        EXPECT_FALSE(fuzzcheck::tableFileRoundTrip(once).what);
    }
}

// Every input the fuzzer found a fault with is kept, and read, written, read and written
// again here as the fuzzer does.
TEST(TableFile, KeptFuzzInputsRoundTrip)
{
    // The macro gives the directory holding the fuzz inputs.
    const QDir dir(QStringLiteral(KELVORAN_FUZZ_DIR "/regressions/tablefile"));
    // Sorted by name so failures show in a steady order.
    const QStringList inputs = dir.entryList(QDir::Files, QDir::Name);
    // An empty listing fails so a wrong path cannot pass unnoticed.
    ASSERT_FALSE(inputs.isEmpty()) << dir.path().toStdString();
    for (const QString &name : inputs) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Reads, writes, reads and writes again; a fault names what went wrong and the error text.
        const fuzzcheck::Fault fault = fuzzcheck::tableFileRoundTrip(file.readAll());
        EXPECT_FALSE(fault.what) << name.toStdString() << ": " << fault.what << " " << fault.error.toStdString();
    }
}
