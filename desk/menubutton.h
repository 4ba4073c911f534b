#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QToolButton>

class QAction;
class QMenu;

// A button bound to a menu of items: the face shows the picture and caption of the
// selected item (the first one after creation), the arrow drops the menu, and choosing an
// item there selects it without running anything. Pressing the face emits clicked(); the
// owner acts by selectedCaption().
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

signals:
    void itemSelected(int index);

private:
    QMenu *m_menu = nullptr;
    QList<QAction *> m_items;
    int m_selected = -1;
};
