// The reference books filled on empty tables through the running program's windows, each
// row picked from the waybill page, and the table files holding them at the end.
#include "tests/support/referencebooks.h"

#include "app/programstart.h"
#include "desk/menubutton.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {

using fixtures::u;
using platform::DataGrid;
using platform::testing::ModalDriverScope;

// Writes a cell of the grid's current row as the user's typing does.
void typeCell(DataGrid *grid, const char *field, const QVariant &value)
{
    // The model's current row is the row the grid shows as current, so the books' Add button must
    // already have made the new row current for the value to land in it.
    platform::DatasetModel *m = grid->datasetModel();
    const QModelIndex cell = m->index(m->currentRow(), grid->columnOfField(u(field)));
    // A Boolean goes through the check box of the cell (CheckStateRole with Checked or Unchecked);
    // any other value goes in as edited text through EditRole.
    const int role = value.typeId() == QMetaType::Bool ? int(Qt::CheckStateRole) : int(Qt::EditRole);
    const QVariant v = value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : value;
    // ASSERT_TRUE only leaves typeCell, not the test, so a refused write shows as a failure naming
    // the field while the walk through the windows goes on.
    ASSERT_TRUE(m->setData(cell, v, role)) << field;
}

// The stored rows of a table file, as "field=value" texts of one field.
QStringList stored(const QString &path, const char *field)
{
    const platform::TablePacket p = platform::readTableFile(path);
    // If the field name occurs twice, the last one wins; if it is absent, at stays -1 and each row
    // gives an empty string, so the list keeps the row count and the comparison fails instead of
    // reading outside the row.
    qsizetype at = -1;
    for (qsizetype i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].name == QLatin1String(field))
            at = i;
    QStringList out;
    for (const platform::Row &r : p.rows)
        out << (at < 0 ? QString() : r[size_t(at)].toString());
    return out;
}

