#include "platform/widgets/pagekeys.h"

#include "platform/skin/uiseam.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTabWidget>

namespace platform {

namespace {

void turn(QTabWidget *pages, int step)
{
    const int count = pages->count();
    for (int i = 1; i < count; ++i) {
        const int page = ((pages->currentIndex() + step * i) % count + count) % count;
        if (pages->isTabEnabled(page) && pages->isTabVisible(page)) {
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
