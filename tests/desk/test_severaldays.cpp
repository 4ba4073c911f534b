// The batch issue: one waybill per day of a range, saved, and printed when asked.
#include "tests/desk/printfixture.h"

#include "desk/menubutton.h"
#include "desk/reportfunctions.h"
#include "desk/severaldays.h"
#include "desk/sprav.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

using fixtures::addRow;
using fixtures::u;
using Fields = std::vector<std::pair<const char *, QVariant>>;

class BatchIssue : public fixtures::PrintDesk {
protected:
    void SetUp() override
    {
        PrintDesk::SetUp();
        // The batch window is built only after PrintDesk::SetUp has made the data module. TearDown
        // resets it before the base tears down, so it never outlives the dm it was given.
        batch = std::make_unique<TSeveralDays>(dm.get());
        // The four book buttons of the batch open this sprav.
        // PicksFromTheBooksStayForTheNextOpening depends on this link.
        batch->setReferencePicker(sprav.get());
        addCar({.number = "А123ВС", .make = "ГАЗ-3110"});
        addCar({.number = "В777ОР"});
        addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов И.И.")}});
        addRow(dm->clVoditeli, {{"Poradk_N", 2}, {"Voditel", u("Петров П.П.")}});
        // The two employees differ by Dolzhnost, but both fill the dispatcher and mechanic lists.
        // chooseCrew picks one for each role.
        addRow(dm->clDispet4er, {{"Sotrudnik", u("Сидорова А.А.")}, {"Dolzhnost", u("диспетчер")}});
        addRow(dm->clDispet4er, {{"Sotrudnik", u("Кузнецов К.К.")}, {"Dolzhnost", u("механик")}});
        addRow(dm->clFirma_own, {{"Index_own", 1}, {"Firma_own_car", u("ООО \"Автобаза № 1\"")}});
        addRow(dm->clFirma_own, {{"Index_own", 2}, {"Firma_own_car", u("ООО \"Автобаза № 2\"")}});
        // The journal: waybills 56 and 57.
        addWaybill(1, 57, "В777ОР");
        // With these two journal rows, the tests expect the first new waybill of a batch to get
        // N_Car_List 58 and Poradk_N 3.
        addWaybill(2, 56, "В777ОР");
    }
    void TearDown() override
    {
        batch.reset();
        PrintDesk::TearDown();
    }

