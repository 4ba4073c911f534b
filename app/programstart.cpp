#include "programstart.h"

#include "data/dm.h"
#include "data/loadfile.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"

#include <QApplication>
#include <QLocale>
#include <QMainWindow>

namespace app {

namespace {

const QString kNeverArchived = QStringLiteral("19.02.2008");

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
    const QString skin = ini.readString(QStringLiteral("Расцветка"), QStringLiteral("Skin"), QStringLiteral("imetal"));
    if (skin != QLatin1String("imetal") && hooks.loadSkin)
        hooks.loadSkin(skin);
}

void loadTables()
{
    for (const data::TableEntry &e : data::DM->loadOrder())
        data::LoadTableFile(e.table, e.fileName);
}

void sortJournal()
{
    platform::Dataset &t = data::DM->clPutevki;
    // The journal grid's own sort index, descending on the number.
    const QString name = QStringLiteral("Grid_Zurnal_Sort");
    if (t.indexDefPosition(name) >= 0)
        t.deleteIndex(name);
    if (!t.findField(QStringLiteral("N_Car_List")))
        return;
    t.addIndex(name, QStringLiteral("N_Car_List"), QStringLiteral("N_Car_List"));
    t.setIndexName(name);
    t.first();
}

bool checkAutoArchive(platform::IniFile &ini, const StartupHooks &hooks)
{
    const QString section = QStringLiteral("Архивация");
    const int period = ini.readInteger(section, QStringLiteral("Период архивации"), 10);
    const QString stored = ini.readString(section, QStringLiteral("Дата"), kNeverArchived);
    const QDate today = hooks.today();
    if (stored == kNeverArchived) {
        ini.writeString(section, QStringLiteral("Дата"), platform::shortDateText(today));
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
    const bool on = ini.readBool(QStringLiteral("ShowTip"), QStringLiteral("Подсказки в программе"), true);
    if (hooks.setHints)
        hooks.setHints(on);
}

void runStartupSteps(const StartupHooks &hooks)
{
    platform::IniFile ini(platform::settingsFilePath());
    applyColourScheme(ini, hooks);
    loadTables();
    sortJournal();
    checkAutoArchive(ini, hooks);
    applyHints(ini, hooks);
}

int ProgramStart(int &argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Путевой лист ф.3"));
    QApplication::setApplicationDisplayName(QStringLiteral("Путевой лист ф.3"));

    // The windows, in their order; the first is the main window.
    QMainWindow zurnal;
    zurnal.setWindowTitle(QStringLiteral("Журнал путевых листов"));
    zurnal.resize(1000, 650);
    data::TDM dm;

    StartupHooks hooks;
    hooks.autoArchive = [] {};
    runStartupSteps(hooks);

    if (platform::terminationRequested())
        return 0;
    zurnal.show();
    return application.exec();
}

} // namespace app
