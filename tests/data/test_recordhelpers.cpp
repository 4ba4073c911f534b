/*
 * Tests the record helpers in data/recordhelpers.h against the tables of a data::TDM. TCDS_inc
 * adds a row keyed one past the largest key, TCDS_detail numbers detail rows within the current
 * waybill, and TCDS_copy adds numbered journal rows, copies a waybill with its details and deletes
 * it with them. TSort_and_Filter and T_FindAvto change a table's order and filter for a while and
 * put them back when restored. Each test fills tables through the fixtures helpers, runs one
 * helper after setting its data source and field names, then checks the current row, the row order
 * read by intColumn, the filter state and the index definitions. ScriptedUi answers each message
 * box with the button queued by press and records what was shown.
 */
#include "tests/data/fixtures.h"

#include "data/recordhelpers.h"
#include "platform/skin/testing/scriptedui.h"

#include <gtest/gtest.h>

using namespace fixtures;
using data::TCDS_copy;
using data::TCDS_detail;
using data::TCDS_inc;
using data::TSort_and_Filter;
using data::T_FindAvto;
using platform::MessageButton;
using platform::MessageKind;
using platform::MessageSource;
using platform::testing::ScriptedUi;

namespace {

// Each test gets a fresh set of tables and a skin; a helper shows a skinned box only when given
// both skin.message and skin.data.
struct Helpers : ::testing::Test {
    data::TDM dm;
    Skin skin;
};

// ---------------------------------------------------------------- numbering

TEST_F(Helpers, AddRecordNumbersLargestPlusOne)
{
    // Empty table gives 1; keys 1, 2, 7 give 7 + 1 = 8; a single 5 gives 6.
    struct Case { QList<int> keys; int expected; };
    const Case cases[] = {{{}, 1}, {{1, 2, 7}, 8}, {{5}, 6}};
    for (const Case &c : cases) {
        // The same tables serve every case, so the journal is emptied first.
        dm.clTO.emptyDataSet();
        for (int k : c.keys)
            addRow(dm.clTO, {{"Poradk_N", k}});
        TCDS_inc inc;
        inc.setDataSource(&dm.dsTO);
        // The name carries spaces around it and must still find Poradk_N, while a lower-case name
        // fails in CheckSetupMessages.
        inc.setKeyField(QStringLiteral(" Poradk_N "));
        inc.AddRecord();
        EXPECT_EQ(inc.NextKey(), c.expected);
        // The new row is posted, not left in insert state.
        EXPECT_EQ(dm.clTO.state(), platform::DatasetState::Browse);
        EXPECT_EQ(dm.clTO.fieldByName("Poradk_N")->asInteger(), c.expected) << "new row is current";
        EXPECT_EQ(dm.clTO.recordCount(), c.keys.size() + 1);
    }
}

// Key 9 is hidden by the filter, yet the next key is 10: the largest key is taken over every row,
// and the filter comes back with its text.
TEST_F(Helpers, AddRecordCountsFilteredRowsAndKeepsTheFilter)
{
    addRow(dm.clCars, {{"Poradk_N", 1}, {"Gos_N", "А1"}, {"Marka_car", "ВАЗ"}});
    addRow(dm.clCars, {{"Poradk_N", 9}, {"Gos_N", "Б2"}, {"Marka_car", "ГАЗ"}});
    dm.clCars.setFilter(QStringLiteral("Gos_N='А1'"));
    dm.clCars.setFiltered(true);
    TCDS_inc inc;
    inc.setDataSource(&dm.dsCars);
    inc.setKeyField(QStringLiteral("Poradk_N"));
    inc.AddRecord();
    EXPECT_EQ(inc.NextKey(), 10);
    EXPECT_TRUE(dm.clCars.filtered());
    EXPECT_EQ(dm.clCars.filter(), "Gos_N='А1'");
    // The cars keep their own index.
    EXPECT_EQ(dm.clCars.indexName(), "Index_Cars");
}

// clFirma has no named index, so the helper's temporary index My_Index0 must be removed
// afterwards, and the rows stay in descending key order 4, 3, 2, 1.
TEST_F(Helpers, AddRecordWithoutNamedIndexLeavesKeyOrderDescending)
{
    for (int k : {3, 1, 2})
        addRow(dm.clFirma, {{"kod_zakaz", k}});
    TCDS_inc inc;
    inc.setDataSource(&dm.dsFirma);
    inc.setKeyField(QStringLiteral("kod_zakaz"));
    inc.AddRecord();
    EXPECT_EQ(intColumn(dm.clFirma, "kod_zakaz"), (QList<int>{4, 3, 2, 1}));
    EXPECT_EQ(dm.clFirma.indexDefPosition(QStringLiteral("My_Index0")), -1);
}

// No key field: the row is inserted but not posted.
TEST_F(Helpers, AddRecordWithoutKeyLeavesAnInsertedRow)
{
    TCDS_inc inc;
    inc.setDataSource(&dm.dsDispet);
    inc.AddRecord();
    EXPECT_EQ(dm.clDispet4er.state(), platform::DatasetState::Insert);
}

// Waybill 1 holds detail keys 1 and 2, so the next is 3; waybill 3 holds none, so it gets 1; the 5
// under waybill 2 is not counted.
TEST_F(Helpers, DetailNumbersWithinTheWaybill)
{
    addWaybill(dm, 1, 1);
    addWaybill(dm, 2, 2);
    addWaybill(dm, 3, 3);
    addRow(dm.clRez_Car, {{"Poradk_N", 1}, {"Key_Rez", 1}});
    addRow(dm.clRez_Car, {{"Poradk_N", 1}, {"Key_Rez", 2}});
    addRow(dm.clRez_Car, {{"Poradk_N", 2}, {"Key_Rez", 5}});
    struct Case { int waybill; int expected; };
    for (const Case c : {Case{1, 3}, Case{3, 1}}) {
        // Moving the journal's current row chooses the waybill whose details the helper counts.
        ASSERT_TRUE(dm.clPutevki.locate(QStringLiteral("Poradk_N"), c.waybill));
        TCDS_detail det;
        det.setDataSource(&dm.dsRez_Car);
        det.setKeyField(QStringLiteral("Key_Rez"));
        det.setMasterField(QStringLiteral("Poradk_N"));
        det.AddRecord();
        EXPECT_EQ(det.NextKey(), c.expected);
        // The new detail row carries the number of the current waybill.
        EXPECT_EQ(dm.clRez_Car.fieldByName("Poradk_N")->asInteger(), c.waybill);
        EXPECT_EQ(dm.clRez_Car.fieldByName("Key_Rez")->asInteger(), c.expected);
    }
    // Three rows added first plus one per case.
    EXPECT_EQ(dm.clRez_Car.totalRecordCount(), 5);
}

// ---------------------------------------------------------------- setup checks

TEST_F(Helpers, CheckSetupMessages)
{
    {
        // Queues Ok for the one box expected in this block.
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        TCDS_inc inc;
        inc.setDataSource(&dm.dsCars);
        inc.setKeyField(QStringLiteral("poradk_n"));
        inc.setSkinMessage(&skin.message);
        inc.setSkinData(&skin.data);
        // The check finds no field named poradk_n, so the match is case-sensitive.
        EXPECT_FALSE(inc.CheckSetup());
        EXPECT_EQ(ui.last().text, "В БД dsCars нет такого поля poradk_n");
        EXPECT_EQ(ui.last().caption, "ОШИБКА!");
        EXPECT_EQ(ui.last().source, MessageSource::Skinned);
        // The skinned setup error is a warning titled ОШИБКА! that names the data source and the
        // field.
        EXPECT_EQ(ui.last().messageKind, MessageKind::Warning);
    }
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        TCDS_inc inc;
        // No data source is set, so AddRecord stops with the message below before touching any
        // table.
        inc.setSkinMessage(&skin.message); // no skin data: the plain box
        inc.AddRecord();
        EXPECT_EQ(ui.last().text, "НЕ УКАЗАНА БАЗА ДАННЫХ В КОТОРУЮ НЕОБХОДИМО ДОБАВИТЬ НОВУЮ ЗАПИСЬ");
        EXPECT_EQ(ui.last().source, MessageSource::Plain);
    }
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        TCDS_copy copy;
        copy.setDataSource(&dm.dsPutevki);
        copy.setKeyField(QStringLiteral("Poradk_N"));
        copy.setNumberField(QStringLiteral("N_Car"));
        // The number field is checked before anything is added, so the journal stays empty.
        copy.AddNumberedRecord();
        EXPECT_EQ(ui.last().text, "В БД dsPutevki нет такого поля N_Car");
        EXPECT_EQ(dm.clPutevki.recordCount(), 0);
    }
}

