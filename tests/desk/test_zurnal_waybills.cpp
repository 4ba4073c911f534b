// The journal's waybill operations: add, copy, delete, open.
#include "tests/support/keys.h"
#include "tests/support/waybilldesk.h"

#include "desk/menubutton.h"
#include "platform/skin/testing/scriptedui.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

namespace {

using fixtures::addRow;
using fixtures::focusName;
using fixtures::key;
using fixtures::u;
using platform::MessageButton;
using platform::testing::ScriptedUi;

// Adds menu-button helpers to the shared waybill desk fixture. Each test acts on the journal
// window, zurnal, and checks the waybill page and the data module's datasets.
class JournalWaybills : public fixtures::WaybillDesk {
protected:
    // Selects the item whose text matches, scanning every item; if several match, the last one
    // wins. An unknown item fails the assertion, which returns from press only, so the click is
    // skipped.
    void press(TMenuButton *button, const char *item)
    {
        for (int i = 0; i < button->items().size(); ++i)
            if (button->items()[i]->text() == u(item))
                button->setSelectedIndex(i);
        ASSERT_EQ(button->selectedCaption(), u(item));
        // The click runs the selected item's action, not the one the button showed before.
        button->click();
    }
    void closePage()
    {
        // Later checks rely on the journal showing again once the page closes.
        page->close();
        ASSERT_FALSE(page->isVisible());
    }
    // Counts the route legs kept under the waybill with this order number.
    int legs(int key) { return fuelRows(dm->clRez_Car, key); }
};

TEST_F(JournalWaybills, AddGivesTheNextNumberTodayAndTheDefaultsAndOpensThePage)
{
    // The latest waybill carries number 12, while the highest number is 57.
    addWaybill(1, 57, "А123ВС");
    addWaybill(2, 12, "А123ВС");
    {
        platform::IniFile settings = ini();
        // The start time is present but empty, so it falls back to 09:00. The end time 17:00 is
        // taken as written.
        settings.writeString(u("Режим работы"), u("Начало"), QString()); // present, empty
        settings.writeString(u("Режим работы"), u("Конец"), u("17:00"));
        // Lunch is switched off, which clears Flag_supper, but the lunch times still get 12:00 and
        // 13:00.
        settings.writeString(u("Обед"), u("Учесть обед"), u("0"));
    }
    press(zurnal->btAdd, "ДОБАВИТЬ");
    ASSERT_TRUE(page->isVisible());
    EXPECT_FALSE(zurnal->isVisible());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(waybill("Poradk_N"), 3);
    // 58 is one past 57, the highest number, not one past the latest waybill's 12.
    EXPECT_EQ(waybill("N_Car_List"), 58);
    EXPECT_EQ(waybill("Index_own"), 1);
    EXPECT_EQ(waybill("Date_Car_List"), today);
    EXPECT_EQ(waybill("Date_Car_Vozvr"), today);
    EXPECT_EQ(waybill("Flag_vozvrat"), false);
    EXPECT_EQ(waybill("Flag_supper"), false);
    EXPECT_EQ(waybill("Time_Viezda"), "09:00");
    EXPECT_EQ(waybill("Time_Vozvrat"), "17:00");
    EXPECT_EQ(waybill("Time_begin_supper"), "12:00");
    EXPECT_EQ(waybill("Time_end_supper"), "13:00");
    EXPECT_EQ(waybill("Period"), 0);
    EXPECT_EQ(waybill("popravka"), false);
    // A new waybill has no car yet.
    EXPECT_FALSE(waybill("Gos_N").isValid());
    EXPECT_EQ(page->N_put_list->text(), "58");
    EXPECT_EQ(page->TimeViezd->text(), "09:00");
    // No petrol row is created for a new waybill.
    EXPECT_TRUE(dm->clFuel_Benzin.isEmpty());
    closePage();
    EXPECT_TRUE(zurnal->isVisible());

    // An empty journal: the first waybill.
    dm->clPutevki.emptyDataSet();
    press(zurnal->btAdd, "ДОБАВИТЬ");
    EXPECT_EQ(waybill("Poradk_N"), 1);
    EXPECT_EQ(waybill("N_Car_List"), 1);
}

TEST_F(JournalWaybills, CopyTakesTheWaybillWithItsLegsAndTheCarOfItsPreviousWaybill)
{
    addCar({.number = "А123ВС"});
    // The source ran 900 to 1000 on the odometer and returned on a past date.
    addWaybill(1, 40, "А123ВС",
               {{"Spidometr_viezd", 900.0}, {"Spidometr_vozvrat", 1000.0}, {"Voditel", u("Иванов И.И.")},
                {"Dispet4er", u("Сидорова А.А.")}, {"kod_zakaz", 3}, {"Whom_in_firma", u("Петров")},
                {"Date_Car_Vozvr", QDate(2008, 3, 2)}, {"Time_Viezda", u("08:00")}, {"Seria_Car_List", u("АБ")}});
    addFuel(dm->clFuel_Benzin, 1,
            {{"N_Fuel_list", u("123")}, {"Fuel_Vidano", 10.0}, {"Ostatok_Fuel_viezd", 35.0},
             {"Ostatok_Fuel_Vozvrat", 27.0}, {"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("92")}});
    gotoWaybill(1);
    // Three legs of 10, 20 and 30 under waybill 1.
    for (int leg = 1; leg <= 3; ++leg)
        addRow(dm->clRez_Car, {{"Key_Rez", leg}, {"Mesto_otprav", u("Гараж")}, {"Rasstoyanie", 10.0 * leg}});

    press(zurnal->btAdd, "КОПИРОВАТЬ");
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(waybill("Poradk_N"), 2);
    // 41 is the source's 40 plus one; the order number 2 follows the source's 1.
    EXPECT_EQ(waybill("N_Car_List"), 41);
    EXPECT_EQ(waybill("Date_Car_List"), QDate::currentDate());
    // The return reading is cleared; the driver, dispatcher, order code, series and start time are
    // carried over.
    EXPECT_EQ(waybill("Spidometr_vozvrat"), 0.0);
    EXPECT_EQ(waybill("Date_Car_Vozvr"), QDate::currentDate()); // a one-day waybill returns the day it departs
    EXPECT_EQ(waybill("Time_Viezda"), "08:00");
    EXPECT_EQ(waybill("Voditel"), "Иванов И.И.");
    EXPECT_EQ(waybill("kod_zakaz"), 3);
    EXPECT_EQ(waybill("Whom_in_firma"), "Петров");
    EXPECT_EQ(waybill("Seria_Car_List"), "АБ");
    // The dataset shows the copy's three legs, which legs(2) confirms are stored under the copy's
    // key.
    EXPECT_EQ(dm->clRez_Car.recordCount(), 3);
    EXPECT_EQ(legs(2), 3);
    // The fuel row was cleared, then took over from the car's previous waybill, the source.
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 2), 1);
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 2), 0);
    // The departure reading is the source's return reading, 1000, not its own 900.
    EXPECT_EQ(waybill("Spidometr_viezd"), 1000.0);
    EXPECT_FALSE(petrol("N_Fuel_list").isValid());
    EXPECT_EQ(petrol("Fuel_Vidano"), 0.0);
    // 27 is the source's fuel left on return, which becomes the copy's fuel on departure.
    EXPECT_EQ(petrol("Ostatok_Fuel_viezd"), 27.0);
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 0.0);
    EXPECT_EQ(petrol("Marka_Fuel"), "АИ-92");
    EXPECT_EQ(petrol("Kod_Fuel"), "92");
    closePage();

    // The source is unchanged.
    gotoWaybill(1);
    // The source's return reading, coupon number and legs are as before.
    EXPECT_EQ(waybill("Spidometr_vozvrat"), 1000.0);
    EXPECT_EQ(petrol("N_Fuel_list"), "123");
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 27.0);
    EXPECT_EQ(legs(1), 3);
}

