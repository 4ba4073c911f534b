/*
 * Tests RichDocument, a model of paragraphs made of styled runs kept alongside a QTextDocument,
 * the two built-in style sheets, and RichView, which shows the model. addParagraph(text,
 * textStyle, paraStyle) opens a paragraph, with paraStyle 0 when it is left out. addText(text,
 * textStyle) appends a run to the last one. The tests read back the model (paragraphs, runs,
 * plainText) and the formats in the QTextDocument. format() marks the document formatted until the
 * next change. The view tests show widgets and process events, so they need a running
 * QApplication.
 */
#include "platform/richtext/richdocument.h"
#include "platform/richtext/richview.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <gtest/gtest.h>

using platform::RichDocument;
using platform::RichStyles;

namespace {

// Walks the block's fragment iterator runIndex steps from its start; the caller must name a
// paragraph and run that exist, as the iterator's end is never checked.
QTextCharFormat formatAt(const RichDocument &doc, int paragraph, int runIndex)
{
    QTextBlock block = doc.textDocument()->findBlockByNumber(paragraph);
    auto it = block.begin();
    for (int i = 0; i < runIndex; ++i)
        ++it;
    // A fragment is a span of one character format; the tests pick neighbouring runs of different
    // styles so that each run is its own fragment.
    return it.fragment().charFormat();
}

TEST(RichDocumentTest, ParagraphsAndRunsKeepTheirStylesAndBlanks)
{
    RichDocument doc(platform::waybillStyles());
    doc.addParagraph("Число литров бензина перед выездом =  ", 0);
    doc.addText("(остаток) = ", 4);
    doc.addText("45 л.", 2);
    // Leading, doubled and trailing blanks are kept, not collapsed.
    doc.addParagraph("  два  пробела  ", 3, 1);
    doc.addText("  ", 3); // same style as the run before: stays a run of its own

    const QList<RichDocument::Paragraph> p = doc.paragraphs();
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(doc.paragraphCount(), 2);
    EXPECT_EQ(p[0].paraStyle, 0);
    ASSERT_EQ(p[0].runs.size(), 3);
    EXPECT_EQ(p[0].runs[0].text, "Число литров бензина перед выездом =  ");
    EXPECT_EQ(p[0].runs[0].textStyle, 0);
    EXPECT_EQ(p[0].runs[1].textStyle, 4);
    EXPECT_EQ(p[0].runs[2].text, "45 л.");
    EXPECT_EQ(p[0].runs[2].textStyle, 2);
    EXPECT_EQ(p[1].paraStyle, 1);
    ASSERT_EQ(p[1].runs.size(), 2);
    EXPECT_EQ(p[1].runs[1].text, "  ");
    // plainText joins runs directly and paragraphs with a newline, trimming nothing: "  два
    // пробела  " plus the run "  " ends in four spaces.
    EXPECT_EQ(doc.plainText(),
              "Число литров бензина перед выездом =  (остаток) = 45 л.\n  два  пробела    ");
}

TEST(RichDocumentTest, RunsCarryTheLookOfTheirStyle)
{
    RichDocument doc(platform::waybillStyles());
    doc.addParagraph("a", 2);
    doc.addText("b", 4);
    doc.addParagraph("c", 1, 1);

    // Text style 2 of the waybill sheet is Big_Blue_Bold, so Arial, 9 points, bold and pure blue.
    const QTextCharFormat blueBold = formatAt(doc, 0, 0);
    EXPECT_EQ(blueBold.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(blueBold.fontPointSize(), 9);
    EXPECT_EQ(blueBold.fontWeight(), QFont::Bold);
    EXPECT_EQ(blueBold.foreground().color(), QColor(0, 0, 255));
    // Style 4 is Normal Italic: italic, normal weight, 8 points.
    const QTextCharFormat italic = formatAt(doc, 0, 1);
    EXPECT_TRUE(italic.fontItalic());
    EXPECT_EQ(italic.fontWeight(), QFont::Normal);
    EXPECT_EQ(italic.fontPointSize(), 8);
    // Only the horizontal bits are compared; paragraph style 1 of the sheet is Centered.
    EXPECT_EQ(doc.textDocument()->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // Style 1, Green_Bold, gives its colour 0,0x80,0 to the run.
    EXPECT_EQ(formatAt(doc, 1, 0).foreground().color(), QColor(0, 0x80, 0));
}

// addText with no paragraph yet opens one with paragraph style 0 and keeps the run's own text
// style.
TEST(RichDocumentTest, AddTextOnAnEmptyDocumentStartsAParagraph)
{
    RichDocument doc(platform::waybillStyles());
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(doc.plainText(), "");
    doc.addText("x", 5);
    ASSERT_EQ(doc.paragraphCount(), 1);
    EXPECT_EQ(doc.paragraphs()[0].paraStyle, 0);
    EXPECT_EQ(doc.paragraphs()[0].runs[0].textStyle, 5);
}

// format() sets the formatted flag, any later addText clears it, and after clear() the document
// takes new paragraphs as a fresh one.
TEST(RichDocumentTest, ClearAndFormat)
{
    RichDocument doc(platform::waybillStyles());
    doc.addParagraph("a", 0);
    EXPECT_FALSE(doc.isFormatted());
    doc.format();
    EXPECT_TRUE(doc.isFormatted());
    doc.addText("b", 0);
    EXPECT_FALSE(doc.isFormatted());
    doc.clear();
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(doc.plainText(), "");
    doc.addParagraph("c", 3);
    EXPECT_EQ(doc.plainText(), "c");
    EXPECT_EQ(doc.paragraphs().size(), 1);
}

// A "\r\n" inside one text stays inside its paragraph: two paragraphs give two blocks, and
// plainText shows the break as "\n".
TEST(RichDocumentTest, LineBreakInsideATextStaysInItsParagraph)
{
    RichDocument doc(platform::waybillStyles());
    doc.addParagraph("первая\r\nвторая", 3);
    doc.addParagraph("z", 0);
    EXPECT_EQ(doc.paragraphCount(), 2);
    EXPECT_EQ(doc.textDocument()->blockCount(), 2);
    EXPECT_EQ(doc.plainText(), "первая\nвторая\nz");
}

// Empty paragraphs count like others: "", " " and "" joined give "\n \n".
TEST(RichDocumentTest, EmptyParagraphsCount)
{
    RichDocument doc(platform::questionnaireStyles());
    doc.addParagraph("", 1, 1);
    doc.addParagraph(" ", 1, 1);
    doc.addParagraph("", 0);
    EXPECT_EQ(doc.paragraphCount(), 3);
    EXPECT_EQ(doc.plainText(), "\n \n");
}

TEST(RichStylesTest, WaybillStyleSheet)
{
    struct Look {
        const char *name;
        qreal size;
        bool bold;
        bool italic;
        QColor color;
    };
    // Row i describes textStyles[i], in the sheet's order.
    const Look looks[] = {
        {"Normal text", 8, false, false, QColor(0, 0, 0)},
        {"Green_Bold", 8, true, false, QColor(0, 0x80, 0)},
        {"Big_Blue_Bold", 9, true, false, QColor(0, 0, 0xFF)},
        {"Red_Bold", 8, true, false, QColor(0xFF, 0, 0)},
        {"Normal Italic", 8, false, true, QColor(0, 0, 0)},
        {"Normal Gray", 8, false, false, QColor(0x80, 0x80, 0x80)},
        {"Big_Red_Bold", 9, true, false, QColor(0xFF, 0, 0)},
        {"Blue_Italic", 9, false, true, QColor(0, 0, 0xFF)},
        {"Big_Purple_Bold", 9, true, false, QColor(0x80, 0, 0x80)},
        {"Big_Green_Bold", 9, true, false, QColor(0, 0x80, 0)},
    };
    const RichStyles s = platform::waybillStyles();
    ASSERT_EQ(s.textStyles.size(), 10);
    // SCOPED_TRACE names the style index on any failure in the loop.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.textStyles[i].name, QString::fromUtf8(looks[i].name));
        EXPECT_EQ(s.textStyles[i].fontFamily, "Arial");
        EXPECT_EQ(s.textStyles[i].pointSize, looks[i].size);
        EXPECT_EQ(s.textStyles[i].bold, looks[i].bold);
        EXPECT_EQ(s.textStyles[i].italic, looks[i].italic);
        EXPECT_EQ(s.textStyles[i].color, looks[i].color);
    }
    ASSERT_EQ(s.paraStyles.size(), 2);
    EXPECT_EQ(s.paraStyles[0].name, "Paragraph Style");
    EXPECT_EQ(s.paraStyles[1].name, "Centered");
    EXPECT_EQ(s.paraStyles[1].alignment, Qt::AlignHCenter);
}

// Only the entries the questionnaire texts rely on are checked here.
TEST(RichStylesTest, QuestionnaireStyleSheet)
{
    const RichStyles s = platform::questionnaireStyles();
    ASSERT_EQ(s.textStyles.size(), 5);
    EXPECT_EQ(s.textStyles[1].name, "Heading_Black");
    EXPECT_TRUE(s.textStyles[1].bold);
    EXPECT_EQ(s.textStyles[2].name, "Heading_Blue");
    EXPECT_TRUE(s.textStyles[2].bold && s.textStyles[2].italic);
    EXPECT_EQ(s.textStyles[3].name, "Keywords");
    EXPECT_EQ(s.textStyles[3].color, QColor(0x80, 0, 0));
    EXPECT_EQ(s.textStyles[4].name, "Text_Green");
    EXPECT_EQ(s.paraStyles[1].alignment, Qt::AlignHCenter);
}

TEST(RichViewTest, ShowsItsDocumentReadOnly)
{
    auto *view = new platform::RichView(platform::waybillStyles());
    EXPECT_TRUE(view->isReadOnly());
    view->content().addParagraph("строка", 2);
    view->content().format();
    // The view shows the document's own QTextDocument: the same pointer, not a copy.
    EXPECT_EQ(view->document(), view->content().textDocument());
    EXPECT_EQ(view->toPlainText(), "строка");
    delete view;
}

// The caret stays at the start of the text however the text is filled, refilled
// included, so that a screen reader entering the view reads it from its first line.
TEST(RichViewTest, TheCaretStaysAtTheStart)
{
    platform::RichView view(platform::questionnaireStyles());
    // Filled twice, the second time after clear(), so a refill must also leave the caret at the
    // start.
    for (int fill = 0; fill < 2; ++fill) {
        view.content().clear();
        view.content().addParagraph(QStringLiteral("ДОБРЫЙ ДЕНЬ."), 1, 1);
        view.content().addParagraph(QStringLiteral("   Это  приложение"), 0);
        view.content().addText(QStringLiteral(" поможет"), 2);
        view.content().format();
        view.show();
        // Lets show and layout events run before the caret is read.
        QApplication::processEvents();
        EXPECT_EQ(view.textCursor().position(), 0) << fill;
        EXPECT_EQ(view.textCursor().block().text(), "ДОБРЫЙ ДЕНЬ.");
    }
}

// A row of dashes, stars or the like stays on one line, however narrow the view, and keeps
// its text; a word paragraph still wraps.
TEST(RichViewTest, RulesKeepToOneLineAtTheViewsWidth)
{
    platform::RichView view(platform::waybillStyles());
    const QString dashes(106, QLatin1Char('-'));
    const QString stars(80, QLatin1Char('*'));
    const QString words = QStringLiteral("Число литров бензина перед выездом = (остаток бензина с прошлого рейса + "
                                         "число заправленных литров бензина) = 35 л.");
    // Blocks 0 and 2 are the rules and block 1 the word paragraph, the numbers the loop below
    // uses.
    view.content().addParagraph(dashes, 2);
    view.content().addParagraph(words, 0);
    view.content().addParagraph(stars, 1);
    view.content().format();
    // At 900 the word paragraph may fit one line, so its wrapping is checked only at the narrower
    // widths.
    for (const int width : {260, 420, 900}) {
        SCOPED_TRACE(width);
        view.resize(width, 300);
        view.show();
        QApplication::processEvents();
        QTextDocument *doc = view.document();
        for (const int rule : {0, 2}) {
            const QTextBlock block = doc->findBlockByNumber(rule);
            ASSERT_NE(block.layout(), nullptr);
            EXPECT_EQ(block.layout()->lineCount(), 1) << rule;
            // The rule's single line must not be wider than the viewport, so it neither wraps nor
            // runs past the right edge.
            EXPECT_LE(block.layout()->lineAt(0).naturalTextWidth(), view.viewport()->width()) << rule;
        }
        if (width < 900) {
            EXPECT_GT(doc->findBlockByNumber(1).layout()->lineCount(), 1);
        }
    }
    // Fitting the rules to the width leaves the model's text and style as added.
    EXPECT_EQ(view.content().paragraphs()[0].text(), dashes);
    EXPECT_EQ(view.content().paragraphs()[0].runs[0].textStyle, 2);
    EXPECT_EQ(view.content().plainText(), dashes + QLatin1Char('\n') + words + QLatin1Char('\n') + stars);
}

} // namespace
