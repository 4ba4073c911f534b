/*
 * Computes WCAG 2 luminance and contrast ratios, and finds a readable shade of a colour by
 * stepping its HSL lightness one percent at a time toward whichever side, lighter or darker,
 * contrasts more with the backgrounds.
 */
#include "platform/skin/contrast.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Turns a gamma-encoded channel in 0..1 into linear light; small values lie on a straight segment.
double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double worstRatio(const QColor &color, const QList<QColor> &backgrounds)
{
    // Starts at the maximum ratio, so an empty background list yields 21 and any colour passes.
    double worst = 21.0;
    for (const QColor &b : backgrounds)
        worst = std::min(worst, contrastRatio(color, b));
    return worst;
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor c = color.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // White against black gives (1 + 0.05) / (0 + 0.05) = 21; equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &wanted, const QList<QColor> &backgrounds, double minRatio)
{
    if (worstRatio(wanted, backgrounds) >= minRatio)
        return wanted;
    // Lighter shades on dark backgrounds, darker ones on light backgrounds: the side
    // where the most contrast can be had.
    const bool lighter = worstRatio(Qt::white, backgrounds) >= worstRatio(Qt::black, backgrounds);
    const QColor hsl = wanted.toHsl();
    QColor best = wanted;
    // The first step that passes is returned, so the result is the nearest passing shade: from
    // lightness 0.50 going darker it tries 0.49, 0.48 and so on.
    for (int step = 1; step <= 100; ++step) {
        const double l = hsl.lightnessF() + (lighter ? step : -step) / 100.0;
        if (l < 0.0 || l > 1.0)
            break;
        best = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l).toRgb();
        if (worstRatio(best, backgrounds) >= minRatio)
            return best;
    }
    // No shade of the hue passed, so the extreme of the chosen side is used.
    return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace platform
