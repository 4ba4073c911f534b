#include "platform/system/folderlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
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

// Twenty copies started at the same moment on each kind of lock they may find: exactly one
// holds the lock, whether there is none or a stale one that several of them take over
// together; none while a live copy holds it.
TEST(FolderLockTest, CopiesStartedTogetherGiveExactlyOneHolder)
{
    enum class Found { None, Empty, DeadOwner, Live };
    struct Case {
        const char *name;
        Found found;
        int holders;
    };
    const Case cases[] = {
        {"no lock", Found::None, 1},
        {"empty file", Found::Empty, 1},
        {"owner died", Found::DeadOwner, 1},
        {"live owner", Found::Live, 0},
    };
    constexpr int copies = 20;
    for (const Case &c : cases) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("Kelvoran.lock"));
            FolderLock live(file);
            if (c.found == Found::Live) {
                ASSERT_EQ(live.tryLock(), FolderLock::Result::Locked);
            } else if (c.found != Found::None) {
                QByteArray content;
                if (c.found == Found::DeadOwner) {
                    const pid_t dead = ::fork();
                    if (dead == 0)
                        ::_exit(0);
                    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
                    content = QByteArray::number(dead) + "\nKelvoran\n" + QSysInfo::machineHostName().toUtf8() + "\n";
                }
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(content);
            }
            int go[2];
            int answers[2];
            ASSERT_EQ(::pipe(go), 0);
            ASSERT_EQ(::pipe(answers), 0);
            std::vector<pid_t> children;
            for (int i = 0; i < copies; ++i) {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    ::close(go[1]);
                    char byte;
                    (void)!::read(go[0], &byte, 1); // all go when the pipe closes
                    FolderLock lock(file);
                    const char answer = lock.tryLock() == FolderLock::Result::Locked ? 'L' : 'x';
                    (void)!::write(answers[1], &answer, 1);
                    for (;;)
                        ::pause();
                }
                children.push_back(child);
            }
            ::close(go[0]);
            ::close(answers[1]);
            ::close(go[1]);
            int holders = 0;
            for (int i = 0; i < copies; ++i) {
                char answer = 0;
                ASSERT_EQ(::read(answers[0], &answer, 1), 1);
                holders += answer == 'L';
            }
            ::close(answers[0]);
            for (const pid_t child : children) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
            EXPECT_EQ(holders, c.holders);
            const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            EXPECT_EQ(left, QStringList{QStringLiteral("Kelvoran.lock")});
        }
    }
}
#endif

// What a power cut while the lock was made, or a hand, leaves under the lock's name: a
// lock that names no owner is taken over, an empty folder removed; a folder with files
// is left as it is.
TEST(FolderLockTest, ALockWithoutAReadableOwnerIsTakenOverAndAUsersFolderKept)
{
    struct Case {
        const char *name;
        const char *content; // a file of it, else a folder
        bool withFile;       // the folder holds a file
        FolderLock::Result result;
    };
    const Case cases[] = {
        {"empty file", "", false, FolderLock::Result::Locked},
        {"half written", "123", false, FolderLock::Result::Locked},
        {"no number", "x\nKelvoran\nhost\n", false, FolderLock::Result::Locked},
        {"empty folder", nullptr, false, FolderLock::Result::Locked},
        {"folder with a file", nullptr, true, FolderLock::Result::Obstructed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Kelvoran.lock"));
        if (c.content) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        } else {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Kelvoran.lock")));
            if (c.withFile) {
                QFile f(QDir(file).filePath(QStringLiteral("notes.txt")));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("mine");
            }
        }
        FolderLock lock(file);
        EXPECT_EQ(lock.tryLock(), c.result);
        EXPECT_EQ(lock.ownerPid(), 0);
        if (c.result == FolderLock::Result::Locked) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
            FolderLock next(file);
            EXPECT_EQ(next.tryLock(), FolderLock::Result::HeldByOther);
        } else {
            EXPECT_FALSE(lock.isLocked());
            EXPECT_TRUE(QFile::exists(QDir(file).filePath(QStringLiteral("notes.txt"))));
        }
        // Nothing else is left in the folder.
        lock.unlock();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  c.result == FolderLock::Result::Locked ? QStringList() : QStringList{QStringLiteral("Kelvoran.lock")});
    }
}

TEST(FolderLockTest, ALockThatCannotBeMadeIsUnavailableNotHeld)
{
    QTemporaryDir dir;
    FolderLock lock(dir.filePath(QStringLiteral("no such folder/Kelvoran.lock")));
    EXPECT_EQ(lock.tryLock(), FolderLock::Result::Unavailable);
    EXPECT_FALSE(lock.isLocked());
}

} // namespace
