// Printing waybills on their blank: the page's print with the rules of the blank's script,
// the journal's group print and list, and the correction explanation.
#include "tests/desk/pagedump.h"
#include "tests/desk/printfixture.h"
#include "tests/support/keys.h"

#include "data/settings.h"
#include "desk/menubutton.h"
#include "platform/richtext/richview.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/numfmt.h"

#include <QDateEdit>
#include <QPushButton>

#include <vector>

namespace {

using fixtures::addRow;
using fixtures::type;
using fixtures::u;
using Fields = std::vector<std::pair<const char *, QVariant>>;

class WaybillPrint : public fixtures::PrintDesk {
protected:
    // Sets up three cars: the first with a full fuel-card record on the standard card, the second
    // on the limited card, and the third with a zero fuel norm for the no-norm case. It adds two
    // drivers, two clients and one owner firm.
    void SetUp() override
    {
        PrintDesk::SetUp();
        addCar({.number = "А123ВС", .make = "ГАЗ-3110", .norm = 10});
        set(dm->clCars, {{"N_avto_v_garaze", u("17")}, {"L_karta", u("СТАНДАРТНАЯ")}, {"L_karta_seria", u("АА")},
                         {"L_karta_reg_N", u("77-001")}, {"N_L_karta", u("000123")}});
        addCar({.number = "В777ОР", .make = "ВАЗ-2107", .norm = 9});
        set(dm->clCars, {{"L_karta", u("ОГРАНИЧЕННАЯ")}});
        addCar({.number = "Б000ББ", .norm = 0});
        addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов И.И.")}, {"N_udostov", u("77 ОА 1")},
                                {"Klass", u("B")}, {"N_Tabel", u("12")}});
        addRow(dm->clVoditeli, {{"Poradk_N", 2}, {"Voditel", u("Петров П.П.")}, {"N_udostov", u("77 ОА 2")},
                                {"Klass", u("C")}, {"N_Tabel", u("34")}});
        addRow(dm->clFirma, {{"kod_zakaz", 1}, {"Name_firma", u("ООО \"Ромашка\"")}, {"Adres", u("ул. Садовая, 1")}});
        addRow(dm->clFirma, {{"kod_zakaz", 2}, {"Name_firma", u("ЗАО \"Вектор\"")}, {"Adres", u("пр. Мира, 7")}});
        addRow(dm->clFirma_own, {{"Index_own", 1}, {"Firma_own_car", u("ООО \"Автобаза № 1\"")},
                                 {"Adres_car", u("Дмитровское ш., 100")}, {"Phone_car", u("123-45-67")}});
    }

    // Edits the current record of the table, sets each named field in list order and posts. A name
    // that appears twice in the list ends with its later value.
    static void set(platform::Dataset &t, const Fields &values)
    {
        t.edit();
        for (const auto &[name, value] : values)
            t.fieldByName(u(name))->setValue(value);
        t.post();
    }

    // A one-day waybill of 1 March 2008, 08:00 to 17:00 without lunch, then the fields given.
    void addTrip(int key, const char *car, const Fields &fields = {}, const Fields &petrol = {})
    {
        // The waybill number is 100 + key, so waybill 1 is number 101. The page print test's
        // document name and number list depend on this.
        addWaybill(key, 100 + key, car,
                   {{"Date_Car_Vozvr", QDate(2008, 3, 1)}, {"Time_Viezda", u("08:00")}, {"Time_Vozvrat", u("17:00")},
                    {"Flag_supper", false}, {"Time_begin_supper", u("12:00")}, {"Time_end_supper", u("13:00")}});
        set(dm->clPutevki, fields);
        // A petrol row is added only when petrol figures are given. Trips without them have no row
        // in clFuel_Benzin.
        if (!petrol.empty()) {
            addFuel(dm->clFuel_Benzin, key, {});
            set(dm->clFuel_Benzin, petrol);
        }
    }

    // The journal shows the waybills of one day, as a click in the calendar leaves it.
    void showDay(const QDate &day)
    {
        // Puts the date text into the journal grid's date column (column 1) and applies it, as a
        // calendar click does.
        zurnal->Grid_Zurnal->setFilterExpression(1, platform::shortDateText(day));
        zurnal->Grid_Zurnal->applyFilter();
    }

    // Prints the waybill with the key as the page's print button does.
    void print(int key)
    {
        gotoWaybill(key);
        page->btPrintClick();
        // The print must not raise any error message.
        ASSERT_EQ(errors, QStringList());
    }
};

