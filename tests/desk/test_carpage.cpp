// The waybill page: its controls and their fields, showing, the one-day or period layout,
// the pick buttons, closing.
#include "tests/support/waybilldesk.h"

#include "data/settings.h"
#include "desk/referencepicker.h"
#include "platform/richtext/richview.h"
#include "platform/skin/skindata.h"
#include "platform/skin/testing/scriptedui.h"

#include <QAccessible>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {

using fixtures::u;
using platform::MessageButton;
using platform::testing::ScriptedUi;

// Adds nothing to the waybill desk fixture: each test below uses its page, data module, journal
// and helpers as they are.
class CarPageTest : public fixtures::WaybillDesk {};

// Returns an empty string when Qt gives the widget no accessible interface, so a control that
// cannot be announced fails the caption checks instead of crashing them.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

// The data source and field a data-aware control edits.
std::pair<const platform::Dataset *, QString> boundTo(QWidget *w)
{
    // Tries each data-aware control kind in turn, and the first cast that matches decides. A grid
    // is bound to a dataset only, so its field name comes back empty. Any other widget, or a
    // control with no field, yields a null dataset and an empty name, and the comparison with its
    // binding then fails.
    const platform::Field *f = nullptr;
    if (auto *e = qobject_cast<platform::DBEdit *>(w))
        f = e->field();
    else if (auto *c = qobject_cast<platform::DBLookupCombo *>(w))
        f = c->field();
    else if (auto *x = qobject_cast<platform::DBCheckBox *>(w))
        f = x->field();
    else if (auto *d = qobject_cast<platform::DBDateEdit *>(w))
        f = d->field();
    else if (auto *m = qobject_cast<platform::DBMemo *>(w))
        f = m->field();
    else if (auto *g = qobject_cast<platform::DataGrid *>(w))
        return {g->dataset(), QString()};
    // The cast gives both branches one pair type: without it the second branch would deduce
    // std::pair<std::nullptr_t, QString>, and the conditional would not compile.
    return f ? std::pair{static_cast<const platform::Dataset *>(f->dataset()), f->fieldName()}
             : std::pair{static_cast<const platform::Dataset *>(nullptr), QString()};
}

