/*
 * Checks the text vector that TPrintPopravka keeps for its questionnaire answers, a run of
 * "code=value;" entries. Setters fill the answers and BuildVector writes them out. ParseVector
 * reads a vector back into flags and values, TotalPercent sums a percentage from them, and the
 * static VectorValue pulls one code's value out of a vector. Most tests build a vector, parse it
 * into a fresh object, give that object the same dates after parsing, and expect the same text and
 * total again. fuel::storedVector cuts a vector to the 140 characters that are stored, and parsing
 * must still read a vector cut that way.
 */
#include "fuel/printpopravka.h"

#include "platform/system/cp1251.h"
#include "platform/system/errors.h"

#include <gtest/gtest.h>

#include <functional>

using fuel::TPrintPopravka;

namespace {

// A fixed waybill date keeps results independent of the day the tests run; manufacture dates are
// derived from it by whole years.
const QDate kWaybill(2024, 6, 15);

TEST(VectorTest, ExampleOfACityCarInWinter)
{
    TPrintPopravka p;
    p.setManufactureDate(kWaybill.addYears(-2));
    p.setWaybillDate(kWaybill);
    p.setInCity(true);
    p.setCitySize("3");
    p.setWinter(true);
    p.setWinterSurcharge("10");
    p.setWarmUpHours("2");
    EXPECT_EQ(p.BuildVector(), "А5=1;Э=1;Д=1;М2=3;З0=1;З1=10;З4=2;");
    // The same total is checked again on the parsed object, so ParseVector must restore every
    // answer that TotalPercent reads.
    EXPECT_EQ(p.TotalPercent(), 25);

    TPrintPopravka back;
    back.ParseVector("А5=1;Э=1;Д=1;М2=3;З0=1;З1=10;З4=2;");
    // The dates are given to the parsed object after ParseVector, as they were to p, before it
    // builds and sums again.
    back.setManufactureDate(kWaybill.addYears(-2));
    back.setWaybillDate(kWaybill);
    EXPECT_TRUE(back.InCity());
    EXPECT_TRUE(back.Roads1_3());
    EXPECT_EQ(back.CitySize(), "3");
    EXPECT_EQ(back.WinterSurcharge(), "10");
    EXPECT_EQ(back.WarmUpHours(), "2");
    EXPECT_EQ(back.TotalPercent(), 25);
    EXPECT_EQ(back.BuildVector(), "А5=1;Э=1;Д=1;М2=3;З0=1;З1=10;З4=2;");
}

TEST(VectorTest, EmptyAnswerSetAndEmptyVector)
{
    TPrintPopravka fresh;
    // An object with no setters called builds an empty vector and totals 0.
    EXPECT_EQ(fresh.BuildVector(), "");
    EXPECT_EQ(fresh.TotalPercent(), 0);

    TPrintPopravka p;
    // Parsing the empty vector leaves every flag off and every numeric answer at the text "0",
    // which is also what VectorValue gives for a missing code.
    p.ParseVector("");
    EXPECT_FALSE(p.InCity() || p.InSuburb() || p.OutsideTowns() || p.Roads1_3() || p.Roads4_5());
    EXPECT_FALSE(p.RunIn() || p.ParkedAirCon() || p.MovingAirCon() || p.WindingRoads() || p.Winter());
    EXPECT_FALSE(p.FrequentStops() || p.SpecialVehicle() || p.PlainTerrain());
    for (const QString &item : {p.CarTransfer(), p.CitySize(), p.Altitude(), p.LowSpeedMode(), p.TrainingDrive(),
                                p.Extreme1_3(), p.Extreme4_5(), p.EmptyOffRoad(), p.LoadedOffRoad(),
                                p.LoadingHours()})
        EXPECT_EQ(item, "0");
    // Read only under their flags, which are off.
    EXPECT_EQ(p.ParkedAirConHours(), "");
    EXPECT_EQ(p.WarmUpHours(), "");
    EXPECT_EQ(p.WinterSurcharge(), "");
    EXPECT_EQ(p.BuildVector(), "");
}

TEST(VectorTest, VectorValue)
{
    struct Case {
        QStringView code;
        QString vector;
        QString value;
    };
    // A code that is present gives the text between its "=" and the next ";" or the end, decimal
    // commas included; a code that is absent, or that has no "=" or nothing after it, gives "0".
    const Case cases[] = {
        {u"Р1", "Э=3;Р1=2;", "2"},
        {u"М2", "Э=3;Р1=2;", "0"},
        {u"З1", "З0=1;З1=15;", "15"},
        {u"З4", "З0=1;З4=1,5;", "1,5"},
        {u"Р1", "Э=3;Р1=2", "2"},       // last entry lost its ";"
        {u"З2", "Э=3;З2=10,25", "10,25"},
        {u"Р1", "Э=3;Р1", "0"},         // cut before its "="
        {u"Р1", "Э=3;Р1=", "0"},        // nothing after "="
        {u"Р1", "Р1=;Э=3;", ";Э=3"},    // the first character after "=" is always the value's
        {u"Э", "", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vector.toStdString());
        // VectorValue is static, so these cases need no object.
        EXPECT_EQ(TPrintPopravka::VectorValue(c.code, c.vector), c.value);
    }
}

TEST(VectorTest, TotalPercentMayBeNegative)
{
    TPrintPopravka p;
    p.ParseVector("Э=3;Д=1;М3=1;М5=1;");
    // Some entries add negative percentages, so the sum can fall below zero; here it comes to -15.
    EXPECT_EQ(p.TotalPercent(), -15);
}

TEST(VectorTest, ReadingOnlySwitchesLocationFlagsOn)
{
    TPrintPopravka p;
    p.setRoads4_5(true);
    // Roads4_5 is already on before the parse; "Э=2;" switches InSuburb on, and Roads1_3 with it
    // through its setter.
    p.ParseVector("Э=2;");
    EXPECT_TRUE(p.InSuburb());
    EXPECT_TRUE(p.Roads1_3()); // through the setter
    EXPECT_TRUE(p.Roads4_5()); // not switched off

    // Values outside the lists switch nothing on.
    TPrintPopravka q;
    // Э=4 and Д=3 are outside the values ParseVector knows, so no location flag is set.
    q.ParseVector("Э=4;Д=3;");
    EXPECT_FALSE(q.InCity() || q.InSuburb() || q.OutsideTowns() || q.Roads1_3() || q.Roads4_5());
}

TEST(VectorTest, SurchargeAndWarmUpAreReadOnlyInWinter)
{
    TPrintPopravka p;
    // Without "З0=1" the winter flag stays off, and З1 and З4 are skipped: their getters return
    // empty text rather than "0".
    p.ParseVector("З1=15;З4=2;");
    EXPECT_FALSE(p.Winter());
    EXPECT_EQ(p.WinterSurcharge(), "");
    EXPECT_EQ(p.WarmUpHours(), "");

    TPrintPopravka q;
    // "А2=0" leaves parked air conditioning off, so the А3 hours after it are not read.
    q.ParseVector("А2=0;А3=2;");
    EXPECT_EQ(q.ParkedAirConHours(), "");
}

TEST(VectorTest, ValuesThatAreNotNumbersStopWithTheConversionError)
{
    TPrintPopravka p;
    // A value that is not a number stops ParseVector by throwing platform::ConversionError.
    EXPECT_THROW(p.ParseVector("Э=x;"), platform::ConversionError);
    TPrintPopravka q;
    q.ParseVector("Р1=7;"); // an item outside the list: no percentage
    // Р1=7 parses, but TotalPercent throws when it looks up the percentage for a value outside the
    // list.
    EXPECT_THROW(q.TotalPercent(), platform::ConversionError);
}

// Answer sets of the questionnaire: build, read back into a fresh object, build again.
TEST(VectorTest, RoundTripOfQuestionnaireAnswers)
{
    using Fill = std::function<void(TPrintPopravka &)>;
    // Each case has a trace name, a fill function that calls setters on a fresh object, the exact
    // vector expected, and the total it must sum to.
    struct Case {
        const char *name;
        Fill fill;
        QString vector;
        int total;
    };
    const Case cases[] = {
        {"city, air conditioning, hours",
         [](TPrintPopravka &p) {
             p.setInCity(true);
             p.setParkedAirCon(true);
             p.setParkedAirConHours("1,5");
             p.setMovingAirCon(true);
             p.setCitySize("5");
             p.setAltitude("2");
             p.setFrequentStops(true);
             p.setLoadingHours("0,5");
         },
         "А5=1;Э=1;Д=1;А2=1;А3=1,5;А4=1;М2=5;М3=2;Р2=1;З2=0,5;", 47},
        {"outside towns on roads IV-V",
         [](TPrintPopravka &p) {
             p.setOutsideTowns(true);
             p.setRoads4_5(true);
             p.setCarTransfer("3");
             p.setWindingRoads(true);
             p.setLowSpeedMode("2");
             p.setSpecialVehicle(true);
             p.setExtreme4_5("2");
             p.setEmptyOffRoad("1");
             p.setLoadedOffRoad("2");
             p.setWinter(true);
             p.setWinterSurcharge("12");
             p.setWarmUpHours("3");
         },
         "А5=1;Э=3;Д=2;Р1=3;М4=1;Р0=2;Р4=1;Р7=2;Р8=1;Р9=2;З0=1;З1=12;З4=3;", 207},
        {"suburb, training and run-in",
         [](TPrintPopravka &p) {
             p.setInSuburb(true);
             p.setRunIn(true);
             p.setCarTransfer("1"); // not with run-in
             p.setTrainingDrive("2");
             p.setExtreme1_3("3");
             p.setCitySize("4"); // not outside a city
         },
         "А5=1;Э=2;Д=1;А1=1;Р5=2;Р6=3;", 85},
    };
    // Every case runs the same sequence: dates, fill, build, and sum; then parse into a second
    // object, dates again, rebuild and re-sum.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPrintPopravka p;
        p.setManufactureDate(kWaybill.addYears(-1));
        p.setWaybillDate(kWaybill);
        c.fill(p);
        const QString vector = p.BuildVector();
        EXPECT_EQ(vector, c.vector);
        EXPECT_EQ(p.TotalPercent(), c.total);

        TPrintPopravka back;
        back.ParseVector(vector);
        back.setManufactureDate(kWaybill.addYears(-1));
        back.setWaybillDate(kWaybill);
        // The rebuilt vector must match the first one character for character, entry order
        // included.
        EXPECT_EQ(back.BuildVector(), vector);
        EXPECT_EQ(back.TotalPercent(), c.total);
    }

