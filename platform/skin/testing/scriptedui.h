#pragma once

// Test helper for the UI seam: records every box and dialog the code under test asks
// for and answers them from a queue. A request that finds no queued answer, or an
// answer of the wrong kind, fails the running test; answers left unused fail it when
// the helper goes out of scope.

#include "platform/skin/modalwindow.h"
#include "platform/skin/uiseam.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace platform::testing {

inline const char *messageSourceName(MessageSource s)
{
    switch (s) {
    case MessageSource::Skinned:
        return "skinned box";
    case MessageSource::Plain:
        return "plain box";
    case MessageSource::PlainConfirm:
        return "plain confirmation";
    case MessageSource::AppError:
        return "error box";
    case MessageSource::ReportEngine:
        return "report engine box";
    }
    return "?";
}

inline std::string describe(const UiRequest &r)
{
    QString s;
    switch (r.kind) {
    case UiRequestKind::Message:
        s = QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(messageSourceName(r.source)), r.caption, r.text);
        break;
    case UiRequestKind::OpenFile:
        s = QStringLiteral("open-file dialog \"%1\"").arg(r.caption);
        break;
    case UiRequestKind::SaveFile:
        s = QStringLiteral("save-file dialog \"%1\"").arg(r.caption);
        break;
    case UiRequestKind::Folder:
        s = QStringLiteral("folder dialog \"%1\"").arg(r.caption);
        break;
    case UiRequestKind::SkinFolder:
        s = QStringLiteral("skin-folder dialog \"%1\"").arg(r.caption);
        break;
    case UiRequestKind::ReportPreview:
        s = QStringLiteral("report preview \"%1\" (%2 pages)").arg(r.caption).arg(r.reportPages);
        break;
    case UiRequestKind::PrintDialog:
        s = QStringLiteral("print dialog \"%1\"").arg(r.print.documentName);
        break;
    case UiRequestKind::PageSetup:
        s = QStringLiteral("page setup \"%1\"").arg(r.print.documentName);
        break;
    }
    return s.toStdString();
}

class ScriptedUi {
public:
    ScriptedUi() : m_previous(uiResponder())
    {
        setUiResponder([this](const UiRequest &r) { return respond(r); });
    }
    ~ScriptedUi()
    {
        setUiResponder(m_previous);
        for (const Expected &e : m_queue)
            ADD_FAILURE() << "UI answer never used: " << expectedName(e.kind);
    }
    ScriptedUi(const ScriptedUi &) = delete;
    ScriptedUi &operator=(const ScriptedUi &) = delete;

    // Queues the answer to the next message box.
    ScriptedUi &press(MessageButton button, bool checkBoxChecked = false)
    {
        Expected e;
        e.kind = UiRequestKind::Message;
        e.answer.button = button;
        e.answer.checkBoxChecked = checkBoxChecked;
        m_queue << e;
        return *this;
    }
    // Queues the answer to the next file or folder dialog (empty = cancelled); for a
    // chooser from a list, the entry chosen.
    ScriptedUi &choose(UiRequestKind kind, const QString &path)
    {
        Expected e;
        e.kind = kind;
        e.answer.path = path;
        m_queue << e;
        return *this;
    }

    // Expects the next report preview and closes it at once; the request keeps the
    // texts of the prepared pages.
    ScriptedUi &takePreview()
    {
        Expected e;
        e.kind = UiRequestKind::ReportPreview;
        m_queue << e;
        return *this;
    }

    // Queues the answer to the next print dialog or page setup: `change` gets the
    // settings the dialog opened with and makes the user's choice; without it the user
    // presses Ok at once. cancel() queues a dialog that is cancelled.
    template <typename Change>
    ScriptedUi &print(UiRequestKind kind, Change change)
    {
        Expected e;
        e.kind = kind;
        e.answer.button = MessageButton::Ok;
        e.change = std::move(change);
        m_queue << e;
        return *this;
    }
    ScriptedUi &print(UiRequestKind kind = UiRequestKind::PrintDialog)
    {
        return print(kind, [](UiPrintSettings &) {});
    }
    ScriptedUi &cancel(UiRequestKind kind)
    {
        Expected e;
        e.kind = kind;
        e.answer.button = MessageButton::Cancel;
        m_queue << e;
        return *this;
    }

