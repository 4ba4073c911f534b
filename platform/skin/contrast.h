#pragma once

#include <QColor>
#include <QList>

namespace platform {

// Relative luminance of a colour (WCAG 2): 0 for black, 1 for white.
double relativeLuminance(const QColor &color);
// Contrast ratio of two colours (WCAG 2), from 1 (equal) to 21 (black on white). Text
// reads at 4.5 and more, pictures and large shapes at 3.
double contrastRatio(const QColor &a, const QColor &b);
// The shade of `wanted` (its hue and saturation, lighter or darker) nearest to it that
// reaches `minRatio` against every background; `wanted` itself when it does already.
QColor readableOn(const QColor &wanted, const QList<QColor> &backgrounds, double minRatio);

} // namespace platform