// The worked cases of the blank's rules, each a waybill printed alone.
TEST_F(WaybillPrint, TheRulesOfTheBlank)
{
    const QDate first(2008, 3, 1);
    // 1175 - 1000 = 175 km. At the 10 l/100 km norm of А123ВС that makes the 17,50 litre norm the
    // overspend case expects.
    const Fields trip{{"Spidometr_viezd", 1000.0}, {"Spidometr_vozvrat", 1175.0}};
    // Actual use is start plus issued minus end: 10 + 20 - 12 = 18,00. The overspend is 18 - 17,5
    // = 0,50.
    const Fields petrol{{"Fuel_Vidano", 20.0}, {"Ostatok_Fuel_viezd", 10.0}, {"Ostatok_Fuel_Vozvrat", 12.0}};
    // A waybill of Period 1 returning the given number of days after 1 March, with the departure
    // and return times given.
    const auto period = [&](int days, const char *out, const char *back) {
        return Fields{{"Period", 1}, {"Date_Car_Vozvr", first.addDays(days)}, {"Time_Viezda", u(out)},
                      {"Time_Vozvrat", u(back)}};
    };
    // Appends b after a copy of a. Because set applies fields in order, a field named in b
    // overrides the same one in a: the saving case lowers the end figure from 12 to 14.
    const auto with = [](Fields a, const Fields &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char *what;
        const char *car;
        Fields waybill;
        Fields petrol;
        std::vector<std::pair<const char *, QString>> printed;
    };
    // Hours worked: 08:00 to 17:00 is 9:00, and 8:00 with the lunch hour taken out. Two days at
    // the same time prints "2 сут. ", and 20:00 on the 1st to 06:00 on the 3rd is 34 hours,
    // printed as 1 day 10:00. Hourly tariff: 8:30 × 300 = 2550,00. Kilometre tariff: 175 × 12 =
    // 2100,00. Saving: 10 + 20 - 14 = 16,00, which is 1,50 under the norm.
    const std::vector<Case> cases = {
        {"one day with lunch", "А123ВС", {{"Flag_supper", true}}, {},
         {{"mCount4as", u("8:00")}, {"mDatePutevki", u("от 1 марта  2008 года")}, {"mTime_Viezda", u("08:00")},
          {"mTimeVozvrat", u("17:00")}}},
        {"one day without lunch", "А123ВС", {}, {}, {{"mCount4as", u("9:00")}}},
        {"return time not printed", "А123ВС", {{"Flag_vozvrat", true}}, {},
         {{"mCount4as", QString()}, {"mTimeVozvrat", QString()}}},
        {"two days, same time", "А123ВС", period(2, "08:00", "08:00"), {},
         {{"mCount4as", u("2 сут. ")}, {"mDatePutevki", u("с 1 марта  2008 года по 3 марта  2008 года")}}},
        {"two days and a half", "А123ВС", period(2, "08:00", "10:30"), {}, {{"mCount4as", u("2 сут. 2:30")}}},
        {"two nights", "А123ВС", period(2, "20:00", "06:00"), {}, {{"mCount4as", u("1 сут. 10:00")}}},
        {"one night", "А123ВС", period(1, "20:00", "06:00"), {}, {{"mCount4as", u("10:00")}}},
        {"hourly tariff", "А123ВС", {{"Time_Vozvrat", u("16:30")}, {"Vid_Tarifa", 1}, {"Tarif", 300.0},
                                     {"Taksirov", u("Сидорова А.А.")}}, {},
         {{"mCount4as", u("8:30")}, {"mTarif_4as", u("2550,00")}, {"mTarif_Sum", u("2550,00")},
          {"mTarif_km", QString()}, {"mTaksir_FIO", u("Сидорова А.А.")}}},
        {"kilometre tariff", "А123ВС", with(trip, {{"Vid_Tarifa", 2}, {"Tarif", 12.0}}), {},
         {{"mTarif_km", u("2100,00")}, {"mTarif_Sum", u("2100,00")}, {"mTarif_4as", QString()}, {"Probeg", u("175")}}},
        {"no tariff", "А123ВС", with(trip, {{"Tarif", 12.0}, {"Taksirov", u("Сидорова А.А.")}}), {},
         {{"mTarif_km", QString()}, {"mTarif_Sum", QString()}, {"mTaksir_FIO", QString()}}},
        {"overspend", "А123ВС", trip, petrol,
         {{"mRasx_norma", u("17,50")}, {"mRasx_fakt", u("18,00")}, {"mPereRasx", u("0,50")}, {"mEkonom", QString()},
          {"mZaprav_List_Litrov", u("20,00")}, {"mOst_Fuel_Viezd", u("10,00")}, {"mOstat_Fuel_Vozvrat", u("12,00")}}},
        {"saving", "А123ВС", trip, with(petrol, {{"Ostatok_Fuel_Vozvrat", 14.0}}),
         {{"mRasx_fakt", u("16,00")}, {"mEkonom", u("1,50")}, {"mPereRasx", QString()}}},
        {"no norm", "Б000ББ", trip, petrol,
         {{"mRasx_norma", QString()}, {"mRasx_fakt", QString()}, {"mPereRasx", QString()}, {"mEkonom", QString()}}},
        {"no date, midnight departure", "А123ВС", {{"Date_Car_List", QVariant()}, {"Time_Viezda", u("00:00")}}, {},
         {{"mDatePutevki", QString()}, {"mTime_Viezda", QString()}}},
    };
    // Each case adds its own waybill under the next key and prints it alone, so after case n there
    // are exactly n previews.
    int key = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        addTrip(++key, c.car, c.waybill, c.petrol);
        print(key);
        ASSERT_EQ(previews.size(), key);
        for (const auto &[box, text] : c.printed)
            EXPECT_EQ(printed(box).value(0), text) << box;
    }
}

