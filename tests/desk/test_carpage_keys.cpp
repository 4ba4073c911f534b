// The waybill page from the keyboard: Enter through the page, the number check when the
// number is left, the tariff boxes, emptied times, the expected return odometer.
#include "tests/support/accessevents.h"
#include "tests/support/keys.h"
#include "tests/support/waybilldesk.h"

#include "platform/widgets/accessibility.h"

#include "platform/skin/testing/scriptedui.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

using fixtures::type;
using fixtures::u;
using platform::MessageButton;
using platform::testing::ScriptedUi;

class PageKeys : public fixtures::WaybillDesk {
protected:
    void SetUp() override
    {
        WaybillDesk::SetUp();
        addCar({.number = "А123ВС"});
        addCar({.number = "Г001АЗ", .gas = true, .gasKind = "СПГ", .gasNorm = 12, .cylinders = 100});
    }
    // Opens waybill 11 of the car (key 2), between waybills 10 and 12 of the journal.
    void open(const char *car, std::initializer_list<std::pair<const char *, QVariant>> more = {})
    {
        addWaybill(1, 10, "А123ВС");
        addWaybill(2, 11, car, more);
        addWaybill(3, 12, "А123ВС");
        gotoWaybill(2);
        openCurrent();
        QApplication::setActiveWindow(page.get());
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    void pressEnter()
    {
        QTest::keyClick(focused(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Enter leads from control to control in this order.
    void expectChain(std::initializer_list<QWidget *> chain)
    {
        QWidget *from = nullptr;
        for (QWidget *w : chain) {
            if (from) {
                SCOPED_TRACE(from->objectName().toStdString());
                pressEnter();
                EXPECT_EQ(focused(), w) << (focused() ? focused()->objectName().toStdString() : "none");
            } else {
                w->setFocus();
            }
            from = w;
        }
    }
};

TEST_F(PageKeys, EnterLeadsAPetrolCarsWaybillFromTheDateToTheTasks)
{
    open("А123ВС");
    EXPECT_EQ(focused(), page->DatTim_viezd);
    expectChain({page->DatTim_viezd, page->btRasporaz, page->Whom, page->Gos_N_Combo, page->dbSpid_Viezd,
                 page->Benzin_Combo, page->edList_Benzin, page->edVidano_Benzin, page->edOst_Benzin,
                 page->Vodit_Combo, page->Dispet_Combo, page->Mexanik_Combo, page->Grid_Zadanie});
    EXPECT_EQ(page->PageControl1->currentWidget(), page->Sheet_Zadanie);
    EXPECT_EQ(page->Grid_Zadanie->currentColumn(), 2); // the departure time

    // The date leads on only from the departure sheet.
    page->DatTim_viezd->setFocus();
    pressEnter();
    EXPECT_EQ(focused(), page->DatTim_viezd);

    // The arrows do not change the car behind the car choice's back.
    page->PageControl1->setCurrentIndex(0);
    page->Gos_N_Combo->setFocus();
    for (const Qt::Key step : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home}) {
        QTest::keyClick(page->Gos_N_Combo, step);
        EXPECT_EQ(waybill("Gos_N"), "А123ВС") << step;
    }
}

TEST_F(PageKeys, EnterLeadsAGasCarsWaybillThroughTheGasFieldsAndChecksTheCylinders)
{
    open("Г001АЗ");
    ASSERT_FALSE(page->panel_GAZ->isHidden());
    addFuel(dm->clFuel_Gaz, 2, {{"Ostatok_Fuel_viezd", 70.0}});
    expectChain({page->dbSpid_Viezd, page->edList_Gaz, page->edVidano_Gaz});
    type(page->edVidano_Gaz, u("40"));
    EXPECT_TRUE(page->ErrPereliv->isHidden());
    expectChain({page->edVidano_Gaz, page->Vodit_Combo});
    EXPECT_FALSE(page->ErrPereliv->isHidden()); // 70 left and 40 issued overflow 100 l
    // The petrol fields are reached by clicking; from them Enter goes on to the gas.
    expectChain({page->edOst_Benzin, page->edList_Gaz});
    expectChain({page->edOst_Gaz, page->Vodit_Combo});
}

TEST_F(PageKeys, EnterAfterTheReturnOdometerComputesTheFuelLeft)
{
    open("А123ВС", {{"Spidometr_viezd", 1000.0}});
    addFuel(dm->clFuel_Benzin, 2, {{"Fuel_Vidano", 10.0}, {"Ostatok_Fuel_viezd", 35.0}});
    page->PageControl1->setCurrentWidget(page->Sheet_Vozvrat);
    EXPECT_EQ(focused(), page->dbSpidVozvr);
    type(page->dbSpidVozvr, u("1200"));
    pressEnter();
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 27.0); // 45 - 200 km at 9 l/100 km
    EXPECT_EQ(page->ost_benzin_vozvr->text(), "27");
    EXPECT_NE(focused(), page->dbSpidVozvr);
}

// Leaving the number finds every other waybill with it, older or newer, and never the
// waybill itself; the journal keeps its order, filter and row.
TEST_F(PageKeys, TheNumberIsCheckedAgainstEveryOtherWaybill)
{
    open("А123ВС", {{"Flag_supper", true}});
    const QString order = dm->clPutevki.indexName();
    const int shown = dm->clPutevki.recordCount();
    const QString taken = u("Путевой лист с таким номером уже есть в БД.");
    const QString noValue = u("Не указано значение (What_to_Filter),\r\nкоторое нужно отфильтровать в БД");
    struct Case {
        const char *number;
        QString message;
        const char *caption;
    };
    const Case cases[] = {
        {"10", taken, "Ошибка"},      // an older waybill's
        {"12", taken, "Ошибка"},      // a newer one's
        {"11", QString(), ""},       // its own
        {"13", QString(), ""},       // nobody's
        {"", noValue, "ОШИБКА!"},    // none: the finder reports it, no duplicate message
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        page->N_put_list->setFocus();
        type(page->N_put_list, u(c.number));
        ScriptedUi ui;
        if (!c.message.isEmpty())
            ui.press(MessageButton::Ok);
        page->ser_put_list->setFocus();
        ASSERT_EQ(ui.count(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(ui.last().text, c.message);
            EXPECT_EQ(ui.last().caption, u(c.caption));
        }
        // A taken number is reported, not reverted, and the number is to be changed.
        EXPECT_EQ(focused(), c.message == taken ? static_cast<QWidget *>(page->N_put_list) : page->ser_put_list);
        EXPECT_EQ(waybill("Poradk_N"), 2);
        EXPECT_EQ(page->N_put_list->text(), u(c.number));
        EXPECT_EQ(dm->clPutevki.indexName(), order);
        EXPECT_EQ(dm->clPutevki.recordCount(), shown);
    }
    EXPECT_EQ(waybill("N_Car_List"), QVariant());

    // A text that is no whole number is the edit's to report; nothing is looked for.
    page->N_put_list->setFocus();
    type(page->N_put_list, u("12а"));
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        page->ser_put_list->setFocus();
        ASSERT_EQ(ui.count(), 1);
        EXPECT_NE(ui.last().text, taken);
    }
    EXPECT_EQ(waybill("Poradk_N"), 2);
    EXPECT_EQ(dm->clPutevki.indexName(), order);
    EXPECT_EQ(dm->clPutevki.recordCount(), shown);

    // The page's controls do not follow the search: the lunch of this waybill stays
    // open to the focus that goes there.
    page->N_put_list->setFocus();
    type(page->N_put_list, u("9"));
    page->Begin_supper->setFocus();
    EXPECT_EQ(focused(), page->Begin_supper);
}

TEST_F(PageKeys, TariffBoxesShowTheTariffFieldsAndRecordTheKind)
{
    open("А123ВС", {{"Vid_Tarifa", 1}});
    EXPECT_TRUE(page->chTarif_4as->isChecked());
    const QList<QWidget *> fields{page->edTarif, page->lbTarif, page->Taksir_Combo, page->lbTaksir, page->btTaksir};
    struct Case {
        QRadioButton *box;
        int kind;
    };
    for (const Case &c : {Case{page->chTarif_No, 0}, Case{page->chTarif_km, 2}, Case{page->chTarif_4as, 1}}) {
        SCOPED_TRACE(c.kind);
        c.box->click();
        EXPECT_EQ(waybill("Vid_Tarifa"), c.kind);
        for (QWidget *w : fields)
            EXPECT_EQ(w->isHidden(), c.kind == 0) << w->objectName().toStdString();
        EXPECT_EQ(dm->clPutevki.state(), platform::DatasetState::Browse);
    }
}

TEST_F(PageKeys, AnEmptiedTimeBecomesMidnight)
{
    open("А123ВС", {{"Time_Viezda", u("09:00")}, {"Flag_supper", true}});
    // Emptied from the keyboard, as the user does.
    const std::pair<platform::DBLookupCombo *, Qt::Key> times[] = {{page->TimeViezd, Qt::Key_Backspace},
                                                                   {page->TimeVozvrat, Qt::Key_Delete},
                                                                   {page->Begin_supper, Qt::Key_Backspace},
                                                                   {page->End_supper, Qt::Key_Delete}};
    for (const auto &[time, key] : times) {
        SCOPED_TRACE(time->objectName().toStdString());
        time->setFocus();
        QTest::keyClick(time, key);
        EXPECT_TRUE(time->text().isEmpty());
        page->N_put_list->setFocus();
        EXPECT_EQ(time->text(), "00:00");
    }
    EXPECT_EQ(waybill("Time_Viezda"), "00:00");
    EXPECT_EQ(waybill("Time_end_supper"), "00:00");
}

// A wrongly chosen driver, client or clerk is taken back with Delete or Backspace.
TEST_F(PageKeys, DeleteOrBackspaceEmptiesAChosenValue)
{
    fixtures::addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов И.И.")}});
    fixtures::addRow(dm->clFirma, {{"kod_zakaz", 4}, {"Name_firma", u("ООО Ромашка")}});
    fixtures::addRow(dm->clDispet4er, {{"Sotrudnik", u("Сидорова А.А.")}});
    open("А123ВС", {{"Voditel", u("Иванов И.И.")}, {"kod_zakaz", 4}, {"Dispet4er", u("Сидорова А.А.")},
                    {"Taksirov", u("Сидорова А.А.")}});
    const std::tuple<platform::DBLookupCombo *, const char *, Qt::Key> combos[] = {
        {page->Vodit_Combo, "Voditel", Qt::Key_Delete},
        {page->Whom, "kod_zakaz", Qt::Key_Backspace},
        {page->Dispet_Combo, "Dispet4er", Qt::Key_Backspace},
        {page->Taksir_Combo, "Taksirov", Qt::Key_Delete},
    };
    for (const auto &[combo, field, key] : combos) {
        SCOPED_TRACE(field);
        EXPECT_FALSE(combo->text().isEmpty());
        combo->setFocus();
        QTest::keyClick(combo, key);
        EXPECT_TRUE(combo->text().isEmpty());
        EXPECT_FALSE(waybill(field).isValid());
    }
    page->close();
    gotoWaybill(2);
    EXPECT_FALSE(waybill("Voditel").isValid());
    EXPECT_FALSE(waybill("kod_zakaz").isValid());
}

TEST_F(PageKeys, TheReturnSheetShowsTheOdometerTheTasksLeadToExpect)
{
    open("А123ВС", {{"Spidometr_viezd", 10500.0}});
    page->PageControl1->setCurrentWidget(page->Sheet_Vozvrat);
    EXPECT_TRUE(page->Ozidaem_pokaz_spidom->isHidden()); // no tasks
    for (const double km : {0.0, 0.0}) {
        page->btAdd_Z->click();
        dm->clRez_Car.edit();
        dm->clRez_Car.fieldByName(u("Rasstoyanie"))->setAsFloat(km);
        dm->clRez_Car.post();
    }
    page->PageControl1->setCurrentIndex(0);
    page->PageControl1->setCurrentWidget(page->Sheet_Vozvrat);
    EXPECT_TRUE(page->Ozidaem_pokaz_spidom->isHidden()); // distances summing to 0

    dm->clRez_Car.first();
    for (const double km : {12.5, 30.0}) {
        dm->clRez_Car.edit();
        dm->clRez_Car.fieldByName(u("Rasstoyanie"))->setAsFloat(km);
        dm->clRez_Car.post();
        dm->clRez_Car.next();
    }
    page->N_put_list->setFocus();
    page->PageControl1->setCurrentIndex(0);
    page->PageControl1->setCurrentWidget(page->Sheet_Vozvrat);
    EXPECT_FALSE(page->Ozidaem_pokaz_spidom->isHidden());
    EXPECT_EQ(page->SummSpidVozvr1->text(), "10542,5 км.");
    EXPECT_EQ(focused(), page->dbSpidVozvr);
}

} // namespace

namespace {

// The current waybill as its rows hold it.
QString rowsOf(data::TDM &dm)
{
    QString out;
    for (platform::Dataset *t : {&dm.clPutevki, &dm.clFuel_Benzin, &dm.clRez_Car}) {
        out += t->name() + QLatin1Char(':');
        for (int f = 0; f < t->fieldCount(); ++f)
            out += QLatin1Char(' ') + t->field(f)->asString();
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace

// Ctrl+Tab and Ctrl+PageDown turn to the next sheet, Ctrl+Shift+Tab and Ctrl+PageUp to
// the previous one, from every control of the page, combo boxes and dates included, and
// no control takes them as a key of its own: no value changes.
TEST_F(PageKeys, TheSheetKeysWorkFromEveryControlAndChangeNoValue)
{
    fixtures::addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Алексеев А.Д.")}});
    fixtures::addRow(dm->clVoditeli, {{"Poradk_N", 2}, {"Voditel", u("Иванов И.И.")}});
    fixtures::addRow(dm->clDispet4er, {{"Sotrudnik", u("Сидорова А.А.")}});
    fixtures::addRow(dm->clFirma, {{"kod_zakaz", 4}, {"Name_firma", u("ООО Ромашка")}});
    // Times set: an empty time left becomes "00:00" whatever key leaves it.
    open("А123ВС", {{"Spidometr_viezd", 1000.0}, {"Time_Viezda", u("09:00")}, {"Time_Vozvrat", u("18:00")},
                    {"Time_begin_supper", u("12:00")}, {"Time_end_supper", u("13:00")}});
    fixtures::addRow(dm->clRez_Car, {{"Poradk_N", 2}, {"Key_Rez", 1}});
    QTabWidget *sheets = page->PageControl1;
    const QString before = rowsOf(*dm);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    } keys[] = {
        {Qt::Key_PageDown, Qt::ControlModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::ControlModifier, 3},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 3},
    };
    int tried = 0;
    for (int sheet = 0; sheet < sheets->count(); ++sheet) {
        sheets->setCurrentIndex(sheet);
        QList<QWidget *> controls;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            const bool inCell = qobject_cast<QAbstractItemView *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page.get()) && !inCell)
                controls << w;
        }
        for (QWidget *control : std::as_const(controls)) {
            for (const auto &k : keys) {
                SCOPED_TRACE(control->objectName().toStdString() + " " + std::to_string(k.key));
                sheets->setCurrentIndex(sheet);
                control->setFocus();
                ASSERT_TRUE(control->hasFocus());
                QTest::keyClick(control, k.key, k.modifiers);
                EXPECT_EQ(sheets->currentIndex(), (sheet + k.step) % sheets->count());
                ++tried;
            }
        }
    }
    EXPECT_GT(tried, 100);
    EXPECT_EQ(rowsOf(*dm).toStdString(), before.toStdString());
    EXPECT_TRUE(page->Vodit_Combo->text().isEmpty());
}

