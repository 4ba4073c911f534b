/*
 * Tests TKoeff, which turns a trip's odometer readings, fuel figures and norm rate into the norm
 * consumption. It does this either with a plain correction percentage or from a vector of answer
 * codes. The same sums are checked in the report functions Report_NormRasx_Benzin and
 * Report_NormRasx_Gaz. fillTrip sets a 200 km trip with 10 l issued and 35 l at departure, and
 * runs ValidateTrip silently, which sets the Invalid() the tests read. Worked cases pin the
 * percentage, idling at a tenth of the norm per hour, the car's age, and the results kept from
 * parsed vectors.
 */
#include "fuel/koeff.h"
#include "fuel/reportfunctions.h"

#include "fuel/printpopravka.h"
#include "platform/system/errors.h"

#include <QLocale>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

using fuel::TKoeff;

namespace {

// 200 km at the given norm, fuel enough; validated.
void fillTrip(TKoeff &k, double norm, double departure = 1000, double arrival = 1200)
{
    k.setOdometerAtDeparture(departure);
    k.setOdometerAtReturn(arrival);
    k.setFuelIssued(10);
    k.setFuelAtDeparture(35);
    k.setNormRate(norm);
    QString text;
    k.ValidateTrip(fuel::kCheckSilent, text);
}

TEST(KoeffTest, WorkedExamples)
{
    TKoeff byPercent;
    fillTrip(byPercent, 10);
    byPercent.setCorrectionPercent(15);
    // 200 km at 10 l per 100 km is 20 l; plus 15 % gives 23.
    EXPECT_DOUBLE_EQ(byPercent.NormConsumption(), 23);

    // Total 15 % (city of class 3) and 2 hours of air conditioning while parked.
    TKoeff byVector;
    fillTrip(byVector, 10);
    byVector.setUseVector(1);
    byVector.setVector("Э=1;Д=1;А2=1;А3=2;М2=3;");
    // 20 plus 15 % is 23. Two hours at a tenth of the 10 l norm add 2 l, giving 25.
    EXPECT_DOUBLE_EQ(byVector.NormConsumption(), 25);
    EXPECT_DOUBLE_EQ(byVector.CorrectionPercent(), 15);
    EXPECT_DOUBLE_EQ(byVector.ParkedAirConHours(), 2);
    EXPECT_DOUBLE_EQ(byVector.ParkedAirConFuel(), 2);
    // The remaining fuel follows the corrected norm.
    EXPECT_DOUBLE_EQ(byVector.RemainingFuel(), 20);
}

struct PercentCase {
    const char *name;
    int useVector;
    double percent;
    QString vector;
    double expected;
    double applied; // the percentage the result applied, as the explanation names it
};

TEST(KoeffTest, ModesAndPercentages)
{
    const PercentCase cases[] = {
        {"plain", 0, 0, "", 20, 0},
        {"minus 15 %", 0, -15, "", 17, -15},
        {"percentage mode ignores the vector", 0, 0, "Э=1;Д=1;А2=1;А3=2;М2=3;З2=4;", 20, 0},
        {"empty vector ignores the percentage", 1, 20, "", 20, 0},
        {"vector total replaces the percentage", 1, 50, "Э=3;Д=1;М3=1;М5=1;", 17, -15},
        {"unknown mode", 2, 15, "Э=1;", 0, 0},
    };
    // -15 % on 20 l gives 17. The vector is read only in mode 1 and the percentage only in mode 0.
    // In mode 1, an empty vector gives the plain 20, and a vector total of -15 % overrides the 50
    // % set. Mode 2 gives 0 and applies nothing.
    for (const PercentCase &c : cases) {
        SCOPED_TRACE(c.name);
        TKoeff k;
        fillTrip(k, 10);
        k.setUseVector(c.useVector);
        k.setCorrectionPercent(c.percent);
        k.setVector(c.vector);
        EXPECT_DOUBLE_EQ(k.NormConsumption(), c.expected);
        EXPECT_DOUBLE_EQ(k.CorrectionPercent(), c.applied);
    }
}

TEST(KoeffTest, IdleFuelIsTenPercentOfTheNormPerHour)
{
    TKoeff k;
    k.setNormRate(9);
    k.setWarmUpHours(1.5);
    k.setLoadingHours(0);
    k.setParkedAirConHours(-2);
    // A 9 l norm times 0.1 times 1.5 h is 1.35; zero and negative hours add no fuel.
    EXPECT_DOUBLE_EQ(k.WarmUpFuel(), 1.35);
    EXPECT_EQ(k.LoadingFuel(), 0);
    EXPECT_EQ(k.ParkedAirConFuel(), 0);
    k.setInvalid(1); // not affected
    EXPECT_DOUBLE_EQ(k.WarmUpFuel(), 1.35);
}

TEST(KoeffTest, IdleTermsAreAddedUnrounded)
{
    TKoeff k;
    fillTrip(k, 9.99);
    k.setUseVector(1);
    k.setVector("З2=0,5;"); // 0.4995 l of idling
    // 19.98 + 0.4995
    EXPECT_DOUBLE_EQ(k.NormConsumption(), 0.4995 + 19.98);
}

// Hours set by the caller count only as the vector gives them: the percentage mode adds
// no idling, and the vector mode replaces all three hours, absent ones by 0.
TEST(KoeffTest, IdlingHoursComeOnlyFromTheVector)
{
    struct Case {
        const char *name;
        int useVector;
        QString vector;
        double norm;
        double airCon, warmUp, loading; // hours afterwards
    };
    const Case cases[] = {
        {"percentage mode", 0, "З0=1;З4=2;", 20, 4, 5, 6},
        {"vector without hours", 1, "Э=1;Д=1;", 20, 0, 0, 0},
        {"warm-up outside winter is not read", 1, "З4=2;З2=1;", 21, 0, 0, 1},
        {"air conditioning switched off", 1, "А2=0;А3=2;", 20, 0, 0, 0},
    };
    // In mode 0 the caller's 4, 5 and 6 hours stay but add no fuel, so the norm is the plain 20.
    // In mode 1 each hour comes from the vector alone. З4 without З0 gives no warm-up, while З2=1
    // adds 1 l to make 21. А3 with А2=0 gives no air-conditioning hours.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TKoeff k;
        fillTrip(k, 10);
        k.setParkedAirConHours(4);
        k.setWarmUpHours(5);
        k.setLoadingHours(6);
        k.setUseVector(c.useVector);
        k.setVector(c.vector);
        EXPECT_DOUBLE_EQ(k.NormConsumption(), c.norm);
        EXPECT_DOUBLE_EQ(k.ParkedAirConHours(), c.airCon);
        EXPECT_DOUBLE_EQ(k.WarmUpHours(), c.warmUp);
        EXPECT_DOUBLE_EQ(k.LoadingHours(), c.loading);
    }
}

