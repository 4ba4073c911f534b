/*
 * Tests a guard that lets only one running copy per title be primary. Its name is "OnlyOne" plus
 * the first twenty characters of the title. Its server name is "OnlyOne-" plus 32 hex digits, the
 * same for any titles that share those twenty characters. A later copy that fails to become
 * primary makes the first one call its activation handler and emit activationRequested. That
 * happens only as events are processed, so the tests pump the event loop with processEventsUntil.
 */
#include "platform/system/singleinstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#endif

using platform::SingleInstance;

namespace {

// Each test uses a title of its own, so tests running side by side never meet.
QString uniqueTitle()
{
    // "Путевой лист " is 13 characters, so only 7 of the 8 hex digits fall inside the twenty that
    // form the name.
    return QStringLiteral("Путевой лист ") + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

bool processEventsUntil(const std::function<bool()> &done)
{
    // Waits up to five seconds, handling events for at most 50 ms at a time. done is checked once
    // more after the loop, so the result reflects the last state.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(SingleInstanceTest, NameIsOnlyOneAndTheFirstTwentyCharactersOfTheTitle)
{
    EXPECT_EQ(SingleInstance::atomName("Путевой лист ф.3"), "OnlyOneПутевой лист ф.3");
    // Worked: "Путевой лист ф.3 и ещё текст" is cut after its twentieth character, the "е" of
    // "ещё".
    EXPECT_EQ(SingleInstance::atomName("Путевой лист ф.3 и ещё текст"), "OnlyOneПутевой лист ф.3 и е");
    EXPECT_EQ(SingleInstance::atomName(""), "OnlyOne");

    const SingleInstance a("Путевой лист ф.3"), b("Путевой лист ф.3"), c("Путевой лист ф.4");
    EXPECT_EQ(a.name(), "OnlyOneПутевой лист ф.3");
    EXPECT_EQ(a.serverName(), b.serverName());
    EXPECT_NE(a.serverName(), c.serverName());
    EXPECT_TRUE(QRegularExpression("^OnlyOne-[0-9a-f]{32}$").match(a.serverName()).hasMatch())
        << a.serverName().toStdString();
    // Titles that differ only after the 20th character share the guard.
    EXPECT_EQ(SingleInstance("Путевой лист ф.3 - копия 1").serverName(),
              SingleInstance("Путевой лист ф.3 - копия 2").serverName());
}

TEST(SingleInstanceTest, SecondCopyIsRefusedAndTheFirstComesToTheFront)
{
    const QString title = uniqueTitle();
    SingleInstance first(title);
    int activations = 0;
    int signals_ = 0;
    first.setActivationHandler([&] { ++activations; });
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++signals_; });
    // The handler and the signal connection are set before the guard starts, and each request is
    // expected to reach both once.
    ASSERT_TRUE(first.tryBecomePrimary());
    EXPECT_TRUE(first.isPrimary());

    SingleInstance second(title);
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_FALSE(second.isPrimary());
    // The refused start itself causes the activation, which first handles only while events are
    // processed.
    EXPECT_TRUE(processEventsUntil([&] { return activations == 1; }));
    EXPECT_EQ(signals_, 1);

    // A third start the same.
    SingleInstance third(title);
    EXPECT_FALSE(third.tryBecomePrimary());
    EXPECT_TRUE(processEventsUntil([&] { return activations == 2; }));
}

TEST(SingleInstanceTest, AfterTheFirstCopyEndsTheNextStartRuns)
{
    const QString title = uniqueTitle();
    {
        // first is destroyed at the end of this block, and that must free the title for the next
        // start.
        SingleInstance first(title);
        ASSERT_TRUE(first.tryBecomePrimary());
    }
    SingleInstance next(title);
    EXPECT_TRUE(next.tryBecomePrimary());
    // release drops primary state at once, so another object can become primary without waiting
    // for this one's destruction.
    next.release();
    EXPECT_FALSE(next.isPrimary());
    SingleInstance again(title);
    EXPECT_TRUE(again.tryBecomePrimary());
}

TEST(SingleInstanceTest, OtherTalkOnTheSocketActivatesNothing)
{
    const QString title = uniqueTitle();
    SingleInstance first(title);
    int activations = 0;
    first.setActivationHandler([&] { ++activations; });
    ASSERT_TRUE(first.tryBecomePrimary());

    QLocalSocket socket;
    socket.connectToServer(first.serverName());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // 500 bytes of noise come before an "activate" line. The server must treat the whole as
    // foreign talk and close the connection without activating.
    socket.write(QByteArray(500, 'x') + "\nactivate\n");
    socket.waitForBytesWritten(2000);
    // The running copy hangs up on it.
    EXPECT_TRUE(processEventsUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    // One more pass of events, so a late activation would be counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, 0);
}

#ifdef Q_OS_UNIX
// What a crashed copy leaves behind: a socket file nobody listens on.
TEST(SingleInstanceTest, StaleSocketFileDoesNotBlockAStart)
{
    const QString title = uniqueTitle();
    SingleInstance guard(title);
    // The test expects the server's socket file at this path: the server name inside the temporary
    // folder.
    const QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(guard.serverName()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Binding creates the socket file. Closing without listen leaves the file with nobody
    // listening on it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QFile::decodeName(path)));

    int activations = 0;
    guard.setActivationHandler([&] { ++activations; });
    // The leftover file must not stop the guard from becoming primary.
    EXPECT_TRUE(guard.tryBecomePrimary());

    // It really listens now.
    SingleInstance second(title);
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_TRUE(processEventsUntil([&] { return activations == 1; }));
}
#endif

} // namespace
