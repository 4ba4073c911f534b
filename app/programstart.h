#pragma once

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

namespace platform {
class IniFile;
}

namespace app {

// The steps of the start-up that run between the creation of the windows and the
// message loop, on the settings and tables of the program folder.
struct StartupHooks {
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // The automatic archive, run when it is due.
    std::function<void()> autoArchive;
    // Applies a colour scheme path (any value of [Расцветка] "Skin" but "imetal").
    std::function<void(const QString &)> loadSkin;
    // Switches the pop-up hints.
    std::function<void(bool)> setHints;
};

// Step 4: the colour scheme.
void applyColourScheme(platform::IniFile &ini, const StartupHooks &hooks);
// Step 5: the 16 tables in their order; every failing one shows its own message.
void loadTables();
// Step 6: the journal, highest waybill number first.
void sortJournal();
// Step 7: the automatic archive when it is due; writes the first date on a first start.
// Returns true when the archive was due.
bool checkAutoArchive(platform::IniFile &ini, const StartupHooks &hooks);
// Step 8: the pop-up hints.
void applyHints(platform::IniFile &ini, const StartupHooks &hooks);

// Steps 3 to 8.
void runStartupSteps(const StartupHooks &hooks);

// The whole start-up of Kelvoran; returns the exit code.
int ProgramStart(int &argc, char **argv);

} // namespace app
