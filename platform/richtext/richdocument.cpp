/*
 * Builds a rich-text document from numbered text and paragraph styles, then reads it back as
 * paragraphs of runs. addParagraph starts a block and addText appends a run to the last one. Each
 * format also stores its style number, so paragraphs() can return the same numbers that were
 * passed in. The paragraph and run counters and m_formatted are reset by clear() and by
 * setStyles().
 */
#include "platform/richtext/richdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {
namespace {

// Properties kept in the formats: the style numbers, and a serial number per run so
// that neighbouring runs of the same style stay apart.
constexpr int kTextStyleProperty = QTextFormat::UserProperty;
// Qt joins neighbouring fragments whose formats are equal; a serial number per run keeps two runs
// of the same style as separate fragments, so paragraphs() returns them as separate runs.
constexpr int kRunProperty = QTextFormat::UserProperty + 1;
constexpr int kParaStyleProperty = QTextFormat::UserProperty + 2;

QTextCharFormat charFormat(const RichStyles &styles, int number)
{
    QTextCharFormat f;
    // A style number outside the list gives a default format, but the number is still stored and
    // reads back unchanged.
    if (number >= 0 && number < styles.textStyles.size()) {
        const TextStyle &s = styles.textStyles.at(number);
        f.setFontFamilies({s.fontFamily});
        f.setFontPointSize(s.pointSize);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setForeground(s.color);
    }
    f.setProperty(kTextStyleProperty, number);
    return f;
}

QTextBlockFormat blockFormat(const RichStyles &styles, int number)
{
    QTextBlockFormat f;
    if (number >= 0 && number < styles.paraStyles.size()) {
        const ParaStyle &s = styles.paraStyles.at(number);
        f.setAlignment(s.alignment);
        f.setLeftMargin(s.leftIndent);
        f.setRightMargin(s.rightIndent);
        f.setTextIndent(s.firstIndent);
        f.setTopMargin(s.spaceBefore);
        f.setBottomMargin(s.spaceAfter);
    }
    f.setProperty(kParaStyleProperty, number);
    return f;
}

// A line break inside a text stays a break within its paragraph.
QString runText(const QString &text)
{
    QString t = text;
    // "\r\n" is replaced first so that a Windows break becomes one separator and not two. A line
    // separator does not start a new block, so one call still makes one paragraph.
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return t;
}

QString readBack(QString text)
{
    // Every kind of break reads back as '\n': "a\r\nb" and "a\rb" both come back as "a\nb".
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

RichDocument::RichDocument(RichStyles styles)
    : m_styles(std::move(styles)), m_doc(std::make_unique<QTextDocument>())
{
    m_doc->setUndoRedoEnabled(false);
    m_doc->setDocumentMargin(2);
}

RichDocument::~RichDocument() = default;

void RichDocument::setStyles(RichStyles styles)
{
    m_styles = std::move(styles);
    // The existing formats were built from the old styles, so the content is dropped rather than
    // left in a mix of styles.
    clear();
}

void RichDocument::clear()
{
    m_doc->clear();
    m_paragraphCount = 0;
    m_runCount = 0;
    m_formatted = false;
}

void RichDocument::addParagraph(const QString &text, int textStyle, int paraStyle)
{
    QTextCursor cursor(m_doc.get());
    cursor.movePosition(QTextCursor::End);
    const QTextBlockFormat bf = blockFormat(m_styles, paraStyle);
    const QTextCharFormat cf = charFormat(m_styles, textStyle);
    // A document always holds one empty block, even after clear(); the first paragraph takes it
    // over, because inserting a block would leave an empty paragraph in front.
    if (m_paragraphCount == 0) {
        cursor.setBlockFormat(bf);
        cursor.setBlockCharFormat(cf);
    } else {
        cursor.insertBlock(bf, cf);
    }
    ++m_paragraphCount;
    m_formatted = false;
    appendRun(text, textStyle);
}

void RichDocument::addText(const QString &text, int textStyle)
{
    if (m_paragraphCount == 0) {
        // Text added before any paragraph starts one in paragraph style 0.
        addParagraph(text, textStyle, 0);
        return;
    }
    appendRun(text, textStyle);
}

void RichDocument::appendRun(const QString &text, int textStyle)
{
    m_formatted = false;
    // An empty run adds no fragment and uses no serial number.
    if (text.isEmpty())
        return;
    QTextCursor cursor(m_doc.get());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat cf = charFormat(m_styles, textStyle);
    cf.setProperty(kRunProperty, ++m_runCount);
    cursor.insertText(runText(text), cf);
}

void RichDocument::format()
{
    // Lays the text out at the width it has: a view sets that width to its own, and
    // keeps it when the document is formatted again.
    m_doc->documentLayout()->documentSize();
    m_formatted = true;
}

QString RichDocument::Paragraph::text() const
{
    QString t;
    for (const Run &r : runs)
        t += r.text;
    return t;
}

QList<RichDocument::Paragraph> RichDocument::paragraphs() const
{
    QList<Paragraph> out;
    // Needed because the one empty block of an empty document would otherwise read back as a
    // paragraph.
    if (m_paragraphCount == 0)
        return out;
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        Paragraph p;
        // intProperty gives 0 when the property is unset.
        p.paraStyle = block.blockFormat().intProperty(kParaStyleProperty);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            Run r;
            r.text = readBack(fragment.text());
            r.textStyle = fragment.charFormat().intProperty(kTextStyleProperty);
            p.runs << r;
        }
        out << p;
    }
    return out;
}

QString RichDocument::plainText() const
{
    QStringList lines;
    for (const Paragraph &p : paragraphs())
        lines << p.text();
    // Paragraphs "a" and "b" give "a\nb", so a break inside a paragraph reads the same as a
    // paragraph boundary.
    return lines.join(QLatin1Char('\n'));
}

} // namespace platform
