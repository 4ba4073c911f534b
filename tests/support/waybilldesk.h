#pragma once

// A program folder with the shipped tables, and the journal, the data module and the
// waybill page working on it, as the start-up builds them.

#include "tests/support/tables.h"
#include "tests/support/shippedtables.h"

#include "data/dm.h"
#include "desk/carpage.h"
#include "desk/zurnal.h"
#include "platform/system/inifile.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <memory>
#include <utility>

namespace fixtures {

// Types a text into an edit as the user would.
inline void type(platform::DBEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->insert(text);
}

// A car of the list. Gas cars have a gas kind, a gas norm and cylinders.
struct Car {
    const char *number;
    const char *make = "ВАЗ-2107";
    double norm = 9;
    double tank = 40;
    bool gas = false;
    const char *gasKind = "";
    double gasNorm = 0;
    double cylinders = 0;
    QDate made = {};
};

class WaybillDesk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        platform::setProgramFolder(dir.path());
        platform::resetTerminationRequest();
        writeShippedTables(dir.path());
        zurnal = std::make_unique<TZurnal>();
        dm = std::make_unique<data::TDM>();
        zurnal->AttachDataModule(dm.get());
        page = std::make_unique<TCarPage>(dm.get());
        ASSERT_TRUE(dm->LoadAll());
        // The journal's start-up order: the highest number first.
        zurnal->Grid_Zurnal->setSortMarker(0, true);
        zurnal->Grid_Zurnal->applySort();
    }
    void TearDown() override
    {
        page.reset();
        zurnal.reset();
        dm.reset();
        platform::setProgramFolder(QString());
        platform::resetTerminationRequest();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    void addCar(const Car &c)
    {
        addRow(dm->clCars, {{"Poradk_N", dm->clCars.totalRecordCount() + 1},
                            {"Gos_N", u(c.number)},
                            {"Marka_car", u(c.make)},
                            {"Norma_rasx", c.norm},
                            {"Emkost_Baka", c.tank},
                            {"Flag_Gaz", c.gas},
                            {"Marka_Gaz", u(c.gasKind)},
                            {"Norma_rasx_Gaz", c.gasNorm},
                            {"Emkost_Ballon", c.cylinders}});
        if (c.made.isValid()) {
            dm->clCars.edit();
            dm->clCars.fieldByName(QStringLiteral("date_izgot"))->setAsDate(c.made);
            dm->clCars.post();
        }
    }

    // A waybill of a car; its fuel rows are added with addFuel.
    void addWaybill(int key, int number, const char *car,
                    std::initializer_list<std::pair<const char *, QVariant>> more = {})
    {
        addRow(dm->clPutevki, {{"Poradk_N", key},
                               {"N_Car_List", number},
                               {"Gos_N", u(car)},
                               {"Date_Car_List", QDate(2008, 3, 1)},
                               {"Period", 0}});
        if (more.size() == 0)
            return;
        dm->clPutevki.edit();
        for (const auto &[name, value] : more)
            dm->clPutevki.fieldByName(u(name))->setValue(value);
        dm->clPutevki.post();
    }

    // A petrol (or gas) row of the waybill with the key.
    void addFuel(platform::Dataset &fuel, int key, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        fuel.append();
        fuel.fieldByName(QStringLiteral("Poradk_N"))->setAsInteger(key);
        for (const auto &[name, value] : values)
            fuel.fieldByName(u(name))->setValue(value);
        fuel.post();
    }

    // Makes the waybill with this key the journal's current row.
    void gotoWaybill(int key)
    {
        ASSERT_TRUE(dm->clPutevki.locate(QStringLiteral("Poradk_N"), key));
    }

    // Opens the current waybill on the page as the journal does.
    void openCurrent()
    {
        zurnal->Edit_PLExecute();
        ASSERT_TRUE(page->isVisible());
    }

    // Chooses a car in the page's drop-down list as the user does.
    void chooseCar(const char *number)
    {
        ASSERT_TRUE(page->Gos_N_Combo->setText(u(number)));
        emit page->Gos_N_Combo->closeUp();
    }

    QVariant value(platform::Dataset &t, const char *field) const
    {
        return t.fieldByName(u(field))->value();
    }
    QVariant waybill(const char *field) const { return value(dm->clPutevki, field); }
    QVariant petrol(const char *field) const { return value(dm->clFuel_Benzin, field); }
    QVariant gas(const char *field) const { return value(dm->clFuel_Gaz, field); }
    // Rows of a fuel table stored for a waybill, shown or not.
    int fuelRows(platform::Dataset &fuel, int key) const
    {
        int n = 0;
        for (const platform::Row &r : fuel.toPacket().rows)
            n += r[0].toInt() == key ? 1 : 0;
        return n;
    }

    platform::IniFile ini() const { return platform::IniFile(platform::settingsFilePath()); }
    QString base(const QString &file) const { return dir.filePath(QStringLiteral("Base/") + file); }

    QTemporaryDir dir;
    std::unique_ptr<TZurnal> zurnal;
    std::unique_ptr<data::TDM> dm;
    std::unique_ptr<TCarPage> page;
};

} // namespace fixtures
