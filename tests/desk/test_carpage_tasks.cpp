// The tasks of the waybill page: adding and deleting them, their keys, places picked from
// the reference books, distances typed and remembered.
#include "tests/support/waybilldesk.h"

#include "data/settings.h"
#include "desk/referencepicker.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/controlevents.h"

#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using fixtures::addRow;
using fixtures::u;
using platform::MessageButton;
using platform::testing::ScriptedUi;

enum Column { Key = 1, DepartureTime = 2, Departure = 3, ArrivalTime = 4, Destination = 5, Distance = 6 };

// Picks places as the reference books do: the place current in the places list (or the
// one asked for) is written into the current task.
class PlacePicker : public desk::ReferencePicker {
public:
    explicit PlacePicker(data::TDM &dm) : m_dm(dm) {}
    void setPickReceiver(int, Receiver) override {}
    void pick(int mode) override
    {
        modes << mode;
        platform::Dataset &places = m_dm.clMap;
        if (place != 0) {
            EXPECT_TRUE(places.locate(QStringLiteral("Map_N"), place));
        }
        const bool departure = mode == PickDeparture;
        platform::Dataset &task = m_dm.clRez_Car;
        task.edit();
        task.fieldByName(departure ? u("Mesto_otprav") : u("Mesto_Nazna4"))
            ->setAsString(places.fieldByName(u("Punkt_map"))->asString());
        task.fieldByName(departure ? u("Map_N_otkuda") : u("Map_N_kuda"))
            ->setAsInteger(places.fieldByName(u("Map_N"))->asInteger());
        task.post();
    }
    int place = 0;
    QList<int> modes;

private:
    data::TDM &m_dm;
};

class PageTasks : public fixtures::WaybillDesk {
protected:
    void SetUp() override
    {
        WaybillDesk::SetUp();
        for (const auto &[number, name] : {std::pair{3, "Гараж"}, {7, "Склад"}, {9, "Вокзал"}})
            addRow(dm->clMap, {{"Map_N", number}, {"Punkt_map", u(name)}});
        addWaybill(1, 10, "А123ВС", {{"Spidometr_viezd", 10500.0}});
        gotoWaybill(1);
        openCurrent();
        picker = std::make_unique<PlacePicker>(*dm);
        page->setReferencePicker(picker.get());
        page->PageControl1->setCurrentIndex(1);
        QApplication::setActiveWindow(page.get());
        grid()->setFocus();
    }
    void TearDown() override
    {
        page->setReferencePicker(nullptr);
        WaybillDesk::TearDown();
    }

    platform::DataGrid *grid() const { return page->Grid_Zadanie; }
    QVariant task(const char *field) const { return value(dm->clRez_Car, field); }
    int tasks() const { return dm->clRez_Car.recordCount(); }
    // The cell editor when one is open, otherwise the grid: what the keys go to.
    QWidget *keyTarget() const
    {
        QWidget *w = QApplication::focusWidget();
        return w && grid()->isAncestorOf(w) ? w : grid();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(keyTarget(), key, modifiers);
        QCoreApplication::processEvents();
    }
    void pick(int column, int place)
    {
        picker->place = place;
        grid()->setCurrentColumn(column);
        press(Qt::Key_Return, Qt::ControlModifier);
    }
    // Types a value into a cell as the user does, ending with Enter.
    void typeInto(int column, const QString &text)
    {
        grid()->setCurrentColumn(column);
        auto *edit = qobject_cast<QLineEdit *>(keyTarget());
        if (!edit)
            edit = keyTarget()->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        edit->insert(text);
        press(Qt::Key_Return);
    }

    std::unique_ptr<PlacePicker> picker;
};

