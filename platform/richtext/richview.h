#pragma once

#include "platform/richtext/richdocument.h"

#include <QTextEdit>

namespace platform {

// Read-only view of a rich-text document for the windows. A paragraph that is a rule (a
// row of one repeated sign, as "-----") is drawn on one line as wide as the view at most:
// its signs close up when the view is narrower than the row, the text stays as written.
// Whenever the text changes, the caret goes back to its start.
class RichView : public QTextEdit {
    Q_OBJECT
public:
    explicit RichView(RichStyles styles = {}, QWidget *parent = nullptr);
    ~RichView() override;

    // Blank space left of the text, in pixels.
    void setLeftMargin(int pixels)
    {
        setViewportMargins(pixels, 0, 0, 0);
        fitRules();
    }

    RichDocument &content() { return m_content; }
    const RichDocument &content() const { return m_content; }

    // Fits the rules to the width of the view; run by itself after the view is resized and
    // after the document changes.
    void fitRules();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void fitRulesLater();

    RichDocument m_content;
    bool m_fitting = false;
    bool m_fitPending = false;
};

} // namespace platform
