/*
 * Exercises platform::Dataset, an in-memory table filled from a TablePacket or a table file,
 * through its Field objects, cursor, edit states, indexes, searches, master-detail links, lookup
 * fields, notification signals and change counter. Small helpers build packets of named rows, read
 * a whole visible column as texts, and turn a DatasetError into its code so that tests can compare
 * codes. Several tests use random data from fixed seeds and check the dataset against
 * values::compare as the reference order. The master-detail tests link datasets through a
 * DataSource, and the notification tests follow the signals the way a view model would.
 */
#include "platform/dataset/collation.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/tablefile.h"
#include "platform/dataset/values.h"
#include "platform/system/errors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>

using namespace platform;

namespace {

// Test literals contain Cyrillic, so each one is converted from UTF-8 explicitly.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// The size is only given for String fields; every other type leaves it at 0.
FieldDef def(const char *name, FieldType type, int size = 0)
{
    return FieldDef{u(name), type, size};
}

// Values of one field over the visible rows, as texts ("" for null).
QStringList column(const Dataset &ds, const char *field)
{
    // fieldByName throws FieldNotFound for an unknown name, and valueAt reads by visible position,
    // so the index, filter and master link in force all shape the list that is returned.
    const int f = ds.fieldByName(u(field))->index();
    QStringList out;
    for (int i = 0; i < ds.recordCount(); ++i)
        out << ds.valueAt(i, f).toString();
    return out;
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << u(s);
    return out;
}

// Returns the code of the DatasetError thrown by f, or -1 when f returns normally; exceptions of
// any other type pass through.
template <typename F>
int errorCode(F &&f)
{
    try {
        f();
    } catch (const DatasetError &e) {
        return e.code();
    }
    return -1;
}

// A small table: Id, Name (String 20); rows in the given order.
void loadNames(Dataset &ds, std::initializer_list<std::pair<int, const char *>> rows)
{
    // A null name becomes an invalid QVariant, which the dataset stores as a null value. Loading
    // replaces whatever rows the dataset held before.
    TablePacket p;
    p.fields = {def("Id", FieldType::Integer), def("Name", FieldType::String, 20)};
    for (const auto &[id, name] : rows)
        p.rows.push_back({id, name ? QVariant(u(name)) : QVariant()});
    ds.loadFromPacket(std::move(p));
}

// --------------------------------------------------------------------------- fields

TEST(Fields, EveryTypeThroughSetAndGet)
{
    // The input goes through setAsString, stored is what value() must return after post, and shown
    // is what asString() must return.
    struct Case {
        FieldDef def;
        QString input;     // through setAsString
        QVariant stored;   // value() afterwards
        QString shown;     // asString()
    };
    // For example, String 5 keeps only the first five characters of "А123ВСxyz", and a DateTime at
    // midnight is shown without its time.
    const Case cases[] = {
        {def("I", FieldType::Integer), u(" 42 "), 42, u("42")},
        {def("I", FieldType::Integer), u("-7"), -7, u("-7")},
        {def("F", FieldType::Float), u("1,5"), 1.5, u("1,5")},
        {def("F", FieldType::Float), u("100"), 100.0, u("100")},
        {def("B", FieldType::Boolean), u("True"), true, u("True")},
        {def("B", FieldType::Boolean), u("false"), false, u("False")},
        {def("D", FieldType::Date), u("01.03.2008"), QDate(2008, 3, 1), u("01.03.2008")},
        {def("T", FieldType::DateTime), u("07.03.2008 10:30"), QDateTime(QDate(2008, 3, 7), QTime(10, 30)),
         u("07.03.2008 10:30:00")},
        {def("T", FieldType::DateTime), u("07.03.2008"), QDateTime(QDate(2008, 3, 7), QTime(0, 0)), u("07.03.2008")},
        {def("S", FieldType::String, 5), u("А123ВСxyz"), u("А123В"), u("А123В")},
        {def("M", FieldType::Memo), QString(300, QLatin1Char('x')), QString(300, QLatin1Char('x')),
         QString(300, QLatin1Char('x'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.def.name + u(" ") + c.input.left(20)).toStdString());
        // Each case gets a fresh one-field dataset; append leaves a new row in Insert state with
        // every field null.
        Dataset ds;
        ds.setFieldDefs({c.def});
        ds.open();
        ds.append();
        Field *f = ds.field(0);
        EXPECT_TRUE(f->isNull());
        f->setAsString(c.input);
        ds.post();
        EXPECT_EQ(f->value(), c.stored);
        EXPECT_EQ(f->asString(), c.shown);
        // Numbers and texts read without a QVariant; the other types through value().
        const bool number = c.def.type == FieldType::Integer || c.def.type == FieldType::Float;
        const bool text = c.def.type == FieldType::String || c.def.type == FieldType::Memo;
        double n = -1;
        const QString *t = nullptr;
        // readPlain reports whether a field is a number or a text, filling n or t without a
        // QVariant; Boolean and date fields return false.
        ASSERT_EQ(f->readPlain(&n, &t), number || text);
        if (number) {
            EXPECT_EQ(n, c.stored.toDouble());
        }
        if (text) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(*t, c.stored.toString());
        }
        // null again through the empty text; a row being edited is read through value()
        ds.edit();
        f->setAsString(QString());
        // While the row is being edited, readPlain returns false even for numbers and texts.
        EXPECT_FALSE(f->readPlain(&n, &t));
        ds.post();
        EXPECT_TRUE(f->isNull());
        EXPECT_FALSE(f->value().isValid());
        EXPECT_EQ(f->asString(), QString());
        n = -1;
        t = &c.input;
        // A null number reads as 0, and a null text sets t to nullptr; t was pointed at c.input
        // first to prove that it is cleared.
        EXPECT_EQ(f->readPlain(&n, &t), number || text);
        if (number) {
            EXPECT_EQ(n, 0.0);
        }
        if (text) {
            EXPECT_EQ(t, nullptr);
        }
    }
}

TEST(Fields, EmptyValuesReadAsZero)
{
    Dataset ds;
    ds.setFieldDefs({def("I", FieldType::Integer), def("F", FieldType::Float), def("B", FieldType::Boolean),
                     def("D", FieldType::Date), def("S", FieldType::String, 10)});
    ds.open();
    ds.append();
    ds.post();
    // An untouched row posted explicitly reads as zero, false, an invalid date or empty text; a
    // null Float's asString is empty, not "0".
    EXPECT_EQ(ds.field(0)->asInteger(), 0);
    EXPECT_EQ(ds.field(1)->asFloat(), 0.0);
    EXPECT_FALSE(ds.field(2)->asBoolean());
    EXPECT_FALSE(ds.field(3)->asDate().isValid());
    EXPECT_EQ(ds.field(4)->asString(), QString());
    EXPECT_EQ(ds.field(1)->asString(), QString());
}

TEST(Fields, TypedSettersConvertToTheFieldType)
{
    Dataset ds;
    ds.setFieldDefs({def("I", FieldType::Integer), def("F", FieldType::Float), def("S", FieldType::String, 10)});
    ds.open();
    ds.append();
    ds.field(0)->setAsFloat(2.5); // rounds half to even like the platform
    ds.field(1)->setAsInteger(3);
    ds.field(2)->setAsFloat(1.25);
    ds.post();
    // With rounding half to even, 2.5 becomes 2.
    EXPECT_EQ(ds.field(0)->value(), QVariant(2));
    // An integer written into a Float field is stored as a double.
    EXPECT_EQ(ds.field(1)->value().typeId(), QMetaType::Double);
    // A float written into a String field is formatted with the locale's decimal comma and reads
    // back as a number.
    EXPECT_EQ(ds.field(2)->asString(), u("1,25"));
    EXPECT_EQ(ds.field(2)->asFloat(), 1.25);
}

TEST(Fields, BadTextThrowsConversionErrorAndKeepsTheValue)
{
    Dataset ds;
    ds.setFieldDefs({def("I", FieldType::Integer), def("D", FieldType::Date), def("F", FieldType::Float)});
    ds.open();
    ds.append();
    ds.field(0)->setAsInteger(5);
    EXPECT_THROW(ds.field(0)->setAsString(u("5x")), ConversionError);
    EXPECT_THROW(ds.field(1)->setAsString(u("32.01.2008")), ConversionError);
    EXPECT_THROW(ds.field(2)->setAsString(u("1.5")), ConversionError); // not the locale's separator
    EXPECT_EQ(ds.field(0)->asInteger(), 5);
    EXPECT_TRUE(ds.field(1)->isNull());
}

TEST(Fields, WritingOutsideEditIsRefused)
{
    Dataset ds(u("clTest"));
    loadNames(ds, {{1, "a"}});
    // A loaded table is in Browse state, so writing a field without edit() raises NotEditing and
    // leaves the value alone.
    EXPECT_EQ(errorCode([&] { ds.fieldByName(u("Name"))->setAsString(u("b")); }), DatasetError::NotEditing);
    EXPECT_EQ(ds.fieldByName(u("Name"))->asString(), u("a"));
}

TEST(Fields, NamesMatchWithoutCase)
{
    Dataset ds;
    loadNames(ds, {{1, "a"}});
    // findField matches names without regard to case and returns nullptr for an unknown name;
    // fieldByName throws for the same name.
    EXPECT_EQ(ds.findField(u("NAME")), ds.field(1));
    EXPECT_EQ(ds.findField(u("nope")), nullptr);
    EXPECT_EQ(errorCode([&] { ds.fieldByName(u("nope")); }), DatasetError::FieldNotFound);
}

TEST(Fields, PacketValuesAreCheckedAndConverted)
{
    Dataset ds;
    TablePacket p;
    p.fields = {def("I", FieldType::Integer), def("S", FieldType::String, 3)};
    // The text "12" is converted to the Integer 12, and "abcdef" is cut to the three characters of
    // its String field.
    p.rows.push_back({QVariant(u("12")), QVariant(u("abcdef"))});
    ds.loadFromPacket(p);
    EXPECT_EQ(ds.valueAt(0, 0), QVariant(12));
    EXPECT_EQ(ds.valueAt(0, 1), QVariant(u("abc")));

    p.rows.push_back({QVariant(1)}); // one value short
    EXPECT_EQ(errorCode([&] { ds.loadFromPacket(p); }), DatasetError::General);
    // Loading is all or nothing: the short row fails the whole packet and the earlier row stays.
    EXPECT_EQ(ds.totalRecordCount(), 1); // the failed load changed nothing
}

// --------------------------------------------------------------------------- cursor

TEST(Cursor, EofAndBofAsThePlatformSetsThem)
{
    Dataset ds;
    // An empty table is at Eof and Bof at once with recNo 0, and next() does not change that.
    loadNames(ds, {});
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 0);
    ds.next();
    EXPECT_TRUE(ds.eof() && ds.bof());

