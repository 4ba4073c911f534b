#pragma once

#include <QString>
#include <QStringList>

namespace platform {

class Dataset;

// Distinct display texts of a field over the visible rows of a dataset, in its order:
// the drop-down lists of filter cells and of cells over lookup fields.
QStringList distinctValues(const Dataset *ds, const QString &fieldName);

} // namespace platform
