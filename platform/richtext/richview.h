#pragma once

#include "richdocument.h"

#include <QTextEdit>

namespace platform {

// Read-only view of a rich-text document for the windows.
class RichView : public QTextEdit {
    Q_OBJECT
public:
    explicit RichView(RichStyles styles = {}, QWidget *parent = nullptr);
    ~RichView() override;

    RichDocument &content() { return m_content; }
    const RichDocument &content() const { return m_content; }

private:
    RichDocument m_content;
};

} // namespace platform
