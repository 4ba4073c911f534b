#include "platform/system/folderlock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#else
#include <QDir>
#include <QLockFile>
#endif

namespace platform {

namespace {

struct Owner {
    qint64 pid = 0;
    QString host;
};

// The lock file: "process\nprogram\ncomputer\n". Anything else names no owner.
Owner parseOwner(const QByteArray &content)
{
    const QList<QByteArray> lines = content.split('\n');
    if (lines.size() < 3)
        return {};
    bool ok = false;
    const qint64 pid = lines[0].trimmed().toLongLong(&ok);
    const QString host = QString::fromUtf8(lines[2].trimmed());
    if (!ok || pid <= 0 || host.isEmpty())
        return {};
    return Owner{pid, host};
}

QString localHost()
{
    return QSysInfo::machineHostName();
}

} // namespace

bool FolderLock::heldOnAnotherComputer() const
{
    return !m_ownerHost.isEmpty() && m_ownerHost != localHost();
}

#ifdef Q_OS_UNIX

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

QByteArray readHead(int fd)
{
    QByteArray out(4096, Qt::Uninitialized);
    qsizetype n = 0;
    while (n < out.size()) {
        const ssize_t got = ::pread(fd, out.data() + n, size_t(out.size() - n), off_t(n));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        n += got;
    }
    out.truncate(n);
    return out;
}

bool writeAll(int fd, const QByteArray &data)
{
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Whether path still names the file open as fd.
bool namesFile(const QByteArray &path, int fd)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

void syncFolder(const QByteArray &folder)
{
    const Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok())
        ::fsync(dir.get());
}

// Writes this copy's owner lines into the open, locked file and makes them durable.
bool fillOwnFile(int fd)
{
    const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + localHost().toUtf8() + '\n';
    // Readable by every user, whatever the umask: another user's start must be able to
    // lock it to see whether its owner lives.
    ::fchmod(fd, 0644);
    return writeAll(fd, content) && ::fsync(fd) == 0;
}

// This copy's lock, whole and locked, under a name of its own beside the lock file; it
// takes the lock's name only whole, so no copy ever sees it half written.
Fd makeOwnFile(const QByteArray &lockPath, QByteArray &madePath)
{
    QByteArray name = lockPath + ".XXXXXX";
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.ok())
        return Fd();
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::unlink(name.constData());
        return Fd();
    }
    if (!fillOwnFile(fd.get())) {
        ::unlink(name.constData());
        return Fd();
    }
    madePath = name;
    return Fd(fd.release());
}

} // namespace

FolderLock::FolderLock(const QString &fileName) : m_fileName(fileName) {}

FolderLock::~FolderLock()
{
    unlock();
}

bool FolderLock::isLocked() const
{
    return m_fd >= 0;
}

void FolderLock::unlock()
{
    if (m_fd < 0)
        return;
    // Nobody takes over a lock that its owner still holds, so the name is still this copy's.
    const QByteArray path = QFile::encodeName(m_fileName);
    if (namesFile(path, m_fd))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}

