// The waybill page: what is typed into its number and date fields, and the departure and
// return dates of one-day and period waybills.
#include "tests/support/waybilldesk.h"

#include "platform/skin/testing/scriptedui.h"
#include "tests/support/keys.h"

#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

using fixtures::u;
using platform::MessageButton;
using platform::testing::ScriptedUi;

class CarPageDates : public fixtures::WaybillDesk {
protected:
    // Waybill 57 of the car, one-day or for a period, opened on the page.
    void openWaybill57(int period, QDate departure, QDate returnDate)
    {
        addCar({.number = "А123ВС"});
        addWaybill(1, 57, "А123ВС",
                   {{"Period", period},
                    {"Date_Car_List", departure},
                    {"Date_Car_Vozvr", returnDate},
                    {"Spidometr_viezd", 1200.0}});
        gotoWaybill(1);
        openCurrent();
        QApplication::setActiveWindow(page.get());
    }

    // Types into a control of the page as the user does, and leaves it for another.
    void typeAndLeave(QWidget *control, const char *text)
    {
        control->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(control))
            e->selectAll();
        else if (auto *d = qobject_cast<QAbstractSpinBox *>(control))
            d->selectAll();
        QTest::keyClicks(control, u(text));
        (control == page->N_put_list ? static_cast<QWidget *>(page->ser_put_list)
                                     : static_cast<QWidget *>(page->N_put_list))
            ->setFocus();
    }

    // The value saved for waybill 57 in the journal's file.
    QVariant saved(const char *field) const
    {
        const platform::TablePacket journal = platform::readTableFile(base(u("List_Cars.cds")));
        for (qsizetype i = 0; i < journal.fields.size(); ++i)
            if (journal.fields[i].name == u(field))
                return journal.rows.at(0)[i];
        return QVariant();
    }
};

// Refused text in the number and date fields of the page: reported, and the field keeps
// its value on the page, in the journal and in the file written when the page closes.
TEST_F(CarPageDates, ARefusedNumberOrDateChangesNothing)
{
    struct Case {
        const char *control;
        const char *field;
        const char *typed;
        const char *message;
    };
    const Case cases[] = {
        {"N_put_list", "N_Car_List", "99999999999999999999", "'99999999999999999999' не является правильным целым числом."},
        {"dbSpid_Viezd", "Spidometr_viezd", "1e999", "'1e999' не является правильным числом."},
        {"dbSpid_Viezd", "Spidometr_viezd", "12,5,3", "'12,5,3' не является правильным числом."},
        {"DatTim_viezd", "Date_Car_List", "31.02.2026", "'31.02.2026' не является правильной датой."},
    };
    openWaybill57(0, QDate(2026, 12, 13), QDate(2026, 12, 13));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto *control = page->findChild<QWidget *>(u(c.control));
        ASSERT_NE(control, nullptr);
        const QVariant before = waybill(c.field);
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        typeAndLeave(control, c.typed);
        EXPECT_EQ(ui.texts(), QStringList{u(c.message)});
        EXPECT_EQ(waybill(c.field), before);
    }
    EXPECT_EQ(page->N_put_list->text(), "57");
    EXPECT_EQ(page->dbSpid_Viezd->text(), "1200");
    EXPECT_EQ(page->DatTim_viezd->text(), "13.12.2026");
    page->bsSkinSpeedButton9->click();
    EXPECT_EQ(saved("N_Car_List"), 57);
    EXPECT_EQ(saved("Spidometr_viezd"), 1200.0);
    EXPECT_EQ(saved("Date_Car_List"), QDate(2026, 12, 13));
}

