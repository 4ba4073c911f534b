#include "platform/system/folderlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using platform::FolderLock;

namespace {

TEST(FolderLockTest, ALiveCopyKeepsItsLockAndNamesItselfToTheNext)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Kelvoran.lock"));
    FolderLock running(file);
    ASSERT_EQ(running.tryLock(), FolderLock::Result::Locked);
    EXPECT_TRUE(running.isLocked());
    EXPECT_EQ(running.tryLock(), FolderLock::Result::Locked); // again: still its own

    FolderLock second(file);
    EXPECT_EQ(second.tryLock(), FolderLock::Result::HeldByOther);
    EXPECT_FALSE(second.isLocked());
    EXPECT_EQ(second.ownerPid(), QCoreApplication::applicationPid());
    EXPECT_EQ(second.ownerHost(), QSysInfo::machineHostName());

    running.unlock();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(second.tryLock(), FolderLock::Result::Locked);
    EXPECT_EQ(second.ownerPid(), 0);
}

// A shared folder: the lock of a copy that has run for a day on another computer, whose
// process cannot be asked, is no less held.
TEST(FolderLockTest, AnOldLockOfAnotherComputerIsNotTakenOver)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Kelvoran.lock"));
    QByteArray content;
    {
        FolderLock own(dir.filePath(QStringLiteral("own.lock")));
        ASSERT_EQ(own.tryLock(), FolderLock::Result::Locked);
        QFile f(own.fileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        ASSERT_GE(lines.size(), 3);
        lines[2] = "another-computer"; // pid, program, computer, ...
        content = lines.join('\n');
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.flush();
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    f.close();

    FolderLock lock(file);
    EXPECT_EQ(lock.tryLock(), FolderLock::Result::HeldByOther);
    EXPECT_EQ(lock.ownerHost(), QStringLiteral("another-computer"));
    EXPECT_TRUE(QFile::exists(file));
}

#ifdef Q_OS_UNIX
// Files opened with the rights of another user, where the tests run as root; else as
// the same user.
FolderLock::Result tryLockAsAnotherUser(FolderLock &lock)
{
    const bool asOther = ::geteuid() == 0;
    if (asOther) {
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    const FolderLock::Result result = lock.tryLock();
    if (asOther) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    return result;
}

// The copy of one user in a folder that all may write: another user's start is refused
// while it runs (although the lock may be written by all) and takes the lock over once
// it has been killed.
TEST(FolderLockTest, AnotherUsersCopyHoldsTheLockUntilItIsKilled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777))); // rwx for all
    const QString file = dir.filePath(QStringLiteral("Kelvoran.lock"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderLock lock(file);
        const char answer = lock.tryLock() == FolderLock::Result::Locked ? 'L' : 'x';
        (void)!::write(ready[1], &answer, 1);
        for (;;)
            ::pause();
    }
    // Killed whatever the test's outcome.
    struct Child {
        pid_t pid;
        ~Child()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } running{child};
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'L');

    FolderLock next(file);
    EXPECT_EQ(tryLockAsAnotherUser(next), FolderLock::Result::HeldByOther);
    EXPECT_EQ(next.ownerPid(), child);

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    running.pid = 0;
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(tryLockAsAnotherUser(next), FolderLock::Result::Locked);
    next.unlock();
}
#endif

TEST(FolderLockTest, ALockThatCannotBeMadeIsUnavailableNotHeld)
{
    QTemporaryDir dir;
    FolderLock lock(dir.filePath(QStringLiteral("no such folder/Kelvoran.lock")));
    EXPECT_EQ(lock.tryLock(), FolderLock::Result::Unavailable);
    EXPECT_FALSE(lock.isLocked());
}

} // namespace
