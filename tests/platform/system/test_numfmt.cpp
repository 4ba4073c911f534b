#include "platform/system/errors.h"
#include "platform/system/numfmt.h"

#include <gtest/gtest.h>

namespace {

TEST(GeneralFormat, Cases)
{
    struct Case { double v; const char *text; };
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

TEST(StrToFloat, LocaleSeparatorOnly)
{
    EXPECT_DOUBLE_EQ(platform::strToFloat(" 1,5 "), 1.5);
    EXPECT_DOUBLE_EQ(platform::strToFloat("-2"), -2);
    EXPECT_DOUBLE_EQ(platform::strToFloat("1,5E2"), 150);
    for (const char *bad : {"1.1", "", "abc", "1,2,3", "1 000", ",", "1e"})
        EXPECT_THROW(platform::strToFloat(QString::fromUtf8(bad)), platform::ConversionError) << bad;
}

TEST(Dates, ShortFormat)
{
    EXPECT_EQ(platform::shortDateText(QDate(2008, 3, 1)), "01.03.2008");
    EXPECT_EQ(platform::strToDate("07.03.2008"), QDate(2008, 3, 7));
    EXPECT_EQ(platform::strToDate("7.3.2008"), QDate(2008, 3, 7));
    EXPECT_THROW(platform::strToDate("32.01.2008"), platform::ConversionError);
    EXPECT_THROW(platform::strToDate("2008-03-01x"), platform::ConversionError);
}

} // namespace
