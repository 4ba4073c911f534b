// Every window of the program as assistive technology meets it.
#include "tests/support/keys.h"
#include "tests/support/shippedtables.h"
#include "tests/support/text.h"

#include "app/programstart.h"
#include "desk/carpage.h"
#include "desk/menubutton.h"
#include "desk/zurnal.h"
#include "fuel/questionnaire.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"
#include "platform/widgets/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fixtures::u;

class ProgramWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installAccessibility();
        ASSERT_TRUE(dir.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        platform::setProgramFolder(dir.path());
        platform::resetTerminationRequest();
        fixtures::writeShippedTables(dir.path());
        app::createWindows(program);
        app::runStartupSteps(app::StartupHooks());
        ASSERT_FALSE(platform::terminationRequested());
    }
    void TearDown() override
    {
        platform::setProgramFolder(QString());
        platform::resetTerminationRequest();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // The program's windows and what they hold.
    static QList<QWidget *> controls()
    {
        QList<QWidget *> out;
        for (QWidget *w : QApplication::allWidgets())
            // Not the lists of drop-downs, which open in pop-ups, nor a control whose
            // focus goes to another.
            if (!w->isWindow() && w->focusPolicy() & Qt::TabFocus && !w->focusProxy()
                && (w->window()->windowType() == Qt::Window || w->window()->windowType() == Qt::Dialog))
                out << w;
        return out;
    }
    static QString path(QWidget *w)
    {
        QString p = QString::fromLatin1(w->metaObject()->className()) + u(" ") + w->objectName();
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (!up->objectName().isEmpty() && !up->objectName().startsWith(u("qt_"))) {
                p = up->objectName() + u("/") + p;
                if (up->isWindow())
                    break;
            }
        return p;
    }

    QTemporaryDir dir;
    app::Program program;
};

TEST_F(ProgramWindows, EveryWindowIsAWindowAndEveryControlIsNamedByItsCaption)
{
    QStringList unnamed;
    for (QWidget *w : controls()) {
        // Parts of a control (a spin box's edit, a scroll bar) speak through the control.
        if (qobject_cast<QLineEdit *>(w) && w->parentWidget() && w->parentWidget()->focusProxy() == w)
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(iface, nullptr);
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString value = iface->text(QAccessible::Value).trimmed();
        const QAccessible::Role role = iface->role();
        const bool hasValue = role == QAccessible::ComboBox || role == QAccessible::EditableText || role == QAccessible::SpinBox;
        if (name.isEmpty() || (hasValue && !value.isEmpty() && name == value))
            unnamed << path(w) + u(" «") + name + u("»");
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u("\n")).toStdString();

    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)
            continue;
        const QAccessible::Role role = QAccessible::queryAccessibleInterface(w)->role();
        EXPECT_TRUE(role == QAccessible::Window || role == QAccessible::Dialog) << path(w).toStdString() << " " << role;
    }
}

// A Tab stop is a control the user can act on or read, never a bare panel: a screen
// reader says "panel" there and nothing more.
TEST_F(ProgramWindows, NoPanelIsATabStop)
{
    QStringList panels;
    for (QWidget *w : controls()) {
        const QAccessible::Role role = QAccessible::queryAccessibleInterface(w)->role();
        if (role == QAccessible::Grouping || role == QAccessible::Client || role == QAccessible::Pane
            || role == QAccessible::Border)
            panels << path(w) + u(" ") + QString::number(role, 16);
    }
    EXPECT_TRUE(panels.isEmpty()) << panels.join(u("\n")).toStdString();
}

