// The tip of the day with its card, and the about box.
#include "tests/support/accessevents.h"
#include "tests/support/text.h"
#include "desk/about.h"
#include "desk/tip.h"
#include "desk/tipbox.h"
#include "platform/widgets/accessibility.h"

#include "data/settings.h"
#include "platform/system/inifile.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using fixtures::u;

// The settings file of the run, as the journal opens it.
class TipTest : public ::testing::Test {
protected:
    // Points the global AppIni at a settings file inside the temporary folder, so each test starts
    // with no stored value and the dialog's writes land in the file that stored() reads.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        AppIni = new platform::IniFile(dir.filePath(QStringLiteral("Kelvoran.INI")));
    }
    void TearDown() override
    {
        // Deletes the settings object made in SetUp and clears the global pointer, so no later
        // test can reach a deleted AppIni.
        delete AppIni;
        AppIni = nullptr;
    }

    // Opens the same file through a second IniFile rather than through AppIni. It returns nullopt
    // when the start-up key is absent, so a key never written is told apart from one holding a
    // value.
    std::optional<QString> stored() const
    {
        const platform::IniFile ini(dir.filePath(QStringLiteral("Kelvoran.INI")));
        const QString section = u("ShowTip"), key = u("Подсказки при загрузке программы");
        if (!ini.valueExists(section, key))
            return std::nullopt;
        return ini.readString(section, key, QString());
    }

    QTemporaryDir dir;
    // Built with the fixture; the first test expects it to be the object the global Tip_of_Day
    // points to.
    TTip_of_Day tip;
};

TEST_F(TipTest, TheWindowAndItsControls)
{
    EXPECT_EQ(Tip_of_Day, &tip);
    EXPECT_EQ(tip.windowTitle(), "Полезная информация");
    // 313 by 274, or larger where the font needs it for the check box's caption.
    EXPECT_GE(tip.width(), 313);
    EXPECT_GE(tip.height(), 274);
    // The check box is measured only while the dialog is shown, once the layout has sized it; its
    // width must then cover its caption's size hint.
    tip.show();
    EXPECT_GE(tip.Avto_Show_Tip->width(), tip.Avto_Show_Tip->sizeHint().width());
    tip.hide();
    EXPECT_EQ(tip.Avto_Show_Tip->text(), "Не показывать это окно при запуске программы");
    EXPECT_EQ(tip.Avto_Show_Tip->toolTip(), "Выключить отображение окна при запуске программы");
    EXPECT_FALSE(tip.Avto_Show_Tip->isChecked());
    EXPECT_EQ(tip.TipBox1->Caption(), "Что нужно знать...");
    EXPECT_EQ(tip.TipBox1->accessibleName(), "Что нужно знать...");
    EXPECT_EQ(tip.btLeft->accessibleName(), "Предыдущий совет");
    EXPECT_EQ(tip.btRight->accessibleName(), "Следующий совет");
    // The card takes no keyboard focus, so Tab passes over it.
    EXPECT_EQ(tip.TipBox1->focusPolicy(), Qt::NoFocus);
}

