// The waybill page's tasks: adding and deleting them, their keys, the places picked from
// the reference books and the distances between places.
#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "desk/referencepicker.h"

#include "data/dm.h"
#include "data/findrasst.h"
#include "data/recordhelpers.h"
#include "data/settings.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/inifile.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/datagrid.h"

#include <QToolButton>

using desk::fieldOf;

namespace {

// The distance table between the current task's places.
data::T_FindRasst taskDistance(data::TDM &dm)
{
    data::T_FindRasst distance;
    distance.setDataSource(&dm.dsLinkTable);
    distance.setFromPlace(fieldOf(dm.clRez_Car, "Map_N_otkuda")->asInteger());
    distance.setToPlace(fieldOf(dm.clRez_Car, "Map_N_kuda")->asInteger());
    return distance;
}

} // namespace

int TCarPage::taskKey() const
{
    return fieldOf(m_dm->clRez_Car, "Key_Rez")->asInteger();
}

void TCarPage::btAdd_ZClick()
{
    Grid_Zadanie->setReadOnly(false);
    platform::Dataset &tasks = m_dm->clRez_Car;
    const int count = tasks.recordCount();
    const bool blankA4 = AppIni ? data::readSetting(*AppIni, data::settings::BlankA4) : data::settings::BlankA4.def;
    if (count == 7 && !blankA4)
        m_dm->bsSkinMessage1.messageDlg(
            QStringLiteral("Введено свыше семи маршрутов. Рекомендуется печатать\n\r"
                           "путевой лист на бумаге формата А4. Для выбора формата\n\r"
                           "используйте опцию меню: Настройки\\Печать\\На бланке А4"),
            platform::kCaptionWarning.toString(), platform::MessageKind::Warning, platform::MessageButtons::Ok);

    // The new task starts where the last one ended, at the time it ended.
    QString destination;
    int destinationPlace = 0;
    QString arrival;
    if (count > 0) {
        tasks.last();
        destination = fieldOf(tasks, "Mesto_Nazna4")->asString();
        destinationPlace = fieldOf(tasks, "Map_N_kuda")->asInteger();
        arrival = fieldOf(tasks, "Time_prib")->asString();
    }
    data::TCDS_detail helper(this);
    helper.setDataSource(&m_dm->dsRez_Car);
    helper.setMasterField(QStringLiteral("Poradk_N"));
    helper.setKeyField(QStringLiteral("Key_Rez"));
    helper.AddRecord();

    tasks.edit();
    if (!destination.isEmpty())
        fieldOf(tasks, "Mesto_otprav")->setAsString(destination);
    if (!arrival.isEmpty())
        fieldOf(tasks, "Time_ubit")->setAsString(arrival);
    if (destinationPlace != 0)
        fieldOf(tasks, "Map_N_otkuda")->setAsInteger(destinationPlace);
    tasks.post();
}

void TCarPage::btDel_ZClick()
{
    data::TCDS_detail helper(this);
    helper.setDataSource(&m_dm->dsRez_Car);
    helper.setSkinData(&m_dm->bsSkinData1);
    helper.setSkinMessage(&m_dm->bsSkinMessage1);
    helper.setDeleteQuestion(QStringLiteral("Удалить задание водителю?"));
    helper.DeleteRecord();
    if (taskKey() == 0)
        Grid_Zadanie->setReadOnly(true);
}

void TCarPage::Sheet_ZadanieShow()
{
    // Tasks are entered through the add button (or Enter) first; the tasks a waybill has
    // are editable, also after a waybill without tasks.
    Grid_Zadanie->setReadOnly(taskKey() == 0);
}

void TCarPage::pickPlace(int mode)
{
    if (!m_picker || taskKey() < 1)
        return;
    // The reference books write the chosen place into the current task.
    m_picker->pick(mode);
    data::T_FindRasst distance = taskDistance(*m_dm);
    const double km = distance.GetDistance();
    platform::Dataset &tasks = m_dm->clRez_Car;
    tasks.edit();
    fieldOf(tasks, "Rasstoyanie")->setAsFloat(km);
    tasks.post();
}

void TCarPage::Grid_ZadanieColumns3EditButtonClick()
{
    pickPlace(desk::ReferencePicker::PickDeparture);
    btAdd_Z->setFocus();
    Grid_Zadanie->setFocus();
}

void TCarPage::Grid_ZadanieColumns5EditButtonClick()
{
    pickPlace(desk::ReferencePicker::PickDestination);
    Grid_Zadanie->setCurrentColumn(desk::TaskDestination);
    Grid_Zadanie->setFocus();
}

void TCarPage::Grid_ZadanieColumns6UpdateData()
{
    // A typed distance is offered for every later task between the same places.
    const platform::Field *km = fieldOf(m_dm->clRez_Car, "Rasstoyanie");
    if (km->isNull())
        return;
    taskDistance(*m_dm).SetDistance(km->asFloat());
}

void TCarPage::Grid_ZadanieKeyDown()
{
    platform::ControlEvents *key = Grid_Zadanie->events();
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        key->swallow();
        return;
    }
    // Ctrl+Enter is the grid's own: it presses the button of a place's cell.
    if (!key->isEnter() || key->modifiers().testFlag(Qt::ControlModifier))
        return;
    const int column = Grid_Zadanie->currentColumn();
    if (column >= desk::TaskKey && column < desk::TaskDestination) {
        Grid_Zadanie->setCurrentColumn(column + 1);
        key->swallow();
    } else if (column == desk::TaskDestination && distanceUnknown()) {
        // A distance the table does not know is typed before the next task.
        Grid_Zadanie->setCurrentColumn(desk::TaskDistance);
        key->swallow();
    } else if (column == desk::TaskDestination || column == desk::TaskDistance) {
        btAdd_ZClick();
        Grid_Zadanie->setCurrentColumn(desk::TaskKey);
        key->swallow();
    }
}

bool TCarPage::distanceUnknown() const
{
    const platform::Field *km = fieldOf(m_dm->clRez_Car, "Rasstoyanie");
    return taskKey() > 0 && (km->isNull() || km->asFloat() == 0);
}