// ---------------------------------------------------------------- delete

TEST_F(Helpers, DeleteRecordAsksAndDeletesDetailsFirst)
{
    // Waybill 1 gets two detail rows and one fuel row; waybill 2 gets one detail row; the journal
    // ends on waybill 1.
    addWaybill(dm, 1, 1);
    addWaybill(dm, 2, 2);
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 1);
    addRow(dm.clRez_Car, {{"Key_Rez", 1}});
    addRow(dm.clRez_Car, {{"Key_Rez", 2}});
    addRow(dm.clFuel_Benzin, {{"Fuel_Vidano", 10.0}});
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 2);
    addRow(dm.clRez_Car, {{"Key_Rez", 1}});
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 1);

    TCDS_copy helper;
    helper.setDataSource(&dm.dsPutevki);
    helper.setKeyField(QStringLiteral("Poradk_N"));
    helper.setNumberField(QStringLiteral("N_Car_List"));
    helper.setSkinMessage(&skin.message);
    helper.setSkinData(&skin.data);
    helper.setDeleteQuestion(QStringLiteral("Удалить путевой лист?"));
    {
        ScriptedUi ui;
        // Cancel answers the question, so nothing is deleted.
        ui.press(MessageButton::Cancel);
        helper.DeleteRecord();
        EXPECT_EQ(ui.last().caption, "Внимание!");
        EXPECT_EQ(ui.last().text, "Удалить путевой лист?");
        EXPECT_EQ(ui.last().buttonTexts, (QStringList{"Да", "Отменить"}));
        EXPECT_EQ(dm.clPutevki.totalRecordCount(), 2);
    }
    {
        ScriptedUi ui;
        // Ok deletes waybill 1 with its two detail rows and its fuel row; waybill 2's detail row
        // stays.
        ui.press(MessageButton::Ok);
        helper.DeleteRecord();
    }
    EXPECT_EQ(intColumn(dm.clPutevki, "Poradk_N"), QList<int>{2});
    EXPECT_EQ(dm.clRez_Car.totalRecordCount(), 1);
    EXPECT_EQ(dm.clFuel_Benzin.totalRecordCount(), 0);

    // With this question text no box is shown, and waybill 2 goes with its detail row.
    helper.setDeleteQuestion(QStringLiteral("нет"));
    helper.DeleteRecord(); // no box: a ScriptedUi would fail on one
    helper.DeleteRecord(); // empty table: nothing
    EXPECT_EQ(dm.clPutevki.totalRecordCount(), 0);
    EXPECT_EQ(dm.clRez_Car.totalRecordCount(), 0);
}

