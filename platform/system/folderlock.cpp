#include "platform/system/folderlock.h"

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
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return Result::Locked;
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
