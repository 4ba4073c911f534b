#pragma once

#include "platform/richtext/richdocument.h"

#include <QTextEdit>

namespace platform {

// Read-only view of a rich-text document for the windows.
class RichView : public QTextEdit {
    Q_OBJECT
public:
    explicit RichView(RichStyles styles = {}, QWidget *parent = nullptr);
    ~RichView() override;

    // Blank space left of the text, in pixels.
    void setLeftMargin(int pixels) { setViewportMargins(pixels, 0, 0, 0); }

    RichDocument &content() { return m_content; }
    const RichDocument &content() const { return m_content; }

private:
    RichDocument m_content;
};

} // namespace platform
