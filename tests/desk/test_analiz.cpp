/*
 * Tests the analysis window's reports: the filter texts analysisFilter builds, the window and
 * dialog controls, and that each of the thirteen reports walks its own rows and gives the journal
 * back as it was. Further tests check that a report walk refreshes no window per waybill, and how
 * periods and one-item choices are typed and kept. The AnalysisTest tests script the filter dialog
 * with choose() or a modal hook before run(), then read the rows and texts the caught preview saw.
 * Dates and numbers come from the fixture's six waybills, 55 to 60 of March 2008, and its three
 * services.
 */
#include "tests/desk/analysisfixture.h"

#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/datasetmodel.h"

#include <QAction>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace analysistest;

namespace {

// The thirteen report handlers: the waybill list, then a pair each for cars, fuel, drivers,
// clients, services and tariffs. They are in the order of the expected rows in
// ThirteenReportsPrintTheirRowsAndRestoreTheTable.
const QList<QStringView> kHandlers = {u"repPutListClick", u"itmCar1Click",    u"itmCar2Click",    u"itmFuel1Click",
                                      u"itmFuel2Click",   u"itmDriver1Click", u"itmDriver2Click", u"itmClient1Click",
                                      u"itmClient2Click", u"itmTO1Click",     u"itmTO2Click",     u"itmTarif1Click",
                                      u"itmTarif2Click"};

// The value picked in the filter dialog for a one-item report: the first car, the first driver, or
// the first client by its name. A report with no item gets an empty string, which choose() uses to
// clear a box.
QString choiceFor(AnalysisReport::Item item)
{
    switch (item) {
    case AnalysisReport::Item::Car: return u("А111АА");
    case AnalysisReport::Item::Driver: return u("Иванов Иван Иванович");
    case AnalysisReport::Item::Client: return u("Общество с ограниченной ответственностью \"Ромашка\"");
    // Listing None without a default keeps every enumerator handled by the switch.
    case AnalysisReport::Item::None: break;
    }
    return QString();
}

} // namespace

TEST(AnalysisFilter, TextsOfThePeriodAndTheItems)
{
    const QDate from(2008, 3, 1);
    const QDate to(2008, 3, 7);
    // period says whether both dates are passed or null pointers, item is the text chosen in the
    // dialog, and filter is the text expected back.
    struct Case {
        const char16_t *handler;
        bool period;
        const char *item;
        const char *filter;
    };
    // Without period or item the filter is empty, and the apostrophe is doubled. The client item
    // is taken as a code in quotes, and the period part comes first, joined by and. Service
    // reports filter on Date, waybill reports on Date_Car_List.
    const Case cases[] = {
        {u"repPutListClick", false, "", ""},
        {u"itmCar2Click", false, "А111АА", "Gos_N ='А111АА'"},
        {u"itmDriver2Click", false, "О'Нил Дэвид", "Voditel ='О''Нил Дэвид'"},
        {u"itmClient2Click", false, "3", "Kod_zakaz = '3'"},
        {u"itmCar1Click", true, "", "Date_Car_List>='01.03.2008' and Date_Car_List<='07.03.2008'"},
        {u"itmTarif2Click", true, "О'Нил", "Date_Car_List>='01.03.2008' and Date_Car_List<='07.03.2008' and Voditel ='О''Нил'"},
        {u"itmClient2Click", true, "2", "Date_Car_List>='01.03.2008' and Date_Car_List<='07.03.2008' and Kod_zakaz = '2'"},
        {u"itmTO1Click", true, "", "Date>='01.03.2008' and Date<='07.03.2008'"},
        {u"itmTO2Click", true, "В222ВВ", "Date>='01.03.2008' and Date<='07.03.2008' and Gos_N ='В222ВВ'"},
    };
    // The expected dates are day.month.year, so the Russian locale is made the default before any
    // filter is built.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    for (const Case &c : cases) {
        // Names a failing case by its expected filter.
        SCOPED_TRACE(c.filter);
        const AnalysisReport &r = analysisReport(c.handler);
        EXPECT_EQ(analysisFilter(r, c.period ? &from : nullptr, c.period ? &to : nullptr, u(c.item)), u(c.filter));
    }
}

