// A menu button as a screen reader hears it: the item made current in its menu, the
// choice, and the button again once the menu has gone.
#include "tests/support/accessevents.h"
#include "tests/support/keys.h"
#include "tests/support/text.h"

#include "desk/menubutton.h"
#include "platform/widgets/accessibility.h"

#include <QAccessible>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <optional>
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
        told.emplace();
        if (!told->active())
            GTEST_SKIP() << "no accessibility bridge on this platform";
    }
    void TearDown() override { told.reset(); }

    using Event = fixtures::AccessEvents::Event;
    const std::vector<Event> &events() const { return told->events(); }
    std::vector<Event> focusEvents() const
    {
        std::vector<Event> out;
        for (const Event &e : events())
            if (e.type == QAccessible::Focus)
                out.push_back(e);
        return out;
    }

    // The button's focus is the last event, after the menu has gone and, when an item was
    // chosen, after the button's new name: a screen reader says the button as it is now.
    ::testing::AssertionResult buttonAnnouncedLast(QObject *button, QObject *menu, bool renamed) const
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

    std::optional<fixtures::AccessEvents> told;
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
    told->clear();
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
    told->clear();
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(menu->isVisible());
    key(Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_FALSE(menu->isVisible());
    EXPECT_TRUE(buttonAnnouncedLast(button, menu, false));
    EXPECT_EQ(button->text(), u("КОПИРОВАТЬ"));
}

} // namespace
