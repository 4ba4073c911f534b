/*
 * Translates the data module's box kinds, button sets and answers to and from the platform's skin
 * message types, and sends a message to either a skinned dialog or the platform's plain box.
 * skinMessage converts its inputs, runs messageDlg on the caller's box or on a local one, and
 * converts the pressed button back.
 */
#include "messages.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/skinmessage.h"

namespace data {

namespace {

platform::MessageKind toKind(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Warning:
        return platform::MessageKind::Warning;
    case BoxKind::Error:
        return platform::MessageKind::Error;
    case BoxKind::Information:
        return platform::MessageKind::Information;
    case BoxKind::Confirmation:
        return platform::MessageKind::Confirmation;
    case BoxKind::None:
        break;
    }
    // BoxKind::None, and any value outside the listed cases, gives the platform's None kind.
    return platform::MessageKind::None;
}

platform::MessageButtons toButtons(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::OkCancel:
        return platform::MessageButtons::OkCancel;
    case BoxButtons::YesNo:
        return platform::MessageButtons::YesNo;
    case BoxButtons::Ok:
        break;
    }
    // Ok, and any value outside the listed cases, gives the single OK button.
    return platform::MessageButtons::Ok;
}

BoxAnswer toAnswer(platform::MessageButton b)
{
    switch (b) {
    case platform::MessageButton::Ok:
        return BoxAnswer::Ok;
    case platform::MessageButton::Yes:
        return BoxAnswer::Yes;
    case platform::MessageButton::No:
        return BoxAnswer::No;
    // Every button other than Ok, Yes or No, Cancel included, reports Cancel.
    default:
        return BoxAnswer::Cancel;
    }
}

} // namespace

BoxAnswer skinMessage(platform::SkinMessage *box, const QString &caption, const QString &text, BoxKind kind,
                      BoxButtons buttons)
{
    // Without a caller's box, a default SkinMessage is used, and it lives only for this call.
    platform::SkinMessage fallback;
    platform::SkinMessage *b = box ? box : &fallback;
    return toAnswer(b->messageDlg(text, caption, toKind(kind), toButtons(buttons)));
}

void plainMessage(const QString &text)
{
    platform::showMessage(text);
}

bool plainConfirm(const QString &text)
{
    return platform::confirm(text, platform::MessageButtons::OkCancel) == platform::MessageButton::Ok;
}

void showSetupError(platform::SkinMessage *box, platform::SkinData *skin, const QString &caption,
                    const QString &text, BoxKind kind)
{
    // The skin data is only tested here and not passed on; the answer of the skinned box is
    // dropped.
    if (box && skin)
        skinMessage(box, caption, text, kind, BoxButtons::Ok);
    else
        plainMessage(text);
}

} // namespace data
