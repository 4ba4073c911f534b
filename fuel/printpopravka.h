#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <array>

namespace fuel {

// The 24 correction codes: Cyrillic capital letters, a digit behind all but Э and Д.
namespace code {
inline constexpr QStringView A5 = u"А5";
inline constexpr QStringView E = u"Э";
inline constexpr QStringView D = u"Д";
inline constexpr QStringView A1 = u"А1";
inline constexpr QStringView R1 = u"Р1";
inline constexpr QStringView A2 = u"А2";
inline constexpr QStringView A3 = u"А3";
inline constexpr QStringView A4 = u"А4";
inline constexpr QStringView M2 = u"М2";
inline constexpr QStringView M3 = u"М3";
inline constexpr QStringView M4 = u"М4";
inline constexpr QStringView R2 = u"Р2";
inline constexpr QStringView R0 = u"Р0";
inline constexpr QStringView R4 = u"Р4";
inline constexpr QStringView R5 = u"Р5";
inline constexpr QStringView M5 = u"М5";
inline constexpr QStringView R6 = u"Р6";
inline constexpr QStringView R7 = u"Р7";
inline constexpr QStringView R8 = u"Р8";
inline constexpr QStringView R9 = u"Р9";
inline constexpr QStringView Z0 = u"З0";
inline constexpr QStringView Z1 = u"З1";
inline constexpr QStringView Z4 = u"З4";
inline constexpr QStringView Z2 = u"З2";
} // namespace code

// All codes in the order of the coefficient vector.
inline constexpr std::array<QStringView, 24> kCorrectionCodes = {
    code::A5, code::E,  code::D,  code::A1, code::R1, code::A2, code::A3, code::A4,
    code::M2, code::M3, code::M4, code::R2, code::R0, code::R4, code::R5, code::M5,
    code::R6, code::R7, code::R8, code::R9, code::Z0, code::Z1, code::Z4, code::Z2,
};

// Modes of the coefficient methods; any other text is a coefficient vector to read.
inline constexpr QStringView kModeVector = u"Вычислить вектор";
inline constexpr QStringView kModePercent = u"Вычислить поправку";
inline constexpr QStringView kModeExplain = u"Пояснить";

// Length of the stored vector field, in cp1251 characters.
inline constexpr int kVectorFieldLength = 140;
// The vector as the stored field keeps it: its first 140 characters.
QString storedVector(const QString &vector);

// One answer set of the correction questionnaire and the catalogue of the correction
// coefficients: for every code, when it applies, its vector entry, its percentage and
// its explanation paragraph.
class TPrintPopravka {
public:
    TPrintPopravka() = default;
    TPrintPopravka(const TPrintPopravka &) = delete;
    TPrintPopravka &operator=(const TPrintPopravka &) = delete;
    virtual ~TPrintPopravka() = default;

    // Item answers take the decimal text of the chosen item; "-1" and "0" are stored as "0".
    void setLowSpeedMode(const QString &v);
    void setLoadedOffRoad(const QString &v);
    void setTrainingDrive(const QString &v);
    void setEmptyOffRoad(const QString &v);
    void setExtreme4_5(const QString &v);
    void setExtreme1_3(const QString &v);
    void setCarTransfer(const QString &v);
    void setCitySize(const QString &v);
    void setAltitude(const QString &v);
    // Trimmed; empty is stored as "0".
    void setWinterSurcharge(const QString &v);
    void setWarmUpHours(const QString &v);
    void setParkedAirConHours(const QString &v);
    // "0" when blank, otherwise as given (not trimmed).
    void setLoadingHours(const QString &v);
    void setFrequentStops(bool v) { m_frequentStops = v; }
    void setSpecialVehicle(bool v) { m_specialVehicle = v; }
    void setPlainTerrain(bool v) { m_plainTerrain = v; }
    void setWinter(bool v) { m_winter = v; }
    void setRunIn(bool v) { m_runIn = v; }
    void setParkedAirCon(bool v) { m_parkedAirCon = v; }
    void setMovingAirCon(bool v) { m_movingAirCon = v; }
    // Working in a city or a suburb means roads I-III as well.
    void setInCity(bool v);
    void setInSuburb(bool v);
    void setOutsideTowns(bool v) { m_outsideTowns = v; }
    void setRoads1_3(bool v) { m_roads1_3 = v; }
    void setRoads4_5(bool v) { m_roads4_5 = v; }
    void setWindingRoads(bool v) { m_windingRoads = v; }
    // A null date (or the zero date 30.12.1899) means none.
    void setManufactureDate(const QDate &d) { m_manufactureDate = d; }
    void setWaybillDate(const QDate &d) { m_waybillDate = d; }
    void setMileage(double v) { m_mileage = v; }

