// A menu button as a screen reader hears it: the item made current in its menu, the
// choice, and the button again once the menu has gone.
#include "tests/support/keys.h"
#include "tests/support/text.h"

#include "desk/menubutton.h"
#include "platform/widgets/accessibility.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

namespace {

using fixtures::key;
using fixtures::u;

// Events go out only through the platform's accessibility bridge, that is on a desktop
// with the AT-SPI bus: offscreen these tests skip (see tests/support/with_a11y_bus.sh).
class MenuButtonEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installAccessibility();
        QElapsedTimer wait;
        wait.start();
        while (!QAccessible::isActive() && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!QAccessible::isActive())
            GTEST_SKIP() << "no accessibility bridge on this platform";
        events().clear();
        m_previous = QAccessible::installUpdateHandler(&MenuButtonEvents::record);
    }
    void TearDown() override
    {
        if (QAccessible::isActive())
            QAccessible::installUpdateHandler(m_previous);
    }

    struct Event {
        QObject *object;
        QAccessible::Event type;
        int child;
    };
    static std::vector<Event> &events()
    {
        static std::vector<Event> list;
        return list;
    }
    static void record(QAccessibleEvent *e) { events().push_back({e->object(), e->type(), e->child()}); }
    static std::vector<Event> focusEvents()
    {
        std::vector<Event> out;
        for (const Event &e : events())
            if (e.type == QAccessible::Focus)
                out.push_back(e);
        return out;
    }

    // The button's focus is the last event, after the menu has gone and, when an item was
    // chosen, after the button's new name: a screen reader says the button as it is now.
    static ::testing::AssertionResult buttonAnnouncedLast(QObject *button, QObject *menu, bool renamed)
    {
        const std::vector<Event> &all = events();
        const auto at = [&](QObject *o, QAccessible::Event type) {
            for (size_t i = all.size(); i-- > 0;)
                if (all[i].object == o && all[i].type == type)
                    return int(i);
            return -1;
        };
        const int focus = at(button, QAccessible::Focus);
        const int hidden = at(menu, QAccessible::ObjectHide);
        const int name = at(button, QAccessible::NameChanged);
        if (hidden < 0 || (renamed && name < 0))
            return ::testing::AssertionFailure() << "menu hidden at " << hidden << ", renamed at " << name;
        if (focus < hidden || focus < name)
            return ::testing::AssertionFailure()
                   << "button focused at " << focus << ", menu hidden at " << hidden << ", renamed at " << name;
        return ::testing::AssertionSuccess();
    }

private:
    QAccessible::UpdateHandler m_previous = nullptr;
};

TEST_F(MenuButtonEvents, TheCurrentItemTheChoiceAndTheButtonAgainAreAnnounced)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new TMenuButton;
    for (const char *caption : {"ДОБАВИТЬ", "КОПИРОВАТЬ", "УДАЛИТЬ"})
        button->addItem(u(caption));
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus(Qt::TabFocusReason);
    QMenu *menu = button->itemsMenu();

    // Chosen by Enter: the items made current, the new name, then the button.
    events().clear();
    key(Qt::Key_F4);
    ASSERT_TRUE(menu->isVisible());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_FALSE(menu->isVisible());
    const std::vector<Event> focus = focusEvents();
    ASSERT_GE(focus.size(), 2u);
    EXPECT_EQ(focus[0].object, menu);
    EXPECT_EQ(focus[0].child, 0);
    EXPECT_EQ(focus[1].object, menu);
    EXPECT_EQ(focus[1].child, 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), u("КОПИРОВАТЬ"));
    EXPECT_TRUE(buttonAnnouncedLast(button, menu, true));

    // Closed by Escape: the button again, as it was.
    events().clear();
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(menu->isVisible());
    key(Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_FALSE(menu->isVisible());
    EXPECT_TRUE(buttonAnnouncedLast(button, menu, false));
    EXPECT_EQ(button->text(), u("КОПИРОВАТЬ"));
}

} // namespace
