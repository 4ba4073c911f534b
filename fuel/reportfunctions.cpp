/*
 * Adapts the report templates' fuel functions to the trip classes. The two norm functions fill a
 * TKoeff with the waybill's odometer, fuel, norm, date and correction values, run its check and
 * read its norm consumption. Is_Use_Gaz hands the fuel balances and skin objects to TProverka_Gaz
 * for the gas decision. Translate_Progrev_Kondits builds a notes line from the correction
 * percentage and the hour answers parsed by TPrintPopravka. No state is kept between calls,
 * because each call builds its own object.
 */
#include "fuel/reportfunctions.h"
#include "fuel/koeff.h"
#include "fuel/printpopravka.h"
#include "fuel/proverkagaz.h"

#include "platform/system/numfmt.h"

namespace fuel {
namespace {

double normConsumption(double departure, double arrival, bool popravka, double koeff, const QString &vector,
                       double norm, bool flagGaz, const QDate &made, const QDate &waybillDate,
                       double issued, double atDeparture)
{
    TKoeff trip;
    trip.setOdometerAtDeparture(departure);
    trip.setOdometerAtReturn(arrival);
    trip.setFuelIssued(issued);
    trip.setFuelAtDeparture(atDeparture);
    trip.setUseGaz(flagGaz ? 1 : 0);
    trip.setNormRate(norm);
    trip.setManufactureDate(made);
    trip.setWaybillDate(waybillDate);
    trip.setUseVector(popravka ? 1 : 0);
    trip.setCorrectionPercent(koeff);
    trip.setVector(vector);
    QString unused;
    // The check runs before NormConsumption is read, and the text it may fill is discarded.
    trip.ValidateTrip(kCheckSilent, unused);
    return trip.NormConsumption();
}

double hoursOf(const QString &text)
{
    // An empty answer counts as 0 hours, so a missing answer adds no note below.
    return platform::strToFloat(text.isEmpty() ? QStringLiteral("0") : text);
}

} // namespace

double Report_NormRasx_Benzin(double mySpidometr_Viezd, double mySpidometr_Vozvrat, bool myPopravka,
                              double myKoeff, const QString &myVector, double myNorma_Benzin,
                              double /*myNorma_Gaz*/, bool myFlag_Gaz, const QDate &date_izgot_Avto,
                              const QDate &myDate_Car_List, double myFuel_Vidano,
                              double myOstatok_Fuel_viezd)
{
    // The gas norm is ignored, and the petrol norm is passed even when the gas flag is set.
    return normConsumption(mySpidometr_Viezd, mySpidometr_Vozvrat, myPopravka, myKoeff, myVector,
                           myNorma_Benzin, myFlag_Gaz, date_izgot_Avto, myDate_Car_List, myFuel_Vidano,
                           myOstatok_Fuel_viezd);
}

double Report_NormRasx_Gaz(double mySpidometr_Viezd, double mySpidometr_Vozvrat, bool myPopravka,
                           double myKoeff, const QString &myVector, double /*myNorma_Benzin*/,
                           double myNorma_Gaz, bool myFlag_Gaz, const QDate &date_izgot_Avto,
                           const QDate &myDate_Car_List, double myFuel_Vidano,
                           double myOstatok_Fuel_viezd)
{
    // Without the gas flag the norm passed is 0, so no gas norm reaches the calculation.
    return normConsumption(mySpidometr_Viezd, mySpidometr_Vozvrat, myPopravka, myKoeff, myVector,
                           myFlag_Gaz ? myNorma_Gaz : 0, myFlag_Gaz, date_izgot_Avto, myDate_Car_List,
                           myFuel_Vidano, myOstatok_Fuel_viezd);
}

bool Is_Use_Gaz(double Fuel_ost_Gaz, double Fuel_Vidano_Gaz, double Fuel_ost_Benzin,
                double Fuel_Vidano_Benzin, bool Flag_Gaz, const SkinObjects &skin)
{
    // Without the gas flag the decision object is never built, so no question can be asked.
    if (!Flag_Gaz)
        return false;
    TProverka_Gaz decision;
    decision.setSkinMessage(skin.skinMessage);
    decision.setSkinData(skin.skinData);
    decision.setApplication(skin.application);
    decision.setGazAtDeparture(Fuel_ost_Gaz);
    decision.setGazIssued(Fuel_Vidano_Gaz);
    decision.setBenzinAtDeparture(Fuel_ost_Benzin);
    decision.setBenzinIssued(Fuel_Vidano_Benzin);
    // Only a decision value of exactly 1 means gas; any other value gives false.
    return decision.DecideUseGaz() == 1;
}

QString Translate_Progrev_Kondits(bool myPopravka, double myPoprav_kf, const QString &myVector)
{
    QString text;
    // Corrected by the answers, a waybill without any answers has its plain norm: the
    // stored percentage names nothing that was applied.
    if (myPopravka && myVector.isEmpty())
        myPoprav_kf = 0;
    // A percentage of 0 adds no percentage text at all.
    if (myPoprav_kf > 0)
        text += QStringLiteral("Норма расх. топл. увеличена на ") + platform::formatGeneral(myPoprav_kf)
            + QStringLiteral(" % ");
    // A negative percentage is printed with its minus sign inside the brackets after the word for
    // decreased.
    if (myPoprav_kf < 0)
        text += QStringLiteral("Норма расх. топл. уменьшена на (") + platform::formatGeneral(myPoprav_kf)
            + QStringLiteral(" %) ");
    if (myPopravka) {
        TPrintPopravka answers;
        answers.ParseVector(myVector);
        const QString &a = answers.ParkedAirConHours();
        const QString &w = answers.WarmUpHours();
        const QString &l = answers.LoadingHours();
        const double ha = hoursOf(a), hw = hoursOf(w), hl = hoursOf(l);
        // A negative value in any of the three answers drops all three hour notes, while the
        // percentage text stays.
        if (ha >= 0 && hw >= 0 && hl >= 0) {
            // Each note appears only for a positive answer and quotes the answer's text as typed,
            // not the parsed number.
            if (ha > 0)
                text += QStringLiteral("Работа кондиционера на стоянке = ") + a + QStringLiteral(" час. ");
            if (hw > 0)
                text += QStringLiteral("Прогрев/простой с работающим двигателем = ") + w + QStringLiteral(" час. ");
            if (hl > 0)
                text += QStringLiteral("Простой с работающим двигателем во время погрузки / разгрузки = ") + l
                    + QStringLiteral(" час. ");
        }
    }
    return text;
}

} // namespace fuel
