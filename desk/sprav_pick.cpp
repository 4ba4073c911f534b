// The reference books' hand-over to the waybill page: the chosen car, crew member, fuel,
// client or place written into the page's controls and rows.
#include "desk/sprav.h"

#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "data/dm.h"
#include "platform/widgets/dbcontrols.h"

using desk::fieldOf;

namespace {

void showPage()
{
    if (CarPage)
        CarPage->show();
}

// A lookup of the page takes the chosen row's value as if the user had chosen it there.
desk::ReferencePicker::Receiver toList(platform::DBLookupCombo *TCarPage::*control, const char *field)
{
    return [control, field](platform::Dataset &table) {
        if (CarPage)
            (CarPage->*control)->setText(fieldOf(table, field)->asString());
        showPage();
    };
}

} // namespace

void TSprav::receiveOnWaybillPage()
{
    setPickReceiver(PickCar, toList(&TCarPage::Gos_N_Combo, "Gos_N"));
    setPickReceiver(PickDriver, toList(&TCarPage::Vodit_Combo, "Voditel"));
    setPickReceiver(PickDispatcher, toList(&TCarPage::Dispet_Combo, "Sotrudnik"));
    setPickReceiver(PickMechanic, toList(&TCarPage::Mexanik_Combo, "Sotrudnik"));
    setPickReceiver(PickTariffClerk, toList(&TCarPage::Taksir_Combo, "Sotrudnik"));

    setPickReceiver(PickFuel, [this](platform::Dataset &brands) {
        if (CarPage)
            CarPage->Benzin_Combo->setText(fieldOf(brands, "Marka_Fuel")->asString());
        platform::Dataset &petrol = m_dm->clFuel_Benzin;
        desk::editFuelRow(petrol);
        fieldOf(petrol, "Kod_Fuel")->setAsString(fieldOf(brands, "Kod_Fuel")->asString());
        petrol.post();
        showPage();
    });

    // The client by its key: two clients may have one name.
    setPickReceiver(PickClient, [](platform::Dataset &clients) {
        if (CarPage) {
            platform::DBLookupCombo *whom = CarPage->Whom;
            if (clients.isEmpty())
                whom->setText(QString());
            else
                whom->chooseRow(whom->rowOfKey(fieldOf(clients, "kod_zakaz")->value()));
        }
        showPage();
    });

    const auto toTask = [this](const char *nameField, const char *numberField) {
        return [this, nameField, numberField](platform::Dataset &places) {
            platform::Dataset &task = m_dm->clRez_Car;
            if (!task.isEmpty()) {
                task.edit();
                fieldOf(task, nameField)->setAsString(fieldOf(places, "Punkt_map")->asString());
                fieldOf(task, numberField)->setAsInteger(fieldOf(places, "Map_N")->asInteger());
                task.post();
            }
            showPage();
        };
    };
    setPickReceiver(PickDeparture, toTask("Mesto_otprav", "Map_N_otkuda"));
    setPickReceiver(PickDestination, toTask("Mesto_Nazna4", "Map_N_kuda"));
}
