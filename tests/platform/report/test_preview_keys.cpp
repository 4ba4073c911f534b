// The preview by keys alone: every button of its bar reached by Tab and pressed by Space
// or Enter, the pages turned in the page area, and the keys that print, save and find.

#include "tests/platform/report/reporttestutil.h"
#include "tests/support/keys.h"
#include "tests/support/text.h"

#include "platform/report/reportpreview.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace platform;
using namespace reporttest;
using fixtures::key;
using platform::testing::ScriptedUi;

namespace {

QString nameOf(QWidget *w)
{
    QAccessibleInterface *a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
}

// The preview of three A5 pages with every button, shown and active.
struct KeyedPreview : ::testing::Test {
    PreparedReport report = pagesOf(148, 210, 3, QStringLiteral("Отчет"));
    ReportPreview preview{report, defaultPreviewButtons() | PreviewButton::Export};

    static void SetUpTestSuite() { installAccessibility(); } // as the program does at start
    void SetUp() override
    {
        preview.show();
        QApplication::setActiveWindow(&preview);
        QCoreApplication::processEvents();
    }

    QWidget *pageArea() const { return preview.findChild<QScrollArea *>(QStringLiteral("pageArea")); }
    QWidget *findEdit() const { return preview.findChild<QLineEdit *>(QStringLiteral("findEdit")); }

    // The names of the stops that Tab (or Shift+Tab) goes through, from the focused one
    // round to it again.
    QStringList stops(bool forward)
    {
        QWidget *start = QApplication::focusWidget();
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            names << nameOf(QApplication::focusWidget());
            key(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            if (QApplication::focusWidget() == start)
                break;
        }
        return names;
    }

    // Tabs to the stop of the given name.
    bool tabToName(const QString &name)
    {
        for (int i = 0; i < 40; ++i) {
            if (nameOf(QApplication::focusWidget()) == name && QApplication::focusWidget() != findEdit())
                return true;
            key(Qt::Key_Tab);
        }
        return false;
    }
};

} // namespace

// The preview opens in its page area; Tab then goes along the bar, every button a stop
// named by what it does, and back to the page; Shift+Tab goes the other way.
TEST_F(KeyedPreview, TabReachesEveryButtonOfTheBar)
{
    ASSERT_EQ(QApplication::focusWidget(), pageArea());
    const QStringList expected{
        "Страница 1 из 3", "Печать", "Параметры страницы", "Сохранить", "Экспорт", "Масштаб", "Найти", "Найти",
        "Первая страница", "Предыдущая страница", "Следующая страница", "Последняя страница", "Закрыть"};
    EXPECT_EQ(stops(true).join(u'|'), expected.join(u'|'));
    QStringList backwards = expected.mid(1);
    std::reverse(backwards.begin(), backwards.end());
    backwards.prepend(expected.first());
    EXPECT_EQ(stops(false).join(u'|'), backwards.join(u'|'));
}

// Each button works by Space and by Enter.
TEST_F(KeyedPreview, SpaceAndEnterPressTheFocusedButton)
{
    struct Case {
        const char *button;
        Qt::Key key;
        UiRequestKind asks; // what it opens (answered by cancelling), or
        int page;           // the page it shows (0-based)
    } cases[] = {
        {"Печать", Qt::Key_Space, UiRequestKind::PrintDialog, 0},
        {"Печать", Qt::Key_Return, UiRequestKind::PrintDialog, 0},
        {"Параметры страницы", Qt::Key_Enter, UiRequestKind::PageSetup, 0},
        {"Сохранить", Qt::Key_Return, UiRequestKind::SaveFile, 0},
        {"Экспорт", Qt::Key_Space, UiRequestKind::SaveFile, 0},
        {"Последняя страница", Qt::Key_Return, UiRequestKind::Message, 2},
        {"Предыдущая страница", Qt::Key_Space, UiRequestKind::Message, 1},
        {"Первая страница", Qt::Key_Return, UiRequestKind::Message, 0},
        {"Следующая страница", Qt::Key_Space, UiRequestKind::Message, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.key == Qt::Key_Space ? " Space" : " Enter"));
        ScriptedUi ui;
        if (c.asks == UiRequestKind::SaveFile)
            ui.choose(c.asks, QString());
        else if (c.asks != UiRequestKind::Message)
            ui.cancel(c.asks);
        ASSERT_TRUE(tabToName(QString::fromUtf8(c.button)));
        key(c.key);
        EXPECT_EQ(ui.pending(), 0);
        EXPECT_EQ(preview.currentPage(), c.page);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), QString::fromUtf8(c.button));
    }

    // "Найти" looks for the text of its field; "Закрыть" closes the preview.
    ASSERT_TRUE(tabToName(QStringLiteral("Масштаб")));
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), findEdit());
    fixtures::typeText(QStringLiteral("Страница 3"));
    ASSERT_TRUE(tabToName(QStringLiteral("Найти")));
    key(Qt::Key_Return);
    EXPECT_EQ(preview.currentPage(), 2);
    ASSERT_TRUE(tabToName(QStringLiteral("Закрыть")));
    key(Qt::Key_Space);
    EXPECT_FALSE(preview.isVisible());
}

