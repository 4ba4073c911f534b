// The reference books: layout, showing on the page of the mode, closing, pages, hints,
// find and the read-only grids of empty tables.
#include "tests/support/referencebooks.h"

#include "platform/widgets/finddialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

using namespace fixtures;
using platform::DataGrid;

namespace {

using SpravTest = ReferenceBooksDesk;

// Describes each grid column as "field=title", adding " [group]", " hidden", " ro", " check" and "
// …" in that order when they apply. Example: the hidden, read-only number column gives "Poradk_N=№
// п.п. hidden ro".
QStringList columnsOf(const DataGrid *grid)
{
    QStringList out;
    for (const platform::GridColumn &c : grid->gridColumns()) {
        QString s = c.field + QLatin1Char('=') + c.title;
        if (!c.group.isEmpty())
            s += QStringLiteral(" [") + c.group + QLatin1Char(']');
        if (!c.visible)
            s += QStringLiteral(" hidden");
        if (c.readOnly)
            s += QStringLiteral(" ro");
        if (c.checkBox)
            s += QStringLiteral(" check");
        if (c.editButton)
            s += QStringLiteral(" …");
        out << s;
    }
    return out;
}

TEST_F(SpravTest, PagesGridsAndTheLicenceCard)
{
    EXPECT_EQ(sprav->windowTitle(), "Справочник");
    EXPECT_EQ(sprav->size(), QSize(839, 605));
    const QStringList captions{u("Автомобили"), u("Водители"), u("Сотрудники"),
                               u("Горючее"),    u("Клиенты"),  u("Маршруты")};
    // The page buttons' texts differ from the tab captions: some start with a space.
    const QStringList buttons{u(" Автомобили"), u("Водители"), u(" Сотрудники"),
                              u("Горючее"),     u(" Клиенты"), u(" Маршруты")};
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(sprav->PageControl->tabText(p), captions[p]);
        EXPECT_EQ(sprav->PageControl->widget(p), sprav->sheets()[p]);
        EXPECT_EQ(sprav->pageButtons()[p]->text(), buttons[p]);
        EXPECT_EQ(sprav->grids()[p]->accessibleName(), captions[p]);
        // Before ShowModal no grid is read-only. EmptyTablesShowReadOnlyGrids shows that showing
        // the books with empty tables changes this.
        EXPECT_FALSE(sprav->grids()[p]->isReadOnly());
    }
    EXPECT_EQ(sprav->btCloseForm->text(), " Выход");
    EXPECT_EQ(sprav->btCloseForm->toolTip(), "Закрыть форму");
    EXPECT_EQ(sprav->btAdd->toolTip(), "Добавить запись.");
    EXPECT_EQ(sprav->btDel->toolTip(), "Удалить запись.");

