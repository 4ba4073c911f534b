#pragma once

#include "platform/skin/uiseam.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace platform {

// The platform's plain message box: the application title as caption, one OK button.
void showMessage(const QString &text);

// The platform's plain confirmation box (OK/Cancel or Yes/No); the button pressed, None
// when the box was closed otherwise.
MessageButton confirm(const QString &text, MessageButtons buttons);

// A question in the platform's plain box with the caller's caption and icon; the button
// pressed, None when the box was closed otherwise.
MessageButton askQuestion(const QString &caption, const QString &text, MessageKind kind, MessageButtons buttons);

// A box with a caption of its own and one OK button, for the platform components' own
// messages (the report engine's script errors and its preview).
void showMessageBox(MessageSource source, const QString &caption, const QString &text, MessageKind kind);

// The application's general error box, for an exception that reached an event handler.
void showErrorBox(const QString &text);
void showException(const std::exception &error);

// Runs an event handler's body; a platform::AppError or other std::exception that
// leaves it is shown in the general error box. What the body did before stays done.
// Returns false when an exception was shown.
template <typename Body>
bool runHandler(Body &&body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception &error) {
        showException(error);
    }
    return false;
}

// Connects a signal to an event handler run through runHandler: a member function of the
// receiver or a callable taking no arguments. The signal's arguments are not passed.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection connectHandler(Sender *sender, Signal signal, Receiver *receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] {
        runHandler([&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                std::invoke(handler, receiver);
            else
                handler();
        });
    });
}

} // namespace platform
