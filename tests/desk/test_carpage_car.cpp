// The car choice of the waybill page: the fuel rows of the waybill and what comes over
// from the car's previous waybill.
#include "tests/support/waybilldesk.h"

#include "platform/richtext/richview.h"
#include "platform/skin/testing/scriptedui.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace {

using fixtures::addRow;
using fixtures::u;

class CarChoice : public fixtures::WaybillDesk {
protected:
    void SetUp() override
    {
        WaybillDesk::SetUp();
        addCar({.number = "А123ВС"});
        addCar({.number = "Г001АЗ", .gas = true, .gasKind = "СПГ", .gasNorm = 12, .cylinders = 100});
        addCar({.number = "Е555КХ", .gas = true}); // the flag without a gas kind: no gas
        addRow(dm->clFuel, {{"Marka_Fuel", u("АИ-95")}, {"Kod_Fuel", u("95")}});
        addRow(dm->clFuel, {{"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("92")}});
    }

    // A finished waybill of a car: crew, vector, odometer and fuel left on return.
    void addFinished(int key, int number, const char *car, bool gasRow = false)
    {
        addWaybill(key, number, car,
                   {{"Spidometr_vozvrat", 1200.0 + number}, {"Voditel", u("Иванов И.И.")},
                    {"Dispet4er", u("Сидорова А.А.")}, {"Mexanik", u("Кузнецов Б.Б.")}, {"Calc_kf", u("Э=1;Д=1;")},
                    {"popravka", true}, {"Poprav_kf", 7.0}, {"Taksirov", u("Орлова")}, {"kod_zakaz", 4},
                    {"Whom_in_firma", u("Петров")}, {"Time_Viezda", u("07:00")}});
        addFuel(dm->clFuel_Benzin, key,
                {{"Ostatok_Fuel_Vozvrat", 12.5}, {"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("92")},
                 {"N_Fuel_list", u("77")}});
        if (gasRow)
            addFuel(dm->clFuel_Gaz, key, {{"Ostatok_Fuel_Vozvrat", 30.0}, {"Kod_Fuel", u("G1")}, {"Marka_Fuel", u("СНГ")}});
    }
    // A new waybill of the journal, opened on the page.
    void openNew(int key, int number)
    {
        addWaybill(key, number, "", {{"Spidometr_viezd", 500.0}, {"Time_Viezda", u("09:00")}});
        gotoWaybill(key);
        openCurrent();
    }
};

TEST_F(CarChoice, TheCarsFirstWaybillCarriesNothingOverAndGetsAnEmptyPetrolRow)
{
    addFinished(1, 10, "А123ВС"); // another car's waybill
    addFinished(3, 12, "Г001АЗ", true); // a later one of the car
    openNew(2, 11);
    chooseCar("Г001АЗ");
    EXPECT_EQ(waybill("Gos_N"), "Г001АЗ");
    EXPECT_EQ(waybill("Spidometr_viezd"), 500.0);
    EXPECT_FALSE(waybill("Voditel").isValid());
    EXPECT_EQ(waybill("popravka"), QVariant());
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 2), 1);
    EXPECT_FALSE(petrol("Ostatok_Fuel_viezd").isValid());
    EXPECT_FALSE(petrol("Marka_Fuel").isValid());
    // A gas car: its gas fields are shown, but the waybill has no gas row until one is typed.
    EXPECT_FALSE(page->panel_GAZ->isHidden());
    EXPECT_EQ(page->lbMarka_Gaza->text(), "СПГ");
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 2), 0);
    fixtures::type(page->edVidano_Gaz, u("20"));
    dm->clFuel_Gaz.post();
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 2), 1);
    EXPECT_EQ(gas("Fuel_Vidano"), 20.0);
    EXPECT_EQ(dm->clPutevki.state(), platform::DatasetState::Browse);
}

