#include "desk/menubutton.h"

#include <QAction>
#include <QMenu>

TMenuButton::TMenuButton(QWidget *parent) : QToolButton(parent)
{
    m_menu = new QMenu(this);
    m_menu->setToolTipsVisible(true);
    setMenu(m_menu);
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

QAction *TMenuButton::addItem(const QString &caption, const QString &hint, const QIcon &icon)
{
    auto *action = new QAction(icon, caption, this);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    m_menu->addAction(action);
    const int index = int(m_items.size());
    m_items << action;
    connect(action, &QAction::triggered, this, [this, index] { setSelectedIndex(index); });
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
