#include "platform/system/folderlock.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

FolderLock::FolderLock(const QString &fileName) : m_fileName(fileName), m_lock(fileName)
{
    // The program runs for hours: only a dead owner makes a lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

FolderLock::Result FolderLock::tryLock()
{
    m_ownerPid = 0;
    m_ownerHost.clear();
    if (m_lock.isLocked())
        return Result::Locked;
    if (m_lock.tryLock(0)) {
        // Whoever may write the folder may take over the lock once this copy has died:
        // removing a stale lock opens it for writing.
        const QFileDevice::Permissions folder = QFileInfo(QFileInfo(m_fileName).absolutePath()).permissions();
        QFileDevice::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (folder & QFile::WriteGroup)
            mode |= QFile::WriteGroup;
        if (folder & QFile::WriteOther)
            mode |= QFile::WriteOther;
        QFile::setPermissions(m_fileName, mode);
        return Result::Locked;
    }
    if (m_lock.error() != QLockFile::LockFailedError)
        return Result::Unavailable;
    QString application;
    if (!m_lock.getLockInfo(&m_ownerPid, &m_ownerHost, &application)) {
        m_ownerPid = 0;
        m_ownerHost.clear();
    }
    return Result::HeldByOther;
}

} // namespace platform
