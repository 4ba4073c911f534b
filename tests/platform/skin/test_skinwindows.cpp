/*
 * Checks the global switch for pop-up hints, the tray icon, bringing a window to the front, and
 * the progress window. With hints switched off, ToolTip events no longer reach widgets. TrayIcon
 * hides a window into the notification area only when the callable it was given reports that one
 * exists. A Trigger activation or restore() shows the window again. ProgressWindow keeps its
 * settings until show() builds a QProgressDialog, and close() deletes that dialog.
 */
#include "platform/skin/hints.h"
#include "platform/skin/progresswindow.h"
#include "platform/skin/trayicon.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// ---- pop-up hints ----

class HintTarget : public QWidget {
public:
    // Counts the ToolTip events that actually reached the widget.
    int toolTips = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip)
            ++toolTips;
        return QWidget::event(e);
    }
};

TEST(HintsTest, SwitchedOffTheToolTipEventNeverReachesAWidget)
{
    HintTarget w;
    w.setToolTip("Выход из программы");
    const auto hover = [&] {
        // sendEvent delivers at once, without a real hover or a timer.
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), QPoint(2, 2));
        QApplication::sendEvent(&w, &e);
    };
    EXPECT_TRUE(hintsEnabled());
    hover();
    EXPECT_EQ(w.toolTips, 1);

    setHintsEnabled(false);
    EXPECT_FALSE(hintsEnabled());
    hover();
    EXPECT_EQ(w.toolTips, 1);

    // The switch is global, so it is switched back on before the test ends.
    setHintsEnabled(true);
    EXPECT_TRUE(hintsEnabled());
    hover();
    EXPECT_EQ(w.toolTips, 2);
}

// ---- the tray icon ----

TEST(TrayIconTest, WithoutNotificationAreaMinimisingJustMinimises)
{
    QWidget window;
    window.show();
    window.showMinimized();
    // The callable reports no notification area, so minimizeToTray refuses and the window stays
    // visible.
    TrayIcon tray(nullptr, [] { return false; });
    EXPECT_FALSE(tray.minimizeToTray(&window));
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.isIconShown());
    EXPECT_EQ(tray.hiddenWindow(), nullptr);
}

TEST(TrayIconTest, WindowHidesToTheTrayAndAClickRestoresIt)
{
    QWidget window;
    window.setWindowTitle("Журнал путевых листов");
    window.show();
    window.showMinimized();
    TrayIcon tray(nullptr, [] { return true; });
    int restored = 0;
    QObject::connect(&tray, &TrayIcon::restored, [&] { ++restored; });

    ASSERT_TRUE(tray.minimizeToTray(&window));
    // The hide takes effect only once pending events are processed.
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray.isIconShown());
    EXPECT_EQ(tray.hiddenWindow(), &window);
    // The icon's tooltip copies the window title.
    EXPECT_EQ(tray.systemTrayIcon()->toolTip(), "Журнал путевых листов");

    // activated is emitted by hand, as a left click on the icon would emit it.
    emit tray.systemTrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(tray.isIconShown());
    EXPECT_EQ(tray.hiddenWindow(), nullptr);
    EXPECT_EQ(restored, 1);

    // A menu request on the icon restores nothing.
    ASSERT_TRUE(tray.minimizeToTray(&window));
    QApplication::processEvents();
    // A Context activation asks for the menu and restores nothing.
    emit tray.systemTrayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(window.isVisible());
    tray.restore();
    EXPECT_TRUE(window.isVisible());
}

// restore comes before the hide has been processed. The window must still be shown once events
// run.
TEST(TrayIconTest, RestoreBeforeTheWindowWasHiddenKeepsItShown)
{
    QWidget window;
    window.show();
    TrayIcon tray(nullptr, [] { return true; });
    ASSERT_TRUE(tray.minimizeToTray(&window));
    tray.restore();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.isIconShown());
}

TEST(BringToFrontTest, MinimisedWindowIsRestored)
{
    QWidget window;
    window.show();
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    bringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

// ---- the progress window ----

TEST(ProgressWindowTest, UntitledWindowWithoutButtonsCentredOnTop)
{
    // Settings made before show are kept, and no dialog exists yet.
    ProgressWindow progress;
    progress.setText("Автоматическая архивация");
    progress.setRange(0, 100);
    progress.setPosition(0);
    progress.setStayOnTop(true);
    EXPECT_EQ(progress.dialog(), nullptr);
    progress.show();

    ASSERT_TRUE(progress.isShown());
    QProgressDialog *d = progress.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->labelText(), "Автоматическая архивация");
    EXPECT_EQ(d->minimum(), 0);
    EXPECT_EQ(d->maximum(), 100);
    EXPECT_EQ(d->value(), 0);
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(d->windowModality(), Qt::NonModal);
    EXPECT_TRUE(d->findChildren<QPushButton *>().isEmpty());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The dialog's centre must lie within 2 pixels of the centre of the screen's available area.
    EXPECT_LE((d->frameGeometry().center() - centre).manhattanLength(), 2);

    progress.setPosition(10);
    EXPECT_EQ(d->value(), 10);
    progress.setPosition(99);
    EXPECT_EQ(d->findChild<QProgressBar *>()->value(), 99);
    // The position is clamped to the range, so 250 becomes 100.
    progress.setPosition(250);
    EXPECT_EQ(progress.position(), 100);

    progress.close();
    EXPECT_FALSE(progress.isShown());
    EXPECT_EQ(progress.dialog(), nullptr);
}

TEST(ProgressWindowTest, CaptionGivesATitleBar)
{
    ProgressWindow progress;
    // A caption gives the window a frame with a title. Without setStayOnTop it does not stay on
    // top.
    progress.setCaption("Архивация");
    progress.show();
    ASSERT_TRUE(progress.isShown());
    EXPECT_EQ(progress.dialog()->windowTitle(), "Архивация");
    EXPECT_FALSE(progress.dialog()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(progress.dialog()->windowFlags() & Qt::WindowStaysOnTopHint);
}

} // namespace
