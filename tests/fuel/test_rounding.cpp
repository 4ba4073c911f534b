/*
 * Checks the fuel rounding helpers against hand-traced doubles. roundToStep rounds value/step half
 * to even as the double quotient actually comes out, so a tie written in decimal may go either
 * way. roundToDigit rounds at a power of ten. Huge, infinite and NaN inputs are expected back
 * unchanged.
 */
#include "fuel/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundCase {
    double value;
    double step;
    double expected;
};

TEST(RoundingTest, ToStepTiesGoToEvenAsTheDoubleQuotientSays)
{
    const RoundCase cases[] = {
        {12.3456, 0.01, 12.35},
        {7.004, 0.01, 7.0},
        {0.125, 0.01, 0.12},   // exact tie: to even
        {0.135, 0.01, 0.14},   // quotient 13.5: to even
        {2.675, 0.01, 2.68},   // 2.675 / 0.01 is exactly 267.5 in double
        {1.005, 0.01, 1.0},    // 1.005 / 0.01 is 100.49999999999999
        {0.015, 0.01, 0.02},
        {0.025, 0.01, 0.02},
        {-0.125, 0.01, -0.12},
        {-7.004, 0.01, -7.0},
        {20.7, 0.01, 20.7},
        {0, 0.01, 0},
        {0.25, 0.1, 0.2},
        {0.35, 0.1, 0.3},      // 3.4999999999999996
        {99.95, 0.1, 100.0},
        {12.25, 0.1, 12.2},
        {199.96, 0.1, 200.0},
    };
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " step " << c.step);
        EXPECT_DOUBLE_EQ(fuel::roundToStep(c.value, c.step), c.expected);
    }
    EXPECT_DOUBLE_EQ(fuel::roundTo001(2.675), 2.68);
    // 0.05 and 0.1 have the same mantissa in double, so the quotient is exactly 0.5 and the tie
    // goes to even 0.
    EXPECT_DOUBLE_EQ(fuel::roundTo01(0.05), 0.0);
}

TEST(RoundingTest, ToDigit)
{
    struct DigitCase {
        double value;
        int digit;
        double expected;
    };
    // digit is the power of ten to round at, so 1 means tens and -2 means hundredths; ties still
    // go to even, so 25 gives 20 and 2500 at digit 3 gives 2000.
    const DigitCase cases[] = {
        {2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {25, 1, 20}, {35, 1, 40},
        {1.236, -2, 1.24}, {1234.5, 3, 1000}, {2500, 3, 2000}, {0.0005, -3, 0.0},
    };
    for (const DigitCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " digit " << c.digit);
        EXPECT_DOUBLE_EQ(fuel::roundToDigit(c.value, c.digit), c.expected);
    }
}

TEST(RoundingTest, HugeAndNonFiniteValuesPassUnchanged)
{
    EXPECT_DOUBLE_EQ(fuel::roundToStep(1e300, 0.01), 1e300);
    EXPECT_TRUE(std::isinf(fuel::roundToStep(std::numeric_limits<double>::infinity(), 0.01)));
    EXPECT_TRUE(std::isnan(fuel::roundToStep(NAN, 0.01)));
}

} // namespace