// Checks the window itself (title, no close button, not modal), then walks the page's binding
// table: each control named there must exist, edit the listed table and field, and be announced by
// its caption.
TEST_F(CarPageTest, EveryControlOfTheLayoutEditsItsFieldAndIsAnnouncedByItsCaption)
{
    EXPECT_EQ(CarPage, page.get());
    EXPECT_EQ(page->windowTitle(), "Оформление путевого листа");
    EXPECT_FALSE(page->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(page->isModal());

    QStringList captions;
    // b.source is a pointer to a member of the data module, so dm.get()->*b.source reaches the
    // very object the control should use.
    for (const desk::PageBinding &b : TCarPage::Bindings()) {
        SCOPED_TRACE(b.control);
        auto *w = page->findChild<QWidget *>(QLatin1String(b.control));
        ASSERT_NE(w, nullptr);
        const auto [table, field] = boundTo(w);
        EXPECT_EQ(table, (dm.get()->*b.source).dataset());
        // A binding with no field is a grid binding, and boundTo reports a grid's field as an
        // empty string.
        EXPECT_EQ(field, b.field ? QLatin1String(b.field) : QString());
        EXPECT_EQ(accessibleName(w), u(b.caption));
        captions << u(b.caption);
    }
    captions.removeDuplicates();
    // Equal counts after removing duplicates mean that no two bindings share a caption.
    EXPECT_EQ(captions.size(), qsizetype(TCarPage::Bindings().size())); // each caption names one control

    // The lookup combos must also draw their drop-down lists from the listed source, keyed and
    // shown by the listed fields.
    for (const desk::PageList &l : TCarPage::Lists()) {
        SCOPED_TRACE(l.control);
        auto *c = page->findChild<platform::DBLookupCombo *>(QLatin1String(l.control));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->listSource(), &(dm.get()->*l.source));
        EXPECT_EQ(c->keyField(), QLatin1String(l.keyField));
        EXPECT_EQ(c->listField(), QLatin1String(l.shownField));
    }
    // The car and the employees drop down two titled columns.
    for (platform::DBLookupCombo *c : {page->Gos_N_Combo, page->Mexanik_Combo}) {
        // Column 1 is the second column of the drop-down list; the size check keeps the index in
        // range.
        const QList<platform::ModelColumn> &cols = c->listModel()->columns();
        ASSERT_GE(cols.size(), 2);
        EXPECT_EQ(cols[1].title, c == page->Gos_N_Combo ? u("Марка авто") : u("Должность"));
    }

    // Picture-only buttons are announced by their hints.
    const std::pair<QToolButton *, const char *> buttons[] = {
        {page->btFind_Avto, "Поиск гос. номера автомобиля в базе данных"},
        {page->btFind_Voditel, "Поиск ФИО водителя в базе данных"},
        {page->btFind_Dispet, "Поиск ФИО диспетчера в базе данных"},
        {page->btFind_Mexan, "Поиск ФИО механика в базе данных"},
        {page->btTaksir, "Поиск ФИО таксировщика в базе данных"},
        {page->btFind_Fuel, "Поиск марки бензина в базе данных"},
        {page->btFind_Client, "Поиск названия организации в базе данных"},
        {page->btAdd_Z, "Добавить задание водителю"},
        {page->btDel_Z, "Удалить задание водителю"},
        {page->btKanistra, "Калькулятор поправок к расходу топлива"},
        {page->bsSkinSpeedButton9, "Закрыть редактор путевого листа"},
    };
    // A button is checked twice, by its tooltip and by what accessibility announces.
    for (const auto &[button, hint] : buttons) {
        EXPECT_EQ(button->toolTip(), u(hint));
        EXPECT_EQ(accessibleName(button), u(hint));
    }

    // The sheets in their order; the fuel sheet is the third.
    ASSERT_EQ(page->PageControl1->count(), 4);
    const char *sheets[] = {"При выезде из гаража", "Задание водителю", "Расход топлива", "При возвращении в гараж"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page->PageControl1->tabText(i), u(sheets[i]));
    // Index 2 is the third tab, so this also pins the fuel sheet's place in the tab order.
    EXPECT_EQ(page->PageControl1->widget(2), page->Sheet_RasxTopl);

    // The tasks grid: the columns of the tasks, the distance summed below.
    const QList<platform::GridColumn> &cols = page->Grid_Zadanie->gridColumns();
    // Joining field and title as "field=title" makes one list comparison check fields, titles and
    // their order. The hidden Poradk_N column has an empty title.
    QStringList titles;
    for (const platform::GridColumn &c : cols)
        titles << c.field + u("=") + c.title;
    EXPECT_EQ(titles, (QStringList{u("Poradk_N="), u("Key_Rez=№ п.п."), u("Time_ubit_Look=Время убытия на маршрут"),
                                   u("Mesto_otprav=Место отправления (начало маршрута)"),
                                   u("Time_prib_Look=Время прибытия с маршрута"),
                                   u("Mesto_Nazna4=Место назначения (конец маршрута)"), u("Rasstoyanie=Расст.")}));
    // cols[0] is Poradk_N and cols[6] is Rasstoyanie, matching the order checked above.
    EXPECT_FALSE(cols[0].visible);
    EXPECT_EQ(cols[6].footer, platform::FooterKind::Sum);

    EXPECT_EQ(page->btCalcOstFuel->text(), "Остаток топлива");
    EXPECT_EQ(page->btPrint->text(), "Печать путевки");
    EXPECT_EQ(page->bsSkinButton4->text(), "Печать расчетов");
    EXPECT_EQ(page->Flag_vozvrat->toolTip(), "Не печатать время возврата автомобиля в гараж в путевом листе");
    // Both warning labels start hidden on a freshly built page.
    EXPECT_FALSE(page->ErrPereliv->isVisibleTo(page.get()));
    EXPECT_FALSE(page->Ozidaem_pokaz_spidom->isVisibleTo(page.get()));
}