// ---------------------------------------------------------------- journal numbering and copy

TCDS_copy *journalHelper(data::TDM &dm, QObject *owner)
{
    // The owner deletes the helper, so tests can build several without freeing them.
    auto *c = new TCDS_copy(owner);
    c->setDataSource(&dm.dsPutevki);
    c->setKeyField(QStringLiteral("Poradk_N"));
    c->setNumberField(QStringLiteral("N_Car_List"));
    return c;
}

TEST_F(Helpers, AddNumberedRecordCountsKeyAndNumberApart)
{
    QObject owner;
    // On an empty journal both the key and the number start at 1.
    journalHelper(dm, &owner)->AddNumberedRecord();
    EXPECT_EQ(dm.clPutevki.fieldByName("Poradk_N")->asInteger(), 1);
    EXPECT_EQ(dm.clPutevki.fieldByName("N_Car_List")->asInteger(), 1);

    dm.clPutevki.emptyDataSet();
    addWaybill(dm, 40, 125);
    addWaybill(dm, 12, 30);
    TCDS_copy *c = journalHelper(dm, &owner);
    c->AddNumberedRecord();
    // Key 41 comes from the largest key 40; the new number is LastNumber 125 plus 1.
    EXPECT_EQ(c->NextKey(), 41);
    EXPECT_EQ(c->LastNumber(), 125);
    EXPECT_EQ(dm.clPutevki.fieldByName("N_Car_List")->asInteger(), 126);
}

TEST_F(Helpers, AddNumberedRecordRestoresGridOrderAndLeavesFilterOff)
{
    // Numbers 5, 12 and 7; the date filter shows only 12 and 7.
    addWaybill(dm, 1, 5, QStringLiteral("А1"), QDate(2008, 3, 1));
    addWaybill(dm, 2, 12, QStringLiteral("А1"), QDate(2008, 3, 2));
    addWaybill(dm, 3, 7, QStringLiteral("А1"), QDate(2008, 3, 2));
    // The journal's grid order is by N_Car_List, given also as the third argument, and the rows
    // read descending.
    dm.clPutevki.addIndex(QStringLiteral("Grid_Zurnal_Sort"), QStringLiteral("N_Car_List"), QStringLiteral("N_Car_List"));
    dm.clPutevki.setIndexName(QStringLiteral("Grid_Zurnal_Sort"));
    dm.clPutevki.setFilter(QStringLiteral("Date_Car_List='02.03.2008'"));
    dm.clPutevki.setFiltered(true);
    QObject owner;
    journalHelper(dm, &owner)->AddNumberedRecord();
    // Unlike CopyRecord, adding a numbered row leaves the filter off, so the row numbered 5 shows
    // again.
    EXPECT_FALSE(dm.clPutevki.filtered());
    EXPECT_EQ(dm.clPutevki.indexName(), "Grid_Zurnal_Sort");
    // The new number is 13, one past 12, and the grid order is back: 13, 12, 7, 5.
    EXPECT_EQ(intColumn(dm.clPutevki, "N_Car_List"), (QList<int>{13, 12, 7, 5}));
    EXPECT_EQ(dm.clPutevki.fieldByName("N_Car_List")->asInteger(), 13);
}

