// The waybill page's car: the choice of the car with what it carries over from the car's
// previous waybill, the petrol brand, and the buttons that pick from the reference books.
#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "desk/referencepicker.h"

#include "data/dm.h"
#include "data/recordhelpers.h"
#include "platform/richtext/richview.h"
#include "platform/widgets/dbcontrols.h"

#include <QFrame>
#include <QLabel>

using desk::editFuelRow;
using desk::fieldOf;

namespace {

// What the car's previous waybill hands on to the next one.
struct PreviousWaybill {
    // Number of the previous waybill. Gos_N_ComboCloseUp compares it with the current waybill's
    // number to tell whether the finder reached another waybill.
    int number = 0;
    // Comes from Spidometr_vozvrat of the previous waybill and becomes Spidometr_viezd of the
    // current one, but only when it is not 0.
    double odometer = 0;
    QString driver;
    QString dispatcher;
    QString mechanic;
    QString vector;
    // Only true is carried over, so a previous waybill without popravka never clears the current
    // one's.
    bool correction = false;
    // Copied into Ostatok_Fuel_viezd even when it is 0, unlike the text fields.
    double petrolLeft = 0;
    QString petrolCode;
    QString petrolBrand;
    // Both gas fields stay 0 and empty unless readPrevious was asked for gas.
    double gasLeft = 0;
    QString gasCode;
};

// Reads the current journal row and its fuel rows (an absent row reads as empty).
PreviousWaybill readPrevious(data::TDM &dm, bool gas)
{
    PreviousWaybill p;
    // Reads whatever row the journal points at, so the caller must position it with the finder
    // first and restore it afterwards.
    platform::Dataset &w = dm.clPutevki;
    p.number = fieldOf(w, "N_Car_List")->asInteger();
    p.odometer = fieldOf(w, "Spidometr_vozvrat")->asFloat();
    p.driver = fieldOf(w, "Voditel")->asString();
    p.dispatcher = fieldOf(w, "Dispet4er")->asString();
    p.mechanic = fieldOf(w, "Mexanik")->asString();
    p.vector = fieldOf(w, "Calc_kf")->asString();
    p.correction = fieldOf(w, "popravka")->asBoolean();
    platform::Dataset &petrol = dm.clFuel_Benzin;
    p.petrolLeft = fieldOf(petrol, "Ostatok_Fuel_Vozvrat")->asFloat();
    p.petrolCode = fieldOf(petrol, "Kod_Fuel")->asString();
    p.petrolBrand = fieldOf(petrol, "Marka_Fuel")->asString();
    // The gas row is read only for a gas car, so a petrol car's stale gas row never leaks into the
    // new waybill.
    if (gas) {
        platform::Dataset &g = dm.clFuel_Gaz;
        p.gasLeft = fieldOf(g, "Ostatok_Fuel_Vozvrat")->asFloat();
        p.gasCode = fieldOf(g, "Kod_Fuel")->asString();
    }
    return p;
}

// Writes the value as text and leaves the row's edit state as it is.
void setText(platform::Dataset &t, const char *field, const QString &value)
{
    fieldOf(t, field)->setAsString(value);
}

// An empty value keeps what the field already holds, so a blank field of the previous waybill
// never wipes a typed one.
void setTextUnlessEmpty(platform::Dataset &t, const char *field, const QString &value)
{
    if (!value.isEmpty())
        setText(t, field, value);
}

// Posts only a row in Edit or Insert, so the close-up can hand over all three rows whether or not
// it changed them.
void postWhenEditing(platform::Dataset &t)
{
    if (t.state() == platform::DatasetState::Edit || t.state() == platform::DatasetState::Insert)
        t.post();
}

} // namespace

// Moves clCars to the car whose Gos_N matches the combo text, ignoring case. Empty text returns
// false without searching, and callers read clCars fields only after true.
bool TCarPage::locateCar()
{
    const QString car = Gos_N_Combo->text();
    return !car.isEmpty()
           && m_dm->clCars.locate(QStringLiteral("Gos_N"), car, platform::LocateCaseInsensitive);
}