TEST_F(CarPageTest, ShowingLaysThePageOutForTheWaybill)
{
    // A petrol car and a gas car of kind СПГ. Waybill 1 is a period waybill with tariff kind 2, no
    // lunch and the return time marked not to print. Waybill 2 is a gas car's one-day waybill with
    // lunch.
    addCar({.number = "А123ВС"});
    addCar({.number = "Г001АЗ", .gas = true, .gasKind = "СПГ", .gasNorm = 12, .cylinders = 100});
    addWaybill(1, 10, "А123ВС", {{"Period", 1}, {"Vid_Tarifa", 2}, {"Flag_supper", false}, {"Flag_vozvrat", true}});
    addWaybill(2, 11, "Г001АЗ", {{"Flag_supper", true}});

    gotoWaybill(1);
    // Leaves an explanation paragraph and the fourth sheet current, so the checks below can see
    // opening clear the explanation and return to the first sheet.
    page->RichView->content().addParagraph(u("старое пояснение"), 0);
    page->PageControl1->setCurrentIndex(3);
    openCurrent();
    EXPECT_TRUE(page->Period_Yes->isChecked());
    EXPECT_FALSE(page->Panel_Obed->isVisibleTo(page.get()));
    EXPECT_TRUE(page->Panel_4asov->isVisibleTo(page.get()));
    EXPECT_TRUE(page->DatTim_vozvr->isVisibleTo(page.get()));
    EXPECT_FALSE(page->TimeVozvrat->isVisibleTo(page.get())); // not printed
    // Vid_Tarifa 2 shows as the tariff by distance.
    EXPECT_TRUE(page->chTarif_km->isChecked());
    EXPECT_TRUE(page->panel_GAZ->isHidden());
    EXPECT_TRUE(page->Panel_Ostatok_GAZ->isHidden());
    EXPECT_TRUE(page->RichView->content().isEmpty());
    EXPECT_EQ(page->PageControl1->currentIndex(), 0);
    EXPECT_FALSE(zurnal->isVisible());
    // The period panel: half the width the filling panel had, and 176.
    const int width = page->Panel_Period->width();
    // Only the lower bound is checked here; the exact width is computed in the next test.
    EXPECT_GT(width, 176);
    EXPECT_EQ(dm->clPutevki.state(), platform::DatasetState::Browse); // the period written and posted
    EXPECT_EQ(waybill("Period"), 1);

    // The user makes it a one-day waybill.
    page->Period_No->click();
    // Clicking the switch writes Period to the waybill at once.
    EXPECT_EQ(waybill("Period"), 0);
    EXPECT_TRUE(page->Panel_Obed->isVisibleTo(page.get()));
    EXPECT_FALSE(page->Panel_4asov->isVisibleTo(page.get()));
    EXPECT_FALSE(page->DatTim_vozvr->isVisibleTo(page.get()));
    // Flag_supper was false on this waybill, so the lunch times stay disabled until the box is
    // ticked.
    EXPECT_FALSE(page->Begin_supper->isEnabled()); // no lunch on this waybill
    page->Flag_supper->click();
    EXPECT_TRUE(page->Begin_supper->isEnabled());
    EXPECT_TRUE(page->End_supper->isEnabled());
    EXPECT_EQ(waybill("Flag_supper"), true);
    // The flag was set, so this click unticks it and the return time shows again.
    page->Flag_vozvrat->click();
    EXPECT_TRUE(page->TimeVozvrat->isVisibleTo(page.get()));

    // The gas car's waybill: the gas panels with the gas kind.
    page->hide();
    gotoWaybill(2);
    page->show();
    EXPECT_TRUE(page->Period_No->isChecked());
    EXPECT_TRUE(page->chTarif_No->isChecked());
    EXPECT_FALSE(page->panel_GAZ->isHidden());
    EXPECT_FALSE(page->Panel_Ostatok_GAZ->isHidden()); // on the return sheet
    EXPECT_EQ(page->lbMarka_Gaza->text(), "СПГ");
    EXPECT_TRUE(page->Begin_supper->isEnabled());

    // Showing a visible page again does not lay it out again.
    page->PageControl1->setCurrentIndex(1);
    // The page is already visible, so the tab chosen just before must survive.
    page->show();
    EXPECT_EQ(page->PageControl1->currentIndex(), 1);
}

TEST_F(CarPageTest, ThePeriodPanelTakesHalfTheFillingWidthAnd176RoundedToEven)
{
    addWaybill(1, 10, "А123ВС");
    gotoWaybill(1);
    // Lays the page out as one-day first, so the lunch panel is present when the width is
    // measured.
    page->Period_No->setChecked(true);
    page->Period();
    // The width the lunch panel has before the period panel changes decides.
    page->Panel_Period->setFixedWidth(190);
    // Activating the layout after fixing the period panel at 190 gives the lunch panel its settled
    // width before it is read.
    page->Panel_Middle->layout()->activate();
    const int before = page->Panel_Obed->width();
    page->Period();
    // std::nearbyint uses the default rounding mode, to nearest with ties to even: a lunch panel
    // of 301 gives 150.5 + 176 = 326.5, which becomes 326.
    EXPECT_EQ(page->Panel_Period->width(), int(std::nearbyint(before / 2.0 + 176)));
}

