#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace platform {

// Events of a control that Qt hands to virtual functions, as signals without arguments,
// so that a window's handlers connect to them like to any other signal:
// - keyDown: a key is pressed, before the control takes it; the handler reads key() and
//   may swallow() it, otherwise the control gets it as usual;
// - exit: the focus leaves the control for another control (not when its window loses
//   the activation or a pop-up opens);
// - shown: the program shows the control (a sheet made current, its window shown).
class ControlEvents : public QObject {
    Q_OBJECT
public:
    // The events of a control, made on first use; owned by the control.
    static ControlEvents *of(QWidget *control);
    // Events whose keys the owner hands over itself through deliverKey (a control that
    // gets keys in several widgets).
    explicit ControlEvents(QObject *owner);

    // The key being handled and its modifiers.
    int key() const { return m_key; }
    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }
    // Return or the keypad's Enter.
    bool isEnter() const;
    // The key goes no further.
    void swallow() { m_swallowed = true; }

    // Runs the key-down handlers; true when one of them swallowed the key.
    bool deliverKey(QKeyEvent *e);

signals:
    void keyDown();
    void exit();
    void shown();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    int m_key = 0;
    Qt::KeyboardModifiers m_modifiers;
    bool m_swallowed = false;
};

} // namespace platform
