/*
 * Tests the dataset filter: how filter text is parsed into a row test, how it behaves on a small
 * journal table, how malformed text is refused, and how the filter switch, the filter text and
 * posted edits interact. The fixture loads seven rows with nulls spread over several columns and
 * turns filtering on, so each setFilter call narrows the visible rows at once. Results are read
 * back as the first column's values in order. A randomized test feeds token soup and random
 * characters, requiring every input to be either accepted or refused with BadFilter.
 */
#include "platform/dataset/dataset.h"
#include "platform/dataset/filterexpr.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;

namespace {

// Builds QString from UTF-8 literals so the Cyrillic test text keeps its characters.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

FieldDef def(const char *name, FieldType type, int size = 0)
{
    return FieldDef{u(name), type, size};
}

// Reads column 0 (Poradk_N in the fixture) of each visible record in order; with filtering on,
// recordCount counts only matching rows, so this lists the keys that pass.
std::vector<int> keys(const Dataset &ds)
{
    std::vector<int> out;
    for (int i = 0; i < ds.recordCount(); ++i)
        out.push_back(ds.valueAt(i, 0).toInt());
    return out;
}

class JournalFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row values follow field order; a default QVariant marks a null cell.
        TablePacket p;
        p.fields = {def("Poradk_N", FieldType::Integer), def("N_Car_List", FieldType::Integer),
                    def("Date_Car_List", FieldType::Date),  def("Gos_N", FieldType::String, 20),
                    def("Voditel", FieldType::String, 44),  def("kod_zakaz", FieldType::Integer),
                    def("Tarif", FieldType::Float),         def("popravka", FieldType::Boolean)};
        const QVariant null;
        // Each row puts its null in a different column, so every comparison case can show a null
        // row dropping out; keys skip from 36 to 40 so range filters show the gap.
        p.rows = {
            {32, 50, QDate(2008, 2, 29), u("А123ВС"), u("Иванов И.И."), 5, 1.5, true},
            {33, 57, QDate(2008, 3, 1), u("А123ВС"), u("Петров П.П."), 7, null, false},
            {34, 58, QDate(2008, 3, 3), u("В777ОР"), u("О'Нил"), 5, 2.25, null},
            {35, 59, QDate(2008, 3, 7), u("а123вс"), u("Иванов И.И."), null, 10.0, false},
            {36, 60, QDate(2008, 3, 8), null, null, 5, 0.0, true},
            {40, 61, QDate(2008, 3, 12), u("А123ВС"), u("Иванов И.И."), 6, 3.0, false},
            {41, 62, null, u("В777ОР"), u("Сидоров"), 5, 1.0, false},
        };
        journal.loadFromPacket(p);
        // Filtering is on before any text is set, and an empty filter passes every row.
        journal.setFiltered(true);
    }
    Dataset journal{u("clPutevki")};
};

