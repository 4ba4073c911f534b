#pragma once

// Shared by the analysis benchmark and its child program: the program started on a
// folder as it starts for a user (every window created, the tables loaded, the journal
// shown), the analysis window opened from the journal, and one report run from its
// handler with the preview answered at once, as a user closing it.

#include "app/programstart.h"
#include "bench/startupmeasure.h"
#include "desk/analiz.h"
#include "desk/zurnal.h"
#include "platform/report/reportpreview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace analysismeasure {

// The aims of the analysis report over 50,000 waybills.
constexpr double kAimPrepareMs = 1500;
constexpr double kAimResidentMB = 150;

struct Figures {
    double ms = 0;      // from the click to the preview shown
    int pages = 0;
    double rssMB = 0;   // resident after the preview is closed
    double peakMB = 0;
};

// The windows and tables of one start, the analysis window shown as the journal's
// button shows it. The tip of the day is not shown: it is a window the user closes.
class Started {
public:
    Started()
    {
        app::StartupHooks hooks = app::programHooks();
        hooks.tipOfDay = nullptr;
        app::createWindows(m_program);
        if (!m_program.frmAnaliz) // another copy runs
            return;
        app::runStartupSteps(hooks);
        startupbench::showUntilPainted(m_program.zurnal.get());
        m_program.zurnal->btAnalizClick();
        QCoreApplication::processEvents();
        platform::setReportPreviewResponder([this](const platform::PreparedReport &report, platform::PreviewButtons) {
            m_shown = m_clock.nsecsElapsed() / 1e6;
            m_pages = report.pageCount();
        });
    }
    ~Started() { platform::setReportPreviewResponder({}); }

    TfrmAnaliz &analysis() { return *m_program.frmAnaliz; }
    app::Program &program() { return m_program; }

    // Runs the report of a handler ("itmCar1Click", ...) as its menu item does.
    Figures run(const QString &handler)
    {
        m_shown = -1;
        m_pages = 0;
        m_clock.start();
        analysis().RunAnalysisReport(analysisReport(handler));
        Figures f;
        f.ms = m_shown;
        f.pages = m_pages;
        QCoreApplication::processEvents();
        f.rssMB = startupbench::statusKb("VmRSS:") / 1024.0;
        f.peakMB = startupbench::statusKb("VmHWM:") / 1024.0;
        return f;
    }

private:
    app::Program m_program;
    QElapsedTimer m_clock;
    double m_shown = -1;
    int m_pages = 0;
};

} // namespace analysismeasure