TEST_F(AnalysisTest, WindowControlsAndTheJournalsButtons)
{
    const QDate today = QDate::currentDate();
    EXPECT_EQ(analiz->windowTitle(), u("Анализ работы автомобилей"));
    EXPECT_TRUE(analiz->chAll->isChecked());
    // The window opens on the last week: Date_1 seven days before today, Date_2 today.
    EXPECT_EQ(analiz->Date_1->date(), today.addDays(-7));
    EXPECT_EQ(analiz->Date_2->date(), today);
    for (QToolButton *b : {analiz->repPutList, analiz->repCar, analiz->repFuel, analiz->repDriver, analiz->repClient,
                           analiz->repTO, analiz->repTarif, analiz->btExit})
        EXPECT_EQ(b->accessibleName(), b->toolTip()) << b->objectName().toStdString();
    EXPECT_EQ(analiz->repTarif->toolTip(), u("Отчет по тарификации работы водителей"));
    QStringList items;
    // The driver button's menu lists the general report first and the one-driver report second.
    for (QAction *a : analiz->repDriver->menu()->actions())
        items << a->objectName() + u(": ") + a->text();
    EXPECT_EQ(items, (QStringList{u("itmDriver1: Отчет по водителям"), u("itmDriver2: Отчет по водителю")}));
    // The first label is the buddy of Date_1, so it announces the first date.
    EXPECT_EQ(qobject_cast<QLabel *>(analiz->findChildren<QLabel *>().first())->buddy(), analiz->Date_1);

    // The journal hides and shows the window; the period panel follows the radio boxes.
    zurnal->show();
    // Journal hidden and analysis window shown: the button swaps the two windows.
    zurnal->btAnaliz->click();
    EXPECT_FALSE(zurnal->isVisible());
    ASSERT_TRUE(analiz->isVisible());
    // With All records ticked the period panel stays hidden.
    EXPECT_FALSE(analiz->Panel_Period->isVisible());
    // A date set before switching to the period is kept after switching back to All records.
    analiz->Date_1->setDate(QDate(2008, 3, 1));
    analiz->chPreiod->click();
    EXPECT_TRUE(analiz->Panel_Period->isVisible());
    analiz->chAll->click();
    EXPECT_FALSE(analiz->Panel_Period->isVisible());
    EXPECT_EQ(analiz->Date_1->date(), QDate(2008, 3, 1));
    analiz->btExit->click();
    EXPECT_FALSE(analiz->isVisible());
    EXPECT_TRUE(zurnal->isVisible());
    // The menu command opens the window again.
    zurnal->mnuAnaliz->trigger();
    EXPECT_TRUE(analiz->isVisible());
    analiz->close();
    zurnal->hide();
}

TEST_F(AnalysisTest, FilterDialogPanelsDatesAndClosing)
{
    // Showing the period panel hides the others.
    ask->ShowPanel(ask->Panel_Period);
    EXPECT_TRUE(ask->Panel_Period->isVisibleTo(ask.get()));
    EXPECT_FALSE(ask->Panel_N_Car->isVisibleTo(ask.get()));
    // The dialog's size follows its panel, so with the car panel it must differ from this one.
    const QSize periodSize = ask->size();
    int runs = 0;
    // The hook counts its runs to prove ShowModal enters it once.
    TfrmAskAnaliz::setModalHook([&](TfrmAskAnaliz &d) {
        ++runs;
        // The dialog's own period starts today and ends seven days later.
        EXPECT_EQ(d.Date_1->date(), QDate::currentDate());
        EXPECT_EQ(d.Date_2->date(), QDate::currentDate().addDays(7));
        // Enter on the first date accepts the dialog.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d.Date_1, &enter);
    });
    EXPECT_EQ(ask->ShowModal(), QDialog::Accepted);
    EXPECT_EQ(runs, 1);
    // After closing, every panel is hidden again.
    for (QWidget *p : {ask->Panel_N_Car, ask->Panel_Driver, ask->Panel_Client, ask->Panel_Period})
        EXPECT_FALSE(p->isVisibleTo(ask.get()));

    // The closing of a drop-down list closes the dialog, chosen or not; the choice stays.
    ask->ShowPanel(ask->Panel_N_Car);
    EXPECT_NE(ask->size(), periodSize);
    TfrmAskAnaliz::setModalHook([](TfrmAskAnaliz &d) {
        d.Gos_N_Combo->showPopup();
        d.Gos_N_Combo->hidePopup();
        // Row 1 is the second car in the order they were added, and its number is the text kept.
        d.Gos_N_Combo->chooseRow(1);
    });
    EXPECT_EQ(ask->ShowModal(), QDialog::Accepted);
    EXPECT_FALSE(ask->Panel_N_Car->isVisibleTo(ask.get()));
    EXPECT_EQ(ask->Gos_N_Combo->text(), u("В222ВВ"));
    EXPECT_EQ(ask->Gos_N_Combo->accessibleName(), QString()); // announced by its label
    // The dialog's first label has the car combo as buddy.
    EXPECT_EQ(ask->findChild<QLabel *>()->buddy(), ask->Gos_N_Combo);
}

