/*
 * Exercises TShassi, which turns a trip's odometer, fuel, norm, gas flag and tank figures into a
 * validity flag, messages and a fuel balance. Each test fills a fresh object through its setters
 * and then calls ValidateTrip with a mode. The mode decides whether problems are shown in message
 * boxes, written into the text argument, or dropped. ValidateTrip also sets Invalid and computes
 * the figures that the getters later return, so the getters are read only after the call.
 */
#include "fuel/shassi.h"

#include "platform/skin/skinmessage.h"
#include "platform/skin/testing/scriptedui.h"

#include <gtest/gtest.h>

using fuel::TShassi;
using platform::MessageButton;
using platform::testing::ScriptedUi;

namespace {

// The defaults are a valid petrol trip: 200 km, 10 + 35 = 45 l before departure, a norm of 9 l/100
// km, and a tank capacity of 0, which skips the overflow check. Brace lists in the cases give the
// fields in declaration order.
struct Trip {
    double departure = 1000;
    double arrival = 1200;
    double issued = 10;
    double atDeparture = 35;
    double norm = 9;
    int gas = 0;
    double tank = 0;
};

void fill(TShassi &t, const Trip &trip)
{
    t.setOdometerAtDeparture(trip.departure);
    t.setOdometerAtReturn(trip.arrival);
    t.setFuelIssued(trip.issued);
    t.setFuelAtDeparture(trip.atDeparture);
    t.setNormRate(trip.norm);
    t.setUseGaz(trip.gas);
    t.setTankCapacity(trip.tank);
}

// These are the messages for a missing departure odometer and a missing return odometer, which
// several tests expect word for word, CRLF included.
const QString kNoDeparture =
    "НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ\r\nАВТО ИЗ ГАРАЖА. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !";
const QString kNoReturn =
    "НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ\r\nАВТО В ГАРАЖ. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !";

struct CheckCase {
    const char *name;
    Trip trip;
    QString message; // empty: the trip is valid
};

TEST(ValidateTripTest, FirstProblemInOrderIsReported)
{
    // The cases follow the order of the checks, and only the first failure is reported. With both
    // odometers at 0, only the departure message comes back. Issued plus remaining fuel must be
    // above 0, so 0 + 5 passes. The norm must be above 0, and the gas flag picks the petrol or gas
    // wording.
    const CheckCase cases[] = {
        {"valid", {}, ""},
        {"both odometers 0: check 1 only", {0, 0, 10, 35, 9, 0, 0}, kNoDeparture},
        {"no departure odometer", {-5, 1200, 0, 0, 0, 0, 0}, kNoDeparture},
        {"no return odometer", {1000, 0, 10, 35, 9, 0, 0}, kNoReturn},
        {"departure above return", {1000, 900, 10, 35, 9, 0, 0},
         "ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ АВТО В РЕЙС (1000 км.), НЕ МОЖЕТ ПРЕВЫШАТЬ \r\n"
         "ЗНАЧЕНИЕ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ АВТО ИЗ РЕЙСА (900 км.)."},
        {"equal odometers", {1000.5, 1000.5, 0, 0, 0, 0, 0},
         "ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ АВТО В РЕЙС (1000,5 км.), НЕ МОЖЕТ БЫТЬ РАВНЫМ\r\n"
         "ЗНАЧЕНИЮ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ АВТО ИЗ РЕЙСА (1000,5 км.)."},
        {"no petrol", {1000, 1200, 0, 0, 9, 0, 0},
         "НЕ УКАЗАНО СКОЛЬКО ЛИТРОВ БЕНЗИНА ЗАЛИТО В БАК\r\nАВТОМОБИЛЯ ПЕРЕД ВЫЕЗДОМ В РЕЙС. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !"},
        {"no gas", {1000, 1200, -1, 0, 9, 1, 0},
         "НЕ УКАЗАНО СКОЛЬКО ЛИТРОВ ГАЗА ЗАПРАВЛЕНО В\r\nАВТОМОБИЛЬ ПЕРЕД ВЫЕЗДОМ В РЕЙС. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !"},
        {"fuel left only is enough", {1000, 1200, 0, 5, 9, 0, 0}, ""},
        {"no fuel and no norm: the fuel check comes first", {1000, 1200, 0, -2, 0, 0, 0},
         "НЕ УКАЗАНО СКОЛЬКО ЛИТРОВ БЕНЗИНА ЗАЛИТО В БАК\r\nАВТОМОБИЛЯ ПЕРЕД ВЫЕЗДОМ В РЕЙС. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !"},
        {"no petrol norm", {1000, 1200, 10, 0, 0, 0, 0},
         "НЕ УКАЗАНО ЗНАЧЕНИЕ НОРМЫ РАСХОДА БЕНЗИНА (л/100 км.). ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !"},
        {"no gas norm", {1000, 1200, 10, 0, -1, 1, 0},
         "НЕ УКАЗАНО ЗНАЧЕНИЕ НОРМЫ РАСХОДА ГАЗА (л/100 км.). ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !"},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        TShassi t;
        fill(t, c.trip);
        // The flag is seeded opposite to the expected outcome, so a stale value cannot pass the
        // check below.
        t.setInvalid(c.message.isEmpty() ? 1 : 0); // the call sets it either way
        QString text;
        t.ValidateTrip(fuel::kCheckExplain, text);
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(t.Invalid(), c.message.isEmpty() ? 0 : 1);
    }
}

TEST(ValidateTripTest, OverflowMessages)
{
    struct OverflowCase {
        const char *name;
        Trip trip;
        QString message;
    };
    // Overflow happens when issued plus remaining fuel exceeds a positive tank capacity, for
    // example 40 + 15.5 = 55.5 > 50. Exactly 50 fills the tank and raises nothing. A capacity of 0
    // or below skips the check. Figures are printed with a comma decimal separator.
    const OverflowCase cases[] = {
        {"petrol", {1000, 1200, 40, 15.5, 9, 0, 50}, "55,5 л. бензина не поместится в бензобаке объемом 50 л."},
        {"gas", {1000, 1200, 60, 10, 9, 1, 55.5}, "70 л. газа не поместится в баллон объемом 55,5 л."},
        {"exactly full", {1000, 1200, 40, 10, 9, 0, 50}, ""},
        {"no tank capacity", {1000, 1200, 400, 10, 9, 0, 0}, ""},
        {"nothing issued", {1000, 1200, 0, 0, 9, 0, -10}, ""},
        {"negative tank capacity", {1000, 1200, 40, 10, 9, 0, -10}, ""},
    };
    for (const OverflowCase &c : cases) {
        SCOPED_TRACE(c.name);
        TShassi t;
        fill(t, c.trip);
        QString text;
        t.ValidateTrip(fuel::kCheckExplainOverflow, text);
        EXPECT_EQ(text, c.message);
    }
}

TEST(ValidateTripTest, OverflowAloneLeavesTheTripValid)
{
    TShassi t;
    fill(t, {1000, 1200, 40, 15.5, 9, 0, 50});
    QString text;
    t.setInvalid(1);
    // An overflow writes its text but still clears the flag that was preset to 1.
    t.ValidateTrip(fuel::kCheckExplainOverflow, text);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(t.Invalid(), 0);
}

TEST(ValidateTripTest, ExplainOverflowWithWrongOdometerGivesNoTextButInvalid)
{
    TShassi t;
    fill(t, {1000, 900, 10, 35, 9, 0, 0});
    // ExplainOverflow writes only overflow text; with no tank set there is none, so the seeded
    // text survives while the odometer error still sets Invalid.
    QString text = "as passed";
    t.ValidateTrip(fuel::kCheckExplainOverflow, text);
    EXPECT_EQ(text, "as passed");
    EXPECT_EQ(t.Invalid(), 1);
}

// What each mode shows, for a trip with an overflow and a missing return odometer.
TEST(ValidateTripTest, ModesShowOrWriteTheRightMessages)
{
    const QString overflow = "55 л. бензина не поместится в бензобаке объемом 50 л.";
    struct ModeCase {
        QStringView mode;
        QStringList boxes;
        QString text;
    };
    // The trip is 20 + 35 = 55 l for a 50 l tank, with the return odometer at 0. Warn shows the
    // overflow box and then the validation box. Overflow shows only the first. The two Explain
    // modes write one message each into text. Silent and an unknown mode do neither. Invalid is 1
    // in every mode.
    const ModeCase cases[] = {
        {fuel::kCheckWarn, {overflow, kNoReturn}, ""},
        {fuel::kCheckOverflow, {overflow}, ""},
        {fuel::kCheckExplainOverflow, {}, overflow},
        {fuel::kCheckExplain, {}, kNoReturn},
        {fuel::kCheckSilent, {}, ""},
        {u"что-то другое", {}, ""},
    };
    platform::SkinMessage box;
    platform::SkinData skin;
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.mode.toString().toStdString());
        ScriptedUi ui;
        // One Ok answer is queued for each box the mode should show.
        for (qsizetype i = 0; i < c.boxes.size(); ++i)
            ui.press(MessageButton::Ok);
        TShassi t;
        fill(t, {1000, 0, 20, 35, 9, 0, 50});
        t.setSkinMessage(&box);
        t.setSkinData(&skin);
        QString text;
        t.ValidateTrip(c.mode, text);
        EXPECT_EQ(ui.texts(), c.boxes);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(t.Invalid(), 1);
        // Every box goes through the skinned path, with the error caption and a single Ok button.
        for (const platform::UiRequest &r : ui.requests()) {
            EXPECT_EQ(r.source, platform::MessageSource::Skinned);
            EXPECT_EQ(r.caption, "ОШИБКА!");
            EXPECT_EQ(r.buttons, QList<MessageButton>{MessageButton::Ok});
        }
    }
}