// Reads the current clCars row and needs both the flag and a non-empty Marka_Gaz. A flagged car
// with no gas brand counts as a petrol car.
bool TCarPage::gasCar() const
{
    platform::Dataset &car = m_dm->clCars;
    return fieldOf(car, "Flag_Gaz")->asBoolean() && !fieldOf(car, "Marka_Gaz")->asString().isEmpty();
}

void TCarPage::setGasPanels(bool shown)
{
    // Both gas panels follow the same flag, and the label is refilled only when they are shown.
    panel_GAZ->setVisible(shown);
    Panel_Ostatok_GAZ->setVisible(shown);
    if (shown)
        lbMarka_Gaza->setText(fieldOf(m_dm->clCars, "Marka_Gaz")->asString());
}

// Names the gas row after the car's gas brand and fills its code from the brands book when the
// code is empty.
void TCarPage::nameGasRow()
{
    // However the row came to be (the car's choice, a typed gas figure, the computation).
    if (!isVisible() || !locateCar() || !gasCar())
        return;
    platform::Dataset &gasRow = m_dm->clFuel_Gaz;
    const QString kind = fieldOf(m_dm->clCars, "Marka_Gaz")->asString();
    // Written only when it differs, so a row that already matches is left untouched.
    if (fieldOf(gasRow, "Marka_Fuel")->asString() != kind)
        setText(gasRow, "Marka_Fuel", kind);
    platform::Dataset &brands = m_dm->clFuel;
    // An existing Kod_Fuel is kept. A code is looked up only for an empty one, and only when the
    // brands book has the brand.
    if (fieldOf(gasRow, "Kod_Fuel")->asString().isEmpty() && brands.locate(QStringLiteral("Marka_Fuel"), kind))
        setTextUnlessEmpty(gasRow, "Kod_Fuel", fieldOf(brands, "Kod_Fuel")->asString());
}

void TCarPage::addFuelRowIfMissing(platform::DataSource &fuel)
{
    // One row per waybill: a row it has is kept.
    if (!fuel.dataset()->isEmpty())
        return;
    // The helper works on the given fuel source, with Poradk_N as the master field, before
    // AddRecord.
    data::TCDS_detail helper(this);
    helper.setDataSource(&fuel);
    helper.setMasterField(QStringLiteral("Poradk_N"));
    helper.AddRecord();
    // Holding only its link, the new row would be dropped when the journal moves.
    fuel.dataset()->post();
}

