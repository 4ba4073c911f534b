#include "platform/richtext/richview.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace platform {

namespace {

// A rule: a row of at least ten of one sign that is neither a letter, a digit nor a blank.
bool isRule(const QString &text)
{
    if (text.size() < 10)
        return false;
    const QChar sign = text.front();
    if (sign.isLetterOrNumber() || sign.isSpace())
        return false;
    for (const QChar c : text)
        if (c != sign)
            return false;
    return true;
}

} // namespace

RichView::RichView(RichStyles styles, QWidget *parent)
    : QTextEdit(parent), m_content(std::move(styles))
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setDocument(m_content.textDocument());
    connect(m_content.textDocument(), &QTextDocument::contentsChanged, this, &RichView::fitRulesLater);
    // The document is filled from its end, which carries the caret along: it goes back to
    // the start, where a reader begins.
    connect(m_content.textDocument(), &QTextDocument::contentsChanged, this, [this] {
        if (textCursor().position() != 0)
            moveCursor(QTextCursor::Start);
    });
}

RichView::~RichView()
{
    // The document belongs to m_content, which goes before the editor base.
    setDocument(nullptr);
}

void RichView::resizeEvent(QResizeEvent *e)
{
    QTextEdit::resizeEvent(e);
    fitRules();
}

void RichView::showEvent(QShowEvent *e)
{
    fitRules();
    QTextEdit::showEvent(e);
}

void RichView::fitRulesLater()
{
    if (m_fitting || m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitPending = false;
            fitRules();
        },
        Qt::QueuedConnection);
}

void RichView::fitRules()
{
    if (m_fitting)
        return;
    m_fitting = true;
    QTextDocument *doc = m_content.textDocument();
    // The width the text is laid out in: the viewport's, less the document's margins and,
    // when the text is longer than the view, the vertical scroll bar it brings.
    int room = viewport()->width() - 2 * int(std::ceil(doc->documentMargin()));
    if (!verticalScrollBar()->isVisible())
        room -= verticalScrollBar()->sizeHint().width();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!isRule(text))
            continue;
        const QTextBlockFormat bf = block.blockFormat();
        const double width = room - bf.leftMargin() - bf.rightMargin() - std::max(0.0, bf.textIndent()) - 2;
        QFont font = block.charFormat().font();
        const auto it = block.begin();
        if (!it.atEnd())
            font = it.fragment().charFormat().font();
        font.setLetterSpacing(QFont::PercentageSpacing, 100);
        const double natural = QFontMetricsF(font, this).horizontalAdvance(text);
        const double percent = natural > width && width > 0 ? std::floor(100.0 * width / natural) : 100.0;
        if (it.atEnd() || it.fragment().charFormat().fontLetterSpacing() == percent)
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat spacing;
        spacing.setFontLetterSpacingType(QFont::PercentageSpacing);
        spacing.setFontLetterSpacing(percent);
        cursor.mergeCharFormat(spacing);
    }
    m_fitting = false;
}

} // namespace platform