TEST_F(PageTasks, EachNewTaskStartsWhereAndWhenTheLastEnded)
{
    // No task yet: the grid is read-only until one is added.
    EXPECT_TRUE(grid()->isReadOnly());
    page->btAdd_Z->click();
    EXPECT_FALSE(grid()->isReadOnly());
    EXPECT_EQ(tasks(), 1);
    EXPECT_EQ(task("Key_Rez"), 1);
    EXPECT_EQ(task("Poradk_N"), 1);
    EXPECT_FALSE(task("Mesto_otprav").isValid());
    EXPECT_FALSE(task("Time_ubit").isValid());
    EXPECT_FALSE(task("Map_N_otkuda").isValid());

    pick(Destination, 7);
    typeInto(ArrivalTime, u("10:30")); // a time of the list, through its lookup
    EXPECT_EQ(task("Time_prib"), "10:30");

    // Enter in the destination stops at the distance the table does not know; Enter
    // there adds the next task and goes to its number.
    grid()->setCurrentColumn(Destination);
    press(Qt::Key_Return);
    EXPECT_EQ(tasks(), 1);
    EXPECT_EQ(grid()->currentColumn(), Distance);
    press(Qt::Key_Return);
    EXPECT_EQ(tasks(), 2);
    EXPECT_EQ(task("Key_Rez"), 2);
    EXPECT_EQ(task("Mesto_otprav"), "Склад");
    EXPECT_EQ(task("Map_N_otkuda"), 7);
    EXPECT_EQ(task("Time_ubit"), "10:30");
    EXPECT_EQ(task("Time_ubit_Look"), "10:30");
    EXPECT_FALSE(task("Mesto_Nazna4").isValid());
    EXPECT_EQ(grid()->currentColumn(), Key);
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    EXPECT_EQ(dm->clRez_Car.state(), platform::DatasetState::Browse);

    // Enter moves right up to the destination; the arrows do not leave the row.
    for (const int next : {DepartureTime, Departure, ArrivalTime, Destination}) {
        press(Qt::Key_Return);
        EXPECT_EQ(grid()->currentColumn(), next);
    }
    for (const int column : {Key, DepartureTime}) { // in the grid and in a cell editor
        for (const int row : {0, 1}) {
            dm->clRez_Car.setRecNo(row + 1);
            grid()->setCurrentColumn(column);
            press(row == 0 ? Qt::Key_Down : Qt::Key_Up);
            EXPECT_EQ(grid()->currentIndex().row(), row);
            EXPECT_EQ(dm->clRez_Car.recNo(), row + 1);
        }
    }
    // Nor do they choose another time in the editor.
    grid()->setCurrentColumn(Destination);
    const int time = dm->clRez_Car.fieldByName(u("Time_ubit"))->index();
    EXPECT_FALSE(dm->clRez_Car.valueAt(0, time).isValid());
    EXPECT_EQ(dm->clRez_Car.valueAt(1, time), "10:30");
}

// Enter goes from the destination to the next task where the distance is known, and
// stops at the distance for typing where it is not; the typed distance is stored.
TEST_F(PageTasks, EnterStopsAtAnUnknownDistanceForTyping)
{
    page->btAdd_Z->click();
    pick(Departure, 3);
    pick(Destination, 7);
    EXPECT_EQ(task("Rasstoyanie"), 0.0);
    grid()->setCurrentColumn(Destination);
    press(Qt::Key_Return);
    EXPECT_EQ(grid()->currentColumn(), Distance);
    EXPECT_EQ(tasks(), 1);
    typeInto(Distance, u("12"));
    EXPECT_EQ(tasks(), 2);
    EXPECT_EQ(grid()->currentColumn(), Key);
    dm->clRez_Car.first();
    EXPECT_EQ(task("Rasstoyanie"), 12.0);

    // Back from the warehouse: the distance is known, Enter adds the third task at once.
    dm->clRez_Car.last();
    pick(Destination, 3);
    EXPECT_EQ(task("Rasstoyanie"), 12.0);
    grid()->setCurrentColumn(Destination);
    press(Qt::Key_Return);
    EXPECT_EQ(tasks(), 3);
    EXPECT_EQ(grid()->currentColumn(), Key);
}

// The grid of a waybill without tasks is read-only; the tasks of the next waybill opened
// are editable again.
TEST_F(PageTasks, AWaybillsTasksAreEditableAfterAWaybillWithout)
{
    EXPECT_TRUE(grid()->isReadOnly());
    page->bsSkinSpeedButton9->click();
    addWaybill(2, 11, "А123ВС");
    addRow(dm->clRez_Car, {{"Key_Rez", 1}, {"Rasstoyanie", 5.0}});
    gotoWaybill(2);
    openCurrent();
    page->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(tasks(), 1);
    EXPECT_FALSE(grid()->isReadOnly());
}

TEST_F(PageTasks, TheEighthTaskOnTheA5BlankWarnsOnce)
{
    const QString warning = u("Введено свыше семи маршрутов. Рекомендуется печатать\n\r"
                              "путевой лист на бумаге формата А4. Для выбора формата\n\r"
                              "используйте опцию меню: Настройки\\Печать\\На бланке А4");
    for (const bool a4 : {false, true}) {
        SCOPED_TRACE(a4 ? "A4" : "A5");
        data::writeSetting(*AppIni, data::settings::BlankA4, a4);
        while (tasks() > 0)
            dm->clRez_Car.deleteRecord();
        for (int i = 0; i < 7; ++i)
            page->btAdd_Z->click();
        ScriptedUi ui;
        if (!a4)
            ui.press(MessageButton::Ok);
        page->btAdd_Z->click(); // the eighth is added all the same
        page->btAdd_Z->click();
        EXPECT_EQ(tasks(), 9);
        EXPECT_EQ(task("Key_Rez"), 9);
        ASSERT_EQ(ui.count(), a4 ? 0 : 1);
        if (!a4) {
            EXPECT_EQ(ui.last().text, warning);
            EXPECT_EQ(ui.last().caption, "ВНИМАНИЕ!");
            EXPECT_EQ(ui.last().kind, platform::UiRequestKind::Message);
        }
    }
}