TEST(ValidateTripTest, WithoutBothSkinObjectsThePlainBoxIsUsed)
{
    platform::SkinMessage box;
    platform::SkinData skin;
    // which = 0 sets neither skin object, 1 sets only the message box and 2 sets only the skin
    // data; all three fall back to the plain box.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        TShassi t;
        fill(t, {0, 1200, 10, 35, 9, 0, 0});
        if (which == 1)
            t.setSkinMessage(&box); // skin data missing
        if (which == 2)
            t.setSkinData(&skin); // message box missing
        QString text;
        t.ValidateTrip(fuel::kCheckWarn, text);
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().source, platform::MessageSource::Plain);
        EXPECT_EQ(ui.last().text, kNoDeparture);
    }
}

// Distance is 1200 - 1000 = 200. Fuel before the trip is 10 + 35 = 45. The norm is 200 * 9 / 100 =
// 18. Remaining is 45 - 18 = 27, which is also stored as FuelAtReturn. Actual consumption is 45 -
// 27 = 18, and the average is 18 * 100 / 200 = 9.
TEST(TripBalanceTest, ValidTripFigures)
{
    TShassi t;
    fill(t, {1000, 1200, 10, 35, 9, 0, 0});
    QString text;
    t.ValidateTrip(fuel::kCheckSilent, text);
    EXPECT_DOUBLE_EQ(t.Distance(), 200);
    EXPECT_DOUBLE_EQ(t.FuelBeforeTrip(), 45);
    EXPECT_DOUBLE_EQ(t.NormConsumption(), 18);
    EXPECT_DOUBLE_EQ(t.RemainingFuel(), 27);
    EXPECT_DOUBLE_EQ(t.FuelAtReturn(), 27);
    EXPECT_DOUBLE_EQ(t.ActualConsumption(), 18);
    EXPECT_DOUBLE_EQ(t.AverageConsumption(), 9);
    EXPECT_EQ(t.NormConsumptionText(), "18");
}

