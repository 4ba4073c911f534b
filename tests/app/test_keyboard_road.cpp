// The dispatcher's main road through the running program by keys alone: the journal, a
// new waybill with Insert, the page along its Enter chain with the car from its list and
// the places picked in the reference books, the computation, closing, and printing from
// the journal. Only the boxes of the seam are answered by the test.
#include "tests/support/keys.h"
#include "tests/support/referencebooks.h"
#include "tests/support/tempprogram.h"

#include "app/programstart.h"
#include "desk/askanaliz.h"
#include "desk/carpage_p.h"
#include "desk/menubutton.h"
#include "platform/skin/testing/scriptedui.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using fixtures::addRow;
using fixtures::focusName;
using fixtures::key;
using fixtures::tabTo;
using fixtures::typeText;
using fixtures::u;

// The window a window manager would make active: the one shown last.
void activate(QWidget *window)
{
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
}

bool focusIn(const QWidget *w)
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

TEST(KeyboardRoad, FromTheJournalToThePrintByKeysAlone)
{
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    platform::resetTerminationRequest();
    fixtures::writeShippedTables(dir.path());
    testsupport::installReports(QStringLiteral(KELVORAN_REPORTS_DIR), dir.path());

    platform::testing::ScriptedUi ui;
    ui.takePreview();
    // The reference books, picking a place: the grid has the focus, Down and Enter pick.
    int picks = 0;
    platform::testing::ModalDriverScope driver([&](QDialog &d) {
        ASSERT_EQ(&d, Sprav);
        activate(Sprav);
        EXPECT_TRUE(focusIn(Sprav->Grid_Map)) << focusName();
        key(picks++ == 0 ? Qt::Key_Up : Qt::Key_Down); // the garage, then the warehouse
        key(Qt::Key_Return);
        EXPECT_FALSE(Sprav->isVisible());
    });
    // The period of the group print: Enter in its first date.
    bool periodAsked = false;
    TfrmAskAnaliz::setModalHook([&](TfrmAskAnaliz &ask) {
        periodAsked = true;
        ask.show();
        activate(&ask);
        EXPECT_EQ(QApplication::focusWidget(), ask.Date_1) << focusName();
        key(Qt::Key_Return);
        EXPECT_FALSE(ask.isVisible());
    });

    bool done = false;
    QTimer::singleShot(0, [&] {
        const auto road = [&] {
            data::TDM &dm = *data::DM;
            addRow(dm.clCars, {{"Poradk_N", 1}, {"Gos_N", u("А123ВС")}, {"Marka_car", u("ВАЗ-2107")},
                               {"Norma_rasx", 9.0}, {"Emkost_Baka", 60.0}});
            addRow(dm.clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов И.И.")}});
            addRow(dm.clMap, {{"Map_N", 1}, {"Punkt_map", u("Гараж")}});
            addRow(dm.clMap, {{"Map_N", 2}, {"Punkt_map", u("Склад")}});
            addRow(dm.clPutevki, {{"Poradk_N", 1}, {"N_Car_List", 57}, {"Gos_N", u("А123ВС")},
                                  {"Date_Car_List", QDate::currentDate().addDays(-1)},
                                  {"Voditel", u("Иванов И.И.")}, {"Spidometr_vozvrat", 1000.0}});
            addRow(dm.clFuel_Benzin, {{"Poradk_N", 1}, {"Ostatok_Fuel_Vozvrat", 35.0}});

            // The journal: Insert writes out a new waybill.
            activate(Zurnal);
            ASSERT_TRUE(focusIn(Zurnal->Grid_Zurnal)) << focusName();
            key(Qt::Key_Insert);
            ASSERT_TRUE(CarPage->isVisible());
            activate(CarPage);
            EXPECT_EQ(CarPage->N_put_list->text(), "58");
            ASSERT_EQ(QApplication::focusWidget(), CarPage->DatTim_viezd) << focusName();

            // Enter through the departure sheet; the car from its list (F4, Enter).
            key(Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), CarPage->btRasporaz) << focusName();
            typeText(u("Петров П.П."));
            key(Qt::Key_Return);
            key(Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), CarPage->Gos_N_Combo) << focusName();
            key(Qt::Key_F4);
            ASSERT_TRUE(CarPage->Gos_N_Combo->view()->isVisible());
            key(Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(CarPage->Gos_N_Combo->text(), "А123ВС");
            ASSERT_EQ(QApplication::focusWidget(), CarPage->dbSpid_Viezd) << focusName();
            EXPECT_EQ(CarPage->dbSpid_Viezd->text(), "1000");
            key(Qt::Key_Return);
            key(Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), CarPage->edList_Benzin) << focusName();
            typeText(u("17"));
            key(Qt::Key_Return);
            typeText(u("10"));
            key(Qt::Key_Return);
            EXPECT_EQ(CarPage->edOst_Benzin->text(), "35");
            for (int i = 0; i < 4; ++i) // the remaining petrol, the driver, the dispatcher, the mechanic
                key(Qt::Key_Return);
            ASSERT_EQ(CarPage->PageControl1->currentWidget(), CarPage->Sheet_Zadanie);
            platform::DataGrid *tasks = CarPage->Grid_Zadanie;
            ASSERT_TRUE(focusIn(tasks)) << focusName();

            // The tasks: Enter to the destination adds the first task; then its times and
            // places, each place picked with Ctrl+Enter and Enter in the books.
            for (int i = 0; i < 4; ++i)
                key(Qt::Key_Return);
            ASSERT_EQ(dm.clRez_Car.recordCount(), 1);
            key(Qt::Key_Return);
            EXPECT_EQ(tasks->currentColumn(), desk::TaskDepartureTime);
            typeText(u("0930"));
            key(Qt::Key_Return);
            EXPECT_EQ(tasks->currentColumn(), desk::TaskDeparture);
            key(Qt::Key_Return, Qt::ControlModifier);
            activate(CarPage);
            key(Qt::Key_Return);
            typeText(u("1200"));
            key(Qt::Key_Return);
            EXPECT_EQ(tasks->currentColumn(), desk::TaskDestination);
            key(Qt::Key_Return, Qt::ControlModifier);
            activate(CarPage);
            EXPECT_EQ(picks, 2);
            // The distance is not known yet: Enter stops there for it.
            key(Qt::Key_Return);
            EXPECT_EQ(tasks->currentColumn(), desk::TaskDistance);
            typeText(u("25"));
            // On to the return sheet, two sheets further.
            key(Qt::Key_PageDown, Qt::ControlModifier);
            key(Qt::Key_PageDown, Qt::ControlModifier);
            ASSERT_EQ(CarPage->PageControl1->currentWidget(), CarPage->Sheet_Vozvrat);

            // The return odometer and Enter: the computation.
            ASSERT_EQ(QApplication::focusWidget(), CarPage->dbSpidVozvr) << focusName();
            typeText(u("1200"));
            key(Qt::Key_Return);
            EXPECT_EQ(CarPage->ost_benzin_vozvr->text(), "27");

            // Closing by its button, reached with Tab.
            ASSERT_TRUE(tabTo(CarPage->bsSkinSpeedButton9)) << focusName();
            key(Qt::Key_Space);
            ASSERT_FALSE(CarPage->isVisible());
            ASSERT_TRUE(Zurnal->isVisible());
            activate(Zurnal);

            // The waybill is in the journal's grid.
            const QAbstractItemModel *rows = Zurnal->Grid_Zurnal->model();
            QStringList numbers;
            for (int r = 0; r < rows->rowCount(); ++r)
                numbers << rows->index(r, 0).data().toString();
            EXPECT_TRUE(numbers.contains(u("58"))) << numbers.join(u(",")).toStdString();

            // Printing: Tab to "ПЕЧАТЬ", Space, Enter in the period.
            ASSERT_TRUE(tabTo(Zurnal->btPrn_Lst)) << focusName();
            key(Qt::Key_Space);
        };
        road();
        done = !::testing::Test::HasFatalFailure();
        Zurnal->close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(30000);
    app::StartupHooks hooks = app::programHooks();
    hooks.tipOfDay = {};
    EXPECT_EQ(app::RunProgram(hooks), 0);
    TfrmAskAnaliz::setModalHook({});
    EXPECT_TRUE(done);
    EXPECT_TRUE(periodAsked);
    const auto previews = ui.previews();
    ASSERT_EQ(previews.size(), 1);
    bool printed = false;
    for (const platform::UiReportText &t : previews[0].reportTexts)
        printed = printed || t.text.contains(u("А123ВС"));
    EXPECT_TRUE(printed);

    // What the tables hold: the waybill, its task and its fuel.
    const platform::TablePacket journal = platform::readTableFile(dir.filePath(u("Base/List_Cars.cds")));
    EXPECT_EQ(journal.rows.size(), 2u);
    const platform::TablePacket legs = platform::readTableFile(dir.filePath(u("Base/Rez_Work_Car.cds")));
    ASSERT_EQ(legs.rows.size(), 1u);
    QStringList leg;
    for (const QVariant &v : legs.rows[0])
        leg << v.toString();
    const QString row = leg.join(u("|"));
    for (const char *part : {"09:30", "12:00", "Гараж", "Склад", "25"})
        EXPECT_TRUE(row.contains(u(part))) << part << " in " << row.toStdString();

    platform::setProgramFolder(QString());
    platform::resetTerminationRequest();
}

} // namespace