    // Opens the batch issue from the journal, as "НА ПЕРИОД" does.
    void open()
    {
        zurnal->show();
        // Index 1 of the change button's menu is the period entry. The click hides the journal and
        // shows the batch, and the two asserts check both.
        zurnal->btChange->setSelectedIndex(1);
        zurnal->btChange->click();
        // An ASSERT here returns only from open(). The calling test goes on, so a failure shows up
        // again in its later checks.
        ASSERT_TRUE(batch->isVisible());
        ASSERT_FALSE(zurnal->isVisible());
    }
    void chooseCrew()
    {
        // Each setText result is asserted. A name that is missing from its list then stops the
        // helper, instead of letting the batch issue waybills with the default crew.
        ASSERT_TRUE(batch->Gos_N_Combo->setText(u("А123ВС")));
        ASSERT_TRUE(batch->Vodit_Combo->setText(u("Иванов И.И.")));
        ASSERT_TRUE(batch->Dispet_Combo->setText(u("Сидорова А.А.")));
        ASSERT_TRUE(batch->Mexanik_Combo->setText(u("Кузнецов К.К.")));
    }
    // The journal's rows by number, every row of the table.
    QList<int> numbers() const
    {
        QList<int> out;
        // Column 2 of each packet row is taken as the waybill number. The packet holds rows that
        // the journal's filter hides, so numbers() can count 58 and 59 while the grid shows only
        // two rows.
        for (const platform::Row &r : dm->clPutevki.toPacket().rows)
            out << r[2].toInt();
        // Sorted, so comparisons do not depend on the index the journal is ordered by at the time.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<TSeveralDays> batch;
};

// Each control by its name, announced by its label, its captions or its hint.
TEST_F(BatchIssue, ControlsAreNamedAndAnnounced)
{
    open();
    // Each control is paired with the name a screen reader should hear for it. Buttons and the
    // check box are named by their caption or hint, and the edit and combo fields by their buddy
    // label.
    const std::vector<std::pair<QWidget *, const char *>> announced = {
        {batch->Firma_Combo, "Организация"},        {batch->Date_1, "Дата с"},
        {batch->Date_2, "Дата по"},                 {batch->TimeViezd, "Время с"},
        {batch->TimeVozvrat, "Время по"},           {batch->Gos_N_Combo, "Гос. № и марка авто"},
        {batch->Vodit_Combo, "Водитель"},           {batch->Dispet_Combo, "Диспетчер"},
        {batch->Mexanik_Combo, "Механик"},          {batch->btFind_Avto, "Поиск гос. номера автомобиля в базе данных"},
        {batch->btFind_Voditel, "Поиск ФИО водителя в базе данных"},
        {batch->btFind_Dispet, "Поиск ФИО диспетчера в базе данных"},
        {batch->btFind_Mexan, "Поиск ФИО механика в базе данных"},
        {batch->Print_PL, "Печатать путевые листы"}, {batch->btExit, "ВЫХОД"}};
    // By its own name, else by its label, else by its text.
    const auto announcedAs = [&](QWidget *w) {
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        // Only labels whose buddy is this exact widget count. A label of a neighbouring control is
        // never taken.
        for (const QLabel *label : batch->findChildren<QLabel *>())
            if (label->buddy() == w)
                return label->text();
        // For buttons and the check box, this is their caption through Qt's accessibility
        // interface. It is reached only when there is no accessible name and no label.
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    for (const auto &[w, name] : announced) {
        // An empty objectName would also make the findChild lookup below fail.
        EXPECT_FALSE(w->objectName().isEmpty());
        EXPECT_EQ(announcedAs(w), u(name)) << name;
    }
    // The member pointer and the widget found by its objectName are the same, so the two names
    // agree.
    EXPECT_EQ(batch->findChild<QWidget *>(u("Mexanik_Combo")), batch->Mexanik_Combo);
    EXPECT_EQ(batch->Mexanik_Combo->toolTip(), u("Фамилия и инициалы механика"));
}

TEST_F(BatchIssue, EqualDatesIssueOneWaybillWithTheChosenCarCrewAndTimes)
{
    {
        // The settings object lives only inside this block, before open() reads the work start and
        // the lunch start.
        platform::IniFile settings = ini();
        settings.writeString(u("Режим работы"), u("Начало"), u("07:30"));
        settings.writeString(u("Обед"), u("Начало"), u("11:00"));
    }
    open();
    EXPECT_EQ(batch->windowTitle(), u("Пакетная выписка путевых листов"));
    EXPECT_TRUE(batch->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(batch->TimeViezd->text(), u("07:30"));
    // The return time was not written to the settings above, yet opens as 18:00.
    EXPECT_EQ(batch->TimeVozvrat->text(), u("18:00"));
    // The organisation starts on key 1, the first own firm. The test switches it to the second, so
    // Index_own 2 in the saved row proves the choice was used.
    EXPECT_EQ(batch->Firma_Combo->keyValue(), 1);
    chooseCrew();
    ASSERT_TRUE(batch->Firma_Combo->setText(u("ООО \"Автобаза № 2\"")));
    ASSERT_TRUE(batch->TimeVozvrat->setText(u("16:45")));
    const QDate day(2008, 3, 5);
    batch->Date_1->setDate(day);
    batch->Date_2->setDate(day);
    // Both dates are the same day, so exactly one waybill is issued, numbered 58. Print_PL is
    // still unchecked, so nothing is previewed.
    batch->btPrnPeriod->click();

    EXPECT_FALSE(batch->isVisible());
    EXPECT_TRUE(zurnal->isVisible());
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_EQ(numbers(), (QList<int>{56, 57, 58}));
    ASSERT_TRUE(dm->clPutevki.locate(u("N_Car_List"), 58));
    // The lunch start comes from the settings (11:00), but its end of 13:00 was not written. The
    // speedometer, order code and factor stay null.
    const Fields expected = {
        {"Poradk_N", 3}, {"Date_Car_List", day}, {"Date_Car_Vozvr", day}, {"Time_Viezda", u("07:30")},
        {"Time_Vozvrat", u("16:45")}, {"Time_begin_supper", u("11:00")}, {"Time_end_supper", u("13:00")},
        {"Index_own", 2}, {"Period", 0}, {"popravka", false}, {"Gos_N", u("А123ВС")}, {"Voditel", u("Иванов И.И.")},
        {"Dispet4er", u("Сидорова А.А.")}, {"Mexanik", u("Кузнецов К.К.")},
        {"Spidometr_viezd", QVariant()}, {"kod_zakaz", QVariant()}, {"Calc_kf", QVariant()}};
    for (const auto &[field, v] : expected)
        EXPECT_EQ(waybill(field), v) << field;
    // The new waybill, Poradk_N 3, gets no remainder, petrol or gas rows.
    EXPECT_EQ(fuelRows(dm->clRez_Car, 3) + fuelRows(dm->clFuel_Benzin, 3) + fuelRows(dm->clFuel_Gaz, 3), 0);
    // The journal is saved.
    EXPECT_EQ(platform::readTableFile(base(u("List_Cars.cds"))).rows.size(), 3u);
}

// Made with the journal's filter off, the batch leaves the journal listing what its filter
// cells say.
TEST_F(BatchIssue, TheJournalShowsItsFilteredDayAgainAfterTheBatch)
{
    zurnal->Grid_Zurnal->setFilterExpression(1, u("01.03.2008")); // as a click on the day does
    ASSERT_TRUE(zurnal->Grid_Zurnal->applyFilter());
    open();
    chooseCrew();
    batch->Date_1->setDate(QDate(2008, 3, 5));
    batch->Date_2->setDate(QDate(2008, 3, 6));
    batch->btPrnPeriod->click();
    ASSERT_TRUE(zurnal->isVisible());
    // 5 and 6 March are two days, giving waybills 58 and 59.
    EXPECT_EQ(numbers(), (QList<int>{56, 57, 58, 59}));
    EXPECT_TRUE(dm->clPutevki.filtered());
    // After the batch, the dataset's filter is rebuilt from the grid's filter cells, so the
    // journal's day filter is in force again.
    EXPECT_EQ(dm->clPutevki.filter(), zurnal->Grid_Zurnal->filterTextFromCells());
    // The new waybills fall on 5 and 6 March, so only the two seeded rows pass the filter.
    EXPECT_EQ(zurnal->Grid_Zurnal->model()->rowCount(), 2); // 56 and 57 of the first of March
}

TEST_F(BatchIssue, TheDefaultRangeIssuesEightWaybillsAndThePreviewHoldsExactlyThem)
{
    open();
    chooseCrew();
    EXPECT_EQ(batch->btPrnPeriod->text(), u("СФОРМИРОВАТЬ"));
    batch->Print_PL->click();
    // Checking Print_PL changes the action button's caption from forming to printing.
    EXPECT_EQ(batch->btPrnPeriod->text(), u("ПЕЧАТАТЬ"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(batch->Date_1->date(), today);
    // The default range runs from today to today plus seven days. Counting both ends gives eight
    // days, so eight waybills, 58 to 65.
    EXPECT_EQ(batch->Date_2->date(), today.addDays(7));
    batch->btPrnPeriod->click();

    EXPECT_EQ(numbers(), (QList<int>{56, 57, 58, 59, 60, 61, 62, 63, 64, 65}));
    ASSERT_EQ(previews.size(), 1);
    // The eight new rows hold Poradk_N 3 to 10 because the two seeded rows take 1 and 2. The
    // filter string starts with a space, as the batch builds it.
    EXPECT_EQ(previews.last().filter, u(" Poradk_N>='3' and Poradk_N<='10'"));
    EXPECT_EQ(previews.last().numbers, (QList<int>{58, 59, 60, 61, 62, 63, 64, 65}));
    // 16 pages for 8 waybills: two pages each.
    EXPECT_EQ(previews.last().pages.pageCount(), 16);
    EXPECT_EQ(previews.last().pages.documentName,
              u("Путевые листы с %1 по %2").arg(today.toString(u("dd.MM.yyyy")), today.addDays(7).toString(u("dd.MM.yyyy"))));
    EXPECT_EQ(printed("mN_Car_List").size(), 8);
    EXPECT_EQ(printed("mGosN"), QStringList(8, u("А123ВС")));
    EXPECT_EQ(printed("mVoditel"), QStringList(8, u("Иванов И.И.")));
    // The first printed date is today's and the last is seven days on, so the waybills print in
    // date order.
    EXPECT_EQ(printed("mDatePutevki").first(), u("от ") + desk::MyMonth_propis(true, today));
    EXPECT_EQ(printed("mDatePutevki").last(), u("от ") + desk::MyMonth_propis(true, today.addDays(7)));
    // The journal is back in its own order, on the last new waybill.
    EXPECT_EQ(dm->clPutevki.indexName(), zurnal->Grid_Zurnal->sortIndexName());
    // The current record is left on 65, the last waybill issued.
    EXPECT_EQ(waybill("N_Car_List"), 65);
    EXPECT_FALSE(batch->isVisible());
}

TEST_F(BatchIssue, ALastDateBeforeTheFirstCountsTheDaysForward)
{
    open();
    const QDate day(2008, 3, 10);
    batch->Date_1->setDate(day);
    // The last date is three days before the first. The batch still counts forward from Date_1: 10
    // to 13 March, four waybills, 58 to 61.
    batch->Date_2->setDate(day.addDays(-3));
    batch->btPrnPeriod->click();
    QList<QDate> dates;
    for (int number = 58; number <= 61; ++number) {
        ASSERT_TRUE(dm->clPutevki.locate(u("N_Car_List"), number));
        dates << waybill("Date_Car_List").toDate();
    }
    EXPECT_EQ(dates, (QList<QDate>{day, day.addDays(1), day.addDays(2), day.addDays(3)}));
    // Two seeded rows plus four new ones.
    EXPECT_EQ(numbers().size(), 6);
}

// The car and crew come from the reference books and stay for the next opening, which
// sets the dates again.
TEST_F(BatchIssue, PicksFromTheBooksStayForTheNextOpening)
{
    open();
    // Each pick has the mode the button sets, the table field and value located while the books
    // are open, and the combo that must show that value afterwards.
    const struct {
        QToolButton *button;
        int mode;
        const char *table;
        const char *value;
        platform::LookupCombo *list;
    } picks[] = {{batch->btFind_Avto, 3, "Gos_N", "В777ОР", batch->Gos_N_Combo},
                 {batch->btFind_Voditel, 7, "Voditel", "Петров П.П.", batch->Vodit_Combo},
                 {batch->btFind_Dispet, 10, "Sotrudnik", "Кузнецов К.К.", batch->Dispet_Combo},
                 {batch->btFind_Mexan, 13, "Sotrudnik", "Сидорова А.А.", batch->Mexanik_Combo}};
    for (const auto &p : picks) {
        SCOPED_TRACE(p.mode);
        // The second lambda runs while the books are open. Locating the row makes it current, and
        // after they close the combo holds that row's value.
        drive([&] { p.button->click(); },
              [&] {
                  EXPECT_EQ(sprav->PickMode(), p.mode);
                  // Above the batch issue, which stays above the other windows.
                  EXPECT_EQ(sprav->windowHandle()->transientParent(), batch->windowHandle());
                  // Modes 10 and 13, dispatcher and mechanic, both pick from the employees table.
                  platform::Dataset &table = p.mode == 3 ? dm->clCars : p.mode == 7 ? dm->clVoditeli : dm->clDispet4er;
                  ASSERT_TRUE(table.locate(u(p.table), u(p.value)));
              });
        EXPECT_EQ(p.list->text(), u(p.value));
        EXPECT_TRUE(batch->isVisible());
        // The transient parent is set only while the books are shown over the batch, and cleared
        // once they close.
        EXPECT_EQ(sprav->windowHandle()->transientParent(), nullptr);
    }
    batch->Date_1->setDate(QDate(2008, 3, 1));
    // Exit leaves without issuing, so the journal still has only its two rows.
    batch->btExit->click();
    EXPECT_TRUE(zurnal->isVisible());
    EXPECT_EQ(numbers().size(), 2);

    open();
    // Reopening resets Date_1 to today, while the four picks above are kept.
    EXPECT_EQ(batch->Date_1->date(), QDate::currentDate());
    for (const auto &p : picks)
        EXPECT_EQ(p.list->text(), u(p.value));
}

} // namespace
