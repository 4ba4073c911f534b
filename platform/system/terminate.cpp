#include "platform/system/terminate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace platform {
namespace {
bool g_requested = false;
}

void requestTerminate()
{
    g_requested = true;
    // Before the main loop runs, the start-up code checks the flag instead; inside a loop
    // the queued exit ends every running loop once control gets back to one.
    auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread()->loopLevel() > 0)
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool terminationRequested()
{
    return g_requested;
}

void resetTerminationRequest()
{
    g_requested = false;
}

} // namespace platform