    const QString &LowSpeedMode() const { return m_lowSpeedMode; }
    bool FrequentStops() const { return m_frequentStops; }
    bool SpecialVehicle() const { return m_specialVehicle; }
    bool PlainTerrain() const { return m_plainTerrain; }
    const QString &LoadedOffRoad() const { return m_loadedOffRoad; }
    const QString &TrainingDrive() const { return m_trainingDrive; }
    const QString &WinterSurcharge() const { return m_winterSurcharge; }
    const QString &EmptyOffRoad() const { return m_emptyOffRoad; }
    const QString &Extreme4_5() const { return m_extreme4_5; }
    bool Winter() const { return m_winter; }
    const QString &Extreme1_3() const { return m_extreme1_3; }
    bool RunIn() const { return m_runIn; }
    bool ParkedAirCon() const { return m_parkedAirCon; }
    bool MovingAirCon() const { return m_movingAirCon; }
    bool InCity() const { return m_inCity; }
    bool Roads1_3() const { return m_roads1_3; }
    bool Roads4_5() const { return m_roads4_5; }
    bool WindingRoads() const { return m_windingRoads; }
    const QString &CarTransfer() const { return m_carTransfer; }
    const QString &CitySize() const { return m_citySize; }
    const QString &WarmUpHours() const { return m_warmUpHours; }
    const QString &Altitude() const { return m_altitude; }
    const QDate &ManufactureDate() const { return m_manufactureDate; }
    const QDate &WaybillDate() const { return m_waybillDate; }
    bool InSuburb() const { return m_inSuburb; }
    bool OutsideTowns() const { return m_outsideTowns; }
    const QString &ParkedAirConHours() const { return m_parkedAirConHours; }
    double Mileage() const { return m_mileage; }
    const QString &LoadingHours() const { return m_loadingHours; }

    // Coefficient methods, in the order of the vector. Modes: kModeVector gives the
    // entry when the code applies (else empty); kModePercent the percentage ("0" when
    // it does not apply; codes without a percentage leave result alone); kModeExplain
    // the paragraph (else empty; Э, Д and З0 leave result alone); any other text is a
    // vector from which the method reads its own answer.
    void CoefA5(QStringView mode, QString &result);
    void CoefE(QStringView mode, QString &result);
    void CoefD(QStringView mode, QString &result);
    void CoefA1(QStringView mode, QString &result);
    void CoefR1(QStringView mode, QString &result);
    void CoefA2A3(QStringView mode, QString &result);
    void CoefA4(QStringView mode, QString &result);
    void CoefM2(QStringView mode, QString &result);
    void CoefM3(QStringView mode, QString &result);
    void CoefM4(QStringView mode, QString &result);
    void CoefR2(QStringView mode, QString &result);
    void CoefR0(QStringView mode, QString &result);
    void CoefR4(QStringView mode, QString &result);
    void CoefR5(QStringView mode, QString &result);
    void CoefM5(QStringView mode, QString &result);
    void CoefR6(QStringView mode, QString &result);
    void CoefR7(QStringView mode, QString &result);
    void CoefR8(QStringView mode, QString &result);
    void CoefR9(QStringView mode, QString &result);
    void CoefZ0(QStringView mode, QString &result);
    void CoefZ1(QStringView mode, QString &result);
    void CoefZ4(QStringView mode, QString &result);
    void CoefZ2(QStringView mode, QString &result);

    // The vector of the current answers (not cut to the field length).
    QString BuildVector();
    // Total correction percentage of the current answers; throws
    // platform::ConversionError for a percentage that is not a whole number.
    int TotalPercent();
    // The two parts of TotalPercent(): the car's age (А5: the dates and the mileage) and
    // every other answer (the vector's).
    int AgePercent() const;
    int AnswersPercent() const;
    // Sets the answers from a vector; meant for a fresh object.
    void ParseVector(const QString &vector);
    // The value of one code in a vector, "0" when it has none.
    static QString VectorValue(QStringView code, QStringView vector);

private:
    QString m_lowSpeedMode;
    bool m_frequentStops = false;
    bool m_specialVehicle = false;
    bool m_plainTerrain = false;
    QString m_loadedOffRoad;
    QString m_trainingDrive;
    QString m_winterSurcharge;
    QString m_emptyOffRoad;
    QString m_extreme4_5;
    bool m_winter = false;
    QString m_extreme1_3;
    bool m_runIn = false;
    bool m_parkedAirCon = false;
    bool m_movingAirCon = false;
    bool m_inCity = false;
    bool m_roads1_3 = false;
    bool m_roads4_5 = false;
    bool m_windingRoads = false;
    QString m_carTransfer;
    QString m_citySize;
    QString m_warmUpHours;
    QString m_altitude;
    QDate m_manufactureDate;
    QDate m_waybillDate;
    bool m_inSuburb = false;
    bool m_outsideTowns = false;
    QString m_parkedAirConHours;
    double m_mileage = 0;
    QString m_loadingHours;
};

} // namespace fuel
