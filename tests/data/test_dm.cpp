/*
 * Exercises the data module TDM: its table load order, index names, master-detail links between
 * the waybill journal and its detail tables, lookup fields, report names and the key check on
 * places. It also covers the LoadTableFile and SaveTableFile helpers against table files written
 * into a temporary program folder. LoadFixture points the program folder at that folder and clears
 * the termination request around each test. ScriptedUi answers the message boxes a failed load
 * raises with the buttons queued through press.
 */
#include "tests/data/fixtures.h"

#include "data/loadfile.h"
#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fixtures;
using platform::MessageButton;
using platform::testing::ScriptedUi;

namespace {

TEST(DataModule, TablesIndexesLinksAndReportNames)
{
    data::TDM dm;
    // Constructing a TDM makes data::DM point at it.
    EXPECT_EQ(data::DM, &dm);
    const auto order = dm.loadOrder();
    // Entries pair a stored file path, written with backslashes, with the table it fills; entry 8
    // fills clRez_Car.
    ASSERT_EQ(order.size(), 16);
    EXPECT_EQ(order.first().fileName, "Base\\List_Cars.cds");
    EXPECT_EQ(order.at(8).table, &dm.clRez_Car);
    EXPECT_EQ(dm.pageTables(), QList<Dataset *>({&dm.clPutevki, &dm.clRez_Car, &dm.clLinkTable,
                                                   &dm.clFuel_Benzin, &dm.clFuel_Gaz}));

    // Each entry pairs a table with the index name it is expected to use.
    struct Idx { Dataset *t; const char *name; };
    for (const Idx &i : {Idx{&dm.clCars, "Index_Cars"}, Idx{&dm.clVoditeli, "Index_Voditel"},
                         Idx{&dm.clDispet4er, "Index_Disp"}, Idx{&dm.clMap, "Ind_Map"},
                         Idx{&dm.clLinkTable, "eIndex1"}})
        EXPECT_EQ(i.t->indexName(), QString::fromUtf8(i.name));
    // The journal drives three detail tables, which is why clRez_Car is filtered.
    EXPECT_EQ(dm.clPutevki.detailDatasets(),
              (QList<Dataset *>{&dm.clRez_Car, &dm.clFuel_Benzin, &dm.clFuel_Gaz}));
    EXPECT_TRUE(dm.clPutevki.filtered());
    EXPECT_TRUE(dm.clRez_Car.filtered());
    EXPECT_EQ(dm.clRez_Car.fieldCount(), 11);
    EXPECT_TRUE(dm.clRez_Car.fieldByName("time_ubit_look")->isLookup());

    QStringList names;
    for (const auto &l : dm.reportLinks())
        names << l.userName;
    // The report user names are checked in order, and reportDataset resolves a user name to its
    // table.
    EXPECT_EQ(names, (QStringList{"f3", "Car", "Driver", "Gaz", "Benzin", "Own", "Client", "Rez", "TO"}));
    EXPECT_EQ(dm.reportDataset(QStringLiteral("Rez")), &dm.clRez_Car);
    EXPECT_EQ(dm.clLinkTable.fieldCount(), 400);
}

TEST(DataModule, PlacesAreUniqueByName)
{
    data::TDM dm;
    addRow(dm.clMap, {{"Map_N", 1}, {"Punkt_map", "Москва"}});
    // The second row is built by hand rather than with addRow so that its post can be caught.
    dm.clMap.append();
    dm.clMap.fieldByName("Map_N")->setAsInteger(2);
    dm.clMap.fieldByName("Punkt_map")->setAsString(QStringLiteral("Москва"));
    try {
        // Map_N differs from the first row but Punkt_map repeats, so post must throw a
        // KeyViolation.
        dm.clMap.post();
        FAIL() << "duplicate accepted";
    } catch (const platform::DatasetError &e) {
        EXPECT_EQ(e.code(), platform::DatasetError::KeyViolation);
    }
    // The rejected insert stays pending until cancel discards it, leaving only the first row.
    dm.clMap.cancel();
    EXPECT_EQ(dm.clMap.totalRecordCount(), 1);
}

TEST(DataModule, LookedUpTimesAreEmptyWhenNotInTheList)
{
    data::TDM dm;
    // Only 09:00 is in the time list, so Time_ubit 09:07 keeps its raw value while its lookup
    // field stays null.
    addRow(dm.clTime, {{"Spr_Time", "09:00"}});
    addWaybill(dm, 1, 1);
    addRow(dm.clRez_Car, {{"Key_Rez", 1}, {"Time_prib", "09:00"}, {"Time_ubit", "09:07"}});
    EXPECT_EQ(dm.clRez_Car.fieldByName("Time_prib_Look")->asString(), "09:00");
    EXPECT_TRUE(dm.clRez_Car.fieldByName("Time_ubit_Look")->isNull());
    EXPECT_EQ(dm.clRez_Car.fieldByName("Time_ubit")->asString(), "09:07");
}

struct LoadFixture : ::testing::Test {
    QTemporaryDir dir;
    data::TDM dm;
    void SetUp() override
    {
        // Relative "Base\\..." paths resolve inside the temporary folder, and a failed load sets
        // the termination request, so each test starts with it cleared.
        platform::setProgramFolder(dir.path());
        platform::resetTerminationRequest();
        QDir(dir.path()).mkdir(QStringLiteral("Base"));
    }
    void TearDown() override
    {
        // The folder is cleared so later tests do not resolve paths into the deleted temporary
        // folder.
        platform::setProgramFolder(QString());
        platform::resetTerminationRequest();
    }
    // The path is built with a forward slash; the fatal message shows it in native separators.
    QString base(const QString &file) const { return dir.filePath(QStringLiteral("Base/") + file); }
    void write(const QString &file, const QList<platform::FieldDef> &fields, std::vector<platform::Row> rows = {})
    {
        platform::TablePacket p;
        p.fields = fields;
        p.rows = std::move(rows);
        platform::writeTableFile(base(file), p);
    }
};

TEST_F(LoadFixture, MissingFileShowsFatalMessageAndRequestsTermination)
{
    ScriptedUi ui;
    // The Ok answer is queued for the fatal message box the failed load shows.
    ui.press(MessageButton::Ok);
    // No file was written, so the load fails.
    EXPECT_FALSE(data::LoadTableFile(&dm.clCars, QStringLiteral("Base\\Spravka_Cars.cds")));
    // The message lines are joined with \r, with the full file path on the second line.
    const QString expected = QStringLiteral("Ошибка при загрузке файла базы данных:\r")
                             + QDir::toNativeSeparators(base(QStringLiteral("Spravka_Cars.cds")))
                             + QStringLiteral("\rВыполнение программы будет остановлено.\r"
                                              "Возможно потребуется перезагрузка компьютера.");
    EXPECT_EQ(ui.last().text, expected);
    EXPECT_EQ(ui.last().caption, "Путевой лист ф.3");
    EXPECT_TRUE(platform::terminationRequested());
}

TEST_F(LoadFixture, RezCarNeedsItsStoredFieldsOthersKeepExtraFields)
{
    QList<platform::FieldDef> rez = data::schemaFields(QStringLiteral("Rez_Work_Car.cds"));
    // Dropping Rasstoyanie from the stored fields makes the clRez_Car load fail, while clCars
    // below accepts a file with an extra field.
    rez.removeIf([](const platform::FieldDef &f) { return f.name == QLatin1String("Rasstoyanie"); });
    write(QStringLiteral("Rez_Work_Car.cds"), rez);
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        EXPECT_FALSE(data::LoadTableFile(&dm.clRez_Car, QStringLiteral("Base\\Rez_Work_Car.cds")));
    }
    QList<platform::FieldDef> cars = data::schemaFields(QStringLiteral("Spravka_Cars.cds"));
    cars.append({QStringLiteral("Extra"), platform::FieldType::Integer, 0});
    // The row has one value per field: columns 1 and 2 hold the car data and the last, Extra,
    // holds 7.
    platform::Row row(cars.size());
    row[1] = QStringLiteral("А123ВС");
    row[2] = QStringLiteral("ВАЗ");
    row[cars.size() - 1] = 7;
    write(QStringLiteral("Spravka_Cars.cds"), cars, {row});
    EXPECT_TRUE(data::LoadTableFile(&dm.clCars, QStringLiteral("Base\\Spravka_Cars.cds")));
    EXPECT_EQ(dm.clCars.fieldByName("Extra")->asInteger(), 7);
    EXPECT_EQ(dm.clCars.indexName(), "Index_Cars");
    data::SaveTableFile(&dm.clCars, QStringLiteral("Base\\Spravka_Cars.cds"));
    // After the save round trip the stored fields, including Extra, match the list that was
    // written.
    EXPECT_EQ(platform::readTableFile(base(QStringLiteral("Spravka_Cars.cds"))).fields, cars);
}