    loadNames(ds, {{1, "a"}, {2, "b"}, {3, "c"}});
    // A fresh load puts the cursor on the first row with Bof set.
    EXPECT_TRUE(ds.bof());
    EXPECT_FALSE(ds.eof());
    ds.next();
    EXPECT_FALSE(ds.bof());
    ds.next();
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_FALSE(ds.eof());
    ds.next(); // past the last row: Eof, the row stays
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 3);
    ds.prior();
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.recNo(), 2);
    ds.first();
    EXPECT_FALSE(ds.eof());
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    // last() sets Eof even though the cursor is on a row, so a loop started from last() ends at
    // once.
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.fieldByName(u("Id"))->asInteger(), 3);

    int visited = 0;
    // The usual walk: first(), then next() until Eof, which is set only by the step past the last
    // row.
    for (ds.first(); !ds.eof(); ds.next())
        ++visited;
    EXPECT_EQ(visited, 3);
}

TEST(Cursor, MoveByRecNoAndBookmarks)
{
    Dataset ds;
    loadNames(ds, {{1, "c"}, {2, "a"}, {3, "b"}});
    // From row 1 of 3, moveBy(5) can move only 2 rows and returns that count, setting Eof;
    // moveBy(-1) then returns -1.
    EXPECT_EQ(ds.moveBy(5), 2);
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.moveBy(-1), -1);
    ds.setRecNo(3);
    // A bookmark names a row, not a position: once ordered by Name, row Id 3 ("b") moves from
    // recNo 3 to 2 but keeps the same bookmark.
    const Dataset::Bookmark b = ds.bookmark();
    EXPECT_EQ(ds.fieldByName(u("Id"))->asInteger(), 3);
    ds.setIndexFieldNames(u("Name")); // a, b, c: the row stays current
    EXPECT_EQ(ds.bookmark(), b);
    EXPECT_EQ(ds.recNo(), 2);
    ds.first();
    ds.gotoBookmark(b);
    EXPECT_EQ(ds.fieldByName(u("Id"))->asInteger(), 3);
    // positionOf counts from 0, so 1 is the second visible row.
    EXPECT_EQ(ds.positionOf(b), 1);
    ds.deleteRecord();
    // Once its row is deleted the bookmark is invalid, and gotoBookmark raises RecordNotFound.
    EXPECT_FALSE(ds.bookmarkValid(b));
    EXPECT_EQ(errorCode([&] { ds.gotoBookmark(b); }), DatasetError::RecordNotFound);
}

// --------------------------------------------------------------------------- states

TEST(States, EditPostCancel)
{
    Dataset ds;
    loadNames(ds, {{1, "a"}, {2, "b"}});
    Field *name = ds.fieldByName(u("Name"));
    ds.edit();
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    name->setAsString(u("x"));
    EXPECT_TRUE(ds.modified());
    // cancel() restores the value held before edit().
    ds.cancel();
    EXPECT_EQ(name->asString(), u("a"));
    ds.edit();
    name->setAsString(u("y"));
    ds.next(); // moving posts the change
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(column(ds, "Name"), list({"y", "b"}));
}

TEST(States, InsertedRowsAndSaving)
{
    Dataset ds;
    loadNames(ds, {{1, "a"}, {2, "b"}});
    ds.last();
    ds.insert(); // before the current row, visible there at once
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.recordCount(), 3);
    // The inserted row takes the visible position of the row current before it (0-based 1), while
    // recNo is 0 for a row not yet posted.
    EXPECT_EQ(ds.currentPosition(), 1);
    EXPECT_EQ(ds.recNo(), 0);
    ds.fieldByName(u("Name"))->setAsString(u("new"));
    EXPECT_EQ(column(ds, "Name"), list({"a", "new", "b"}));
    ds.cancel();
    EXPECT_EQ(column(ds, "Name"), list({"a", "b"}));
    EXPECT_EQ(ds.fieldByName(u("Name"))->asString(), u("b")); // back on the row current before

    ds.append(); // unchanged: dropped by toPacket
    // Right after append, nothing has been set: toPacket drops the row and leaves the dataset in
    // Browse with two rows.
    EXPECT_EQ(ds.toPacket().rows.size(), 2u);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 2);

    ds.append(); // changed: posted by toPacket, at the end of file order
    ds.fieldByName(u("Id"))->setAsInteger(3);
    const TablePacket p = ds.toPacket();
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[2][0], QVariant(3));

    ds.first();
    ds.insert(); // posted rows go to the end of file order
    ds.fieldByName(u("Id"))->setAsInteger(4);
    ds.post();
    // Id 4 was inserted before row 1 but is listed last, because column reads the default order,
    // which is file order.
    EXPECT_EQ(column(ds, "Id"), list({"1", "2", "3", "4"}));
}

// A new row's starting values do not make it changed; what controls write when asked,
// before the row is posted or left, does.
TEST(States, StartingValuesAndWhatControlsHold)
{
    Dataset ds;
    loadNames(ds, {{1, "a"}});
    ds.append();
    // setStartingValue fills a field without setting modified, so the new row still counts as
    // untouched.
    ds.setStartingValue(u("Id"), 2);
    EXPECT_EQ(ds.fieldByName(u("Id"))->asInteger(), 2);
    EXPECT_FALSE(ds.modified());
    ds.first(); // left untouched: dropped
    EXPECT_EQ(column(ds, "Id"), list({"1"}));

    QString held; // typed into a control, not yet written
    // updateRecord is emitted before a row is posted or left, and gives a control the chance to
    // write the text it holds; an empty held writes nothing.
    QObject::connect(&ds, &Dataset::updateRecord, [&] {
        if (!held.isEmpty())
            ds.fieldByName(u("Name"))->setAsString(held);
    });
    ds.append();
    ds.setStartingValue(u("Id"), 2);
    held = u("b");
    ds.first(); // left: what the control holds is written, and the row posted
    EXPECT_EQ(column(ds, "Name"), list({"a", "b"}));
    EXPECT_EQ(column(ds, "Id"), list({"1", "2"}));

    ds.edit();
    held = u("c");
    // An explicit post also emits updateRecord, so the held "c" is written before posting.
    ds.post();
    EXPECT_EQ(column(ds, "Name"), list({"c", "b"}));
    held = u("y");
    ds.edit();
    ds.fieldByName(u("Name"))->setAsString(u("x"));
    ds.cancel(); // nothing asked: cancelled
    EXPECT_EQ(column(ds, "Name"), list({"c", "b"}));
    // Starting values can only be set on a row in Edit or Insert state.
    EXPECT_EQ(errorCode([&] { ds.setStartingValue(u("Id"), 5); }), int(DatasetError::NotEditing));
}

TEST(States, DeleteAndEmptyTable)
{
    Dataset ds(u("clTest"));
    loadNames(ds, {{1, "a"}, {2, "b"}, {3, "c"}});
    ds.setRecNo(2);
    // Deleting a middle row makes the next row current.
    ds.deleteRecord();
    EXPECT_EQ(ds.fieldByName(u("Id"))->asInteger(), 3); // the next row
    ds.deleteRecord();
    EXPECT_EQ(ds.fieldByName(u("Id"))->asInteger(), 1); // was the last: the new last
    ds.append();
    ds.deleteRecord(); // in insert state: cancel
    EXPECT_EQ(ds.recordCount(), 1);
    ds.deleteRecord();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof() && ds.bof());
    // An empty table refuses delete and edit with EmptyDataset, and toPacket then holds no rows.
    EXPECT_EQ(errorCode([&] { ds.deleteRecord(); }), DatasetError::EmptyDataset);
    EXPECT_EQ(errorCode([&] { ds.edit(); }), DatasetError::EmptyDataset);
    EXPECT_TRUE(ds.toPacket().rows.empty());

    Dataset closed;
    // A dataset never opened refuses navigation with Inactive, yet recordCount still answers 0
    // without throwing.
    EXPECT_EQ(errorCode([&] { closed.first(); }), DatasetError::Inactive);
    EXPECT_EQ(closed.recordCount(), 0);
}

