/*
 * Hides a minimised window behind a notification-area icon and brings it back when the icon is
 * clicked or double-clicked. minimizeToTray records the window and posts its hiding to the event
 * loop. restore clears that record, so a restore that runs first cancels the posted hide.
 */
#include "platform/skin/trayicon.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace platform {

TrayIcon::TrayIcon(QObject *parent, std::function<bool()> available)
    : QObject(parent), m_icon(new QSystemTrayIcon(this)), m_available(std::move(available))
{
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void TrayIcon::setToolTip(const QString &text)
{
    m_icon->setToolTip(text);
}

bool TrayIcon::trayAvailable() const
{
    // An empty availability function counts as no notification area.
    return m_available && m_available();
}

bool TrayIcon::isIconShown() const
{
    return m_icon->isVisible();
}

bool TrayIcon::minimizeToTray(QWidget *window)
{
    if (!window || !trayAvailable())
        return false;
    // Only fills in what setIcon and setToolTip left unset: the window's icon, else the style's
    // computer icon, and the window title as tool tip.
    if (m_icon->icon().isNull()) {
        QIcon icon = window->windowIcon();
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        m_icon->setIcon(icon);
    }
    if (m_icon->toolTip().isEmpty())
        m_icon->setToolTip(window->windowTitle());
    m_window = window;
    m_icon->show();
    // Hidden once the state change that called us is over; a restore in between wins.
    QMetaObject::invokeMethod(
        this,
        [this, w = QPointer<QWidget>(window)] {
            // By now the window may be destroyed, or restored and cleared from m_window; either
            // way it is left alone.
            if (w && m_window == w)
                w->hide();
        },
        Qt::QueuedConnection);
    return true;
}

void TrayIcon::restore()
{
    m_icon->hide();
    QWidget *window = m_window;
    m_window = nullptr;
    if (!window)
        return;
    window->showNormal();
    window->raise();
    window->activateWindow();
    emit restored();
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        restore();
}

void bringToFront(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    // Drops only the minimised flag, so a maximised or full-screen state is kept.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

} // namespace platform
