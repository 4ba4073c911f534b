// The service log: its grid, adding and deleting, the car pick with the odometer reading
// taken from the journal, finding, closing.
#include "tests/support/waybilldesk.h"

#include "desk/remont_to.h"
#include "platform/dataset/tablefile.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/finddialog.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using fixtures::u;
using platform::MessageButton;
using platform::testing::ScriptedUi;

// Each test gets a new TRemont_TO on the data module, with the car pick set to a lambda that
// counts each call in picks and hands pickedCar to ReceiveCar.
class ServiceLogTest : public fixtures::WaybillDesk {
protected:
    void SetUp() override
    {
        WaybillDesk::SetUp();
        // The log is built only after WaybillDesk::SetUp, because it takes the data module that
        // SetUp creates.
        log = std::make_unique<TRemont_TO>(dm.get());
        // The reference books as the log sees them: when they close, the car current then.
        log->setCarPick([this] {
            // The call is counted before ReceiveCar, so a test can tell whether the books opened
            // even when pickedCar is empty.
            ++picks;
            log->ReceiveCar(pickedCar);
        });
    }
    void TearDown() override
    {
        // The FindDialog hook is cleared before the log goes, so a hook that captures a test's
        // locals by reference, as the one at 708 does, cannot outlive that test.
        platform::FindDialog::setHook({});
        // The log is destroyed before WaybillDesk::TearDown, while the data module it was built on
        // still exists.
        log.reset();
        WaybillDesk::TearDown();
    }

    // A service of a car on a day, as the user records it.
    void addService(const char *car, const QDate &day)
    {
        // btAddClick appends a numbered row dated today (see 595 and 596); edit and post then
        // overwrite its car and date. A default QDate is written as given, which the test at 684
        // relies on.
        log->btAddClick();
        dm->clTO.edit();
        dm->clTO.fieldByName(QStringLiteral("Gos_N"))->setAsString(u(car));
        dm->clTO.fieldByName(QStringLiteral("Date"))->setAsDate(day);
        dm->clTO.post();
    }
    // A waybill of a car with its departure reading.
    void addTrip(int key, const char *car, const QDate &day, double odometer)
    {
        // The second number is 100 + key, so keys 1 to 3 give 101 to 103; the filter N_Car_List >=
        // 102 at 650 keeps two of those three.
        addWaybill(key, 100 + key, car, {{"Date_Car_List", day}, {"Spidometr_viezd", odometer}});
    }
    QVariant service(const char *field) const { return value(dm->clTO, field); }
    // Column 2 is Gos_N, the read-only column with the edit button, so this acts as a click on the
    // car cell's button.
    void pressCarButton() { emit log->grRemont->editButtonClicked(2); }

    std::unique_ptr<TRemont_TO> log;
    QString pickedCar;
    int picks = 0;
};