TEST_F(Helpers, CopyRecordCopiesDetailsAndRestoresFilter)
{
    // A time row so that the copied details' Time_prib_Look finds 10:00.
    addRow(dm.clTime, {{"Spr_Time", "10:00"}});
    addWaybill(dm, 1, 1, QStringLiteral("А1"), QDate(2008, 3, 2));
    dm.clPutevki.edit();
    dm.clPutevki.fieldByName("Voditel")->setAsString(QStringLiteral("Иванов И.И."));
    dm.clPutevki.fieldByName("Calc_kf")->setAsString(QStringLiteral("А5=1;"));
    dm.clPutevki.post();
    for (int k = 1; k <= 3; ++k)
        addRow(dm.clRez_Car, {{"Key_Rez", k}, {"Rasstoyanie", 10.0 * k}, {"Time_prib", "10:00"}});
    addRow(dm.clFuel_Benzin, {{"Fuel_Vidano", 20.0}});
    addWaybill(dm, 2, 2, QStringLiteral("Б2"), QDate(2008, 3, 3));
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 1);
    // The date filter shows only waybill 1, the row being copied.
    dm.clPutevki.setFilter(QStringLiteral("Date_Car_List='02.03.2008'"));
    dm.clPutevki.setFiltered(true);

    QObject owner;
    journalHelper(dm, &owner)->CopyRecord();

    // The filter comes back with its text, and the copy shows under it because its date is copied.
    EXPECT_TRUE(dm.clPutevki.filtered());
    EXPECT_EQ(dm.clPutevki.filter(), "Date_Car_List='02.03.2008'");
    // The largest key and the largest number are both 2, so the copy gets 3 for each.
    EXPECT_EQ(dm.clPutevki.fieldByName("Poradk_N")->asInteger(), 3);
    EXPECT_EQ(dm.clPutevki.fieldByName("N_Car_List")->asInteger(), 3);
    EXPECT_EQ(dm.clPutevki.fieldByName("Voditel")->asString(), "Иванов И.И.");
    EXPECT_EQ(dm.clPutevki.fieldByName("Calc_kf")->asString(), "А5=1;");
    // The details keep their keys and move under the new waybill 3.
    EXPECT_EQ(intColumn(dm.clRez_Car, "Key_Rez"), (QList<int>{1, 2, 3}));
    EXPECT_EQ(intColumn(dm.clRez_Car, "Poradk_N"), (QList<int>{3, 3, 3}));
    EXPECT_EQ(dm.clRez_Car.fieldByName("Time_prib_Look")->asString(), "10:00");
    EXPECT_EQ(dm.clFuel_Benzin.recordCount(), 1);
    // Three original detail rows plus three copies; one fuel row plus its copy.
    EXPECT_EQ(dm.clRez_Car.totalRecordCount(), 6);
    EXPECT_EQ(dm.clFuel_Benzin.totalRecordCount(), 2);

    // The source keeps its rows.
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 1);
    // The detail rows of waybill 1 are still there.
    EXPECT_EQ(dm.clRez_Car.recordCount(), 3);

    // A waybill without detail rows copies the journal row alone.
    dm.clPutevki.setFiltered(false);
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 2);
    journalHelper(dm, &owner)->CopyRecord();
    // The next key after 3; no details are copied for waybill 2.
    EXPECT_EQ(dm.clPutevki.fieldByName("Poradk_N")->asInteger(), 4);
    EXPECT_EQ(dm.clRez_Car.recordCount(), 0);
    EXPECT_EQ(dm.clFuel_Benzin.recordCount(), 0);
}

// ---------------------------------------------------------------- temporary sort and filter