// --------------------------------------------------------------------------- order

TEST(Collation, DictionaryOrder)
{
    // each strictly before the next in a case-sensitive comparison
    const QStringList ordered = list({"", " ", "!", "0", "10", "2", "9", "a", "A", "ab", "Ab", "abc", "e", "é", "É",
                                      "f", "z", "а", "А", "б", "е", "Е", "еж", "ежи", "ё", "Ё", "ёа", "ж", "и", "й",
                                      "я", "Я", "α"});
    // Each neighbour pair is compared both ways. The list shows digits compared as text ("10"
    // before "2"), lowercase before uppercase of the same letter, and Latin before Cyrillic before
    // Greek.
    for (qsizetype i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_LT(compareText(ordered[i], ordered[i + 1], false), 0) << ordered[i].toStdString() << " < "
                                                                      << ordered[i + 1].toStdString();
        EXPECT_GT(compareText(ordered[i + 1], ordered[i], false), 0);
    }
    struct Ci {
        const char *a;
        const char *b;
        int sign;
    };
    // Without case, "ё" still differs from "е", and the accented Latin letter sorts after the
    // plain one.
    const Ci ci[] = {{"Москва", "МОСКВА", 0}, {"ёлка", "ЁЛКА", 0}, {"ёлка", "елка", 1},
                     {"é", "É", 0},           {"e", "é", -1},       {"Zeta", "alpha", 1}};
    for (const Ci &c : ci) {
        const int r = compareText(u(c.a), u(c.b), true);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    EXPECT_EQ(compareText(u("Тула"), u("Тула"), false), 0);
    // The third argument of textStartsWith selects case-insensitive matching.
    EXPECT_TRUE(textStartsWith(u("Иванов И.И."), u("иван"), true));
    EXPECT_FALSE(textStartsWith(u("Иванов И.И."), u("иван"), false));
}

// Sorting uses byte keys; binary insertion uses the comparison: both must agree.
TEST(Collation, SortKeysAgreeWithTheComparison)
{
    // A fixed seed makes the 20000 random pairs reproducible.
    std::mt19937 rng(3);
    const char *pieces[] = {"a", "A", "b", "é", "É", "е", "Е", "ё", "Ё", "1", "2", " ", "-", "ж", "z", "\xF0\x9F\x98\x80"};
    const auto randomValue = [&]() -> QVariant {
        switch (rng() % 9) {
        case 0:
            return QVariant();
        case 1:
            return int(rng() % 7) - 3;
        case 2: {
            // Signed zeros, NaN, infinities and huge values are mixed in so the byte keys must
            // order edge values the same way compare does.
            const double d[] = {-0.0, 0.0, 2.5, -1e300, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(), 1.0};
            return d[rng() % 7];
        }
        case 3:
            return bool(rng() % 2);
        case 4:
            return QDate(2008, 3, 1 + int(rng() % 3));
        case 5:
            return QDateTime(QDate(2008, 3, 1 + int(rng() % 3)), QTime(int(rng() % 2) * 12, 0));
        case 6:
            return QDate();
        default: {
            QString t;
            for (int n = int(rng() % 5); n > 0; --n)
                t += u(pieces[rng() % std::size(pieces)]);
            return t;
        }
        }
    };
    const auto sign = [](int x) { return (x > 0) - (x < 0); };
    for (int i = 0; i < 20000; ++i) {
        const QVariant a1 = randomValue(), a2 = randomValue(), b1 = randomValue(), b2 = randomValue();
        const bool ci = rng() % 2;
        const bool desc = rng() % 2;
        // Each key has two parts: the first, with desc applied, and the second, always ascending,
        // which decides ties.
        std::vector<unsigned char> ka, kb;
        values::appendSortKey(ka, a1, ci, desc);
        values::appendSortKey(ka, a2, ci, false);
        values::appendSortKey(kb, b1, ci, desc);
        values::appendSortKey(kb, b2, ci, false);
        // Keys compare as bytes, and on a shared prefix the shorter key comes first, as in a
        // multi-field index.
        int byKeys = std::memcmp(ka.data(), kb.data(), std::min(ka.size(), kb.size()));
        if (byKeys == 0)
            byKeys = int(ka.size()) - int(kb.size());
        // Reference order: the first values compared with the sign reversed when descending; if
        // equal, the second values compared ascending.
        int expected = values::compare(a1, b1, ci) * (desc ? -1 : 1);
        if (expected == 0)
            expected = values::compare(a2, b2, ci);
        ASSERT_EQ(sign(byKeys), sign(expected))
            << a1.toString().toStdString() << "|" << a2.toString().toStdString() << " vs "
            << b1.toString().toStdString() << "|" << b2.toString().toStdString() << " ci " << ci << " desc " << desc;
    }
}

TEST(Indexes, DefaultOrderIsFileOrderAndSortsAreStable)
{
    Dataset ds;
    loadNames(ds, {{1, "б"}, {2, "а"}, {3, "Б"}, {4, nullptr}, {5, "б"}, {6, "а"}});
    EXPECT_EQ(column(ds, "Id"), list({"1", "2", "3", "4", "5", "6"}));
    ds.setIndexFieldNames(u("Name")); // case-sensitive: lowercase before uppercase, null first
    // setIndexFieldNames orders rows without naming an index, so indexName stays empty.
    EXPECT_EQ(ds.indexName(), QString());
    EXPECT_EQ(column(ds, "Id"), list({"4", "2", "6", "1", "5", "3"}));
    ds.addIndex(u("ci"), u("Name"), QString(), true);
    // Index names match without case, and indexName returns the spelling the index was defined
    // with.
    ds.setIndexName(u("CI"));
    EXPECT_EQ(ds.indexName(), u("ci"));
    EXPECT_EQ(ds.indexFieldNames(), QString());
    EXPECT_EQ(column(ds, "Id"), list({"4", "2", "6", "1", "3", "5"})); // equal keys keep file order
    // The third argument lists the descending fields. With Name descending and Id ascending, the
    // order is Б(3), then б(1, 5), а(2, 6), and finally the null (4).
    ds.addIndex(u("down"), u("Name;Id"), u("Name"));
    ds.setIndexName(u("down"));
    EXPECT_EQ(column(ds, "Id"), list({"3", "1", "5", "2", "6", "4"}));
    // An empty index name brings back file order.
    ds.setIndexName(QString());
    EXPECT_EQ(column(ds, "Id"), list({"1", "2", "3", "4", "5", "6"}));
}

// The order of every kind of field, up and down, with and without case, agrees with the
// comparison of the values (equal keys in file order), for rows read from a file and
// after rows were posted, edited and deleted.
TEST(Indexes, OrderAgreesWithTheComparisonForEveryType)
{
    std::mt19937 rng(5);
    const char *texts[] = {"", "а", "А", "б", "ё", "Ё", "е", "ab", "AB", "Ab", "1", "z", "ёж", "Ёж"};
    const auto text = [&] { return u(texts[rng() % std::size(texts)]) + u(texts[rng() % std::size(texts)]); };
    const auto value = [&](FieldType type) -> QVariant {
        if (rng() % 6 == 0)
            return QVariant();
        switch (type) {
        case FieldType::Integer:
            return int(rng() % 9) - 4;
        case FieldType::Float: {
            const double d[] = {-0.0, 0.0, 2.5, -1e300, std::numeric_limits<double>::quiet_NaN(), 1.0};
            return d[rng() % std::size(d)];
        }
        case FieldType::Boolean:
            return bool(rng() % 2);
        case FieldType::Date:
            return QDate(2008, 3, 1 + int(rng() % 4));
        case FieldType::DateTime:
            return QDateTime(QDate(2008, 3, 1 + int(rng() % 2)), QTime(int(rng() % 3) * 8, 0));
        case FieldType::String:
        case FieldType::Memo:
            return text();
        }
        return QVariant();
    };
    const QList<FieldDef> fields = {def("Id", FieldType::Integer), def("Down", FieldType::Integer),
                                    def("I", FieldType::Integer),  def("F", FieldType::Float),
                                    def("B", FieldType::Boolean),  def("D", FieldType::Date),
                                    def("T", FieldType::DateTime), def("S", FieldType::String, 10),
                                    def("M", FieldType::Memo)};
    // Two thousand rows, each with random values of every type and about one value in six null.
    const int n = 2000;
    TablePacket packet;
    packet.fields = fields;
    for (int i = 0; i < n; ++i) {
        Row row{i, n - i}; // Down: file order reversed
        for (qsizetype f = 2; f < fields.size(); ++f)
            row.push_back(value(fields[f].type));
        packet.rows.push_back(row);
    }
    // The rows go through writeTableFile and loadFromFile, so the order is built from rows read
    // from a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u("t.cds"));
    writeTableFile(path, packet);
    Dataset ds;
    ds.loadFromFile(path);

    struct Spec {
        const char *fields;
        const char *desc;
        bool ci;
    };
    const Spec specs[] = {{"Down", "", false}, {"Down", "Down", false}, {"I", "", false}, {"F", "F", false},
                          {"B;D", "D", false}, {"T", "T", false},       {"S", "", false}, {"S", "S", true},
                          {"M;I", "M", false}, {"S;M", "", true}};
    // Each spec redefines index "X" with the same name and selects it. The visible rows are read
    // back and sorted by values::compare, with descending fields negated and ties broken by Id,
    // which is file order. The positions that result must be 0, 1, 2 and so on.
    const auto check = [&](const char *when) {
        for (const Spec &spec : specs) {
            SCOPED_TRACE(std::string(when) + ": " + spec.fields + " desc " + spec.desc + " ci " + (spec.ci ? "1" : "0"));
            ds.addIndex(u("X"), u(spec.fields), u(spec.desc), spec.ci);
            ds.setIndexName(u("X"));
            std::vector<int> parts;
            for (const QString &name : u(spec.fields).split(u';'))
                parts.push_back(ds.fieldByName(name)->index());
            const QStringList desc = u(spec.desc).split(u';');
            std::vector<std::vector<QVariant>> rows; // the visible rows' values, read back
            std::vector<int> ids;
            for (int r = 0; r < ds.recordCount(); ++r) {
                ids.push_back(ds.valueAt(r, 0).toInt());
                std::vector<QVariant> values;
                for (int f : parts)
                    values.push_back(ds.valueAt(r, f));
                rows.push_back(values);
            }
            std::vector<int> expected(ids.size());
            std::iota(expected.begin(), expected.end(), 0);
            std::sort(expected.begin(), expected.end(), [&](int a, int b) {
                for (size_t k = 0; k < parts.size(); ++k) {
                    int c = values::compare(rows[size_t(a)][k], rows[size_t(b)][k], spec.ci);
                    if (desc.contains(ds.field(parts[k])->fieldName()))
                        c = -c;
                    if (c)
                        return c < 0;
                }
                // Loaded rows have Ids in file order, and appended rows get Id n+i, above all of
                // them, so an Id tie-break still gives file order.
                return ids[size_t(a)] < ids[size_t(b)];
            });
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(expected[i], int(i)) << "position " << i;
        }
    };
    check("read");
    // Three hundred steps cycling through delete, append and edit on random rows; with 100
    // deletions out of 2000 rows, the table never empties.
    for (int i = 0; i < 300; ++i) {
        ds.setRecNo(int(rng() % uint(ds.recordCount())) + 1);
        if (i % 3 == 0) {
            ds.deleteRecord();
            continue;
        }
        if (i % 3 == 1) {
            ds.append();
            ds.field(0)->setValue(n + i);
            ds.field(1)->setValue(-i);
        } else {
            ds.edit();
        }
        for (int f = 2; f < ds.fieldCount(); ++f)
            ds.field(f)->setValue(value(ds.field(f)->dataType()));
        ds.post();
    }
    check("edited");
}

TEST(Indexes, NamedAndTemporaryDefinitions)
{
    Dataset ds;
    loadNames(ds, {{1, "в"}, {2, "а"}, {3, "б"}});
    ds.addIndex(u("Index_Name"), u("Name"));
    ds.addIndex(u("My_Index0"), u("Id"), QString());
    IndexDef desc;
    desc.name = u("My_Index0");
    desc.fields = u("Id");
    desc.descending = true;
    ds.addIndex(desc); // same name: replaced in its place
    EXPECT_EQ(ds.indexDefs().size(), 2);
    // Positions count from 0, and the name is matched without case.
    EXPECT_EQ(ds.indexDefPosition(u("my_index0")), 1);
    EXPECT_EQ(ds.indexDefPosition(u("none")), -1);
    ds.setIndexName(u("My_Index0"));
    EXPECT_EQ(column(ds, "Id"), list({"3", "2", "1"}));

    // the sort helper's pattern: "My_IndexFS" added again under the same name
    ds.addIndex(u("My_IndexFS"), u("Id"), QString(), true);
    ds.setIndexName(u("My_IndexFS"));
    EXPECT_EQ(column(ds, "Id"), list({"1", "2", "3"}));
    // Redefining the selected index under its own name re-sorts right away, and it stays selected.
    ds.addIndex(u("My_IndexFS"), u("Name"), QString(), true);
    EXPECT_EQ(ds.indexName(), u("My_IndexFS"));
    EXPECT_EQ(column(ds, "Name"), list({"а", "б", "в"}));

    ds.deleteIndex(u("my_indexfs")); // the selected one: back to file order
    EXPECT_EQ(ds.indexName(), QString());
    EXPECT_EQ(column(ds, "Id"), list({"1", "2", "3"}));
    // Deleting an index that is gone, selecting an unknown name, or defining an index on a missing
    // field each fails with its own code.
    EXPECT_EQ(errorCode([&] { ds.deleteIndex(u("My_IndexFS")); }), DatasetError::General);
    EXPECT_EQ(errorCode([&] { ds.setIndexName(u("none")); }), DatasetError::General);
    EXPECT_EQ(errorCode([&] { ds.addIndex(u("bad"), u("Nope")); }), DatasetError::FieldNotFound);

    // removing only the definition keeps the order in force
    ds.setIndexName(u("My_Index0"));
    ds.removeIndexDef(u("My_Index0"));
    // removeIndexDef drops the definition and the name, but the rows stay in descending Id order.
    EXPECT_EQ(ds.indexName(), QString());
    EXPECT_EQ(ds.indexDefPosition(u("My_Index0")), -1);
    EXPECT_EQ(column(ds, "Id"), list({"3", "2", "1"}));
}

TEST(Indexes, PostTakesItsSortedPlace)
{
    Dataset ds;
    loadNames(ds, {{1, "б"}, {2, "г"}, {3, "е"}});
    ds.setIndexFieldNames(u("Name"));
    ds.append();
    // An appended row sits at the end (position 3) until it is posted into its sorted place.
    EXPECT_EQ(ds.currentPosition(), 3);
    ds.fieldByName(u("Name"))->setAsString(u("в"));
    ds.post();
    EXPECT_EQ(column(ds, "Name"), list({"б", "в", "г", "е"}));
    EXPECT_EQ(ds.fieldByName(u("Name"))->asString(), u("в"));
    ds.first();
    ds.edit();
    ds.fieldByName(u("Name"))->setAsString(u("я"));
    ds.post();
    EXPECT_EQ(column(ds, "Name"), list({"в", "г", "е", "я"}));
    // An edited row moves to its new sorted place on post and stays current there, now as recNo 4.
    EXPECT_EQ(ds.recNo(), 4);
}

// Integer keys of rows that stand in order already are not sorted again: what counts as in
// order must be what the sort gives (nulls first, ties in file order, descending reversed).
TEST(Indexes, RowsInOrderAlreadyKeepTheirPlaceOnlyWhenTheSortAgrees)
{
    struct Case {
        const char *fields;
        const char *desc;
        std::vector<std::pair<QVariant, QVariant>> rows; // Grp, Id
        const char *ids; // the Ids in the order expected
    };
    const QVariant null;
    // Ids are listed as column shows them, with a null as empty text. With Id descending, {5, 2,
    // 2, null} is already in order and stays "5,2,2,", while {null, 5} becomes "5,".
    const Case cases[] = {
        {"Id", "", {{0, null}, {0, 1}, {0, 1}, {0, 2}, {0, 5}}, ",1,1,2,5"},
        {"Id", "", {{0, 1}, {0, null}}, ",1"},
        {"Id", "", {{0, 2}, {0, 1}}, "1,2"},
        {"Id", "Id", {{0, 5}, {0, 2}, {0, 2}, {0, null}}, "5,2,2,"},
        {"Id", "Id", {{0, null}, {0, 5}}, "5,"},
        {"Grp;Id", "Id", {{1, 9}, {1, 3}, {2, 8}, {2, null}}, "9,3,8,"},
        {"Grp;Id", "Id", {{1, 3}, {1, 9}, {2, 8}}, "9,3,8"},
        {"Grp;Id", "", {{2, 1}, {1, 2}}, "2,1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " / " + c.ids);
        Dataset ds;
        TablePacket p;
        p.fields = {def("Grp", FieldType::Integer), def("Id", FieldType::Integer)};
        for (const auto &[grp, id] : c.rows)
            p.rows.push_back({grp, id});
        ds.loadFromPacket(std::move(p));
        ds.addIndex(u("X"), u(c.fields), u(c.desc));
        ds.setIndexName(u("X"));
        EXPECT_EQ(column(ds, "Id").join(u(",")), u(c.ids));
    }
}

// Going back to an order left before sorts nothing again: the order taken back must hold
// the rows added, changed and deleted meanwhile, equal keys in the order a new sort gives.
TEST(Indexes, AnOrderTakenBackFollowsTheChangesMadeMeanwhile)
{
    Dataset ds;
    loadNames(ds, {{1, "в"}, {2, "а"}, {3, "г"}, {5, "д"}});
    // The Name order is built once, then the descending Id order is selected, and the rows are
    // changed while Name is not in force.
    ds.addIndex(u("down"), u("Id"), u("Id"));
    ds.setIndexFieldNames(u("Name"));
    ds.setIndexName(u("down"));
    ds.append();
    ds.fieldByName(u("Id"))->setAsInteger(4);
    ds.fieldByName(u("Name"))->setAsString(u("б"));
    ds.post();
    ASSERT_TRUE(ds.locate(u("Id"), 3));
    ds.edit();
    ds.fieldByName(u("Name"))->setAsString(u("а")); // equal to Id 2's, after it in the file
    ds.post();
    ASSERT_TRUE(ds.locate(u("Id"), 1));
    ds.deleteRecord();
    EXPECT_EQ(column(ds, "Id"), list({"5", "4", "3", "2"}));

    ds.setIndexFieldNames(u("Name"));
    // Name order taken back: Id 2 and 3 both hold "а", and 3 comes after 2 as in the file; then
    // "б" (4) and "д" (5); the deleted Id 1 is gone.
    EXPECT_EQ(column(ds, "Id"), list({"2", "3", "4", "5"}));
    ds.setIndexName(u("down"));
    ASSERT_TRUE(ds.locate(u("Id"), 2));
    ds.edit();
    ds.fieldByName(u("Name"))->setAsString(u("я"));
    ds.post();
    ds.setIndexFieldNames(u("Name"));
    // Renaming Id 2 to "я" while the Id order is selected still moves it last in the Name order.
    EXPECT_EQ(column(ds, "Id"), list({"3", "4", "5", "2"}));

    // Rows loaded again are sorted again.
    ds.setIndexName(u("down"));
    // Loading replaces the rows, so the Name order is built anew: "а" (6) before "б" (7).
    loadNames(ds, {{7, "б"}, {6, "а"}});
    ds.setIndexFieldNames(u("Name"));
    EXPECT_EQ(column(ds, "Id"), list({"6", "7"}));
}

TEST(Indexes, SelectedIndexSurvivesReload)
{
    Dataset ds;
    ds.addIndex(u("Index_Name"), u("Name")); // defined before there are fields
    ds.setIndexName(u("Index_Name"));
    loadNames(ds, {{1, "в"}, {2, "а"}});
    EXPECT_EQ(column(ds, "Name"), list({"а", "в"}));
    TablePacket other;
    other.fields = {def("Id", FieldType::Integer)};
    other.rows = {{2}, {1}};
    ds.loadFromPacket(other); // the index's field is gone: file order
    // The selected index is dropped when its field is missing after a reload, and file order is
    // used.
    EXPECT_EQ(ds.indexName(), QString());
    EXPECT_EQ(column(ds, "Id"), list({"2", "1"}));
}

class UniquePlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        TablePacket p;
        p.fields = {def("Map_N", FieldType::Integer), def("Punkt_map", FieldType::String, 100)};
        p.rows = {{1, u("Москва")}, {2, u("Тула")}};
        // The fifth argument makes the index unique. It is defined and selected before the rows
        // are loaded.
        map.addIndex(u("Ind_Map"), u("Punkt_map"), QString(), false, true);
        map.setIndexName(u("Ind_Map"));
        map.loadFromPacket(p);
    }
    int addPlace(int key, const QVariant &name)
    {
        map.append();
        map.fieldByName(u("Map_N"))->setAsInteger(key);
        map.fieldByName(u("Punkt_map"))->setValue(name);
        // Returns -1 when the post succeeds, or the code of the DatasetError raised.
        return errorCode([&] { map.post(); });
    }
    int count(const char *name)
    {
        return int(column(map, "Punkt_map").count(u(name)));
    }
    Dataset map{u("clMap")};
};

