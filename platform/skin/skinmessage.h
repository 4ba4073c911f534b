#pragma once

// A helper uses the skinned box only when it is given both a SkinData and a SkinMessage.
#include "platform/skin/skindata.h"
#include "platform/skin/uiseam.h"

#include <QString>
#include <QStringView>

namespace platform {

// Captions the program gives its boxes.
inline constexpr QStringView kCaptionError = u"ОШИБКА!";     // errors, with OK
inline constexpr QStringView kCaptionWarning = u"ВНИМАНИЕ!"; // results and warnings, with OK
inline constexpr QStringView kCaptionQuestion = u"Внимание!"; // most questions

// The skinned message box of the data module: caption, kind and buttons are given by
// the caller; an optional "do not show again" check box whose state is read back after
// the box closed.
class SkinMessage {
public:
    SkinMessage() = default;
    SkinMessage(const SkinMessage &) = delete;
    SkinMessage &operator=(const SkinMessage &) = delete;

    // Shows the box and returns the button pressed (None when it was closed otherwise).
    // An empty caption takes the kind's own caption ("Внимание", "Ошибка"), or the
    // application title for the other kinds.
    MessageButton messageDlg(const QString &text, const QString &caption, MessageKind kind,
                             MessageButtons buttons);

    // The check box is shown, unticked, with every box while this is on.
    void setShowCheckBox(bool show) { m_showCheckBox = show; }
    bool showCheckBox() const { return m_showCheckBox; }
    // State of the check box when the last box closed.
    bool checkBoxChecked() const { return m_checkBoxChecked; }

    // The texts of the skin's resource strings.
    // OK reads "ОК" when it is the only button and "Да" next to Cancel.
    static QString buttonText(MessageButton button, MessageButtons buttons);
    static QString kindCaption(MessageKind kind);
    static QString checkBoxCaption();

    // The request this box hands to the UI seam.
    UiRequest request(const QString &text, const QString &caption, MessageKind kind,
                      MessageButtons buttons) const;

private:
    bool m_showCheckBox = false;
    bool m_checkBoxChecked = false;
};

} // namespace platform
