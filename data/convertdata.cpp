/*
 * Provides the dialog for maintaining the data set. It has four tabs: save an archive, restore
 * from one, clear the journal by restoring a clean archive, and import an older version's archive.
 * There is also a shared progress bar and an exit button. Prepare must run before exec: it selects
 * the tab and, through FormShow, writes the journal tables and closes most tables so that the
 * archive operations work on the files. The dialog's finished signal runs FormClose, which reloads
 * every table, so each operation ends by calling close(). Messages and questions go through DM's
 * skinned message box, and the chosen folders are kept in AppIni.
 */
#include "data/convertdata.h"
#include "data/archive.h"
#include "data/convertbases.h"
#include "data/dm.h"
#include "data/settings.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"
#include "platform/skin/schemestyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace data {

// The global dialog pointer. The constructor sets it and the destructor clears it only while it
// still points at this dialog.
TConvert_data *Convert_data = nullptr;

namespace {

// Restore asks this with Yes/No as it stands. Import appends '?' and asks with OK/Cancel.
const QString kReplaceQuestion = QStringLiteral("Данные в журнале путевых листов и справочниках будут\n"
                                                "замещены данными из архива. Продолжить выполнение операции");

QPushButton *textButton(const QString &objectName, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setToolTip(hint);
    b->setAutoDefault(false); // Enter in an edit runs that edit's own action
    return b;
}

QToolButton *glyphButton(const QString &objectName, const QString &hint, QStyle::StandardPixmap glyph)
{
    auto *b = new QToolButton;
    b->setObjectName(objectName);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(platform::standardIcon(glyph));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

QLineEdit *pathEdit(const QString &objectName, const QString &hint)
{
    auto *e = new QLineEdit;
    e->setObjectName(objectName);
    e->setToolTip(hint);
    return e;
}

// The buddy lets the label's mnemonic move focus to the edit. Pages without an edit pass nullptr.
QLabel *label(const QString &text, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

// A page: its label, an optional row of edit and browse button, its action button.
QWidget *page(const QString &objectName, QLabel *caption, QLineEdit *edit, QToolButton *browse, QPushButton *action)
{
    // When edit is null, browse is not used. The stretch keeps the action button at the bottom
    // right whether or not there is an edit row.
    auto *w = new QWidget;
    w->setObjectName(objectName);
    auto *column = new QVBoxLayout(w);
    column->addWidget(caption);
    if (edit) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        column->addLayout(row);
    }
    column->addStretch();
    auto *actionRow = new QHBoxLayout;
    actionRow->addStretch();
    actionRow->addWidget(action);
    column->addLayout(actionRow);
    return w;
}

// The hourglass while an operation works.
class WaitCursor {
public:
    // The cursor is restored on every way out of the scope, including an early return. Copying is
    // deleted so that one override is never restored twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QString withFinalSeparator(const QString &folder)
{
    // Checks only '/'. For example, "C:/Data" becomes "C:/Data/", and "C:/Data/" is kept as it is.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

TConvert_data::TConvert_data(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Convert_data"));
    setWindowTitle(QStringLiteral("Обслуживание набора данных"));
    // No caption buttons: the window is left through "Выход" or an operation.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    createControls();
    // Set after the controls exist, so the global never points at a half-built dialog.
    Convert_data = this;
}

TConvert_data::~TConvert_data()
{
    // The check keeps the destruction of an earlier dialog from clearing the pointer of a newer
    // one.
    if (Convert_data == this)
        Convert_data = nullptr;
}

// The widgets are built before page() lays them out. The tab order fixes the indexes that Prepare
// takes: 0 save, 1 restore, 2 clear, 3 import.
void TConvert_data::createControls()
{
    Opn_for_Zip = glyphButton(QStringLiteral("Opn_for_Zip"),
                              QStringLiteral("Укажите каталог в котором будут храниться файлы архива."),
                              QStyle::SP_DirOpenIcon);
    Path_to_zip = pathEdit(QStringLiteral("Path_to_zip"), QStringLiteral("Путь к каталогу хранения архивных файлов."));
    Do_Zip = textButton(QStringLiteral("Do_Zip"), QStringLiteral("СОЗДАТЬ АРХИВ"),
                        QStringLiteral("Архивировать данные из журнала путевых листов и справочников."));
    Opn_for_UnZip = glyphButton(QStringLiteral("Opn_for_UnZip"), QStringLiteral("Поиск файла архива."),
                                QStyle::SP_DialogOpenButton);
    Path_to_unzip = pathEdit(QStringLiteral("Path_to_unzip"), QStringLiteral("Путь к файлу архива."));
    Do_UnZip = textButton(QStringLiteral("Do_UnZip"), QStringLiteral("ИЗВЛЕЧЬ ДАННЫЕ"),
                          QStringLiteral("Извлечь данные из архива."));
    Cln_Book = textButton(QStringLiteral("Cln_Book"), QStringLiteral("ОЧИСТИТЬ ЖУРНАЛ"),
                          QStringLiteral("Удалить все данные из журнала путевых листов."));
    btImport_data = textButton(QStringLiteral("btImport_data"), QStringLiteral("Импорт данных"), QString());

    bsSkinTabSheet1 = page(QStringLiteral("bsSkinTabSheet1"),
                           label(QStringLiteral("Укажите каталог куда сохранить данные."), Path_to_zip), Path_to_zip,
                           Opn_for_Zip, Do_Zip);
    bsSkinTabSheet2 = page(QStringLiteral("bsSkinTabSheet2"),
                           label(QStringLiteral("Укажите файл, содержащий архивные данные."), Path_to_unzip),
                           Path_to_unzip, Opn_for_UnZip, Do_UnZip);
    bsSkinTabSheet3 = page(QStringLiteral("bsSkinTabSheet3"), label(QStringLiteral("Очистить журнал путевых листов?")),
                           nullptr, nullptr, Cln_Book);
    Sheet_Import = page(QStringLiteral("Sheet_Import"),
                        label(QStringLiteral("Укажите файл, содержащий архивные данные\n"
                                             "предыдущих версий программы Kelvoran (версий № Б_5б и старше).\n"
                                             "\n"
                                             "Внимание! Не все данные могут быть импортировны.")),
                        nullptr, nullptr, btImport_data);

    bsSkinPageControl1 = new QTabWidget;
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    bsSkinPageControl1->addTab(bsSkinTabSheet1, QStringLiteral("СОХРАНИТЬ"));
    bsSkinPageControl1->addTab(bsSkinTabSheet2, QStringLiteral("ВОССТАНОВИТЬ"));
    bsSkinPageControl1->addTab(bsSkinTabSheet3, QStringLiteral("ОЧИСТИТЬ"));
    bsSkinPageControl1->addTab(Sheet_Import, QStringLiteral("ИМПОРТ ДАННЫХ"));

    Gauge1 = new QProgressBar;
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setTextVisible(false);
    btExit = textButton(QStringLiteral("btExit"), QStringLiteral("Выход"), QStringLiteral("Закрыть форму."));

    auto *column = new QVBoxLayout(this);
    column->addWidget(bsSkinPageControl1, 1);
    column->addWidget(Gauge1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btExit);
    column->addLayout(bottom);
    resize(560, 280);

    using platform::connectHandler;
    // The import tab has no show handler. Switching to it leaves the bar as it is, and
    // btImport_dataClick resets the bar itself.
    connectHandler(bsSkinPageControl1, &QTabWidget::currentChanged, this, [this] {
        QWidget *shown = bsSkinPageControl1->currentWidget();
        if (shown == bsSkinTabSheet1)
            bsSkinTabSheet1Show();
        else if (shown == bsSkinTabSheet2)
            bsSkinTabSheet2Show();
        else if (shown == bsSkinTabSheet3)
            bsSkinTabSheet3Show();
    });
    connectHandler(Opn_for_Zip, &QToolButton::clicked, this, &TConvert_data::Opn_for_ZipClick);
    connectHandler(Do_Zip, &QPushButton::clicked, this, &TConvert_data::Do_ZipClick);
    // Enter in the folder edit runs the save itself. The buttons are not auto-default, so Enter
    // does not also press one of them.
    connectHandler(Path_to_zip, &QLineEdit::returnPressed, this, &TConvert_data::Path_to_zipKeyDown);
    connectHandler(Opn_for_UnZip, &QToolButton::clicked, this, &TConvert_data::Opn_for_UnZipClick);
    connectHandler(Do_UnZip, &QPushButton::clicked, this, &TConvert_data::Do_UnZipClick);
    connectHandler(Path_to_unzip, &QLineEdit::returnPressed, this, &TConvert_data::Path_to_unzipKeyDown);
    connectHandler(Cln_Book, &QPushButton::clicked, this, &TConvert_data::Cln_BookClick);
    connectHandler(btImport_data, &QPushButton::clicked, this, &TConvert_data::btImport_dataClick);
    connectHandler(btExit, &QPushButton::clicked, this, &TConvert_data::btExitClick);
    // finished fires however the dialog ends, whether through close() or the operations, so the
    // tables are reloaded every time.
    connectHandler(this, &QDialog::finished, this, &TConvert_data::FormClose);
}

// --- opening and closing ----------------------------------------------------------------

bool TConvert_data::Prepare(int page)
{
    // The tab is selected first, so the page shown when exec starts is the requested one.
    // ShowModal skips exec when runHandler reports false.
    bsSkinPageControl1->setCurrentIndex(page);
    return platform::runHandler([this] { FormShow(); });
}

bool TConvert_data::ShowModal(int page)
{
    if (!Prepare(page))
        return false;
    exec();
    return true;
}

void TConvert_data::FormShow()
{
    // The journal is written to disk before the tables close, so save and restore work on its
    // current rows. clTime, clGorod and clZima stay open.
    DM->WriteTables(DM->journalTables());
    for (const TableEntry &e : DM->loadOrder())
        if (e.table != &DM->clTime && e.table != &DM->clGorod && e.table != &DM->clZima)
            e.table->close();
    Path_to_zip->setText(readArchiveFolder(*AppIni, settings::ZipPath));
    Path_to_unzip->setText(readArchiveFolder(*AppIni, settings::UnzipPath));
    setProgress(0);
}

void TConvert_data::FormClose()
{
    DM->LoadAll();
}

void TConvert_data::btExitClick()
{
    close();
}

// --- progress --------------------------------------------------------------------------

void TConvert_data::setProgress(int percent)
{
    Gauge1->setValue(percent);
    // The repaint draws the bar at once. The operations report progress from calls that do not
    // return to the event loop in between.
    Gauge1->repaint();
}

void TConvert_data::bsSkinTabSheet1Show() { setProgress(0); }
void TConvert_data::bsSkinTabSheet2Show() { setProgress(0); }
void TConvert_data::bsSkinTabSheet3Show() { setProgress(0); }
void TConvert_data::Zip1Progress(int percent) { setProgress(percent); }
void TConvert_data::UnZip1Progress(int percent) { setProgress(percent); }

// --- messages and dialogs ----------------------------------------------------------------

void TConvert_data::error(const QString &text) const
{
    // error and result differ only in their caption.
    DM->bsSkinMessage1.messageDlg(text, platform::kCaptionError.toString(), platform::MessageKind::None,
                                  platform::MessageButtons::Ok);
}

void TConvert_data::result(const QString &text) const
{
    DM->bsSkinMessage1.messageDlg(text, platform::kCaptionWarning.toString(), platform::MessageKind::None,
                                  platform::MessageButtons::Ok);
}

bool TConvert_data::askYes(const QString &text, bool okCancel) const
{
    const platform::MessageButton pressed = DM->bsSkinMessage1.messageDlg(
        text, platform::kCaptionQuestion.toString(), platform::MessageKind::None,
        okCancel ? platform::MessageButtons::OkCancel : platform::MessageButtons::YesNo);
    // Any button other than the affirmative one, including closing the box, counts as no.
    return pressed == (okCancel ? platform::MessageButton::Ok : platform::MessageButton::Yes);
}

QString TConvert_data::openDialog(const QString &title, const QString &folder, const QString &filter)
{
    // The folder is remembered for the next import dialog. A cancelled dialog leaves
    // m_openFileName unchanged, so the earlier choice is returned.
    m_openFolder = folder;
    const QString chosen = platform::getOpenFileName(title, pathOnDisk(folder), filter);
    if (!chosen.isEmpty())
        m_openFileName = QDir::toNativeSeparators(chosen);
    return m_openFileName;
}

QString TConvert_data::ArchiveFileName(const QString &path)
{
    // Kept only when ".zip" appears in the name, with letter case counting. For example, "a.ZIP"
    // gives an empty string.
    const QString name = lastPathPart(path);
    return name.contains(QStringLiteral(".zip")) ? name : QString();
}

QString TConvert_data::ArchiveFolder(const QString &path)
{
    // Cuts off the last part and keeps the separator before it. For example, if lastPathPart gives
    // "a.zip" for "D:/Arch/a.zip", the result is "D:/Arch/".
    return path.left(path.size() - lastPathPart(path).size());
}

// --- save --------------------------------------------------------------------------------

void TConvert_data::Opn_for_ZipClick()
{
    // An empty edit starts the browse in the program folder. A cancelled browse writes that start
    // folder into the edit.
    const QString start = Path_to_zip->text().isEmpty() ? withFinalSeparator(platform::programFolder())
                                                        : Path_to_zip->text();
    const QString chosen = platform::getExistingDirectory(QStringLiteral("Select folder"), pathOnDisk(start));
    Path_to_zip->setText(chosen.isEmpty() ? start : QDir::toNativeSeparators(withFinalSeparator(chosen)));
}

void TConvert_data::Path_to_zipKeyDown()
{
    Do_ZipClick();
}

void TConvert_data::Do_ZipClick()
{
    const QString folder = Path_to_zip->text();
    if (folder.isEmpty()) {
        error(QStringLiteral("Необходимо указать каталог архива."));
        return;
    }
    // A folder that does not exist is offered for creation. Declining returns with the dialog
    // still open.
    if (!QFileInfo(pathOnDisk(folder)).isDir()) {
        if (!askYes(QStringLiteral("Каталога с именем \"%1\" не существует. Создать?").arg(folder)))
            return;
        if (!QDir().mkpath(pathOnDisk(folder))) {
            error(QStringLiteral("Не удалось создать каталог ") + folder);
            return;
        }
    }
    const QDate today = QDate::currentDate();
    {
        // The wait cursor lasts only for the archiving, not for the messages that follow it.
        WaitCursor wait;
        const QString archive = joinFolder(folder, ArchiveName(today));
        // The archive is named by today's date, so a second save on the same day asks before
        // overwriting. Declining returns without closing.
        if (QFileInfo::exists(archive)
            && !askYes(QStringLiteral("Архив с именем \"%1\n\" уже существует. Перезаписать?").arg(ArchiveFileName(archive))))
            return;
        const int files = SaveArchive(folder, today, [this](int percent) { Zip1Progress(percent); });
        result(QString::number(files) + QStringLiteral(" файлов добавлено в архив."));
    }
    // The next restore starts in the folder just saved to.
    Path_to_unzip->setText(Path_to_zip->text());
    writeSetting(*AppIni, settings::ZipPath, folder);
    writeSetting(*AppIni, settings::ArchiveDate, platform::shortDateText(today));
    // Closing runs FormClose, which reloads the tables that FormShow closed.
    close();
}

// --- restore -----------------------------------------------------------------------------

void TConvert_data::Opn_for_UnZipClick()
{
    // Starts in the folder of the current path. The filter shows only archives whose names begin
    // with this version's tag.
    const QString folder = Path_to_unzip->text().isEmpty() ? withFinalSeparator(platform::programFolder())
                                                           : ArchiveFolder(Path_to_unzip->text());
    Path_to_unzip->setText(openDialog(QString(), folder, DataSetVersionTag() + QStringLiteral("*.zip")));
}

void TConvert_data::Path_to_unzipKeyDown()
{
    Do_UnZipClick();
}

void TConvert_data::Do_UnZipClick()
{
    // An empty path, or one that does not name a .zip, opens the file dialog. The checks below
    // then judge whatever text is left in the edit.
    if (Path_to_unzip->text().isEmpty())
        Opn_for_UnZipClick();
    if (ArchiveFileName(Path_to_unzip->text()).isEmpty())
        Opn_for_UnZipClick();
    const QString path = Path_to_unzip->text();
    if (!QFileInfo(pathOnDisk(path)).isFile()) {
        error(QStringLiteral("Файл с именем: \"%1\" не найден.").arg(ArchiveFileName(path)));
        return;
    }
    // Archives of other versions are refused before the user is asked to replace anything.
    if (!ArchiveFileName(path).contains(DataSetVersionTag())) {
        error(QStringLiteral("Это архив другой версии программы.\nИзвлечение данных невозможно!"));
        return;
    }
    if (!askYes(kReplaceQuestion))
        return;
    const int restored = RestoreArchive(pathOnDisk(path), [this](int percent) { UnZip1Progress(percent); });
    result(QString::number(restored) + QStringLiteral(" файлов извлечено из архива."));
    // Only the folder is kept, so the next browse opens there.
    writeSetting(*AppIni, settings::UnzipPath, ArchiveFolder(path));
    close();
}

// --- clear -------------------------------------------------------------------------------

void TConvert_data::Cln_BookClick()
{
    // Clearing needs the Clean folder under the program folder, then the clean archive itself.
    // Either one missing stops the operation before the question.
    if (!QFileInfo(platform::programPath(QStringLiteral("Clean"))).isDir()) {
        error(QStringLiteral("Каталога с именем: \"%1\" не существует.")
                  .arg(QDir::toNativeSeparators(withFinalSeparator(platform::programFolder()) + QStringLiteral("Clean"))));
        return;
    }
    const QString clean = CleanArchivePath();
    if (!QFileInfo(clean).isFile()) {
        error(QStringLiteral("Файл с именем: \"%1\" не найден.").arg(lastPathPart(clean)));
        return;
    }
    if (!askYes(QStringLiteral("Данные будут полностью удалены из журнала путевых листов.\n"
                               "Продолжить выполнение операции?")))
        return;
    // Clearing the journal is a restore of the clean archive. Unlike restore, it shows no count
    // afterwards.
    RestoreArchive(clean, [this](int percent) { UnZip1Progress(percent); });
    close();
}

// --- import ------------------------------------------------------------------------------

void TConvert_data::btImport_dataClick()
{
    setProgress(0);
    // With the remembered name cleared, a cancelled dialog gives an empty path and the "not found"
    // message.
    m_openFileName.clear();
    const QString path = openDialog(QStringLiteral("Укажите файл архива данных программы Kelvoran версии Б_5б и старше"),
                                    m_openFolder, QStringLiteral("Б*.zip"));
    if (!QFileInfo(pathOnDisk(path)).isFile()) {
        error(path.isEmpty() ? QStringLiteral("Файл архива данных не найден.")
                             : QStringLiteral("Файл архива данных \n'%1' не найден.").arg(path));
        return;
    }
    // An empty tag means the file name is not an older version's archive.
    const QString olderTag = ImportTagOf(path);
    if (olderTag.isEmpty()) {
        error(QStringLiteral("   Указанный файл: '%1'\n"
                             "не является файлом архива программы Kelvoran (версии Б_5б и старше).\n"
                             "Импорт данных из этого файла невозможен.")
                  .arg(path));
        return;
    }
    // Cancel closes the dialog as well, which reloads the tables.
    if (!askYes(kReplaceQuestion + QLatin1Char('?'), true)) {
        close();
        return;
    }

    // Staged, checked and archived first: a failure leaves Base as it was.
    try {
        const ImportResult imported = ImportDataSet(pathOnDisk(path), olderTag, *AppIni,
                                                    [this](int percent) { UnZip1Progress(percent); });
        // The bar moves from 50 to 100 by the share of extracted files taken. For example, 10
        // extracted and 8 taken give 50 + 40 = 90.
        setProgress(int(std::nearbyint(50.0 + 50.0 * imported.taken / imported.extracted)));
    } catch (const platform::StorageError &e) {
        // Caught first, so a disk or archive folder failure shows its own message without the
        // format prefix.
        error(e.message()); // the disk or the archive folder, not the data
    } catch (const std::exception &e) {
        // An AppError's own message is preferred over what().
        const auto *app = dynamic_cast<const platform::AppError *>(&e);
        error(QStringLiteral("Неправильный формат импортируемых данных.\n")
              + (app ? app->message() : QString::fromUtf8(e.what())));
    }
    // Closes after success and after failure alike; either way FormClose reloads the tables.
    close();
}

} // namespace data