    // What did not apply comes back as "0" or off.
    TPrintPopravka p;
    p.setInSuburb(true);
    p.setCitySize("4");
    p.setRunIn(true);
    p.setCarTransfer("1");
    // Hours set without setParkedAirCon are not written, so after parsing the flag is off and the
    // hours read back empty.
    p.setParkedAirConHours("2");
    TPrintPopravka back;
    back.ParseVector(p.BuildVector());
    EXPECT_EQ(back.CitySize(), "0");
    EXPECT_EQ(back.CarTransfer(), "0");
    EXPECT_FALSE(back.ParkedAirCon());
    EXPECT_EQ(back.ParkedAirConHours(), "");
}

TEST(VectorTest, StoredFieldKeeps140Characters)
{
    QString longVector;
    for (int i = 0; i < 40; ++i)
        longVector += "Э=1;";
    // Forty copies of a four-character entry make 160 characters, 20 over the stored limit.
    ASSERT_EQ(longVector.size(), 160);
    const QString stored = fuel::storedVector(longVector);
    EXPECT_EQ(stored.size(), 140);
    // The cut is counted in characters, and in cp1251 each of them takes one byte, so the stored
    // field holds 140 bytes.
    EXPECT_EQ(platform::toCp1251(stored).size(), 140);
    EXPECT_EQ(fuel::storedVector("Э=1;"), "Э=1;");
    // Hours typed with characters outside the code page still take one byte each.
    const QString odd = "З2=1" + QString(200, QChar(0x00BD)) + ";";
    // Even with 200 characters that have no cp1251 byte, the encoded length stays 140; the cut is
    // a plain left(140) of the text.
    EXPECT_EQ(platform::toCp1251(fuel::storedVector(odd)).size(), 140);
    EXPECT_EQ(fuel::storedVector(odd), odd.left(140));

    // A vector cut inside its last entry still reads that value to the end.
    const QString vector = QString("Э=3;Д=2;Р1=3;М4=1;Р0=2;Р4=1;Р7=2;Р8=1;Р9=2;З0=1;З1=12;З4=3;") + "З2=" + QString(90, '1') + ";";
    // The 90-digit З2 value pushes the end of the vector past 140 characters, so the cut lands
    // inside that value and its ";" is lost.
    const QString cut = fuel::storedVector(vector);
    ASSERT_FALSE(cut.endsWith(';'));
    TPrintPopravka p;
    p.ParseVector(cut);
    // The value is read from just after "З2=" to the end of the cut text, matching VectorValue for
    // an entry without a closing ";".
    EXPECT_EQ(p.LoadingHours(), cut.mid(cut.indexOf("З2=") + 3));
    // Entries before the cut still parse normally: З4=3 is read because "З0=1" comes before it.
    EXPECT_EQ(p.WarmUpHours(), "3");
}

} // namespace