// The page keeps one size whatever it shows: a one-day or a period waybill, a tariff with
// its fields, a gas car's panels, the expected reading.
TEST_F(CarPageTest, ThePageKeepsItsSizeWhateverItShows)
{
    addCar({.number = "Г001АЗ", .gas = true, .gasKind = "СПГ", .gasNorm = 12, .cylinders = 100});
    addWaybill(1, 10, "А123ВС");
    addWaybill(2, 11, "Г001АЗ", {{"Period", 1}});
    // A 40 km task on waybill 2 gives the gas waybill a distance, so its expected speedometer
    // reading appears.
    fixtures::addRow(dm->clRez_Car, {{"Poradk_N", 2}, {"Key_Rez", 1}, {"Rasstoyanie", 40}});
    gotoWaybill(1);
    openCurrent();
    QApplication::processEvents();
    // The size is read after pending events are processed, so any layout still queued has already
    // been applied.
    const QSize size = page->size();
    EXPECT_GE(size.width(), 806);
    EXPECT_GE(size.height(), 543);
    // Each step changes which panels show. After each one the events are processed and the size
    // must equal the first one.
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"period", [&] { page->Period_Yes->click(); }},
        {"one day", [&] { page->Period_No->click(); }},
        {"period again", [&] { page->Period_Yes->click(); }},
        {"tariff by the hour", [&] { page->chTarif_4as->click(); }},
        {"tariff by distance", [&] { page->chTarif_km->click(); }},
        {"return sheet", [&] { page->PageControl1->setCurrentWidget(page->Sheet_Vozvrat); }},
        {"gas car", [&] {
             page->hide();
             gotoWaybill(2);
             page->show();
             page->PageControl1->setCurrentWidget(page->Sheet_Vozvrat);
         }},
        {"no tariff", [&] { page->chTarif_No->click(); }},
    };
    for (const auto &[name, step] : steps) {
        step();
        QApplication::processEvents();
        EXPECT_EQ(page->size(), size) << name;
    }
    EXPECT_FALSE(page->Ozidaem_pokaz_spidom->isHidden()); // the gas waybill's tasks give a distance
    EXPECT_FALSE(page->Panel_Ostatok_GAZ->isHidden());
}

// Records the pick modes asked; the car pick also chooses a car, as the books do.
class FakePicker : public desk::ReferencePicker {
public:
    explicit FakePicker(TCarPage *page) : m_page(page) {}
    // The receiver is ignored: the fake only records modes and sets the car.
    void setPickReceiver(int, Receiver) override {}
    void pick(int mode) override
    {
        modes << mode;
        // A car pick fills the car combo, so the page's car choice has a car to act on.
        if (mode == PickCar)
            m_page->Gos_N_Combo->setText(u("А123ВС"));
    }
    QList<int> modes;

private:
    TCarPage *m_page;
};

TEST_F(CarPageTest, PickButtonsHandTheirModeToTheReferenceBooks)
{
    addCar({.number = "А123ВС"});
    // A waybill with no car, so a petrol row can only come from the car pick below.
    addWaybill(1, 10, "");
    gotoWaybill(1);
    openCurrent();

    // No reference books yet: the buttons do nothing.
    for (QToolButton *b : {page->btFind_Avto, page->btFind_Voditel, page->btFind_Fuel})
        b->click();
    EXPECT_TRUE(dm->clFuel_Benzin.isEmpty());

    FakePicker picker(page.get());
    page->setReferencePicker(&picker);
    for (QToolButton *b : {page->btFind_Voditel, page->btFind_Dispet, page->btFind_Mexan, page->btTaksir,
                           page->btFind_Fuel, page->btFind_Client})
        b->click();
    // One mode for each button, in the order clicked: driver 6, dispatcher 9, mechanic 12, taksir
    // 14, fuel 15, client 18.
    EXPECT_EQ(picker.modes, (QList<int>{6, 9, 12, 14, 15, 18}));

    // The car pick runs the car choice afterwards: the waybill gets its petrol row.
    page->btFind_Avto->click();
    EXPECT_EQ(picker.modes.last(), 1);
    EXPECT_EQ(waybill("Gos_N"), "А123ВС");
    EXPECT_EQ(fuelRows(dm->clFuel_Benzin, 1), 1);
    // Clears the page's pointer to the stack picker before the picker goes out of scope.
    page->setReferencePicker(nullptr);
}