void TCarPage::Gos_N_ComboCloseUp()
{
    // The explanation view is emptied whenever the car box closes, even when no car is chosen.
    RichView1->content().clear();
    RichView1->content().format();
    const QString car = Gos_N_Combo->text();
    if (car.isEmpty())
        return;
    platform::Dataset &waybill = m_dm->clPutevki;
    // Both values are read before the finder moves the journal. The key names the current waybill,
    // and the number is compared with the previous one later.
    const int number = fieldOf(waybill, "N_Car_List")->asInteger();
    const int key = fieldOf(waybill, "Poradk_N")->asInteger();

    addFuelRowIfMissing(m_dm->dsFuel_Benzin);
    // The petrol row is always ensured, but a gas row only for a car that is found and uses gas.
    const bool gas = locateCar() && gasCar();
    setGasPanels(gas);
    if (gas)
        addFuelRowIfMissing(m_dm->dsFuel_Gaz);

    // The car's waybill with the next lower number (the waybill itself when none).
    data::T_FindAvto finder;
    finder.setDataSource(&m_dm->dsPutevki);
    finder.setSkinMessage(&m_dm->bsSkinMessage1);
    finder.setSkinData(&m_dm->bsSkinData1);
    finder.setField_For_Indexing(QStringLiteral("N_Car_List"));
    finder.setField_For_Filtering(QStringLiteral("Gos_N"));
    finder.setWhat_to_Filter(car);
    finder.setKey_Field(QStringLiteral("Poradk_N"));
    finder.setZna4_Key(key);
    // The journal now shows the previous waybill, or this waybill when the car has none.
    finder.FindPrevious();
    // Must run between FindPrevious and RestoreFind, while the journal still shows the previous
    // waybill.
    const PreviousWaybill previous = readPrevious(*m_dm, gas);
    finder.RestoreFind();

    platform::Dataset &petrol = m_dm->clFuel_Benzin;
    platform::Dataset &gasRow = m_dm->clFuel_Gaz;
    // Take current number 15. A previous waybill numbered 14 gives found; with none, the finder
    // stays on 15, the numbers match, and nothing is copied.
    const bool found = previous.number != number;
    if (found) {
        // The waybill is put into edit before any field is written.
        waybill.edit();
        if (previous.odometer != 0)
            fieldOf(waybill, "Spidometr_viezd")->setAsFloat(previous.odometer);
        setTextUnlessEmpty(waybill, "Voditel", previous.driver);
        setTextUnlessEmpty(waybill, "Dispet4er", previous.dispatcher);
        setTextUnlessEmpty(waybill, "Mexanik", previous.mechanic);
        setTextUnlessEmpty(waybill, "Calc_kf", previous.vector);
        if (previous.correction)
            fieldOf(waybill, "popravka")->setAsBoolean(true);

        // The petrol row is made editable before it takes the brand, code and remaining fuel.
        editFuelRow(petrol);
        setTextUnlessEmpty(petrol, "Marka_Fuel", previous.petrolBrand);
        setTextUnlessEmpty(petrol, "Kod_Fuel", previous.petrolCode);
        fieldOf(petrol, "Ostatok_Fuel_viezd")->setAsFloat(previous.petrolLeft);

        if (gas) {
            editFuelRow(gasRow);
            // The gas brand comes from the label that setGasPanels filled from Marka_Gaz, not from
            // the previous waybill. Code and remaining are written even when empty or 0.
            setText(gasRow, "Marka_Fuel", lbMarka_Gaza->text());
            setText(gasRow, "Kod_Fuel", previous.gasCode);
            fieldOf(gasRow, "Ostatok_Fuel_viezd")->setAsFloat(previous.gasLeft);
        }
    }
    // The gas row is deleted when there is no previous waybill or the car does not use gas.
    if (!found || !gas) {
        data::TCDS_detail helper(this);
        helper.setDataSource(&m_dm->dsFuel_Gaz);
        helper.setMasterField(QStringLiteral("Poradk_N"));
        helper.setDeleteQuestion(QStringLiteral("нет"));
        helper.DeleteRecord();
    }
    // Every row left in Edit or Insert is posted here, whichever branch ran.
    for (platform::Dataset *t : {&waybill, &petrol, &gasRow})
        postWhenEditing(*t);
    dbSpid_Viezd->setFocus();
}

// Nothing happens when the box is empty or the brands book lacks the brand. Only Kod_Fuel is
// written, and the row is not posted here.
void TCarPage::Benzin_ComboCloseUp()
{
    // The code of the brand the box shows.
    platform::Dataset &brands = m_dm->clFuel;
    const QString brand = Benzin_Combo->text();
    if (brand.isEmpty() || !brands.locate(QStringLiteral("Marka_Fuel"), brand))
        return;
    platform::Dataset &petrol = m_dm->clFuel_Benzin;
    editFuelRow(petrol);
    setText(petrol, "Kod_Fuel", fieldOf(brands, "Kod_Fuel")->asString());
}

void TCarPage::pick(int mode)
{
    // Without a picker the buttons do nothing.
    if (m_picker)
        m_picker->pick(mode);
}

void TCarPage::btFind_AvtoClick()
{
    // Without a picker the close-up is not run either.
    if (!m_picker)
        return;
    m_picker->pick(desk::ReferencePicker::PickCar);
    // Whether or not a car was chosen.
    Gos_N_ComboCloseUp();
}

void TCarPage::btFind_VoditelClick()
{
    pick(desk::ReferencePicker::PickDriver);
}

void TCarPage::btFind_DispetClick()
{
    pick(desk::ReferencePicker::PickDispatcher);
}

void TCarPage::btFind_MexanClick()
{
    pick(desk::ReferencePicker::PickMechanic);
}

void TCarPage::btFind_ClientClick()
{
    pick(desk::ReferencePicker::PickClient);
}

void TCarPage::btTaksirClick()
{
    pick(desk::ReferencePicker::PickTariffClerk);
}

void TCarPage::btFind_FuelClick()
{
    pick(desk::ReferencePicker::PickFuel);
}