// Each of the thirteen: its template, table, order and item, with its item chosen; the
// table gets its own filter, order and row back after the preview; "Печать пояснений"
// off hides MemSupport in every one.
TEST_F(AnalysisTest, ThirteenReportsPrintTheirRowsAndRestoreTheTable)
{
    // Explanations are off for the thirteen runs and switched on at the end for one more.
    data::writeSetting(*AppIni, data::settings::PrintExplanations, false);
    // The journal starts filtered from 5 March and on waybill 59, so each run must give back that
    // filter, that row and the three rows it shows: 58, 59 and 60.
    dm->clPutevki.setFilter(u("Date_Car_List>='05.03.2008'"));
    dm->clPutevki.setFiltered(true);
    dm->clPutevki.locate(u("N_Car_List"), 59);
    struct Expect {
        QList<int> rows;
    };
    // Item reports keep only the chosen item: car А111АА gives 55, 57 and 60, the first driver 55
    // and 58, and client 1 gives 55 and 57. In driver order the empty driver of 60 comes first; in
    // client order client 0 (58, 60) comes first.
    const QList<QList<int>> expected = {
        {55, 56, 57, 58, 59, 60}, // by number
        {59, 55, 57, 60, 56, 58}, // by car ("" first), then number
        {55, 57, 60},
        {59, 55, 57, 60, 56, 58},
        {55, 57, 60},
        {60, 55, 58, 56, 57, 59}, // by driver
        {55, 58},
        {58, 60, 55, 57, 56, 59}, // by client code
        {55, 57},
        {1, 2, 3},                // service log by date
        {1},
        {60, 55, 58, 56, 57, 59},
        {55, 58},
    };
    for (int i = 0; i < kHandlers.size(); ++i) {
        const AnalysisReport &r = analysisReport(kHandlers[i]);
        SCOPED_TRACE(kHandlers[i].toString().toStdString());
        // The hook is set before run() so the dialog gets the item; reports without an item get an
        // empty choice.
        choose(choiceFor(r.item));
        // Cleared per handler so previews[0] is this run's preview.
        previews.clear();
        run(kHandlers[i]);
        // Exactly one preview; on failure the caught report errors are shown.
        ASSERT_EQ(previews.size(), 1) << errors.join(u("\n")).toStdString();
        // All six waybills appear although the journal is filtered from 5 March, so the journal's
        // own filter is not applied while the report runs.
        EXPECT_EQ(previews[0].numbers, expected[i]);
        // During the preview the table is ordered by the index My_IndexFS; afterwards it has no
        // index name again.
        EXPECT_EQ(previews[0].indexName, u("My_IndexFS"));
        // Only item reports filter the table; with no period, the others show it unfiltered.
        EXPECT_EQ(previews[0].filtered, r.item != AnalysisReport::Item::None);
        EXPECT_TRUE(buttons & platform::PreviewButton::Export);
        EXPECT_FALSE(previews[0].pages.isEmpty());
        EXPECT_TRUE(previews[0].pages.textsOf(u("MemSupport")).isEmpty());
        ASSERT_EQ(previews[0].pages.textsOf(u("mTitle")).size(), 1);
        // The document is named by the printed title.
        EXPECT_EQ(previews[0].pages.documentName, previews[0].pages.textsOf(u("mTitle")).first().text);
        // The template path is held with backslashes and compared with slashes under the program
        // folder.
        EXPECT_EQ(analiz->frxReport2.fileName(), program.path(QString::fromUtf16(r.templateFile).replace(u'\\', u'/')));

        // After the preview the journal's filter, flag, empty index name, row 59 and count of 3
        // are back.
        EXPECT_EQ(dm->clPutevki.filter(), u("Date_Car_List>='05.03.2008'"));
        EXPECT_TRUE(dm->clPutevki.filtered());
        EXPECT_EQ(dm->clPutevki.indexName(), QString());
        EXPECT_EQ(dm->clPutevki.fieldByName(u("N_Car_List"))->value().toInt(), 59);
        EXPECT_EQ(dm->clPutevki.recordCount(), 3);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u("\n")).toStdString();

    data::writeSetting(*AppIni, data::settings::PrintExplanations, true);
    run(u"itmTO1Click");
    // With explanations on, the service report prints MemSupport once.
    EXPECT_EQ(printed(u("MemSupport")).size(), 1);
}