TEST(KoeffTest, InvalidTripLeavesOnlyTheIdlingInVectorMode)
{
    TKoeff k;
    fillTrip(k, 10, 1000, 900);
    ASSERT_EQ(k.Invalid(), 1);
    k.setUseVector(1);
    k.setVector("Э=1;Д=1;М2=3;З2=3;");
    // Only the 3 hours of З2 remain, at 1 l each; the distance part of an invalid trip is 0.
    EXPECT_DOUBLE_EQ(k.NormConsumption(), 3);
    k.setUseVector(0);
    k.setCorrectionPercent(15);
    // In the percentage mode an invalid trip gives 0 outright.
    EXPECT_EQ(k.NormConsumption(), 0);
}

TEST(KoeffTest, AgeCoefficientCountsFromTheDepartureOdometer)
{
    TKoeff k;
    fillTrip(k, 10, 120000, 120200);
    k.setUseVector(1);
    k.setVector("Э=1;Д=1;");
    k.setWaybillDate(QDate(2024, 6, 15));
    k.setManufactureDate(QDate(2018, 6, 1));
    // The 6-year-old car at 120000 km adds 5 %, so 20 becomes 21.
    EXPECT_DOUBLE_EQ(k.NormConsumption(), 21);
    EXPECT_DOUBLE_EQ(k.CorrectionPercent(), 5);
}

TEST(KoeffTest, HoursThatAreNotANumberStopWithTheConversionError)
{
    TKoeff k;
    fillTrip(k, 10);
    k.setUseVector(1);
    k.setVector("З2=2.5;"); // a point is not the Russian decimal separator
    // The hours are converted with the locale's decimal separator, and a failed conversion throws
    // rather than reading 0.
    EXPECT_THROW(k.NormConsumption(), platform::ConversionError);
}

