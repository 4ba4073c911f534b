/*
 * Tests number and date text conversion with a locale decimal separator, a comma by default.
 * formatGeneral is checked first against fixed cases. It is then compared with
 * formatGeneralByPrintf over about 84,000 values, with both separators. strToFloat accepts only
 * the given separator, tryStrToInt must agree with QString::toInt on trimmed text, and the short
 * date form is day.month.year.
 */
#include "platform/system/errors.h"
#include "platform/system/numfmt.h"
#include "platform/system/numfmt_p.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(GeneralFormat, Cases)
{
    struct Case { double v; const char *text; };
    // At most fifteen significant digits: 0.1 + 0.2 prints 0,3 and 2/3 ends in ...667. From 1e15
    // upward the exponent form takes over. At the small end 1e-5 stays fixed while 1.5e-6 switches
    // to an exponent.
    const Case cases[] = {
        {0, "0"},           {1, "1"},          {-1, "-1"},
        {1.1, "1,1"},       {1.32, "1,32"},    {0.1 + 0.2, "0,3"},
        {123.456, "123,456"}, {1e-5, "0,00001"}, {1.5e-6, "1,5E-6"},
        {1e14, "100000000000000"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},     {1.5e20, "1,5E20"}, {2.0 / 3.0, "0,666666666666667"},
        {100.0, "100"},     {-0.25, "-0,25"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::formatGeneral(c.v), QString::fromUtf8(c.text)) << c.v;
    EXPECT_EQ(platform::formatGeneral(1.25, QChar('.')), "1.25");
}

// The quick road (the shortest digits that read back) writes what printf's digits give,
// whatever the value.
TEST(GeneralFormat, SameAsByPrintf)
{
    std::vector<double> values = {0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 1e15, 1e15 - 1, 999999999999999.4,
                                  999999999999999.5, 9.9999999999999995, 0.00001, 0.0000099999999999,
                                  1e-5 * (1 + 1e-16), 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308,
                                  123456789012345.6, 0.30000000000000004, 1.005, 2.675, 1e21, 1e22, 1e23,
                                  std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), -0.0};
    // Regular grids of whole, half, hundredth and tenth steps around zero, each with printed
    // digits that end early.
    for (int k = -2000; k <= 2000; ++k) {
        values.push_back(k);
        values.push_back(k + 0.5);
        values.push_back(k / 100.0);
        values.push_back(k / 1000.0 + 1e-9);
        values.push_back(k * 0.1);
        values.push_back(k * 1.1);
    }
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(24);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<quint64> bits;
    for (int i = 0; i < 20000; ++i) {
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
        // Negative amounts with two decimals, from 10000 to 100000 in size.
        values.push_back(-std::round(mantissa(random) * 1e6) / 100); // money
        // Random 64-bit patterns reinterpreted as doubles also reach subnormals, NaNs and
        // infinities.
        const quint64 b = bits(random);
        double any;
        std::memcpy(&any, &b, sizeof any);
        values.push_back(any);
    }
    for (double v : values)
        for (QChar sep : {QChar(','), QChar('.')})
            ASSERT_EQ(platform::formatGeneral(v, sep), platform::formatGeneralByPrintf(v, sep)) << v;
}

TEST(StrToFloat, LocaleSeparatorOnly)
{
    EXPECT_DOUBLE_EQ(platform::strToFloat(" 1,5 "), 1.5);
    EXPECT_DOUBLE_EQ(platform::strToFloat("-2"), -2);
    EXPECT_DOUBLE_EQ(platform::strToFloat("1,5E2"), 150);
    // Each throws: a dot when the separator is a comma, empty text, letters, several separators, a
    // grouping space, a lone separator, and an exponent without digits.
    for (const char *bad : {"1.1", "", "abc", "1,2,3", "1 000", ",", "1e"})
        EXPECT_THROW(platform::strToFloat(QString::fromUtf8(bad)), platform::ConversionError) << bad;
}

// Whole numbers read as the locale-free reading of the trimmed text reads them.
TEST(StrToInt, AsTheTrimmedTextReads)
{
    const char *const texts[] = {"0", "7", "-7", "-0", "007", "123456789", "-123456789", "1234567890", "2147483647",
                                 "-2147483648", "2147483648", "99999999999", " 5", "5 ", "\t12\n", "+5", "--5", "-",
                                 "", " ", "1.5", "1,5", "12a", "a12", "1 2", "0x10", "\xd9\xa3"};
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        bool ok = false;
        // The expected result comes from QString::toInt in base 10, which ignores the locale.
        // tryStrToInt must match its success flag, and its value on success; "2147483648"
        // overflows int and so must fail.
        const int expected = text.trimmed().toInt(&ok, 10);
        int got = -1;
        EXPECT_EQ(platform::tryStrToInt(text, &got), ok) << t;
        if (ok) {
            EXPECT_EQ(got, expected) << t;
        }
    }
}

TEST(Dates, ShortFormat)
{
    EXPECT_EQ(platform::shortDateText(QDate(2008, 3, 1)), "01.03.2008");
    EXPECT_EQ(platform::strToDate("07.03.2008"), QDate(2008, 3, 7));
    // A single-digit day and month are accepted on input, though shortDateText pads them.
    EXPECT_EQ(platform::strToDate("7.3.2008"), QDate(2008, 3, 7));
    EXPECT_THROW(platform::strToDate("32.01.2008"), platform::ConversionError);
    // Day 32 and text that is not day.month.year both throw ConversionError.
    EXPECT_THROW(platform::strToDate("2008-03-01x"), platform::ConversionError);
}

} // namespace
