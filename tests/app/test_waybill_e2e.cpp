// A waybill written out through the windows of the running program, from the journal's
// add to the table files.
#include "tests/support/waybilldesk.h"

#include "app/programstart.h"
#include "data/loadfile.h"
#include "desk/menubutton.h"
#include "platform/skin/testing/scriptedui.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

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

TEST(WaybillThroughTheWindows, AddChooseTheCarComputeCloseAndTheFilesHoldIt)
{
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    platform::resetTerminationRequest();
    fixtures::writeShippedTables(dir.path());
    const auto file = [&](const char *name) { return TableFile(dir.filePath(u("Base/") + u(name))); };

    bool done = false;
    QTimer body;
    body.setSingleShot(true);
    QObject::connect(&body, &QTimer::timeout, [&] {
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
        done = true;
        Zurnal->close();
    });
    body.start(0);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);

    app::StartupHooks hooks = app::programHooks();
    hooks.tipOfDay = {}; // no tip window over the journal
    EXPECT_EQ(app::RunProgram(hooks), 0);
    ASSERT_TRUE(done);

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

} // namespace