TEST_F(TipTest, EveryShowingStartsAtTheFirstTipAndTheButtonsWrapBothWays)
{
    tip.show();
    QStringList seen{tip.TipBox1->Text()};
    QList<int> numbers{tip.CurrentTip()};
    // Six clicks of the right arrow from tip 1 walk through 2 to 6 and wrap to 1. That gives seven
    // entries: the first and last are equal and six of the texts differ.
    for (int i = 0; i < 6; ++i) {
        tip.btRight->click();
        seen << tip.TipBox1->Text();
        numbers << tip.CurrentTip();
    }
    EXPECT_EQ(numbers, QList<int>({1, 2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(seen.first(), seen.last());
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), 6);
    // Each tip is indented by exactly five spaces: it starts with five but not with six.
    for (const QString &text : seen)
        EXPECT_TRUE(text.startsWith(u("     ")) && !text.startsWith(u("      "))) << text.toStdString();
    EXPECT_TRUE(seen[0].startsWith(u("     Программа позволяет печатать путевые листы")));
    EXPECT_TRUE(seen[0].endsWith(u("в меню: \"Настройки\\Печать\".")));
    EXPECT_TRUE(seen[4].contains(u("№ АМ-23-р \"Нормы расхода топлив и смазочных материалов")));

    // From tip 1, reached by the wrap above, the left arrow wraps backwards to tip 6 and then
    // steps down to 5.
    tip.btLeft->click();
    EXPECT_EQ(tip.CurrentTip(), 6);
    EXPECT_EQ(tip.TipBox1->Text(), seen[5]);
    EXPECT_EQ(tip.TipBox1->accessibleDescription(), seen[5]); // read out with the heading
    tip.btLeft->click();
    EXPECT_EQ(tip.CurrentTip(), 5);

    // Hiding and showing again resets the dialog to the first tip, whichever tip was on screen
    // before.
    tip.hide();
    tip.show();
    EXPECT_EQ(tip.CurrentTip(), 1);
    EXPECT_EQ(tip.TipBox1->Text(), seen[0]);
}

// Enter on a focused arrow steps like Space, and the tip now shown is announced.
using TipEvents = TipTest;
TEST_F(TipEvents, EnterStepsLikeSpaceAndTheNewTipIsAnnounced)
{
    platform::installAccessibility();
    fixtures::AccessEvents told;
    tip.show();
    // Key clicks go to the focused widget of the active window, so the dialog is made active
    // before any key is sent.
    QApplication::setActiveWindow(&tip);
    // Showing the dialog by itself announces nothing.
    EXPECT_TRUE(told.announced(&tip).isEmpty());
    // Each row gives the button to focus, the key, its modifiers and the tip expected afterwards.
    // Expected numbers follow on from the row before, starting at tip 1.
    const struct {
        QToolButton *button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int tip;
    } presses[] = {
        {tip.btRight, Qt::Key_Return, Qt::NoModifier, 2},
        {tip.btRight, Qt::Key_Enter, Qt::KeypadModifier, 3},
        {tip.btRight, Qt::Key_Space, Qt::NoModifier, 4},
        {tip.btLeft, Qt::Key_Return, Qt::NoModifier, 3},
        {tip.btRight, Qt::Key_Return, Qt::ShiftModifier, 3}, // not Enter alone
    };
    for (const auto &p : presses) {
        SCOPED_TRACE(p.button->objectName().toStdString() + " " + std::to_string(p.key));
        p.button->setFocus();
        // Cleared before each press, so the counts below hold only what that one press caused.
        told.clear();
        QTest::keyClick(p.button, p.key, p.modifiers);
        EXPECT_EQ(tip.CurrentTip(), p.tip);
        EXPECT_TRUE(tip.isVisible());
        EXPECT_EQ(told.announced(&tip), tip.TipBox1->Text());
        // Event counts are checked only where an accessibility bridge records them. Elsewhere the
        // steps and texts are still checked, and the test is reported as skipped at the end.
        if (told.active()) {
            // One ObjectShow for each step taken, and none for Shift+Return, which leaves the tip
            // where it was.
            EXPECT_EQ(told.count(QAccessible::ObjectShow), p.modifiers == Qt::ShiftModifier ? 0 : 1);
        }
    }
    if (!told.active())
        GTEST_SKIP() << "no accessibility bridge on this platform: the keys checked, the events not";
}

TEST_F(TipTest, ClosingWritesFalseOnlyWhenTheBoxIsTicked)
{
    tip.show();
    // Closed with the box unticked and no key in the file: nothing is written.
    tip.reject();
    EXPECT_EQ(stored(), std::nullopt);

    // A value already in the file survives a close while the box stays unticked.
    AppIni->writeString(u("ShowTip"), u("Подсказки при загрузке программы"), u("true"));
    tip.show();
    tip.reject();
    EXPECT_EQ(stored(), u("true"));

    tip.show();
    // Only a ticked box makes the close write false.
    tip.Avto_Show_Tip->setChecked(true);
    tip.reject();
    EXPECT_EQ(stored(), u("false"));
}

// --- the card -----------------------------------------------------------------------------

QImage paint(TTipBox &card)
{
    QImage image(card.size(), QImage::Format_RGB32);
    // Magenta is filled first, so any pixel the card leaves unpainted shows up as a colour none of
    // the checks below expect.
    image.fill(Qt::magenta);
    card.render(&image);
    return image;
}

TEST(TipBox, DefaultsAndTheChangeSignal)
{
    TTipBox card;
    EXPECT_EQ(card.Caption(), "Do You Know...");
    EXPECT_EQ(card.size(), QSize(240, 140));
    EXPECT_TRUE(card.Border());
    EXPECT_EQ(card.picture().size(), QSize(30, 42));
    EXPECT_EQ(card.captionCentre(), 31);
    EXPECT_EQ(card.CapFont().family(), "Arial");
    EXPECT_EQ(card.CapFont().pointSize(), 12);
    EXPECT_TRUE(card.CapFont().bold());
    // With 10-pixel margins the 220-pixel text width fills the card's 240 exactly (10 + 220 + 10).
    // The area spans rows 60 to 130, leaving 10 pixels above the 140-pixel bottom.
    EXPECT_EQ(card.textRect(), QRect(10, 60, 220, 70));

    int changed = 0;
    // Two setters are called but the count below is 1, so only one of the two changes emits
    // OnChange.
    QObject::connect(&card, &TCustomTipBox::OnChange, [&] { ++changed; });
    card.setText(u("Совет"));
    card.setCaption(u("Заголовок"));
    EXPECT_EQ(changed, 1);
    // The text can also be read as a Qt property named Text.
    EXPECT_EQ(card.property("Text").toString(), "Совет");
}

TEST(TipBox, TheFrameTheTransparentPictureCornerAndTheTextCutAtTheArea)
{
    TTipBox card;
    // Two hundred words are more than the text area holds, so the text must be cut at the area's
    // edge.
    card.setText(QStringList(200, u("слово")).join(QLatin1Char(' ')));
    const QColor window = card.palette().color(QPalette::Base);
    QImage image = paint(card);
    // With the border on, the corner pixel is drawn in the palette's WindowText colour.
    EXPECT_EQ(image.pixelColor(0, 0), card.palette().color(QPalette::WindowText));
    // Inside the frame the card is painted in the palette's Base colour.
    EXPECT_EQ(image.pixelColor(5, 5), window);
    // The picture's bottom-left pixel shows the card through it.
    EXPECT_EQ(image.pixelColor(10, 10 + 41), window);
    // Text fills its area down to the bottom edge and nothing is drawn below it.
    const QRect area = card.textRect();
    bool inked = false;
    for (int y = area.bottom() - card.fontMetrics().height(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            inked = inked || image.pixelColor(x, y) != window;
    EXPECT_TRUE(inked);
    // Every row below the text area, down to just above the bottom frame line, must show only
    // background. ASSERT stops at the first stray pixel instead of reporting each one.
    for (int y = area.bottom() + 1; y < card.height() - 1; ++y)
        for (int x = 1; x < card.width() - 1; ++x)
            ASSERT_EQ(image.pixelColor(x, y), window) << x << "," << y;

    // Without the border, both the top-left and bottom-right corners show the background.
    card.setBorder(false);
    image = paint(card);
    EXPECT_EQ(image.pixelColor(0, 0), window);
    EXPECT_EQ(image.pixelColor(card.width() - 1, card.height() - 1), window);
}

// --- the about box ------------------------------------------------------------------------

TEST(AboutBox, ShowsTheVersionTagAndTheLibrariesAndClosesWithCancel)
{
    TAboutBox box;
    // The dialog's constructor is expected to set the global AboutBox to this instance.
    EXPECT_EQ(AboutBox, &box);
    EXPECT_EQ(box.windowTitle(), "О программе");
    EXPECT_EQ(box.size(), QSize(531, 309));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QStringList texts;
    for (const QLabel *l : box.findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(u("Программа")));
    EXPECT_TRUE(texts.contains(u("формирования путевого листа ф.№ 3 легкового автомобиля")));
    for (const char *part : {"Qt 6", "QuaZip", "zlib", "libxlsxwriter", "CC BY-SA 4.0"})
        EXPECT_TRUE(box.Components->text().contains(u(part))) << part;

    // Rez stays empty until the box is shown; Name_ver and Rez are filled on showing.
    EXPECT_TRUE(box.Rez->text().isEmpty());
    box.show();
    EXPECT_EQ(box.Name_ver->text(), "Б_");
    EXPECT_EQ(box.Rez->text(), "6.2");
    // Only the horizontal part of the label's alignment is compared.
    EXPECT_EQ(box.Name_ver->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The exit button hides the dialog and ends it as rejected.
    box.btExit->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Rejected);
}

} // namespace