// What the blank prints of the owner, the car, the driver and the client, its legs and notes.
TEST_F(WaybillPrint, OwnerCarDriverClientLegsAndNotes)
{
    // Ten hours per trip and a 15 % correction are expected to appear in the notes box together
    // with the delay text.
    addTrip(1, "А123ВС",
            {{"Voditel", u("Иванов И.И.")}, {"kod_zakaz", 2}, {"Period", 1}, {"Date_Car_Vozvr", QDate(2008, 3, 2)},
             {"Time_reis", 10}, {"Poprav_kf", 15.0}, {"Prostoi_v_puti", u("Простой [у заказчика].")}});
    // The second leg has 00:00 times and zero distance, and the checks below expect its hour,
    // minute and distance boxes to print empty.
    addRow(dm->clRez_Car, {{"Poradk_N", 1}, {"Key_Rez", 1}, {"Mesto_otprav", u("Гараж")}, {"Mesto_Nazna4", u("Химки")},
                           {"Time_ubit", u("09:15")}, {"Time_prib", u("10:05")}, {"Rasstoyanie", 25.5}});
    addRow(dm->clRez_Car, {{"Poradk_N", 1}, {"Key_Rez", 2}, {"Mesto_otprav", u("Химки")}, {"Time_ubit", u("00:00")},
                           {"Time_prib", u("00:00")}, {"Rasstoyanie", 0.0}});
    // The reference rows stand elsewhere: the print finds the waybill's own.
    ASSERT_TRUE(dm->clCars.locate(u("Gos_N"), u("Б000ББ")));
    dm->clVoditeli.last();
    dm->clFirma.first();
    print(1);

    EXPECT_EQ(printed("mAdrVladelts").value(0), u("Дмитровское ш., 100, 123-45-67"));
    EXPECT_EQ(printed("mMarkaCar").value(0), u("ГАЗ-3110"));
    EXPECT_EQ(printed("mGosN").value(0), u("А123ВС"));
    EXPECT_EQ(printed("mN_garaz").value(0), u("17"));
    EXPECT_EQ(printed("mL_karta_reg_N").value(0), u("77-001"));
    EXPECT_EQ(printed("mVoditel").value(0), u("Иванов И.И."));
    EXPECT_EQ(printed("mN_Tabel").value(0), u("12"));
    EXPECT_EQ(printed("mName_firma").value(0), u("ЗАО \"Вектор\""));
    // The client address is preceded by 28 spaces in its box.
    EXPECT_EQ(printed("mAdres").value(0), QString(28, u' ') + u("пр. Мира, 7"));
    // The standard card applies; the limited one is struck out.
    EXPECT_FALSE(item("mStandart")->font.style & platform::fsStrikeOut);
    EXPECT_TRUE(item("mOgrani4")->font.style & platform::fsStrikeOut);

    EXPECT_EQ(printed("RezKey_Rez"), (QStringList{u("2"), u("2")}));
    EXPECT_EQ(printed("RezTime_ubit_H"), (QStringList{u("09"), QString()}));
    EXPECT_EQ(printed("RezTime_ubit_M"), (QStringList{u("15"), QString()}));
    EXPECT_EQ(printed("RezTime_prib_H"), (QStringList{u("10"), QString()}));
    EXPECT_EQ(printed("RezTime_prib_M"), (QStringList{u("05"), QString()}));
    EXPECT_EQ(printed("RezRasstoyanie"), (QStringList{u("25,5"), QString()}));
    EXPECT_EQ(printed("RezMesto_otprav"), (QStringList{u("Гараж"), u("Химки")}));
    // The back of the blank is the second page.
    EXPECT_EQ(previews.last().pages.textsOf(u("RezKey_Rez")).value(0).page, 1);

    // The notes text is preceded by 67 spaces.
    EXPECT_EQ(printed("mOtmetki").value(0), QString(67, u' ') + u("Отработано 10 час. за рейс. Норма расх. топл. "
                                                                   "увеличена на 15 % Простой [у заказчика]."));
    // The reference rows stand where they stood.
    EXPECT_EQ(value(dm->clCars, "Gos_N"), u("Б000ББ"));
    EXPECT_EQ(value(dm->clVoditeli, "Voditel"), u("Петров П.П."));
    EXPECT_EQ(value(dm->clFirma, "kod_zakaz"), 1);
}

