#pragma once

#include <QLockFile>
#include <QString>

namespace platform {

// One running copy per program folder, whoever starts it: a lock file in the folder,
// held while the program runs. A lock left by a copy that died on this computer (a crash,
// a kill) is taken over by whoever may write the folder; a lock of a live copy, of any
// user or computer, never, however old it is (the live copy also keeps a lock on the
// open file, which the take-over needs).
class FolderLock {
public:
    enum class Result {
        Locked,      // this copy holds the lock
        HeldByOther, // another running copy holds it
        Unavailable, // the lock file cannot be made (a read-only folder, a full disk)
    };

    explicit FolderLock(const QString &fileName);
    ~FolderLock() = default;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    const QString &fileName() const { return m_fileName; }

    // Does not wait: two copies started at the same moment get one Locked, one HeldByOther.
    Result tryLock();
    bool isLocked() const { return m_lock.isLocked(); }
    void unlock() { m_lock.unlock(); }

    // The copy that holds the lock, as its lock file tells (after HeldByOther); 0 and
    // empty when the file could not be read.
    qint64 ownerPid() const { return m_ownerPid; }
    const QString &ownerHost() const { return m_ownerHost; }

private:
    QString m_fileName;
    QLockFile m_lock;
    qint64 m_ownerPid = 0;
    QString m_ownerHost;
};

} // namespace platform