TEST_F(Helpers, SortAndFilterRestoresTheTable)
{
    // Cars б, А, В, Б with numbers 5, 12, 7 and 8; the own filter hides key 3, number 7.
    addWaybill(dm, 1, 5, QStringLiteral("б"));
    addWaybill(dm, 2, 12, QStringLiteral("А"));
    addWaybill(dm, 3, 7, QStringLiteral("В"));
    addWaybill(dm, 4, 8, QStringLiteral("Б"));
    dm.clPutevki.addIndex(QStringLiteral("Grid_Zurnal_Sort"), QStringLiteral("N_Car_List"), QStringLiteral("N_Car_List"));
    dm.clPutevki.setIndexName(QStringLiteral("Grid_Zurnal_Sort"));
    dm.clPutevki.setFilter(QStringLiteral("Poradk_N<>'3'"));
    dm.clPutevki.setFiltered(true);
    // Key 4 is current, so it is what LocateField and LocateValue record.
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 4);

    TSort_and_Filter sf;
    sf.setDataSource(&dm.dsPutevki);
    sf.setSortFields(QStringLiteral("Gos_N;N_Car_List"));
    // The value is quoted yet compared as a number: 12 passes, 5 fails.
    sf.setFilterText(QStringLiteral("N_Car_List>='6'"));
    sf.ApplySortFilter();
    EXPECT_EQ(sf.LocateField(), "Poradk_N");
    // The current row before applying is remembered by its key field and value as text.
    EXPECT_EQ(sf.LocateValue(), "4");
    // Case-insensitive sort; the journal's own filter is off while applied.
    EXPECT_EQ(intColumn(dm.clPutevki, "N_Car_List"), (QList<int>{12, 8, 7}));
    // While applied, the current row is the first one.
    EXPECT_EQ(dm.clPutevki.recNo(), 1);
    sf.RestoreSortFilter();

    // The grid index is current again and the temporary My_IndexFS index is gone.
    EXPECT_EQ(dm.clPutevki.indexName(), "Grid_Zurnal_Sort");
    EXPECT_EQ(dm.clPutevki.indexDefPosition(QStringLiteral("My_IndexFS")), -1);
    EXPECT_TRUE(dm.clPutevki.filtered());
    EXPECT_EQ(dm.clPutevki.filter(), "Poradk_N<>'3'");
    // The row that was current before applying is current again.
    EXPECT_EQ(dm.clPutevki.fieldByName("Poradk_N")->asInteger(), 4);
}

TEST_F(Helpers, SortAndFilterOnUnfilteredTableLeavesFilteringOnWithEmptyText)
{
    addWaybill(dm, 1, 5);
    addWaybill(dm, 2, 6);
    dm.clPutevki.setFiltered(false);
    // With filtering off the text is not remembered, so restoring switches filtering on with no
    // text.
    dm.clPutevki.setFilter(QStringLiteral("Poradk_N='1'")); // set but off: not kept
    TSort_and_Filter sf;
    sf.setDataSource(&dm.dsPutevki);
    sf.ApplySortFilter();
    EXPECT_EQ(dm.clPutevki.recordCount(), 2);
    sf.RestoreSortFilter();
    EXPECT_TRUE(dm.clPutevki.filtered());
    EXPECT_EQ(dm.clPutevki.filter(), "");
    EXPECT_EQ(dm.clPutevki.recordCount(), 2);
}

// Two helpers are freed without restoring; the second must replace the My_IndexFS left by the
// first.
TEST_F(Helpers, SortOnTwiceUnrestoredIndexNameReplacesIt)
{
    addWaybill(dm, 1, 1);
    addRow(dm.clRez_Car, {{"Key_Rez", 2}});
    addRow(dm.clRez_Car, {{"Key_Rez", 1}});
    for (const char *fields : {"Poradk_N;Key_Rez", "Key_Rez"}) {
        TSort_and_Filter sf;
        sf.setDataSource(&dm.dsRez_Car);
        sf.setSortFields(QString::fromUtf8(fields));
        sf.ApplySortFilter(); // freed without restoring
        EXPECT_EQ(intColumn(dm.clRez_Car, "Key_Rez"), (QList<int>{1, 2}));
    }
    // The remaining My_IndexFS carries the second sort's fields.
    EXPECT_EQ(dm.clRez_Car.indexDefs().at(dm.clRez_Car.indexDefPosition(QStringLiteral("My_IndexFS"))).fields,
              "Key_Rez");
}

// ---------------------------------------------------------------- previous record

struct FindCase {
    // Shown by SCOPED_TRACE.
    const char *name;
    QList<std::pair<int, QString>> waybills; // key, car; numbers = key * 10
    QString car;
    int key;
    int expectedKey; // current after FindPrevious; 0 = none
    bool eof;
};

