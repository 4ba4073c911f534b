/*
 * Keeps caption, text, range and position in fields, so they can be set before the window exists.
 * The dialog is created on the first show; after that, each setter also forwards its value and
 * repaints at once. close destroys the dialog, so the next show builds a fresh one from the stored
 * fields.
 */
#include "platform/skin/progresswindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QScreen>

namespace platform {

ProgressWindow::ProgressWindow() = default;

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_dialog)
        m_dialog->setWindowTitle(caption);
}

void ProgressWindow::setText(const QString &text)
{
    m_text = text;
    if (m_dialog) {
        m_dialog->setLabelText(text);
        refresh();
    }
}

void ProgressWindow::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    // The maximum never drops below the minimum: setRange(10, 5) gives 10..10, and the position is
    // pulled to 10.
    m_maximum = qMax(minimum, maximum);
    m_position = qBound(m_minimum, m_position, m_maximum);
    if (m_dialog) {
        m_dialog->setRange(m_minimum, m_maximum);
        m_dialog->setValue(m_position);
        refresh();
    }
}

void ProgressWindow::setPosition(int position)
{
    // Out-of-range positions are clamped: with 0..100, setPosition(150) stores 100.
    m_position = qBound(m_minimum, position, m_maximum);
    if (m_dialog) {
        m_dialog->setValue(m_position);
        refresh();
    }
}

void ProgressWindow::setStayOnTop(bool onTop)
{
    // Only read by show, which builds the window flags, so it takes effect at the next show.
    m_onTop = onTop;
}

void ProgressWindow::show()
{
    if (!m_dialog) {
        // No cancel button; with auto close and auto reset off, reaching the maximum neither hides
        // nor resets it, and a minimum duration of 0 makes it appear at once.
        m_dialog = std::make_unique<QProgressDialog>();
        m_dialog->setCancelButton(nullptr);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setWindowModality(Qt::NonModal);
    }
    // The flags are rebuilt on every show: an empty caption gives a frameless window, otherwise a
    // title bar.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (m_caption.isEmpty())
        flags |= Qt::FramelessWindowHint;
    else
        flags |= Qt::WindowTitleHint;
    if (m_onTop)
        flags |= Qt::WindowStaysOnTopHint;
    m_dialog->setWindowFlags(flags);
    m_dialog->setWindowTitle(m_caption);
    m_dialog->setLabelText(m_text);
    m_dialog->setRange(m_minimum, m_maximum);
    m_dialog->setValue(m_position);
    // Sized to the current text first, so the frame that is centred has its final size.
    m_dialog->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_dialog->move(frame.topLeft());
    }
    m_dialog->show();
    refresh();
}

void ProgressWindow::close()
{
    // Destroys the window; dialog() returns null and isShown() false until the next show.
    m_dialog.reset();
}

bool ProgressWindow::isShown() const
{
    return m_dialog && m_dialog->isVisible();
}

void ProgressWindow::refresh()
{
    // Paint now: the caller keeps the GUI thread busy between the steps. The user's input
    // waits, so nothing of the program runs in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace platform
