/*
 * Tests how TKoeffRichV explains a trip's fuel use. ExplainFixture sets the odometer readings,
 * fuel, norm and fuel type, runs ExplainNorm or ExplainActual into a RichDocument and compares
 * each paragraph as (text, style) runs. The cases cover the full petrol layout, a correction
 * percentage from the caller or from a vector, gas wording, overuse, a short distance, invalid
 * odometer readings, idle-hour terms in the formula line, and consumption worked back from a typed
 * remainder.
 */
#include "fuel/koeffrichv.h"

#include "platform/richtext/richdocument.h"

#include <gtest/gtest.h>

using fuel::TKoeffRichV;
using platform::RichDocument;

namespace {

using Runs = QList<std::pair<QString, int>>;

Runs runsOf(const RichDocument::Paragraph &p)
{
    Runs out;
    for (const RichDocument::Run &r : p.runs)
        out << std::make_pair(r.text, r.textStyle);
    return out;
}

// Separator line of this layout: 106 dashes, unlike the 80 of the correction explanation.
const QString kSep(106, QLatin1Char('-'));

struct ExplainFixture : ::testing::Test {
    RichDocument view{platform::waybillStyles()};
    TKoeffRichV trip;

    // A nonzero gas switches every "бензин" wording to "газ".
    void fill(double departure, double arrival, double atDeparture, double issued, double norm, int gas = 0)
    {
        trip.setOdometerAtDeparture(departure);
        trip.setOdometerAtReturn(arrival);
        trip.setFuelAtDeparture(atDeparture);
        trip.setFuelIssued(issued);
        trip.setNormRate(norm);
        trip.setUseGaz(gas);
    }
    // Appends to view without clearing it, so tests that explain more than once clear the view
    // first.
    QList<Runs> explain()
    {
        trip.ExplainNorm(view);
        QList<Runs> out;
        for (const RichDocument::Paragraph &p : view.paragraphs()) {
            EXPECT_EQ(p.paraStyle, 0);
            out << runsOf(p);
        }
        return out;
    }
};

// Traced: 1200 − 1000 = 200 km, 35 + 10 = 45 l before departure, and 9 × 200 / 100 = 18 l used.
// That leaves 45 − 18 = 27 l, which is also stored in FuelAtReturn. The average section appears
// because the remainder is positive.
TEST_F(ExplainFixture, PetrolTripRunByRun)
{
    fill(1000, 1200, 35, 10, 9);
    const QList<Runs> p = explain();
    const QList<Runs> expected = {
        {{kSep, 1}},
        {{"ИСХОДНЫЕ ДАННЫЕ:", 1}},
        {{kSep, 1}},
        {{"Остаток бензина с прошлого рейса = ", 5}, {"35 л.", 5}},
        {{"Заправлено бензина перед выездом = 10 л.", 5}},
        {{"Число литров бензина перед выездом =  ", 0},
         {"(остаток бензина с прошлого рейса + число заправленных литров бензина ) = ", 4},
         {"45 л.", 2}},
        {{"Норма расхода бензина (литров на 100 км.) = ", 0}, {"9 л.", 8}},
        {{"Пробег автомобиля за рейс = ", 0}, {"200 км.", 2}},
        {{kSep, 1}},
        {{"РАСЧЕТ РАСХОДА ТОПЛИВА НА АВТОМОБИЛЬ:", 1}},
        {{kSep, 1}},
        {{"Расход бензина за рейс = ", 0},
         {"(", 4},
         {"норма расхода бензина * Пробег авто / 100) = ", 4},
         {"18 л.", 2}},
        {{kSep, 1}},
        {{"Средний расход бензина (литров на 100 км.) составил: ", 4}, {"9 л.", 8}},
        {{kSep, 1}},
        {{"ВЫЧИСЛЕНИЕ ПРИМЕРНОГО ОСТАТКА ТОПЛИВА В БАКЕ АВТО:", 1}},
        {{kSep, 1}},
        {{"Примерный остаток бензина после возврата в гараж = ", 0},
         {"(Число литров бензина перед выездом - число израсходованных литров газа) = ", 4},
         {"27 л.", 2}},
    };
    EXPECT_EQ(p, expected);
    EXPECT_DOUBLE_EQ(trip.FuelAtReturn(), 27);
    EXPECT_TRUE(view.isFormatted());
}

// The base use is 9 × 200 / 100 = 18 l. Raised by 15 % it becomes 20,7 l, lowered by 15 % it
// becomes 15,3 l.
TEST_F(ExplainFixture, CorrectionPercentInTheFormula)
{
    struct Case {
        double percent;
        Runs formula;
        QString vector = {}; // not empty: vector mode
    };
    const Case cases[] = {
        // The vector's total (15 %) replaces the percentage the caller set.
        {40,
         {{"Расход бензина за рейс = ", 0},
          {"(Увеличенная на ", 4},
          {"15% ", 7},
          {"норма расхода бензина * Пробег авто / 100) = ", 4},
          {"20,7 л.", 2}},
         "Э=1;Д=1;М2=3;"},
        {15,
         {{"Расход бензина за рейс = ", 0},
          {"(Увеличенная на ", 4},
          {"15% ", 7},
          {"норма расхода бензина * Пробег авто / 100) = ", 4},
          {"20,7 л.", 2}}},
        {-15,
         {{"Расход бензина за рейс = ", 0},
          {"(Уменьшенная на ", 4},
          {"-15% ", 7},
          {"норма расхода бензина * Пробег авто / 100) = ", 4},
          {"15,3 л.", 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.percent);
        view.clear();
        fill(1000, 1200, 35, 10, 9);
        trip.setCorrectionPercent(c.percent);
        // Vector mode is turned on only for the row that has a vector. In that mode the vector's
        // total replaces the percentage set above.
        trip.setUseVector(c.vector.isEmpty() ? 0 : 1);
        trip.setVector(c.vector);
        EXPECT_EQ(explain().at(11), c.formula);
    }
}

// 20 l at 10 l/100 km over 200 km uses all 20 l, so the remainder is 0. That remainder and the
// zero left from the last trip are shown in style 6, and the average section is left out, giving
// 16 paragraphs.
TEST_F(ExplainFixture, GasWordingAndSourceValuesOfZero)
{
    fill(1000, 1200, 0, 20, 10, 1);
    const QList<Runs> p = explain();
    EXPECT_EQ(p.at(3), (Runs{{"Остаток газа с прошлого рейса = ", 5}, {"0 л.", 6}}));
    EXPECT_EQ(p.at(4), (Runs{{"Заправлено газа перед выездом = 20 л.", 5}}));
    EXPECT_EQ(p.last().at(1).first,
              "(Число литров газа перед выездом - число израсходованных литров газа) = ");
    EXPECT_EQ(p.last().at(2), std::make_pair(QString("0 л."), 6)); // 20 - 20
    EXPECT_EQ(p.size(), 16); // remaining 0: no average section
}

// 5 + 5 = 10 l against 18 l used leaves −8 l. Without the average section, paragraph 12 is already
// the separator of the remainder section.
TEST_F(ExplainFixture, OveruseHasNoAverageAndANegativeRemainingInRed)
{
    fill(1000, 1200, 5, 5, 9);
    const QList<Runs> p = explain();
    ASSERT_EQ(p.size(), 16);
    EXPECT_EQ(p.at(12).at(0).first, kSep);
    EXPECT_EQ(p.at(13).at(0).first, "ВЫЧИСЛЕНИЕ ПРИМЕРНОГО ОСТАТКА ТОПЛИВА В БАКЕ АВТО:");
    EXPECT_EQ(p.last().at(2), std::make_pair(QString("-8 л."), 6));
    EXPECT_DOUBLE_EQ(trip.FuelAtReturn(), -8);
}

// The 0,05 km trip is shown rounded to "0 км." and marked in style 6.
TEST_F(ExplainFixture, ShortDistanceIsShownInRed)
{
    fill(100, 100.05, 35, 10, 9);
    const QList<Runs> p = explain();
    EXPECT_EQ(p.at(7), (Runs{{"Пробег автомобиля за рейс = ", 0}, {"0 км.", 6}}));
}

// A zero return reading writes only the warning line. FuelAtReturn keeps the 5 set before, and the
// document is still formatted.
TEST_F(ExplainFixture, InvalidTripWritesOneRedLine)
{
    fill(1000, 0, 35, 10, 9);
    trip.setFuelAtReturn(5);
    const QList<Runs> p = explain();
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p.at(0), (Runs{{"НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ АВТО В ГАРАЖ. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !", 3}}));
    EXPECT_DOUBLE_EQ(trip.FuelAtReturn(), 5);
    EXPECT_TRUE(view.isFormatted());
}

// At this norm each idle hour costs one litre. The trip line adds 20 + 2 + 1,5 + 3 = 26,5 l, and
// its terms are ordered air conditioning, warm-up, loading.
TEST_F(ExplainFixture, IdlingFromTheVector)
{
    fill(1000, 1200, 35, 10, 10);
    trip.setUseVector(1);
    trip.setVector("А2=1;А3=2;З0=1;З4=1,5;З2=3;");
    const QList<Runs> p = explain();
    EXPECT_EQ(p.at(11), (Runs{{"Расход бензина за ", 0},
                              {"2 час.", 7},
                              {" работы кондиционера во время стоянки составил: ", 0},
                              {"2 л.", 7}}));
    EXPECT_EQ(p.at(12), (Runs{{"Расход бензина на прогрев (простой с работающим двигателем) за время ", 0},
                              {"1,5 час.", 7},
                              {", составил: ", 0},
                              {"1,5 л.", 7}}));
    EXPECT_EQ(p.at(13), (Runs{{"Расход бензина на работу двигателя (при погрузке / разгрузке) за время ", 0},
                              {"3 час.", 7},
                              {", составил: ", 0},
                              {"3 л.", 7}}));
    EXPECT_EQ(p.at(14), (Runs{{"Расход бензина за рейс = ", 0},
                              {"Расход бензина на работу кондиционера во время стоянки + ", 4},
                              {"Расход бензина на прогрев (простой с работающим двигателем) + ", 4},
                              {"Расход бензина на работу двигателя (при погрузке / разгрузке) + ", 4},
                              {"(", 4},
                              {"норма расхода бензина * Пробег авто / 100) = ", 4},
                              {"26,5 л.", 2}}));
}

// Idling terms of the formula line for each combination of present hours.
TEST_F(ExplainFixture, IdlingTermsByCombination)
{
    const QString a = "Расход бензина на работу кондиционера во время стоянки + ";
    const QString w = "Расход бензина на прогрев (простой с работающим двигателем) + ";
    const QString l = "Расход бензина на работу двигателя (при погрузке / разгрузке) + ";
    struct Case {
        double a, w, l;
        QStringList terms;
    };
    // Order of the terms: warm-up comes before air conditioning when only those two are present,
    // but after it when all three are. A negative warm-up value removes every term.
    const Case cases[] = {
        {0, 0, 0, {}},
        {1, 0, 0, {a}},
        {0, 1, 0, {w}},
        {1, 1, 0, {w, a}},
        {0, 0, 1, {l}},
        {1, 0, 1, {a, l}},
        {0, 1, 1, {w, l}},
        {1, 1, 1, {a, w, l}},
        {1, -1, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.w << c.l);
        view.clear();
        fill(1000, 1200, 35, 10, 10);
        trip.setParkedAirConHours(c.a);
        trip.setWarmUpHours(c.w);
        trip.setLoadingHours(c.l);
        QStringList terms;
        for (const Runs &runs : explain())
            if (runs.at(0).first == "Расход бензина за рейс = ")
                for (const auto &[text, style] : runs)
                    if (text.startsWith("Расход бензина на"))
                        terms << text;
        EXPECT_EQ(terms, c.terms);
    }
}

// ExplainActual works back from the typed remainder: 45 − 27 = 18 l over 200 km gives 9 l/100 km.
// 45 − 30,33 = 14,67 l gives 7,335, shown as "7,34". A remainder of 50 l, more than the 45 l
// before departure, gives "0 л.".
TEST_F(ExplainFixture, ActualConsumption)
{
    struct Case {
        double typed;
        QString average;
    };
    const Case cases[] = {{27, "9 л."}, {50, "0 л."}, {30.33, "7,34 л."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        view.clear();
        fill(1000, 1200, 35, 10, 9);
        trip.setFuelAtReturn(c.typed);
        trip.ExplainActual(view);
        QList<Runs> p;
        for (const RichDocument::Paragraph &para : view.paragraphs())
            p << runsOf(para);
        const QList<Runs> expected = {
            {{"Число литров бензина перед выездом =  ", 0},
             {"(остаток бензина с прошлого рейса + число заправленных литров бензина ) = ", 4},
             {"45 л.", 2}},
            {{"Пробег автомобиля за рейс = ", 0}, {"200 км.", 2}},
            {{"Расход бензина (литров на 100 км.) = ", 0}, {c.average, 8}},
        };
        EXPECT_EQ(p, expected);
        EXPECT_TRUE(view.isFormatted());
    }
}

// A zero departure reading yields only the single warning paragraph.
TEST_F(ExplainFixture, ActualConsumptionOfAnInvalidTrip)
{
    fill(0, 1200, 35, 10, 9);
    trip.ExplainActual(view);
    ASSERT_EQ(view.paragraphCount(), 1);
    EXPECT_EQ(view.plainText(), "НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПЕРЕД ВЫЕЗДОМ АВТО ИЗ ГАРАЖА. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !");
}

} // namespace
