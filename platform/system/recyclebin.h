#pragma once

#include <QString>

namespace platform {

// Moves a file to the recycle bin; where there is none, deletes it. False when the file
// is still there.
bool moveToRecycleBin(const QString &path);

} // namespace platform