// The departure date typed over the part the focus selects, as the keyboard enters it: a
// whole date after Tab (the day selected) and after Shift+Tab (the year selected), two
// digits over the day, and an impossible date refused as typed.
TEST_F(CarPageDates, TheDepartureDateIsTypedAfterTabOrShiftTab)
{
    openWaybill57(0, QDate(2026, 12, 13), QDate(2026, 12, 13));
    auto *date = page->DatTim_viezd;
    auto *edit = date->findChild<QLineEdit *>();
    // Entered by Tab from the control before it, or by Shift+Tab from the one after it
    // (without typing, Tab steps through the month and the year before it leaves).
    const auto enter = [&](bool byTab) {
        date->setFocus();
        for (int i = 0; i < (byTab ? 1 : 3); ++i)
            fixtures::key(byTab ? Qt::Key_Backtab : Qt::Key_Tab, byTab ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_NE(QApplication::focusWidget(), date) << fixtures::focusName();
        fixtures::key(byTab ? Qt::Key_Tab : Qt::Key_Backtab, byTab ? Qt::NoModifier : Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), date) << fixtures::focusName();
        ASSERT_EQ(edit->selectedText(), byTab ? edit->text().left(2) : edit->text().right(4));
    };
    struct Case {
        bool byTab;
        const char *typed;
        QDate expected; // null: refused
    };
    const Case cases[] = {
        {true, "14122026", QDate(2026, 12, 14)},
        {false, "15.12.2026", QDate(2026, 12, 15)},
        {true, "16", QDate(2026, 12, 16)},
        {false, "5.1.27", QDate(2027, 1, 5)},
        {true, "31.02.2026", QDate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QDate before = date->date();
        enter(c.byTab);
        ScriptedUi ui;
        if (c.expected.isNull())
            ui.press(MessageButton::Ok);
        fixtures::typeText(u(c.typed));
        fixtures::key(Qt::Key_Return);
        const QDate expected = c.expected.isNull() ? before : c.expected;
        EXPECT_EQ(ui.texts(), c.expected.isNull() ? QStringList{u("'%1' не является правильной датой.").arg(u(c.typed))}
                                                  : QStringList());
        EXPECT_EQ(waybill("Date_Car_List"), expected);
        EXPECT_EQ(waybill("Date_Car_Vozvr"), expected); // a one-day waybill returns that day
    }
}

// The return date of a one-day waybill follows its departure date: as it is typed or
// stepped, when the page shows a copy that departs on another day, and on saving.
TEST_F(CarPageDates, AOneDayWaybillReturnsTheDayItDeparts)
{
    // A copy for tomorrow keeps the return date of the waybill copied.
    openWaybill57(0, QDate(2026, 12, 14), QDate(2026, 12, 13));
    EXPECT_EQ(waybill("Date_Car_Vozvr"), QDate(2026, 12, 14));

    typeAndLeave(page->DatTim_viezd, "15.12.2026");
    EXPECT_EQ(waybill("Date_Car_List"), QDate(2026, 12, 15));
    EXPECT_EQ(waybill("Date_Car_Vozvr"), QDate(2026, 12, 15));
    page->DatTim_viezd->setFocus();
    QTest::keyClick(page->DatTim_viezd, Qt::Key_Up);
    EXPECT_EQ(waybill("Date_Car_Vozvr"), QDate(2026, 12, 16));

    // A period waybill keeps its own return date; made a one-day one, it follows again.
    page->Period_Yes->click();
    typeAndLeave(page->DatTim_vozvr, "20.12.2026");
    typeAndLeave(page->DatTim_viezd, "17.12.2026");
    EXPECT_EQ(waybill("Date_Car_Vozvr"), QDate(2026, 12, 20));
    page->Period_No->click();
    EXPECT_EQ(waybill("Date_Car_Vozvr"), QDate(2026, 12, 17));

    // Written by code meanwhile, the return date is put right when the page saves.
    dm->clPutevki.edit();
    dm->clPutevki.fieldByName(u("Date_Car_Vozvr"))->setAsDate(QDate(2026, 12, 1));
    page->bsSkinSpeedButton9->click();
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(saved("Date_Car_Vozvr"), QDate(2026, 12, 17));
}

// A period waybill never returns before it departs: a return date before the departure
// date, or a departure date after the return date, is refused and the field keeps its
// date; the same day is taken. A waybill that returns before it departs is not saved.
TEST_F(CarPageDates, APeriodWaybillNeverReturnsBeforeItDeparts)
{
    openWaybill57(1, QDate(2026, 1, 30), QDate(2026, 3, 7));
    struct Case {
        const char *control;
        const char *typed;
        const char *message; // nullptr: taken
    };
    const Case cases[] = {
        {"DatTim_vozvr", "07.03.2025", "Дата возвращения не может быть раньше даты выезда."},
        {"DatTim_vozvr", "29.01.2026", "Дата возвращения не может быть раньше даты выезда."},
        {"DatTim_viezd", "08.03.2026", "Дата выезда не может быть позже даты возвращения."},
        {"DatTim_vozvr", "30.01.2026", nullptr},
        {"DatTim_vozvr", "07.03.2026", nullptr},
        {"DatTim_viezd", "07.03.2026", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.typed);
        auto *date = page->findChild<platform::DBDateEdit *>(u(c.control));
        ASSERT_NE(date, nullptr);
        const QDate before = date->date();
        ScriptedUi ui;
        if (c.message)
            ui.press(MessageButton::Ok);
        typeAndLeave(date, c.typed);
        EXPECT_EQ(ui.texts(), c.message ? QStringList{u(c.message)} : QStringList());
        const QDate expected = c.message ? before : QDate::fromString(u(c.typed), u("dd.MM.yyyy"));
        EXPECT_EQ(date->date(), expected);
        EXPECT_EQ(date->field()->asDate(), expected);
    }

    // A copy dated after its return date: printing and closing say why; nothing is
    // printed, the page stays open.
    dm->clPutevki.edit();
    dm->clPutevki.fieldByName(u("Date_Car_Vozvr"))->setAsDate(QDate(2026, 3, 1));
    const QDateTime written = QFileInfo(base(u("List_Cars.cds"))).lastModified();
    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok).press(MessageButton::Ok);
        page->btPrint->click();
        page->bsSkinSpeedButton9->click();
        EXPECT_EQ(ui.texts(), QStringList(2, u("Дата возвращения не может быть раньше даты выезда.")));
        EXPECT_TRUE(ui.previews().isEmpty());
    }
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(QFileInfo(base(u("List_Cars.cds"))).lastModified(), written);
    typeAndLeave(page->DatTim_vozvr, "10.03.2026");
    page->bsSkinSpeedButton9->click();
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(saved("Date_Car_List"), QDate(2026, 3, 7));
    EXPECT_EQ(saved("Date_Car_Vozvr"), QDate(2026, 3, 10));
}

} // namespace
