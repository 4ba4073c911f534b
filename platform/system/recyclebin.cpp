#include "recyclebin.h"

#include <QFile>

namespace platform {

bool moveToRecycleBin(const QString &path)
{
    if (QFile::moveToTrash(path))
        return true;
    return QFile::remove(path);
}

} // namespace platform
