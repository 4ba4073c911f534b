#pragma once

// Shared by the start-up benchmark and its child program: the journal shown until its
// grid has painted, and the memory figures of the process.

#include "app/programstart.h"
#include "data/loadfile.h"
#include "desk/zurnal.h"
#include "platform/skin/qttranslations.h"
#include "platform/widgets/accessibility.h"
#include "platform/widgets/datagrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <memory>

namespace startupbench {

// What the program sets up around its application object: before it, the Russian locale
// of the system; after it, the program's locale, Qt's translations and the accessibility
// layer.
inline void beforeApplication()
{
    platform::useRussianSystemLocale();
}
inline void afterApplication()
{
    platform::useRussianLocale();
    platform::installQtTranslations();
    platform::installAccessibility();
}

// Notes the first paint of a widget.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Shows the journal and runs the events until its grid has painted its rows; false when
// that took more than ten seconds.
inline bool showUntilPainted(TZurnal *zurnal)
{
    PaintWatch watch;
    QWidget *rows = zurnal->Grid_Zurnal->viewport();
    rows->installEventFilter(&watch);
    zurnal->show();
    QElapsedTimer waited;
    waited.start();
    // The paint is over when the processEvents call that delivered it returns.
    while (!watch.painted && waited.elapsed() < 10000)
        QCoreApplication::processEvents();
    rows->removeEventFilter(&watch);
    return watch.painted;
}

// The windows created while the tables are read, then the start-up steps, as the program
// runs them on a folder it holds. False, with no step run, when another copy of the
// program runs for this user.
inline bool createAndLoad(app::Program &program, const app::StartupHooks &hooks)
{
    auto readAhead = std::make_unique<data::TablesReadAhead>();
    app::createWindows(program);
    if (program.zurnal->IsSecondCopy())
        return false;
    app::runStartupSteps(hooks);
    return true;
}

// The program started as a user starts it, without the tip of the day (a window the user
// closes): every window created, the start-up steps run and the journal painted. False,
// with nothing run, when another copy of the program runs for this user.
inline bool startAsUser(app::Program &program)
{
    app::StartupHooks hooks = app::programHooks();
    hooks.tipOfDay = nullptr;
    if (!createAndLoad(program, hooks))
        return false;
    showUntilPainted(program.zurnal.get());
    return true;
}

// A "VmHWM:"/"VmRSS:" line of /proc/self/status, in kB; 0 when absent.
inline qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace startupbench