// In the page area Page Up and Page Down turn the page; an arrow scrolls while there is
// more of the page that way, then turns it. The area is named by the page it shows.
TEST_F(KeyedPreview, PageKeysTurnThePagesInThePageArea)
{
    auto *area = static_cast<QScrollArea *>(pageArea());
    QScrollBar *down = area->verticalScrollBar();
    ASSERT_GT(down->maximum(), 0) << "the page is to be taller than the area";
    ASSERT_EQ(area->horizontalScrollBar()->maximum(), 0);

    key(Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(nameOf(area), QStringLiteral("Страница 2 из 3"));
    key(Qt::Key_PageUp);
    EXPECT_EQ(preview.currentPage(), 0);
    key(Qt::Key_Right);
    EXPECT_EQ(preview.currentPage(), 1);
    key(Qt::Key_Left);
    EXPECT_EQ(preview.currentPage(), 0);

    key(Qt::Key_Down); // scrolls
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_GT(down->value(), 0);
    down->setValue(down->maximum());
    key(Qt::Key_Down); // at the end of the page: the next, from its top
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(down->value(), 0);
    key(Qt::Key_Up); // at its top: the previous, at its end
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(down->value(), down->maximum());

    key(Qt::Key_PageUp); // no page before the first
    EXPECT_EQ(preview.currentPage(), 0);
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_EQ(QApplication::focusWidget(), area);
}

namespace {

// Focus events go out only through the platform's accessibility bridge, that is on a
// desktop with the AT-SPI bus: offscreen this test skips (see tests/support/with_a11y_bus.sh).
struct PreviewEvents : KeyedPreview {
    void SetUp() override
    {
        QElapsedTimer wait;
        wait.start();
        while (!QAccessible::isActive() && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!QAccessible::isActive())
            GTEST_SKIP() << "no accessibility bridge on this platform";
        KeyedPreview::SetUp();
        pageArea()->setFocus();
        focused().clear();
        m_previous = QAccessible::installUpdateHandler(&PreviewEvents::record);
    }
    void TearDown() override
    {
        if (QAccessible::isActive())
            QAccessible::installUpdateHandler(m_previous);
    }

    static std::vector<QAccessibleInterface *> &focused()
    {
        static std::vector<QAccessibleInterface *> list;
        return list;
    }
    static void record(QAccessibleEvent *e)
    {
        if (e->type() == QAccessible::Focus)
            focused().push_back(e->accessibleInterface());
    }
    // The names of what took the focus since the last call.
    static QString said()
    {
        QStringList names;
        for (QAccessibleInterface *i : focused())
            names << (i ? i->text(QAccessible::Name) : QStringLiteral("?"));
        focused().clear();
        return names.join(u'|');
    }

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

} // namespace

// A page turned in the page area is told to a screen reader: each page is a child of
// the area over the bus, and the page now shown takes the focus (a change of the area's
// own name is not read out). A key that turns no page tells nothing; a page turned from
// the bar leaves the focus on its button.
TEST_F(PreviewEvents, TheTurnedPageTakesTheFocus)
{
    QAccessibleInterface *area = QAccessible::queryAccessibleInterface(pageArea());
    key(Qt::Key_PageDown);
    ASSERT_EQ(focused().size(), 1u);
    QAccessibleInterface *page = focused().front();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->parent(), area);
    EXPECT_EQ(area->child(area->indexOfChild(page)), page);
    EXPECT_TRUE(page->state().focused);
    EXPECT_EQ(said(), "Страница 2 из 3");
    key(Qt::Key_PageDown);
    key(Qt::Key_PageDown); // no page after the last
    key(Qt::Key_PageUp);
    EXPECT_EQ(said(), "Страница 3 из 3|Страница 2 из 3");
    key(Qt::Key_PageUp);
    EXPECT_EQ(said(), "Страница 1 из 3");
    EXPECT_FALSE(page->state().focused) << "a page no longer shown";

    ASSERT_TRUE(tabToName(QStringLiteral("Последняя страница")));
    said();
    key(Qt::Key_Space);
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_EQ(said(), "");
}

// Ctrl+P prints, Ctrl+S saves, Ctrl+F goes to the find field; wherever the focus is.
TEST_F(KeyedPreview, CtrlKeysPrintSaveAndFind)
{
    ScriptedUi ui;
    ui.cancel(UiRequestKind::PrintDialog).choose(UiRequestKind::SaveFile, QString());
    key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().kind, UiRequestKind::PrintDialog);
    ASSERT_TRUE(tabToName(QStringLiteral("Масштаб")));
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(ui.count(), 2);
    EXPECT_EQ(ui.last().kind, UiRequestKind::SaveFile);
    EXPECT_EQ(ui.last().caption, QStringLiteral("Сохранить в PDF"));
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), findEdit());
}

// A larger font widens the window rather than fold buttons out of the bar (where no
// key reaches them).
TEST(PreviewBar, EveryButtonIsShownWhateverTheFont)
{
    const QFont font = QApplication::font();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 1.4);
    QApplication::setFont(larger);
    {
        const PreparedReport report = pagesOf(148, 210, 3);
        ReportPreview preview(report, defaultPreviewButtons() | PreviewButton::Export);
        preview.show();
        QCoreApplication::processEvents();
        int shown = 0;
        for (QToolButton *b : preview.findChildren<QToolButton *>())
            if (!b->text().isEmpty()) {
                EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
                ++shown;
            }
        EXPECT_EQ(shown, 10);
    }
    QApplication::setFont(font);
}
