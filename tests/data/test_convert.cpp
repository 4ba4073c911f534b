/*
 * Exercises two pieces: TCDS_Modify, which rebuilds a table with fields dropped and added, and
 * TConvert_Bases, which converts an older data set from a Tmp folder into the program's Base
 * folder. RestructureTest fills a two-row in-memory source, and each run builds a fresh target
 * from it and inspects that target as a packet. ConvertTest points the program folder at a
 * temporary directory and writes every built-in table, a few of them with distinctive rows. It
 * then writes an old set into Tmp and converts it. The setters must be called before Run,
 * SaveTarget or ConvertAll. ScriptedUi is given its button with press before the action and
 * records the last message box.
 */
#include "tests/data/olddata.h"

#include "data/convertbases.h"
#include "data/dm.h"
#include "data/restructure.h"
#include "data/tableschema.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/tablefile.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/errors.h"
#include "platform/system/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::FieldDef;
using platform::FieldType;
using platform::MessageButton;
using olddata::u;
using platform::testing::ScriptedUi;

// Keeps the declaration order, so comparing the result checks both which fields exist and where
// they stand.
QStringList names(const QList<FieldDef> &fields)
{
    QStringList out;
    for (const FieldDef &f : fields)
        out << f.name;
    return out;
}

// The list is taken by value and sorted, for checks where only the set of field names matters and
// not their order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// --- restructure ------------------------------------------------------------------------

class RestructureTest : public ::testing::Test {
protected:
    // Name_Firma sits between A and B, so the cases can show where kept, dropped and re-added
    // fields end up. The rows are (1, "x", 1.5) and (2, "", 2.5).
    void SetUp() override
    {
        source.setFieldDefs({{u("A"), FieldType::Integer, 0}, {u("Name_Firma"), FieldType::String, 50},
                             {u("B"), FieldType::Float, 0}});
        source.open();
        for (const auto &[a, name, b] : {std::tuple{1, "x", 1.5}, std::tuple{2, "", 2.5}}) {
            source.append();
            source.fieldByName(u("A"))->setValue(a);
            source.fieldByName(u("Name_Firma"))->setAsString(u(name));
            source.fieldByName(u("B"))->setValue(b);
            // Each row is posted before the loop appends the next one.
            source.post();
        }
    }
    // The lists are passed as pointers, so a null pointer and an empty list are separate cases.
    // The target is local, so every call starts from an empty dataset and returns only what this
    // run wrote.
    platform::TablePacket run(const QList<FieldDef> *drop, const QList<FieldDef> *add)
    {
        platform::Dataset target;
        data::TCDS_Modify modify;
        modify.setSourceTable(&source);
        modify.setTargetTable(&target);
        modify.setDropFields(drop);
        modify.setAddFields(add);
        modify.Run();
        return target.toPacket();
    }
    platform::Dataset source;
};

