#pragma once

#include <QString>

namespace platform {

// The general roads of formatPrintf and formatDateTimeMask, which take quicker ones for the
// common formats: each writes what its public form writes, for the tests that compare them.
QString formatPrintfGeneral(const QString &format, double value);
QString formatDateTimeMaskGeneral(const QString &mask, double day);

} // namespace platform