// FindPrevious keeps the rows of one car, ordered by N_Car_List, and moves to the row before the
// key. For the first case: car А keeps keys 1, 3, 4 with numbers 10, 30, 40, so key 4 moves to 3.
TEST_F(Helpers, FindPreviousCases)
{
    // A key first among its car leaves eof set; a key not kept ends on the first kept row; a car
    // with no rows leaves the table empty and eof set.
    const FindCase cases[] = {
        {"previous of the same car", {{1, "А"}, {2, "Б"}, {3, "А"}, {4, "А"}}, "А", 4, 3, false},
        {"first waybill of the car", {{1, "А"}, {2, "Б"}, {3, "А"}}, "А", 1, 1, true},
        {"key not among the kept rows", {{1, "А"}, {2, "Б"}, {3, "А"}}, "А", 2, 1, false},
        {"no row with the value", {{1, "А"}}, "Я", 1, 0, true},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.name);
        dm.clPutevki.emptyDataSet();
        for (const auto &[key, car] : c.waybills)
            addWaybill(dm, key, key * 10, car);
        // Filtering is on with no text, which RestoreFind treats as no filter.
        dm.clPutevki.setFilter(QString());
        dm.clPutevki.setFiltered(true);
        T_FindAvto f;
        f.setDataSource(&dm.dsPutevki);
        f.setField_For_Indexing(QStringLiteral("N_Car_List"));
        f.setField_For_Filtering(QStringLiteral("Gos_N"));
        f.setWhat_to_Filter(c.car);
        f.setKey_Field(QStringLiteral("Poradk_N"));
        f.setZna4_Key(c.key);
        f.FindPrevious();
        if (c.expectedKey)
            EXPECT_EQ(dm.clPutevki.fieldByName("Poradk_N")->asInteger(), c.expectedKey);
        else
            EXPECT_TRUE(dm.clPutevki.isEmpty());
        EXPECT_EQ(dm.clPutevki.eof(), c.eof);
        f.RestoreFind();
        EXPECT_FALSE(dm.clPutevki.filtered()) << "an empty saved filter leaves filtering off";
        EXPECT_EQ(dm.clPutevki.fieldByName("Poradk_N")->asInteger(), c.key);
        // The temporary index My_Index3 is removed on restore.
        EXPECT_EQ(dm.clPutevki.indexDefPosition(QStringLiteral("My_Index3")), -1);
    }
}

TEST_F(Helpers, FindPreviousQuotesTheValueAndRestoresUnfiltered)
{
    // The car number holds an apostrophe.
    addWaybill(dm, 1, 1, QStringLiteral("О'Н"));
    addWaybill(dm, 2, 2, QStringLiteral("О'Н"));
    dm.clPutevki.setFiltered(false);
    T_FindAvto f;
    f.setDataSource(&dm.dsPutevki);
    f.setField_For_Indexing(QStringLiteral("N_Car_List"));
    f.setField_For_Filtering(QStringLiteral("Gos_N"));
    f.setWhat_to_Filter(QStringLiteral("О'Н"));
    f.setKey_Field(QStringLiteral("Poradk_N"));
    f.setZna4_Key(2);
    f.FindPrevious();
    // The field name is bracketed and the apostrophe doubled inside the quotes.
    EXPECT_EQ(dm.clPutevki.filter(), "[Gos_N]='О''Н'");
    EXPECT_EQ(dm.clPutevki.fieldByName("Poradk_N")->asInteger(), 1);
    f.RestoreFind();
    EXPECT_FALSE(dm.clPutevki.filtered());
}

TEST_F(Helpers, FindPreviousShowsTheLastFailingCheck)
{
    // With both the key field and its value missing, only the message of the value check is shown;
    // with a value but no key field, the key field message.
    struct Case { bool skinned; QString keyField; int key; QString text; };
    const Case cases[] = {
        {true, QString(), 0, "Не указано значение (Zna4_Key)\r\nключевого поля (Key_Field)"},
        {false, QString(), 5, "Не указано ключевое поле (Key_Field)"},
    };
    for (const Case &c : cases) {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        T_FindAvto f;
        f.setDataSource(&dm.dsPutevki);
        f.setField_For_Indexing(QStringLiteral("N_Car_List"));
        f.setField_For_Filtering(QStringLiteral("Gos_N"));
        f.setWhat_to_Filter(QStringLiteral("А"));
        f.setKey_Field(c.keyField);
        f.setZna4_Key(c.key);
        f.setSkinMessage(&skin.message);
        if (c.skinned)
            f.setSkinData(&skin.data);
        f.FindPrevious();
        f.RestoreFind();
        // Only one box is shown for all failed checks, and RestoreFind after a failed find shows
        // none.
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().text, c.text);
        EXPECT_EQ(ui.last().source, c.skinned ? MessageSource::Skinned : MessageSource::Plain);
        if (c.skinned) {
            EXPECT_EQ(ui.last().caption, "ОШИБКА!");
            // A skinned find error has no message kind, unlike the warning of CheckSetup.
            EXPECT_EQ(ui.last().messageKind, MessageKind::None);
        }
    }
}

// ---------------------------------------------------------------- empty keys, orders and filters afterwards