TEST_F(LoadFixture, SavingEndsAPendingEdit)
{
    write(QStringLiteral("Spravka_Fuel.cds"), data::schemaFields(QStringLiteral("Spravka_Fuel.cds")));
    ASSERT_TRUE(data::LoadTableFile(&dm.clFuel, QStringLiteral("Base\\Spravka_Fuel.cds")));
    // An appended row with no field set is not stored by the save that follows.
    dm.clFuel.append();
    data::SaveTableFile(&dm.clFuel, QStringLiteral("Base\\Spravka_Fuel.cds"));
    EXPECT_EQ(platform::readTableFile(base(QStringLiteral("Spravka_Fuel.cds"))).rows.size(), 0u);
    // Once a field is set, the save posts the pending row and the file holds one row.
    dm.clFuel.append();
    dm.clFuel.fieldByName("Marka_Fuel")->setAsString(QStringLiteral("АИ-92"));
    data::SaveTableFile(&dm.clFuel, QStringLiteral("Base\\Spravka_Fuel.cds"));
    EXPECT_EQ(platform::readTableFile(base(QStringLiteral("Spravka_Fuel.cds"))).rows.size(), 1u);
}

TEST_F(LoadFixture, DetailRowsFollowTheJournalAndAreAllSavedAndReloaded)
{
    addRow(dm.clTime, {{"Spr_Time", "08:00"}});
    addWaybill(dm, 1, 1);
    addWaybill(dm, 2, 2);
    // With the journal on waybill 1, detail rows added now take Poradk_N 1 from it.
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 1);
    addRow(dm.clRez_Car, {{"Key_Rez", 1}, {"Time_ubit", "08:00"}});
    addRow(dm.clFuel_Gaz, {{"Fuel_Vidano", 5.0}});
    EXPECT_EQ(dm.clRez_Car.fieldByName("Poradk_N")->asInteger(), 1);
    EXPECT_EQ(dm.clFuel_Gaz.fieldByName("Poradk_N")->asInteger(), 1);
    // Moving to waybill 2 hides the detail rows of waybill 1.
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 2);
    EXPECT_TRUE(dm.clRez_Car.isEmpty());
    EXPECT_TRUE(dm.clFuel_Gaz.isEmpty());

    data::SaveTableFile(&dm.clRez_Car, QStringLiteral("Base\\Rez_Work_Car.cds"));
    // The save writes every row, including those hidden by the journal filter.
    EXPECT_EQ(platform::readTableFile(base(QStringLiteral("Rez_Work_Car.cds"))).rows.size(), 1u);

    // Reloaded: the looked-up fields and the link to the journal are still there.
    dm.clRez_Car.emptyDataSet();
    ASSERT_TRUE(data::LoadTableFile(&dm.clRez_Car, QStringLiteral("Base\\Rez_Work_Car.cds")));
    // The reload keeps all 11 fields, lookups included, and keeps the filter; it shows nothing
    // while the journal is on waybill 2.
    EXPECT_EQ(dm.clRez_Car.fieldCount(), 11);
    EXPECT_TRUE(dm.clRez_Car.isEmpty());
    EXPECT_TRUE(dm.clRez_Car.filtered());
    // Returning to waybill 1 shows the reloaded row, with its time lookup resolved again.
    dm.clPutevki.locate(QStringLiteral("Poradk_N"), 1);
    ASSERT_EQ(dm.clRez_Car.recordCount(), 1);
    EXPECT_EQ(dm.clRez_Car.fieldByName("Time_ubit_Look")->asString(), "08:00");
}

} // namespace
