#pragma once

#include "fuel/shassi.h"

#include <QDate>
#include <QString>

namespace fuel {

class TPrintPopravka;

// The trip fuel balance with the norm corrected by a total percentage or by the
// coefficient vector of the waybill (percentages plus idling hours).
class TKoeff : public TShassi {
public:
    void setParkedAirConHours(double v) { m_parkedAirConHours = v; }
    void setWarmUpHours(double v) { m_warmUpHours = v; }
    void setCorrectionPercent(double v) { m_correctionPercent = v; }
    void setVector(const QString &v) { m_vector = v; }
    // 0 = by CorrectionPercent, 1 = by Vector; any other value gives a norm of 0.
    void setUseVector(int v) { m_useVector = v; }
    void setManufactureDate(const QDate &d) { m_manufactureDate = d; }
    void setWaybillDate(const QDate &d) { m_waybillDate = d; }
    void setLoadingHours(double v) { m_loadingHours = v; }

    double ParkedAirConHours() const { return m_parkedAirConHours; }
    double WarmUpHours() const { return m_warmUpHours; }
    double CorrectionPercent() const { return m_correctionPercent; }
    const QString &Vector() const { return m_vector; }
    int UseVector() const { return m_useVector; }
    const QDate &ManufactureDate() const { return m_manufactureDate; }
    const QDate &WaybillDate() const { return m_waybillDate; }
    double LoadingHours() const { return m_loadingHours; }

    // The corrected norm consumption. In vector mode it takes the idling hours and
    // the total percentage from the vector into this object first. Afterwards
    // CorrectionPercent is the percentage the result applied (0 for an empty vector and
    // for an unknown mode), so that what explains the result names it. Throws
    // platform::ConversionError for hours in the vector that are not a number.
    double NormConsumption() override;

    // Fuel of one kind of idling: 10 % of the norm per hour, when its hours are above 0.
    double ParkedAirConFuel() const;
    double WarmUpFuel() const;
    double LoadingFuel() const;

protected:
    // Distance x norm / 100, with the percentage applied, rounded to 0.01.
    double correctedBase() const;

    double m_parkedAirConHours = 0;
    double m_warmUpHours = 0;
    double m_correctionPercent = 0;
    QString m_vector;
    int m_useVector = 0;
    QDate m_manufactureDate;
    QDate m_waybillDate;
    double m_loadingHours = 0;

private:
    int readVector(TPrintPopravka &catalogue);
};

} // namespace fuel
