#pragma once

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>

class QMessageBox;
class QWidget;

namespace platform {

// Buttons of the message boxes.
enum class MessageButton { None, Ok, Cancel, Yes, No, Close };

// Button sets a caller can ask for.
enum class MessageButtons { Ok, OkCancel, YesNo, Close };

// Icon kind of a message box.
enum class MessageKind { None, Warning, Error, Information, Confirmation };

// Buttons of a button set, in the order shown.
QList<MessageButton> buttonsOf(MessageButtons buttons);

// Which box of the program asked.
enum class MessageSource {
    Skinned,      // the skinned box of the data module (SkinMessage)
    Plain,        // the platform's plain message box
    PlainConfirm, // the platform's plain confirmation box
    AppError,     // the application's general error box
    ReportEngine, // the report engine's own boxes: script errors, messages of its preview
};

enum class UiRequestKind {
    Message,
    OpenFile,
    SaveFile,
    Folder,
    SkinFolder, // the colour-scheme chooser: one of `items`, answered by its name
    // The report engine's modal preview, asked only while a responder is installed
    // (without one the engine opens its own window); the answer is not read.
    ReportPreview,
    // The report engine's print dialog and page setup: the request carries the printer
    // as the dialog opens on it; Ok with the settings of the answer prints (or keeps the
    // page setup), any other button cancels.
    PrintDialog,
    PageSetup,
};

// A printer as a print or page-setup dialog shows it and as the user leaves it.
struct UiPrintSettings {
    QPageLayout pageLayout; // paper size, orientation, margins
    QString documentName;   // the name of the job
    QString outputFileName; // the file printed to; empty: the printer
    int firstPage = 1;      // the pages the dialog offers
    int lastPage = 1;
    QString pageRanges; // the pages typed, as "1,5" or "2-3"; empty: every page
    bool reverse = false; // "Обратный порядок": the last page first
    int copies = 1;
};

// A text on a prepared report page, as a preview request carries it.
struct UiReportText {
    int page = 0; // 0-based
    QString name; // the template object it was printed from
    QString text;
};

// What the program asked the user: a message box or a file or folder dialog.
struct UiRequest {
    UiRequestKind kind = UiRequestKind::Message;
    QString caption;
    // Message boxes.
    MessageSource source = MessageSource::Plain;
    QString text;
    MessageKind messageKind = MessageKind::None;
    QList<MessageButton> buttons;
    QStringList buttonTexts; // as shown, in the order of buttons
    bool checkBoxShown = false;
    QString checkBoxText;
    // File and folder dialogs.
    QString directory;
    QString filter;
    // Choosers from a list: the entries offered and the one preselected (may be empty).
    QStringList items;
    QString selectedItem;
    // Report previews: every text of the prepared pages in print order, the number of
    // pages and the preview buttons offered (the report engine's button flags).
    QList<UiReportText> reportTexts;
    int reportPages = 0;
    int reportButtons = 0;
    // Print dialogs and page setup; report previews: the document's name.
    UiPrintSettings print;
};

// The user's answer. Message boxes: the button pressed (None when the box was closed
// otherwise) and the state of the check box. Dialogs: the chosen path, empty when
// cancelled; choosers from a list: the chosen entry, empty when cancelled; print dialogs
// and page setup: Ok and the settings chosen.
struct UiAnswer {
    MessageButton button = MessageButton::None;
    bool checkBoxChecked = false;
    QString path;
    UiPrintSettings print; // print dialogs and page setup, read when the button is Ok
};

// Process-wide responder: when installed, every box and dialog is handed to it instead
// of being shown. An empty function removes it.
using UiResponder = std::function<UiAnswer(const UiRequest &)>;
void setUiResponder(UiResponder responder);
// The responder in force (empty when none).
UiResponder uiResponder();
bool hasUiResponder();

// Asks the user: through the responder when one is installed, otherwise through a real
// modal box or dialog.
UiAnswer askUser(const UiRequest &request);

// True while a message box of the program is up (asked and not yet answered), whether
// shown or handed to the responder.
bool isMessageBoxShown();

// The real box shown for a message request when no responder is installed (not yet
// executed; the caller owns it).
QMessageBox *createMessageBox(const UiRequest &request, QWidget *parent = nullptr);

// File and folder dialogs; the chosen path, or empty when cancelled.
QString getOpenFileName(const QString &caption, const QString &directory, const QString &filter);
QString getSaveFileName(const QString &caption, const QString &directory, const QString &filter);
QString getExistingDirectory(const QString &caption, const QString &directory);

// Title of the application, the caption of the plain boxes.
QString applicationTitle();

} // namespace platform