TEST(TripBalanceTest, RoundingOfNormAndRemainingText)
{
    TShassi t;
    // The norm is 100 * 12.3456 / 100 = 12.3456, rounded to 0.01 as 12.35. Its text uses a comma.
    fill(t, {1000, 1100, 0.004, 25, 12.3456, 0, 0});
    QString text;
    t.ValidateTrip(fuel::kCheckSilent, text);
    EXPECT_DOUBLE_EQ(t.NormConsumption(), 12.35);
    EXPECT_EQ(t.NormConsumptionText(), "12,35");
    // 25.004 - 12.35 = 12.654, not rounded when stored.
    EXPECT_NEAR(t.RemainingFuel(), 12.654, 1e-12);
    EXPECT_EQ(t.RemainingFuelText(), "12,65");

    TShassi u;
    // Remaining is 25.004 - 18 = 7.004, kept unrounded; its text rounds to 0.01 and drops trailing
    // zeros, giving "7".
    fill(u, {1000, 1200, 7.004, 18, 9, 0, 0}); // remaining 7.004
    u.ValidateTrip(fuel::kCheckSilent, text);
    EXPECT_EQ(u.RemainingFuelText(), "7");
    EXPECT_NEAR(u.FuelAtReturn(), 7.004, 1e-12);
}