// While a report walks the journal, the windows on it and on its details refresh nothing
// per waybill: a journal of twice the waybills costs them no more refreshes, and the legs,
// which no template reads, follow no waybill. Every window ends on its row, filter and
// order.
TEST_F(AnalysisTest, AReportWalkRefreshesNoWindowPerWaybillAndLeavesEachOnItsRow)
{
    // Adds waybill 54 + key on 7 March with a petrol row whose issued amount is the key.
    const auto addWaybill = [this](int key) {
        addRow(dm->clPutevki, {{"Poradk_N", key}, {"N_Car_List", 54 + key}, {"Date_Car_List", QDate(2008, 3, 7)},
                               {"Gos_N", u("А111АА")}, {"Voditel", u("Петров Петр Петрович")}});
        addRow(dm->clFuel_Benzin, {{"Poradk_N", key}, {"Marka_Fuel", u("АИ-92")}, {"Fuel_Vidano", double(key)}});
    };
    // Waybills 59 and 60 (keys 5 and 6) get petrol rows, so every waybill of the first run has
    // one, as each waybill added later does.
    for (int key = 5; key <= 6; ++key)
        addRow(dm->clFuel_Benzin, {{"Poradk_N", key}, {"Marka_Fuel", u("АИ-92")}, {"Fuel_Vidano", double(key)}});
    // Two legs per waybill key, each with its own departure text.
    const auto addLegs = [this](int from, int to) {
        for (int key = from; key <= to; ++key)
            for (int leg = 1; leg <= 2; ++leg)
                addRow(dm->clRez_Car, {{"Poradk_N", key}, {"Key_Rez", leg}, {"Mesto_otprav", QString::number(key * 10 + leg)}});
    };
    addLegs(1, 6);

    // A shown page with a petrol edit and a legs grid, next to the journal, supplies the windows
    // whose refreshes are counted.
    QWidget page;
    platform::DBEdit issued(&page);
    issued.setDataSource(&dm->dsFuel_Benzin);
    issued.setDataField(u("Fuel_Vidano"));
    platform::DataGrid legs(&page);
    platform::GridColumn from;
    from.field = u("Mesto_otprav");
    legs.setColumns({from});
    legs.setDataSource(&dm->dsRez_Car);
    page.show();
    zurnal->show();

    // The journal is filtered from 3 March and ordered by car, then number, before the report.
    dm->clPutevki.setFilter(u("Date_Car_List>='03.03.2008'"));
    dm->clPutevki.setFiltered(true);
    dm->clPutevki.setIndexFieldNames(u("Gos_N;N_Car_List"));
    const auto toStart = [this] {
        // Waybill 57 has key 3, whose petrol row issued 30; the legs go to their last row.
        dm->clPutevki.locate(u("N_Car_List"), 57);
        dm->clRez_Car.last();
    };
    toStart();

    struct Seen {
        int editTexts = 0, journalResets = 0, legResets = 0, legScrolls = 0, fuelScrolls = 0;
    } seen;
    QObject counting; // the counters' connections end with the test, before the tables go
    QObject::connect(&issued, &QLineEdit::textChanged, &counting, [&] { ++seen.editTexts; });
    for (auto *model : {zurnal->Grid_Zurnal->datasetModel(), legs.datasetModel()}) {
        // Each model's resets and data changes count into its own counter.
        int &resets = model == legs.datasetModel() ? seen.legResets : seen.journalResets;
        QObject::connect(model, &QAbstractItemModel::modelReset, &counting, [&resets] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &counting, [&resets] { ++resets; });
    }
    QObject::connect(&dm->clRez_Car, &platform::Dataset::afterScroll, &counting, [&] { ++seen.legScrolls; });
    QObject::connect(&dm->clFuel_Benzin, &platform::Dataset::afterScroll, &counting, [&] { ++seen.fuelScrolls; });

    const auto report = [&] {
        // Counters and previews start at zero for each run.
        seen = Seen();
        previews.clear();
        run(u"itmCar1Click");
        EXPECT_EQ(previews.size(), 1);
        // Each window as it was.
        EXPECT_EQ(dm->clPutevki.fieldByName(u("N_Car_List"))->asInteger(), 57);
        EXPECT_EQ(dm->clPutevki.filter(), u("Date_Car_List>='03.03.2008'"));
        EXPECT_TRUE(dm->clPutevki.filtered());
        // The grid's row and the petrol edit must still match the journal's current row after the
        // report.
        EXPECT_EQ(zurnal->Grid_Zurnal->currentIndex().row(), dm->clPutevki.currentPosition());
        EXPECT_EQ(issued.text(), u("30"));
        EXPECT_EQ(legs.currentIndex().row(), dm->clRez_Car.currentPosition());
        // The legs still sit on key 3, the key of waybill 57.
        EXPECT_EQ(dm->clRez_Car.fieldByName(u("Poradk_N"))->asInteger(), 3);
        return seen;
    };
    const Seen few = report();
    // Six waybills, though the journal is filtered from 3 March: All records is ticked, so the
    // whole journal is walked.
    ASSERT_EQ(previews[0].numbers.size(), 6);

    // Waybills 61 to 66 double the journal to twelve.
    for (int key = 7; key <= 12; ++key)
        addWaybill(key);
    addLegs(7, 12);
    // Back to waybill 57 and the last leg, so both runs start from the same rows.
    toStart();
    const Seen many = report();
    ASSERT_EQ(previews[0].numbers.size(), 12);

    // Equal counts for six and twelve waybills show that no refresh happens per waybill.
    EXPECT_EQ(many.editTexts, few.editTexts);
    EXPECT_EQ(many.journalResets, few.journalResets);
    EXPECT_EQ(many.legResets, few.legResets);
    EXPECT_EQ(many.legScrolls, few.legScrolls);
    EXPECT_GT(many.fuelScrolls, few.fuelScrolls); // the petrol rows the template reads follow every waybill
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u("\n")).toStdString();
}

