#pragma once

#include "platform/widgets/datagrid.h"

namespace desk {

// Colours a grid by the scheme (the platform's own, also used by the fuel engine's lookups).
using platform::applySkinToGrid;

} // namespace desk