// A refused number shows one box. While it is up the sheet keys do nothing (the page keeps
// the keyboard when the window manager is late), not even a whole round that would enter
// the field again and leave it; and the field entered and left again by Shift+Tab and Tab
// asks nothing more: its edit is settled before the box is shown.
TEST_F(PageKeys, ARefusedNumberShowsOneBox)
{
    open("А123ВС", {{"Spidometr_viezd", 1000.0}});
    QTabWidget *sheets = page->PageControl1;
    platform::DBEdit *field = page->dbSpid_Viezd;
    const QString typed = u("120031.13.2026 99 ");
    const struct {
        const char *name;
        Qt::Key leave;         // with Ctrl: a sheet key
        bool backAndOut;       // while the box is up, Shift+Tab into the field and Tab out
    } roads[] = {
        {"Ctrl+Tab", Qt::Key_Tab, false},
        {"Ctrl+PageDown", Qt::Key_PageDown, false},
        {"Tab", Qt::Key_Tab, true},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        sheets->setCurrentIndex(0);
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        fixtures::type(field, typed);
        const Qt::KeyboardModifiers modifiers = road.backAndOut ? Qt::NoModifier : Qt::ControlModifier;
        int sheetBefore = -1;
        int sheetAfter = -1;
        QStringList asked;
        const platform::UiResponder previous = platform::uiResponder();
        platform::setUiResponder([&](const platform::UiRequest &r) {
            asked << r.text;
            if (asked.size() == 1) {
                if (road.backAndOut) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                    EXPECT_TRUE(field->hasFocus());
                    QTest::keyClick(field, Qt::Key_Tab);
                }
                sheetBefore = sheets->currentIndex();
                for (int i = 0; i <= sheets->count(); ++i)
                    QTest::keyClick(QApplication::focusWidget(), road.leave, Qt::ControlModifier);
                sheetAfter = sheets->currentIndex();
            }
            platform::UiAnswer answer;
            answer.button = MessageButton::Ok;
            return answer;
        });
        QTest::keyClick(field, road.leave, modifiers);
        QCoreApplication::processEvents();
        platform::setUiResponder(previous);
        EXPECT_EQ(asked.join(QLatin1Char('\n')).toStdString(),
                  u("'%1' не является правильным числом.").arg(typed).toStdString());
        EXPECT_EQ(sheetAfter, sheetBefore);
        EXPECT_EQ(dm->clPutevki.fieldByName(u("Spidometr_viezd"))->asFloat(), 1000.0);
        EXPECT_EQ(field->text(), "1000");
    }
}

