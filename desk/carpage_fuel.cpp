// The waybill page's fuel: the remaining fuel on return and its reverse, the correction of
// the norm, the questionnaire, the overflow label and the colour of the remaining petrol.
#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "data/dm.h"
#include "fuel/koeffrichv.h"
#include "fuel/printpoprrich.h"
#include "fuel/proverkagaz.h"
#include "fuel/rounding.h"
#include "platform/richtext/richview.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/numfmt.h"
#include "platform/widgets/dbcontrols.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

using desk::editFuelRow;
using desk::fieldOf;

namespace {

// Text styles of the explanations.
enum { kNormal = 0, kRedBold = 3 };

// Line break used inside the message texts.
const QString kCrLf = QStringLiteral("\r\n");

// A number typed into a control; an empty text is 0, any other text that is not a
// number throws platform::ConversionError.
double numberIn(const platform::DBEdit *edit)
{
    // Text of only spaces counts as 0. Otherwise the untrimmed text goes to strToFloat.
    const QString text = edit->text();
    return text.trimmed().isEmpty() ? 0 : platform::strToFloat(text);
}

// Doubles each single quote and wraps the result in quotes, so O'Neil becomes 'O''Neil'.
QString quoted(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The car has no norm for the fuel: norm names the fuel's wording, forCar the words
// before the car.
QString normMissing(platform::Dataset &car, const char *norm, const char *forCar)
{
    // The car's make and Gos_N are quoted with quoted() and placed after forCar.
    return QStringLiteral("Для получения результатов вычислений, необходимо в справочнике \"Легковые") + kCrLf
           + QStringLiteral("автомобили\", указать значение нормы расхода ") + QString::fromUtf8(norm)
           + QStringLiteral(" (л/100 км.),") + kCrLf + QString::fromUtf8(forCar)
           + quoted(fieldOf(car, "Marka_car")->asString()) + QStringLiteral(", гос. номер: ")
           + quoted(fieldOf(car, "Gos_N")->asString());
}

// Each call rounds the value with roundTo001, writes it and posts the row, so the row is never
// left in edit.
void setRemainingOnReturn(platform::Dataset &fuel, double litres)
{
    editFuelRow(fuel);
    fieldOf(fuel, "Ostatok_Fuel_Vozvrat")->setAsFloat(fuel::roundTo001(litres));
    fuel.post();
}

} // namespace

void TCarPage::showError(const QString &text)
{
    m_dm->bsSkinMessage1.messageDlg(text, platform::kCaptionError.toString(), platform::MessageKind::Error,
                                    platform::MessageButtons::Ok);
}

void TCarPage::reportNoCar()
{
    // Reports the missing car twice: once as a dialog and once as a red banner in the explanation
    // view.
    showError(QStringLiteral("Не указан автомобиль, для которого должны производиться вычисления."));
    platform::RichDocument &view = RichView->content();
    const QString stars(80, QLatin1Char('*'));
    view.addParagraph(stars, kRedBold);
    view.addParagraph(QStringLiteral("НЕ УКАЗАН АВТОМОБИЛЬ ДЛЯ КОТОРОГО ПРОВОДИТСЯ"), kRedBold);
    view.addParagraph(QStringLiteral("РАСЧЕТ. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !"), kRedBold);
    view.addParagraph(stars, kRedBold);
    view.format();
}

void TCarPage::btCalcOstFuelClick()
{
    // The typed figures first: a text that is no number stops here, before anything is
    // posted or written.
    const double departure = numberIn(dbSpid_Viezd);
    const double arrival = numberIn(dbSpidVozvr);
    const double petrolIssued = numberIn(edVidano_Benzin);
    const double petrolLeft = numberIn(edOst_Benzin);
    const double gasIssued = numberIn(edVidano_Gaz);
    const double gasLeft = numberIn(edOst_Gaz);
    const double percent = numberIn(ed_Koeff);

    // Focus leaves the edits before the pending rows are posted.
    Panel_CountFuel->setFocus();
    // Only sources in Edit are posted. A row still in Insert stays as it is.
    for (platform::DataSource *ds : {&m_dm->dsPutevki, &m_dm->dsRez_Car, &m_dm->dsFuel_Benzin, &m_dm->dsFuel_Gaz})
        if (ds->state() == platform::DatasetState::Edit)
            ds->dataset()->post();
    platform::RichDocument &view = RichView->content();
    view.clear();
    // Stays 0 for a car without Flag_Gaz, because only a flagged car asks TProverka_Gaz to decide.
    int useGaz = 0;

    const QString carNumber = Gos_N_Combo->text();
    if (carNumber.isEmpty()) {
        reportNoCar();
        return;
    }
    // A car that is not in the book gets a dialog and a banner, and nothing is written.
    if (!locateCar()) {
        showError(QStringLiteral("В справочнике автомобилей не найден автомобиль") + kCrLf + QStringLiteral("гос.№ ")
                  + carNumber);
        const QString stars(80, QLatin1Char('*'));
        view.addParagraph(stars, kRedBold);
        view.addParagraph(QStringLiteral("В СПРАВОЧНИКЕ АВТОМОБИЛЕЙ НЕ НАЙДЕН АВТОМОБИЛЬ ГОС.№ ") + carNumber, kRedBold);
        view.addParagraph(QStringLiteral("ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !"), kRedBold);
        view.addParagraph(stars, kRedBold);
        view.format();
        return;
    }
    platform::Dataset &car = m_dm->clCars;
    if (fieldOf(car, "Flag_Gaz")->asBoolean()) {
        // A flagged car needs a positive gas norm even if the decision below would pick petrol.
        if (fieldOf(car, "Norma_rasx_Gaz")->asFloat() <= 0) {
            showError(normMissing(car, "газа", " для автомобиля: "));
            return;
        }
        fuel::TProverka_Gaz decision;
        decision.setGazIssued(gasIssued);
        decision.setGazAtDeparture(gasLeft);
        decision.setBenzinIssued(petrolIssued);
        decision.setBenzinAtDeparture(petrolLeft);
        decision.setSkinMessage(&m_dm->bsSkinMessage1);
        decision.setSkinData(&m_dm->bsSkinData1);
        decision.setApplication(QApplication::instance());
        useGaz = decision.DecideUseGaz();
    }
    // The petrol norm is checked only when petrol is burnt. A gas car with useGaz 1 and a petrol
    // norm of 0 goes on.
    if (useGaz == 0 && fieldOf(car, "Norma_rasx")->asFloat() <= 0) {
        showError(normMissing(car, "бензина", " для автомобиля: "));
        return;
    }

    platform::Dataset &waybill = m_dm->clPutevki;
    platform::Dataset &petrol = m_dm->clFuel_Benzin;
    platform::Dataset &gas = m_dm->clFuel_Gaz;
    // The gas row is used only when useGaz is exactly 1. Any other value reads the petrol row and
    // the petrol norm.
    platform::Dataset &burnt = useGaz == 1 ? gas : petrol;
    fuel::TKoeffRichV trip;
    trip.setSkinMessage(&m_dm->bsSkinMessage1);
    trip.setSkinData(&m_dm->bsSkinData1);
    // The odometers come from the typed figures, while fuel issued and fuel at departure come from
    // the stored row posted above.
    trip.setOdometerAtDeparture(departure);
    trip.setOdometerAtReturn(arrival);
    trip.setNormRate(fieldOf(car, useGaz == 1 ? "Norma_rasx_Gaz" : "Norma_rasx")->asFloat());
    trip.setFuelIssued(fieldOf(burnt, "Fuel_Vidano")->asFloat());
    trip.setFuelAtDeparture(fieldOf(burnt, "Ostatok_Fuel_viezd")->asFloat());
    trip.setUseGaz(useGaz);
    // The manufacture date is passed only when the car has one.
    if (!fieldOf(car, "date_izgot")->isNull())
        trip.setManufactureDate(fieldOf(car, "date_izgot")->asDate());
    trip.setWaybillDate(fieldOf(waybill, "Date_Car_List")->asDate());
    trip.setUseVector(make_popravka->isChecked() ? 1 : 0);
    trip.setCorrectionPercent(percent);
    trip.setVector(fieldOf(waybill, "Calc_kf")->asString());

    view.clear();
    trip.ExplainNorm(view);
    // Corrected by the answers, the percentage kept is the one the computation applied,
    // the one the explanation and the printed blank name.
    if (make_popravka->isChecked() && fieldOf(waybill, "Poprav_kf")->asFloat() != trip.CorrectionPercent()) {
        waybill.edit();
        fieldOf(waybill, "Poprav_kf")->setAsFloat(trip.CorrectionPercent());
        waybill.post();
    }

    if (useGaz == 1) {
        // When gas is burnt, petrol on return is departure plus issued: 10 l left and 20 l issued
        // give 30 l.
        setRemainingOnReturn(gas, trip.FuelAtReturn());
        // No petrol was burnt.
        setRemainingOnReturn(petrol, fieldOf(petrol, "Ostatok_Fuel_viezd")->asFloat()
                                         + fieldOf(petrol, "Fuel_Vidano")->asFloat());
    } else {
        setRemainingOnReturn(petrol, trip.FuelAtReturn());
    }
}

// Explains the typed remaining fuel of one kind without writing any row. useGaz 1 is gas, 0 is
// petrol.
void TCarPage::explainTypedRemaining(int useGaz)
{
    platform::RichDocument &view = RichView->content();
    view.clear();
    if (Gos_N_Combo->text().isEmpty()) {
        reportNoCar();
        return;
    }
    // Unlike the computation button, a car missing from the book returns here with no message.
    if (!locateCar())
        return;
    platform::Dataset &car = m_dm->clCars;
    const char *forCar = " для для автомобиля: ";
    if (useGaz == 0 && fieldOf(car, "Norma_rasx")->asFloat() <= 0) {
        showError(normMissing(car, "бензина", forCar));
        return;
    }
    // The gas norm is checked only for a flagged car, so an unflagged car goes on with a gas norm
    // of 0.
    if (useGaz == 1 && fieldOf(car, "Flag_Gaz")->asBoolean() && fieldOf(car, "Norma_rasx_Gaz")->asFloat() <= 0) {
        showError(normMissing(car, "газа", forCar));
        return;
    }
    platform::Dataset &fuel = useGaz == 1 ? m_dm->clFuel_Gaz : m_dm->clFuel_Benzin;
    fuel::TKoeffRichV trip;
    trip.setSkinMessage(&m_dm->bsSkinMessage1);
    trip.setSkinData(&m_dm->bsSkinData1);
    // Typed figures are read again here, so text that is not a number throws from numberIn.
    trip.setOdometerAtDeparture(numberIn(dbSpid_Viezd));
    trip.setOdometerAtReturn(numberIn(dbSpidVozvr));
    trip.setNormRate(fieldOf(car, useGaz == 1 ? "Norma_rasx_Gaz" : "Norma_rasx")->asFloat());
    trip.setFuelIssued(fieldOf(fuel, "Fuel_Vidano")->asFloat());
    trip.setFuelAtDeparture(fieldOf(fuel, "Ostatok_Fuel_viezd")->asFloat());
    trip.setUseGaz(useGaz);
    // The typed remaining fuel comes from the return edit of the same fuel.
    trip.setFuelAtReturn(numberIn(useGaz == 1 ? ost_gaz_vozvr : ost_benzin_vozvr));
    view.clear();
    // ExplainActual fills the view, and nothing is computed back into the rows.
    trip.ExplainActual(view);
    RichView->setFocus();
}

void TCarPage::ost_benzin_vozvrKeyDown()
{
    explainTypedRemaining(0);
}

void TCarPage::ost_gaz_vozvrKeyDown()
{
    explainTypedRemaining(1);
}

void TCarPage::make_popravkaClick()
{
    // true tells applyCorrectionBox that a click changed the box.
    applyCorrectionBox(true);
}

void TCarPage::Sheet_RasxToplShow()
{
    // Opening the sheet redraws the explanation when the box is ticked and changes nothing when it
    // is not.
    applyCorrectionBox(false);
}

// Draws the reason between dashed lines, then clears popravka and Poprav_kf in one edit and hides
// the questionnaire button.
void TCarPage::explainNoCorrection(const QString &reason)
{
    platform::RichDocument &view = RichView1->content();
    view.clear();
    const QString dashes(80, QLatin1Char('-'));
    view.addParagraph(dashes, kNormal);
    view.addParagraph(reason, kRedBold);
    view.addParagraph(dashes, kNormal);
    view.format();
    platform::Dataset &waybill = m_dm->clPutevki;
    waybill.edit();
    fieldOf(waybill, "popravka")->setAsBoolean(false);
    fieldOf(waybill, "Poprav_kf")->setAsFloat(0);
    waybill.post();
    btKanistra->hide();
}

// Recomputes the norm correction from the stored answers and writes the vector and total
// percentage back to the waybill.
void TCarPage::applyCorrectionBox(bool fromClick)
{
    // The questionnaire button is shown exactly while the box is ticked.
    const bool ticked = make_popravka->isChecked();
    btKanistra->setVisible(ticked);
    platform::Dataset &waybill = m_dm->clPutevki;
    platform::RichDocument &view = RichView1->content();
    if (!ticked) {
        // An unticked box on sheet show leaves the waybill alone. An untick by click zeroes
        // Poprav_kf but keeps Calc_kf.
        if (!fromClick)
            return;
        waybill.edit();
        fieldOf(waybill, "Poprav_kf")->setAsFloat(0);
        waybill.post();
        view.clear();
        RichView1->setFocus();
        return;
    }
    // With no car or no waybill date, no correction is computed and the stored correction is
    // cleared.
    if (Gos_N_Combo->text().isEmpty()) {
        explainNoCorrection(QStringLiteral("Не указан автомобиль, для которого должны производиться вычисления."));
        return;
    }
    if (fieldOf(waybill, "Date_Car_List")->isNull()) {
        explainNoCorrection(QStringLiteral("Неверно указана дата создания путевого листа."));
        return;
    }
    fuel::TPrintPoprRich correction;
    // The answers come from the stored Calc_kf, and the mileage from the departure odometer.
    correction.ParseVector(fieldOf(waybill, "Calc_kf")->asString());
    correction.setMileage(fieldOf(waybill, "Spidometr_viezd")->asFloat());
    // The manufacture date is used only when the car is found and has one.
    if (locateCar() && !fieldOf(m_dm->clCars, "date_izgot")->isNull())
        correction.setManufactureDate(fieldOf(m_dm->clCars, "date_izgot")->asDate());
    correction.setWaybillDate(fieldOf(waybill, "Date_Car_List")->asDate());
    // Everything that reads the answers as numbers before the row is written.
    const QString vector = fuel::storedVector(correction.BuildVector());
    const int total = correction.TotalPercent();
    view.clear();
    correction.ExplainToRichView(view);

    // The vector and the total are written in one edit and one post.
    waybill.edit();
    fieldOf(waybill, "Calc_kf")->setAsString(vector);
    fieldOf(waybill, "Poprav_kf")->setAsFloat(total);
    waybill.post();
}

void TCarPage::btKanistraClick()
{
    // Nothing happens without a questionnaire callback.
    if (!m_questionnaire)
        return;
    // The make is empty when the car is not in the book. The page is hidden before the callback
    // gets the make and the typed waybill number.
    const QString make = locateCar() ? fieldOf(m_dm->clCars, "Marka_car")->asString() : QString();
    hide();
    m_questionnaire(make, N_put_list->text());
}

// capacity names the clCars field to check the fuel row against, and the result is whatever text
// ValidateTrip leaves in text.
QString TCarPage::overflowText(platform::Dataset &fuel, const char *capacity, int useGaz)
{
    fuel::TKoeffRichV check;
    check.setSkinMessage(&m_dm->bsSkinMessage1);
    check.setSkinData(&m_dm->bsSkinData1);
    check.setTankCapacity(fieldOf(m_dm->clCars, capacity)->asFloat());
    check.setFuelIssued(fieldOf(fuel, "Fuel_Vidano")->asFloat());
    check.setFuelAtDeparture(fieldOf(fuel, "Ostatok_Fuel_viezd")->asFloat());
    check.setUseGaz(useGaz);
    QString text;
    check.ValidateTrip(fuel::kCheckExplainOverflow, text);
    return text;
}

void TCarPage::CheckOverflow()
{
    // The petrol row against the tank, the gas row against the cylinders.
    QStringList lines;
    // When the car is not found, the list stays empty, so the label is cleared and hidden.
    if (locateCar()) {
        lines << overflowText(m_dm->clFuel_Benzin, "Emkost_Baka", 0);
        if (gasCar())
            lines << overflowText(m_dm->clFuel_Gaz, "Emkost_Ballon", 1);
        // Empty texts are dropped, so petrol "" and gas "X" show just X with no blank line.
        lines.removeAll(QString());
    }
    ErrPereliv->setText(lines.join(QLatin1Char('\n')));
    ErrPereliv->setVisible(!lines.isEmpty());
}

void TCarPage::ost_benzin_vozvrEnter()
{
    QPalette pal = ost_benzin_vozvr->palette();
    // Red when the stored remaining petrol on return is below 0, otherwise black.
    const QColor colour = fieldOf(m_dm->clFuel_Benzin, "Ostatok_Fuel_Vozvrat")->asFloat() < 0 ? Qt::red : Qt::black;
    // Only the Active and Inactive groups are recoloured, and the Disabled group keeps its colour.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        pal.setColor(g, QPalette::Text, colour);
    ost_benzin_vozvr->setPalette(pal);
}
