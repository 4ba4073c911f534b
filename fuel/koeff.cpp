#include "fuel/koeff.h"
#include "fuel/printpoprrich.h"
#include "fuel/rounding.h"

#include "platform/system/numfmt.h"

namespace fuel {
namespace {

double idleFuel(double hours, double normRate)
{
    return hours > 0 ? hours * 10 * normRate / 100 : 0;
}

double hoursOf(const QString &text)
{
    return platform::strToFloat(text.isEmpty() ? QStringLiteral("0") : text);
}

} // namespace

double TKoeff::ParkedAirConFuel() const
{
    return idleFuel(m_parkedAirConHours, m_normRate);
}

double TKoeff::WarmUpFuel() const
{
    return idleFuel(m_warmUpHours, m_normRate);
}

double TKoeff::LoadingFuel() const
{
    return idleFuel(m_loadingHours, m_normRate);
}

double TKoeff::correctedBase() const
{
    const double base = Distance() * m_normRate / 100;
    if (m_correctionPercent == 0)
        return roundTo001(base);
    return roundTo001(base * (0.01 * m_correctionPercent + 1));
}

double TKoeff::NormConsumption()
{
    TPrintPoprRich catalogue;
    double result = 0;
    if (m_useVector == 0) {
        result = correctedBase();
    } else if (m_useVector == 1) {
        if (m_vector.isEmpty()) {
            // No answers: nothing corrects the norm, whatever percentage was typed.
            m_correctionPercent = 0;
            result = correctedBase();
        } else {
            catalogue.ParseVector(m_vector);
            catalogue.setManufactureDate(m_manufactureDate);
            catalogue.setWaybillDate(m_waybillDate);
            catalogue.setMileage(m_odometerAtDeparture);
            m_parkedAirConHours = hoursOf(catalogue.ParkedAirConHours());
            m_warmUpHours = hoursOf(catalogue.WarmUpHours());
            m_loadingHours = hoursOf(catalogue.LoadingHours());
            result = result + ParkedAirConFuel() + WarmUpFuel() + LoadingFuel();
            m_correctionPercent = catalogue.TotalPercent();
            result += correctedBase();
        }
    } else {
        m_correctionPercent = 0;
    }
    return result;
}

} // namespace fuel
