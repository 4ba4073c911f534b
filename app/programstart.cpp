#include "app/programstart.h"

#include "data/archive.h"
#include "data/basereplace.h"
#include "data/convertbases.h"
#include "data/convertdata.h"
#include "data/dm.h"
#include "data/loadfile.h"
#include "data/settings.h"
#include "desk/about.h"
#include "desk/analiz.h"
#include "desk/askanaliz.h"
#include "desk/carpage.h"
#include "desk/findgaz.h"
#include "desk/remont_to.h"
#include "desk/severaldays.h"
#include "desk/sprav.h"
#include "desk/tip.h"
#include "desk/zurnal.h"
#include "fuel/findlists.h"
#include "fuel/questionnaire.h"
#include "platform/skin/hints.h"
#include "platform/skin/messageboxes.h"
#include "platform/skin/qttranslations.h"
#include "platform/skin/skindata.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/folderlock.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"
#include "platform/widgets/accessibility.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <cstdlib>

namespace app {

namespace {

// The waybill page opens the questionnaire, which shows the page again on its fuel sheet.
void connectQuestionnaire(TCarPage *page)
{
    page->setQuestionnaireHook([](const QString &carMake, const QString &waybillNumber) {
        fuel::F_1->CarMake = carMake;
        fuel::F_1->WaybillNumber = waybillNumber;
        fuel::F_1->show();
    });
    fuel::setQuestionnaireHost({.showPage =
                                    [page] {
                                        page->show();
                                        page->PageControl1->setCurrentWidget(page->Sheet_RasxTopl);
                                    },
                                .carRegistration = [page] { return page->Gos_N_Combo->text(); }});
}

// The service log picks its car from the reference books, which hand the chosen car back
// into the log's current row and show the log.
void connectServiceLog(TRemont_TO *log, TSprav *books)
{
    log->setCarPick([books] { books->pick(desk::ReferencePicker::PickServiceCar); });
    books->setPickReceiver(desk::ReferencePicker::PickServiceCar, [log](platform::Dataset &cars) {
        log->ReceiveCar(cars.fieldByName(QStringLiteral("Gos_N"))->asString());
        log->show();
    });
}

// A stored date written under another short date format still reads.
bool readStoredDate(const QString &text, QDate *date)
{
    if (platform::tryStrToDate(text, date))
        return true;
    for (const char *fmt : {"yyyy-MM-dd", "dd.MM.yyyy", "dd/MM/yyyy", "MM/dd/yyyy", "d.M.yy"}) {
        const QDate d = QDate::fromString(text.trimmed(), QLatin1String(fmt));
        if (d.isValid()) {
            *date = d;
            return true;
        }
    }
    return false;
}

} // namespace

void applyColourScheme(platform::IniFile &ini, const StartupHooks &hooks)
{
    const QString skin = data::readSetting(ini, data::settings::Skin);
    if (skin != data::settings::Skin.def && hooks.loadSkin)
        hooks.loadSkin(skin);
}

void sortJournal()
{
    if (!Zurnal)
        return;
    // The number column sorted descending through the grid's own index: the highest
    // number on top and current.
    platform::DataGrid *grid = Zurnal->Grid_Zurnal;
    grid->setSortMarker(0, true);
    grid->applySort();
}

bool checkAutoArchive(platform::IniFile &ini, const StartupHooks &hooks)
{
    const int period = data::readSetting(ini, data::settings::ArchivePeriod);
    const QString stored = data::readSetting(ini, data::settings::ArchiveDate);
    const QDate today = hooks.today();
    // The default date means "never archived".
    if (stored == data::settings::ArchiveDate.def) {
        data::writeSetting(ini, data::settings::ArchiveDate, platform::shortDateText(today));
        return false;
    }
    QDate last;
    bool due = true; // a date that does not read: archive now, which writes a good date
    if (readStoredDate(stored, &last))
        due = period < std::abs(last.daysTo(today));
    if (due && hooks.autoArchive)
        hooks.autoArchive();
    return due;
}

void applyHints(platform::IniFile &ini, const StartupHooks &hooks)
{
    const bool on = data::readSetting(ini, data::settings::Hints);
    if (hooks.setHints)
        hooks.setHints(on);
}

void runStartupSteps(const StartupHooks &hooks)
{
    platform::IniFile ini(platform::settingsFilePath());
    applyColourScheme(ini, hooks);
    data::DM->LoadAll();
    sortJournal();
    // A settings file that cannot be written (a read-only folder) is reported in the
    // general error box; the start goes on with the defaults.
    platform::runHandler([&] { checkAutoArchive(ini, hooks); });
    applyHints(ini, hooks);
}

Program::Program() = default;

Program::~Program()
{
    fuel::setQuestionnaireHost({});
}

void createWindows(Program &program)
{
    // The colour scheme's style sheet is set once, on the finished windows.
    platform::StyleSheetHold sheetHold;
    program.zurnal = std::make_unique<TZurnal>();
    QApplication::setWindowIcon(program.zurnal->windowIcon());
    if (program.zurnal->IsSecondCopy())
        return;
    program.dm = std::make_unique<data::TDM>();
    program.zurnal->AttachDataModule(program.dm.get());
    program.dm->bsSkinData1.apply();
    program.sprav = std::make_unique<TSprav>(program.dm.get());
    program.carPage = std::make_unique<TCarPage>(program.dm.get());
    program.carPage->setReferencePicker(program.sprav.get());
    program.f1 = std::make_unique<fuel::TF_1>();
    program.f2 = std::make_unique<fuel::TF_2>();
    program.f3 = std::make_unique<fuel::TF_3>();
    program.f4 = std::make_unique<fuel::TF_4>();
    program.oldDM = std::make_unique<data::TOldDM>();
    program.findZima = std::make_unique<fuel::TFind_Zima>();
    program.remontTO = std::make_unique<TRemont_TO>(program.dm.get());
    connectServiceLog(program.remontTO.get(), program.sprav.get());
    program.aboutBox = std::make_unique<TAboutBox>();
    program.convertData = std::make_unique<data::TConvert_data>();
    program.findGaz = std::make_unique<TFind_Gaz>(program.dm.get());
    program.findGorod = std::make_unique<fuel::TFind_Gorod>();
    program.frmAnaliz = std::make_unique<TfrmAnaliz>();
    program.frmAskAnaliz = std::make_unique<TfrmAskAnaliz>();
    program.severalDays = std::make_unique<TSeveralDays>(program.dm.get());
    program.severalDays->setReferencePicker(program.sprav.get());
    program.tipOfDay = std::make_unique<TTip_of_Day>(program.zurnal.get());
    connectQuestionnaire(program.carPage.get());
}

StartupHooks programHooks()
{
    StartupHooks hooks;
    hooks.loadSkin = [](const QString &path) {
        if (data::DM)
            data::DM->bsSkinData1.loadFromFile(path);
    };
    hooks.setHints = [](bool on) { platform::setHintsEnabled(on); };
    hooks.autoArchive = [] { data::AutoArchiveBase(); };
    hooks.tipOfDay = [] {
        if (Tip_of_Day)
            Tip_of_Day->exec();
    };
    return hooks;
}

namespace {

// One copy per program folder: when a running copy holds the folder's lock, or a copy on
// another computer, or the lock's name is taken by a folder of the user's, tells the user
// so. A lock that cannot be made is no refusal.
void refuseHeldFolder(const platform::FolderLock &lock, platform::FolderLock::Result result)
{
    const QString folder = QDir::toNativeSeparators(platform::programFolder());
    const QString lockFile = QDir::toNativeSeparators(lock.fileName());
    QString text;
    if (result == platform::FolderLock::Result::Obstructed) {
        text = QStringLiteral("Программа не может занять каталог\n%1:\nвместо файла блокировки\n%2\n"
                              "в нем находится папка с файлами.\n"
                              "Переименуйте или перенесите эту папку и запустите программу снова.")
                   .arg(folder, lockFile);
    } else if (lock.heldOnAnotherComputer()) {
        text = QStringLiteral("Программа уже запущена с данными каталога\n%1\nна компьютере %2 (процесс %3).\n"
                              "С одним каталогом может работать только одна копия программы.\n"
                              "Если на компьютере %2 программа уже не работает, удалите файл\n%4\n"
                              "и запустите программу снова.")
                   .arg(folder, lock.ownerHost())
                   .arg(lock.ownerPid())
                   .arg(lockFile);
    } else {
        QString owner;
        if (lock.ownerPid() > 0)
            owner = QStringLiteral("\n(процесс %1, компьютер %2)").arg(lock.ownerPid()).arg(lock.ownerHost());
        text = QStringLiteral("Программа уже запущена с данными каталога\n%1%2.\n"
                              "С одним каталогом может работать только одна копия программы.")
                   .arg(folder, owner);
    }
    data::DM->bsSkinMessage1.messageDlg(text, platform::kCaptionError.toString(), platform::MessageKind::Error,
                                        platform::MessageButtons::Ok);
}

// What the start did about an interrupted replacement of the tables.
void tellRecovery(const data::ReplaceRecovery &recovery)
{
    const bool failed = recovery.outcome == data::ReplaceRecovery::Outcome::Failed;
    data::DM->bsSkinMessage1.messageDlg(
        recovery.message, (failed ? platform::kCaptionError : platform::kCaptionWarning).toString(),
        failed ? platform::MessageKind::Error : platform::MessageKind::Information, platform::MessageButtons::Ok);
}

} // namespace

int RunProgram(const StartupHooks &hooks)
{
    // Held until the windows are gone and the tables written back.
    platform::FolderLock lock(platform::lockFilePath());
    // Taken before the windows are built: the tables of a folder no other copy can write
    // are read meanwhile.
    const platform::FolderLock::Result locked = lock.tryLock();
    const bool heldByOther = locked == platform::FolderLock::Result::HeldByOther
        || locked == platform::FolderLock::Result::Obstructed;
    // A replacement of the tables that a kill interrupted is undone before any is read.
    data::ReplaceRecovery recovery;
    if (!heldByOther)
        recovery = data::recoverInterruptedReplace();
    const bool undoFailed = recovery.outcome == data::ReplaceRecovery::Outcome::Failed;
    std::unique_ptr<data::TablesReadAhead> readAhead;
    if (!heldByOther && !undoFailed)
        readAhead = std::make_unique<data::TablesReadAhead>();
    Program program;
    createWindows(program);
    // A second copy has brought the running one to the front: it ends here, having
    // shown and written nothing.
    if (program.zurnal->IsSecondCopy())
        return 0;
    // Another copy, of another user, works on this folder: this one ends, having loaded
    // and written nothing. A folder where no lock can be made (read-only) still starts.
    if (heldByOther) {
        refuseHeldFolder(lock, locked);
        return 1;
    }
    if (!recovery.message.isEmpty())
        tellRecovery(recovery);
    // Tables half replaced are not shown; the next start tries again.
    if (undoFailed)
        return 1;
    program.zurnal->setTipOfDayHook(hooks.tipOfDay);
    runStartupSteps(hooks);
    readAhead.reset();
    // A table that did not load has asked to end: no window, no table written back.
    if (platform::terminationRequested())
        return 0;
    program.zurnal->show();
    return QApplication::exec();
}

int ProgramStart(int &argc, char **argv)
{
    platform::useRussianSystemLocale();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Путевой лист ф.3"));
    platform::useRussianLocale();
    platform::installQtTranslations();
    platform::installAccessibility();
    return RunProgram(programHooks());
}

} // namespace app
