/*
 * Attaches one ControlEvents object to each control and turns the control's key presses, lost
 * focus and shows by the program into the keyDown, exit and shown signals. The object is a direct
 * child of the control and also its event filter. A key press goes through deliverKey: key(),
 * modifiers() and swallow() refer to that key only while keyDown runs, and a swallowed key is
 * consumed by the filter. Focus leaving and shows never stop the event from reaching the control.
 */
#include "platform/widgets/controlevents.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace platform {

ControlEvents *ControlEvents::of(QWidget *control)
{
    // Only direct children are searched, so an object made for a child widget is never taken for
    // this control's.
    if (auto *events = control->findChild<ControlEvents *>(QString(), Qt::FindDirectChildrenOnly))
        return events;
    auto *events = new ControlEvents(control);
    control->installEventFilter(events);
    return events;
}

ControlEvents::ControlEvents(QObject *owner) : QObject(owner) {}

bool ControlEvents::isEnter() const
{
    return m_key == Qt::Key_Return || m_key == Qt::Key_Enter;
}

bool ControlEvents::deliverKey(QKeyEvent *e)
{
    // A handler may press keys itself: each key keeps its own state.
    const int key = m_key;
    const Qt::KeyboardModifiers modifiers = m_modifiers;
    const bool swallowed = m_swallowed;
    m_key = e->key();
    m_modifiers = e->modifiers();
    m_swallowed = false;
    emit keyDown();
    const bool result = m_swallowed;
    m_key = key;
    m_modifiers = modifiers;
    m_swallowed = swallowed;
    return result;
}

bool ControlEvents::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != parent())
        return false;
    switch (e->type()) {
    case QEvent::KeyPress:
        return deliverKey(static_cast<QKeyEvent *>(e));
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            emit exit();
            // A handler that took the focus back (after its message, say) is announced
            // again once Qt has announced the control it was leaving for.
            auto *control = static_cast<QWidget *>(parent());
            if (QApplication::focusWidget() == control)
                QTimer::singleShot(0, control, [control] {
                    if (control->hasFocus()) {
                        QAccessibleEvent event(control, QAccessible::Focus);
                        QAccessible::updateAccessibility(&event);
                    }
                });
        }
        break;
    }
    case QEvent::Show:
        // Spontaneous shows come from the window system; only shows caused by the program emit
        // shown.
        if (!e->spontaneous())
            emit shown();
        break;
    default:
        break;
    }
    return false;
}

} // namespace platform
