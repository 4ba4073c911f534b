#include "platform/system/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace platform {
namespace {

constexpr int kTitleChars = 20;
constexpr int kTimeoutMs = 2000;
constexpr qint64 kMaxRequest = 64;
const QByteArray kActivate = QByteArrayLiteral("activate");

QByteArray userKey()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return (QDir::homePath() + QChar(0) + user).toUtf8();
}

} // namespace

SingleInstance::SingleInstance(const QString &applicationTitle, QObject *parent)
    : QObject(parent), m_name(atomName(applicationTitle))
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_name.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(userKey());
    // Short enough for a socket path, the same for every copy of this user.
    m_serverName = QStringLiteral("OnlyOne-") + QString::fromLatin1(hash.result().toHex().left(32));
}

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::atomName(const QString &applicationTitle)
{
    return QStringLiteral("OnlyOne") + applicationTitle.left(kTitleChars);
}

bool SingleInstance::tryBecomePrimary()
{
    if (m_primary)
        return true;

    // Two copies started at the same moment take turns; a lock left by a crash is taken
    // over, and a lock that cannot be had does not stop the start.
    QLockFile lock(QDir(QDir::tempPath()).filePath(m_serverName + QStringLiteral(".lock")));
    lock.tryLock(kTimeoutMs);

    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (socket.waitForConnected(kTimeoutMs)) {
        socket.write(kActivate + '\n');
        socket.waitForBytesWritten(kTimeoutMs);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(kTimeoutMs);
        return false;
    }

    // Nobody answers: whatever holds the name is left over from a copy that ended badly.
    m_primary = true;
    listen();
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    if (m_server->listen(m_serverName))
        return true;
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            socket->abort();
        return;
    }
    const QByteArray request = socket->readLine(kMaxRequest).trimmed();
    socket->disconnectFromServer();
    if (request != kActivate)
        return;
    emit activationRequested();
    if (m_onActivate)
        m_onActivate();
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_primary = false;
}

} // namespace platform