TEST(ReferenceBooksThroughTheWindows, FillPickAndTheFilesHoldThem)
{
    // The program folder points at a fresh temporary folder holding only the shipped tables, so
    // the books start empty and the files read at the end hold only what this test typed.
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    platform::resetTerminationRequest();
    fixtures::writeShippedTables(dir.path());

    // The books as the user works them; the gas-kind dialog closed as it opens.
    std::function<void()> work;
    // Each modal dialog the program opens comes here. The gas-kind dialog is closed at once; any
    // other must be the books, which get the current work and are then closed by their own button,
    // so the click that opened them returns.
    ModalDriverScope driver([&](QDialog &d) {
        if (&d == Find_Gaz) {
            d.close();
            return;
        }
        ASSERT_EQ(&d, Sprav);
        // With work cleared, a pick button only opens the books and closes them on the row that is
        // already current.
        if (work)
            work();
        if (Sprav->isVisible())
            Sprav->btCloseForm->click();
    });

    // Stays false when an ASSERT inside the body returns early, which the check after the run
    // reports.
    bool done = false;
    QTimer body;
    body.setSingleShot(true);
    // The body runs from a zero-delay single-shot timer, so it starts only once the message loop
    // of RunProgram is running and the windows exist.
    QObject::connect(&body, &QTimer::timeout, [&] {
        TSprav &books = *Sprav;
        work = [&] {
            EXPECT_FALSE(Zurnal->isVisible());
            // The car grid is read-only until Add opens a row for typing.
            EXPECT_TRUE(books.Grid_Avto->isReadOnly());
            books.btAdd->click();
            typeCell(books.Grid_Avto, "Gos_N", u("А123ВС"));
            typeCell(books.Grid_Avto, "Marka_car", u("ГАЗ-3110"));
            typeCell(books.Grid_Avto, "Norma_rasx", u("10"));
            typeCell(books.Grid_Avto, "Flag_Gaz", true);
            // Column 8's edit button opens the gas-kind dialog, which the driver closes; the files
            // are still expected to hold a gas kind and a gas norm for the car.
            emit books.Grid_Avto->editButtonClicked(8);

            books.btDriver->click();
            books.btAdd->click();
            typeCell(books.Grid_Driver, "Voditel", u("Иванов И.И."));
            books.btSotr->click();
            books.btAdd->click();
            typeCell(books.Grid_Dispet, "Sotrudnik", u("Петрова А.А."));
            typeCell(books.Grid_Dispet, "Dolzhnost", u("диспетчер"));
            books.btFuel->click();
            books.btAdd->click();
            typeCell(books.Grid_Fuel, "Marka_Fuel", u("АИ-92"));
            typeCell(books.Grid_Fuel, "Kod_Fuel", u("92"));
            books.btClient->click();
            books.btAdd->click();
            typeCell(books.Grid_Firma, "Name_firma", u("Заря"));
            books.btMap->click();
            books.btAdd->click();
            typeCell(books.Grid_Map, "Punkt_map", u("Гараж"));
            // A second Add on the places page gives a second row, and the file keeps them in
            // typing order.
            books.btAdd->click();
            typeCell(books.Grid_Map, "Punkt_map", u("Склад"));
        };
        // Returns only after the driver has run work and closed the books.
        Zurnal->btSpravo4n->click();
        ASSERT_TRUE(Zurnal->isVisible());

        // A new waybill picks each of them.
        Zurnal->btAdd->click();
        ASSERT_TRUE(CarPage->isVisible());
        // The car pick button must open the books on the cars page; this work checks only that and
        // adds nothing.
        work = [&] { EXPECT_EQ(books.PageControl->currentIndex(), TSprav::PageCars); };
        CarPage->btFind_Avto->click();
        EXPECT_EQ(CarPage->Gos_N_Combo->text(), "А123ВС");
        EXPECT_EQ(CarPage->lbMarka_Gaza->text(), "СПГ"); // the car choice has run
        work = {};
        // The dispatcher and the mechanic both come from the single employee row, which is why
        // both fields hold the same name at the end.
        for (QToolButton *b : {CarPage->btFind_Voditel, CarPage->btFind_Dispet, CarPage->btFind_Mexan,
                               CarPage->btFind_Fuel, CarPage->btFind_Client})
            b->click();
        EXPECT_EQ(CarPage->Whom->text(), "Заря");
        CarPage->bsSkinSpeedButton9->click();
        ASSERT_TRUE(Zurnal->isVisible());
        done = true;
        // Closing the journal ends the program; done is set first so the test can tell that the
        // body ran to its end.
        Zurnal->close();
    });
    body.start(0);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // After 20 seconds a hung window makes the program exit with 99, failing the check on
    // RunProgram's result instead of blocking the test run.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);

    EXPECT_EQ(app::RunProgram(app::programHooks()), 0);
    ASSERT_TRUE(done);

    const auto base = [&](const char *file) { return dir.filePath(u("Base/") + u(file)); };
    EXPECT_EQ(stored(base("Spravka_Cars.cds"), "Gos_N"), QStringList{u("А123ВС")});
    EXPECT_EQ(stored(base("Spravka_Cars.cds"), "Marka_Gaz"), QStringList{u("СПГ")});
    // value(0) gives an empty QVariant when the file has no row, which converts to 0 and fails the
    // check.
    EXPECT_DOUBLE_EQ(stored(base("Spravka_Cars.cds"), "Norma_rasx_Gaz").value(0).toDouble(), 11);
    EXPECT_EQ(stored(base("Spravka_Voditeli.cds"), "Voditel"), QStringList{u("Иванов И.И.")});
    EXPECT_EQ(stored(base("Spravka_Dispet4er.cds"), "Dolzhnost"), QStringList{u("диспетчер")});
    EXPECT_EQ(stored(base("Spravka_Fuel.cds"), "Kod_Fuel"), QStringList{u("92")});
    EXPECT_EQ(stored(base("Firma_client.cds"), "Name_firma"), QStringList{u("Заря")});
    EXPECT_EQ(stored(base("Spravka_Map.cds"), "Punkt_map"), (QStringList{u("Гараж"), u("Склад")}));
    EXPECT_EQ(stored(base("List_Cars.cds"), "Gos_N"), QStringList{u("А123ВС")});
    EXPECT_EQ(stored(base("List_Cars.cds"), "Voditel"), QStringList{u("Иванов И.И.")});
    EXPECT_EQ(stored(base("List_Cars.cds"), "Dispet4er"), QStringList{u("Петрова А.А.")});
    EXPECT_EQ(stored(base("List_Cars.cds"), "Mexanik"), QStringList{u("Петрова А.А.")});
    EXPECT_EQ(stored(base("List_Cars.cds"), "kod_zakaz"), QStringList{u("1")});
    EXPECT_EQ(stored(base("Fuel_Benzin.cds"), "Marka_Fuel"), QStringList{u("АИ-92")});
    EXPECT_EQ(stored(base("Fuel_Benzin.cds"), "Kod_Fuel"), QStringList{u("92")});

    // The program folder is global, so it is cleared for later tests before the temporary folder
    // is removed.
    platform::setProgramFolder(QString());
    platform::resetTerminationRequest();
}

} // namespace
