/*
 * Routes a helper's messages to the skinned box when both skin objects are set, and otherwise to
 * the platform's plain boxes.
 */
#include "platform/skin/messagehandler.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/skinmessage.h"

namespace platform {

void MessageHandler::showMessage(const QString &text, const QString &caption, MessageKind kind) const
{
    // The plain box ignores caption and kind and shows the application title.
    if (skinned())
        m_box->messageDlg(text, caption, kind, MessageButtons::Ok);
    else
        platform::showMessage(text);
}

MessageButton MessageHandler::ask(const QString &text, const QString &caption, MessageKind kind,
                                  MessageButtons buttons, const QString &plainText) const
{
    if (skinned())
        return m_box->messageDlg(text, caption, kind, buttons);
    // The plain question always shows the confirmation icon and title, whatever kind and caption
    // were given.
    return confirm(plainText.isEmpty() ? text : plainText, buttons);
}

} // namespace platform
