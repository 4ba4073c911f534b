// The journal's waybill operations: add, copy, delete, and opening a waybill on its page.
#include "desk/zurnal.h"

#include "desk/carpage.h"
#include "desk/carpage_p.h"
#include "desk/menubutton.h"
#include "desk/severaldays.h"

#include "data/recordhelpers.h"
#include "data/settings.h"
#include "platform/system/inifile.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datagrid.h"

using desk::fieldOf;

namespace {

// A new waybill: a one-day waybill of the first owner firm, issued and returning today.
void fillNewWaybill(platform::Dataset &waybill)
{
    const QDate today = QDate::currentDate();
    waybill.edit();
    fieldOf(waybill, "Index_own")->setAsInteger(1);
    fieldOf(waybill, "Date_Car_List")->setAsDate(today);
    fieldOf(waybill, "Date_Car_Vozvr")->setAsDate(today);
    fieldOf(waybill, "Flag_vozvrat")->setAsBoolean(false);
    fieldOf(waybill, "Flag_supper")
        ->setAsBoolean(AppIni ? data::readSetting(*AppIni, data::settings::LunchDeducted)
                              : data::settings::LunchDeducted.def);
    FillDefaultTimes();
    fieldOf(waybill, "Period")->setAsInteger(0);
    fieldOf(waybill, "popravka")->setAsBoolean(false);
    waybill.post();
}

// The copy is issued today and has not returned; its fuel rows start empty.
void clearCopy(data::TDM &dm)
{
    platform::Dataset &waybill = dm.clPutevki;
    waybill.edit();
    fieldOf(waybill, "Date_Car_List")->setAsDate(QDate::currentDate());
    fieldOf(waybill, "Spidometr_vozvrat")->setAsFloat(0);
    waybill.post();
    for (platform::Dataset *fuel : {&dm.clFuel_Benzin, &dm.clFuel_Gaz}) {
        desk::editFuelRow(*fuel);
        for (const char *text : {"N_Fuel_list", "Marka_Fuel", "Kod_Fuel"})
            fieldOf(*fuel, text)->clear();
        for (const char *litres : {"Fuel_Vidano", "Ostatok_Fuel_Vozvrat", "Ostatok_Fuel_viezd"})
            fieldOf(*fuel, litres)->setAsFloat(0);
        fuel->post();
    }
}

} // namespace

void setUpWaybillCopy(data::TCDS_copy &helper, data::TDM &dm)
{
    helper.setDataSource(&dm.dsPutevki);
    helper.setSkinData(&dm.bsSkinData1);
    helper.setSkinMessage(&dm.bsSkinMessage1);
    helper.setKeyField(QStringLiteral("Poradk_N"));
    helper.setNumberField(QStringLiteral("N_Car_List"));
}

void FillDefaultTimes()
{
    struct Time {
        const char *field;
        const data::TextSetting &setting;
    };
    const Time times[] = {
        {"Time_Viezda", data::settings::WorkStart},
        {"Time_Vozvrat", data::settings::WorkEnd},
        {"Time_begin_supper", data::settings::LunchStart},
        {"Time_end_supper", data::settings::LunchEnd},
    };
    platform::Dataset &waybill = data::DM->clPutevki;
    for (const Time &t : times) {
        const QString def = t.setting.def.toString();
        QString value = AppIni ? data::readSetting(*AppIni, t.setting) : def;
        if (value.isEmpty())
            value = def;
        fieldOf(waybill, t.field)->setAsString(value);
    }
}

void TZurnal::btAddClick()
{
    if (!m_dm)
        return;
    data::TCDS_copy helper(this);
    setUpWaybillCopy(helper, *m_dm);
    platform::Dataset &waybill = m_dm->clPutevki;

    const QString item = btAdd->selectedCaption();
    if (item == u"ДОБАВИТЬ") {
        addWaybill();
    } else if (item == u"УДАЛИТЬ") {
        helper.setDeleteQuestion(QStringLiteral("Удалить путевой лист?"));
        helper.DeleteRecord();
    } else if (item == u"КОПИРОВАТЬ") {
        if (waybill.isEmpty())
            return;
        helper.CopyRecord();
        // Like a new waybill, the copy is worked on with the journal's filter off, so that
        // it stays the current row whatever the filter.
        waybill.setFiltered(false);
        waybill.locate(QStringLiteral("Poradk_N"), helper.NextKey());
        clearCopy(*m_dm);
        Edit_PLExecute();
        if (CarPage)
            CarPage->Gos_N_ComboCloseUp();
    }
}

void TZurnal::addWaybill()
{
    if (!m_dm)
        return;
    data::TCDS_copy helper(this);
    setUpWaybillCopy(helper, *m_dm);
    helper.AddNumberedRecord();
    fillNewWaybill(m_dm->clPutevki);
    Edit_PLExecute();
}

void TZurnal::Grid_ZurnalKeyDown()
{
    platform::ControlEvents *key = Grid_Zurnal->events();
    if (key->modifiers() & ~Qt::KeypadModifier)
        return;
    if (key->isEnter() || key->key() == Qt::Key_F2) {
        key->swallow();
        Edit_PL->trigger();
    } else if (key->key() == Qt::Key_Insert) {
        key->swallow();
        addWaybill();
    }
}

void TZurnal::btChangeClick()
{
    const QString item = btChange->selectedCaption();
    if (item == u"ИЗМЕНИТЬ") {
        Edit_PLExecute();
    } else if (item == u"НА ПЕРИОД" && SeveralDays) {
        // The batch issue shows the journal again when it closes.
        hide();
        SeveralDays->show();
    }
}

void TZurnal::Edit_PLExecute()
{
    if (!m_dm || !CarPage || m_dm->clPutevki.isEmpty())
        return;
    // The row stays in edit state while the page is open; the page posts it.
    m_dm->clPutevki.edit();
    hide();
    // The tasks in their order on the page, and afterwards. The order an earlier opening
    // set is reused while it is in force: sorting every task again costs the most here.
    const QString legOrder = QStringLiteral("Poradk_N;Key_Rez");
    platform::Dataset &legs = m_dm->clRez_Car;
    const int inForce = legs.indexDefPosition(QStringLiteral("My_IndexFS"));
    if (legs.filtered() || inForce < 0 || legs.indexName() != QLatin1String("My_IndexFS")
        || legs.indexDefs().at(inForce).fields != legOrder) {
        data::TSort_and_Filter order;
        order.setDataSource(&m_dm->dsRez_Car);
        order.setSortFields(legOrder);
        order.ApplySortFilter();
    }
    CarPage->show();
}