namespace {

// The sheet keys take the focus into the sheet shown, from a control of another sheet or
// from outside the sheets (the page opens on the date of departure), and the sheet is
// named by its tab where the focus goes in: a screen reader tells it. What lays the
// sheets out is no "layered pane".
using PageEvents = PageKeys;
TEST_F(PageEvents, TheSheetKeysTakeTheFocusIntoTheSheetShownNamedByItsTab)
{
    platform::installAccessibility();
    fixtures::AccessEvents told;
    open("А123ВС");
    QTabWidget *sheets = page->PageControl1;
    const struct {
        int sheet;
        QWidget *from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int shown;
    } turns[] = {
        {0, page->DatTim_viezd, Qt::Key_Tab, Qt::ControlModifier, 1},
        {0, page->Whom, Qt::Key_PageDown, Qt::ControlModifier, 1},
        {1, page->Grid_Zadanie, Qt::Key_Tab, Qt::ControlModifier, 2},
        {2, page->N_put_list, Qt::Key_PageUp, Qt::ControlModifier, 1},
        {0, page->DatTim_viezd, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 3},
    };
    for (const auto &t : turns) {
        SCOPED_TRACE(t.from->objectName().toStdString() + " " + std::to_string(t.key));
        sheets->setCurrentIndex(t.sheet);
        t.from->setFocus();
        ASSERT_TRUE(t.from->hasFocus());
        told.clear();
        QTest::keyClick(t.from, t.key, t.modifiers);
        QCoreApplication::processEvents();
        ASSERT_EQ(sheets->currentIndex(), t.shown);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && sheets->currentWidget()->isAncestorOf(focus)) << fixtures::focusName();
        QStringList pages, panes;
        for (QAccessibleInterface *up = QAccessible::queryAccessibleInterface(focus); up; up = up->parent()) {
            if (up->role() == QAccessible::PageTab)
                pages << up->text(QAccessible::Name);
            if (up->role() == QAccessible::LayeredPane)
                panes << up->text(QAccessible::Name);
        }
        EXPECT_EQ(pages, QStringList{sheets->tabText(t.shown)});
        EXPECT_TRUE(panes.isEmpty());
        if (told.active()) {
            // One announcement of the control entered, none of a control on the way.
            EXPECT_EQ(told.focused(), std::vector<QObject *>{focus});
        }
    }
    // Back on a sheet, the focus is where it was there.
    sheets->setCurrentIndex(0);
    page->Whom->setFocus();
    QTest::keyClick(page->Whom, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), page->Whom) << fixtures::focusName();
    if (!told.active())
        GTEST_SKIP() << "no accessibility bridge on this platform: the focus checked, the events not";
}

} // namespace
namespace {

// Leaving the waybill's number, its text selected as Tab leaves it, tells nothing of its
// text: the number check searches the journal and the field shows its value again, the
// same, without a change a screen reader would read out ("selection deleted").
TEST_F(PageEvents, LeavingTheNumberTellsNothingOfItsText)
{
    platform::installAccessibility();
    fixtures::AccessEvents told;
    open("А123ВС");
    page->N_put_list->setFocus(Qt::TabFocusReason);
    page->N_put_list->selectAll();
    told.clear();
    page->ser_put_list->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(page->N_put_list->text(), "11");
    if (!told.active())
        GTEST_SKIP() << "no accessibility bridge on this platform";
    for (const auto &e : told.events())
        EXPECT_FALSE(e.object == page->N_put_list && e.type != QAccessible::Focus) << std::hex << e.type;
}

} // namespace
