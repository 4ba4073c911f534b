#include "platform/system/folderlock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::FolderLock;

namespace {

TEST(FolderLockTest, ALiveCopyKeepsItsLockHoweverOldAndNamesItself)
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

TEST(FolderLockTest, ALockThatCannotBeMadeIsUnavailableNotHeld)
{
    QTemporaryDir dir;
    FolderLock lock(dir.filePath(QStringLiteral("no such folder/Kelvoran.lock")));
    EXPECT_EQ(lock.tryLock(), FolderLock::Result::Unavailable);
    EXPECT_FALSE(lock.isLocked());
}

} // namespace
