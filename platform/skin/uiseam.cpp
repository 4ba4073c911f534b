/*
 * Routes every message box and every file, folder or list dialog through askUser. An installed
 * responder answers the request; otherwise a real modal box or dialog is built on the active
 * window and run. The responder lives in one function-local slot that setUiResponder and
 * uiResponder write and read. askUser also counts message requests in progress, so
 * isMessageBoxShown holds both for nested boxes and for boxes handed to the responder. Each button
 * of a real box carries its MessageButton value as a property, and runMessageBox reads the answer
 * back from it.
 */
#include "platform/skin/uiseam.h"
#include "platform/skin/qttranslations.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace platform {
namespace {

UiResponder &responderSlot()
{
    // A function-local static, so the slot exists on first use whatever the order of static
    // initialisation.
    static UiResponder responder;
    return responder;
}

// Message boxes up now; boxes asked from inside another box's loop nest.
int g_messageBoxesShown = 0;

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    case MessageKind::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Cancel and Close both get the reject role, so the role alone cannot tell them apart; None gets
// InvalidRole.
QMessageBox::ButtonRole roleOf(MessageButton button)
{
    switch (button) {
    case MessageButton::Ok:
        return QMessageBox::AcceptRole;
    case MessageButton::Cancel:
    case MessageButton::Close:
        return QMessageBox::RejectRole;
    case MessageButton::Yes:
        return QMessageBox::YesRole;
    case MessageButton::No:
        return QMessageBox::NoRole;
    case MessageButton::None:
        break;
    }
    return QMessageBox::InvalidRole;
}

// Each added button carries its MessageButton as an int under this property; runMessageBox turns
// it back into the answer.
const char *const kButtonProperty = "kelvoranButton";

UiAnswer runMessageBox(const UiRequest &request)
{
    std::unique_ptr<QMessageBox> box(createMessageBox(request, QApplication::activeWindow()));
    box->exec();
    UiAnswer answer;
    // When no button was clicked, or the clicked one carries no property, the answer stays None.
    if (QAbstractButton *clicked = box->clickedButton()) {
        const QVariant v = clicked->property(kButtonProperty);
        if (v.isValid())
            answer.button = MessageButton(v.toInt());
    }
    if (QCheckBox *check = box->checkBox())
        answer.checkBoxChecked = check->isChecked();
    return answer;
}

// A list of entries with OK and Cancel; a double click chooses at once.
QString runListChooser(const UiRequest &request, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(request.caption);
    auto *list = new QListWidget(&dialog);
    list->addItems(request.items);
    // indexOf gives -1 when the preselected entry is empty or not offered, and the first row is
    // taken instead; with no entries at all no row is current and the chooser returns empty.
    const int preselected = int(request.items.indexOf(request.selectedItem));
    list->setCurrentRow(preselected >= 0 ? preselected : 0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Cancel gives an empty string, and so does an accepted dialog with nothing selected, just as
    // a cancelled file dialog does.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return QString();
    return list->currentItem()->text();
}

UiAnswer runFileDialog(const UiRequest &request)
{
    QWidget *parent = QApplication::activeWindow();
    UiAnswer answer;
    switch (request.kind) {
    case UiRequestKind::OpenFile:
        answer.path = QFileDialog::getOpenFileName(parent, request.caption, request.directory, request.filter,
                                                   nullptr, fileDialogOptions());
        break;
    case UiRequestKind::SaveFile:
        answer.path = QFileDialog::getSaveFileName(parent, request.caption, request.directory, request.filter,
                                                   nullptr, fileDialogOptions());
        break;
    case UiRequestKind::Folder:
        answer.path = QFileDialog::getExistingDirectory(parent, request.caption, request.directory,
                                                        QFileDialog::ShowDirsOnly | fileDialogOptions());
        break;
    case UiRequestKind::SkinFolder:
        answer.path = runListChooser(request, parent);
        break;
    case UiRequestKind::Message:
    case UiRequestKind::ReportPreview:
    case UiRequestKind::PrintDialog: // shown by the report engine on its printer
    case UiRequestKind::PageSetup:
        break;
    }
    return answer;
}

QString askPath(UiRequestKind kind, const QString &caption, const QString &directory, const QString &filter)
{
    UiRequest request;
    request.kind = kind;
    request.caption = caption;
    request.directory = directory;
    request.filter = filter;
    // Going through askUser lets an installed responder answer file and folder requests too.
    return askUser(request).path;
}

} // namespace

QList<MessageButton> buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return {MessageButton::Ok};
    case MessageButtons::OkCancel:
        return {MessageButton::Ok, MessageButton::Cancel};
    case MessageButtons::YesNo:
        return {MessageButton::Yes, MessageButton::No};
    case MessageButtons::Close:
        return {MessageButton::Close};
    }
    // Reached only with a value outside the enum, which falls back to a single Ok.
    return {MessageButton::Ok};
}

void setUiResponder(UiResponder responder)
{
    responderSlot() = std::move(responder);
}

UiResponder uiResponder()
{
    return responderSlot();
}

bool hasUiResponder()
{
    return bool(responderSlot());
}

UiAnswer askUser(const UiRequest &request)
{
    // Counts a message request for as long as askUser runs, including a return by exception. A box
    // asked from inside another box's loop raises the count to two, and isMessageBoxShown stays
    // true until the outer one ends.
    struct Shown {
        bool box;
        explicit Shown(bool message) : box(message) { g_messageBoxesShown += box ? 1 : 0; }
        ~Shown() { g_messageBoxesShown -= box ? 1 : 0; }
    } shown(request.kind == UiRequestKind::Message);
    // The responder is consulted before anything is shown, for every kind of request.
    if (const UiResponder &responder = responderSlot())
        return responder(request);
    if (request.kind == UiRequestKind::Message)
        return runMessageBox(request);
    // Every non-message kind lands here; preview and print kinds come back as an empty answer.
    return runFileDialog(request);
}

bool isMessageBoxShown()
{
    return g_messageBoxesShown > 0;
}

QMessageBox *createMessageBox(const UiRequest &request, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(request.caption);
    box->setIcon(iconOf(request.messageKind));
    // Plain text only, with CRLF line ends reduced to LF, so the text shows as given without stray
    // carriage returns.
    box->setTextFormat(Qt::PlainText);
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box->setText(text);
    for (qsizetype i = 0; i < request.buttons.size(); ++i) {
        const MessageButton b = request.buttons.at(i);
        // A button with no matching entry in buttonTexts gets an empty caption.
        const QString caption = i < request.buttonTexts.size() ? request.buttonTexts.at(i) : QString();
        QPushButton *button = box->addButton(caption, roleOf(b));
        button->setProperty(kButtonProperty, int(b));
        // The first button listed becomes the default, which is why buttonsOf puts Ok and Yes
        // first.
        if (i == 0)
            box->setDefaultButton(button);
    }
    if (request.checkBoxShown) {
        box->setCheckBox(new QCheckBox(request.checkBoxText, box));
    }
    return box;
}

QString getOpenFileName(const QString &caption, const QString &directory, const QString &filter)
{
    return askPath(UiRequestKind::OpenFile, caption, directory, filter);
}

QString getSaveFileName(const QString &caption, const QString &directory, const QString &filter)
{
    return askPath(UiRequestKind::SaveFile, caption, directory, filter);
}

QString getExistingDirectory(const QString &caption, const QString &directory)
{
    return askPath(UiRequestKind::Folder, caption, directory, QString());
}

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

} // namespace platform