// A car, driver or client that the tables lack prints empty boxes; so does an owner
// without address and telephone. Negative fuel figures are filled red.
TEST_F(WaybillPrint, UnknownReferencesPrintEmptyAndNegativeFuelIsRed)
{
    // An address of blanks only and a cleared telephone must still print the owner's box empty.
    dm->clFirma_own.edit();
    dm->clFirma_own.fieldByName(u("Adres_car"))->setAsString(u("  "));
    dm->clFirma_own.fieldByName(u("Phone_car"))->clear();
    dm->clFirma_own.post();
    // Neither the car Х999ХХ, the driver Сидоров nor client 9 exists in the reference tables. The
    // end figure of -2 is negative.
    addTrip(1, "Х999ХХ", {{"Voditel", u("Сидоров С.С.")}, {"kod_zakaz", 9}, {"Spidometr_viezd", 1000.0}},
            {{"Fuel_Vidano", 5.0}, {"Ostatok_Fuel_viezd", 1.0}, {"Ostatok_Fuel_Vozvrat", -2.0}});
    print(1);
    for (const char *box : {"mAdrVladelts", "mMarkaCar", "mGosN", "mVoditel", "mKlass", "mName_firma", "mAdres"})
        EXPECT_EQ(printed(box).value(0), QString()) << box;
    EXPECT_EQ(printed("mOstat_Fuel_Vozvrat").value(0), u("-2,00"));
    EXPECT_EQ(item("mOstat_Fuel_Vozvrat")->color, platform::clRed);
    EXPECT_EQ(item("mOst_Fuel_Viezd")->color, platform::clNone);
    // An unknown car has no card kind, so both card boxes are struck out.
    EXPECT_TRUE(item("mStandart")->font.style & platform::fsStrikeOut);
    EXPECT_TRUE(item("mOgrani4")->font.style & platform::fsStrikeOut);
}

