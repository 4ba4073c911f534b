// The reference books' editing: adding and deleting through the numbered record helper,
// the places' key violations and their count, the keys of the grids and the card, the
// gas columns of the cars.
#include "tests/support/referencebooks.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace fixtures;
using platform::DataGrid;
using platform::DatasetState;
using platform::MessageButton;
using platform::testing::ModalDriverScope;
using platform::testing::ScriptedUi;

namespace {

class SpravEdit : public ReferenceBooksDesk {
protected:
    static QLineEdit *editorOf(DataGrid *grid)
    {
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Types into the cell of the current row as the user does.
    static void typeCell(DataGrid *grid, const char *field, const QString &text)
    {
        grid->setCurrentColumn(grid->columnOfField(u(field)));
        if (!editorOf(grid))
            grid->edit(grid->currentIndex()); // a key typed opens it
        QLineEdit *e = editorOf(grid);
        ASSERT_NE(e, nullptr) << field;
        e->selectAll();
        e->insert(text);
    }
    static void press(DataGrid *grid, Qt::Key key)
    {
        QWidget *target = editorOf(grid) ? static_cast<QWidget *>(editorOf(grid)) : static_cast<QWidget *>(grid);
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    }

    QStringList places()
    {
        QStringList out;
        for (const platform::Row &r : dm->clMap.toPacket().rows)
            out << r[0].toString() + QLatin1Char(':') + r[1].toString();
        return out;
    }
};

// Each page asks its own question; Cancel keeps the row, OK deletes it; deleting the
// last car, driver, client or place makes its grid read-only.
TEST_F(SpravEdit, DeletingAsksThePagesQuestion)
{
    addCar({.number = "А123ВС"});
    addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов")}});
    addRow(dm->clDispet4er, {{"Sotrudnik", u("Петров")}});
    addRow(dm->clFuel, {{"Marka_Fuel", u("АИ-92")}});
    addRow(dm->clFirma, {{"kod_zakaz", 1}, {"Name_firma", u("Заря")}});
    addPlace(1, "Гараж");
    const QStringList questions{u("Удалить запись об автомобиле?"), u("Удалить запись о водителе?"),
                                u("Удалить запись о дисптечере?"),  u("Удалить запись о горючем?"),
                                u("Удалить запись об организации?"), u("Удалить запись о маршруте?")};
    for (int p = 0; p < 6; ++p) {
        platform::Dataset &table = *sprav->grids()[p]->dataset();
        onPage(p, [&] {
            ScriptedUi ui;
            ui.press(MessageButton::Cancel).press(MessageButton::Ok);
            sprav->btDel->click();
            EXPECT_EQ(table.recordCount(), 1);
            sprav->btDel->click();
            EXPECT_TRUE(table.isEmpty());
            EXPECT_EQ(ui.texts(), QStringList({questions[p], questions[p]}));
            EXPECT_EQ(ui.last().caption, "Внимание!");
            sprav->btDel->click(); // nothing left: no question
            const bool staysEditable = p == TSprav::PageEmployees || p == TSprav::PageFuel;
            EXPECT_EQ(sprav->grids()[p]->isReadOnly(), !staysEditable) << p;
            EXPECT_EQ(sprav->focusWidget(), sprav->grids()[p]);
        });
    }
    EXPECT_TRUE(sprav->edN_Kart->isReadOnly());
}

// Deleting the last car and adding one again: the grid and the card editable again, the
// new car numbered, without gas and with its three gas cells silver and read-only, waiting
// in insert state for its values.
TEST_F(SpravEdit, ANewCarHasNoGasAndSilverGasCells)
{
    addCar({.number = "А123ВС"});
    onPage(TSprav::PageCars, [&] {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        sprav->btDel->click();
        ASSERT_TRUE(sprav->Grid_Avto->isReadOnly());
        sprav->btAdd->click();
        EXPECT_FALSE(sprav->Grid_Avto->isReadOnly());
        EXPECT_FALSE(sprav->edN_Kart->isReadOnly());
        EXPECT_FALSE(sprav->cbVidL_kart->isFieldReadOnly());
        ASSERT_EQ(dm->clCars.recordCount(), 1);
        EXPECT_EQ(value(dm->clCars, "Poradk_N"), 1);
        EXPECT_EQ(value(dm->clCars, "Flag_Gaz"), false);
        EXPECT_EQ(dm->clCars.state(), DatasetState::Insert);
        platform::DatasetModel *m = sprav->Grid_Avto->datasetModel();
        for (int c : {8, 9, 10}) {
            EXPECT_EQ(m->index(0, c).data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xC0, 0xC0)) << c;
            EXPECT_FALSE(m->flags(m->index(0, c)) & Qt::ItemIsEditable) << c;
        }
        EXPECT_TRUE(m->flags(m->index(0, 9 - 3)) & Qt::ItemIsEditable); // the petrol norm

        // Gas on: the gas cells are not silver; the cylinders and the gas norm take input.
        EXPECT_TRUE(m->setData(m->index(0, 7), Qt::Checked, Qt::CheckStateRole));
        EXPECT_FALSE(m->index(0, 9).data(Qt::BackgroundRole).isValid());
        EXPECT_TRUE(m->flags(m->index(0, 9)) & Qt::ItemIsEditable);
        EXPECT_FALSE(m->flags(m->index(0, 8)) & Qt::ItemIsEditable); // the kind: only through its dialog
    });
}

// Rows without a numbered key start in insert state for the user to type into.
TEST_F(SpravEdit, EmployeesAndFuelAddAnEmptyRow)
{
    for (int p : {TSprav::PageEmployees, TSprav::PageFuel}) {
        onPage(p, [&] {
            sprav->btAdd->click();
            EXPECT_EQ(sprav->grids()[p]->dataset()->state(), DatasetState::Insert);
            typeCell(sprav->grids()[p], p == TSprav::PageFuel ? "Marka_Fuel" : "Sotrudnik", u("Сидоров"));
        });
        EXPECT_EQ(sprav->grids()[p]->dataset()->recordCount(), 1);
        EXPECT_EQ(sprav->grids()[p]->dataset()->state(), DatasetState::Insert); // not posted by the close
    }
}

// The places' unique names: a new place typed with an existing name is removed with the
// duplicate message, and the next place is added; an existing place renamed to another's
// name, or to no name while an unnamed place exists, keeps its own. Each with its message.
TEST_F(SpravEdit, DuplicateAndEmptyPlaceNames)
{
    addPlace(1, "Гараж");
    addPlace(2, "Склад");
    addPlace(3, nullptr);
    const auto shown = [&] {
        QStringList out;
        for (int r = 0; r < dm->clMap.recordCount(); ++r)
            out << dm->clMap.valueAt(r, 0).toString() + QLatin1Char(':') + dm->clMap.valueAt(r, 1).toString();
        out.sort();
        return out;
    };
    const QString duplicate = u("Такая строка уже есть в БД.\r\nДубликат будет удален из списка.");
    ScriptedUi ui;
    ui.press(MessageButton::Ok).press(MessageButton::Ok).press(MessageButton::Ok);
    onPage(TSprav::PagePlaces, [&] {
        DataGrid *grid = sprav->Grid_Map;
        sprav->btAdd->click();
        EXPECT_EQ(value(dm->clMap, "Map_N"), 4);
        typeCell(grid, "Punkt_map", u("Склад"));
        press(grid, Qt::Key_Return); // adds the next place: the typed one is refused
        EXPECT_EQ(ui.texts(), QStringList{duplicate});
        EXPECT_EQ(ui.last().caption, "ОШИБКА!");
        EXPECT_EQ(dm->clMap.state(), DatasetState::Browse);
        EXPECT_EQ(shown(), (QStringList{u("1:Гараж"), u("2:Склад"), u("3:")}));

        // The page takes new places again.
        sprav->btAdd->click();
        EXPECT_EQ(value(dm->clMap, "Map_N"), 4);
        typeCell(grid, "Punkt_map", u("Депо"));
        press(grid, Qt::Key_Return);
        EXPECT_EQ(ui.count(), 1);
        EXPECT_EQ(shown(), (QStringList{u("1:Гараж"), u("2:Склад"), u("3:"), u("4:Депо"), u("5:")}));

        ASSERT_TRUE(dm->clMap.locate(u("Map_N"), 2));
        typeCell(grid, "Punkt_map", u("Гараж"));
        press(grid, Qt::Key_Return);
        EXPECT_EQ(ui.texts().last(), duplicate);

        ASSERT_TRUE(dm->clMap.locate(u("Map_N"), 4));
        typeCell(grid, "Punkt_map", QString());
        press(grid, Qt::Key_Return);
        EXPECT_EQ(ui.texts().last(), "Введенная пустая строка будет удалена.");
    });
    EXPECT_EQ(places(), (QStringList{u("1:Гараж"), u("2:Склад"), u("3:"), u("4:Депо")}));

    // A new place named as another and the books closed: the same message, the place
    // removed, the books closed.
    ui.press(MessageButton::Ok);
    onPage(TSprav::PagePlaces, [&] {
        sprav->btAdd->click();
        typeCell(sprav->Grid_Map, "Punkt_map", u("Депо"));
    });
    EXPECT_EQ(ui.texts().last(), duplicate);
    EXPECT_EQ(places(), (QStringList{u("1:Гараж"), u("2:Склад"), u("3:"), u("4:Депо")}));
}

// The distance table holds places up to number 399: the warning comes when the new
// number would pass it, also when numbers have gaps; the place is added all the same.
TEST_F(SpravEdit, PlacesPastTheDistanceTableAreWarnedOf)
{
    for (int n = 1; n <= 397; ++n)
        addPlace(n, QString::number(n).toUtf8().constData());
    addPlace(398, "Склад");
    onPage(TSprav::PagePlaces, [&] {
        sprav->btAdd->click(); // the 399th: no warning
        EXPECT_EQ(value(dm->clMap, "Map_N"), 399);
        dm->clMap.edit();
        dm->clMap.fieldByName(u("Punkt_map"))->setAsString(u("Депо"));
        dm->clMap.post();

        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        sprav->btAdd->click();
        EXPECT_EQ(ui.texts(), QStringList{u("Эта версия программы допускает ввод не более\n\r"
                                            "400 пунктов прибытия / убытия ")});
        EXPECT_EQ(ui.last().caption, "ВНИМАНИЕ!");
        EXPECT_EQ(value(dm->clMap, "Map_N"), 400);
    });

    // Two places, the larger numbered 399, warn as well.
    dm->clMap.emptyDataSet();
    addPlace(1, "Гараж");
    addPlace(399, "Склад");
    onPage(TSprav::PagePlaces, [&] {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        sprav->btAdd->click();
        EXPECT_EQ(ui.count(), 1);
        EXPECT_EQ(value(dm->clMap, "Map_N"), 400);
    });
}

// A refusal of the table other than a key violation, when the typed row is posted by
// the next add, is reported, not dropped.
TEST_F(SpravEdit, AnotherRefusalWhileAddingIsReported)
{
    QMetaObject::Connection refuse;
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    onPage(TSprav::PageClients, [&] {
        sprav->btAdd->click();
        typeCell(sprav->Grid_Firma, "Name_firma", u("Заря"));
        refuse = QObject::connect(&dm->clFirma, &platform::Dataset::beforePost, [] {
            throw platform::DatasetError(platform::DatasetError::General, QStringLiteral("Запись не принята"));
        });
        sprav->btAdd->click();
        QObject::disconnect(refuse);
        dm->clFirma.cancel();
    });
    EXPECT_EQ(ui.texts(), QStringList{u("Запись не принята")});
    EXPECT_EQ(ui.last().caption, "ОШИБКА!");
}

// Enter moves right and adds after the last column (the cars through their licence
// card); Up and Down never leave the row.
TEST_F(SpravEdit, EnterMovesRightAndAddsUpAndDownStay)
{
    addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов")}});
    addRow(dm->clVoditeli, {{"Poradk_N", 2}, {"Voditel", u("Петров")}});
    onPage(TSprav::PageDrivers, [&] {
        DataGrid *grid = sprav->Grid_Driver;
        ASSERT_TRUE(dm->clVoditeli.locate(u("Poradk_N"), 1));
        typeCell(grid, "Klass", u("1"));
        press(grid, Qt::Key_Down);
        press(grid, Qt::Key_Up);
        EXPECT_EQ(value(dm->clVoditeli, "Poradk_N"), 1);
        press(grid, Qt::Key_Return);
        EXPECT_EQ(grid->currentColumn(), grid->columnOfField(u("N_Tabel")));
        press(grid, Qt::Key_Return);
        press(grid, Qt::Key_Return); // in the last column: a new driver
        EXPECT_EQ(dm->clVoditeli.recordCount(), 3);
        EXPECT_EQ(value(dm->clVoditeli, "Poradk_N"), 3);
        EXPECT_EQ(grid->currentColumn(), grid->columnOfField(u("Voditel")));
        EXPECT_EQ(sprav->focusWidget(), editorOf(grid) ? static_cast<QWidget *>(editorOf(grid)) : grid);
    });
    EXPECT_EQ(value(dm->clVoditeli, "Klass"), QVariant());

    addCar({.number = "А123ВС"});
    onPage(TSprav::PageCars, [&] {
        DataGrid *grid = sprav->Grid_Avto;
        grid->setCurrentColumn(grid->columnOfField(u("Norma_rasx_Gaz")));
        press(grid, Qt::Key_Return);
        EXPECT_EQ(sprav->focusWidget(), sprav->cbVidL_kart);
        sprav->cbVidL_kart->lineEdit()->insert(u("НЕТ"));
        QTest::keyClick(sprav->cbVidL_kart->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(sprav->focusWidget(), sprav->edReg_N_kart);
        QTest::keyClick(sprav->edReg_N_kart, Qt::Key_Return);
        EXPECT_EQ(sprav->focusWidget(), sprav->edSer_Kart);
        QTest::keyClick(sprav->edSer_Kart, Qt::Key_Return);
        EXPECT_EQ(sprav->focusWidget(), sprav->edN_Kart);
        sprav->edN_Kart->insert(u("12"));
        QTest::keyClick(sprav->edN_Kart, Qt::Key_Return);
        EXPECT_EQ(dm->clCars.recordCount(), 2);
        EXPECT_EQ(value(dm->clCars, "Poradk_N"), 2);
        EXPECT_EQ(grid->currentColumn(), grid->columnOfField(u("Gos_N")));
    });
    ASSERT_TRUE(dm->clCars.locate(u("Poradk_N"), 1));
    EXPECT_EQ(value(dm->clCars, "L_karta"), "НЕТ");
    EXPECT_EQ(value(dm->clCars, "N_L_karta"), "12");

    addPlace(1, "Гараж");
    onPage(TSprav::PagePlaces, [&] {
        sprav->Grid_Map->setCurrentColumn(0);
        press(sprav->Grid_Map, Qt::Key_Return); // any column adds a place
        EXPECT_EQ(dm->clMap.recordCount(), 2);
    });
}

// The gas kind's button: a car without gas loses its gas data; a gas car opens the
// gas-kind dialog, which writes the kind and the gas norm.
TEST_F(SpravEdit, GasKindButton)
{
    addCar({.number = "А123ВС", .norm = 10, .gas = false, .gasKind = "СНГ", .gasNorm = 12, .cylinders = 50});
    addCar({.number = "В777ОР", .norm = 10, .gas = true});
    onPage(TSprav::PageCars, [&] {
        ASSERT_TRUE(dm->clCars.locate(u("Gos_N"), u("А123ВС")));
        emit sprav->Grid_Avto->editButtonClicked(8);
        EXPECT_EQ(value(dm->clCars, "Marka_Gaz"), QVariant());
        EXPECT_EQ(value(dm->clCars, "Norma_rasx_Gaz"), 0.0);
        EXPECT_EQ(value(dm->clCars, "Emkost_Ballon"), 0.0);
        EXPECT_EQ(dm->clCars.state(), DatasetState::Browse);

        ASSERT_TRUE(dm->clCars.locate(u("Gos_N"), u("В777ОР")));
        int opened = 0;
        {
            ModalDriverScope gas([&](QDialog &d) {
                EXPECT_EQ(&d, findGaz.get());
                ++opened;
                d.close();
            });
            emit sprav->Grid_Avto->editButtonClicked(8);
        }
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(value(dm->clCars, "Marka_Gaz"), "СПГ");
        EXPECT_DOUBLE_EQ(value(dm->clCars, "Norma_rasx_Gaz").toDouble(), 11);
    });
}

} // namespace
