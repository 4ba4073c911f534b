#include "platform/system/recyclebin.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

namespace platform {

bool moveToRecycleBin(const QString &path)
{
    // Only the trash in the user's data folder, on the file's own storage: where Qt cannot
    // set up a trash it falls back to folders under the working folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (QFileInfo(data).isDir() && QStorageInfo(path).device() == QStorageInfo(data).device()
        && QFile::moveToTrash(path))
        return true;
    return QFile::remove(path);
}

} // namespace platform