// The page's print: the A5 blank unless the setting asks for A4, the precision of the
// settings with the mileage always whole, the waybill of the page only, and the journal
// back in edit state with its order and row.
TEST_F(WaybillPrint, ThePagePrintsItsWaybillOnTheBlankOfTheSetting)
{
    // The typed departure figure of 1010 replaces 1000, so the mileage is 1175.4 - 1010 = 165.4,
    // printed whole as 165 at either precision.
    addTrip(1, "А123ВС", {{"Spidometr_viezd", 1000.0}, {"Spidometr_vozvrat", 1175.4}},
            {{"Fuel_Vidano", 20.0}});
    // Waybill 2 shares number 101. The filter on Poradk_N (the key) is what keeps it off the
    // page's print.
    addTrip(2, "А123ВС", {{"N_Car_List", 101}}); // the same number as waybill 1
    gotoWaybill(1);
    openCurrent();
    // Being edited: the print posts the waybill and its petrol row.
    type(page->dbSpid_Viezd, u("1010"));
    type(page->edVidano_Benzin, u("25"));
    page->btPrint->click();
    ASSERT_EQ(previews.size(), 1);
    const platform::PreparedPage &a5 = previews.last().pages.pages.front();
    // 148 × 210 mm is the A5 blank, chosen when no setting asks otherwise.
    EXPECT_EQ(a5.paperWidth, 148);
    EXPECT_EQ(a5.paperHeight, 210);
    EXPECT_EQ(previews.last().pages.pageCount(), 2);
    EXPECT_EQ(previews.last().numbers, QList<int>{101});
    EXPECT_EQ(previews.last().filter, u("Poradk_N ='1'"));
    EXPECT_EQ(previews.last().pages.documentName, u("Путевой лист 101"));
    EXPECT_EQ(printed("Probeg"), QStringList{u("165")});
    EXPECT_EQ(printed("mZaprav_List_Litrov"), QStringList{u("25,00")});
    // After printing, the journal is back in edit state on the same waybill and in the grid's sort
    // order.
    EXPECT_EQ(dm->clPutevki.state(), platform::DatasetState::Edit);
    EXPECT_EQ(waybill("Poradk_N"), 1);
    EXPECT_EQ(dm->clPutevki.indexName(), zurnal->Grid_Zurnal->sortIndexName());

    {
        // Written in a block of its own, so the IniFile object is gone before the next print reads
        // the settings.
        platform::IniFile settings = ini();
        settings.writeString(u("Печать"), u("Бланк А4"), u("1"));
        settings.writeString(u("Печать"), u("Точность"), u("3"));
    }
    page->btPrint->click();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(previews.last().pages.pages.front().paperWidth, 210);
    EXPECT_EQ(previews.last().pages.pages.front().paperHeight, 297);
    EXPECT_EQ(printed("Probeg"), QStringList{u("165")});
    // Precision 3 adds a third decimal to the fuel figures, while the mileage stays whole.
    EXPECT_EQ(printed("mZaprav_List_Litrov"), QStringList{u("25,000")});
}

// Printed by keys: the focus comes back to a control that shows it and is named, the
// print button, not to the bare strip it sits on.
TEST_F(WaybillPrint, AfterThePrintByKeysTheFocusIsOnThePrintButton)
{
    addTrip(1, "А123ВС", {}, {});
    gotoWaybill(1);
    openCurrent();
    QApplication::setActiveWindow(page.get());
    page->btPrint->setFocus();
    ASSERT_TRUE(page->btPrint->hasFocus());
    // Space on the focused print button prints, as a click does.
    fixtures::key(Qt::Key_Space);
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), page->btPrint);
}

