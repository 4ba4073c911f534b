#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QToolButton>

class QAction;
class QKeyEvent;
class QMenu;

// A button bound to a menu of items: the face shows the picture and caption of the
// selected item (the first one after creation), the arrow drops the menu, and choosing an
// item there selects it without running anything. Pressing the face emits clicked(); the
// owner acts by selectedCaption(). From the keyboard Alt+Down and F4 drop the menu.
class TMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit TMenuButton(QWidget *parent = nullptr);

    // Appends an item; the first one added becomes the selected one.
    QAction *addItem(const QString &caption, const QString &hint = QString(), const QIcon &icon = QIcon());

    QMenu *itemsMenu() const { return m_menu; }
    QList<QAction *> items() const { return m_items; }

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QAction *selectedItem() const;
    // Caption of the selected item; empty when the menu has none.
    QString selectedCaption() const;

    // Drops the menu below the button with its first item current and returns at once;
    // the menu's keys then move, choose and close, and the focus comes back here.
    void openMenu();

signals:
    void itemSelected(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void menuClosed();

    QMenu *m_menu = nullptr;
    QList<QAction *> m_items;
    int m_selected = -1;
};