FolderLock::Result FolderLock::tryLock()
{
    m_ownerPid = 0;
    m_ownerHost.clear();
    if (m_fd >= 0)
        return Result::Locked;
    const QByteArray path = QFile::encodeName(m_fileName);
    const QByteArray folder = QFile::encodeName(QFileInfo(m_fileName).absolutePath());
    QByteArray ownPath;
    Fd own;
    struct Leftover {
        QByteArray &path;
        ~Leftover()
        {
            if (!path.isEmpty())
                ::unlink(path.constData());
        }
    } leftover{ownPath};
    bool hardLinks = true;

    // Each round either ends or finds that another copy changed the lock meanwhile.
    for (int round = 0; round < 50; ++round) {
        if (!own.ok()) {
            own.reset(makeOwnFile(path, ownPath).release());
            if (!own.ok())
                return Result::Unavailable;
        }
        if (hardLinks) {
            // Takes the name only where there is none.
            if (::link(ownPath.constData(), path.constData()) == 0) {
                ::unlink(ownPath.constData());
                ownPath.clear();
                syncFolder(folder);
                m_fd = own.release();
                return Result::Locked;
            }
            if (errno != EEXIST) {
                if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
                    return Result::Unavailable;
                hardLinks = false;
            }
        }
        if (!hardLinks) {
            // A file system without hard links: the lock is made in place and locked a
            // moment after it appears.
            Fd made(::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (made.ok()) {
                ::flock(made.get(), LOCK_EX | LOCK_NB);
                if (!fillOwnFile(made.get())) {
                    ::unlink(path.constData());
                    return Result::Unavailable;
                }
                syncFolder(folder);
                m_fd = made.release();
                return Result::Locked;
            }
            if (errno != EEXIST)
                return Result::Unavailable;
        }

        // Something has the name: a lock, live or stale, or not a lock at all.
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            return Result::Unavailable;
        }
        if (S_ISDIR(st.st_mode)) {
            // Only an empty folder goes; the user's files are never touched.
            if (::rmdir(path.constData()) == 0 || errno == ENOENT)
                continue;
            return Result::Obstructed;
        }
        Fd other(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!other.ok()) {
            if (errno == ENOENT && !S_ISLNK(st.st_mode))
                continue;
            // Another user's lock this copy may not read: it cannot tell whether it lives.
            return S_ISREG(st.st_mode) ? Result::HeldByOther : Result::Obstructed;
        }
        struct stat opened {};
        if (::fstat(other.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            return Result::Obstructed;
        const Owner owner = parseOwner(readHead(other.get()));
        m_ownerPid = owner.pid;
        m_ownerHost = owner.host;
        // A copy on another computer cannot be asked whether it runs.
        if (heldOnAnotherComputer())
            return Result::HeldByOther;
        // A live owner keeps its file locked; a file system without such locks leaves the
        // process to be asked.
        bool alive = false;
        if (::flock(other.get(), LOCK_EX | LOCK_NB) != 0)
            alive = errno == EWOULDBLOCK || (owner.pid > 0 && (::kill(pid_t(owner.pid), 0) == 0 || errno == EPERM));
        if (alive)
            return Result::HeldByOther;
        m_ownerPid = 0;
        m_ownerHost.clear();
        // Stale. Replaced whole by this copy's lock, unless another copy has replaced it
        // meanwhile: only the holder of the stale file's lock may replace it, and its name
        // must still be that file's.
        if (!namesFile(path, other.get()))
            continue;
        if (::rename(ownPath.constData(), path.constData()) != 0)
            return Result::Unavailable;
        ownPath.clear();
        syncFolder(folder);
        m_fd = own.release();
        return Result::Locked;
    }
    return Result::HeldByOther;
}

#else

FolderLock::FolderLock(const QString &fileName) : m_fileName(fileName), m_lock(std::make_unique<QLockFile>(fileName))
{
    // The program runs for hours: only a dead owner makes a lock stale, never its age.
    m_lock->setStaleLockTime(0);
}

FolderLock::~FolderLock() = default;

bool FolderLock::isLocked() const
{
    return m_lock->isLocked();
}

void FolderLock::unlock()
{
    m_lock->unlock();
}

FolderLock::Result FolderLock::tryLock()
{
    m_ownerPid = 0;
    m_ownerHost.clear();
    if (m_lock->isLocked())
        return Result::Locked;
    if (m_lock->tryLock(0))
        return Result::Locked;
    if (m_lock->error() != QLockFile::LockFailedError)
        return Result::Unavailable;
    if (QFileInfo(m_fileName).isDir())
        return QDir().rmdir(m_fileName) && m_lock->tryLock(0) ? Result::Locked : Result::Obstructed;
    QString application;
    if (!m_lock->getLockInfo(&m_ownerPid, &m_ownerHost, &application)) {
        // Names no owner: stale.
        m_ownerPid = 0;
        m_ownerHost.clear();
        if (m_lock->removeStaleLockFile() && m_lock->tryLock(0))
            return Result::Locked;
    }
    return Result::HeldByOther;
}

#endif

} // namespace platform