TEST_F(JournalWaybills, ACopyUnderTheCalendarFilterOpensOnTheCopy)
{
    addCar({.number = "А123ВС"});
    addWaybill(1, 40, "А123ВС", {{"Spidometr_vozvrat", 1000.0}});
    addFuel(dm->clFuel_Benzin, 1, {{"N_Fuel_list", u("123")}, {"Ostatok_Fuel_Vozvrat", 27.0}});
    addWaybill(2, 30, "А123ВС", {{"Date_Car_List", QDate(2008, 2, 1)}});
    // The journal shows the first of March only; the copy is dated today.
    zurnal->Grid_Zurnal->setFilterExpression(1, u("01.03.2008")); // as a click on the day does
    ASSERT_TRUE(zurnal->Grid_Zurnal->applyFilter());
    ASSERT_EQ(dm->clPutevki.recordCount(), 1);

    press(zurnal->btAdd, "КОПИРОВАТЬ");
    // 3, not 2: the order number also counts the waybill the filter hides.
    EXPECT_EQ(waybill("Poradk_N"), 3);
    EXPECT_EQ(waybill("N_Car_List"), 41);
    // The copy's petrol row is keyed to the copy's order number.
    EXPECT_EQ(petrol("Poradk_N"), 3);
    EXPECT_EQ(petrol("Ostatok_Fuel_viezd"), 27.0);
    EXPECT_EQ(page->N_put_list->text(), "41");
    closePage();
    gotoWaybill(1);
    EXPECT_EQ(petrol("N_Fuel_list"), "123"); // the source's row untouched
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 27.0);

    // Nothing to copy in an empty journal.
    dm->clPutevki.emptyDataSet();
    // With no current waybill, the copy neither adds a row nor opens the page.
    press(zurnal->btAdd, "КОПИРОВАТЬ");
    EXPECT_TRUE(dm->clPutevki.isEmpty());
    EXPECT_FALSE(page->isVisible());
}

