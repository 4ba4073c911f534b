#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace platform {

// Only one copy of the program runs per user. The first copy listens on a local socket
// named after the application title; a later copy connects to it, asks it to come to the
// front and learns that it must end. A name left behind by a copy that crashed never
// blocks a start. Shows nothing.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &applicationTitle, QObject *parent = nullptr);
    ~SingleInstance() override;

    // "OnlyOne" followed by the first 20 characters of the title (all of it when shorter).
    static QString atomName(const QString &applicationTitle);

    // The name of the guard, "OnlyOne" and the title's first 20 characters.
    const QString &name() const { return m_name; }
    // The local socket's name: derived from name() and the user, made of letters, digits
    // and '-' only.
    const QString &serverName() const { return m_serverName; }

    // True: no other copy runs, this one now listens. False: another copy runs and has
    // been asked to come to the front; this copy must end without writing anything.
    bool tryBecomePrimary();
    bool isPrimary() const { return m_primary; }

    // Called in the running copy each time a later copy asks it to come to the front
    // (after activationRequested() is emitted).
    void setActivationHandler(std::function<void()> handler) { m_onActivate = std::move(handler); }

    // Stops listening; the name is free for the next start. The destructor does the same.
    void release();

signals:
    void activationRequested();

private:
    void acceptConnections();
    void readRequest(QLocalSocket *socket);
    bool listen();

    QString m_name;
    QString m_serverName;
    bool m_primary = false;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_onActivate;
};

} // namespace platform
