#include "desk/menubutton.h"

#include "platform/widgets/accessibility.h"

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

TMenuButton::TMenuButton(QWidget *parent) : QToolButton(parent)
{
    m_menu = new QMenu(this);
    m_menu->setToolTipsVisible(true);
    setMenu(m_menu);
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_menu, &QMenu::aboutToHide, this, &TMenuButton::menuClosed);
    m_menu->installEventFilter(this);
}

QAction *TMenuButton::addItem(const QString &caption, const QString &hint, const QIcon &icon)
{
    auto *action = new QAction(icon, caption, this);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    m_menu->addAction(action);
    const int index = int(m_items.size());
    m_items << action;
    connect(action, &QAction::triggered, this, [this, index] {
        setSelectedIndex(index);
        // Chosen otherwise than in the menu (over the accessibility bus), it closes too.
        if (m_menu->isVisible())
            m_menu->hide();
    });
    if (m_selected < 0)
        setSelectedIndex(0);
    return action;
}

void TMenuButton::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_selected = index;
    setText(m_items[index]->text());
    setIcon(m_items[index]->icon());
    emit itemSelected(index);
}

QAction *TMenuButton::selectedItem() const
{
    return m_selected >= 0 ? m_items[m_selected] : nullptr;
}

QString TMenuButton::selectedCaption() const
{
    const QAction *item = selectedItem();
    return item ? item->text() : QString();
}

void TMenuButton::openMenu()
{
    platform::dropMenu(this);
}

void TMenuButton::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Down && modifiers == Qt::AltModifier)
        || (event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)) {
        openMenu();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}

// Space chooses the current item as Enter does, whatever the style says.
bool TMenuButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier) && m_menu->activeAction()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(m_menu, &enter);
            return true;
        }
    }
    return QToolButton::eventFilter(watched, event);
}

// Qt announces the focus coming back while the menu is still going and before a chosen
// item is on the face; the button is announced again once the menu has gone, as it is now.
void TMenuButton::menuClosed()
{
    QTimer::singleShot(0, this, [this] {
        if (hasFocus() && !m_menu->isVisible()) {
            QAccessibleEvent event(this, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    });
}
