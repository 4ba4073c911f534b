// The reference books picking for other windows: the page each pick button opens, what
// the books hand over when they close, and the receivers of the other windows' modes.
#include "tests/support/keys.h"
#include "tests/support/referencebooks.h"

#include "desk/carpage_p.h"
#include "platform/widgets/finddialog.h"

#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace fixtures;

namespace {

class SpravPick : public ReferenceBooksDesk {
protected:
    void SetUp() override
    {
        ReferenceBooksDesk::SetUp();
        addCar({.number = "А123ВС"});
        addCar({.number = "В777ОР"});
        addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов И.И.")}});
        addRow(dm->clVoditeli, {{"Poradk_N", 2}, {"Voditel", u("Петров П.П.")}});
        addRow(dm->clDispet4er, {{"Sotrudnik", u("Сидорова А.А.")}, {"Dolzhnost", u("диспетчер")}});
        addRow(dm->clDispet4er, {{"Sotrudnik", u("Козлов Б.Б.")}, {"Dolzhnost", u("механик")}});
        addRow(dm->clFuel, {{"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("92")}});
        addRow(dm->clFuel, {{"Marka_Fuel", u("ДТ")}, {"Kod_Fuel", u("01")}});
        // Two clients of one name.
        addRow(dm->clFirma, {{"kod_zakaz", 1}, {"Name_firma", u("Заря")}});
        addRow(dm->clFirma, {{"kod_zakaz", 2}, {"Name_firma", u("Заря")}});
        addPlace(1, "Гараж");
        addPlace(2, "Склад");
        addWaybill(1, 10, "А123ВС", {{"Voditel", u("Петров П.П.")}});
        gotoWaybill(1);
        openCurrent();
    }
};

// Each pick button of the waybill page opens the books on its page; the row made current
// there (or left current) goes into the page when they close, by " Выход" or a double
// click alike; the page stays shown and the mode is 0 again.
TEST_F(SpravPick, TheWaybillPagesButtonsGetTheChosenRow)
{
    const struct {
        QToolButton *TCarPage::*button;
        int page;
        platform::Dataset data::TDM::*table;
        const char *field;
        const char *chosen;
        bool doubleClick;
        platform::Dataset data::TDM::*target;
        const char *targetField;
    } cases[] = {
        {&TCarPage::btFind_Avto, 0, &data::TDM::clCars, "Gos_N", "В777ОР", false, &data::TDM::clPutevki, "Gos_N"},
        {&TCarPage::btFind_Voditel, 1, &data::TDM::clVoditeli, "Voditel", "Иванов И.И.", true, &data::TDM::clPutevki,
         "Voditel"},
        {&TCarPage::btFind_Dispet, 2, &data::TDM::clDispet4er, "Sotrudnik", "Сидорова А.А.", false,
         &data::TDM::clPutevki, "Dispet4er"},
        {&TCarPage::btFind_Mexan, 2, &data::TDM::clDispet4er, "Sotrudnik", "Козлов Б.Б.", true,
         &data::TDM::clPutevki, "Mexanik"},
        {&TCarPage::btTaksir, 2, &data::TDM::clDispet4er, "Sotrudnik", "Сидорова А.А.", false,
         &data::TDM::clPutevki, "Taksirov"},
        {&TCarPage::btFind_Fuel, 3, &data::TDM::clFuel, "Marka_Fuel", "ДТ", false, &data::TDM::clFuel_Benzin,
         "Marka_Fuel"},
    };
    for (const auto &c : cases) {
        platform::Dataset &table = dm.get()->*c.table;
        int shownPage = -1;
        drive([&] { (page.get()->*c.button)->click(); },
              [&] {
                  shownPage = sprav->PageControl->currentIndex();
                  EXPECT_NE(sprav->PickMode(), 0);
                  ASSERT_TRUE(table.locate(u(c.field), u(c.chosen)));
                  if (c.doubleClick)
                      emit sprav->grids()[c.page]->doubleClicked(sprav->grids()[c.page]->currentIndex());
              });
        EXPECT_EQ(shownPage, c.page) << c.field;
        EXPECT_EQ(value(dm.get()->*c.target, c.targetField), u(c.chosen)) << c.targetField;
        EXPECT_EQ(sprav->PickMode(), 0);
        EXPECT_TRUE(page->isVisible());
    }
    // The fuel brand brings its code into the petrol row; the car choice has run.
    EXPECT_EQ(petrol("Kod_Fuel"), "01");
    EXPECT_EQ(dm->clFuel_Benzin.state(), platform::DatasetState::Browse);
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 1), 1);
    EXPECT_EQ(page->Vodit_Combo->text(), "Иванов И.И.");
}

// Closed without choosing: the row current in the books is the choice.
TEST_F(SpravPick, ClosingWithoutChoosingHandsOverTheCurrentRow)
{
    ASSERT_TRUE(dm->clVoditeli.locate(u("Voditel"), u("Иванов И.И.")));
    drive([&] { page->btFind_Voditel->click(); });
    EXPECT_EQ(waybill("Voditel"), "Иванов И.И.");
}

// The client by its key: the second of two clients of one name.
TEST_F(SpravPick, TheClientIsHandedOverByItsKey)
{
    drive([&] { page->btFind_Client->click(); },
          [&] {
              EXPECT_EQ(sprav->PageControl->currentIndex(), TSprav::PageClients);
              ASSERT_TRUE(dm->clFirma.locate(u("kod_zakaz"), 2));
          });
    EXPECT_EQ(waybill("kod_zakaz"), 2);
    drive([&] { page->btFind_Client->click(); }, [&] { ASSERT_TRUE(dm->clFirma.locate(u("kod_zakaz"), 1)); });
    EXPECT_EQ(waybill("kod_zakaz"), 1);
}

// An empty table hands over empty values.
TEST_F(SpravPick, AnEmptyTableHandsOverEmptyValues)
{
    dm->clVoditeli.emptyDataSet();
    dm->clFirma.emptyDataSet();
    dm->clPutevki.edit();
    dm->clPutevki.fieldByName(u("kod_zakaz"))->setAsInteger(1);
    dm->clPutevki.post();
    drive([&] { page->btFind_Voditel->click(); });
    drive([&] { page->btFind_Client->click(); });
    EXPECT_EQ(waybill("Voditel"), QVariant());
    EXPECT_EQ(waybill("kod_zakaz"), QVariant());
    EXPECT_EQ(sprav->PickMode(), 0);
}

// The places of the current task: departure and destination with their numbers.
TEST_F(SpravPick, PlacesOfTheCurrentTask)
{
    addRow(dm->clRez_Car, {{"Poradk_N", 1}, {"Key_Rez", 1}});
    drive([&] { sprav->pick(desk::ReferencePicker::PickDeparture); },
          [&] {
              EXPECT_EQ(sprav->PageControl->currentIndex(), TSprav::PagePlaces);
              ASSERT_TRUE(dm->clMap.locate(u("Map_N"), 2));
          });
    drive([&] { sprav->pick(desk::ReferencePicker::PickDestination); },
          [&] { ASSERT_TRUE(dm->clMap.locate(u("Map_N"), 1)); });
    platform::Dataset &task = dm->clRez_Car;
    EXPECT_EQ(value(task, "Mesto_otprav"), "Склад");
    EXPECT_EQ(value(task, "Map_N_otkuda"), 2);
    EXPECT_EQ(value(task, "Mesto_Nazna4"), "Гараж");
    EXPECT_EQ(value(task, "Map_N_kuda"), 1);
    EXPECT_EQ(task.state(), platform::DatasetState::Browse);
    EXPECT_TRUE(page->isVisible());
}

// Another window's mode: its receiver gets the mode's table on the chosen row; the
// waybill page gets nothing. A mode whose receiver is removed hands nothing over.
TEST_F(SpravPick, OtherWindowsReceiveTheirModes)
{
    const struct {
        int mode;
        platform::Dataset data::TDM::*table;
        const char *field;
        const char *chosen;
    } cases[] = {
        {desk::ReferencePicker::PickServiceCar, &data::TDM::clCars, "Gos_N", "В777ОР"},
        {desk::ReferencePicker::PickBatchCar, &data::TDM::clCars, "Gos_N", "В777ОР"},
        {desk::ReferencePicker::PickBatchDriver, &data::TDM::clVoditeli, "Voditel", "Иванов И.И."},
        {desk::ReferencePicker::PickBatchDispatcher, &data::TDM::clDispet4er, "Sotrudnik", "Сидорова А.А."},
        {desk::ReferencePicker::PickBatchMechanic, &data::TDM::clDispet4er, "Sotrudnik", "Козлов Б.Б."},
    };
    for (const auto &c : cases) {
        platform::Dataset &table = dm.get()->*c.table;
        QStringList received;
        sprav->setPickReceiver(c.mode, [&](platform::Dataset &chosen) {
            received << chosen.name() + QLatin1Char('=') + chosen.fieldByName(u(c.field))->asString();
        });
        drive([&] { sprav->pick(c.mode); }, [&] { ASSERT_TRUE(table.locate(u(c.field), u(c.chosen))); });
        EXPECT_EQ(received, QStringList{table.name() + QLatin1Char('=') + u(c.chosen)}) << c.mode;
        EXPECT_EQ(sprav->PickMode(), 0);

        sprav->setPickReceiver(c.mode, {});
        drive([&] { sprav->pick(c.mode); });
        EXPECT_EQ(received.size(), 1);
    }
    EXPECT_EQ(waybill("Gos_N"), "А123ВС");
    EXPECT_EQ(waybill("Voditel"), "Петров П.П.");
}

// Picking from the keyboard: the books open with the focus in the grid of the mode's
// page, the arrows move along its rows and Enter picks the current row and closes them.
// Enter in the find box finds the typed text in the grid without a window of its own.
TEST_F(SpravPick, PickingByKeys)
{
    // The place of a task: Ctrl+Enter in its cell.
    addRow(dm->clRez_Car, {{"Poradk_N", 1}, {"Key_Rez", 1}});
    page->PageControl1->setCurrentWidget(page->Sheet_Zadanie);
    platform::DataGrid *tasks = page->Grid_Zadanie;
    for (const int column : {desk::TaskDeparture, desk::TaskDestination}) {
        QApplication::setActiveWindow(page.get()); // back from the books
        tasks->setFocus();
        tasks->setCurrentColumn(column);
        ASSERT_TRUE(dm->clMap.locate(u("Map_N"), 1));
        drive([&] { key(Qt::Key_Return, Qt::ControlModifier); },
              [&] {
                  QApplication::setActiveWindow(sprav.get());
                  QWidget *focus = QApplication::focusWidget();
                  ASSERT_TRUE(focus == sprav->Grid_Map || sprav->Grid_Map->isAncestorOf(focus))
                      << (focus ? focus->objectName().toStdString() : "none");
                  key(Qt::Key_Down);
                  EXPECT_EQ(value(dm->clMap, "Map_N"), 2);
                  key(Qt::Key_Return);
                  EXPECT_FALSE(sprav->isVisible());
              });
        EXPECT_EQ(dm->clMap.totalRecordCount(), 2); // no place added
    }
    EXPECT_EQ(value(dm->clRez_Car, "Mesto_otprav"), "Склад");
    EXPECT_EQ(value(dm->clRez_Car, "Mesto_Nazna4"), "Склад");

    // A driver: the find box leads to the row, Enter in the grid picks it.
    platform::FindDialog::setHook([](platform::FindDialog &) { ADD_FAILURE() << "find window opened"; });
    ASSERT_TRUE(dm->clVoditeli.locate(u("Voditel"), u("Иванов И.И.")));
    page->PageControl1->setCurrentWidget(page->Sheet_Viezd);
    QApplication::setActiveWindow(page.get());
    page->btFind_Voditel->setFocus();
    drive([&] { key(Qt::Key_Space); },
          [&] {
              QApplication::setActiveWindow(sprav.get());
              sprav->Find_A->setFocus();
              typeText(u("петр"));
              key(Qt::Key_Return);
              EXPECT_TRUE(sprav->isVisible());
              EXPECT_EQ(value(dm->clVoditeli, "Voditel"), "Петров П.П.");
              QWidget *focus = QApplication::focusWidget();
              EXPECT_TRUE(focus == sprav->Grid_Driver || sprav->Grid_Driver->isAncestorOf(focus));
              key(Qt::Key_Return);
              EXPECT_FALSE(sprav->isVisible());
          });
    platform::FindDialog::setHook({});
    EXPECT_EQ(waybill("Voditel"), "Петров П.П.");
    EXPECT_EQ(dm->clVoditeli.totalRecordCount(), 2);
}

} // namespace