TEST_F(JournalWaybills, AfterANewWaybillOrACopyTheJournalShowsWhatItsFilterSays)
{
    addCar({.number = "А123ВС"});
    addWaybill(1, 40, "А123ВС");
    addWaybill(2, 30, "А123ВС", {{"Date_Car_List", QDate(2008, 2, 1)}});
    // The second round also runs with the row the first round added.
    for (const char *item : {"ДОБАВИТЬ", "КОПИРОВАТЬ"}) {
        SCOPED_TRACE(item);
        zurnal->Grid_Zurnal->setFilterExpression(1, u("01.03.2008")); // as a click on the day does
        ASSERT_TRUE(zurnal->Grid_Zurnal->applyFilter());
        // Waybill 1 is the current row, and the source for the copy.
        gotoWaybill(1);
        press(zurnal->btAdd, item);
        ASSERT_TRUE(page->isVisible());
        EXPECT_EQ(waybill("Date_Car_List"), QDate::currentDate()); // the page is on the new row
        closePage();
        // The new row is dated today: the day's filter hides it again.
        EXPECT_TRUE(dm->clPutevki.filtered());
        // The dataset's filter is the one built from the grid's cells, so the filter survives the
        // new row.
        EXPECT_EQ(dm->clPutevki.filter(), zurnal->Grid_Zurnal->filterTextFromCells());
        EXPECT_EQ(zurnal->Grid_Zurnal->model()->rowCount(), 1);
        // The current row returns to the visible waybill 40.
        EXPECT_EQ(waybill("N_Car_List"), 40);
    }
}

TEST_F(JournalWaybills, DeleteAsksAndRemovesTheWaybillWithItsRowsOnOkOnly)
{
    addWaybill(1, 40, "А123ВС");
    addFuel(dm->clFuel_Benzin, 1, {{"Fuel_Vidano", 10.0}});
    addFuel(dm->clFuel_Gaz, 1, {{"Fuel_Vidano", 20.0}});
    addWaybill(2, 41, "А123ВС");
    gotoWaybill(1);
    addRow(dm->clRez_Car, {{"Key_Rez", 1}});
    // The file's timestamp shows whether the deletion wrote anything to disk.
    const QDateTime before = QFileInfo(base(u("List_Cars.cds"))).lastModified();

    ScriptedUi ui;
    // The Cancel answer is queued before the click that asks the question.
    ui.press(MessageButton::Cancel);
    press(zurnal->btAdd, "УДАЛИТЬ");
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().caption, "Внимание!");
    EXPECT_EQ(ui.last().text, "Удалить путевой лист?");
    EXPECT_EQ(ui.last().buttons, (QList<MessageButton>{MessageButton::Ok, MessageButton::Cancel}));
    // Cancel removes neither the waybill nor its leg.
    EXPECT_EQ(dm->clPutevki.recordCount(), 2);
    EXPECT_EQ(legs(1), 1);

    ui.press(MessageButton::Ok);
    press(zurnal->btAdd, "УДАЛИТЬ");
    EXPECT_EQ(dm->clPutevki.recordCount(), 1);
    EXPECT_FALSE(dm->clPutevki.locate(u("Poradk_N"), 1));
    // Ok removes the legs and both fuel rows of waybill 1.
    EXPECT_EQ(legs(1), 0);
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 1), 0);
    EXPECT_EQ(fuelRows(dm->clFuel_Gaz, 1), 0);
    // The delete changes the in-memory data only; the file on disk is not written.
    EXPECT_EQ(QFileInfo(base(u("List_Cars.cds"))).lastModified(), before); // in memory only

    // An empty journal asks nothing.
    dm->clPutevki.emptyDataSet();
    press(zurnal->btAdd, "УДАЛИТЬ");
    // The count stays at 2: an empty journal asks no question.
    EXPECT_EQ(ui.count(), 2);
}