    const QString petrol = u(" [Бензиновое/ДТ оборудование]");
    const QString gas = u(" [Газовое оборудовнаие]");
    EXPECT_EQ(columnsOf(sprav->Grid_Avto),
              (QStringList{u("Poradk_N=№ п.п. hidden ro"), u("Gos_N=Гос. номер"), u("Marka_car=Марка автомобиля"),
                           u("date_izgot=Дата выпуска"), u("N_avto_v_garaze=Гаражный №"),
                           u("Emkost_Baka=Емкость бака") + petrol, u("Norma_rasx=Норма л/100км.") + petrol,
                           u("Flag_Gaz=Учет газа check"), u("Marka_Gaz=Марка газа") + gas + u(" ro …"),
                           u("Emkost_Ballon=Емкость баллонов") + gas, u("Norma_rasx_Gaz=Норма л/100км.") + gas}));
    EXPECT_EQ(columnsOf(sprav->Grid_Driver),
              (QStringList{u("Poradk_N=№ п.п. hidden ro"), u("Voditel=ФИО водителя"), u("Klass=Класс"),
                           u("N_Tabel=Табельный номер"), u("N_udostov=Водительское удостоверение №")}));
    EXPECT_EQ(columnsOf(sprav->Grid_Dispet), (QStringList{u("Sotrudnik=ФИО диспетчера"), u("Dolzhnost=Должность")}));
    EXPECT_EQ(columnsOf(sprav->Grid_Fuel), (QStringList{u("Marka_Fuel=Марка горючего"), u("Kod_Fuel=Код горючего")}));
    EXPECT_EQ(columnsOf(sprav->Grid_Firma), (QStringList{u("kod_zakaz=№ п.п."), u("Name_firma=Наименование"),
                                                         u("Adres=Адрес"), u("Phone=Телефон")}));
    EXPECT_EQ(columnsOf(sprav->Grid_Map),
              (QStringList{u("Map_N=№ п.п. ro"), u("Punkt_map=Наименование места отправления (назначения)")}));
    // The header's accessible text joins the group and the title with ": ". Column 10 is the gas
    // norm, the last column listed for the car grid.
    EXPECT_EQ(sprav->Grid_Avto->datasetModel()->headerData(10, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
              "Газовое оборудовнаие: Норма л/100км.");

    // The licence card of the current car, each control announced by its label.
    EXPECT_EQ(sprav->gbKarta->title(), "Дополнительные сведения о:");
    QStringList items;
    for (int i = 0; i < sprav->cbVidL_kart->count(); ++i)
        items << sprav->cbVidL_kart->itemText(i);
    EXPECT_EQ(items, (QStringList{u("СТАНДАРТНАЯ"), u("ОГРАНИЧЕННАЯ"), u("НЕТ")}));
    QStringList labels;
    // For each of the four card controls in turn, the labels whose buddy it is are collected. The
    // expected list therefore follows the controls' order.
    for (QWidget *w : {static_cast<QWidget *>(sprav->cbVidL_kart), static_cast<QWidget *>(sprav->edReg_N_kart),
                       static_cast<QWidget *>(sprav->edSer_Kart), static_cast<QWidget *>(sprav->edN_Kart)})
        for (QLabel *l : sprav->gbKarta->findChildren<QLabel *>())
            if (l->buddy() == w)
                labels << l->text();
    EXPECT_EQ(labels, (QStringList{u("Вид лицензионной карты"), u("Рег. номер лицензионной карты"),
                                   u("Серия карты"), u("Номер карты")}));
    // The new car becomes the current row. The card's controls are bound to it, so values posted
    // on the dataset appear in them.
    addCar({.number = "А123ВС"});
    dm->clCars.edit();
    dm->clCars.fieldByName(QStringLiteral("L_karta"))->setAsString(u("НЕТ"));
    dm->clCars.fieldByName(QStringLiteral("N_L_karta"))->setAsString(u("77"));
    dm->clCars.post();
    EXPECT_EQ(sprav->cbVidL_kart->currentText(), "НЕТ");
    EXPECT_EQ(sprav->edN_Kart->text(), "77");
}

// The page of each mode; above 26 the page active last.
TEST_F(SpravTest, EachModeOpensOnItsPage)
{
    // The listed modes sample the page bounds: 5 and 6 split pages 0 and 1, 8 and 9 pages 1 and 2,
    // 14 and 15 pages 2 and 3, 17 and 18 pages 3 and 4, 20 and 21 pages 4 and 5.
    const struct {
        int mode;
        int page;
    } cases[] = {{0, 0},  {1, 0},  {5, 0},  {6, 1},  {8, 1},  {9, 2},  {12, 2}, {14, 2},
                 {15, 3}, {17, 3}, {18, 4}, {20, 4}, {21, 5}, {24, 5}, {26, 5}};
    for (const auto &c : cases) {
        sprav->setPickMode(c.mode);
        int page = -1;
        drive([&] { sprav->ShowModal(); }, [&] { page = sprav->PageControl->currentIndex(); });
        EXPECT_EQ(page, c.page) << "mode " << c.mode;
        // Closing the books resets the mode to 0, so each case starts from browse mode.
        EXPECT_EQ(sprav->PickMode(), 0);
    }
    sprav->setPickMode(9);
    drive([&] { sprav->ShowModal(); });
    // Mode 9 left page 2 active. Mode 27 is past the table and keeps that page instead of choosing
    // one.
    sprav->setPickMode(27);
    int page = -1;
    drive([&] { sprav->ShowModal(); }, [&] { page = sprav->PageControl->currentIndex(); });
    EXPECT_EQ(page, 2);
    EXPECT_EQ(sprav->PickMode(), 0);
}

// Opened from the journal's button and menu: the journal hides and comes back; the books
// close in browse mode whatever mode was left; a double click does not close them.
TEST_F(SpravTest, TheJournalOpensTheBooksAndShowsItselfWhenTheyClose)
{
    zurnal->show();
    // Both the toolbar button and the menu entry must act the same, so each runs the same checks.
    for (const std::function<void()> &open : {std::function<void()>([&] { zurnal->btSpravo4n->click(); }),
                                              std::function<void()>([&] { zurnal->mnuSpravo4n->trigger(); })}) {
        bool journalShown = true;
        drive(open, [&] {
            journalShown = zurnal->isVisible();
            EXPECT_EQ(sprav->PickMode(), 0);
            EXPECT_EQ(sprav->PageControl->currentIndex(), 0);
            // A double click on the places grid, even with an invalid index, leaves the books open
            // in browse mode.
            emit sprav->Grid_Map->doubleClicked(QModelIndex());
            EXPECT_TRUE(sprav->isVisible());
        });
        // The journal was hidden while the books were open.
        EXPECT_FALSE(journalShown);
        EXPECT_TRUE(zurnal->isVisible());
    }
}

// A mode that hands nothing over shows no window when the books close.
TEST_F(SpravTest, AModeWithoutAHandOverShowsNoWindow)
{
    addCar({.number = "А123ВС"});
    zurnal->hide();
    // Mode 4 falls on the cars page. After closing, neither the journal nor page is shown, and the
    // mode is back to 0.
    drive([&] { sprav->pick(4); });
    EXPECT_FALSE(zurnal->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(sprav->PickMode(), 0);
}

// Empty cars, drivers, clients and places are not typed into; the employees and fuel
// grids stay editable. A table with rows is edited.
TEST_F(SpravTest, EmptyTablesShowReadOnlyGrids)
{
    // One driver, so only the driver grid has rows. Cars, clients and places are empty and become
    // read-only, while the empty employees and fuel grids stay editable.
    addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов")}});
    drive([&] { sprav->ShowModal(); },
          [&] {
              EXPECT_TRUE(sprav->Grid_Avto->isReadOnly());
              // The licence card follows the car grid and is locked while there are no cars.
              EXPECT_TRUE(sprav->cbVidL_kart->isFieldReadOnly());
              for (platform::DBEdit *e : {sprav->edReg_N_kart, sprav->edSer_Kart, sprav->edN_Kart})
                  EXPECT_TRUE(e->isReadOnly());
              EXPECT_FALSE(sprav->Grid_Driver->isReadOnly());
              EXPECT_FALSE(sprav->Grid_Dispet->isReadOnly());
              EXPECT_FALSE(sprav->Grid_Fuel->isReadOnly());
              EXPECT_TRUE(sprav->Grid_Firma->isReadOnly());
              EXPECT_TRUE(sprav->Grid_Map->isReadOnly());
          });
    // Read-only is decided at each showing. Once a car exists, the next showing makes both the car
    // grid and the card editable.
    addCar({.number = "А123ВС"});
    drive([&] { sprav->ShowModal(); },
          [&] {
              EXPECT_FALSE(sprav->Grid_Avto->isReadOnly());
              EXPECT_FALSE(sprav->edN_Kart->isReadOnly());
          });
}

// Each page button shows its page: the find box empties and the page's button has the
// focus; hovering gives the add, delete and find controls the hints of the page.
TEST_F(SpravTest, PageButtonsHintsAndFind)
{
    QStringList found;
    // The hook runs for each find dialog opened. It checks that the search covers all columns and
    // records the text searched for.
    platform::FindDialog::setHook([&](platform::FindDialog &d) {
        EXPECT_TRUE(d.allColumns());
        found << d.text();
    });
    drive([&] { sprav->ShowModal(); },
          [&] {
              sprav->Find_A->setText(u("Мос"));
              sprav->btMap->click();
              // Switching page clears the find text and moves focus to the button of the new page.
              EXPECT_EQ(sprav->PageControl->currentIndex(), TSprav::PagePlaces);
              EXPECT_EQ(sprav->Find_A->text(), "");
              EXPECT_EQ(sprav->focusWidget(), sprav->btMap);
              // The hints change per page only on hover. An Enter event is sent to each control so
              // they take the places page's texts.
              QEvent enter(QEvent::Enter);
              for (QWidget *w : {static_cast<QWidget *>(sprav->btAdd), static_cast<QWidget *>(sprav->btDel),
                                 static_cast<QWidget *>(sprav->Find_A), static_cast<QWidget *>(sprav->btFind_A)})
                  QApplication::sendEvent(w, &enter);
              EXPECT_EQ(sprav->btAdd->toolTip(), "Добавить запись о пункте отправления/назначения.");
              EXPECT_EQ(sprav->btDel->toolTip(), "Удалить запись о пункте отправления/назначения?");
              EXPECT_EQ(sprav->Find_A->toolTip(),
                        "Введите в это поле первые буквы наименования искомого пункта отправления/назначения.");
              EXPECT_EQ(sprav->btFind_A->toolTip(), "Поиск информации о пункте отправления/назначения.");
              // The accessible description mirrors the hint, so a screen reader hears the same
              // question.
              EXPECT_EQ(sprav->btDel->accessibleDescription(), sprav->btDel->toolTip());

              // With the find box empty no dialog opens. This is why found records only two
              // searches.
              sprav->btFind_A->click(); // nothing to find
              sprav->Find_A->setText(u("Мос"));
              sprav->btFind_A->click();
              sprav->btDriver->click();
              EXPECT_EQ(sprav->btDel->toolTip(), "Удалить запись о водителе?");
              sprav->Find_A->setText(u("Ив"));
              // Return in the find box searches like the button: the second entry in found, "Ив".
              emit sprav->Find_A->returnPressed();
          });
    // The hook is cleared so it does not run in later tests.
    platform::FindDialog::setHook({});
    EXPECT_EQ(found, (QStringList{u("Мос"), u("Ив")}));
}

} // namespace
