/*
 * Computes the fuel balance of one trip. Setters load the odometer readings, the fuel issued and
 * on board, the norm rate and the tank capacity, and ValidateTrip sets the invalid flag that
 * Distance, FuelBeforeTrip, NormConsumption and RemainingFuel check before computing. Validation
 * should come first, because the flag starts at 0 and the computations otherwise run on whatever
 * was set. RemainingFuel writes its result into the stored return fuel, which ActualConsumption
 * and AverageConsumption then read, so those two depend on RemainingFuel or setFuelAtReturn having
 * run. Errors go to a message box through the message handler or into the caller's string, as the
 * mode chooses.
 */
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
    // Example: 1000 at departure and 1250 at return give 250 km.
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
    // Example: 250 km at 8.5 l/100 km gives 21.25 l; the rounding is to hundredths, with ties
    // going to even.
    return roundTo001(Distance() * m_normRate / 100);
}

double TShassi::RemainingFuel()
{
    // The unrounded remainder replaces the stored return fuel: 20 issued plus 10 on board minus
    // 21.25 stores 8.75.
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
    // Does not look at the invalid flag; a negative stored return fuel gives 0.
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
    // Any string other than the five modes leaves all four flags false and behaves like the silent
    // mode. At most one text is written per mode, and the text is left untouched when there is
    // nothing to write.
    const bool showOverflow = mode == kCheckWarn || mode == kCheckOverflow;
    const bool explainOverflow = mode == kCheckExplainOverflow;
    const bool showTripError = mode == kCheckWarn;
    const bool explainTripError = mode == kCheckExplain;

    // Overflow of the tank or cylinder: a warning only. The texts are made only where
    // they are shown or written (the reports check every trip silently).
    const double available = m_fuelIssued + m_fuelAtDeparture;
    // Overflow is only a warning and never sets the invalid flag; for example, 30 on board plus 50
    // issued against a 60 l tank reports 80.
    if ((showOverflow || explainOverflow) && available > 0 && m_tankCapacity > 0 && available > m_tankCapacity) {
        const QString message = num(available)
            + (m_useGaz == 1 ? QStringLiteral(" л. газа не поместится в баллон объемом ")
                             : QStringLiteral(" л. бензина не поместится в бензобаке объемом "))
            + num(m_tankCapacity) + QStringLiteral(" л.");
        if (showOverflow)
            showError(message);
        else
            text = message;
    }

    // Trip data: the first problem found.
    enum class Problem { None, NoDeparture, NoReturn, DepartureAbove, Equal, NoFuel, NoNorm };
    Problem problem = Problem::None;
    // The order decides which single problem is reported: with both odometers at 0, the missing
    // departure reading wins.
    if (m_odometerAtDeparture <= 0)
        problem = Problem::NoDeparture;
    else if (m_odometerAtReturn <= 0)
        problem = Problem::NoReturn;
    else if (m_odometerAtDeparture > m_odometerAtReturn)
        problem = Problem::DepartureAbove;
    else if (m_odometerAtDeparture == m_odometerAtReturn)
        problem = Problem::Equal;
    else if (m_fuelIssued <= 0 && m_fuelAtDeparture <= 0)
        problem = Problem::NoFuel;
    else if (m_normRate <= 0)
        problem = Problem::NoNorm;

    // A valid trip clears any invalid flag left by an earlier check of the same object.
    if (problem == Problem::None) {
        m_invalid = 0;
        return;
    }
    // The silent and overflow-only modes mark the trip invalid without building the message.
    if (!showTripError && !explainTripError) {
        m_invalid = 1;
        return;
    }

    QString error;
    switch (problem) {
    case Problem::None:
        break;
    case Problem::NoDeparture:
        error = QStringLiteral("НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ") + kBreak
            + QStringLiteral("АВТО ИЗ ГАРАЖА. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
        break;
    case Problem::NoReturn:
        error = QStringLiteral("НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ") + kBreak
            + QStringLiteral("АВТО В ГАРАЖ. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
        break;
    case Problem::DepartureAbove:
        error = QStringLiteral("ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ АВТО В РЕЙС (") + num(m_odometerAtDeparture)
            + QStringLiteral(" км.), НЕ МОЖЕТ ПРЕВЫШАТЬ ") + kBreak
            + QStringLiteral("ЗНАЧЕНИЕ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ АВТО ИЗ РЕЙСА (") + num(m_odometerAtReturn)
            + QStringLiteral(" км.).");
        break;
    case Problem::Equal:
        error = QStringLiteral("ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ АВТО В РЕЙС (") + num(m_odometerAtDeparture)
            + QStringLiteral(" км.), НЕ МОЖЕТ БЫТЬ РАВНЫМ") + kBreak
            + QStringLiteral("ЗНАЧЕНИЮ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ АВТО ИЗ РЕЙСА (") + num(m_odometerAtReturn)
            + QStringLiteral(" км.).");
        break;
    case Problem::NoFuel:
        error = m_useGaz == 1
            ? QStringLiteral("НЕ УКАЗАНО СКОЛЬКО ЛИТРОВ ГАЗА ЗАПРАВЛЕНО В") + kBreak
                + QStringLiteral("АВТОМОБИЛЬ ПЕРЕД ВЫЕЗДОМ В РЕЙС. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !")
            : QStringLiteral("НЕ УКАЗАНО СКОЛЬКО ЛИТРОВ БЕНЗИНА ЗАЛИТО В БАК") + kBreak
                + QStringLiteral("АВТОМОБИЛЯ ПЕРЕД ВЫЕЗДОМ В РЕЙС. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
        break;
    case Problem::NoNorm:
        error = m_useGaz == 1
            ? QStringLiteral("НЕ УКАЗАНО ЗНАЧЕНИЕ НОРМЫ РАСХОДА ГАЗА (л/100 км.). ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !")
            : QStringLiteral("НЕ УКАЗАНО ЗНАЧЕНИЕ НОРМЫ РАСХОДА БЕНЗИНА (л/100 км.). ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
        break;
    }
    if (showTripError)
        showError(error);
    else
        text = error;
    m_invalid = 1;
}

} // namespace fuel