TEST_F(CarChoice, ThePreviousWaybillOfTheCarHandsOnOdometerCrewVectorAndFuel)
{
    addFinished(1, 8, "Г001АЗ", true);
    addFinished(2, 9, "Г001АЗ", true);   // the car's previous waybill
    addFinished(3, 10, "А123ВС");        // another car's, with a number in between
    addFinished(4, 12, "Г001АЗ", true);  // a later one
    openNew(5, 11);
    addFuel(dm->clFuel_Benzin, 5, {{"N_Fuel_list", u("5")}, {"Fuel_Vidano", 10.0}});
    chooseCar("Г001АЗ");

    EXPECT_EQ(waybill("Poradk_N"), 5);
    EXPECT_EQ(waybill("Spidometr_viezd"), 1209.0);
    EXPECT_EQ(waybill("Voditel"), "Иванов И.И.");
    EXPECT_EQ(waybill("Dispet4er"), "Сидорова А.А.");
    EXPECT_EQ(waybill("Mexanik"), "Кузнецов Б.Б.");
    EXPECT_EQ(waybill("Calc_kf"), "Э=1;Д=1;");
    EXPECT_EQ(waybill("popravka"), true);
    // Not carried over.
    EXPECT_FALSE(waybill("Poprav_kf").isValid());
    EXPECT_FALSE(waybill("Taksirov").isValid());
    EXPECT_FALSE(waybill("kod_zakaz").isValid());
    EXPECT_FALSE(waybill("Whom_in_firma").isValid());
    EXPECT_EQ(waybill("Time_Viezda"), "09:00");
    // The petrol row it had is kept and takes the fuel left.
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 5), 1);
    EXPECT_EQ(petrol("N_Fuel_list"), "5");
    EXPECT_EQ(petrol("Fuel_Vidano"), 10.0);
    EXPECT_EQ(petrol("Ostatok_Fuel_viezd"), 12.5);
    EXPECT_EQ(petrol("Marka_Fuel"), "АИ-92");
    EXPECT_EQ(petrol("Kod_Fuel"), "92");
    // The gas row: the car's gas kind, the previous code and gas left.
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 5), 1);
    EXPECT_EQ(gas("Marka_Fuel"), "СПГ");
    EXPECT_EQ(gas("Kod_Fuel"), "G1");
    EXPECT_EQ(gas("Ostatok_Fuel_viezd"), 30.0);
    EXPECT_EQ(page->dbSpid_Viezd->text(), "1209");
    EXPECT_EQ(page->edOst_Gaz->text(), "30");
    for (platform::Dataset *t : {&dm->clPutevki, &dm->clFuel_Benzin, &dm->clFuel_Gaz})
        EXPECT_EQ(t->state(), platform::DatasetState::Browse);
}

TEST_F(CarChoice, EmptyOrZeroPreviousValuesLeaveTheWaybillsOwn)
{
    addWaybill(1, 9, "А123ВС", {{"Spidometr_vozvrat", 0.0}, {"Voditel", u("")}, {"popravka", false}});
    addFuel(dm->clFuel_Benzin, 1, {{"Ostatok_Fuel_Vozvrat", 0.0}});
    addWaybill(2, 10, "", {{"Spidometr_viezd", 500.0}, {"Voditel", u("Петров П.П.")}, {"popravka", true}});
    addFuel(dm->clFuel_Benzin, 2, {{"Marka_Fuel", u("АИ-95")}, {"Kod_Fuel", u("95")}, {"Ostatok_Fuel_viezd", 8.0}});
    gotoWaybill(2);
    openCurrent();
    chooseCar("А123ВС");
    EXPECT_EQ(waybill("Spidometr_viezd"), 500.0);
    EXPECT_EQ(waybill("Voditel"), "Петров П.П.");
    EXPECT_EQ(waybill("popravka"), true);
    EXPECT_EQ(petrol("Marka_Fuel"), "АИ-95");
    EXPECT_EQ(petrol("Kod_Fuel"), "95");
    EXPECT_EQ(petrol("Ostatok_Fuel_viezd"), 0.0); // the fuel left always comes over
}

TEST_F(CarChoice, ChoosingAgainKeepsOneRowOfEachFuelAndAPetrolCarDropsTheGasRow)
{
    addFinished(1, 9, "Г001АЗ", true);
    addFinished(2, 8, "А123ВС");
    openNew(3, 11);
    chooseCar("Г001АЗ");
    chooseCar("Г001АЗ");
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 3), 1);
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 3), 1);

    // A car without gas on the same waybill: the gas panels go, and the gas row with them.
    chooseCar("А123ВС");
    EXPECT_TRUE(page->panel_GAZ->isHidden());
    EXPECT_TRUE(page->Panel_Ostatok_GAZ->isHidden());
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 3), 0);
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 3), 1);
    EXPECT_EQ(waybill("Spidometr_viezd"), 1208.0);

    // The gas flag without a gas kind is no gas car.
    chooseCar("Е555КХ");
    EXPECT_TRUE(page->panel_GAZ->isHidden());
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 3), 0);
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 3), 1);
    // The other waybills keep their rows.
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 1), 1);
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 1), 1);
}

TEST_F(CarChoice, TheJournalsOwnOrderAndFilterComeBack)
{
    addFinished(1, 9, "А123ВС");
    addWaybill(2, 7, "А123ВС");
    addWaybill(3, 11, "", {{"Seria_Car_List", u("АБ")}});
    // The journal shows the series АБ only, without the car's previous waybill.
    zurnal->Grid_Zurnal->setFilterExpression(4, u("АБ"));
    ASSERT_TRUE(zurnal->Grid_Zurnal->applyFilter());
    ASSERT_EQ(dm->clPutevki.recordCount(), 1);
    gotoWaybill(3);
    openCurrent();
    const QString order = dm->clPutevki.indexName();
    const QString filter = dm->clPutevki.filter();
    chooseCar("А123ВС");
    EXPECT_EQ(waybill("Poradk_N"), 3);
    EXPECT_EQ(waybill("Spidometr_viezd"), 1209.0);
    EXPECT_EQ(dm->clPutevki.indexName(), order);
    // The filter is the journal's again when the page closes.
    page->bsSkinSpeedButton9->click();
    EXPECT_EQ(dm->clPutevki.filter(), filter);
    EXPECT_TRUE(dm->clPutevki.filtered());
    EXPECT_EQ(dm->clPutevki.recordCount(), 1);
    EXPECT_EQ(waybill("Poradk_N"), 3);
}