TEST_F(JournalWaybills, EditAndDoubleClickOpenTheCurrentWaybillWithItsLegsInOrder)
{
    addWaybill(1, 40, "А123ВС");
    gotoWaybill(1);
    // Legs are added out of key order.
    for (const int leg : {3, 1, 2})
        addRow(dm->clRez_Car, {{"Key_Rez", leg}});

    for (int time = 0; time < 2; ++time) { // twice in one run
        SCOPED_TRACE(time);
        press(zurnal->btChange, "ИЗМЕНИТЬ");
        ASSERT_TRUE(page->isVisible());
        EXPECT_FALSE(zurnal->isVisible());
        EXPECT_EQ(page->N_put_list->text(), "40");
        QList<int> order;
        for (int r = 0; r < dm->clRez_Car.recordCount(); ++r)
            order << dm->clRez_Car.valueAt(r, 1).toInt();
        EXPECT_EQ(order, (QList<int>{1, 2, 3}));
        closePage();
    }

    // A leg added meanwhile takes its place in the order kept from the last opening.
    addRow(dm->clRez_Car, {{"Key_Rez", 0}});
    // Triggering the action opens the page as the button does, and the leg added while the page
    // was closed is sorted in.
    zurnal->Edit_PL->trigger(); // as the grid's double click does
    EXPECT_TRUE(page->isVisible());
    QList<int> order;
    for (int r = 0; r < dm->clRez_Car.recordCount(); ++r)
        order << dm->clRez_Car.valueAt(r, 1).toInt();
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3}));
    closePage();

    // An empty journal: nothing opens.
    dm->clPutevki.emptyDataSet();
    press(zurnal->btChange, "ИЗМЕНИТЬ");
    // With no current waybill, the page stays closed.
    EXPECT_FALSE(page->isVisible());
}

// The journal from the keyboard: Tab leaves the grid for the buttons, Enter and F2 open
// the current waybill as "ИЗМЕНИТЬ" does, Insert adds one as "ДОБАВИТЬ" does, whatever
// item the buttons show.
TEST_F(JournalWaybills, KeysOfTheJournal)
{
    addWaybill(1, 57, "А123ВС");
    addWaybill(2, 12, "А123ВС");
    zurnal->show();
    QApplication::setActiveWindow(zurnal.get());
    platform::DataGrid *grid = zurnal->Grid_Zurnal;
    // Sends the key to whichever widget has focus, then processes events so focus moves and popups
    // settle before the next check.
    const auto key = [](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
        QCoreApplication::processEvents();
    };
    const auto backInTheJournal = [&] {
        closePage();
        QApplication::setActiveWindow(zurnal.get());
        grid->setFocus();
    };

    // Tab from the grid reaches the three menu buttons, in their order.
    grid->setFocus();
    QList<QWidget *> stops;
    // Allows up to 40 Tabs to collect the three buttons; Tab must never bring focus back to the
    // grid on the way.
    for (int i = 0; i < 40 && stops.size() < 3; ++i) {
        key(Qt::Key_Tab);
        QWidget *at = QApplication::focusWidget();
        ASSERT_NE(at, grid);
        if (at == zurnal->btAdd || at == zurnal->btChange || at == zurnal->btPrn_Lst)
            stops << at;
    }
    EXPECT_EQ(stops, (QList<QWidget *>{zurnal->btAdd, zurnal->btChange, zurnal->btPrn_Lst}));
    // Shift+Tab from btPrn_Lst steps back to btChange.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), zurnal->btChange);

    // Other items are shown on both buttons to prove that the keys ignore them.
    zurnal->btChange->setSelectedIndex(1); // "НА ПЕРИОД"
    zurnal->btAdd->setSelectedIndex(2);    // "УДАЛИТЬ"
    for (const int open : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_F2)}) {
        SCOPED_TRACE(open);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Down from row 0 reaches the waybill numbered 12.
        key(Qt::Key_Down);
        key(open);
        ASSERT_TRUE(page->isVisible());
        EXPECT_EQ(page->N_put_list->text(), "12");
        backInTheJournal();
    }
    // Ctrl+Return opens nothing.
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(page->isVisible());

    key(Qt::Key_Insert);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(page->N_put_list->text(), "58");
    // Insert has added a third waybill and opened it.
    EXPECT_EQ(dm->clPutevki.totalRecordCount(), 3);
    backInTheJournal();
}

