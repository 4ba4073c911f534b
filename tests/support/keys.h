#pragma once

// Keys pressed as the user presses them: each goes where the platform sends it (an open
// popup, else the widget that has the focus), and what it queued is done before the next.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace fixtures {

// The name of the focused widget, for failure messages.
inline std::string focusName()
{
    const QWidget *w = QApplication::focusWidget();
    return w ? w->objectName().toStdString() + " (" + w->metaObject()->className() + ")" : std::string("none");
}

// The widget a key goes to: the open popup's focused child or the popup, else the
// focused widget.
inline QWidget *keyReceiver()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

// A key pressed and released where the platform sends it; false when nothing has the focus.
inline bool key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = keyReceiver();
    if (!w) {
        ADD_FAILURE() << "no widget has the focus for key " << k;
        return false;
    }
    QTest::keyClick(w, Qt::Key(k), modifiers);
    QCoreApplication::processEvents();
    return true;
}

// Typed into the focused widget, a character at a time (any alphabet).
inline void typeText(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *w = QApplication::focusWidget();
        if (!w) {
            ADD_FAILURE() << "no widget has the focus for typing";
            return;
        }
        const Qt::Key k = ch.isDigit() ? Qt::Key(Qt::Key_0 + ch.digitValue()) : Qt::Key_A;
        QTest::sendKeyEvent(QTest::Press, w, k, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, k, QString(ch), Qt::NoModifier);
    }
    QCoreApplication::processEvents();
}

// The keys of the texts, `separator` after each, queued to the window at once as a fast
// typist or a busy machine delivers them: each reaches the control that has the focus when
// its turn comes, and what the keys queue runs only after them all (processEvents does
// both). An empty text is the separator alone.
inline void typeAhead(QWidget *window, const QStringList &texts, Qt::Key separator)
{
    QWindow *target = window->windowHandle();
    if (!target) {
        ADD_FAILURE() << "the window is not shown";
        return;
    }
    const auto post = [target](int key, const QString &text) {
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    };
    for (const QString &text : texts) {
        for (const QChar ch : text)
            post(ch.toUpper().unicode(), QString(ch));
        post(separator, separator == Qt::Key_Return ? QStringLiteral("\r") : QString());
    }
}

// Tab (or Shift+Tab) until the widget has the focus, at most `limit` times.
inline bool tabTo(const QWidget *target, bool forward = true, int limit = 80)
{
    for (int i = 0; i < limit; ++i) {
        if (QApplication::focusWidget() == target)
            return true;
        if (!key(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier))
            return false;
    }
    return QApplication::focusWidget() == target;
}

} // namespace fixtures