TEST_F(JournalFilter, AcceptedForms)
{
    struct Case {
        const char *text;
        std::vector<int> rows;
    };
    // Worked null example: "gos_n <> 'А123ВС'" drops 32, 33 and 40 as equal and 36 as null, but
    // "not (Gos_N = ...)" keeps 36, so a null comparison is false and NOT turns it true. For
    // "kod_zakaz > Tarif", 33 (null Tarif) and 35 (null kod_zakaz) fail, and all others pass, e.g.
    // 40 as 6 > 3.
    const Case cases[] = {
        {"[Gos_N]='А123ВС'", {32, 33, 40}},
        {"[N_Car_List]='57'", {33}},
        {"N_Car_List ='57'", {33}},
        {" Poradk_N>='33' and Poradk_N<='40'", {33, 34, 35, 36, 40}},
        {" Date_Car_List>='01.03.2008' and Date_Car_List<='07.03.2008'", {33, 34, 35}},
        {"Date_Car_List<='12.03.2008' and Gos_N ='А123ВС'", {32, 33, 40}},
        {"Gos_N ='А123ВС'", {32, 33, 40}},
        {"Voditel ='Иванов И.И.'", {32, 35, 40}},
        {"Kod_zakaz = '5'", {32, 34, 36, 41}},
        {"Voditel = 'О''Нил'", {34}},
        {"  ", {32, 33, 34, 35, 36, 40, 41}},
        // nulls never compare
        {"gos_n <> 'А123ВС'", {34, 35, 41}},
        {"not (Gos_N = 'А123ВС')", {34, 35, 36, 41}},
        // numbers with either separator, quoted or not
        {"Tarif > 1,5", {34, 35, 40}},
        {"Tarif >= 1.5", {32, 34, 35, 40}},
        {"Tarif = '2,25'", {34}},
        {"[Tarif]<-1", {}},
        {"popravka = True", {32, 36}},
        {"popravka='false'", {33, 35, 40, 41}},
        // keywords in any case, literal on the left, brackets, field against field
        {"(Gos_N='В777ОР' OR kod_zakaz=7) AND NOT Poradk_N=41", {33, 34}},
        {"'57' = N_Car_List", {33}},
        {"60 < N_Car_List", {40, 41}},
        {"kod_zakaz > Tarif", {32, 34, 36, 40, 41}}, // 33 has no tariff
        {"1 = 1", {32, 33, 34, 35, 36, 40, 41}},
        {"'a' = 'b'", {}},
        // texts compare exactly, in the order of indexes
        {"Gos_N = 'а123вс'", {35}},
        {"Gos_N < 'Б'", {32, 33, 35, 40}},
        // a Date field against a date-time literal compares as date-times
        {"Date_Car_List >= '07.03.2008 12:00'", {36, 40}},
        {"Date_Car_List = '07.03.2008 00:00'", {35}},
    };
    // Each case replaces the previous filter; SCOPED_TRACE tags any failure with its text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        journal.setFilter(u(c.text));
        EXPECT_EQ(keys(journal), c.rows);
    }
}

TEST_F(JournalFilter, DateTimeFieldAgainstDates)
{
    Dataset to(u("clTO"));
    TablePacket p;
    p.fields = {def("Poradk_N", FieldType::Integer), def("Date", FieldType::DateTime)};
    // A date literal against a DateTime field means that day's midnight, so row 3 (7 March 00:00)
    // passes "<= 07.03.2008", row 2 (15:30 that day) does not, and row 4 (29 Feb 23:59) is before
    // the range.
    p.rows = {{1, QDateTime(QDate(2008, 3, 1), QTime(0, 0))},
              {2, QDateTime(QDate(2008, 3, 7), QTime(15, 30))},
              {3, QDateTime(QDate(2008, 3, 7), QTime(0, 0))},
              {4, QDateTime(QDate(2008, 2, 29), QTime(23, 59))}};
    to.loadFromPacket(p);
    to.setFiltered(true);
    to.setFilter(u("Date>='01.03.2008' and Date<='07.03.2008'"));
    EXPECT_EQ(keys(to), (std::vector<int>{1, 3})); // a date is its midnight
    // 15:30 is after 15:29:59, so only row 2 passes.
    to.setFilter(u("Date > '07.03.2008 15:29:59'"));
    EXPECT_EQ(keys(to), (std::vector<int>{2}));
}

