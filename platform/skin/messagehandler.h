#pragma once

#include "platform/skin/uiseam.h"

#include <QString>

namespace platform {

class SkinData;
class SkinMessage;

// Where a helper or calculation object reports: the skinned box when it was given both
// skin objects, otherwise the platform's plain box (the application title as caption).
class MessageHandler {
public:
    void setSkinMessage(SkinMessage *box) { m_box = box; }
    void setSkinData(SkinData *skin) { m_skin = skin; }
    SkinMessage *skinMessage() const { return m_box; }
    SkinData *skinData() const { return m_skin; }
    bool skinned() const { return m_box && m_skin; }

    // A message with one OK button.
    void showMessage(const QString &text, const QString &caption, MessageKind kind) const;
    // A question; the plain box asks `plainText` (the text when empty) with the same
    // buttons. The button pressed, None when the box was closed otherwise.
    MessageButton ask(const QString &text, const QString &caption, MessageKind kind, MessageButtons buttons,
                      const QString &plainText = QString()) const;

private:
    SkinMessage *m_box = nullptr;
    SkinData *m_skin = nullptr;
};

} // namespace platform
