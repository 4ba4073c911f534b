/*
 * Builds the UiRequest for a skinned message box, with fixed Russian button texts and captions,
 * and runs it through askUser. messageDlg builds the request, clears the previous check-box state,
 * asks, and stores the new state only when the box showed the check box.
 */
#include "platform/skin/skinmessage.h"

namespace platform {

QString SkinMessage::buttonText(MessageButton button, MessageButtons buttons)
{
    switch (button) {
    case MessageButton::Ok:
        // OK alone acknowledges a message; with Cancel it answers a question.
        return buttons == MessageButtons::Ok ? QStringLiteral("ОК") : QStringLiteral("Да");
    case MessageButton::Cancel:
        return QStringLiteral("Отменить");
    case MessageButton::Yes:
        return QStringLiteral("&Да");
    case MessageButton::No:
        return QStringLiteral("&Нет");
    case MessageButton::Close:
        return QStringLiteral("Закрыть");
    case MessageButton::None:
        break;
    }
    return QString();
}

QString SkinMessage::kindCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Внимание");
    case MessageKind::Error:
        return QStringLiteral("Ошибка");
    case MessageKind::Information:
    case MessageKind::Confirmation:
    case MessageKind::None:
        break;
    }
    // Information, Confirmation and None have no caption of their own and fall back to the
    // application title.
    return applicationTitle();
}

QString SkinMessage::checkBoxCaption()
{
    return QStringLiteral("Не показывать в будущем это сообщение.");
}

UiRequest SkinMessage::request(const QString &text, const QString &caption, MessageKind kind,
                               MessageButtons buttons) const
{
    UiRequest r;
    r.kind = UiRequestKind::Message;
    r.source = MessageSource::Skinned;
    r.caption = caption.isEmpty() ? kindCaption(kind) : caption;
    r.text = text;
    r.messageKind = kind;
    r.buttons = buttonsOf(buttons);
    // buttonTexts is built in the same order as buttons, one text per button, so index i labels
    // button i; OK's text depends on the whole button set.
    for (const MessageButton b : r.buttons)
        r.buttonTexts << buttonText(b, buttons);
    r.checkBoxShown = m_showCheckBox;
    if (m_showCheckBox)
        r.checkBoxText = checkBoxCaption();
    return r;
}

MessageButton SkinMessage::messageDlg(const QString &text, const QString &caption, MessageKind kind,
                                      MessageButtons buttons)
{
    const UiRequest r = request(text, caption, kind, buttons);
    // Cleared before asking, so the value reads false while the box is open; afterwards a tick
    // counts only when the check box was shown.
    m_checkBoxChecked = false;
    const UiAnswer answer = askUser(r);
    m_checkBoxChecked = r.checkBoxShown && answer.checkBoxChecked;
    return answer.button;
}

} // namespace platform
