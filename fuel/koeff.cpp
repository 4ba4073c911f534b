#include "fuel/koeff.h"
#include "fuel/printpopravka.h"
#include "fuel/rounding.h"

#include "platform/system/numfmt.h"

#include <QHash>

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
    double result = 0;
    if (m_useVector == 0) {
        result = correctedBase();
    } else if (m_useVector == 1) {
        if (m_vector.isEmpty()) {
            // No answers: nothing corrects the norm, whatever percentage was typed.
            m_correctionPercent = 0;
            result = correctedBase();
        } else {
            TPrintPopravka catalogue;
            catalogue.setManufactureDate(m_manufactureDate);
            catalogue.setWaybillDate(m_waybillDate);
            catalogue.setMileage(m_odometerAtDeparture);
            const int answersPercent = readVector(catalogue);
            result = result + ParkedAirConFuel() + WarmUpFuel() + LoadingFuel();
            m_correctionPercent = catalogue.AgePercent() + answersPercent;
            result += correctedBase();
        }
    } else {
        m_correctionPercent = 0;
    }
    return result;
}

// The idling hours of the vector into this object, and the percentage of its answers.
// The vectors of a run of waybills repeat, so what each gives is kept (the hours are
// read with the locale's decimal separator, which is kept with them); a vector that
// cannot be read is read again each time, and throws as it did.
int TKoeff::readVector(TPrintPopravka &catalogue)
{
    struct Terms {
        QChar separator;
        double parkedAirConHours;
        double warmUpHours;
        double loadingHours;
        int answersPercent;
    };
    constexpr qsizetype kKeptVectors = 1024;
    thread_local QHash<QString, Terms> known;
    const QChar separator = platform::decimalSeparator();
    if (const auto it = known.constFind(m_vector); it != known.constEnd() && it->separator == separator) {
        m_parkedAirConHours = it->parkedAirConHours;
        m_warmUpHours = it->warmUpHours;
        m_loadingHours = it->loadingHours;
        return it->answersPercent;
    }
    catalogue.ParseVector(m_vector);
    m_parkedAirConHours = hoursOf(catalogue.ParkedAirConHours());
    m_warmUpHours = hoursOf(catalogue.WarmUpHours());
    m_loadingHours = hoursOf(catalogue.LoadingHours());
    const int answersPercent = catalogue.AnswersPercent();
    if (known.size() >= kKeptVectors)
        known.clear();
    known.insert(m_vector, {separator, m_parkedAirConHours, m_warmUpHours, m_loadingHours, answersPercent});
    return answersPercent;
}

} // namespace fuel