// The menu buttons from the keyboard: Alt+Down and F4 drop the menu with its first item
// current, whatever the button shows; arrows move, Enter or Space chooses (the button
// then shows the item), Escape leaves the choice as it was; the focus is back on the
// button and nothing has run.
TEST_F(JournalWaybills, MenuButtonsOpenAndChooseByKeys)
{
    addWaybill(1, 57, "А123ВС");
    zurnal->show();
    QApplication::setActiveWindow(zurnal.get());
    struct Case {
        TMenuButton *button;
        // The button's item index before its menu opens.
        int selected; // before opening
        int open;
        Qt::KeyboardModifiers modifiers;
        // Keys pressed once the menu is open.
        QList<int> keys;
        // The caption the button must show afterwards.
        const char *shown;
    };
    const Case cases[] = {
        {zurnal->btAdd, 0, Qt::Key_Down, Qt::AltModifier, {Qt::Key_Down, Qt::Key_Return}, "КОПИРОВАТЬ"},
        {zurnal->btAdd, 0, Qt::Key_F4, Qt::NoModifier, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}, "УДАЛИТЬ"},
        {zurnal->btAdd, 2, Qt::Key_F4, Qt::NoModifier, {Qt::Key_Return}, "ДОБАВИТЬ"},
        {zurnal->btChange, 0, Qt::Key_F4, Qt::NoModifier, {Qt::Key_Down, Qt::Key_Enter}, "НА ПЕРИОД"},
        {zurnal->btChange, 1, Qt::Key_Down, Qt::AltModifier, {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, "ИЗМЕНИТЬ"},
        {zurnal->btPrn_Lst, 0, Qt::Key_Down, Qt::AltModifier, {Qt::Key_Down, Qt::Key_Escape}, "ПЕЧАТЬ"},
        {zurnal->btPrn_Lst, 1, Qt::Key_F4, Qt::NoModifier, {Qt::Key_Escape}, "ЖУРНАЛ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString() + " " + c.shown);
        c.button->setSelectedIndex(c.selected);
        c.button->setFocus(Qt::TabFocusReason);
        key(c.open, c.modifiers);
        QMenu *menu = c.button->itemsMenu();
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        EXPECT_EQ(menu->activeAction(), c.button->items().first());
        for (const int k : c.keys)
            key(k);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(c.button->selectedCaption(), u(c.shown));
        EXPECT_EQ(c.button->text(), u(c.shown));
        EXPECT_EQ(QApplication::focusWidget(), c.button) << focusName();
        // Choosing only changes the shown item: the page stays shut and the journal still holds
        // one waybill.
        EXPECT_FALSE(page->isVisible());
        EXPECT_EQ(dm->clPutevki.totalRecordCount(), 1);
    }

    // Other keys with a modifier, and Down alone, leave the menu shut.
    zurnal->btAdd->setFocus(Qt::TabFocusReason);
    // Alt+F4 and Ctrl+Down do not open the menu.
    for (const auto &[k, modifiers] : {std::pair{Qt::Key_F4, Qt::AltModifier}, {Qt::Key_Down, Qt::ControlModifier}}) {
        key(k, modifiers);
        EXPECT_FALSE(zurnal->btAdd->itemsMenu()->isVisible()) << k;
    }
}

// A copy by keys alone: Tab to "ДОБАВИТЬ", Alt+Down, Down to "КОПИРОВАТЬ", Enter, and Space
// presses the button.
TEST_F(JournalWaybills, ACopyByKeysAlone)
{
    addCar({.number = "А123ВС"});
    addWaybill(1, 40, "А123ВС", {{"Spidometr_vozvrat", 1000.0}, {"Voditel", u("Иванов И.И.")}});
    zurnal->show();
    QApplication::setActiveWindow(zurnal.get());
    zurnal->Grid_Zurnal->setFocus();
    ASSERT_TRUE(fixtures::tabTo(zurnal->btAdd)) << focusName();
    key(Qt::Key_Down, Qt::AltModifier);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    // Focus returns to the button after the choice, so Space reaches it.
    ASSERT_EQ(QApplication::focusWidget(), zurnal->btAdd) << focusName();
    EXPECT_EQ(zurnal->btAdd->text(), "КОПИРОВАТЬ");
    key(Qt::Key_Space);
    ASSERT_TRUE(page->isVisible());
    // The copy numbered 41 keeps the driver and clears the return reading.
    EXPECT_EQ(dm->clPutevki.totalRecordCount(), 2);
    EXPECT_EQ(page->N_put_list->text(), "41");
    EXPECT_EQ(waybill("Voditel"), "Иванов И.И.");
    EXPECT_EQ(waybill("Spidometr_vozvrat"), 0.0);
    closePage();
}

} // namespace