// What a vector gives is kept for the next waybill with that vector: the kept terms give
// bit for bit what reading the vector gives (read on a fresh thread, which keeps nothing
// yet), the car's age is worked out for each waybill, and the hours follow the locale.
TEST(KoeffTest, KeptVectorsGiveWhatReadingThemGives)
{
    struct Trip {
        double norm = 0, percent = 0, airCon = 0, warmUp = 0, loading = 0;
    };
    struct Car {
        QDate made;
        double odometer;
    };
    const Car cars[] = {{QDate(), 1000}, {QDate(2018, 6, 1), 120000}, {QDate(2010, 3, 1), 160000}};
    const QString vectors[] = {
        "Э=1;Д=1;А2=1;А3=2;М2=3;",
        "Э=3;Д=2;М4=1;Р7=2;З0=1;З1=7;З4=1,5;З2=0,5;",
        "Э=1;Д=1;А1=1;Р2=1;Р4=1;",
        "Э=2;Д=1;Р0=1;Р5=2;З2=3;",
    };
    // Each run builds a fresh TKoeff, so whatever carries over between runs is kept outside the
    // object.
    auto run = [](const QString &vector, const Car &car) {
        TKoeff k;
        fillTrip(k, 9.7, car.odometer, car.odometer + 213.4);
        k.setUseVector(1);
        k.setVector(vector);
        k.setWaybillDate(QDate(2024, 6, 15));
        k.setManufactureDate(car.made);
        Trip t;
        t.norm = k.NormConsumption();
        t.percent = k.CorrectionPercent();
        t.airCon = k.ParkedAirConHours();
        t.warmUp = k.WarmUpHours();
        t.loading = k.LoadingHours();
        return t;
    };
    for (const QString &vector : vectors) {
        for (const Car &car : cars) {
            SCOPED_TRACE(vector.toStdString() + " " + car.made.toString().toStdString());
            Trip read;
            // The run on a new thread reads the vector. The first run here can read and keep it,
            // and the second gets what was kept.
            std::thread([&] { read = run(vector, car); }).join();
            run(vector, car);
            const Trip kept = run(vector, car);
            // Trip holds only doubles, so comparing its bytes checks each result bit for bit.
            EXPECT_EQ(std::memcmp(&read, &kept, sizeof read), 0);

            fuel::TPrintPopravka answers;
            answers.ParseVector(vector);
            answers.setManufactureDate(car.made);
            answers.setWaybillDate(QDate(2024, 6, 15));
            answers.setMileage(car.odometer);
            // The percentage also equals what TPrintPopravka totals from the same vector, dates
            // and mileage.
            EXPECT_EQ(kept.percent, answers.TotalPercent());
        }
    }
    EXPECT_EQ(run(vectors[1], cars[0]).warmUp, 1.5);
    // Under an English default locale, 1,5 throws even for a vector already run under Russian,
    // while 1.5 converts.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_THROW(run(vectors[1], cars[0]), platform::ConversionError);
    EXPECT_EQ(run("Э=3;Д=2;З0=1;З4=1.5;", cars[0]).warmUp, 1.5);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_THROW(run("Э=3;Д=2;З0=1;З4=1.5;", cars[0]), platform::ConversionError);
}

// ---- the norm functions of the report templates ----

struct ReportCase {
    const char *name;
    bool gasFunction;
    double departure, arrival;
    bool popravka;
    double koeff;
    QString vector;
    double normBenzin, normGaz;
    bool flagGaz;
    double expected;
};

TEST(ReportNormTest, BenzinAndGaz)
{
    const ReportCase cases[] = {
        {"petrol", false, 1000, 1200, false, 0, "", 9, 0, false, 18},
        {"petrol plus 15 %", false, 1000, 1200, false, 15, "", 9, 0, false, 20.7},
        {"gas car on petrol uses the petrol norm", false, 1000, 1200, false, 0, "", 9, 7, true, 18},
        {"gas", true, 1000, 1200, false, 0, "", 9, 7, true, 14},
        {"gas for a car without the gas flag", true, 1000, 1200, true, 0, "З2=3;", 9, 7, false, 0},
        {"equal odometers", false, 1000, 1000, false, 15, "", 9, 0, false, 0},
        {"vector with idling on a wrong trip", false, 1000, 900, true, 0, "З2=3;", 10, 0, false, 3},
        {"vector", false, 1000, 1200, true, 0, "Э=1;Д=1;М2=3;", 10, 0, false, 23},
    };
    // 200 km at 9 l is 18, and plus 15 % is 20.7. The petrol function keeps the petrol norm for a
    // gas car. The gas function uses the 7 l gas norm for 14, and gives 0 for a car without the
    // gas flag. Equal odometers give 0. With arrival below departure, the vector still gives its 3
    // idling hours at 1 l. М2=3 adds 15 % to 20 for 23.
    for (const ReportCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto fn = c.gasFunction ? &fuel::Report_NormRasx_Gaz : &fuel::Report_NormRasx_Benzin;
        // The last two arguments are the 10 and 35 that fillTrip sets as fuel issued and fuel at
        // departure.
        const double result = fn(c.departure, c.arrival, c.popravka, c.koeff, c.vector, c.normBenzin,
                                 c.normGaz, c.flagGaz, QDate(), QDate(2024, 6, 15), 10, 35);
        EXPECT_DOUBLE_EQ(result, c.expected);
    }
}

TEST(ReportNormTest, TheZeroDateMeansNoManufactureDate)
{
    // A car of 124 years would not qualify anyway; the zero date must not count as one.
    const double withZeroDate = fuel::Report_NormRasx_Benzin(
        200000, 200200, true, 0, "Э=1;Д=1;", 10, 0, false, QDate(1899, 12, 30), QDate(2024, 6, 15), 10, 35);
    // 30 December 1899 is read as no date, so no age term is added and the result stays at 20.
    EXPECT_DOUBLE_EQ(withZeroDate, 20);
    const double sixYears = fuel::Report_NormRasx_Benzin(
        200000, 200200, true, 0, "Э=1;Д=1;", 10, 0, false, QDate(2018, 1, 1), QDate(2024, 6, 15), 10, 35);
    // Six years at 200000 km add 5 %, giving 21.
    EXPECT_DOUBLE_EQ(sixYears, 21);
}

} // namespace