TEST_F(AnalysisTest, PeriodIncludesBothEndDatesAndNamesThemInMemPeriod)
{
    // From 2 March: waybill 55 of 1 March is out and 60 of 7 March is in.
    setPeriod(QDate(2008, 3, 2), QDate(2008, 3, 7));
    run(u"repPutListClick");
    EXPECT_EQ(previews.last().numbers, (QList<int>{56, 57, 58, 59, 60}));
    EXPECT_EQ(printed(u("memPeriod")), QStringList{u("за период с 02.03.2008 г. по 07.03.2008 г.")});
    setPeriod(QDate(2008, 3, 1), QDate(2008, 3, 7)); // the service log's dates carry no time
    run(u"itmTO1Click");
    // The services of 1 and 7 March are in, and that of 10 March is out.
    EXPECT_EQ(previews.last().numbers, (QList<int>{1, 2}));

    // First date after the last: an empty report, nothing said.
    setPeriod(QDate(2008, 3, 7), QDate(2008, 3, 1));
    // The dates are used as given, not swapped, so no waybill matches and memPeriod prints them in
    // the order set.
    run(u"itmCar1Click");
    EXPECT_TRUE(previews.last().numbers.isEmpty());
    EXPECT_TRUE(printed(u("mN_Car_List")).isEmpty());
    EXPECT_EQ(printed(u("memPeriod")), QStringList{u("за период с 07.03.2008 г. по 01.03.2008 г.")});

    // All records: also those the journal's own filter hides; the template's own text.
    dm->clPutevki.setFilter(u("Date_Car_List>='05.03.2008'"));
    analiz->chAll->click();
    run(u"itmCar1Click");
    EXPECT_EQ(previews.last().numbers.size(), 6);
    EXPECT_EQ(printed(u("mN_Car_List")).size(), 6);
    EXPECT_EQ(printed(u("memPeriod")), QStringList{u("за весь период")});
}