TEST_F(UniquePlaces, DuplicateRefusedAndOneRowKept)
{
    EXPECT_EQ(addPlace(3, u("Тула")), DatasetError::KeyViolation);
    // The numeric value of KeyViolation is fixed, so callers may compare against the number
    // itself.
    EXPECT_EQ(int(DatasetError::KeyViolation), 9729);
    EXPECT_EQ(map.state(), DatasetState::Insert); // the row stays for the caller to drop
    map.deleteRecord();
    EXPECT_EQ(map.totalRecordCount(), 2);
    EXPECT_EQ(count("Тула"), 1);
    EXPECT_EQ(addPlace(3, u("тула")), -1); // the index is not case-insensitive
    EXPECT_EQ(map.totalRecordCount(), 3);
}

TEST_F(UniquePlaces, EmptyNamesAreDuplicatesToo)
{
    EXPECT_EQ(addPlace(3, QVariant()), -1);
    // Two null names count as equal keys, so the second one is refused.
    EXPECT_EQ(addPlace(4, QVariant()), DatasetError::KeyViolation);
    map.cancel();
    EXPECT_EQ(map.totalRecordCount(), 3);
}

TEST_F(UniquePlaces, EnforcedWhenNotSelectedAndOnRename)
{
    // A unique index is enforced even when it is not the selected order.
    map.setIndexName(QString());
    EXPECT_EQ(addPlace(3, u("Москва")), DatasetError::KeyViolation);
    map.cancel();
    map.first();
    map.edit();
    map.fieldByName(u("Map_N"))->setAsInteger(10); // key of the index unchanged: fine
    map.post();
    map.edit();
    map.fieldByName(u("Punkt_map"))->setAsString(u("Тула"));
    // Changing the name to one that already exists fails at the post that leaving the row
    // triggers.
    EXPECT_EQ(errorCode([&] { map.next(); }), DatasetError::KeyViolation);
    map.cancel();
    EXPECT_EQ(count("Москва"), 1);
    // A unique case-insensitive index added later refuses a name that differs only by case.
    map.addIndex(u("ci"), u("Punkt_map"), QString(), true, true);
    EXPECT_EQ(addPlace(5, u("МОСКВА")), DatasetError::KeyViolation);
}