TEST_F(ServiceLogTest, TheWindowAndItsGrid)
{
    EXPECT_EQ(Remont_TO, log.get());
    EXPECT_EQ(log->windowTitle(), "Сведения об обслуживании автомобилей");
    EXPECT_FALSE(log->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(log->Find_Remont->toolTip(), "Поле поиска информации");
    EXPECT_EQ(log->btFind_Remont->accessibleName(), "Поиск информации в базе данных");
    EXPECT_EQ(log->btAdd->accessibleName(), "Добавить запись.");
    EXPECT_EQ(log->btDel->accessibleName(), "Удалить запись.");
    EXPECT_EQ(log->btCloseForm->text(), " Выход");
    EXPECT_EQ(log->btCloseForm->toolTip(), "Закрыть форму");
    EXPECT_EQ(log->grRemont->accessibleName(), log->windowTitle());

    // fields collects every column, hidden ones included, while shown collects only the visible
    // titles, both in grid order.
    QStringList fields, shown;
    for (const platform::GridColumn &c : log->grRemont->gridColumns()) {
        fields << c.field;
        if (c.visible)
            shown << c.title;
    }
    EXPECT_EQ(fields, (QStringList{u("Poradk_N"), u("Date"), u("Gos_N"), u("Spidometr_viezd"), u("N_work_katalog"),
                                   u("Primechan"), u("Summa"), u("Flag_Next_Date"), u("Next_Date"),
                                   u("Next_Spidometr")}));
    EXPECT_EQ(shown, (QStringList{u("Дата"), u("Гос. номер авто"), u("Пробег авто (км.)"),
                                  u("№ работы (запчасти) по каталогу"), u("Описание проведенных мероприятий"),
                                  u("Сумма")}));
    const platform::GridColumn &car = log->grRemont->gridColumns()[2];
    EXPECT_TRUE(car.readOnly && car.editButton);
    EXPECT_EQ(car.color, QColor(0xee, 0xee, 0xee));
    // Column 6 is Summa, the column whose footer the test at 691 reads.
    EXPECT_EQ(log->grRemont->gridColumns()[6].footer, platform::FooterKind::Sum);
}

TEST_F(ServiceLogTest, AnEmptyLogIsReadOnlyUntilAddAndAgainOnceItsLastRowIsDeleted)
{
    log->show();
    EXPECT_TRUE(log->grRemont->isReadOnly());

    log->btAdd->click();
    EXPECT_FALSE(log->grRemont->isReadOnly());
    EXPECT_EQ(service("Poradk_N"), 1);
    EXPECT_EQ(dm->clTO.fieldByName(QStringLiteral("Date"))->asDate(), QDate::currentDate());
    log->btAdd->click();
    EXPECT_EQ(service("Poradk_N"), 2);
    EXPECT_EQ(dm->clTO.recordCount(), 2);

    // Cancel leaves both rows and keeps the grid editable.
    ScriptedUi ui;
    ui.press(MessageButton::Cancel);
    log->btDel->click();
    EXPECT_EQ(ui.last().caption, "Внимание!");
    EXPECT_EQ(ui.last().text, "Удалить запись?");
    EXPECT_EQ(ui.last().buttons, (QList<MessageButton>{MessageButton::Ok, MessageButton::Cancel}));
    EXPECT_EQ(dm->clTO.recordCount(), 2);
    EXPECT_FALSE(log->grRemont->isReadOnly());

    // press returns the ScriptedUi, so the chained calls queue one Ok answer for each of the next
    // two delete questions, in order.
    ui.press(MessageButton::Ok).press(MessageButton::Ok);
    log->btDel->click();
    EXPECT_FALSE(log->grRemont->isReadOnly());
    log->btDel->click();
    EXPECT_EQ(dm->clTO.recordCount(), 0);
    EXPECT_TRUE(log->grRemont->isReadOnly());
    log->btDel->click(); // nothing to delete: no question
}

// Each case writes -1 into the reading first, so a press that leaves the field alone shows up as a
// wrong value. For example, a service on 10 March picks the 5 March trip (1500) over the 20 March
// one. The same day counts (5 March gives 1500). The other car's 9000 is never taken for А123ВС. A
// day before any trip, or a car with no trips, gives 0.
TEST_F(ServiceLogTest, TheOdometerIsTheDepartureReadingOfTheCarsLastWaybillUpToTheServiceDate)
{
    log->setCarPick({}); // no books: the button takes the row's own car
    addTrip(1, "А123ВС", QDate(2008, 3, 1), 1000);
    addTrip(2, "А123ВС", QDate(2008, 3, 5), 1500);
    addTrip(3, "А123ВС", QDate(2008, 3, 20), 2000);
    addTrip(4, "В777ОР", QDate(2008, 3, 8), 9000);
    struct Case {
        const char *car;
        QDate day;
        double odometer;
    };
    for (const Case &c : {Case{"А123ВС", QDate(2008, 3, 10), 1500}, Case{"А123ВС", QDate(2008, 3, 5), 1500},
                          Case{"А123ВС", QDate(2008, 3, 31), 2000}, Case{"В777ОР", QDate(2008, 3, 10), 9000},
                          Case{"А123ВС", QDate(2008, 2, 29), 0}, Case{"Х000ХХ", QDate(2008, 3, 10), 0}}) {
        // SCOPED_TRACE labels each failure with the car and the ISO date of its case.
        SCOPED_TRACE(c.car + c.day.toString(Qt::ISODate).toStdString());
        addService(c.car, c.day);
        dm->clTO.edit();
        dm->clTO.fieldByName(QStringLiteral("Spidometr_viezd"))->setAsFloat(-1);
        dm->clTO.post();
        pressCarButton();
        EXPECT_EQ(service("Spidometr_viezd"), c.odometer);
    }
}

// The journal is filtered to two rows and placed on waybill 3 before the pick. The test then
// checks that its filter, filter flag, index name and current row all read the same afterwards.
TEST_F(ServiceLogTest, ThePickedCarIsWrittenAndTheJournalKeepsItsFilterOrderAndRow)
{
    addTrip(1, "А'12", QDate(2008, 3, 1), 1000);
    addTrip(2, "А'12", QDate(2008, 3, 5), 1500);
    addTrip(3, "В777ОР", QDate(2008, 3, 2), 9000);
    platform::Dataset &journal = dm->clPutevki;
    journal.setFilter(QStringLiteral("N_Car_List >= 102"));
    journal.setFiltered(true);
    gotoWaybill(3);
    const QString order = journal.indexName();

    // The books open only for a row of the log.
    pressCarButton();
    // No service row exists yet, so the pick is never called and picks stays 0.
    EXPECT_EQ(picks, 0);

    addService("", QDate(2008, 3, 10));
    pickedCar = u("А'12"); // a quote inside the number
    pressCarButton();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(service("Gos_N"), "А'12");
    // 1500 comes from the 5 March trip, the latest one for this car on or before the service date
    // of 10 March.
    EXPECT_EQ(service("Spidometr_viezd"), 1500.0);

    EXPECT_EQ(journal.filter(), "N_Car_List >= 102");
    EXPECT_TRUE(journal.filtered());
    EXPECT_EQ(journal.indexName(), order);
    EXPECT_EQ(journal.recordCount(), 2);
    EXPECT_EQ(waybill("Poradk_N"), 3);

    // Books without cars hand over nothing: the car is cleared, the reading stays.
    pickedCar.clear();
    pressCarButton();
    EXPECT_TRUE(service("Gos_N").toString().isEmpty());
    EXPECT_EQ(service("Spidometr_viezd"), 1500.0);
}

// The reading stays invalid rather than becoming 0, and the journal keeps a filter that matches
// none of its rows.
TEST_F(ServiceLogTest, AServiceWithoutADateLeavesTheReadingAndTheJournalAlone)
{
    addTrip(1, "А123ВС", QDate(2008, 3, 1), 1000);
    dm->clPutevki.setFilter(QStringLiteral("Gos_N = 'В777ОР'"));
    dm->clPutevki.setFiltered(true);
    addService("А123ВС", QDate());
    pressCarButton();
    EXPECT_FALSE(service("Spidometr_viezd").isValid());
    EXPECT_EQ(dm->clPutevki.filter(), "Gos_N = 'В777ОР'");
    EXPECT_EQ(dm->clPutevki.recordCount(), 0);
}

TEST_F(ServiceLogTest, TheFooterSumsTheShownRows)
{
    for (const double sum : {100.5, 200.0}) {
        addService("А123ВС", QDate(2008, 3, 10));
        dm->clTO.edit();
        dm->clTO.fieldByName(QStringLiteral("Summa"))->setAsFloat(sum);
        dm->clTO.post();
    }
    // The footer is formatted with the comma separator: 100.5 + 200 gives "300,5". Once the filter
    // keeps only sums above 150, it gives "200".
    EXPECT_EQ(log->grRemont->footerText(6), "300,5");
    dm->clTO.setFilter(QStringLiteral("Summa > 150"));
    dm->clTO.setFiltered(true);
    EXPECT_EQ(log->grRemont->footerText(6), "200");
}

TEST_F(ServiceLogTest, EnterInTheFindBoxSearchesAllColumnsForTheText)
{
    QStringList asked;
    platform::FindDialog::setHook([&](platform::FindDialog &d) {
        asked << d.text();
        EXPECT_TRUE(d.allColumns());
    });
    log->show();
    // With the find box still empty, the button opens no find dialog, so asked stays empty.
    log->btFind_Remont->click();
    EXPECT_TRUE(asked.isEmpty());
    log->Find_Remont->setText(u("масло"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter in the box opens the find dialog with the box's text and all columns searched.
    QApplication::sendEvent(log->Find_Remont, &enter);
    EXPECT_EQ(asked, QStringList{u("масло")});
}

// Closing the log writes Spravka_TO.cds even when nothing has changed. A folder at that path makes
// the write fail: the error is answered with Ok, the log stays open and the journal stays hidden.
// Once the folder is removed, the close succeeds and the file holds the one added row.
TEST_F(ServiceLogTest, TheJournalOpensTheLogAndClosingItWritesTheFileAndShowsTheJournal)
{
    zurnal->show();
    zurnal->btTO->click();
    EXPECT_FALSE(zurnal->isVisible());
    EXPECT_TRUE(log->isVisible());

    // Nothing changed: written all the same.
    QFile::remove(base(u("Spravka_TO.cds")));
    log->btCloseForm->click();
    EXPECT_FALSE(log->isVisible());
    EXPECT_TRUE(zurnal->isVisible());
    EXPECT_TRUE(QFileInfo::exists(base(u("Spravka_TO.cds"))));

    zurnal->mnuTO->trigger();
    EXPECT_TRUE(log->isVisible());
    addService("А123ВС", QDate(2008, 3, 10));
    // A folder in the file's place: the write fails, the log stays open.
    ASSERT_TRUE(QFile::remove(base(u("Spravka_TO.cds"))));
    ASSERT_TRUE(QDir().mkdir(base(u("Spravka_TO.cds"))));
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    log->btCloseForm->click();
    EXPECT_TRUE(log->isVisible());
    EXPECT_FALSE(zurnal->isVisible());

    ASSERT_TRUE(QDir().rmdir(base(u("Spravka_TO.cds"))));
    log->btCloseForm->click();
    EXPECT_FALSE(log->isVisible());
    const platform::TablePacket file = platform::readTableFile(base(u("Spravka_TO.cds")));
    ASSERT_EQ(file.rows.size(), 1u);
    EXPECT_EQ(file.rows[0][2], "А123ВС");
}

} // namespace