// No container is read out by what lays it out ("layered pane" around the sheets of a
// page), and each sheet of a page is a page tab named by its tab.
TEST_F(ProgramWindows, NoLayeredPaneAndSheetsNamedByTheirTabs)
{
    QStringList panes;
    int sheets = 0;
    for (QWidget *w : QApplication::allWidgets()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (iface->role() == QAccessible::LayeredPane)
            panes << path(w);
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i, ++sheets) {
                QAccessibleInterface *sheet = QAccessible::queryAccessibleInterface(tabs->widget(i));
                EXPECT_EQ(sheet->role(), QAccessible::PageTab) << path(tabs->widget(i)).toStdString();
                EXPECT_EQ(sheet->text(QAccessible::Name), tabs->tabText(i).remove(u'&')) << path(tabs->widget(i)).toStdString();
            }
    }
    EXPECT_TRUE(panes.isEmpty()) << panes.join(u("\n")).toStdString();
    EXPECT_GE(sheets, 4);
}

TEST_F(ProgramWindows, SplitButtonsPressAndShowTheirMenuAndCheckBoxesToggle)
{
    int splits = 0, boxes = 0;
    for (QWidget *w : QApplication::allWidgets()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (qobject_cast<TMenuButton *>(w)) {
            ++splits;
            const QStringList actions = iface->actionInterface()->actionNames();
            EXPECT_TRUE(actions.contains(QAccessibleActionInterface::pressAction())) << path(w).toStdString();
            EXPECT_TRUE(actions.contains(QAccessibleActionInterface::showMenuAction())) << path(w).toStdString();
        } else if (qobject_cast<QCheckBox *>(w)) {
            ++boxes;
            EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()))
                << path(w).toStdString();
        }
    }
    EXPECT_GE(splits, 3);
    EXPECT_GT(boxes, 0);
}

// The journal's menu buttons: while a menu shows (dropped by F4 or over the bus), it is
// the button's child, and its items carry their names and a press action that chooses
// the item and closes the menu.
TEST_F(ProgramWindows, AMenuButtonsOpenMenuIsItsChildWithItemsToPress)
{
    Zurnal->show();
    QApplication::setActiveWindow(Zurnal);
    bool byKey = true;
    for (TMenuButton *b : {Zurnal->btAdd, Zurnal->btChange, Zurnal->btPrn_Lst}) {
        SCOPED_TRACE(b->objectName().toStdString());
        b->setFocus(Qt::TabFocusReason);
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(b);
        if (byKey)
            fixtures::key(Qt::Key_F4);
        else
            button->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        byKey = !byKey;
        QCoreApplication::processEvents(); // as between two calls over the bus
        ASSERT_TRUE(b->itemsMenu()->isVisible());
        ASSERT_EQ(button->childCount(), 1);
        QAccessibleInterface *menu = button->child(0);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->object(), b->itemsMenu());
        EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
        EXPECT_FALSE(menu->state().invisible);
        EXPECT_EQ(button->indexOfChild(menu), 0);
        QStringList names;
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface *item = menu->child(i);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::MenuItem);
            ASSERT_NE(item->actionInterface(), nullptr);
            EXPECT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            names << item->text(QAccessible::Name);
        }
        QStringList captions;
        for (const QAction *a : b->items())
            captions << a->text();
        EXPECT_EQ(names, captions);

        // The last item pressed over the bus is chosen; the menu closes, the focus is the button's.
        menu->child(menu->childCount() - 1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        EXPECT_EQ(b->selectedIndex(), b->items().size() - 1);
        EXPECT_EQ(button->text(QAccessible::Name), captions.last());
        EXPECT_FALSE(b->itemsMenu()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), b) << fixtures::focusName();
    }
}

} // namespace

namespace {

// "Работа зимой" ticked through the toggle action shows the winter fields, as a click does;
// set from code it runs no handler.
TEST_F(ProgramWindows, WinterTickedOverTheBusShowsItsFields)
{
    fuel::TF_4 *step = program.f4.get();
    step->Zima->setChecked(false);
    step->zima_progrev_Panel->hide(); // as an unticked box leaves it
    QAccessible::queryAccessibleInterface(step->Zima)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(step->Zima->isChecked());
    EXPECT_TRUE(step->zima_progrev_Panel->isVisibleTo(step));
    step->Zima->setChecked(false);
    EXPECT_TRUE(step->zima_progrev_Panel->isVisibleTo(step));
}

} // namespace
