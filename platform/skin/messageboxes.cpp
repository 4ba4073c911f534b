/*
 * Builds a message request for the platform's plain box and passes it to askUser, which returns
 * the user's answer. Each box gets the application title as caption unless the caller gives one,
 * and Russian captions for its buttons.
 */
#include "platform/skin/messageboxes.h"

#include "platform/system/errors.h"

namespace platform {
namespace {

// None and any other unlisted value yield an empty text, so buttonTexts keeps one entry per
// button, in the same order.
QString plainButtonText(MessageButton button)
{
    switch (button) {
    case MessageButton::Ok:
        return QStringLiteral("ОК");
    case MessageButton::Cancel:
        return QStringLiteral("Отмена");
    case MessageButton::Yes:
        return QStringLiteral("Да");
    case MessageButton::No:
        return QStringLiteral("Нет");
    case MessageButton::Close:
        return QStringLiteral("Закрыть");
    case MessageButton::None:
        break;
    }
    return QString();
}

UiRequest plainRequest(MessageSource source, const QString &text, MessageKind kind,
                       const QList<MessageButton> &buttons)
{
    UiRequest r;
    r.kind = UiRequestKind::Message;
    r.source = source;
    // The default caption; askQuestion and showMessageBox overwrite it after the request is built.
    r.caption = applicationTitle();
    r.text = text;
    r.messageKind = kind;
    r.buttons = buttons;
    for (const MessageButton b : buttons)
        r.buttonTexts << plainButtonText(b);
    return r;
}

} // namespace

void showMessage(const QString &text)
{
    // No icon and a single OK button; the answer is not needed.
    askUser(plainRequest(MessageSource::Plain, text, MessageKind::None, {MessageButton::Ok}));
}

MessageButton confirm(const QString &text, MessageButtons buttons)
{
    // The answer's button field is the one pressed, None when the box was closed otherwise.
    return askUser(plainRequest(MessageSource::PlainConfirm, text, MessageKind::Confirmation,
                                buttonsOf(buttons)))
        .button;
}

MessageButton askQuestion(const QString &caption, const QString &text, MessageKind kind, MessageButtons buttons)
{
    UiRequest r = plainRequest(MessageSource::PlainConfirm, text, kind, buttonsOf(buttons));
    r.caption = caption;
    return askUser(r).button;
}

void showMessageBox(MessageSource source, const QString &caption, const QString &text, MessageKind kind)
{
    UiRequest r = plainRequest(source, text, kind, {MessageButton::Ok});
    r.caption = caption;
    askUser(r);
}

void showErrorBox(const QString &text)
{
    askUser(plainRequest(MessageSource::AppError, text, MessageKind::Error, {MessageButton::Ok}));
}

void showException(const std::exception &error)
{
    // An AppError shows its message(); any other std::exception shows what(), decoded as UTF-8.
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        showErrorBox(appError->message());
    else
        showErrorBox(QString::fromUtf8(error.what()));
}

} // namespace platform
