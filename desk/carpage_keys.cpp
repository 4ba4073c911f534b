// Enter through the waybill page in the order of the paper form. Each handler acts on
// Enter alone and leaves the key to its control.
#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "platform/widgets/controlevents.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QFrame>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace {

// Reports whether the key event the platform ControlEvents holds for the control is Enter; every
// KeyDown handler here calls it first, so any other key passes through to the control untouched.
bool enterIn(QWidget *control)
{
    return platform::ControlEvents::of(control)->isEnter();
}

} // namespace

void TCarPage::DatTim_viezdKeyDown()
{
    // Enter on the departure date moves on only while the departure sheet is the current tab; on
    // any other sheet the focus stays on the date.
    if (enterIn(DatTim_viezd) && PageControl1->currentWidget() == Sheet_Viezd)
        btRasporaz->setFocus();
}

void TCarPage::btRasporazKeyDown()
{
    if (enterIn(btRasporaz))
        Whom->setFocus();
}

void TCarPage::WhomKeyDown()
{
    if (enterIn(Whom))
        Gos_N_Combo->setFocus();
}

void TCarPage::Gos_N_ComboKeyDown()
{
    // The handler reads the key from the same event object that it may swallow, so the decision
    // and the blocking act on one key press.
    platform::ControlEvents *key = platform::ControlEvents::of(Gos_N_Combo);
    // The arrows (and the page and end keys, which step the same way) would choose
    // another car without the car choice; F4 opens the list.
    static constexpr int steps[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home,
                                    Qt::Key_End};
    // A press of Down matches one of the six stepping keys and is swallowed, so the car stays as
    // chosen; Enter matches none and moves on to the speedometer; F4 matches neither branch and
    // reaches the combo, which opens its list.
    if (std::find(std::begin(steps), std::end(steps), key->key()) != std::end(steps))
        key->swallow();
    else if (key->isEnter())
        dbSpid_Viezd->setFocus();
}

void TCarPage::dbSpid_ViezdKeyDown()
{
    if (!enterIn(dbSpid_Viezd))
        return;
    // With the gas panel shown, Enter on the departure speedometer skips the whole petrol column
    // and lands on the gas list number; with it hidden the petrol grade comes next.
    if (panel_GAZ->isHidden())
        Benzin_Combo->setFocus();
    else
        edList_Gaz->setFocus();
}

void TCarPage::Benzin_ComboKeyDown()
{
    if (enterIn(Benzin_Combo))
        edList_Benzin->setFocus();
}

void TCarPage::edList_BenzinKeyDown()
{
    if (enterIn(edList_Benzin))
        edVidano_Benzin->setFocus();
}

void TCarPage::edVidano_BenzinKeyDown()
{
    if (enterIn(edVidano_Benzin))
        edOst_Benzin->setFocus();
}

void TCarPage::edOst_BenzinKeyDown()
{
    if (!enterIn(edOst_Benzin))
        return;
    // Enter on the petrol remainder goes to the gas list number while the gas panel is shown, and
    // to the driver only when it is hidden.
    if (panel_GAZ->isHidden())
        Vodit_Combo->setFocus();
    else
        edList_Gaz->setFocus();
}

void TCarPage::edList_GazKeyDown()
{
    if (enterIn(edList_Gaz))
        edVidano_Gaz->setFocus();
}

void TCarPage::edVidano_GazKeyDown()
{
    if (!enterIn(edVidano_Gaz))
        return;
    // CheckOverflow runs before the focus moves on; Enter here goes straight to the driver, so
    // this chain passes over edOst_Gaz.
    CheckOverflow();
    Vodit_Combo->setFocus();
}

void TCarPage::edOst_GazKeyDown()
{
    if (enterIn(edOst_Gaz))
        Vodit_Combo->setFocus();
}

void TCarPage::Vodit_ComboKeyDown()
{
    if (enterIn(Vodit_Combo))
        Dispet_Combo->setFocus();
}

void TCarPage::Dispet_ComboKeyDown()
{
    if (enterIn(Dispet_Combo))
        Mexanik_Combo->setFocus();
}

void TCarPage::Mexanik_ComboKeyDown()
{
    if (!enterIn(Mexanik_Combo))
        return;
    // The tab is switched first so the grid is on a visible sheet when it takes the focus, and the
    // departure-time column is made current so typing starts there.
    PageControl1->setCurrentWidget(Sheet_Zadanie);
    Grid_Zadanie->setCurrentColumn(desk::TaskDepartureTime);
    Grid_Zadanie->setFocus();
}

void TCarPage::dbSpidVozvrKeyDown()
{
    if (!enterIn(dbSpidVozvr))
        return;
    // The focus leaves the speedometer field before btCalcOstFuelClick runs, in the same order a
    // click on the button would give.
    btCalcOstFuel->setFocus();
    btCalcOstFuelClick();
}
