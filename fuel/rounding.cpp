#include "fuel/rounding.h"

#include <cmath>

namespace fuel {
namespace {

// Nearest whole number, ties to even; exact for every finite double.
double roundHalfEven(double q)
{
    const double f = std::floor(q);
    const double d = q - f; // exact: f and q share their exponent range
    if (d > 0.5)
        return f + 1;
    if (d < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

} // namespace

double roundToStep(double value, double step)
{
    if (step == 0 || !std::isfinite(value))
        return value;
    const double q = value / step;
    if (!std::isfinite(q) || std::fabs(q) >= 4503599627370496.0) // 2^52: already whole
        return value;
    return roundHalfEven(q) * step;
}

double roundToDigit(double value, int digit)
{
    double step = 1;
    for (int i = 0; i < std::abs(digit); ++i)
        step *= 10;
    if (digit < 0)
        step = 1 / step;
    return roundToStep(value, step);
}

} // namespace fuel
