// A waybill written out through the windows of the running program, from the journal's
// add to the table files.
#include "tests/support/referencebooks.h"
#include "tests/support/tempprogram.h"

#include "app/programstart.h"
#include "data/loadfile.h"
#include "desk/menubutton.h"
#include "desk/reportfunctions.h"
#include "fuel/findlists.h"
#include "fuel/questionnaire.h"
#include "platform/report/reportpreview.h"
#include "platform/richtext/richview.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/numfmt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using fixtures::addRow;
using fixtures::type;
using fixtures::u;

// The stored rows of a table file, by field name.
class TableFile {
public:
    explicit TableFile(const QString &path) : m_packet(platform::readTableFile(path)) {}
    size_t rows() const { return m_packet.rows.size(); }
    QVariant at(size_t row, const char *field) const
    {
        for (qsizetype i = 0; i < m_packet.fields.size(); ++i)
            if (m_packet.fields[i].name == QLatin1String(field))
                return m_packet.rows[row][size_t(i)];
        ADD_FAILURE() << field;
        return QVariant();
    }

private:
    platform::TablePacket m_packet;
};

// Runs the program; the body runs once its message loop has started, then the journal is
// closed, which ends the program. True when the body ran to its end.
bool runProgram(const std::function<void()> &body)
{
    bool done = false;
    QTimer::singleShot(0, [&] {
        body();
        done = !::testing::Test::HasFatalFailure();
        Zurnal->close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);
    app::StartupHooks hooks = app::programHooks();
    hooks.tipOfDay = {}; // no tip window over the journal
    EXPECT_EQ(app::RunProgram(hooks), 0);
    return done;
}

TEST(WaybillThroughTheWindows, AddChooseTheCarComputeCloseAndTheFilesHoldIt)
{
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    platform::resetTerminationRequest();
    fixtures::writeShippedTables(dir.path());
    const auto file = [&](const char *name) { return TableFile(dir.filePath(u("Base/") + u(name))); };

    ASSERT_TRUE(runProgram([&] {
        data::TDM &dm = *data::DM;
        ASSERT_TRUE(Zurnal->isVisible());
        // The car and its last waybill, as the reference books and an earlier page left them.
        addRow(dm.clCars, {{"Poradk_N", 1}, {"Gos_N", u("А123ВС")}, {"Marka_car", u("ВАЗ-2107")},
                           {"Norma_rasx", 9.0}, {"Emkost_Baka", 60.0}});
        addRow(dm.clPutevki, {{"Poradk_N", 1}, {"N_Car_List", 57}, {"Gos_N", u("А123ВС")},
                              {"Voditel", u("Иванов И.И.")}, {"Spidometr_vozvrat", 1000.0}});
        addRow(dm.clFuel_Benzin, {{"Ostatok_Fuel_Vozvrat", 35.0}});

        // Add: the page opens on waybill 58.
        Zurnal->btAdd->click();
        ASSERT_TRUE(CarPage->isVisible());
        ASSERT_FALSE(Zurnal->isVisible());
        EXPECT_EQ(CarPage->N_put_list->text(), "58");

        // The car from the drop-down list: the odometer, the driver and the fuel come over.
        ASSERT_TRUE(CarPage->Gos_N_Combo->setText(u("А123ВС")));
        emit CarPage->Gos_N_Combo->closeUp();
        EXPECT_EQ(CarPage->dbSpid_Viezd->text(), "1000");
        EXPECT_EQ(CarPage->Vodit_Combo->field()->asString(), "Иванов И.И.");
        EXPECT_EQ(CarPage->edOst_Benzin->text(), "35");
        type(CarPage->edVidano_Benzin, u("10"));
        type(CarPage->edList_Benzin, u("А-17"));

        // The return and the computation.
        CarPage->PageControl1->setCurrentIndex(3);
        type(CarPage->dbSpidVozvr, u("1200"));
        CarPage->btCalcOstFuel->click();
        EXPECT_EQ(CarPage->ost_benzin_vozvr->text(), "27");

        // Closing the page writes its five tables and shows the journal.
        CarPage->bsSkinSpeedButton9->click();
        EXPECT_FALSE(CarPage->isVisible());
        EXPECT_TRUE(Zurnal->isVisible());
        EXPECT_EQ(file("List_Cars.cds").rows(), 2u);
        EXPECT_EQ(file("Fuel_Benzin.cds").rows(), 2u);
        EXPECT_EQ(file("Spravka_Cars.cds").rows(), 0u); // the journal's table, not the page's
    }));

    const TableFile journal = file("List_Cars.cds");
    ASSERT_EQ(journal.rows(), 2u);
    const size_t w = journal.at(0, "N_Car_List").toInt() == 58 ? 0 : 1;
    EXPECT_EQ(journal.at(w, "Poradk_N"), 2);
    EXPECT_EQ(journal.at(w, "N_Car_List"), 58);
    EXPECT_EQ(journal.at(w, "Gos_N"), "А123ВС");
    EXPECT_EQ(journal.at(w, "Voditel"), "Иванов И.И.");
    EXPECT_EQ(journal.at(w, "Spidometr_viezd"), 1000.0);
    EXPECT_EQ(journal.at(w, "Spidometr_vozvrat"), 1200.0);
    EXPECT_EQ(journal.at(w, "Date_Car_List"), QDate::currentDate());
    EXPECT_EQ(journal.at(w, "Time_Viezda"), "09:00");
    EXPECT_EQ(journal.at(w, "Period"), 0);

    const TableFile petrol = file("Fuel_Benzin.cds");
    ASSERT_EQ(petrol.rows(), 2u);
    const size_t p = petrol.at(0, "Poradk_N").toInt() == 2 ? 0 : 1;
    EXPECT_EQ(petrol.at(p, "Poradk_N"), 2);
    EXPECT_EQ(petrol.at(p, "N_Fuel_list"), "А-17");
    EXPECT_EQ(petrol.at(p, "Fuel_Vidano"), 10.0);
    EXPECT_EQ(petrol.at(p, "Ostatok_Fuel_viezd"), 35.0);
    EXPECT_EQ(petrol.at(p, "Ostatok_Fuel_Vozvrat"), 27.0);
    EXPECT_EQ(file("Fuel_Gaz.cds").rows(), 0u);
    EXPECT_EQ(file("Rez_Work_Car.cds").rows(), 0u);
    EXPECT_EQ(file("LinkTable.cds").rows(), 399u);
    EXPECT_EQ(file("Spravka_Cars.cds").rows(), 1u);
    EXPECT_EQ(platform::IniFile(platform::settingsFilePath()).readString(u("Обед"), u("Учесть обед"), QString()),
              "1");

    platform::setProgramFolder(QString());
    platform::resetTerminationRequest();
}

// The correction of a waybill through its questionnaire: the page's correction button,
// the four steps with a city from the lookup and a typed winter surcharge, and back on
// the page's fuel sheet with the new percentage, which the table file holds after closing.
TEST(WaybillThroughTheWindows, TheQuestionnaireCorrectsTheNormOfTheWaybill)
{
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    platform::resetTerminationRequest();
    fixtures::writeShippedTables(dir.path());

    ASSERT_TRUE(runProgram([&] {
        data::TDM &dm = *data::DM;
        addRow(dm.clCars, {{"Poradk_N", 1}, {"Gos_N", u("А123ВС")}, {"Marka_car", u("ВАЗ-2107")},
                           {"Norma_rasx", 9.0}, {"date_izgot", QDate::currentDate().addYears(-2)}});
        addRow(dm.clGorod, {{"Gorod", u("Тверь")}, {"Oblast", u("Тверская область")}, {"Naselenie", 424.9}});
        Zurnal->btAdd->click();
        ASSERT_TRUE(CarPage->Gos_N_Combo->setText(u("А123ВС")));
        emit CarPage->Gos_N_Combo->closeUp();
        CarPage->PageControl1->setCurrentWidget(CarPage->Sheet_RasxTopl);
        CarPage->make_popravka->click();
        ASSERT_TRUE(CarPage->btKanistra->isVisible());

        CarPage->btKanistra->click();
        EXPECT_FALSE(CarPage->isVisible());
        ASSERT_TRUE(fuel::F_1->isVisible());
        EXPECT_EQ(fuel::F_1->CarMake, u("ВАЗ-2107"));
        EXPECT_EQ(fuel::F_1->WaybillNumber, u("1"));
        fuel::F_1->Hand_rigth->click();
        ASSERT_TRUE(fuel::F_3->isVisible());
        fuel::F_3->bsSkinButton2->click();
        ASSERT_TRUE(fuel::Find_Gorod->isVisible());
        fuel::Find_Gorod->Find_G->setText(u("твер"));
        fuel::Find_Gorod->btFind_G->click();
        fuel::Find_Gorod->btSave->click();
        EXPECT_EQ(fuel::F_3->Urban->currentIndex(), 3);
        fuel::F_3->Hand_rigth->click();
        ASSERT_TRUE(fuel::F_4->isVisible());
        fuel::F_4->Zima->click();
        fuel::F_4->Nadbavka->setText(u("10"));
        fuel::F_4->Hand_rigth->click();

        EXPECT_FALSE(fuel::F_4->isVisible());
        ASSERT_TRUE(CarPage->isVisible());
        EXPECT_EQ(CarPage->PageControl1->currentWidget(), CarPage->Sheet_RasxTopl);
        EXPECT_EQ(CarPage->ed_Koeff->text(), "25");
        QCoreApplication::processEvents(); // what the sheets' change may have left to do
        EXPECT_TRUE(CarPage->RichView1->content().plainText().contains(u("РАСХОД ТОПЛИВА УВЕЛИЧИЛСЯ НА:  25%")));

        CarPage->bsSkinSpeedButton9->click();
    }));
    const TableFile journal(dir.filePath(u("Base/List_Cars.cds")));
    ASSERT_EQ(journal.rows(), 1u);
    EXPECT_EQ(journal.at(0, "Calc_kf"), u("А5=1;Э=1;Д=1;М2=3;З0=1;З1=10;"));
    EXPECT_EQ(journal.at(0, "Poprav_kf"), 25.0);

    platform::setProgramFolder(QString());
    platform::resetTerminationRequest();
}

// Writes a cell of the grid's current row as the user's typing does (a Boolean: the check
// box of the cell).
void typeCell(platform::DataGrid *grid, const char *field, const QVariant &value)
{
    platform::DatasetModel *m = grid->datasetModel();
    const QModelIndex cell = m->index(m->currentRow(), grid->columnOfField(u(field)));
    const bool check = value.typeId() == QMetaType::Bool;
    ASSERT_TRUE(m->setData(cell, check ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : value,
                           check ? int(Qt::CheckStateRole) : int(Qt::EditRole)))
        << field;
}

// The reference books filled on empty tables, each row picked from a new waybill, and the
// table files holding them when the journal closes.
TEST(WaybillThroughTheWindows, TheReferenceBooksFilledAndPicked)
{
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    platform::resetTerminationRequest();
    fixtures::writeShippedTables(dir.path());

    // The books as the user works them; the gas-kind dialog closed as it opens.
    std::function<void()> work;
    platform::testing::ModalDriverScope driver([&](QDialog &d) {
        if (&d == Find_Gaz) {
            d.close();
            return;
        }
        ASSERT_EQ(&d, Sprav);
        if (work)
            work();
        if (Sprav->isVisible())
            Sprav->btCloseForm->click();
    });

    ASSERT_TRUE(runProgram([&] {
        TSprav &books = *Sprav;
        work = [&] {
            EXPECT_FALSE(Zurnal->isVisible());
            EXPECT_TRUE(books.Grid_Avto->isReadOnly());
            books.btAdd->click();
            typeCell(books.Grid_Avto, "Gos_N", u("А123ВС"));
            typeCell(books.Grid_Avto, "Norma_rasx", u("10"));
            typeCell(books.Grid_Avto, "Flag_Gaz", true);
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
            books.btAdd->click();
            typeCell(books.Grid_Map, "Punkt_map", u("Склад"));
        };
        Zurnal->btSpravo4n->click();
        ASSERT_TRUE(Zurnal->isVisible());

        Zurnal->btAdd->click();
        ASSERT_TRUE(CarPage->isVisible());
        work = [&] { EXPECT_EQ(books.PageControl->currentIndex(), TSprav::PageCars); };
        CarPage->btFind_Avto->click();
        EXPECT_EQ(CarPage->Gos_N_Combo->text(), "А123ВС");
        EXPECT_EQ(CarPage->lbMarka_Gaza->text(), "СПГ"); // the car choice has run
        work = {};
        for (QToolButton *b : {CarPage->btFind_Voditel, CarPage->btFind_Dispet, CarPage->btFind_Mexan,
                               CarPage->btFind_Fuel, CarPage->btFind_Client})
            b->click();
        EXPECT_EQ(CarPage->Whom->text(), "Заря");
        CarPage->bsSkinSpeedButton9->click();
    }));

    const auto file = [&](const char *name) { return TableFile(dir.filePath(u("Base/") + u(name))); };
    const TableFile cars = file("Spravka_Cars.cds");
    ASSERT_EQ(cars.rows(), 1u);
    EXPECT_EQ(cars.at(0, "Gos_N"), "А123ВС");
    EXPECT_EQ(cars.at(0, "Marka_Gaz"), "СПГ");
    EXPECT_DOUBLE_EQ(cars.at(0, "Norma_rasx_Gaz").toDouble(), 11);
    EXPECT_EQ(file("Spravka_Voditeli.cds").at(0, "Voditel"), "Иванов И.И.");
    EXPECT_EQ(file("Spravka_Dispet4er.cds").at(0, "Dolzhnost"), "диспетчер");
    EXPECT_EQ(file("Spravka_Fuel.cds").at(0, "Kod_Fuel"), "92");
    EXPECT_EQ(file("Firma_client.cds").at(0, "Name_firma"), "Заря");
    const TableFile places = file("Spravka_Map.cds");
    ASSERT_EQ(places.rows(), 2u);
    EXPECT_EQ((QStringList{places.at(0, "Punkt_map").toString(), places.at(1, "Punkt_map").toString()}),
              (QStringList{u("Гараж"), u("Склад")}));
    const TableFile journal = file("List_Cars.cds");
    ASSERT_EQ(journal.rows(), 1u);
    EXPECT_EQ(journal.at(0, "Gos_N"), "А123ВС");
    EXPECT_EQ(journal.at(0, "Voditel"), "Иванов И.И.");
    EXPECT_EQ(journal.at(0, "Dispet4er"), "Петрова А.А.");
    EXPECT_EQ(journal.at(0, "Mexanik"), "Петрова А.А.");
    EXPECT_EQ(journal.at(0, "kod_zakaz"), 1);
    const TableFile petrol = file("Fuel_Benzin.cds");
    EXPECT_EQ(petrol.at(0, "Marka_Fuel"), "АИ-92");
    EXPECT_EQ(petrol.at(0, "Kod_Fuel"), "92");

    platform::setProgramFolder(QString());
    platform::resetTerminationRequest();
}

// The main road: from empty tables through the windows to the printed waybill. The
// reference books get a car, a driver, a client and two places; a new waybill gets them
// by the pick buttons, two tasks with a distance and the remaining fuel; it is printed to
// PDF from the preview, and the page and the journal are closed.
TEST(WaybillThroughTheWindows, TheMainRoadFromEmptyTablesToTheWaybillInPdf)
{
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    platform::resetTerminationRequest();
    fixtures::writeShippedTables(dir.path());
    testsupport::installReports(QStringLiteral(KELVORAN_REPORTS_DIR), dir.path());

    // The books as the user works them in each opening.
    std::function<void()> work;
    platform::testing::ModalDriverScope driver([&](QDialog &d) {
        ASSERT_EQ(&d, Sprav);
        if (work)
            work();
        if (Sprav->isVisible())
            Sprav->btCloseForm->click();
    });
    // The preview saves the waybill as PDF.
    const QString pdf = dir.filePath(u("waybill.pdf"));
    platform::setReportPreviewResponder([&](const platform::PreparedReport &r, platform::PreviewButtons b) {
        EXPECT_FALSE(b.testFlag(platform::PreviewButton::Export));
        platform::ReportPreview preview(r, b);
        QString error;
        EXPECT_TRUE(preview.saveToPdf(pdf, &error)) << error.toStdString();
    });

    ASSERT_TRUE(runProgram([&] {
        TSprav &books = *Sprav;
        work = [&] {
            books.btAdd->click();
            typeCell(books.Grid_Avto, "Gos_N", u("А123ВС"));
            typeCell(books.Grid_Avto, "Marka_car", u("ГАЗ-3110"));
            typeCell(books.Grid_Avto, "Norma_rasx", u("10"));
            books.btDriver->click();
            books.btAdd->click();
            typeCell(books.Grid_Driver, "Voditel", u("Иванов Иван Иванович"));
            books.btClient->click();
            books.btAdd->click();
            typeCell(books.Grid_Firma, "Name_firma", u("Заря"));
            typeCell(books.Grid_Firma, "Adres", u("ул. Ленина, 1"));
            books.btMap->click();
            books.btAdd->click();
            typeCell(books.Grid_Map, "Punkt_map", u("Гараж"));
            books.btAdd->click();
            typeCell(books.Grid_Map, "Punkt_map", u("Склад"));
        };
        Zurnal->btSpravo4n->click();
        ASSERT_TRUE(Zurnal->isVisible());

        Zurnal->btAdd->click();
        ASSERT_TRUE(CarPage->isVisible());
        work = {};
        for (QToolButton *b : {CarPage->btFind_Avto, CarPage->btFind_Voditel, CarPage->btFind_Client})
            b->click();
        EXPECT_EQ(CarPage->Gos_N_Combo->text(), u("А123ВС"));
        type(CarPage->dbSpid_Viezd, u("1000"));
        type(CarPage->edVidano_Benzin, u("20"));
        type(CarPage->edOst_Benzin, u("10"));

        // Two tasks: to the store and back, the distance typed once.
        CarPage->PageControl1->setCurrentWidget(CarPage->Sheet_Zadanie);
        const auto pickPlace = [&](int column, const char *place) {
            work = [&books, place] { ASSERT_TRUE(data::DM->clMap.locate(u("Punkt_map"), u(place))); };
            emit CarPage->Grid_Zadanie->editButtonClicked(column);
        };
        CarPage->btAdd_Z->click();
        pickPlace(3, "Гараж");
        pickPlace(5, "Склад");
        typeCell(CarPage->Grid_Zadanie, "Rasstoyanie", u("25"));
        CarPage->btAdd_Z->click();
        pickPlace(5, "Гараж");
        EXPECT_EQ(CarPage->Grid_Zadanie->footerText(6), u("50"));

        // The return and the fuel left: 10 + 20 - 50 km at 10 l per 100 km.
        CarPage->PageControl1->setCurrentWidget(CarPage->Sheet_Vozvrat);
        type(CarPage->dbSpidVozvr, u("1050"));
        CarPage->btCalcOstFuel->click();
        EXPECT_EQ(CarPage->ost_benzin_vozvr->text(), u("25"));

        CarPage->btPrint->click();
        CarPage->bsSkinSpeedButton9->click();
        EXPECT_TRUE(Zurnal->isVisible());
    }));
    platform::setReportPreviewResponder({});

    const auto file = [&](const char *name) { return TableFile(dir.filePath(u("Base/") + u(name))); };
    const TableFile journal = file("List_Cars.cds");
    ASSERT_EQ(journal.rows(), 1u);
    EXPECT_EQ(journal.at(0, "N_Car_List"), 1);
    EXPECT_EQ(journal.at(0, "Gos_N"), u("А123ВС"));
    EXPECT_EQ(journal.at(0, "Voditel"), u("Иванов Иван Иванович"));
    EXPECT_EQ(journal.at(0, "kod_zakaz"), 1);
    EXPECT_EQ(journal.at(0, "Spidometr_viezd"), 1000.0);
    EXPECT_EQ(journal.at(0, "Spidometr_vozvrat"), 1050.0);
    const TableFile legs = file("Rez_Work_Car.cds");
    ASSERT_EQ(legs.rows(), 2u);
    EXPECT_EQ(legs.at(0, "Rasstoyanie"), 25.0);
    EXPECT_EQ(legs.at(1, "Rasstoyanie"), 25.0);
    EXPECT_EQ(legs.at(1, "Mesto_otprav"), u("Склад"));
    const TableFile petrol = file("Fuel_Benzin.cds");
    ASSERT_EQ(petrol.rows(), 1u);
    EXPECT_EQ(petrol.at(0, "Ostatok_Fuel_Vozvrat"), 25.0);

    // The text of the PDF, blanks and line breaks made single.
    QProcess text;
    text.start(u("pdftotext"), {u("-layout"), u("-enc"), u("UTF-8"), pdf, u("-")});
    ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) did not run";
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    const QString dateLine = (u("от ") + desk::MyMonth_propis(true, QDate::currentDate())).simplified();
    for (const QString &expected :
         {u("ПУТЕВОЙ ЛИСТ ЛЕГКОВОГО АВТОМОБИЛЯ № 1"), dateLine, u("к путевому листу № 1 ") + dateLine, u("ГАЗ-3110"),
          u("А123ВС"), u("Иванов Иван Иванович"), u("Заря"), u("Гараж"), u("Склад"), u("25 "), u("Итого пройдено, км 50"),
          u("20,00 10,00 25,00 5,00 5,00")})
        EXPECT_TRUE(printed.contains(expected)) << expected.toStdString() << "\n in: " << printed.toStdString();

    platform::setProgramFolder(QString());
    platform::resetTerminationRequest();
}

} // namespace