TEST(TripBalanceTest, NegativeRemainingIsStoredUnchanged)
{
    TShassi t;
    // The trip starts with 5 + 5 = 10 l against a norm of 18, so remaining is -8.
    fill(t, {1000, 1200, 5, 5, 9, 0, 0});
    QString text;
    t.ValidateTrip(fuel::kCheckSilent, text);
    EXPECT_DOUBLE_EQ(t.RemainingFuel(), -8);
    EXPECT_DOUBLE_EQ(t.FuelAtReturn(), -8);
    EXPECT_DOUBLE_EQ(t.ActualConsumption(), 0); // FuelAtReturn below 0
    EXPECT_DOUBLE_EQ(t.AverageConsumption(), 0);
}

TEST(TripBalanceTest, InvalidTripGivesZerosAndStoresZeroRemaining)
{
    TShassi t;
    fill(t, {1000, 900, 10, 35, 9, 0, 0});
    t.setFuelAtReturn(12);
    QString text;
    t.ValidateTrip(fuel::kCheckSilent, text);
    ASSERT_EQ(t.Invalid(), 1);
    EXPECT_EQ(t.ActualConsumption(), -12); // not tested against Invalid itself
    EXPECT_EQ(t.Distance(), 0);
    EXPECT_EQ(t.FuelBeforeTrip(), 0);
    EXPECT_EQ(t.NormConsumption(), 0);
    EXPECT_EQ(t.RemainingFuel(), 0);
    EXPECT_EQ(t.FuelAtReturn(), 0);
    EXPECT_EQ(t.AverageConsumption(), 0);

    // Corrected data clear the flag again.
    t.setOdometerAtReturn(1100);
    // Calling ValidateTrip again on corrected data resets Invalid to 0 and recomputes the figures:
    // 1100 - 1000 gives 100.
    t.ValidateTrip(fuel::kCheckSilent, text);
    EXPECT_EQ(t.Invalid(), 0);
    EXPECT_DOUBLE_EQ(t.Distance(), 100);
}

TEST(TripBalanceTest, ActualConsumptionFromTypedRemaining)
{
    TShassi t;
    fill(t, {1000, 1200, 10, 35, 9, 0, 0});
    QString text;
    t.ValidateTrip(fuel::kCheckSilent, text);
    // A typed FuelAtReturn below 0 gives 0 for both actual and average consumption.
    t.setFuelAtReturn(-1);
    EXPECT_EQ(t.ActualConsumption(), 0);
    EXPECT_EQ(t.AverageConsumption(), 0);
    t.setFuelAtReturn(27);
    EXPECT_DOUBLE_EQ(t.AverageConsumption(), 9);
    // 45 - 50 = -5 for actual consumption; the average is 0 whenever actual consumption is not
    // positive.
    t.setFuelAtReturn(50);
    EXPECT_DOUBLE_EQ(t.ActualConsumption(), -5);
    EXPECT_EQ(t.AverageConsumption(), 0);
}

} // namespace