// A template that does not load ends the program; the print touches nothing more.
TEST_F(WaybillPrint, AMissingBlankShowsTheFatalMessageAndLeavesTheJournal)
{
    addTrip(1, "А123ВС");
    addTrip(2, "А123ВС");
    // The journal is filtered to number 102, which is waybill key 2; the checks below expect that
    // filter and row unchanged afterwards.
    dm->clPutevki.setFilter(u("N_Car_List = 102"));
    dm->clPutevki.setFiltered(true);
    // Removing the A5 template makes its load fail. The scripted Ok answers the message that names
    // the file.
    QFile::remove(dir.filePath(u("Reports/car_A5.fr3")));
    platform::testing::ScriptedUi ui;
    ui.press(platform::MessageButton::Ok);
    page->btPrintClick();
    EXPECT_TRUE(ui.last().text.contains(u("car_A5.fr3")));
    EXPECT_TRUE(platform::terminationRequested());
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_EQ(dm->clPutevki.filter(), u("N_Car_List = 102"));
    EXPECT_EQ(waybill("Poradk_N"), 2);
}

// The journal's group print: the waybills of the period in number order, each with its own
// car, driver and client, whatever the journal shows; the journal written first.
TEST_F(WaybillPrint, TheGroupPrintPrintsTheWaybillsOfThePeriodEachWithItsOwnCarDriverAndClient)
{
    const QDate today = QDate::currentDate();
    // Numbers 12 and 10 are dated today, 11 is three days on and 13 is eight days on. The document
    // name gives the period as today to today + 7, so 13 falls outside it.
    addTrip(1, "В777ОР", {{"N_Car_List", 12}, {"Date_Car_List", today}, {"Voditel", u("Петров П.П.")}, {"kod_zakaz", 2}});
    addTrip(2, "А123ВС", {{"N_Car_List", 10}, {"Date_Car_List", today}, {"Voditel", u("Иванов И.И.")}, {"kod_zakaz", 1}});
    addTrip(3, "Б000ББ", {{"N_Car_List", 11}, {"Date_Car_List", today.addDays(3)}, {"Voditel", u("Сидоров С.С.")}});
    addTrip(4, "А123ВС", {{"N_Car_List", 13}, {"Date_Car_List", today.addDays(8)}});
    // The journal shows one day, on waybill 12.
    showDay(today);
    gotoWaybill(1);
    const QString filter = dm->clPutevki.filter();

    // The hook runs when the period dialog would be shown modally. It checks that the period panel
    // is visible and closes the dialog through its exit handler, and the print of the default
    // period follows.
    TfrmAskAnaliz::setModalHook([](TfrmAskAnaliz &d) {
        EXPECT_TRUE(d.Panel_Period->isVisibleTo(&d));
        d.btExitClick();
    });
    zurnal->btPrn_Lst->setSelectedIndex(0);
    zurnal->btPrn_Lst->click();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews.last().numbers, (QList<int>{10, 11, 12}));
    // All four waybills are on disk, so the journal was written before the print read it.
    EXPECT_EQ(previews.last().rowsOnDisk, 4u);
    EXPECT_EQ(previews.last().pages.documentName,
              u("Путевые листы с %1 по %2").arg(today.toString(u("dd.MM.yyyy")), today.addDays(7).toString(u("dd.MM.yyyy"))));
    EXPECT_EQ(printed("mN_Car_List"), (QStringList{u("10"), u("11"), u("12")}));
    EXPECT_EQ(printed("mGosN"), (QStringList{u("А123ВС"), u("Б000ББ"), u("В777ОР")}));
    // Сидоров is not in the drivers table and waybill 11 names no client, so both of its boxes
    // print empty.
    EXPECT_EQ(printed("mVoditel"), (QStringList{u("Иванов И.И."), QString(), u("Петров П.П.")}));
    EXPECT_EQ(printed("mName_firma"), (QStringList{u("ООО \"Ромашка\""), QString(), u("ЗАО \"Вектор\"")}));
    EXPECT_FALSE(ask->Panel_Period->isVisibleTo(ask.get()));

    EXPECT_EQ(dm->clPutevki.filter(), filter);
    EXPECT_TRUE(dm->clPutevki.filtered());
    EXPECT_EQ(waybill("N_Car_List"), 12);
    EXPECT_EQ(dm->clPutevki.indexName(), zurnal->Grid_Zurnal->sortIndexName());
}