TEST_F(JournalFilter, BadFiltersAreRefusedAndTheOldOneStays)
{
    // A valid filter is installed first, so each refusal can be checked against it: the text and
    // the visible rows must stay unchanged.
    journal.setFilter(u("kod_zakaz = 5"));
    const std::vector<int> before = keys(journal);
    struct Case {
        QString text;
        const char *problem; // part of the message
    };
    // Each case pairs bad text with a fragment its message must contain. The last two build 10000
    // levels of brackets or NOTs, which must be refused on nesting depth.
    const Case cases[] = {
        {u("Gos_N = "), "ожидалось имя поля или значение"},
        {u("Gos_N 'x'"), "ожидался знак сравнения"},
        {u("N_Car_List-1 > 1"), "ожидался знак сравнения"},
        {u("Gos_N == 'x'"), "ожидалось имя поля или значение"},
        {u("(Gos_N='x'"), "скобка"},
        {u("Gos_N='x') or (1=1"), "лишний текст"},
        {u("Gos_N='x"), "кавычка"},
        {u("[Gos_N='x'"), "квадратная скобка"},
        {u("Gos_N='x' and"), "выражение оборвано"},
        {u("Gos_N # 'x'"), "недопустимый символ «#»"},
        {u(")"), "ожидалось имя поля или значение"},
        {u("Xyz = 1"), "нет поля Xyz"},
        {u("[Gos N]='x'"), "нет поля Gos N"},
        {u("N_Car_List='abc'"), "значение 'abc' не подходит для поля N_Car_List"},
        {u("Date_Car_List>='32.13.2008'"), "не подходит для поля Date_Car_List"},
        {u("Date_Car_List > 5"), "не подходит"},
        {u("popravka = 'да'"), "не подходит"},
        {u("Gos_N = N_Car_List"), "нельзя сравнивать"},
        {QString(10000, QLatin1Char('(')) + u("Poradk_N=1") + QString(10000, QLatin1Char(')')), "вложенность"},
        {u("not ").repeated(10000) + u("Poradk_N=1"), "вложенность"},
    };
    for (const Case &c : cases) {
        // Trace text is cut to 40 characters because the nesting cases run to 20000.
        SCOPED_TRACE(c.text.left(40).toStdString());
        try {
            journal.setFilter(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const DatasetError &e) {
            EXPECT_EQ(e.code(), DatasetError::BadFilter);
            EXPECT_TRUE(e.message().startsWith(u("Ошибка в выражении фильтра «"))) << e.what();
            EXPECT_TRUE(e.message().contains(u(c.problem))) << e.what();
        }
        EXPECT_EQ(journal.filter(), u("kod_zakaz = 5"));
        EXPECT_EQ(keys(journal), before);
        // validateFilter must refuse the same text without installing it.
        EXPECT_THROW(journal.validateFilter(c.text), DatasetError);
    }
    // nesting within the limit is fine
    journal.setFilter(QString(90, QLatin1Char('(')) + u("Poradk_N=34") + QString(90, QLatin1Char(')')));
    EXPECT_EQ(keys(journal), std::vector<int>{34});
}

// A flat chain of 5001 ORs is long but not deep, so it must compile and evaluate; only the last
// term matches a row.
TEST_F(JournalFilter, LongChainsEvaluate)
{
    QStringList terms;
    for (int i = 0; i < 5000; ++i)
        terms << u("Poradk_N=%1").arg(1000 + i);
    terms << u("Poradk_N=36");
    journal.setFilter(terms.join(u(" or ")));
    EXPECT_EQ(keys(journal), std::vector<int>{36});
}

TEST_F(JournalFilter, SwitchAndTextAreSeparate)
{
    // Only 34 and 41 pass, so record number 2 of the filtered view is 41.
    journal.setFilter(u("Gos_N='В777ОР'"));
    journal.setRecNo(2);
    EXPECT_EQ(journal.fieldByName(u("Poradk_N"))->asInteger(), 41);
    // Switching the filter off keeps the current row and the stored text.
    journal.setFiltered(false);
    EXPECT_EQ(journal.recordCount(), 7);
    EXPECT_EQ(journal.fieldByName(u("Poradk_N"))->asInteger(), 41); // the row stays current
    EXPECT_EQ(journal.filter(), u("Gos_N='В777ОР'"));

    // With filtering off the text is stored without parsing; it is parsed by setFiltered(true),
    // which throws and leaves filtering off.
    journal.setFilter(u("nonsense ="));  // not in effect: not parsed yet
    EXPECT_EQ(journal.recordCount(), 7);
    EXPECT_THROW(journal.setFiltered(true), DatasetError);
    EXPECT_FALSE(journal.filtered());
    EXPECT_EQ(journal.recordCount(), 7);

    // Clearing the text lets filtering be switched on again, and then every row passes.
    journal.setFilter(QString());
    journal.setFiltered(true); // on with no text: every row
    EXPECT_EQ(journal.recordCount(), 7);
    journal.setFilter(u("Poradk_N>=40"));
    EXPECT_EQ(keys(journal), (std::vector<int>{40, 41}));
}

TEST_F(JournalFilter, RowsFollowTheFilterWhenPosted)
{
    // kod_zakaz=5 shows 32, 34, 36 and 41; first() selects 32.
    journal.setFilter(u("kod_zakaz=5"));
    journal.first();
    journal.edit();
    journal.fieldByName(u("kod_zakaz"))->setAsInteger(6); // leaves the filter
    // After the post, 32 no longer passes, leaves the view, and the cursor lands on 34.
    journal.post();
    EXPECT_EQ(keys(journal), (std::vector<int>{34, 36, 41}));
    EXPECT_EQ(journal.fieldByName(u("Poradk_N"))->asInteger(), 34);
    journal.append();
    journal.fieldByName(u("Poradk_N"))->setAsInteger(50);
    journal.fieldByName(u("kod_zakaz"))->setAsInteger(5);
    // The appended row 50 passes and appears in key order; totalRecordCount ignores the filter and
    // counts all 8 rows.
    journal.post();
    EXPECT_EQ(keys(journal), (std::vector<int>{34, 36, 41, 50}));
    EXPECT_EQ(journal.totalRecordCount(), 8);
}

// A fixed seed makes the random texts repeatable. Any exception other than DatasetError fails the
// test, and a DatasetError must carry BadFilter.
TEST(FilterRobustness, AnyInputCompilesOrIsRefused)
{
    Dataset ds;
    ds.loadFromPacket({{def("A", FieldType::Integer), def("B", FieldType::String, 10), def("C", FieldType::Date),
                        def("D", FieldType::DateTime)},
                       {{1, u("x"), QDate(2008, 1, 1), QVariant()}}});
    ds.setFiltered(true);
    const char *pieces[] = {"A", "b", "[c]", "[D]", "[", "]", "(", ")", "=", "<>", "<", ">", "<=", ">=", "and",
                            "OR", "not", "'", "''", "'x'", "'01.01.2008'", "'1,5'", "1.5", "-3", "+", ",", " ",
                            "\t", "é", "ё", "\xF0\x9F\x98\x80", "true", "#", "Q"};
    std::mt19937 rng(12345);
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        QString text;
        // Between 0 and 11 pieces, so the empty text is included.
        const int n = int(rng() % 12);
        for (int k = 0; k < n; ++k)
            text += u(pieces[rng() % std::size(pieces)]);
        try {
            ds.setFilter(text);
            ++accepted;
            EXPECT_LE(ds.recordCount(), 1);
        } catch (const DatasetError &e) {
            EXPECT_EQ(e.code(), DatasetError::BadFilter) << text.toStdString();
        }
    }
    // Ensures the generator produces enough valid filters for the accepting path to be exercised.
    EXPECT_GT(accepted, 100);
    for (int i = 0; i < 1000; ++i) {
        QString text;
        const int n = int(rng() % 40);
        for (int k = 0; k < n; ++k)
            text += QChar(char16_t(rng() % 0x500));
        try {
            // The resolver returns false for every name, so any field reference is unknown; only
            // compile is exercised.
            FilterExpr::compile(text, [](const QString &, FilterExpr::FieldRef *) { return false; });
        } catch (const DatasetError &e) {
            EXPECT_EQ(e.code(), DatasetError::BadFilter);
        }
    }
}

} // namespace