TEST_F(Helpers, EmptyKeysDoNotCountAsLargest)
{
    // A row whose key or number is empty reads as 0; it never hides the largest value.
    addRow(dm.clTO, {{"Poradk_N", 3}});
    // A row with no Poradk_N reads as key 0.
    addRow(dm.clTO, {{"Summa", 1.0}});
    TCDS_inc inc;
    inc.setDataSource(&dm.dsTO);
    inc.setKeyField(QStringLiteral("Poradk_N"));
    inc.AddRecord();
    EXPECT_EQ(inc.NextKey(), 4);

    addWaybill(dm, 7, 20);
    // A journal row with neither key nor number.
    addRow(dm.clPutevki, {{"Gos_N", "Б1"}});
    QObject owner;
    TCDS_copy *c = journalHelper(dm, &owner);
    c->AddNumberedRecord();
    // Key 7 + 1 = 8 and last number 20 come from waybill 7 despite the empty row.
    EXPECT_EQ(c->NextKey(), 8);
    EXPECT_EQ(c->LastNumber(), 20);

    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 7);
    addRow(dm.clRez_Car, {{"Key_Rez", 2}});
    // A detail row with no Key_Rez beside key 2.
    addRow(dm.clRez_Car, {{"Mesto_otprav", "Склад"}});
    TCDS_detail det;
    det.setDataSource(&dm.dsRez_Car);
    det.setKeyField(QStringLiteral("Key_Rez"));
    det.setMasterField(QStringLiteral("Poradk_N"));
    det.AddRecord();
    // The empty detail key does not count, so the next is 2 + 1.
    EXPECT_EQ(det.NextKey(), 3);
}

