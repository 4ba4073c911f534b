/*
 * Tests the correction catalogue of TPrintPopravka. Each Coef method is called through a member
 * pointer in three modes: vector entry, percentage and explanatory paragraph. Before the calls, a
 * per-case setup function sets the object's answers, and each result string is compared with the
 * expected value. The result starts as a sentinel, so a test can tell a method that writes an
 * empty string from one that leaves the string alone. Further tests cover the А5 age and mileage
 * thresholds, how the answer setters normalise text, a conversion failure on non-numeric hours,
 * and the rule that every code is a Cyrillic letter plus digits that reaches built vectors.
 */
#include "tests/fuel/catalogue_texts.h"

#include "fuel/printpopravka.h"

#include "platform/system/cp1251.h"
#include "platform/system/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using fuel::TPrintPopravka;
using namespace expected;

namespace {

using Method = void (TPrintPopravka::*)(QStringView, QString &);
using SetupFn = std::function<void(TPrintPopravka &)>;

// Sentinel put into the result before each call. A method that does not write the result leaves
// this value, and CoefCase's nullopt fields are compared against it.
const QString kUntouched = "untouched";

// One table row: the method under test, how to prepare the answers, and the expected output in
// each mode. entry is always compared; percent and paragraph fall back to kUntouched when they are
// nullopt.
struct CoefCase {
    const char *name;
    Method method;
    SetupFn setup;
    QString entry;
    std::optional<QString> percent;   // nullopt: the method leaves the result alone
    std::optional<QString> paragraph; // nullopt: likewise
};

// Expected explanation of an idle-hours code: the catalogue text, the hours as typed, then the
// percentage. The cases give the percentage as ten times the hours, with the decimal comma kept:
// "2" gives "20", "0,25" gives "2,5" and "1,5" gives "15".
QString hours(const QString &text, const QString &h, const QString &times10)
{
    return text + h + " час. простоя = " + times10 + " %";
}

// Runs one CoefCase on a fresh TPrintPopravka. The result is reset to the sentinel before each of
// the three modes, so one mode's output cannot pass for the next mode's.
void runCase(const CoefCase &c)
{
    // Labels any failure with the case name, since all rows of a table run inside one TEST.
    SCOPED_TRACE(c.name);
    TPrintPopravka p;
    c.setup(p);
    QString result = kUntouched;
    (p.*c.method)(fuel::kModeVector, result);
    EXPECT_EQ(result, c.entry);
    result = kUntouched;
    (p.*c.method)(fuel::kModePercent, result);
    EXPECT_EQ(result, c.percent.value_or(kUntouched));
    result = kUntouched;
    (p.*c.method)(fuel::kModeExplain, result);
    EXPECT_EQ(result, c.paragraph.value_or(kUntouched));
}

// Э, Д and З0 only describe where and when the trip ran. They write a vector entry and leave both
// percent and paragraph alone. The cases fix precedence: outside towns beats city for Э, and roads
// IV-V beat roads I-III for Д. Calling setInCity, even with false, is enough for Д=1.
TEST(CatalogueTest, LocationAndRoadCodesDescribeOnly)
{
    // Marks the modes in which the method must not touch the result.
    const auto none = std::nullopt;
    const CoefCase cases[] = {
        {"city", &TPrintPopravka::CoefE, [](auto &p) { p.setInCity(true); }, "Э=1;", none, none},
        {"suburb", &TPrintPopravka::CoefE, [](auto &p) { p.setInSuburb(true); }, "Э=2;", none, none},
        {"outside wins", &TPrintPopravka::CoefE, [](auto &p) { p.setInCity(true); p.setOutsideTowns(true); }, "Э=3;", none, none},
        {"no place", &TPrintPopravka::CoefE, [](auto &) {}, "", none, none},
        {"roads I-III", &TPrintPopravka::CoefD, [](auto &p) { p.setRoads1_3(true); }, "Д=1;", none, none},
        {"roads IV-V wins", &TPrintPopravka::CoefD, [](auto &p) { p.setRoads1_3(true); p.setRoads4_5(true); }, "Д=2;", none, none},
        {"city means roads I-III", &TPrintPopravka::CoefD, [](auto &p) { p.setInCity(false); }, "Д=1;", none, none},
        {"no roads", &TPrintPopravka::CoefD, [](auto &) {}, "", none, none},
        {"winter", &TPrintPopravka::CoefZ0, [](auto &p) { p.setWinter(true); }, "З0=1;", none, none},
        {"no winter", &TPrintPopravka::CoefZ0, [](auto &) {}, "", none, none},
    };
    for (const CoefCase &c : cases)
        runCase(c);
}

// Yes/no answers. With the flag on, the entry is "<code>=1;", the percent is the code's fixed
// figure and the paragraph is its catalogue text. With the flag off, entry and paragraph are
// written empty and percent is "0". М4 needs outside towns and winding roads; without a road
// category it behaves as roads I-III, and roads IV-V raise it from 10 to 30. М5 needs plain
// terrain, altitude "1", roads I-III and outside towns, and it is the one negative figure here.
TEST(CatalogueTest, FlagCodes)
{
    const CoefCase cases[] = {
        {"А1", &TPrintPopravka::CoefA1, [](auto &p) { p.setRunIn(true); }, "А1=1;", "10", kA1},
        {"А1 off", &TPrintPopravka::CoefA1, [](auto &) {}, "", "0", ""},
        {"А4", &TPrintPopravka::CoefA4, [](auto &p) { p.setMovingAirCon(true); }, "А4=1;", "7", kA4},
        {"А4 off", &TPrintPopravka::CoefA4, [](auto &) {}, "", "0", ""},
        {"Р2", &TPrintPopravka::CoefR2, [](auto &p) { p.setFrequentStops(true); }, "Р2=1;", "10", kR2},
        {"Р2 off", &TPrintPopravka::CoefR2, [](auto &) {}, "", "0", ""},
        {"Р4", &TPrintPopravka::CoefR4, [](auto &p) { p.setSpecialVehicle(true); }, "Р4=1;", "20", kR4},
        {"Р4 off", &TPrintPopravka::CoefR4, [](auto &) {}, "", "0", ""},
        {"М4 roads I-III", &TPrintPopravka::CoefM4, [](auto &p) { p.setOutsideTowns(true); p.setWindingRoads(true); p.setRoads1_3(true); }, "М4=1;", "10", kM4_13},
        {"М4 no road category", &TPrintPopravka::CoefM4, [](auto &p) { p.setOutsideTowns(true); p.setWindingRoads(true); }, "М4=1;", "10", kM4_13},
        {"М4 roads IV-V", &TPrintPopravka::CoefM4, [](auto &p) { p.setOutsideTowns(true); p.setWindingRoads(true); p.setRoads4_5(true); }, "М4=1;", "30", kM4_45},
        {"М4 in a suburb", &TPrintPopravka::CoefM4, [](auto &p) { p.setInSuburb(true); p.setWindingRoads(true); }, "", "0", ""},
        {"М5", &TPrintPopravka::CoefM5, [](auto &p) { p.setPlainTerrain(true); p.setAltitude("1"); p.setRoads1_3(true); p.setOutsideTowns(true); }, "М5=1;", "-15", kM5},
        {"М5 not outside towns", &TPrintPopravka::CoefM5, [](auto &p) { p.setPlainTerrain(true); p.setAltitude("1"); p.setInSuburb(true); }, "", "0", ""},
        {"М5 altitude 2", &TPrintPopravka::CoefM5, [](auto &p) { p.setPlainTerrain(true); p.setAltitude("2"); p.setRoads1_3(true); p.setOutsideTowns(true); }, "", "0", ""},
        {"М5 roads IV-V", &TPrintPopravka::CoefM5, [](auto &p) { p.setPlainTerrain(true); p.setAltitude("1"); p.setRoads4_5(true); p.setOutsideTowns(true); }, "", "0", ""},
    };
    for (const CoefCase &c : cases)
        runCase(c);
}

// Answers picked from a list: the entry carries the chosen item, and percent and text depend on
// it. An unlisted item still writes its entry; for Р1 its percent is then empty, while Р6 keeps
// its shared 35 with no text. "-1" for Р1 and "0" for Р0 mean nothing chosen. Р1 is dropped during
// run-in, М2 applies only in a city, Р5 not outside towns, and Р6 neither in a city nor on roads
// IV-V. М3 is dropped on roads IV-V, and its item 1 has no percentage or text.
TEST(CatalogueTest, ItemCodes)
{
    const CoefCase cases[] = {
        {"Р1 1", &TPrintPopravka::CoefR1, [](auto &p) { p.setCarTransfer("1"); }, "Р1=1;", "10", kR1_1},
        {"Р1 2", &TPrintPopravka::CoefR1, [](auto &p) { p.setCarTransfer("2"); }, "Р1=2;", "15", kR1_2},
        {"Р1 3", &TPrintPopravka::CoefR1, [](auto &p) { p.setCarTransfer("3"); }, "Р1=3;", "20", kR1_3},
        {"Р1 during run-in", &TPrintPopravka::CoefR1, [](auto &p) { p.setCarTransfer("2"); p.setRunIn(true); }, "", "0", ""},
        {"Р1 unlisted value", &TPrintPopravka::CoefR1, [](auto &p) { p.setCarTransfer("4"); }, "Р1=4;", "", ""},
        {"Р1 none chosen", &TPrintPopravka::CoefR1, [](auto &p) { p.setCarTransfer("-1"); }, "", "0", ""},
        {"М2 1", &TPrintPopravka::CoefM2, [](auto &p) { p.setInCity(true); p.setCitySize("1"); }, "М2=1;", "5", kM2_1},
        {"М2 2", &TPrintPopravka::CoefM2, [](auto &p) { p.setInCity(true); p.setCitySize("2"); }, "М2=2;", "10", kM2_2},
        {"М2 3", &TPrintPopravka::CoefM2, [](auto &p) { p.setInCity(true); p.setCitySize("3"); }, "М2=3;", "15", kM2_3},
        {"М2 4", &TPrintPopravka::CoefM2, [](auto &p) { p.setInCity(true); p.setCitySize("4"); }, "М2=4;", "20", kM2_4},
        {"М2 5", &TPrintPopravka::CoefM2, [](auto &p) { p.setInCity(true); p.setCitySize("5"); }, "М2=5;", "25", kM2_5},
        {"М2 outside a city", &TPrintPopravka::CoefM2, [](auto &p) { p.setInSuburb(true); p.setCitySize("4"); }, "", "0", ""},
        {"М3 1", &TPrintPopravka::CoefM3, [](auto &p) { p.setAltitude("1"); }, "М3=1;", "0", ""},
        {"М3 2", &TPrintPopravka::CoefM3, [](auto &p) { p.setAltitude("2"); }, "М3=2;", "5", kM3_2},
        {"М3 3", &TPrintPopravka::CoefM3, [](auto &p) { p.setAltitude("3"); }, "М3=3;", "10", kM3_3},
        {"М3 4", &TPrintPopravka::CoefM3, [](auto &p) { p.setAltitude("4"); }, "М3=4;", "15", kM3_4},
        {"М3 5", &TPrintPopravka::CoefM3, [](auto &p) { p.setAltitude("5"); }, "М3=5;", "20", kM3_5},
        {"М3 roads IV-V", &TPrintPopravka::CoefM3, [](auto &p) { p.setAltitude("3"); p.setRoads4_5(true); }, "", "0", ""},
        {"Р0 1", &TPrintPopravka::CoefR0, [](auto &p) { p.setLowSpeedMode("1"); }, "Р0=1;", "35", kR0_1},
        {"Р0 2", &TPrintPopravka::CoefR0, [](auto &p) { p.setLowSpeedMode("2"); }, "Р0=2;", "15", kR0_2},
        {"Р0 none", &TPrintPopravka::CoefR0, [](auto &p) { p.setLowSpeedMode("0"); }, "", "0", ""},
        {"Р5 1", &TPrintPopravka::CoefR5, [](auto &p) { p.setTrainingDrive("1"); }, "Р5=1;", "20", kR5_1},
        {"Р5 2", &TPrintPopravka::CoefR5, [](auto &p) { p.setTrainingDrive("2"); }, "Р5=2;", "40", kR5_2},
        {"Р5 outside towns", &TPrintPopravka::CoefR5, [](auto &p) { p.setTrainingDrive("2"); p.setOutsideTowns(true); }, "", "0", ""},
        {"Р6 1", &TPrintPopravka::CoefR6, [](auto &p) { p.setExtreme1_3("1"); }, "Р6=1;", "35", kR6_1},
        {"Р6 2", &TPrintPopravka::CoefR6, [](auto &p) { p.setExtreme1_3("2"); p.setInSuburb(true); }, "Р6=2;", "35", kR6_2},
        {"Р6 3", &TPrintPopravka::CoefR6, [](auto &p) { p.setExtreme1_3("3"); }, "Р6=3;", "35", kR6_3},
        {"Р6 4", &TPrintPopravka::CoefR6, [](auto &p) { p.setExtreme1_3("4"); }, "Р6=4;", "35", kR6_4},
        {"Р6 unlisted value", &TPrintPopravka::CoefR6, [](auto &p) { p.setExtreme1_3("7"); }, "Р6=7;", "35", ""},
        {"Р6 in a city", &TPrintPopravka::CoefR6, [](auto &p) { p.setExtreme1_3("1"); p.setInCity(true); }, "", "0", ""},
        {"Р6 roads IV-V", &TPrintPopravka::CoefR6, [](auto &p) { p.setExtreme1_3("1"); p.setRoads4_5(true); }, "", "0", ""},
    };
    for (const CoefCase &c : cases)
        runCase(c);
}

// Р7, Р8 and Р9 apply only outside towns on roads IV-V. The counter-cases drop one of these
// conditions: no road category at all for Р7, and a suburb instead of outside towns for Р8.
TEST(CatalogueTest, RoadsFourAndFiveOutsideTowns)
{
    // Shared precondition of every positive case in this table.
    const SetupFn offRoad = [](TPrintPopravka &p) {
        p.setOutsideTowns(true);
        p.setRoads4_5(true);
    };
    // Wraps a case's own setup so that it runs after offRoad. Both are captured by value, so the
    // returned SetupFn stays valid after this lambda goes.
    auto with = [offRoad](std::function<void(TPrintPopravka &)> more) {
        return SetupFn([offRoad, more](TPrintPopravka &p) {
            offRoad(p);
            more(p);
        });
    };
    const CoefCase cases[] = {
        {"Р7 1", &TPrintPopravka::CoefR7, with([](auto &p) { p.setExtreme4_5("1"); }), "Р7=1;", "50", kR7_1},
        {"Р7 2", &TPrintPopravka::CoefR7, with([](auto &p) { p.setExtreme4_5("2"); }), "Р7=2;", "50", kR7_2},
        {"Р7 3", &TPrintPopravka::CoefR7, with([](auto &p) { p.setExtreme4_5("3"); }), "Р7=3;", "50", kR7_3},
        {"Р7 4", &TPrintPopravka::CoefR7, with([](auto &p) { p.setExtreme4_5("4"); }), "Р7=4;", "50", kR7_4},
        {"Р7 roads I-III", &TPrintPopravka::CoefR7, [](auto &p) { p.setOutsideTowns(true); p.setExtreme4_5("1"); }, "", "0", ""},
        {"Р8 1", &TPrintPopravka::CoefR8, with([](auto &p) { p.setEmptyOffRoad("1"); }), "Р8=1;", "20", kR8_1},
        {"Р8 2", &TPrintPopravka::CoefR8, with([](auto &p) { p.setEmptyOffRoad("2"); }), "Р8=2;", "20", kR8_2},
        {"Р8 3", &TPrintPopravka::CoefR8, with([](auto &p) { p.setEmptyOffRoad("3"); }), "Р8=3;", "20", kR8_3},
        {"Р8 in a suburb", &TPrintPopravka::CoefR8, [](auto &p) { p.setInSuburb(true); p.setRoads4_5(true); p.setEmptyOffRoad("1"); }, "", "0", ""},
        {"Р9 1", &TPrintPopravka::CoefR9, with([](auto &p) { p.setLoadedOffRoad("1"); }), "Р9=1;", "40", kR9_1},
        {"Р9 2", &TPrintPopravka::CoefR9, with([](auto &p) { p.setLoadedOffRoad("2"); }), "Р9=2;", "40", kR9_2},
        {"Р9 3", &TPrintPopravka::CoefR9, with([](auto &p) { p.setLoadedOffRoad("3"); }), "Р9=3;", "40", kR9_3},
        {"Р9 none", &TPrintPopravka::CoefR9, with([](auto &p) { p.setLoadedOffRoad("-1"); }), "", "0", ""},
    };
    for (const CoefCase &c : cases)
        runCase(c);
}

// З1 needs winter and a non-blank surcharge, and its entry holds the trimmed number ("10" from "
// 10 "). А2/А3 write two entries, А2=1 and А3=<hours>, only when parked air conditioning is on and
// the hours are neither "0" nor empty. З4 needs winter. З2 keeps its hours untrimmed in the entry
// but still converts them for the paragraph, and blank hours write nothing. The hour codes never
// write a percent.
TEST(CatalogueTest, WinterAndIdleHours)
{
    const auto none = std::nullopt;
    const CoefCase cases[] = {
        {"З1", &TPrintPopravka::CoefZ1, [](auto &p) { p.setWinter(true); p.setWinterSurcharge(" 10 "); }, "З1=10;", "10", kZ1 + "10%"},
        {"З1 outside winter", &TPrintPopravka::CoefZ1, [](auto &p) { p.setWinterSurcharge("10"); }, "", "0", ""},
        {"З1 empty", &TPrintPopravka::CoefZ1, [](auto &p) { p.setWinter(true); p.setWinterSurcharge("  "); }, "", "0", ""},
        {"А2/А3", &TPrintPopravka::CoefA2A3, [](auto &p) { p.setParkedAirCon(true); p.setParkedAirConHours("2"); }, "А2=1;А3=2;", none, hours(kA2, "2", "20")},
        {"А2/А3 decimal hours", &TPrintPopravka::CoefA2A3, [](auto &p) { p.setParkedAirCon(true); p.setParkedAirConHours("0,25"); }, "А2=1;А3=0,25;", none, hours(kA2, "0,25", "2,5")},
        {"А2/А3 hours 0", &TPrintPopravka::CoefA2A3, [](auto &p) { p.setParkedAirCon(true); p.setParkedAirConHours("0"); }, "", none, ""},
        {"А2/А3 hours empty", &TPrintPopravka::CoefA2A3, [](auto &p) { p.setParkedAirCon(true); p.setParkedAirConHours(""); }, "", none, ""},
        {"А2/А3 not parked", &TPrintPopravka::CoefA2A3, [](auto &p) { p.setParkedAirConHours("2"); }, "", none, ""},
        {"З4", &TPrintPopravka::CoefZ4, [](auto &p) { p.setWinter(true); p.setWarmUpHours("1,5"); }, "З4=1,5;", none, hours(kZ4, "1,5", "15")},
        {"З4 outside winter", &TPrintPopravka::CoefZ4, [](auto &p) { p.setWarmUpHours("2"); }, "", none, ""},
        {"З2", &TPrintPopravka::CoefZ2, [](auto &p) { p.setLoadingHours("3"); }, "З2=3;", none, hours(kZ2, "3", "30")},
        {"З2 kept untrimmed", &TPrintPopravka::CoefZ2, [](auto &p) { p.setLoadingHours(" 3 "); }, "З2= 3 ;", none, hours(kZ2, " 3 ", "30")},
        {"З2 blank", &TPrintPopravka::CoefZ2, [](auto &p) { p.setLoadingHours("   "); }, "", none, ""},
    };
    for (const CoefCase &c : cases)
        runCase(c);
}

// А5 depends on the car's age at the waybill date and on mileage. Under five years it writes А5=1
// with percent "0" and no text, whatever the mileage. At six or seven years, more than 100000 km
// gives А5=2 at 5 %. From eight years up to forty, more than 150000 km gives А5=3 at 10 %;
// otherwise more than 100000 km falls back to А5=2. Forty-one years, a missing date and the
// 1899-12-30 zero date write nothing. A manufacture date six years after the waybill date counts
// like six years of age.
TEST(CatalogueTest, AgeAndMileage)
{
    const QDate waybill(2024, 6, 15);
    struct AgeCase {
        const char *name;
        QDate made;
        double mileage;
        QString entry;
        QString percent;
        QString paragraph;
    };
    const AgeCase cases[] = {
        {"3 years, any mileage", waybill.addYears(-3), 999999, "А5=1;", "0", ""},
        {"a day short of 5 years", waybill.addYears(-5).addDays(1), 200000, "А5=1;", "0", ""},
        {"6 years, 100000 km", waybill.addYears(-6), 100000, "", "0", ""},
        {"6 years, 100001 km", waybill.addYears(-6), 100001, "А5=2;", "5", kA5_1},
        {"7 years, 150001 km", waybill.addYears(-7), 150001, "А5=2;", "5", kA5_1},
        {"8 years, 150001 km", waybill.addYears(-8), 150001, "А5=3;", "10", kA5_2},
        {"9 years, 150000 km", waybill.addYears(-9), 150000, "А5=2;", "5", kA5_1},
        {"9 years, 150001 km", waybill.addYears(-9), 150001, "А5=3;", "10", kA5_2},
        {"9 years, 90000 km", waybill.addYears(-9), 90000, "", "0", ""},
        {"40 years", waybill.addYears(-40), 200000, "А5=3;", "10", kA5_2},
        {"41 years", waybill.addYears(-41), 200000, "", "0", ""},
        {"made after the waybill date", waybill.addYears(6), 100001, "А5=2;", "5", kA5_1},
        {"no manufacture date", QDate(), 200000, "", "0", ""},
        {"the zero date", QDate(1899, 12, 30), 200000, "", "0", ""},
    };
    for (const AgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TPrintPopravka p;
        p.setManufactureDate(c.made);
        p.setWaybillDate(waybill);
        p.setMileage(c.mileage);
        QString r = kUntouched;
        p.CoefA5(fuel::kModeVector, r);
        EXPECT_EQ(r, c.entry);
        // r is not reset between these modes, so each mode must overwrite it, even with "0" or an
        // empty string.
        p.CoefA5(fuel::kModePercent, r);
        EXPECT_EQ(r, c.percent);
        p.CoefA5(fuel::kModeExplain, r);
        EXPECT_EQ(r, c.paragraph);
        r = kUntouched;
        // A mode string that is none of the three mode constants, here a complete entry, must
        // leave r as it was.
        p.CoefA5(u"А5=3;", r); // never read from a vector
        EXPECT_EQ(r, kUntouched);
    }
}

// The setters normalise their text. A list answer of "-1" is stored as "0". Warm-up hours, parked
// air-con hours and the surcharge are trimmed, and a blank value becomes "0". Loading hours keep
// their surrounding spaces, and only an empty value becomes "0".
TEST(CatalogueTest, AnswerSetters)
{
    TPrintPopravka p;
    EXPECT_TRUE(p.CitySize().isEmpty()); // fresh: every text empty
    EXPECT_FALSE(p.Roads1_3());
    p.setCitySize("-1");
    EXPECT_EQ(p.CitySize(), "0");
    p.setCitySize("3");
    EXPECT_EQ(p.CitySize(), "3");
    p.setWarmUpHours("  ");
    EXPECT_EQ(p.WarmUpHours(), "0");
    p.setWarmUpHours(" 1,5 ");
    EXPECT_EQ(p.WarmUpHours(), "1,5");
    p.setParkedAirConHours(" 2");
    EXPECT_EQ(p.ParkedAirConHours(), "2");
    p.setWinterSurcharge("");
    EXPECT_EQ(p.WinterSurcharge(), "0");
    p.setLoadingHours(" 2");
    EXPECT_EQ(p.LoadingHours(), " 2");
    p.setLoadingHours("");
    EXPECT_EQ(p.LoadingHours(), "0");
    p.setInSuburb(false); // any value switches roads I-III on
    EXPECT_TRUE(p.Roads1_3());
}

// Explain mode must convert the loading hours to compute the percentage, so a non-numeric value
// throws platform::ConversionError. Vector mode copies the text without converting it.
TEST(CatalogueTest, IdleHoursThatAreNotANumberStopTheExplanation)
{
    TPrintPopravka p;
    p.setLoadingHours("два");
    QString r;
    EXPECT_THROW(p.CoefZ2(fuel::kModeExplain, r), platform::ConversionError);
    p.CoefZ2(fuel::kModeVector, r); // the entry holds the text as typed
    EXPECT_EQ(r, "З2=два;");
}

// The codes are Cyrillic letters, never Latin look-alikes or the digit 3, and take the
// cp1251 bytes of the stored field.
TEST(CatalogueTest, CodesAreCyrillic)
{
    // bytes holds, at the same index as each letter, the single cp1251 byte that letter must
    // encode to. A Latin look-alike therefore fails either the index lookup or the byte
    // comparison.
    const QString letters = QString::fromUtf16(u"АДЗМРЭ");
    const QByteArray bytes("\xC0\xC4\xC7\xCC\xD0\xDD");
    QStringList seen;
    // Each catalogue code has a known first letter followed by digits only. Э and Д stand alone;
    // every other code has exactly one digit. No code may repeat.
    for (const QStringView code : fuel::kCorrectionCodes) {
        SCOPED_TRACE(code.toString().toStdString());
        ASSERT_FALSE(code.isEmpty());
        const QChar first = code.at(0);
        const qsizetype index = letters.indexOf(first);
        ASSERT_GE(index, 0) << "not one of the six Cyrillic letters: U+" << std::hex << int(first.unicode());
        EXPECT_EQ(platform::toCp1251(QString(first)).at(0), bytes.at(index));
        for (qsizetype i = 1; i < code.size(); ++i)
            EXPECT_TRUE(code.at(i) >= u'0' && code.at(i) <= u'9');
        EXPECT_EQ(code.size(), (first == u'Э' || first == u'Д') ? 1 : 2);
        EXPECT_FALSE(seen.contains(code.toString()));
        seen << code.toString();
    }
    // Exactly 24 distinct codes are expected in kCorrectionCodes.
    EXPECT_EQ(seen.size(), 24);

    // Every letter that reaches a built vector is one of them.
    TPrintPopravka a, b;
    // Three objects are needed because several codes exclude each other: a takes the city and
    // winter answers, b the off-road answers on roads IV-V, and c the plain-terrain answers on
    // roads I-III.
    a.setInCity(true);
    a.setCitySize("2");
    a.setRunIn(true);
    a.setParkedAirCon(true);
    a.setParkedAirConHours("1");
    a.setMovingAirCon(true);
    a.setAltitude("2");
    a.setFrequentStops(true);
    a.setLowSpeedMode("1");
    a.setSpecialVehicle(true);
    a.setTrainingDrive("1");
    a.setWinter(true);
    a.setWinterSurcharge("10");
    a.setWarmUpHours("1");
    a.setLoadingHours("1");
    // A car one year old at the waybill date yields А5=1, so the age code also reaches the vector.
    a.setManufactureDate(QDate(2020, 1, 1));
    a.setWaybillDate(QDate(2021, 1, 1));
    b.setOutsideTowns(true);
    b.setRoads4_5(true);
    b.setCarTransfer("1");
    b.setWindingRoads(true);
    b.setExtreme4_5("1");
    b.setEmptyOffRoad("1");
    b.setLoadedOffRoad("1");
    TPrintPopravka c;
    c.setOutsideTowns(true);
    c.setRoads1_3(true);
    c.setAltitude("1");
    c.setPlainTerrain(true);
    c.setExtreme1_3("1");
    // Every letter anywhere in the joined vectors, values included, must be one of the six. Every
    // code must appear followed by '='.
    const QString all = a.BuildVector() + b.BuildVector() + c.BuildVector();
    for (const QChar ch : all) {
        if (ch.isLetter()) {
            EXPECT_GE(letters.indexOf(ch), 0) << "U+" << std::hex << int(ch.unicode());
        }
    }
    for (const QStringView code : fuel::kCorrectionCodes)
        EXPECT_TRUE(all.contains(code.toString() + "=")) << code.toString().toStdString();
}

} // namespace
