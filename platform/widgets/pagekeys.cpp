#include "platform/widgets/pagekeys.h"

#include "platform/skin/uiseam.h"

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

namespace platform {

namespace {

// Into a page: the control last focused there, else its first Tab stop.
void enter(QWidget *page)
{
    QWidget *target = page->focusWidget();
    if (!target || !page->isAncestorOf(target) || !target->isVisibleTo(page) || !target->isEnabled()) {
        target = nullptr;
        for (QWidget *w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(page) && w->isEnabled()
                && page->isAncestorOf(w)) {
                target = w;
                break;
            }
    }
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

void turn(QTabWidget *pages, int step)
{
    const int count = pages->count();
    for (int i = 1; i < count; ++i) {
        const int page = ((pages->currentIndex() + step * i) % count + count) % count;
        if (pages->isTabEnabled(page) && pages->isTabVisible(page)) {
            // The focus goes into the page first, from the page left as from the rest of
            // the window, so that the page is announced with the control entered; Qt
            // would move it on to the next control outside the page on the way. On the
            // tabs themselves it stays: the tab is announced.
            if (QApplication::focusWidget() != pages->tabBar())
                enter(pages->widget(page));
            pages->setCurrentIndex(page);
            return;
        }
    }
}

} // namespace

void installPageKeys(QTabWidget *pages, QWidget *scope)
{
    const struct {
        QKeyCombination key;
        int step;
    } keys[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},
        {Qt::CTRL | Qt::Key_PageDown, 1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
        {Qt::CTRL | Qt::Key_Backtab, -1},
        {Qt::CTRL | Qt::Key_PageUp, -1},
    };
    const QPointer<QTabWidget> target(pages);
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(QKeySequence(k.key), scope);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        QObject::connect(shortcut, &QShortcut::activated, pages, [target, step = k.step] {
            // A box of the program may be up while the page still has the keyboard (a
            // late window manager): the sheet under it stays.
            if (target && target->isVisible() && !isMessageBoxShown())
                turn(target, step);
        });
    }
}

} // namespace platform