TEST_F(RestructureTest, FieldsAreDroppedByExactNameAddedAtTheEndAndValuesFollowTheirNames)
{
    const QList<FieldDef> dropName{{u("Name_Firma"), FieldType::String, 0}};
    const QList<FieldDef> dropOtherCase{{u("name_firma"), FieldType::String, 0}};
    const QList<FieldDef> dropA{{u("A"), FieldType::String, 0}};
    const QList<FieldDef> addC{{u("C"), FieldType::Integer, 0}};
    const QList<FieldDef> addAText{{u("A"), FieldType::String, 10}};
    const QList<FieldDef> none;
    // Each case gives the expected field order and first row. Dropping Name_Firma and adding C
    // leaves C null. The lowercase "name_firma" matches nothing, so only C is added. Dropping A
    // and re-adding it as a 10-wide String moves A last and turns 1 into "1". Empty lists and null
    // lists both copy all three fields unchanged.
    const struct {
        const char *name;
        const QList<FieldDef> *drop, *add;
        QStringList fields;
        QList<QVariant> firstRow;
    } cases[] = {
        {"drop and add", &dropName, &addC, {u("A"), u("B"), u("C")}, {1, 1.5, QVariant()}},
        {"other letter case drops nothing", &dropOtherCase, &addC, {u("A"), u("Name_Firma"), u("B"), u("C")},
         {1, u("x"), 1.5, QVariant()}},
        {"a changed type moves to the end", &dropA, &addAText, {u("Name_Firma"), u("B"), u("A")}, {u("x"), 1.5, u("1")}},
        {"empty lists copy by name", &none, &none, {u("A"), u("Name_Firma"), u("B")}, {1, u("x"), 1.5}},
        {"no lists copy by position", nullptr, nullptr, {u("A"), u("Name_Firma"), u("B")}, {1, u("x"), 1.5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::TablePacket p = run(c.drop, c.add);
        EXPECT_EQ(names(p.fields), c.fields);
        // Asserting the row count first stops the case before rows[0] is read from a short result.
        ASSERT_EQ(p.rows.size(), 2u);
        // The row is turned into a QList<QVariant> so it can be compared with the expected values
        // directly.
        EXPECT_EQ(QList<QVariant>(p.rows[0].begin(), p.rows[0].end()), c.firstRow);
    }
}

// Three failures must surface as exceptions from Run rather than be swallowed. Adding B while B is
// kept duplicates a name. Re-adding Name_Firma as Integer cannot convert "x". A closed source
// cannot be read.
TEST_F(RestructureTest, ErrorsReachTheCaller)
{
    const QList<FieldDef> addB{{u("B"), FieldType::Integer, 0}};
    EXPECT_THROW(run(nullptr, &addB), platform::DatasetError); // B twice

    const QList<FieldDef> dropName{{u("Name_Firma"), FieldType::String, 0}};
    const QList<FieldDef> addNameInt{{u("Name_Firma"), FieldType::Integer, 0}};
    EXPECT_THROW(run(&dropName, &addNameInt), platform::ConversionError); // "x" is no number

    // Closing the source makes even a valid drop list fail.
    source.close();
    EXPECT_THROW(run(&dropName, nullptr), platform::DatasetError);
}

// With no rows, the target still gets A, Name_Firma, B and C. A save with only a file name shows a
// message and does not throw. A save into a folder that does not exist shows a message and throws
// FileError.
TEST_F(RestructureTest, AnEmptySourceIsWrittenWithTheNewStructureAndSaveFailuresAreReported)
{
    QTemporaryDir dir;
    source.emptyDataSet();
    platform::Dataset target;
    const QList<FieldDef> addC{{u("C"), FieldType::Integer, 0}};
    data::TCDS_Modify modify;
    modify.setSourceTable(&source);
    modify.setTargetTable(&target);
    modify.setAddFields(&addC);
    modify.Run();

    {
        // The block limits this ScriptedUi to the first save, and a second one is made for the
        // last save.
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        modify.setFileName(u("T.cds"));
        modify.SaveTarget();
        EXPECT_EQ(ui.last().text, u("Результат конвертации не сохранен в файле по причине:\n"
                                    "Не указан путь, или имя файла: T.cds"));
    }
    // The folder ends in a slash and the file name is appended to it, which is why the file is
    // read back from dir/T.cds. The error text below shows the same joining.
    modify.setTargetFolder(dir.path() + u("/"));
    modify.SaveTarget();
    const platform::TablePacket written = platform::readTableFile(dir.filePath(u("T.cds")));
    EXPECT_EQ(names(written.fields), QStringList({u("A"), u("Name_Firma"), u("B"), u("C")}));
    EXPECT_TRUE(written.rows.empty());

    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    // The "missing" subfolder is never created, so writing into it must fail.
    modify.setTargetFolder(dir.filePath(u("missing/")));
    EXPECT_THROW(modify.SaveTarget(), platform::FileError);
    EXPECT_EQ(ui.last().text, u("Не удалось сохранить файл ") + dir.filePath(u("missing/T.cds")));
}

// --- conversion of older data sets --------------------------------------------------------

// A program folder whose Base holds the shipped tables with data of its own: a waybill
// with a petrol row and a task, a distance, a place.
class ConvertTest : public ::testing::Test {
protected:
    // Every built-in table goes into Base as shipped. The journal, Fuel_Benzin and Spravka_TO then
    // get one row each, and column 3 of LinkTable's first row gets 44.0, so a test can tell which
    // Base files a conversion replaced and which it kept.
    void SetUp() override
    {
        platform::setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(u("Base"));
        for (const data::TableSchema &t : data::builtInSchema())
            platform::writeTableFile(base(t.fileName), data::shippedTable(t));
        // Rewrites one file as its shipped table plus a single row built from field names and
        // values.
        const auto one = [&](const char *file, std::initializer_list<std::pair<const char *, QVariant>> values) {
            platform::TablePacket p = data::shippedTable(u(file));
            p.rows.push_back(olddata::row(p.fields, values));
            platform::writeTableFile(base(u(file)), p);
        };
        one("List_Cars.cds", {{"Poradk_N", 1}, {"N_Car_List", 900}});
        one("Fuel_Benzin.cds", {{"Poradk_N", 1}, {"Fuel_Vidano", 30.0}});
        one("Spravka_TO.cds", {{"Poradk_N", 1}, {"Gos_N", u("Х999ХХ")}});
        platform::TablePacket link = data::shippedTable(u("LinkTable.cds"));
        link.rows[0][3] = 44.0;
        platform::writeTableFile(base(u("LinkTable.cds")), link);
    }
    // Clears the program folder so a later test does not resolve paths into this deleted
    // directory.
    void TearDown() override { platform::setProgramFolder(QString()); }

    QString base(const QString &file) const { return dir.filePath(u("Base/") + file); }
    QString tmp() const { return dir.filePath(u("Tmp")); }
    platform::TablePacket table(const char *file) const { return platform::readTableFile(base(u(file))); }

    // Tmp is the source and Base the destination, both given with a trailing slash. The tests
    // compare FileCount after the run with the number they expect.
    int convert(const QString &tag)
    {
        data::TConvert_Bases converter;
        converter.setSourceFolder(tmp() + u("/"));
        converter.setDestFolder(dir.filePath(u("Base")) + u("/"));
        converter.ConvertAll(tag);
        return converter.FileCount();
    }

    QTemporaryDir dir;
    data::TOldDM oldDM;
};

// A full Б_5б set plus an unrelated readme.txt goes into Tmp. After conversion, Tmp holds only the
// readme, and the set's tables are in Base.
TEST_F(ConvertTest, A5bDataSetIsRestructuredFieldByFieldAndTheProgramLoadsIt)
{
    olddata::writeOldDataSet(tmp(), u("Б_5б"));
    {
        QFile note(tmp() + u("/readme.txt"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    }
    // Recorded before converting so the copied drivers table can be checked to keep its
    // modification time.
    const QDateTime driversDate = QFileInfo(tmp() + u("/Spravka_Voditeli.cds")).lastModified();
    EXPECT_EQ(convert(u("Б_5б")), 8);
    EXPECT_EQ(QDir(tmp()).entryList(QDir::Files), QStringList{u("readme.txt")});

    // The journal: the kept fields in their order, then the six added; no fuel columns.
    const platform::TablePacket journal = table("List_Cars.cds");
    QStringList expected = names(olddata::oldJournalFields(u("Б_5б")));
    for (const char *fuel : {"Doctor", "N_Fuel_list", "Fuel_Vidano", "Ostatok_Fuel_viezd", "Ostatok_Fuel_Vozvrat"})
        expected.removeOne(u(fuel));
    expected << u("kod_zakaz") << u("Seria_Car_List") << u("Poprav_kf") << u("Vid_Tarifa") << u("Tarif")
             << u("Taksirov");
    EXPECT_EQ(names(journal.fields), expected);
    // Same field names as the schema when order is ignored, even though the order above is the old
    // one plus the appended fields.
    EXPECT_EQ(sorted(names(journal.fields)), sorted(names(data::schemaFields(u("List_Cars.cds")))));
    ASSERT_EQ(journal.rows.size(), 3u);
    const platform::TablePacket source = olddata::oldJournal(u("Б_5б"), 3);
    for (size_t r = 0; r < 3; ++r)
        for (int f = 0; f < journal.fields.size(); ++f) {
            // Finds the old field with the same name. For a field that was added, the index is -1
            // and the expected value is null, so every value must follow its field name and not
            // its position.
            const int from = olddata::indexOf(source.fields, journal.fields[f].name);
            const QVariant want = from >= 0 ? source.rows[r][size_t(from)] : QVariant();
            EXPECT_EQ(journal.rows[r][size_t(f)], want) << journal.fields[f].name.toStdString() << " row " << r;
        }

    const platform::TablePacket cars = table("Spravka_Cars.cds");
    EXPECT_EQ(sorted(names(cars.fields)), sorted(names(data::schemaFields(u("Spravka_Cars.cds")))));
    EXPECT_EQ(cars.fields.mid(10, 1).first().name, u("Emkost_Baka"));
    // date_izgot must come out as a real date value, 1 June 2005, in the first car row.
    EXPECT_EQ(cars.rows[0][size_t(olddata::indexOf(cars.fields, u("date_izgot")))], QVariant(QDate(2005, 6, 1)));
    EXPECT_EQ(names(table("Rez_Work_Car.cds").fields), names(data::schemaFields(u("Rez_Work_Car.cds"))));
    const platform::TablePacket firms = table("Firma_client.cds");
    // The firms table gains kod_zakaz as an Integer field at the end, and the first row carries 7
    // in it.
    EXPECT_EQ(firms.fields.last(), (FieldDef{u("kod_zakaz"), FieldType::Integer, 0}));
    EXPECT_EQ(firms.rows[0].back(), QVariant(7));

    // Copied as they are, with their dates.
    EXPECT_EQ(table("Spravka_Voditeli.cds").rows.size(), 1u);
    // Allows a difference of up to one second between the times.
    EXPECT_LE(std::abs(QFileInfo(base(u("Spravka_Voditeli.cds"))).lastModified().secsTo(driversDate)), 1);
    // Not taken over, and not in the old set: the destination's files stay.
    EXPECT_EQ(table("Spravka_Time.cds").rows.size(), 288u);
    const platform::TablePacket link = table("LinkTable.cds");
    EXPECT_EQ(link.rows[0][3], QVariant(44.0));
    EXPECT_FALSE(link.rows[0][2].isValid());
    EXPECT_EQ(table("Fuel_Benzin.cds").rows.size(), 1u);
    EXPECT_EQ(table("Spravka_TO.cds").rows.size(), 1u);

    data::TDM dm;
    // The converted Base must load without any message box and show the three old waybills.
    EXPECT_TRUE(dm.LoadAll()); // an unexpected fatal box fails the test
    EXPECT_EQ(dm.clPutevki.recordCount(), 3);
}

TEST_F(ConvertTest, A6AndA61DataSetTakeTheirLists)
{
    olddata::writeOldDataSet(tmp(), u("Б_6"));
    EXPECT_EQ(convert(u("Б_6")), 8);
    QStringList journal = names(olddata::oldJournalFields(u("Б_6")));
    journal << u("Vid_Tarifa") << u("Tarif") << u("Taksirov");
    EXPECT_EQ(names(table("List_Cars.cds").fields), journal);
    EXPECT_EQ(table("Firma_client.cds").rows[0].back(), QVariant(7));
    EXPECT_EQ(table("Spravka_Time.cds").rows.size(), 288u);

    olddata::writeOldDataSet(tmp(), u("Б_6.1"));
    EXPECT_EQ(convert(u("Б_6.1")), 8);
    EXPECT_EQ(table("Spravka_Time.cds").rows.size(), 1u);       // replaced too
    EXPECT_EQ(table("LinkTable.cds").rows[0][2], QVariant(5.0)); // the set's own distances
    EXPECT_EQ(names(table("List_Cars.cds").fields), names(data::schemaFields(u("List_Cars.cds"))));
}

TEST_F(ConvertTest, NamesInOtherCaseAreTheSetsTablesAndFilesInSubFoldersAreNotConverted)
{
    QDir().mkpath(tmp() + u("/sub"));
    olddata::write(tmp() + u("/sub"), "List_Cars.cds", olddata::oldJournal(u("Б_5б"), 1));
    EXPECT_EQ(convert(u("Б_5б")), 0);
    EXPECT_TRUE(QFileInfo::exists(tmp() + u("/sub/List_Cars.cds")));

    olddata::write(tmp(), "LIST_CARS.CDS", olddata::oldJournal(u("Б_5б"), 1));
    olddata::write(tmp(), "linktable.cds", olddata::oldJournal(u("Б_5б"), 1));
    EXPECT_EQ(convert(u("Б_5б")), 2);
    EXPECT_EQ(sorted(names(table("List_Cars.cds").fields)), sorted(names(data::schemaFields(u("List_Cars.cds")))));
    EXPECT_EQ(table("LinkTable.cds").rows[0][3], QVariant(44.0)); // left aside
    EXPECT_EQ(QDir(dir.filePath(u("Base"))).entryList({u("*.cds")}, QDir::Files).size(), 16);
    EXPECT_EQ(convert(u("Б_7")), 0);

    // Two files of one table.
    olddata::write(tmp(), "List_Cars.cds", olddata::oldJournal(u("Б_6"), 1));
    olddata::write(tmp(), "list_cars.cds", olddata::oldJournal(u("Б_6"), 1));
    // Two files that differ only in letter case name one table, and the run throws instead of
    // choosing one.
    EXPECT_THROW(convert(u("Б_6")), platform::AppError);
}

// An unreadable journal aborts with FileError. It is left in Tmp, and Base keeps the one-row
// journal from SetUp. An unwritable destination also aborts, and its source file stays in Tmp.
TEST_F(ConvertTest, AFailedTableStopsTheRunAndLosesNothing)
{
    olddata::writeOldDataSet(tmp(), u("Б_5б"));
    {
        QFile damaged(tmp() + u("/List_Cars.cds"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a table");
    }
    EXPECT_THROW(convert(u("Б_5б")), platform::FileError);
    EXPECT_TRUE(QFileInfo::exists(tmp() + u("/List_Cars.cds")));
    EXPECT_EQ(table("List_Cars.cds").rows.size(), 1u); // the previous journal, whole

    // A destination that cannot be written: the source stays for the next try.
    QFile::remove(tmp() + u("/List_Cars.cds"));
    QFile::remove(base(u("Spravka_Voditeli.cds")));
    // A directory with the table's name takes its place in Base, so writing that table must fail.
    QDir().mkpath(base(u("Spravka_Voditeli.cds")));
    EXPECT_THROW(convert(u("Б_5б")), platform::FileError);
    EXPECT_TRUE(QFileInfo::exists(tmp() + u("/Spravka_Voditeli.cds")));
}

// With no destination, ConvertAll shows a message and returns. With a destination but no Tmp
// folder, it throws FileError. With an empty source folder, FindFirstTable returns the not-found
// text instead of a file name.
TEST_F(ConvertTest, MissingFoldersAreReported)
{
    data::TConvert_Bases converter;
    converter.setSourceFolder(tmp() + u("/"));
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        converter.ConvertAll(u("Б_6"));
        EXPECT_EQ(ui.last().text, u("Не указан путь к каталогу в который следует\nпомещать импортируемые файлы."));
    }
    converter.setDestFolder(dir.filePath(u("Base/")));
    EXPECT_THROW(converter.ConvertAll(u("Б_6")), platform::FileError); // no Tmp
    converter.setSourceFolder(QString());
    EXPECT_EQ(converter.FindFirstTable(), u("Файл не найден"));
}

} // namespace
