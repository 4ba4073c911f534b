#pragma once

// Small helpers shared by the files of the waybill page.

#include "platform/dataset/dataset.h"

namespace desk {

// Columns of the tasks grid.
enum TaskColumn {
    TaskKey = 1,
    TaskDepartureTime = 2,
    TaskDeparture = 3,
    TaskArrivalTime = 4,
    TaskDestination = 5,
    TaskDistance = 6,
};

inline platform::Field *fieldOf(platform::Dataset &t, const char *name)
{
    return t.fieldByName(QLatin1String(name));
}

// Edits the current row of a fuel table, adding the waybill's row when it has none.
inline void editFuelRow(platform::Dataset &fuel)
{
    if (fuel.isEmpty())
        fuel.append();
    else
        fuel.edit();
}

} // namespace desk