TEST_F(Helpers, SortAndFilterOrderAndFilterStates)
{
    struct Case {
        const char *name;
        // A field-name order, set by setIndexFieldNames, rather than a named index.
        QString indexFields;  // the table ordered by these field names ("" = file order)
        QString sortFields;
        QString ownFilter;    // applied and switched on before
        QList<int> whileApplied;
        QList<int> afterwards;
    };
    // Keys in file order 2, 3, 1; numbers = key * 10.
    const Case cases[] = {
        {"field-name order with a sort: default order after", "Poradk_N", "N_Car_List", "", {1, 2, 3}, {2, 3, 1}},
        {"no sort: own order kept", "Poradk_N", "", "", {1, 2, 3}, {1, 2, 3}},
        {"own filter is off while applied", "", "", "Poradk_N<>'3'", {2, 3, 1}, {2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own tables, not the fixture's.
        data::TDM dm;
        for (int k : {2, 3, 1})
            addWaybill(dm, k, k * 10);
        dm.clPutevki.setIndexFieldNames(c.indexFields);
        dm.clPutevki.setFilter(c.ownFilter);
        dm.clPutevki.setFiltered(true);
        const int before = dm.clPutevki.indexDefs().size();
        TSort_and_Filter sf;
        sf.setDataSource(&dm.dsPutevki);
        sf.setSortFields(c.sortFields);
        sf.ApplySortFilter();
        EXPECT_EQ(intColumn(dm.clPutevki, "Poradk_N"), c.whileApplied);
        sf.RestoreSortFilter();
        EXPECT_EQ(intColumn(dm.clPutevki, "Poradk_N"), c.afterwards);
        // The temporary index is gone: the definition count is as before.
        EXPECT_EQ(dm.clPutevki.indexDefs().size(), before);
        // Filtering is on afterwards in every case, even with no text.
        EXPECT_TRUE(dm.clPutevki.filtered());
        EXPECT_EQ(dm.clPutevki.filter(), c.ownFilter);
    }
}

TEST_F(Helpers, SortAndFilterOnAnEmptyTableSkipsTheSearch)
{
    // The TO table is empty, so no row is searched for the locate value.
    TSort_and_Filter sf;
    sf.setDataSource(&dm.dsTO);
    sf.setSortFields(QStringLiteral("Date"));
    sf.setFilterText(QStringLiteral("Gos_N='А1'"));
    sf.ApplySortFilter();
    // The locate field is still named, but its value stays empty.
    EXPECT_EQ(sf.LocateField(), "Poradk_N");
    EXPECT_EQ(sf.LocateValue(), "");
    EXPECT_NO_THROW(sf.RestoreSortFilter());
    // As with an unfiltered table with rows, restoring leaves filtering on with no text.
    EXPECT_TRUE(dm.clTO.filtered());
    EXPECT_EQ(dm.clTO.filter(), "");
}

TEST_F(Helpers, FilterStateAfterTheHelpers)
{
    // Filtered with a text, filtered with no text, not filtered: what each helper leaves.
    struct Start { const char *name; bool filtered; QString text; };
    // Filtered with a text, filtered with no text, not filtered.
    const Start starts[] = {{"filtered", true, QStringLiteral("Gos_N='А'")},
                            {"filtered, no text", true, QString()},
                            {"not filtered", false, QString()}};
    for (const Start &s : starts) {
        SCOPED_TRACE(s.name);
        // Each helper below gets fresh tables built the same way, ending on key 2.
        auto setUp = [&](data::TDM &m) {
            addWaybill(m, 1, 1, QStringLiteral("А"));
            addWaybill(m, 2, 2, QStringLiteral("А"));
            m.clPutevki.setFilter(s.text);
            m.clPutevki.setFiltered(s.filtered);
            m.clPutevki.locate(QStringLiteral("Poradk_N"), 2);
        };
        {
            data::TDM m;
            setUp(m);
            TCDS_inc inc;
            inc.setDataSource(&m.dsPutevki);
            inc.setKeyField(QStringLiteral("Poradk_N"));
            inc.AddRecord();
            // Only a remembered text comes back.
            EXPECT_EQ(m.clPutevki.filtered(), !s.text.isEmpty());
            EXPECT_EQ(m.clPutevki.filter(), s.text);
        }
        {
            data::TDM m;
            setUp(m);
            T_FindAvto f;
            f.setDataSource(&m.dsPutevki);
            f.setField_For_Indexing(QStringLiteral("N_Car_List"));
            f.setField_For_Filtering(QStringLiteral("Gos_N"));
            f.setWhat_to_Filter(QStringLiteral("А"));
            f.setKey_Field(QStringLiteral("Poradk_N"));
            f.setZna4_Key(2);
            f.FindPrevious();
            // Car А keeps keys 1 and 2, so the row before key 2 is key 1.
            EXPECT_EQ(m.clPutevki.fieldByName("Poradk_N")->asInteger(), 1);
            f.RestoreFind();
            EXPECT_EQ(m.clPutevki.filtered(), !s.text.isEmpty());
            // With no remembered text, the find's own filter text is left behind with filtering
            // off.
            EXPECT_EQ(m.clPutevki.filter(), s.text.isEmpty() ? QStringLiteral("[Gos_N]='А'") : s.text);
            EXPECT_EQ(m.clPutevki.fieldByName("Poradk_N")->asInteger(), 2);
        }
    }
}

TEST_F(Helpers, TemporarySortIgnoresLetterCase)
{
    // б1 and Б1 compare equal, so their numbers 8 and 9 decide, and в1 follows.
    addWaybill(dm, 1, 9, QStringLiteral("б1"));
    addWaybill(dm, 2, 8, QStringLiteral("Б1"));
    addWaybill(dm, 3, 7, QStringLiteral("в1"));
    TSort_and_Filter sf;
    sf.setDataSource(&dm.dsPutevki);
    sf.setSortFields(QStringLiteral("Gos_N;N_Car_List"));
    sf.ApplySortFilter();
    EXPECT_EQ(intColumn(dm.clPutevki, "N_Car_List"), (QList<int>{8, 9, 7}));
    sf.RestoreSortFilter();
}

// One case keeps the named index Index_Voditel; the other sorts by field names, which AddRecord
// does not restore.
TEST_F(Helpers, AddRecordRestoresOnlyAnIndexCurrentByName)
{
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named index" : "order by field names");
        data::TDM m;
        addRow(m.clVoditeli, {{"Poradk_N", 1}, {"Voditel", "А"}});
        addRow(m.clVoditeli, {{"Poradk_N", 2}, {"Voditel", "Б"}});
        if (!named)
            m.clVoditeli.setIndexFieldNames(QStringLiteral("Voditel"));
        TCDS_inc inc;
        inc.setDataSource(&m.dsVoditeli);
        inc.setKeyField(QStringLiteral("Poradk_N"));
        inc.AddRecord();
        EXPECT_EQ(m.clVoditeli.fieldByName("Poradk_N")->asInteger(), 3);
        if (named) {
            // By name again: the new row without a name first.
            EXPECT_EQ(m.clVoditeli.indexName(), "Index_Voditel");
            // The new row has no name, so it sorts before А and Б.
            EXPECT_EQ(intColumn(m.clVoditeli, "Poradk_N"), (QList<int>{3, 1, 2}));
        } else {
            // Nothing to restore: the key order, highest first, stays.
            EXPECT_EQ(m.clVoditeli.indexName(), "");
            EXPECT_EQ(m.clVoditeli.indexFieldNames(), "");
            EXPECT_EQ(intColumn(m.clVoditeli, "Poradk_N"), (QList<int>{3, 2, 1}));
            // The temporary key index My_Index0 is removed in this case too.
            EXPECT_EQ(m.clVoditeli.indexDefPosition(QStringLiteral("My_Index0")), -1);
        }
    }
}

} // namespace
