#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace platform {

// One running copy per program folder, whoever starts it: a lock file in the folder,
// held while the program runs. The file names its owner (process, program, computer) and
// its owner keeps a lock on it while it lives. A lock whose owner on this computer has died
// (a crash, a kill), or that names no owner at all (a power cut while it was made, an
// empty file), is stale and taken over by whoever may write the folder; a lock of a live
// copy, or of a copy on another computer, never, however old it is. An empty folder of the
// lock's name is removed; one with files in it is left to the user.
class FolderLock {
public:
    enum class Result {
        Locked,      // this copy holds the lock
        HeldByOther, // another running copy holds it, or a copy on another computer
        Obstructed,  // a folder with files in it, or another thing that is no file, has its name
        Unavailable, // the lock file cannot be made (a read-only folder, a full disk)
    };

    explicit FolderLock(const QString &fileName);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    const QString &fileName() const { return m_fileName; }

    // Does not wait: of copies started at the same moment, one gets Locked, the others
    // HeldByOther; so also when they find a stale lock together.
    Result tryLock();
    bool isLocked() const;
    // Removes the lock file (when it is still this copy's).
    void unlock();

    // The copy that holds the lock, as its lock file tells (after HeldByOther); 0 and
    // empty when the file could not be read.
    qint64 ownerPid() const { return m_ownerPid; }
    const QString &ownerHost() const { return m_ownerHost; }
    // After HeldByOther: the lock names another computer, which this copy cannot ask.
    bool heldOnAnotherComputer() const;

private:
    QString m_fileName;
    qint64 m_ownerPid = 0;
    QString m_ownerHost;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    std::unique_ptr<QLockFile> m_lock;
#endif
};

} // namespace platform
