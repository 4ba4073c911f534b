#pragma once

#include <QString>

namespace platform {
class SkinMessage;
class SkinData;
} // namespace platform

namespace data {

enum class BoxKind { Warning, Error, Information, Confirmation, None };
enum class BoxButtons { Ok, OkCancel, YesNo };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// The skinned message box of the data module (with caption, kind and buttons).
BoxAnswer skinMessage(platform::SkinMessage *box, const QString &caption, const QString &text, BoxKind kind,
                      BoxButtons buttons);
// The platform's plain message box: caption = application title, one OK button.
void plainMessage(const QString &text);
// The platform's plain confirmation box with OK and Cancel; true on OK.
bool plainConfirm(const QString &text);

// Shows an error of a helper's setup: in the skinned box when both skin objects are
// given, otherwise in the plain box.
void showSetupError(platform::SkinMessage *box, platform::SkinData *skin, const QString &caption,
                    const QString &text, BoxKind kind);

} // namespace data
