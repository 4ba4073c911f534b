#pragma once

#include <QChar>
#include <QString>

namespace platform {

// The general number format as printf's "%.14e" gives the digits: what formatGeneral
// writes, by the slower road, for the tests that compare the two.
QString formatGeneralByPrintf(double value, QChar decimalSeparator);

} // namespace platform
