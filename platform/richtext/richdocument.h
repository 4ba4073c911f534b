#pragma once

#include "platform/richtext/richstyles.h"

#include <QList>
#include <QString>

#include <memory>

class QTextDocument;

namespace platform {

// A document of styled paragraphs: each paragraph has a paragraph style and is made of
// runs of text, each run in one text style of the style sheet. Text goes in through the
// cursor with character formats, so blanks stay as written.
class RichDocument {
public:
    explicit RichDocument(RichStyles styles = {});
    ~RichDocument();
    RichDocument(const RichDocument &) = delete;
    RichDocument &operator=(const RichDocument &) = delete;

    const RichStyles &styles() const { return m_styles; }
    void setStyles(RichStyles styles); // clears the document

    void clear();
    // Starts a new paragraph with a first run.
    void addParagraph(const QString &text, int textStyle, int paraStyle = 0);
    // Adds a run to the current paragraph (a new paragraph of style 0 when there is none).
    void addText(const QString &text, int textStyle);
    // Lays the document out; a view shows what was added up to the last call.
    void format();
    bool isFormatted() const { return m_formatted; }

    struct Run {
        QString text;
        int textStyle = 0;
    };
    struct Paragraph {
        int paraStyle = 0;
        QList<Run> runs;
        QString text() const;
    };
    QList<Paragraph> paragraphs() const;
    int paragraphCount() const { return m_paragraphCount; }
    bool isEmpty() const { return m_paragraphCount == 0; }
    // The whole text with "\n" between paragraphs.
    QString plainText() const;

    QTextDocument *textDocument() const { return m_doc.get(); }

private:
    void appendRun(const QString &text, int textStyle);

    RichStyles m_styles;
    std::unique_ptr<QTextDocument> m_doc;
    int m_paragraphCount = 0;
    int m_runCount = 0;
    bool m_formatted = false;
};

} // namespace platform
