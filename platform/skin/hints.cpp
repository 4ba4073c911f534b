/*
 * Switches tool tips for the whole program through one static flag, read by a single event filter
 * that the first call with an application object creates and parents to that object.
 */
#include "platform/skin/hints.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QToolTip>

namespace platform {
namespace {

class HintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true drops the event, and only tool-tip events while hints are off.
        if (!g_enabled && event->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
    static inline bool g_enabled = true;
};

QPointer<HintFilter> &filterSlot()
{
    // QPointer becomes null if the application deletes the filter, so a later call makes a new
    // one.
    static QPointer<HintFilter> filter;
    return filter;
}

} // namespace

void setHintsEnabled(bool enabled)
{
    HintFilter::g_enabled = enabled;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // One filter per application object, owned by it.
    if (!filterSlot()) {
        filterSlot() = new HintFilter(app);
        app->installEventFilter(filterSlot());
    }
    // Only a widget application shows tool tips, so only it has one to hide.
    if (!enabled && qobject_cast<QApplication *>(app))
        QToolTip::hideText();
}

bool hintsEnabled()
{
    return HintFilter::g_enabled;
}

} // namespace platform