// The journal list: every waybill whatever the calendar shows, with or without the
// explanations.
TEST_F(WaybillPrint, TheJournalListPrintsTheWholeJournalWithOrWithoutItsExplanations)
{
    const QDate today = QDate::currentDate();
    addTrip(1, "В777ОР", {{"N_Car_List", 12}, {"Date_Car_List", today}});
    addTrip(2, "А123ВС", {{"N_Car_List", 10}, {"Date_Car_List", today.addDays(-3)}});
    addTrip(3, "А123ВС", {{"N_Car_List", 11}, {"Date_Car_List", today}, {"Spidometr_viezd", 100.0},
                          {"Spidometr_vozvrat", 150.6}});
    showDay(today);
    gotoWaybill(3);
    const QString filter = dm->clPutevki.filter();

    // Item 1 of the print button is the journal list rather than the group print.
    zurnal->btPrn_Lst->setSelectedIndex(1);
    zurnal->btPrn_Lst->click();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(printed("mN_Car_List"), (QStringList{u("10"), u("11"), u("12")}));
    // Only waybill 11 has speedometer figures: 150.6 - 100 = 50.6, rounded to 51. The others print
    // empty.
    EXPECT_EQ(printed("mProbeg"), (QStringList{QString(), u("51"), QString()}));
    EXPECT_EQ(printed("MemSupport").size(), 1);
    EXPECT_EQ(previews.last().pages.documentName, u("ЖУРНАЛ УЧЕТА ДВИЖЕНИЯ ПУТЕВЫХ ЛИСТОВ"));
    EXPECT_EQ(dm->clPutevki.filter(), filter);
    EXPECT_EQ(waybill("N_Car_List"), 11);

    // With explanations switched off in the settings, the same journal print has no explanation
    // box.
    data::writeSetting(*AppIni, data::settings::PrintExplanations, false);
    zurnal->btPrn_Lst->click();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_TRUE(printed("MemSupport").isEmpty());
}