TEST(Files, SaveAndLoadKeepRowsInFileOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u("Spravka_Map.cds"));
    Dataset ds;
    loadNames(ds, {{1, "в"}, {2, "а"}, {3, nullptr}});
    ds.setIndexFieldNames(u("Name"));
    ds.append(); // a pending changed row is posted by saving
    ds.fieldByName(u("Id"))->setAsInteger(4);
    ds.saveToFile(path);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.totalRecordCount(), 4); // the rows are still there after saving
    ds.locate(u("Id"), 2);
    ds.deleteRecord();
    // A second file is written after the delete; the first one keeps all four rows.
    ds.saveToFile(u("%1.2").arg(path));

    Dataset back;
    back.loadFromFile(path);
    EXPECT_EQ(column(back, "Id"), list({"1", "2", "3", "4"}));
    // Saved rows come back in file order, not in the Name order in force, and a null name reads
    // back as "".
    EXPECT_EQ(column(back, "Name"), list({"в", "а", "", ""}));
    back.loadFromFile(u("%1.2").arg(path));
    EXPECT_EQ(column(back, "Id"), list({"1", "3", "4"}));
}

// --------------------------------------------------------------------------- locate

TEST(Locate, FieldsOptionsAndConversion)
{
    Dataset ds;
    TablePacket p;
    p.fields = {def("Id", FieldType::Integer), def("Voditel", FieldType::String, 44), def("Date", FieldType::Date),
                def("Probeg", FieldType::Integer), def("Km", FieldType::Float)};
    p.rows = {{1, u("Петров П.П."), QDate(2008, 3, 1), 40, 12.5},
              {2, u("Иванов И.И."), QDate(2008, 3, 2), 7, 0.0},
              {3, u("Иванов И.И."), QDate(2008, 3, 3), 7, -3.25},
              {12, u("Сидоров"), QVariant(), QVariant(), QVariant()}};
    ds.loadFromPacket(p);
    Field *id = ds.fieldByName(u("Id"));

    struct Case {
        const char *fields;
        QVariantList values;
        int options;
        int found; // Id of the row found, 0 for none
    };
    // Search values are converted to the field's type: "12" and 12.0 match the Integer 12, "-3,25"
    // matches the Float, -0.0 matches 0.0, and "abc" simply finds nothing. A null search value
    // matches only a null.
    const Case cases[] = {
        {"Id", {u("12")}, 0, 12},
        {"id", {12.0}, 0, 12},
        {"Voditel", {u("Иванов И.И.")}, 0, 2},
        {"Voditel", {u("иванов и.и.")}, 0, 0},
        {"Voditel", {u("иванов и.и.")}, LocateCaseInsensitive, 2},
        {"Voditel", {u("Иван")}, LocatePartialKey, 2},
        {"Voditel", {u("иван")}, LocatePartialKey | LocateCaseInsensitive, 2},
        {"Voditel", {u("Иван")}, 0, 0},
        {"Voditel;Date", {u("Иванов И.И."), u("03.03.2008")}, 0, 3},
        {"Voditel;Date", {u("Иванов И.И."), QDate(2008, 3, 4)}, 0, 0},
        {"Date", {QVariant()}, 0, 12},
        {"Id", {u("abc")}, 0, 0},
        {"Probeg", {7}, 0, 2},
        {"Probeg;Km", {7, -3.25}, 0, 3},
        {"Probeg", {0}, 0, 0}, // a null number is no 0
        {"Km", {0}, 0, 2},
        {"Km", {u("-3,25")}, 0, 3},
        {"Km", {-0.0}, 0, 2},
        {"Probeg", {QVariant()}, 0, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        // Each search starts on row 1, so when nothing is found the cursor must still be on Id 1.
        ds.setRecNo(1);
        EXPECT_EQ(ds.locate(u(c.fields), c.values, c.options), c.found != 0);
        EXPECT_EQ(id->asInteger(), c.found ? c.found : 1); // not found: the cursor stays
    }
    EXPECT_EQ(errorCode([&] { ds.locate(u("Nope"), QVariant(1)); }), DatasetError::FieldNotFound);

    ds.setIndexFieldNames(u("Id"));
    ds.addIndex(u("d"), u("Id"), u("Id"));
    ds.setIndexName(u("d")); // searches in the current order
    EXPECT_TRUE(ds.locate(u("Voditel"), QVariant(u("Иванов И.И."))));
    // In descending Id order the first row with that driver is Id 3.
    EXPECT_EQ(id->asInteger(), 3);

    ds.setFilter(u("Id<>3"));
    ds.setFiltered(true);
    ds.first();
    EXPECT_EQ(ds.lookup(u("Id"), {3}, u("Voditel")), QVariant(u("Иванов И.И."))); // hidden rows too
    // Several result fields come back as a QVariantList.
    EXPECT_EQ(ds.lookup(u("Voditel"), {u("Сидоров")}, u("Id;Voditel")), QVariant(QVariantList{12, u("Сидоров")}));
    EXPECT_FALSE(ds.lookup(u("Id"), {99}, u("Voditel")).isValid());
    // With Id 3 filtered out, first() in descending order lands on Id 12, and the lookups leave it
    // there.
    EXPECT_EQ(id->asInteger(), 12); // lookup does not move
}

// --------------------------------------------------------------------------- master-detail

class MasterDetail : public ::testing::Test {
protected:
    void SetUp() override
    {
        TablePacket m;
        m.fields = {def("Poradk_N", FieldType::Integer), def("N_Car_List", FieldType::Integer)};
        m.rows = {{1, 101}, {2, 102}, {3, 103}};
        journal.loadFromPacket(m);
        TablePacket t;
        t.fields = {def("Poradk_N", FieldType::Integer), def("Key_Rez", FieldType::Integer),
                    def("Mesto", FieldType::String, 100)};
        t.rows = {{2, 2, u("b2")}, {1, 1, u("a1")}, {2, 1, u("b1")}, {3, 1, u("c1")}, {1, 2, u("a2")}};
        tasks.loadFromPacket(t);
        // Fuel has rows for waybills 1 and 3 only.
        fuel.loadFromPacket({{def("Poradk_N", FieldType::Integer)}, {{1}, {3}}});
        // Each detail then shows only the rows whose Poradk_N equals the Poradk_N of the journal's
        // current row.
        tasks.setMasterSource(&dsJournal, u("Poradk_N"), u("Poradk_N"));
        fuel.setMasterSource(&dsJournal, u("Poradk_N"), u("Poradk_N"));
    }
    Dataset journal{u("clPutevki")};
    DataSource dsJournal{u("dsPutevki"), &journal};
    Dataset tasks{u("clRez_Car")};
    Dataset fuel{u("clFuel_Benzin")};
};

TEST_F(MasterDetail, DetailFollowsTheMasterRow)
{
    // Details are listed in the order they were linked.
    EXPECT_EQ(journal.detailDatasets(), (QList<Dataset *>{&tasks, &fuel}));
    EXPECT_EQ(column(tasks, "Mesto"), list({"a1", "a2"}));
    journal.next();
    EXPECT_EQ(column(tasks, "Mesto"), list({"b2", "b1"})); // file order within the waybill
    tasks.setIndexFieldNames(u("Key_Rez"));
    EXPECT_EQ(column(tasks, "Mesto"), list({"b1", "b2"}));
    // Waybill 2 has no fuel rows.
    EXPECT_EQ(fuel.recordCount(), 0);
    journal.last();
    EXPECT_EQ(column(tasks, "Mesto"), list({"c1"}));
    EXPECT_EQ(fuel.recordCount(), 1);

    journal.setFilter(u("Poradk_N=99"));
    journal.setFiltered(true); // no master row: the details show nothing
    EXPECT_EQ(tasks.recordCount(), 0);
    EXPECT_TRUE(tasks.eof());
    journal.setFiltered(false); // no row was current: the first one is
    EXPECT_EQ(column(tasks, "Mesto"), list({"a1", "a2"}));
}

// A walk over the journal reading only the fuel rows: the tasks (and a table below them)
// follow only when used or when the walk ends; no table tells its controls anything until
// then, and then once.
TEST_F(MasterDetail, AWalkSyncsOnlyTheDetailsItReadsAndRefreshesOnceAtTheEnd)
{
    Dataset places{u("places")};
    places.loadFromPacket({{def("Key_Rez", FieldType::Integer), def("Punkt", FieldType::String, 20)},
                           {{1, u("first")}, {2, u("second")}}});
    DataSource dsTasks{u("dsRez"), &tasks};
    // The links form a chain: journal, then tasks by Poradk_N, then places by the Key_Rez of the
    // current task.
    places.setMasterSource(&dsTasks, u("Key_Rez"), u("Key_Rez"));
    journal.setRecNo(2);
    // The walk starts on waybill 2, with b1 (Key_Rez 1) as the current task.
    tasks.last(); // b1

    std::map<std::string, int> scrolls, refreshes;
    QObject counting; // goes first, with the connections to the counts
    for (Dataset *ds : {&journal, &tasks, &fuel, &places}) {
        const std::string name = ds->name().toStdString();
        QObject::connect(ds, &Dataset::afterScroll, &counting, [&scrolls, name] { ++scrolls[name]; });
        QObject::connect(ds, &Dataset::contentReset, &counting, [&refreshes, name] { ++refreshes[name]; });
        QObject::connect(ds, &Dataset::currentChanged, &counting, [&refreshes, name] { ++refreshes[name]; });
    }

    // Between beginWalk and endWalk, a detail catches up with the master only when it is read, and
    // no dataset emits its refresh signals.
    journal.beginWalk();
    QStringList fuelSeen;
    for (journal.first(); !journal.eof(); journal.next())
        fuelSeen << QString::number(fuel.recordCount());
    EXPECT_EQ(fuelSeen, list({"1", "0", "1"})); // the read detail is on the walked row
    // Tasks and places were never read during the walk, so they did not scroll.
    EXPECT_EQ(scrolls["clRez_Car"], 0);
    EXPECT_EQ(scrolls["places"], 0);
    EXPECT_GT(scrolls["clFuel_Benzin"], 0);
    EXPECT_TRUE(refreshes.empty());

    journal.setRecNo(2);
    // Reading places makes tasks follow waybill 2 first; its first row b2 has Key_Rez 2, which
    // gives "second". Tasks scrolled exactly once.
    EXPECT_EQ(places.fieldByName(u("Punkt"))->asString(), u("second")); // caught up through the tasks
    EXPECT_EQ(tasks.fieldByName(u("Mesto"))->asString(), u("b2"));
    EXPECT_EQ(scrolls["clRez_Car"], 1);
    journal.last();
    // Ending the walk brings every detail onto the master's last row. It refreshes each detail
    // once for its content and once for its current row, and the master once for its row.
    journal.endWalk();

    EXPECT_EQ(column(tasks, "Mesto"), list({"c1"})); // every detail on the master's row
    EXPECT_EQ(places.fieldByName(u("Punkt"))->asString(), u("first"));
    EXPECT_EQ(fuel.recordCount(), 1);
    EXPECT_EQ(refreshes["clPutevki"], 1); // its current row
    for (const char *name : {"clRez_Car", "clFuel_Benzin", "places"})
        EXPECT_EQ(refreshes[name], 2) << name; // their content and current row
    EXPECT_FALSE(tasks.controlsDisabled());
    journal.first();
    EXPECT_EQ(column(tasks, "Mesto"), list({"a1", "a2"})); // following as before
}

TEST_F(MasterDetail, NewDetailRowCarriesTheMasterKey)
{
    journal.setRecNo(2);
    tasks.append();
    // A row appended to a detail starts with the master's key in the linked field.
    EXPECT_EQ(tasks.fieldByName(u("Poradk_N"))->asInteger(), 2);
    tasks.fieldByName(u("Key_Rez"))->setAsInteger(3);
    tasks.fieldByName(u("Mesto"))->setAsString(u("b3"));
    tasks.post();
    // In the default order the new row shows last within its waybill.
    EXPECT_EQ(column(tasks, "Mesto"), list({"b2", "b1", "b3"}));
    journal.first(); // the new row is hidden with its waybill ...
    EXPECT_EQ(column(tasks, "Mesto"), list({"a1", "a2"}));
    const TablePacket p = tasks.toPacket(); // ... and still saved
    ASSERT_EQ(p.rows.size(), 6u);
    EXPECT_EQ(p.rows.back()[0], QVariant(2));
    EXPECT_EQ(p.rows.back()[2], QVariant(u("b3")));
}

TEST_F(MasterDetail, PendingDetailRowIsPostedWhenTheMasterMoves)
{
    tasks.append();
    tasks.fieldByName(u("Mesto"))->setAsString(u("a3"));
    // Moving the master posts the detail's pending row before the group changes.
    journal.next();
    EXPECT_EQ(tasks.state(), DatasetState::Browse);
    journal.first();
    EXPECT_EQ(column(tasks, "Mesto"), list({"a1", "a2", "a3"}));
}

TEST_F(MasterDetail, FollowsKeyChangesAndReloads)
{
    journal.edit();
    journal.fieldByName(u("Poradk_N"))->setAsInteger(3);
    journal.post();
    // Posting a changed master key re-selects the detail group.
    EXPECT_EQ(column(tasks, "Mesto"), list({"c1"}));
    // A reload of the master reselects too, here for its one row, waybill 2.
    journal.loadFromPacket({journal.storedFieldDefs(), {{2, 1}}});
    EXPECT_EQ(column(tasks, "Mesto"), list({"b2", "b1"}));
    journal.close();
    // A closed master leaves its details showing nothing.
    EXPECT_EQ(tasks.recordCount(), 0);
    tasks.setMasterSource(nullptr, QString(), QString());
    // Unlinking shows all five rows and removes tasks from the master's detail list.
    EXPECT_EQ(tasks.recordCount(), 5);
    EXPECT_EQ(journal.detailDatasets(), QList<Dataset *>{&fuel});
}

TEST_F(MasterDetail, FollowsTheMasterFieldsToTheirNewPlaces)
{
    // The fields swap places; the link follows them by name, not by position.
    journal.loadFromPacket({{def("N_Car_List", FieldType::Integer), def("Poradk_N", FieldType::Integer)},
                            {{103, 3}, {101, 1}}});
    EXPECT_EQ(column(tasks, "Mesto"), list({"c1"}));
    journal.next();
    EXPECT_EQ(column(tasks, "Mesto"), list({"a1", "a2"}));
}

TEST_F(MasterDetail, GroupsStayRightThroughEditsAndDeletes)
{
    journal.setRecNo(2);
    tasks.first();
    tasks.edit();
    tasks.fieldByName(u("Poradk_N"))->setAsInteger(1); // moves the task to waybill 1
    tasks.post();
    // Moving the task to waybill 1 removes it from waybill 2's group, so only b1 stays.
    EXPECT_EQ(column(tasks, "Mesto"), list({"b1"}));
    tasks.deleteRecord();
    EXPECT_EQ(tasks.recordCount(), 0);
    journal.first();
    // b2 leads waybill 1's group because it comes first in the file.
    EXPECT_EQ(column(tasks, "Mesto"), list({"b2", "a1", "a2"}));
    EXPECT_EQ(tasks.totalRecordCount(), 4);
}

// Whichever way the master is walked (on, back, jumps, past waybills without rows, with a
// text key as with a number), in a walk or not, a detail shows exactly the rows of the
// master's key, in the detail's order.
// Masters below, inside and above the details' keys, details with null keys, rows added
// while the groups are in use, and keys too far apart for a table by value.
TEST(MasterDetailGroups, EveryMasterRowFindsExactlyItsRows)
{
    std::mt19937 random(24);
    for (int kind : {0, 1, 2}) { // integer keys, text keys, integer keys far apart
        const bool textKey = kind == 1;
        const FieldType type = textKey ? FieldType::String : FieldType::Integer;
        auto key = [&](int k) {
            // Keys k+10 from 5 to 54, padded to three digits, make text order match numeric order.
            if (textKey)
                return QVariant(QStringLiteral("k%1").arg(k + 10, 3, 10, QLatin1Char('0')));
            return QVariant(kind == 2 ? k * 100000 : k);
        };
        // Masters hold keys -5 to 44 while details draw keys from -2 to 42, so some masters lie
        // below the detail keys, some inside and some above.
        constexpr int kFirst = -5;
        constexpr int kMasters = 50;
        TablePacket m;
        m.fields = {def("Key", type, 10)};
        for (int k = kFirst; k < kFirst + kMasters; ++k)
            m.rows.push_back({key(k)});
        TablePacket d;
        d.fields = {def("Key", type, 10), def("N", FieldType::Integer)};
        std::uniform_int_distribution<int> anyKey(-2, 42);
        for (int n = 0; n < 120; ++n)
            d.rows.push_back({n % 17 == 5 ? QVariant() : key(anyKey(random)), n});
        Dataset master(u("master"));
        master.loadFromPacket(m);
        DataSource source(u("ds"), &master);
        Dataset detail(u("detail"));
        detail.loadFromPacket(d);
        // N grows in file order, so ordering by N gives the same sequence as scanning the packet.
        detail.setIndexFieldNames(u("N"));
        detail.setMasterSource(&source, u("Key"), u("Key"));

        // Visits go forward, then backward, then to 80 random rows.
        std::vector<int> visits;
        for (int k = 0; k < kMasters; ++k)
            visits.push_back(k);
        for (int k = kMasters - 1; k >= 0; --k)
            visits.push_back(k);
        std::uniform_int_distribution<int> anyRow(0, kMasters - 1);
        for (int i = 0; i < 80; ++i)
            visits.push_back(anyRow(random));
        const auto check = [&](bool walk) {
            if (walk)
                master.beginWalk();
            for (int row : visits) {
                master.setRecNo(row + 1);
                // Expected rows are taken straight from the packet, where a null key never
                // matches.
                QStringList expected;
                for (const auto &r : d.rows)
                    if (!r[0].isNull() && r[0] == key(kFirst + row))
                        expected << r[1].toString();
                ASSERT_EQ(column(detail, "N"), expected) << kind << walk << row;
            }
            if (walk)
                master.endWalk();
        };
        check(false);
        check(true);
        for (int row : {0, 7, 30, kMasters - 1}) { // outside the keys, inside, at the end
            master.setRecNo(row + 1);
            // The appended row takes the master's key, and the packet copy is given the same row,
            // so later checks expect it too.
            detail.append();
            detail.fieldByName(u("N"))->setAsInteger(1000 + row);
            detail.post();
            d.rows.push_back({key(kFirst + row), 1000 + row});
            QStringList expected; // the group as it stands, the master unmoved
            for (const auto &r : d.rows)
                if (!r[0].isNull() && r[0] == key(kFirst + row))
                    expected << r[1].toString();
            ASSERT_EQ(column(detail, "N"), expected) << kind << row;
        }
        check(false);
        check(true);
    }
}

// --------------------------------------------------------------------------- lookup fields

TEST(LookupFields, TimeLookedUpInTheTimeTable)
{
    Dataset times(u("clTime"));
    times.loadFromPacket({{def("Spr_Time", FieldType::String, 5)}, {{u("08:00")}, {u("09:00")}}});
    Dataset tasks(u("clRez_Car"));
    tasks.loadFromPacket({{def("Time_prib", FieldType::String, 5)}, {{u("08:00")}, {u("07:13")}, {QVariant()}}});
    // Time_prib_Look takes Time_prib, finds the clTime row whose Spr_Time equals it, and returns
    // that row's Spr_Time.
    tasks.addLookupField(u("Time_prib_Look"), FieldType::String, 5, u("Time_prib"), &times, u("Spr_Time"),
                         u("Spr_Time"));
    Field *look = tasks.fieldByName(u("time_prib_look"));
    ASSERT_TRUE(look->isLookup());
    // "07:13" has no match yet and the third row's key is null, so both lookups are empty.
    EXPECT_EQ(column(tasks, "Time_prib_Look"), list({"08:00", "", ""}));
    tasks.setRecNo(2);
    EXPECT_TRUE(look->isNull());
    EXPECT_EQ(tasks.fieldByName(u("Time_prib"))->asString(), u("07:13")); // stored value unchanged
    EXPECT_EQ(tasks.toPacket().fields.size(), 1); // not stored

    times.append();
    times.field(0)->setAsString(u("07:13"));
    times.post();
    // A row added to the times table is used by the next lookup.
    EXPECT_EQ(look->asString(), u("07:13"));

    tasks.edit(); // the lookup follows the edited key
    tasks.field(0)->setAsString(u("09:00"));
    // During edit the lookup is computed from the key just written.
    EXPECT_EQ(look->asString(), u("09:00"));
    look->setAsString(u("08:00")); // writing the lookup sets the key
    EXPECT_EQ(tasks.field(0)->asString(), u("08:00"));
    tasks.post();

    tasks.setIndexFieldNames(u("Time_prib_Look"));
    // Ordered by the lookup, the null row comes first; the second row now holds "08:00" from the
    // lookup write.
    EXPECT_EQ(column(tasks, "Time_prib"), list({"", "08:00", "08:00"}));
    tasks.setFilter(u("Time_prib_Look='08:00'"));
    tasks.setFiltered(true);
    // A filter can test a lookup field as well.
    EXPECT_EQ(tasks.recordCount(), 2);
}

// A refresh of an order on lookup values that fails half-way (a detail cannot post its
// pending row) does not keep the table from following later changes.
TEST(LookupFields, OrderFollowsTheLookupTableAfterAFailedRefresh)
{
    Dataset drivers(u("clVoditeli"));
    loadNames(drivers, {{1, "Б"}, {2, "А"}});
    Dataset cars(u("clCars"));
    cars.loadFromPacket({{def("Car", FieldType::Integer), def("Vod", FieldType::Integer)}, {{10, 1}, {20, 2}}});
    // Each car's driver name is looked up from drivers by Vod.
    cars.addLookupField(u("Voditel"), FieldType::String, 20, u("Vod"), &drivers, u("Id"), u("Name"));
    // Ordered by driver name, car 20 ("А") comes before car 10 ("Б").
    cars.setIndexFieldNames(u("Voditel"));
    cars.first(); // car 20, driver "А"
    DataSource dsCars(u("dsCars"), &cars);
    Dataset trips(u("clTrips"));
    trips.loadFromPacket({{def("Voditel", FieldType::String, 20), def("N", FieldType::Integer)}, {{u("А"), 1}}});
    trips.addIndex(u("Ind_N"), u("N"), QString(), false, true);
    // Trips follow the cars by the Voditel text of the current car.
    trips.setMasterSource(&dsCars, u("Voditel"), u("Voditel"));
    EXPECT_EQ(column(cars, "Car"), list({"20", "10"}));
    trips.append();
    trips.fieldByName(u("N"))->setAsInteger(1); // a duplicate, posted when the master row changes

    // Renaming a driver refreshes the cars' order. Moving the current car makes trips post its
    // pending duplicate, which raises KeyViolation.
    const auto rename = [&](int recNo, const char *name) {
        drivers.setRecNo(recNo);
        drivers.edit();
        drivers.fieldByName(u("Name"))->setAsString(u(name));
        return errorCode([&] { drivers.post(); });
    };
    EXPECT_EQ(rename(2, "Я"), DatasetError::KeyViolation);
    // The refresh fails part of the way through, yet the cars are already re-sorted: with "Я"
    // after "Б", car 10 comes first.
    EXPECT_EQ(column(cars, "Car"), list({"10", "20"}));
    trips.cancel();
    // With the pending trip dropped, renaming back succeeds, and the order again follows the
    // names.
    EXPECT_EQ(rename(2, "А"), -1);
    EXPECT_EQ(column(cars, "Car"), list({"20", "10"}));
}

// --------------------------------------------------------------------------- notifications

// Follows the signals as a Qt model would and keeps its own copy of the visible rows.
class ShadowModel {
public:
    // Each signal is applied to the copy incrementally, so the copy can only equal the table if
    // every change was reported at the right position.
    ShadowModel(Dataset &ds, int field) : m_ds(ds), m_field(field)
    {
        QObject::connect(&ds, &Dataset::contentReset, [this] {
            ++resets;
            reload();
        });
        QObject::connect(&ds, &Dataset::rowsInserted, [this](int pos, int n) {
            // rowsInserted comes after the rows are visible: the old count plus n must equal
            // recordCount.
            ASSERT_EQ(int(m_rows.size()) + n, m_ds.recordCount());
            for (int i = 0; i < n; ++i)
                m_rows.insert(m_rows.begin() + pos + i, m_ds.valueAt(pos + i, m_field).toString());
        });
        QObject::connect(&ds, &Dataset::rowsRemoved, [this](int pos, int n) {
            // rowsRemoved likewise comes after the rows are gone.
            ASSERT_EQ(int(m_rows.size()) - n, m_ds.recordCount());
            m_rows.erase(m_rows.begin() + pos, m_rows.begin() + pos + n);
        });
        QObject::connect(&ds, &Dataset::rowChanged, [this](int pos) {
            ASSERT_EQ(int(m_rows.size()), m_ds.recordCount());
            m_rows[size_t(pos)] = m_ds.valueAt(pos, m_field).toString();
        });
        QObject::connect(&ds, &Dataset::currentChanged, [this](int pos) { current = pos; });
        // The current position is read once at the start; after that it changes only through
        // currentChanged.
        current = ds.currentPosition();
        reload();
    }
    void reload()
    {
        m_rows.clear();
        for (int i = 0; i < m_ds.recordCount(); ++i)
            m_rows.push_back(m_ds.valueAt(i, m_field).toString());
    }
    QStringList rows() const { return QStringList(m_rows.begin(), m_rows.end()); }

    int resets = 0;
    int current = -1;

private:
    Dataset &m_ds;
    int m_field;
    std::vector<QString> m_rows;
};

// Random edits in a sorted table, unfiltered and filtered: the model stays equal to
// the table, without a reset.
TEST(Notifications, ModelFollowsWithoutResets)
{
    // Runs once without a filter and once with a filter that hides "в" and "д", so rows can enter
    // and leave the view as they change.
    for (const char *filter : {"", "Name<>'в' and Name<>'д'"}) {
        SCOPED_TRACE(filter);
        Dataset ds;
        loadNames(ds, {{1, "г"}, {2, "а"}, {3, "е"}, {4, "в"}});
        ds.setIndexFieldNames(u("Name"));
        ds.setFilter(u(filter));
        ds.setFiltered(true);
        ShadowModel model(ds, 1);
        Field *name = ds.fieldByName(u("Name"));
        std::mt19937 rng(7);
        const char *letters[] = {"а", "б", "в", "г", "д", "е", "ж", "з"};
        for (int step = 0; step < 400; ++step) {
            switch (rng() % 6) {
            case 0:
                ds.append();
                name->setAsString(u(letters[rng() % 8]));
                break;
            case 1:
                if (!ds.isEmpty()) {
                    ds.insert();
                    name->setAsString(u(letters[rng() % 8]));
                    if (rng() % 3 == 0)
                        ds.cancel();
                }
                break;
            case 2:
                if (!ds.isEmpty()) {
                    ds.edit();
                    name->setAsString(u(letters[rng() % 8]));
                }
                break;
            case 3:
                // checkBrowseMode posts a pending row or drops an untouched one.
                ds.checkBrowseMode();
                break;
            case 4:
                if (!ds.isEmpty())
                    ds.deleteRecord();
                break;
            default:
                ds.setRecNo(int(rng() % 5) + 1);
                break;
            }
            // After each step, the copy must equal the visible column and the current position
            // must agree.
            ASSERT_EQ(model.rows(), column(ds, "Name")) << "step " << step;
            ASSERT_EQ(model.current, ds.currentPosition()) << "step " << step;
        }
        EXPECT_EQ(model.resets, 0);
        // More rows were added than removed, so the walk really changed the table.
        EXPECT_GT(ds.totalRecordCount(), 10);
    }
}

TEST(Notifications, EventsAndBatching)
{
    Dataset ds;
    loadNames(ds, {{1, "a"}});
    std::vector<std::string> events;
    const auto note = [&](const char *what) { return [&events, what] { events.push_back(what); }; };
    QObject::connect(&ds, &Dataset::afterInsert, note("afterInsert"));
    QObject::connect(&ds, &Dataset::beforePost, note("beforePost"));
    QObject::connect(&ds, &Dataset::afterPost, note("afterPost"));
    QObject::connect(&ds, &Dataset::afterDelete, note("afterDelete"));
    QObject::connect(&ds, &Dataset::afterScroll, note("afterScroll"));
    QObject::connect(&ds, &Dataset::contentReset, note("reset"));
    QObject::connect(&ds, &Dataset::rowsInserted, note("rowsInserted"));
    QObject::connect(&ds, &Dataset::fieldChanged, note("fieldChanged"));
    QObject::connect(&ds, &Dataset::stateChanged, note("state"));

    ds.append();
    ds.fieldByName(u("Id"))->setAsInteger(2);
    ds.post();
    ds.deleteRecord();
    // Order of events: append reports the inserted row before the state change, scrolls, then
    // signals afterInsert; post sends beforePost, changes state, then afterPost; delete scrolls
    // before afterDelete.
    EXPECT_EQ(events, (std::vector<std::string>{"rowsInserted", "state", "afterScroll", "afterInsert",
                                                "fieldChanged", "beforePost", "state", "afterPost",
                                                "afterScroll", "afterDelete"}));

    events.clear();
    ds.disableControls();
    ds.disableControls();
    ds.append();
    ds.fieldByName(u("Id"))->setAsInteger(3);
    ds.post();
    ds.setIndexFieldNames(u("Name"));
    ds.enableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    ds.enableControls();
    EXPECT_FALSE(ds.controlsDisabled());
    // While disabled, afterScroll, afterInsert, beforePost and afterPost still fire. Row, field
    // and state signals are held back, and the final enable sends a single reset instead.
    EXPECT_EQ(events, (std::vector<std::string>{"afterScroll", "afterInsert", "beforePost", "afterPost", "reset"}));
}

// --------------------------------------------------------------------------- changes

TEST(ChangeCount, GrowsOnPostDeleteEmptyAndLoadOnly)
{
    Dataset ds(u("t"));
    loadNames(ds, {{1, "a"}, {2, "b"}});
    // The counter starts above zero because the load itself counts.
    quint64 seen = ds.changeCount();
    EXPECT_GT(seen, 0u); // the load counts
    // Reports whether the count grew since the last call, then remembers the new count.
    const auto grew = [&] {
        const bool g = ds.changeCount() > seen;
        seen = ds.changeCount();
        return g;
    };

    // Moving, ordering, filtering and abandoned edits change nothing.
    ds.last();
    ds.setIndexFieldNames(u("Name"));
    ds.setFilter(u("Id=1"));
    ds.setFiltered(true);
    ds.setFiltered(false);
    ds.edit();
    ds.cancel();
    ds.append();
    ds.checkBrowseMode(); // nothing typed: abandoned
    QTemporaryDir dir;
    ds.saveToFile(dir.filePath(u("t.cds")));
    // Saving to a file does not count either.
    EXPECT_FALSE(grew());

    ds.edit();
    ds.fieldByName(u("Name"))->setAsString(u("c"));
    ds.post();
    EXPECT_TRUE(grew());
    ds.append();
    ds.fieldByName(u("Id"))->setAsInteger(3);
    ds.post();
    EXPECT_TRUE(grew());
    ds.deleteRecord();
    EXPECT_TRUE(grew());
    // Emptying the table counts, and so does a later load, even of no rows.
    ds.emptyDataSet();
    EXPECT_TRUE(grew());
    loadNames(ds, {});
    EXPECT_TRUE(grew());
}

} // namespace