TEST_F(AnalysisTest, OneItemReportsKeepTheChoiceAndStopOnAnEmptyOne)
{
    // The apostrophe is doubled in the filter the preview saw, and only waybill 56 has that
    // driver.
    choose(u("О'Нил Дэвид"));
    run(u"itmDriver2Click");
    EXPECT_EQ(previews.last().filter, u("Voditel ='О''Нил Дэвид'"));
    EXPECT_EQ(previews.last().numbers, QList<int>{56});

    // Run again, the dialog closed with its button: the previous choice.
    TfrmAskAnaliz::setModalHook([](TfrmAskAnaliz &d) { d.btExit->click(); });
    // The dialog is closed without a new choice, so the driver of the last run is kept.
    run(u"itmTarif2Click");
    EXPECT_EQ(previews.last().numbers, QList<int>{56});
    // 2550,00 is 300 times the 8.5 hours from 08:00 to 16:30 of waybill 56.
    EXPECT_EQ(printed(u("mTarif_Summ_4as")), QStringList{u("2550,00")});

    // An empty choice prints nothing and says nothing.
    choose(QString());
    // An empty choice ends the run before any preview, and the loaded template stays
    // analiz_Car_tarif.fr3.
    const int before = previews.size();
    run(u"itmCar2Click");
    EXPECT_EQ(previews.size(), before);
    EXPECT_TRUE(analiz->frxReport2.fileName().endsWith(u("analiz_Car_tarif.fr3")));
}

// The client report filters by the client its box names, wherever the clients table
// has moved since the choice.
TEST_F(AnalysisTest, ClientReportReadsTheCodeOfTheChosenClient)
{
    // The second client has code 2, printed in quotes.
    choose(u("ЗАО \"Вектор\""));
    run(u"itmClient2Click");
    EXPECT_EQ(previews.last().filter, u("Kod_zakaz = '2'"));
    // Moving the clients table to its first row between runs must not change the code read for the
    // kept choice.
    dm->clFirma.first();
    TfrmAskAnaliz::setModalHook([](TfrmAskAnaliz &d) { d.btExitClick(); });
    run(u"itmClient2Click");
    EXPECT_EQ(previews.last().filter, u("Kod_zakaz = '2'"));
    // Waybills 56 and 59 are those of client 2.
    EXPECT_EQ(previews.last().numbers, (QList<int>{56, 59}));
}

namespace {

using platform::MessageButton;
using platform::testing::ScriptedUi;

// Types into a date edit as the user does, the whole date selected.
void typeDate(QDateEdit *date, const char *text)
{
    // Focus and a full selection make the typed text replace the whole date.
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, u(text));
}