TEST_F(CarPageTest, ClosingKeepsTheTimesWritesTheFiveTablesAndShowsTheJournal)
{
    addWaybill(1, 10, "А123ВС");
    gotoWaybill(1);
    {
        // Times as new waybills get them.
        dm->clPutevki.edit();
        // Editing and posting around the call stores the default times on the row, as a new
        // waybill would get them.
        FillDefaultTimes();
        dm->clPutevki.post();
    }
    openCurrent();
    const QDateTime before = QFileInfo(base(u("List_Cars.cds"))).lastModified();
    // With the settings file removed, everything found in it afterwards was written by closing.
    QFile::remove(platform::settingsFilePath());

    // Unchanged times: only the lunch switch is written.
    page->bsSkinSpeedButton9->click();
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(zurnal->isVisible());
    platform::IniFile settings = ini();
    // The lunch switch is written as "0" because the lunch box is unticked. The start and end
    // times are absent in both sections because they did not change.
    EXPECT_EQ(settings.readString(u("Обед"), u("Учесть обед"), u("-")), "0");
    for (const char *section : {"Режим работы", "Обед"})
        for (const char *key : {"Начало", "Конец"})
            EXPECT_FALSE(settings.valueExists(u(section), u(key))) << section << key;
    // All five table files must have been rewritten on close, so none may be older than the time
    // taken before.
    for (const char *file : {"List_Cars.cds", "Rez_Work_Car.cds", "LinkTable.cds", "Fuel_Benzin.cds", "Fuel_Gaz.cds"})
        EXPECT_GE(QFileInfo(base(u(file))).lastModified(), before) << file;
    EXPECT_EQ(platform::readTableFile(base(u("List_Cars.cds"))).rows.size(), 1u);

    // Changed times are kept for the next waybill; the window manager's close does the same.
    zurnal->Edit_PLExecute();
    page->TimeViezd->setText(u("08:30"));
    page->End_supper->setText(u("13:30"));
    page->Flag_supper->click();
    page->close();
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(settings.readString(u("Режим работы"), u("Начало"), u("-")), "08:30");
    EXPECT_EQ(settings.readString(u("Обед"), u("Конец"), u("-")), "13:30");
    // Only changed times are kept: the end of work was not edited, so it stays absent.
    EXPECT_FALSE(settings.valueExists(u("Режим работы"), u("Конец")));
    EXPECT_EQ(settings.readString(u("Обед"), u("Учесть обед"), u("-")), "1");
    const platform::TablePacket journal = platform::readTableFile(base(u("List_Cars.cds")));
    // Column 11 of the journal file holds the departure time, so the edit reached the disk as
    // well.
    EXPECT_EQ(journal.rows[0][11].toString(), "08:30"); // Time_Viezda
}

TEST_F(CarPageTest, AFailedWriteKeepsThePageOpen)
{
    addWaybill(1, 10, "А123ВС");
    gotoWaybill(1);
    openCurrent();
    // A folder in the way of the petrol file.
    ASSERT_TRUE(QFile::remove(base(u("Fuel_Benzin.cds"))));
    ASSERT_TRUE(QDir().mkpath(base(u("Fuel_Benzin.cds"))));
    ScriptedUi ui;
    // Answers the error message with Ok so the click returns.
    ui.press(MessageButton::Ok);
    page->bsSkinSpeedButton9->click();
    EXPECT_EQ(ui.last().source, platform::MessageSource::AppError);
    // After the failed write the page stays visible and the journal stays hidden.
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(zurnal->isVisible());
}

TEST_F(CarPageTest, TheTasksGridTakesTheColoursOfTheScheme)
{
    platform::SkinColors colors = platform::SkinData::builtinColors();
    // Before any skin file is loaded, the grid's base colour is the built-in window colour.
    EXPECT_EQ(page->Grid_Zadanie->palette().color(QPalette::Base), colors.window);
    QDir().mkpath(dir.filePath(u("Skins/Pine")));
    QFile f(dir.filePath(u("Skins/Pine/skin.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A minimal skin. Loading it must repaint the grid: the window colour becomes its Base and the
    // button face its Button.
    f.write("[Window]\nColor=#d8e4d0\nText=#10200a\n[Button]\nFace=#a8c098\nText=#0a1a04\n[Highlight]\nColor=#4a7a30\n"
            "Text=#ffffff\n[Edit]\nBase=#f4f8f0\nAlternateBase=#e4ecdc\n[Title]\nColor=#2a4a1a\nText=#f0f8e8\n");
    f.close();
    ASSERT_TRUE(dm->bsSkinData1.loadFromFile(f.fileName()));
    EXPECT_EQ(page->Grid_Zadanie->palette().color(QPalette::Base), QColor(u("#d8e4d0")));
    EXPECT_EQ(page->Grid_Zadanie->palette().color(QPalette::Button), QColor(u("#a8c098")));
    // Applying a default SkinData restores the built-in colours for the next tests.
    platform::SkinData().apply(); // the built-in colours again for the next tests
}

} // namespace
