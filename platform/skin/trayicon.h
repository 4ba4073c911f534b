#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

namespace platform {

// The notification-area icon of the minimise-to-tray command; hidden while no window is
// hidden to it.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `available` tells whether the system has a notification area; by default Qt's answer.
    explicit TrayIcon(QObject *parent = nullptr,
                      std::function<bool()> available = &QSystemTrayIcon::isSystemTrayAvailable);
    ~TrayIcon() override;

    void setIcon(const QIcon &icon);
    void setToolTip(const QString &text);

    bool trayAvailable() const;

    // A window calls this when it has been minimised (from its changeEvent, say). With a
    // notification area the icon is shown, the window is hidden as soon as control gets
    // back to the event loop, and true is returned; elsewhere nothing changes (the window
    // stays minimised on the task bar) and false is returned.
    bool minimizeToTray(QWidget *window);
    // Shows the hidden window again, restored and in front, and hides the icon. A click
    // on the icon does this.
    void restore();

    // The window hidden to the tray, null when none is.
    QWidget *hiddenWindow() const { return m_window; }
    bool isIconShown() const;
    QSystemTrayIcon *systemTrayIcon() const { return m_icon; }

signals:
    void restored();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon *m_icon = nullptr;
    std::function<bool()> m_available;
    QPointer<QWidget> m_window;
};

// Brings a window to the front: restores it when it is minimised, otherwise raises and
// activates it. A hidden window stays hidden.
void bringToFront(QWidget *window);

} // namespace platform