// The period is typed: the analysis window's dates take typed digits and the report
// prints that period; the filter dialog's first date is taken by Enter. An impossible
// date is refused and the date stays; the dialog then stays open.
TEST_F(AnalysisTest, ThePeriodIsTyped)
{
    // The period starts as all of March 2008, and typing then narrows it.
    setPeriod(QDate(2008, 3, 1), QDate(2008, 3, 31));
    analiz->show();
    // The window is made active so focus and typed keys reach its date edits.
    QApplication::setActiveWindow(analiz.get());
    typeDate(analiz->Date_1, "02.03.2008");
    typeDate(analiz->Date_2, "07032008"); // still typed when the report runs
    run(u"repPutListClick");
    EXPECT_EQ(printed(u("memPeriod")), QStringList{u("за период с 02.03.2008 г. по 07.03.2008 г.")});
    {
        // The scripted interface answers the error message with Ok and records its text, only
        // within this block.
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        typeDate(analiz->Date_1, "31.02.2008");
        // Enter takes the typed text, which 31 February makes invalid.
        QTest::keyClick(analiz->Date_1, Qt::Key_Return);
        EXPECT_EQ(ui.texts(), QStringList{u("'31.02.2008' не является правильной датой.")});
    }
    // Refused: Date_1 keeps 2 March, both as a date and as shown text.
    EXPECT_EQ(analiz->Date_1->date(), QDate(2008, 3, 2));
    EXPECT_EQ(analiz->Date_1->text(), "02.03.2008");
    run(u"repPutListClick");
    // 56 to 60, because the kept period still applies.
    EXPECT_EQ(previews.last().numbers, (QList<int>{56, 57, 58, 59, 60}));
    EXPECT_EQ(printed(u("memPeriod")), QStringList{u("за период с 02.03.2008 г. по 07.03.2008 г.")});
    analiz->hide();

    ask->ShowPanel(ask->Panel_Period);
    TfrmAskAnaliz::setModalHook([](TfrmAskAnaliz &d) {
        // Shown and made active so the typed keys reach the dialog's date edit.
        d.show();
        QApplication::setActiveWindow(&d);
        {
            ScriptedUi ui;
            ui.press(MessageButton::Ok);
            typeDate(d.Date_1, "30.02.2026");
            QTest::keyClick(d.Date_1, Qt::Key_Return);
            EXPECT_EQ(ui.texts(), QStringList{u("'30.02.2026' не является правильной датой.")});
        }
        // The refused date leaves the dialog open on today's date.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Date_1->date(), QDate::currentDate());
        typeDate(d.Date_1, "05.03.2008");
        // A valid date with Enter accepts the dialog.
        QTest::keyClick(d.Date_1, Qt::Key_Return);
    });
    EXPECT_EQ(ask->ShowModal(), QDialog::Accepted);
    EXPECT_EQ(ask->Date_1->date(), QDate(2008, 3, 5));
}

// The period typed from the keyboard: Tab from the range choice selects the first date's
// day, where the whole date is typed; Tab takes it and selects the second date's day; a
// date typed after Shift+Tab (the year selected) is taken whole too.
TEST_F(AnalysisTest, ThePeriodIsTypedAfterTab)
{
    setPeriod(QDate(2008, 3, 1), QDate(2008, 3, 31));
    analiz->show();
    QApplication::setActiveWindow(analiz.get());
    analiz->chPreiod->setFocus();
    // Tab from the period radio button moves to the first date.
    QTest::keyClick(analiz->chPreiod, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), analiz->Date_1);
    QTest::keyClicks(analiz->Date_1, u("02.03.2008"));
    // Tab after typing takes the whole typed date and moves to the second date.
    QTest::keyClick(analiz->Date_1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), analiz->Date_2);
    // Eight digits without dots give 7 March 2008.
    QTest::keyClicks(analiz->Date_2, u("07032008"));
    QTest::keyClick(analiz->Date_2, Qt::Key_Tab);
    EXPECT_EQ(analiz->Date_1->date(), QDate(2008, 3, 2));
    EXPECT_EQ(analiz->Date_2->date(), QDate(2008, 3, 7));
    run(u"repPutListClick");
    EXPECT_EQ(printed(u("memPeriod")), QStringList{u("за период с 02.03.2008 г. по 07.03.2008 г.")});

    // Shift+Tab moves back to the second date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), analiz->Date_2);
    // A short day, a short month and a two-digit year are read as 6 March 2008.
    QTest::keyClicks(analiz->Date_2, u("6.3.08"));
    QTest::keyClick(analiz->Date_2, Qt::Key_Return);
    run(u"repPutListClick");
    EXPECT_EQ(printed(u("memPeriod")), QStringList{u("за период с 02.03.2008 г. по 06.03.2008 г.")});
}

} // namespace
