#pragma once

#include "platform/skin/messagehandler.h"

#include <QString>
#include <QStringView>

namespace fuel {

// Modes of TShassi::ValidateTrip.
inline constexpr QStringView kCheckWarn = u"Выдача предупреждения";     // show both messages
inline constexpr QStringView kCheckOverflow = u"Перелив топлива";       // show the overflow only
inline constexpr QStringView kCheckExplainOverflow = u"Пояснить перелив"; // overflow into the text
inline constexpr QStringView kCheckExplain = u"Пояснить";               // trip error into the text
inline constexpr QStringView kCheckSilent = u"Тихая проверка";          // nothing shown

// Fuel balance of one trip of one car on one fuel.
class TShassi {
public:
    TShassi() = default;
    TShassi(const TShassi &) = delete;
    TShassi &operator=(const TShassi &) = delete;
    virtual ~TShassi() = default;

    void setSkinMessage(platform::SkinMessage *box) { m_messages.setSkinMessage(box); }
    void setSkinData(platform::SkinData *data) { m_messages.setSkinData(data); }
    void setTankCapacity(double v) { m_tankCapacity = v; }
    void setFuelAtDeparture(double v) { m_fuelAtDeparture = v; }
    void setFuelIssued(double v) { m_fuelIssued = v; }
    void setNormRate(double v) { m_normRate = v; }
    void setOdometerAtDeparture(double v) { m_odometerAtDeparture = v; }
    void setOdometerAtReturn(double v) { m_odometerAtReturn = v; }
    void setInvalid(int v) { m_invalid = v; }
    void setFuelAtReturn(double v) { m_fuelAtReturn = v; }
    void setUseGaz(int v) { m_useGaz = v; }

    double TankCapacity() const { return m_tankCapacity; }
    double FuelAtDeparture() const { return m_fuelAtDeparture; }
    double FuelIssued() const { return m_fuelIssued; }
    double NormRate() const { return m_normRate; }
    double OdometerAtDeparture() const { return m_odometerAtDeparture; }
    double OdometerAtReturn() const { return m_odometerAtReturn; }
    int Invalid() const { return m_invalid; }
    double FuelAtReturn() const { return m_fuelAtReturn; }
    int UseGaz() const { return m_useGaz; }

    // All of these give 0 while Invalid is 1.
    double Distance() const;
    double FuelBeforeTrip() const;
    // Distance x NormRate / 100, rounded to 0.01.
    virtual double NormConsumption();
    // FuelBeforeTrip - NormConsumption, not rounded; also stored into FuelAtReturn.
    virtual double RemainingFuel();

    QString NormConsumptionText();
    // RemainingFuel rounded to 0.01.
    QString RemainingFuelText();

    // FuelBeforeTrip - FuelAtReturn when FuelAtReturn >= 0, otherwise 0.
    double ActualConsumption() const;
    // Litres per 100 km when ActualConsumption > 0, otherwise 0.
    double AverageConsumption() const;

    // Checks the trip data and sets Invalid; the overflow message and the first trip
    // error are shown, or written into text, as the mode says.
    void ValidateTrip(QStringView mode, QString &text);

protected:
    // The skinned box with the caption "ОШИБКА!" when both skin objects are set,
    // otherwise the plain box.
    void showError(const QString &message) const;

    platform::MessageHandler m_messages;
    double m_tankCapacity = 0;
    double m_fuelAtDeparture = 0;
    double m_fuelIssued = 0;
    double m_normRate = 0;
    double m_odometerAtDeparture = 0;
    double m_odometerAtReturn = 0;
    int m_invalid = 0;
    double m_fuelAtReturn = 0;
    int m_useGaz = 0;
};

} // namespace fuel