// A gas car's first waybill made on the page: its gas row, created by the typed figures,
// prints the car's gas kind and the code of that kind in the fuel list.
TEST_F(WaybillPrint, AGasTripPrintsTheGasKindAndItsCode)
{
    // A gas car with a gas norm of 12.2 l/100 km and 100 as its cylinders figure.
    addCar({.number = "Г001АЗ", .norm = 10, .gas = true, .gasKind = "СПГ", .gasNorm = 12.2, .cylinders = 100});
    addRow(dm->clFuel, {{"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("92")}});
    addRow(dm->clFuel, {{"Marka_Fuel", u("СПГ")}, {"Kod_Fuel", u("35")}});
    // The waybill starts without a car. Choosing the gas car on the page and typing the figures is
    // what creates its gas row.
    addTrip(1, "");
    gotoWaybill(1);
    openCurrent();
    chooseCar("Г001АЗ");
    type(page->dbSpid_Viezd, u("1000"));
    type(page->dbSpidVozvr, u("1038"));
    type(page->edVidano_Gaz, u("30"));
    type(page->edOst_Gaz, u("10"));
    // 1038 - 1000 = 38 km, and 38 × 12.2 / 100 = 4.636, printed as 4,64. The calculated remainder
    // is 10 + 30 - 4.64 = 35.36.
    page->btCalcOstFuel->click();
    ASSERT_EQ(value(dm->clFuel_Gaz, "Ostatok_Fuel_Vozvrat"), 35.36);
    page->btPrintClick();
    ASSERT_EQ(errors, QStringList());
    ASSERT_EQ(previews.size(), 1);
    const std::vector<std::pair<const char *, QString>> boxes = {
        {"mMarka_Fuel", u("СПГ")},       {"mKod_Fuel", u("35")},
        {"mZaprav_List_Litrov", u("30,00")}, {"mOst_Fuel_Viezd", u("10,00")},
        {"mOstat_Fuel_Vozvrat", u("35,36")}, {"mRasx_norma", u("4,64")},
    };
    for (const auto &[box, text] : boxes)
        EXPECT_EQ(printed(box).value(0), text) << box;
}

// The correction explanation: the car line and the text of the correction.
TEST_F(WaybillPrint, TheCorrectionExplanationPrintsTheCarAndTheText)
{
    // A waybill with no car: the explanation's car line prints only its blank underscores.
    addTrip(1, "");
    gotoWaybill(1);
    openCurrent();
    // The two paragraphs print as one text, joined by a line break.
    page->RichView1->content().addParagraph(u("Поправка [А3] = 10 %"), 0);
    page->RichView1->content().addParagraph(u("Итого 15 %"), 0);
    // bsSkinButton4 is the page's button that prints the correction explanation.
    page->bsSkinButton4->click();
    ASSERT_EQ(previews.size(), 1);
    const QString design = printed("myCaption2").value(0);
    EXPECT_TRUE(design.startsWith(u("автомобиля ___"))) << design.toStdString();
    EXPECT_EQ(printed("myMain_Text"), QStringList{u("Поправка [А3] = 10 %\nИтого 15 %")});

    // Once a car is chosen, the car line carries its make and registration number.
    chooseCar("В777ОР");
    page->bsSkinButton4->click();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(printed("myCaption2"), QStringList{u("автомобиля ВАЗ-2107, гос.рег.знак № В777ОР")});
}

// The four templates over a waybill with a client, two legs and notes, and a journal of
// three, compared with their checked-in page dumps.
TEST_F(WaybillPrint, PageDumpsOfTheFourTemplates)
{
    // Waybill 1 fills as many boxes as the dumps cover: client, lunch, hourly tariff, staff names,
    // series, notes and a full petrol row.
    addTrip(1, "А123ВС",
            {{"Voditel", u("Иванов И.И.")}, {"kod_zakaz", 1}, {"Flag_supper", true}, {"Spidometr_viezd", 1000.0},
             {"Spidometr_vozvrat", 1175.0}, {"Dispet4er", u("Петрова А.А.")}, {"Mexanik", u("Сидоров С.С.")},
             {"Whom_in_firma", u("Кузнецов К.К.")}, {"Vid_Tarifa", 1}, {"Tarif", 300.0},
             {"Taksirov", u("Сидорова А.А.")}, {"Seria_Car_List", u("АБ")}, {"Prostoi_v_puti", u("Заезд на мойку.")}},
            {{"N_Fuel_list", u("17")}, {"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("92")}, {"Fuel_Vidano", 20.0},
             {"Ostatok_Fuel_viezd", 10.0}, {"Ostatok_Fuel_Vozvrat", 12.0}});
    addRow(dm->clRez_Car, {{"Poradk_N", 1}, {"Key_Rez", 1}, {"Mesto_otprav", u("Гараж")}, {"Mesto_Nazna4", u("Химки")},
                           {"Time_ubit", u("09:15")}, {"Time_prib", u("10:05")}, {"Rasstoyanie", 85.5}});
    addRow(dm->clRez_Car, {{"Poradk_N", 1}, {"Key_Rez", 2}, {"Mesto_otprav", u("Химки")}, {"Mesto_Nazna4", u("Гараж")},
                           {"Time_ubit", u("15:00")}, {"Time_prib", u("16:10")}, {"Rasstoyanie", 89.5}});
    addTrip(2, "В777ОР", {{"Voditel", u("Петров П.П.")}, {"Date_Car_List", QDate(2008, 3, 2)}});
    addTrip(3, "", {{"Date_Car_List", QDate(2008, 3, 3)}});

    print(1);
    desktest::expectPageDump(previews.last().pages, u("car_A5"), dir.path());
    // The same waybill printed again on the A4 blank gives the second dump.
    data::writeSetting(*AppIni, data::settings::BlankA4, true);
    print(1);
    desktest::expectPageDump(previews.last().pages, u("car_A4"), dir.path());

    gotoWaybill(1);
    openCurrent();
    page->RichView1->content().addParagraph(u("Базовая норма расхода топлива: 10 л/100 км."), 0);
    page->RichView1->content().addParagraph(u("Поправка на работу в городе: 15 %."), 0);
    page->bsSkinButton4->click();
    desktest::expectPageDump(previews.last().pages, u("analiz_Popravki"), dir.path());
    // The page is closed before the journal list is printed.
    page->close();

    zurnal->btPrn_Lst->setSelectedIndex(1);
    zurnal->btPrn_Lst->click();
    desktest::expectPageDump(previews.last().pages, u("Zurnal"), dir.path());
}

} // namespace

