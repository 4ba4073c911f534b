#pragma once

// Shared by the session benchmark and its child program: the program started on a folder
// as it starts for a user (every window created, the tables loaded, the journal shown),
// then every job of a user's day done through the program's own handlers, the boxes and
// dialogs answered through the UI seam and every preview shown, painted and closed. The
// resident memory is noted after the start, after each job and at the end.

#include "app/programstart.h"
#include "bench/startupmeasure.h"
#include "data/convertdata.h"
#include "desk/about.h"
#include "desk/analiz.h"
#include "desk/askanaliz.h"
#include "desk/carpage.h"
#include "desk/menubutton.h"
#include "desk/remont_to.h"
#include "desk/severaldays.h"
#include "desk/sprav.h"
#include "desk/tip.h"
#include "desk/zurnal.h"
#include "platform/report/preparedreport.h"
#include "platform/report/reportpreview.h"
#include "platform/skin/modalwindow.h"
#include "platform/skin/uiseam.h"
#include "platform/widgets/dbcontrols.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <vector>

namespace sessionmeasure {

// The aim of the resident memory after a session of every job.
constexpr double kAimResidentMB = 150;

struct Job {
    QString name;
    double ms = 0;
    int previews = 0;
    int pages = 0;
    double rssMB = 0; // resident once the job is over
    double peakMB = 0;
};

inline double residentMB()
{
    return startupbench::statusKb("VmRSS:") / 1024.0;
}
inline double peakMB()
{
    return startupbench::statusKb("VmHWM:") / 1024.0;
}

// The windows and tables of one start; the tip of the day is a job of the session, not
// shown at the start.
class Session {
public:
    // `archiveFolder`: where the archive job saves the data folder.
    explicit Session(QString archiveFolder) : m_archiveFolder(std::move(archiveFolder))
    {
        if (!startupbench::startAsUser(m_program)) // another copy runs
            return;
        settle();
        platform::setReportPreviewResponder([this](const platform::PreparedReport &report, platform::PreviewButtons buttons) {
            ++m_previews;
            m_pages += report.pageCount();
            platform::ReportPreview preview(report, buttons);
            preview.show();
            QCoreApplication::processEvents();
            preview.repaint();
            preview.close();
        });
        // Questions are answered yes (a folder to create, an archive to overwrite), other
        // boxes with their first button; file dialogs are cancelled.
        platform::setUiResponder([this](const platform::UiRequest &r) {
            platform::UiAnswer answer;
            if (r.kind == platform::UiRequestKind::Message) {
                m_messages << r.text;
                answer.button = r.buttons.contains(platform::MessageButton::Yes) ? platform::MessageButton::Yes
                                                                                 : r.buttons.value(0);
            }
            return answer;
        });
        m_previousDriver = platform::setModalDriver([this](QDialog &d) {
            if (&d == Sprav && m_books)
                m_books();
            if (d.isVisible())
                d.close();
        });
        TfrmAskAnaliz::setModalHook([this](TfrmAskAnaliz &d) {
            if (m_ask)
                m_ask(d);
            d.btExitClick();
        });
        m_startMB = residentMB();
    }
    ~Session()
    {
        TfrmAskAnaliz::setModalHook({});
        platform::setModalDriver(m_previousDriver);
        platform::setUiResponder({});
        platform::setReportPreviewResponder({});
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool started() const { return m_program.frmAnaliz != nullptr; }
    app::Program &program() { return m_program; }
    double startMB() const { return m_startMB; }
    // The texts of the boxes answered so far.
    const QStringList &messages() const { return m_messages; }

    // Every job of the day, in order; `done` gets each one as it ends.
    void run(const std::function<void(const Job &)> &done)
    {
        const auto job = [&](const char *name, const std::function<void()> &work) {
            m_previews = 0;
            m_pages = 0;
            QElapsedTimer clock;
            clock.start();
            work();
            settle();
            Job j;
            j.name = QString::fromUtf8(name);
            j.ms = clock.nsecsElapsed() / 1e6;
            j.previews = m_previews;
            j.pages = m_pages;
            j.rssMB = residentMB();
            j.peakMB = peakMB();
            done(j);
        };
        job("waybill opened and closed", [&] { openWaybill(); });
        job("waybill added and saved", [&] { addWaybill(); });
        job("waybill printed", [&] { printWaybill(); });
        job("reference books", [&] { referenceBooks(); });
        job("service log", [&] { serviceLog(); });
        job("analysis reports", [&] { analysisReports(); });
        job("group print", [&] { groupPrint(); });
        job("journal print", [&] { journalPrint(); });
        job("batch issue", [&] { batchIssue(); });
        job("archive", [&] { archive(); });
        job("tip of the day", [&] { tipOfDay(); });
        job("about", [&] { about(); });
    }

private:
    // What the event loop has left to do after a job (deferred deletes and paints).
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Shows a window and lets it paint, as a user looks at it.
    static void look()
    {
        QCoreApplication::processEvents();
    }

    // Runs `work` inside the modal loop of a dialog that the next call opens.
    static void insideModal(std::function<void()> work)
    {
        QTimer::singleShot(0, std::move(work));
    }

    void openWaybill()
    {
        TZurnal &z = *Zurnal;
        z.btChange->setSelectedIndex(0); // "ИЗМЕНИТЬ"
        z.btChange->click();
        look();
        CarPage->bsSkinSpeedButton9->click();
    }

    void addWaybill()
    {
        TZurnal &z = *Zurnal;
        z.btAdd->setSelectedIndex(0); // "ДОБАВИТЬ"
        z.btAdd->click();
        look();
        CarPage->Gos_N_Combo->chooseRow(1);
        emit CarPage->Gos_N_Combo->closeUp();
        look();
        CarPage->bsSkinSpeedButton9->click();
    }

    void printWaybill()
    {
        TZurnal &z = *Zurnal;
        z.btChange->setSelectedIndex(0);
        z.btChange->click();
        look();
        CarPage->btPrint->click();
        CarPage->bsSkinSpeedButton9->click();
    }

    void referenceBooks()
    {
        m_books = [] {
            TSprav &books = *Sprav;
            for (QPushButton *page : {books.btDriver, books.btSotr, books.btFuel, books.btClient, books.btMap, books.btAvto}) {
                page->click();
                look();
            }
            books.btCloseForm->click();
        };
        Zurnal->btSpravo4n->click();
        m_books = {};
    }

    void serviceLog()
    {
        Zurnal->btTO->click();
        look();
        Remont_TO->btCloseForm->click();
    }

    void analysisReports()
    {
        Zurnal->btAnaliz->click();
        look();
        TfrmAnaliz &a = *frmAnaliz;
        // The item reports choose the second entry of their list.
        m_ask = [](TfrmAskAnaliz &d) {
            const std::pair<QWidget *, platform::LookupCombo *> lists[] = {
                {d.Panel_N_Car, d.Gos_N_Combo}, {d.Panel_Driver, d.Driver_Combo}, {d.Panel_Client, d.Client_Combo}};
            for (const auto &[panel, list] : lists)
                if (panel->isVisibleTo(&d))
                    list->chooseRow(1);
        };
        using Handler = void (TfrmAnaliz::*)();
        for (Handler h : {&TfrmAnaliz::repPutListClick, &TfrmAnaliz::itmCar1Click, &TfrmAnaliz::itmCar2Click,
                          &TfrmAnaliz::itmFuel1Click, &TfrmAnaliz::itmFuel2Click, &TfrmAnaliz::itmDriver1Click,
                          &TfrmAnaliz::itmDriver2Click, &TfrmAnaliz::itmClient1Click, &TfrmAnaliz::itmClient2Click,
                          &TfrmAnaliz::itmTO1Click, &TfrmAnaliz::itmTO2Click, &TfrmAnaliz::itmTarif1Click,
                          &TfrmAnaliz::itmTarif2Click}) {
            (a.*h)();
            look();
        }
        m_ask = {};
        a.btExit->click();
    }

    // The waybills of two months on their blank (about 800 of 50,000).
    void groupPrint()
    {
        m_ask = [](TfrmAskAnaliz &d) {
            d.Date_1->setDate(QDate(2024, 9, 1));
            d.Date_2->setDate(QDate(2024, 10, 31));
        };
        Zurnal->btPrn_Lst->setSelectedIndex(0); // "ПЕЧАТЬ"
        Zurnal->btPrn_Lst->click();
        m_ask = {};
    }

    void journalPrint()
    {
        Zurnal->btPrn_Lst->setSelectedIndex(1); // "ЖУРНАЛ"
        Zurnal->btPrn_Lst->click();
        Zurnal->btPrn_Lst->setSelectedIndex(0);
    }

    // Four waybills of one car and crew from today, shown for printing.
    void batchIssue()
    {
        TZurnal &z = *Zurnal;
        z.btChange->setSelectedIndex(1); // "НА ПЕРИОД"
        z.btChange->click();
        look();
        TSeveralDays &b = *SeveralDays;
        b.Date_2->setDate(b.Date_1->date().addDays(3));
        b.Gos_N_Combo->chooseRow(1);
        b.Vodit_Combo->chooseRow(1);
        b.Dispet_Combo->chooseRow(1);
        b.Mexanik_Combo->chooseRow(2);
        if (!b.Print_PL->isChecked())
            b.Print_PL->click();
        b.btPrnPeriod->click();
        if (b.isVisible())
            b.btExit->click();
        z.btChange->setSelectedIndex(0);
    }

    void archive()
    {
        insideModal([this] {
            data::TConvert_data &w = *data::Convert_data;
            w.Path_to_zip->setText(m_archiveFolder);
            w.Do_Zip->click();
            w.btExit->click();
        });
        Zurnal->btArxiv->click();
    }

    void tipOfDay()
    {
        insideModal([] {
            for (int i = 0; i < 6; ++i) {
                Tip_of_Day->btRight->click();
                look();
            }
            Tip_of_Day->close();
        });
        app::programHooks().tipOfDay();
    }

    void about()
    {
        insideModal([] {
            look();
            AboutBox->btExit->click();
        });
        Zurnal->mnuAbout->trigger();
    }

    app::Program m_program;
    QString m_archiveFolder;
    double m_startMB = 0;
    int m_previews = 0;
    int m_pages = 0;
    QStringList m_messages;
    std::function<void()> m_books;
    std::function<void(TfrmAskAnaliz &)> m_ask;
    platform::ModalDriver m_previousDriver;
};

} // namespace sessionmeasure