TEST_F(PageTasks, DeletingAsksAndTheLastTaskLeavesTheGridReadOnly)
{
    for (int i = 0; i < 3; ++i)
        page->btAdd_Z->click();
    dm->clRez_Car.first();
    dm->clRez_Car.next();
    {
        ScriptedUi ui;
        ui.press(MessageButton::Cancel);
        page->btDel_Z->click();
        EXPECT_EQ(ui.last().text, "Удалить задание водителю?");
        EXPECT_EQ(ui.last().caption, "Внимание!");
    }
    EXPECT_EQ(tasks(), 3);
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok).press(MessageButton::Ok);
        page->btDel_Z->click();
        EXPECT_EQ(tasks(), 2);
        EXPECT_FALSE(grid()->isReadOnly());
        dm->clRez_Car.first();
        page->btDel_Z->click();
    }
    // The others keep their numbers.
    ASSERT_EQ(tasks(), 1);
    EXPECT_EQ(task("Key_Rez"), 3);
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        page->btDel_Z->click();
    }
    EXPECT_EQ(tasks(), 0);
    EXPECT_TRUE(grid()->isReadOnly());
    page->btDel_Z->click(); // no task: no question
    page->btAdd_Z->click();
    EXPECT_FALSE(grid()->isReadOnly());
    EXPECT_EQ(task("Key_Rez"), 1);
}

TEST_F(PageTasks, DistancesTypedOnceAreOfferedBothWaysAndReachTheFiles)
{
    // No task: a pick does nothing.
    pick(Departure, 3);
    EXPECT_TRUE(picker->modes.isEmpty());

    page->btAdd_Z->click();
    pick(Departure, 3);
    EXPECT_EQ(task("Mesto_otprav"), "Гараж");
    EXPECT_EQ(task("Rasstoyanie"), 0.0); // no destination yet
    pick(Destination, 7);
    EXPECT_EQ(task("Rasstoyanie"), 0.0); // no distance known
    const int km = dm->clRez_Car.fieldByName(u("Rasstoyanie"))->index();
    typeInto(Distance, u("12,5")); // Enter after the distance adds the next task
    EXPECT_EQ(dm->clRez_Car.valueAt(0, km), 12.5);
    EXPECT_EQ(tasks(), 2);

    // The way back: its distance comes from the table.
    EXPECT_EQ(task("Map_N_otkuda"), 7);
    pick(Destination, 3);
    EXPECT_EQ(task("Mesto_Nazna4"), "Гараж");
    EXPECT_EQ(task("Rasstoyanie"), 12.5);
    EXPECT_EQ(grid()->currentColumn(), Destination);
    // Another destination without a known distance overwrites the one the task had.
    pick(Destination, 9);
    EXPECT_EQ(task("Rasstoyanie"), 0.0);
    typeInto(Distance, u("30"));
    // A negative distance stays in the task only.
    pick(Destination, 3);
    typeInto(Distance, u("-4"));
    EXPECT_EQ(dm->clRez_Car.valueAt(2, km), -4.0);
    EXPECT_EQ(picker->modes, (QList<int>{21, 24, 24, 24, 24}));
    EXPECT_EQ(grid()->footerText(Distance), "38,5");

    page->bsSkinSpeedButton9->click();
    const platform::TablePacket distances = platform::readTableFile(base(u("LinkTable.cds")));
    EXPECT_EQ(distances.rows[2][7], QVariant(12.5)); // place 3, field "7"
    EXPECT_EQ(distances.rows[6][3], QVariant(12.5));
    EXPECT_EQ(distances.rows[6][9], QVariant(30.0));
    EXPECT_EQ(distances.rows[8][7], QVariant(30.0));
    EXPECT_FALSE(distances.rows[8][3].isValid());
    const platform::TablePacket legs = platform::readTableFile(base(u("Rez_Work_Car.cds")));
    ASSERT_EQ(legs.rows.size(), 4u); // the last one added by Enter after "-4"
    EXPECT_EQ(legs.rows[1][1], QVariant(2));                // Key_Rez
    EXPECT_EQ(legs.rows[1][3].toString(), u("Склад"));     // Mesto_otprav
    EXPECT_EQ(legs.rows[1][4].toString(), u("Вокзал"));    // Mesto_Nazna4
    EXPECT_EQ(legs.rows[1][8], QVariant(30.0));             // Rasstoyanie
}

} // namespace
