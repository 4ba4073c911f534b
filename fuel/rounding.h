#pragma once

namespace fuel {

// Rounds to a multiple of step: the value is divided by the step, the quotient is
// rounded to the nearest whole number with a tie going to the even one, and multiplied
// by the step again. Everything is done in double, so the decision follows the
// quotient as double arithmetic gives it: 2.675 / 0.01 comes out as exactly 267.5 and
// rounds to 2.68, 1.005 / 0.01 is 100.49999999999999 and rounds to 1, 0.125 rounds to
// 0.12 (a true tie, to even).
double roundToStep(double value, double step);

// Fuel amounts and norm consumption: 0.01 l.
inline double roundTo001(double value) { return roundToStep(value, 0.01); }
// Distances in explanations: 0.1 km.
inline double roundTo01(double value) { return roundToStep(value, 0.1); }

// The same rule with the step 10 to the power digit (-2 rounds to hundredths, 3 to
// thousands); a negative power is taken as 1 / 10^-digit, so -2 uses the double 0.01.
double roundToDigit(double value, int digit);

} // namespace fuel
