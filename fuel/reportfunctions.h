#pragma once

#include <QDate>
#include <QString>

class QCoreApplication;

namespace platform {
class SkinMessage;
class SkinData;
} // namespace platform

namespace fuel {

// The data module's skin objects and the application, for the gas question.
struct SkinObjects {
    platform::SkinMessage *skinMessage = nullptr;
    platform::SkinData *skinData = nullptr;
    QCoreApplication *application = nullptr;
};

// Fuel functions of the report templates. Dates: a null date (or the zero date) is none.

// Corrected norm consumption for petrol, litres.
double Report_NormRasx_Benzin(double mySpidometr_Viezd, double mySpidometr_Vozvrat, bool myPopravka,
                              double myKoeff, const QString &myVector, double myNorma_Benzin,
                              double myNorma_Gaz, bool myFlag_Gaz, const QDate &date_izgot_Avto,
                              const QDate &myDate_Car_List, double myFuel_Vidano,
                              double myOstatok_Fuel_viezd);

// Corrected norm consumption for gas, litres; 0 for a car without the gas flag.
double Report_NormRasx_Gaz(double mySpidometr_Viezd, double mySpidometr_Vozvrat, bool myPopravka,
                           double myKoeff, const QString &myVector, double myNorma_Benzin,
                           double myNorma_Gaz, bool myFlag_Gaz, const QDate &date_izgot_Avto,
                           const QDate &myDate_Car_List, double myFuel_Vidano,
                           double myOstatok_Fuel_viezd);

// True when the trip is computed for gas; may ask the gas question.
bool Is_Use_Gaz(double Fuel_ost_Gaz, double Fuel_Vidano_Gaz, double Fuel_ost_Benzin,
                double Fuel_Vidano_Benzin, bool Flag_Gaz, const SkinObjects &skin = {});

// The notes line on the correction percentage and the idling hours of the vector.
QString Translate_Progrev_Kondits(bool myPopravka, double myPoprav_kf, const QString &myVector);

} // namespace fuel
