#include "fuel/shassi.h"
#include "fuel/rounding.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/numfmt.h"

namespace fuel {
namespace {

const QString kBreak = QStringLiteral("\r\n");

QString num(double v)
{
    return platform::formatGeneral(v);
}

} // namespace

double TShassi::Distance() const
{
    return m_invalid == 1 ? 0 : m_odometerAtReturn - m_odometerAtDeparture;
}

double TShassi::FuelBeforeTrip() const
{
    return m_invalid == 1 ? 0 : m_fuelIssued + m_fuelAtDeparture;
}

double TShassi::NormConsumption()
{
    if (m_invalid == 1)
        return 0;
    return roundTo001(Distance() * m_normRate / 100);
}

double TShassi::RemainingFuel()
{
    m_fuelAtReturn = m_invalid == 1 ? 0 : FuelBeforeTrip() - NormConsumption();
    return m_fuelAtReturn;
}

QString TShassi::NormConsumptionText()
{
    return num(NormConsumption());
}

QString TShassi::RemainingFuelText()
{
    return num(roundTo001(RemainingFuel()));
}

double TShassi::ActualConsumption() const
{
    return m_fuelAtReturn >= 0 ? FuelBeforeTrip() - m_fuelAtReturn : 0;
}

double TShassi::AverageConsumption() const
{
    const double actual = ActualConsumption();
    return actual > 0 ? actual * 100 / Distance() : 0;
}

void TShassi::showError(const QString &message) const
{
    m_messages.showMessage(message, platform::kCaptionError.toString(), platform::MessageKind::Error);
}

void TShassi::ValidateTrip(QStringView mode, QString &text)
{
    const bool showOverflow = mode == kCheckWarn || mode == kCheckOverflow;
    const bool explainOverflow = mode == kCheckExplainOverflow;
    const bool showTripError = mode == kCheckWarn;
    const bool explainTripError = mode == kCheckExplain;

    // Overflow of the tank or cylinder: a warning only.
    const double available = m_fuelIssued + m_fuelAtDeparture;
    if (available > 0 && m_tankCapacity > 0 && available > m_tankCapacity) {
        const QString message = num(available)
            + (m_useGaz == 1 ? QStringLiteral(" л. газа не поместится в баллон объемом ")
                             : QStringLiteral(" л. бензина не поместится в бензобаке объемом "))
            + num(m_tankCapacity) + QStringLiteral(" л.");
        if (showOverflow)
            showError(message);
        else if (explainOverflow)
            text = message;
    }

    // Trip data: the first problem found.
    const QString d = num(m_odometerAtDeparture);
    const QString r = num(m_odometerAtReturn);
    QString error;
    if (m_odometerAtDeparture <= 0) {
        error = QStringLiteral("НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ") + kBreak
            + QStringLiteral("АВТО ИЗ ГАРАЖА. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
    } else if (m_odometerAtReturn <= 0) {
        error = QStringLiteral("НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ") + kBreak
            + QStringLiteral("АВТО В ГАРАЖ. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
    } else if (m_odometerAtDeparture > m_odometerAtReturn) {
        error = QStringLiteral("ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ АВТО В РЕЙС (") + d
            + QStringLiteral(" км.), НЕ МОЖЕТ ПРЕВЫШАТЬ ") + kBreak
            + QStringLiteral("ЗНАЧЕНИЕ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ АВТО ИЗ РЕЙСА (") + r + QStringLiteral(" км.).");
    } else if (m_odometerAtDeparture == m_odometerAtReturn) {
        error = QStringLiteral("ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ АВТО В РЕЙС (") + d
            + QStringLiteral(" км.), НЕ МОЖЕТ БЫТЬ РАВНЫМ") + kBreak
            + QStringLiteral("ЗНАЧЕНИЮ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ АВТО ИЗ РЕЙСА (") + r + QStringLiteral(" км.).");
    } else if (m_fuelIssued <= 0 && m_fuelAtDeparture <= 0) {
        error = m_useGaz == 1
            ? QStringLiteral("НЕ УКАЗАНО СКОЛЬКО ЛИТРОВ ГАЗА ЗАПРАВЛЕНО В") + kBreak
                + QStringLiteral("АВТОМОБИЛЬ ПЕРЕД ВЫЕЗДОМ В РЕЙС. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !")
            : QStringLiteral("НЕ УКАЗАНО СКОЛЬКО ЛИТРОВ БЕНЗИНА ЗАЛИТО В БАК") + kBreak
                + QStringLiteral("АВТОМОБИЛЯ ПЕРЕД ВЫЕЗДОМ В РЕЙС. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
    } else if (m_normRate <= 0) {
        error = m_useGaz == 1
            ? QStringLiteral("НЕ УКАЗАНО ЗНАЧЕНИЕ НОРМЫ РАСХОДА ГАЗА (л/100 км.). ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !")
            : QStringLiteral("НЕ УКАЗАНО ЗНАЧЕНИЕ НОРМЫ РАСХОДА БЕНЗИНА (л/100 км.). ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
    }

    if (error.isEmpty()) {
        m_invalid = 0;
        return;
    }
    if (showTripError)
        showError(error);
    else if (explainTripError)
        text = error;
    m_invalid = 1;
}

} // namespace fuel