// A waybill changed so that the journal's filter no longer shows it stays the page's
// own: the car choice, the number check and later edits land in it, not in another
// waybill the filter shows.
TEST_F(CarChoice, TheWaybillStaysThePagesOwnWhenItLeavesTheJournalsFilter)
{
    addFinished(1, 9, "А123ВС");
    dm->clPutevki.edit();
    dm->clPutevki.fieldByName(u("Date_Car_List"))->setAsDate(QDate(2008, 2, 28));
    dm->clPutevki.post();
    addWaybill(2, 10, "");
    addWaybill(3, 11, "");
    platform::DataGrid *journal = zurnal->Grid_Zurnal;
    const int dateColumn = journal->columnOfField(u("Date_Car_List"));
    journal->setFilterExpression(dateColumn, u("01.03.2008")); // as the calendar filters
    ASSERT_TRUE(journal->applyFilter());
    const QString filter = dm->clPutevki.filter();
    ASSERT_EQ(dm->clPutevki.recordCount(), 2); // waybills 2 and 3
    gotoWaybill(2);
    openCurrent();
    page->DatTim_viezd->setDate(QDate(2008, 3, 5));
    chooseCar("А123ВС");
    EXPECT_EQ(waybill("Poradk_N"), 2);
    EXPECT_EQ(waybill("Spidometr_viezd"), 1209.0);
    page->N_put_list->setFocus();
    fixtures::type(page->N_put_list, u("12"));
    page->N_put_listExit();
    fixtures::type(page->dbSpid_Viezd, u("1300"));
    EXPECT_EQ(waybill("Poradk_N"), 2);
    page->bsSkinSpeedButton9->click();

    // The journal filters again and no longer shows it; the files hold each waybill's own.
    EXPECT_EQ(dm->clPutevki.filter(), filter);
    EXPECT_EQ(dm->clPutevki.recordCount(), 1);
    EXPECT_EQ(waybill("Poradk_N"), 3);
    const platform::TablePacket saved = platform::readTableFile(base(u("List_Cars.cds")));
    const auto row = [&](int key) -> const platform::Row & {
        for (const platform::Row &r : saved.rows)
            if (r[0].toInt() == key)
                return r;
        return saved.rows.front();
    };
    const int number = dm->clPutevki.fieldByName(u("N_Car_List"))->index();
    const int date = dm->clPutevki.fieldByName(u("Date_Car_List"))->index();
    const int odometer = dm->clPutevki.fieldByName(u("Spidometr_viezd"))->index();
    const int driver = dm->clPutevki.fieldByName(u("Voditel"))->index();
    EXPECT_EQ(row(2)[number], QVariant(12));
    EXPECT_EQ(row(2)[date].toDate(), QDate(2008, 3, 5));
    EXPECT_EQ(row(2)[odometer], QVariant(1300.0));
    EXPECT_EQ(row(2)[driver].toString(), u("Иванов И.И."));
    EXPECT_EQ(row(3)[number], QVariant(11));
    EXPECT_FALSE(row(3)[odometer].isValid());
    EXPECT_FALSE(row(3)[driver].isValid());
}

TEST_F(CarChoice, NoCarClearsTheCorrectionExplanationOnly)
{
    openNew(1, 10);
    page->RichView1->content().addParagraph(u("пояснение"), 0);
    emit page->Gos_N_Combo->closeUp();
    EXPECT_TRUE(page->RichView1->content().isEmpty());
    EXPECT_TRUE(dm->clFuel_Benzin.isEmpty());
}

TEST_F(CarChoice, ThePetrolBrandBringsItsCode)
{
    openNew(1, 10);
    chooseCar("А123ВС");
    ASSERT_TRUE(page->Benzin_Combo->setText(u("АИ-95")));
    emit page->Benzin_Combo->closeUp();
    EXPECT_EQ(petrol("Marka_Fuel"), "АИ-95");
    EXPECT_EQ(petrol("Kod_Fuel"), "95");
    // The list closed without a choice: the code of the brand shown.
    dm->clFuel.first();
    emit page->Benzin_Combo->closeUp();
    EXPECT_EQ(petrol("Kod_Fuel"), "95");
}

} // namespace
