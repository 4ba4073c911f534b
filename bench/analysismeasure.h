#pragma once

// Shared by the analysis benchmark and its child program: the program started on a
// folder as it starts for a user (every window created, the tables loaded, the journal
// shown), the analysis window opened from the journal, and one report run from its
// handler with its preview shown, painted and closed, as a user looks at it.

#include "app/programstart.h"
#include "bench/startupmeasure.h"
#include "desk/analiz.h"
#include "desk/zurnal.h"
#include "platform/report/preparedreport.h"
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
        if (!startupbench::startAsUser(m_program)) // another copy runs
            return;
        m_program.zurnal->btAnalizClick();
        QCoreApplication::processEvents();
        // The preview is shown, painted and closed, as a user looks at it; the pages are
        // kept only for an export measured after.
        platform::setReportPreviewResponder([this](const platform::PreparedReport &report, platform::PreviewButtons buttons) {
            m_shown = m_clock.nsecsElapsed() / 1e6;
            m_pages = report.pageCount();
            if (m_keepPages)
                m_kept = std::make_unique<platform::PreparedReport>(report);
            platform::ReportPreview preview(report, buttons);
            preview.show();
            QCoreApplication::processEvents();
            preview.repaint();
            preview.close();
        });
    }
    ~Started() { platform::setReportPreviewResponder({}); }

    TfrmAnaliz &analysis() { return *m_program.frmAnaliz; }
    app::Program &program() { return m_program; }

    // Runs the report of a handler ("itmCar1Click", ...) as its menu item does; with
    // keepPages its prepared pages stay for pages().
    Figures run(const QString &handler, bool keepPages = false)
    {
        m_keepPages = keepPages;
        m_kept.reset();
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

    const platform::PreparedReport *pages() const { return m_kept.get(); }

private:
    app::Program m_program;
    bool m_keepPages = false;
    std::unique_ptr<platform::PreparedReport> m_kept;
    QElapsedTimer m_clock;
    double m_shown = -1;
    int m_pages = 0;
};

} // namespace analysismeasure