    const QList<UiRequest> &requests() const { return m_requests; }
    const UiRequest &last() const { return m_requests.last(); }
    qsizetype count() const { return m_requests.size(); }
    qsizetype pending() const { return m_queue.size(); }
    // Texts of the message boxes asked so far, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const UiRequest &r : m_requests)
            if (r.kind == UiRequestKind::Message)
                out << r.text;
        return out;
    }

    // The report previews taken so far, in order.
    QList<UiRequest> previews() const
    {
        QList<UiRequest> out;
        for (const UiRequest &r : m_requests)
            if (r.kind == UiRequestKind::ReportPreview)
                out << r;
        return out;
    }
    // Texts printed from the template object `name` in the last preview taken.
    QStringList previewTexts(const QString &name) const
    {
        QStringList out;
        for (auto r = m_requests.crbegin(); r != m_requests.crend(); ++r) {
            if (r->kind != UiRequestKind::ReportPreview)
                continue;
            for (const UiReportText &t : r->reportTexts)
                if (t.name == name)
                    out << t.text;
            break;
        }
        return out;
    }

private:
    struct Expected {
        UiRequestKind kind = UiRequestKind::Message;
        UiAnswer answer;
        std::function<void(UiPrintSettings &)> change; // print dialogs: the user's choice
    };

    static const char *expectedName(UiRequestKind kind)
    {
        if (kind == UiRequestKind::Message)
            return "message box";
        if (kind == UiRequestKind::ReportPreview)
            return "report preview";
        if (kind == UiRequestKind::PrintDialog || kind == UiRequestKind::PageSetup)
            return "print dialog";
        return "dialog";
    }

    UiAnswer respond(const UiRequest &r)
    {
        m_requests << r;
        if (m_queue.isEmpty()) {
            ADD_FAILURE() << "Unexpected " << describe(r);
            return UiAnswer{};
        }
        const Expected e = m_queue.takeFirst();
        if (e.kind != r.kind) {
            ADD_FAILURE() << "Queued answer of another kind for " << describe(r);
            return UiAnswer{};
        }
        UiAnswer answer = e.answer;
        if (e.change) {
            answer.print = r.print;
            e.change(answer.print);
        }
        return answer;
    }

    UiResponder m_previous;
    QList<UiRequest> m_requests;
    QList<Expected> m_queue;
};

// Stands in for the user in the modal windows shown while it lives: the driver works
// each window and closes it. The driver in force before comes back afterwards.
class ModalDriverScope {
public:
    explicit ModalDriverScope(ModalDriver driver) : m_previous(setModalDriver(std::move(driver))) {}
    ~ModalDriverScope() { setModalDriver(m_previous); }
    ModalDriverScope(const ModalDriverScope &) = delete;
    ModalDriverScope &operator=(const ModalDriverScope &) = delete;

private:
    ModalDriver m_previous;
};

// Installed by a test program's main: a box or a modal window that no test expects fails
// the running test at once instead of waiting on a real modal loop (the window is closed).
inline void failOnUnexpectedUi()
{
    setUiResponder([](const UiRequest &r) {
        ADD_FAILURE() << "Unexpected " << describe(r) << " (no ScriptedUi installed)";
        return UiAnswer{};
    });
    setModalDriver([](QDialog &dialog) {
        ADD_FAILURE() << "Unexpected modal window " << dialog.objectName().toStdString()
                      << " (no ModalDriverScope installed)";
        dialog.close();
    });
}

} // namespace platform::testing
