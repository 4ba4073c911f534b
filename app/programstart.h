#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

class TAboutBox;
class TCarPage;
class TFind_Gaz;
class TRemont_TO;
class TSeveralDays;
class TSprav;
class TTip_of_Day;
class TZurnal;
class TfrmAnaliz;
class TfrmAskAnaliz;

namespace data {
class TConvert_data;
class TDM;
class TOldDM;
} // namespace data

namespace fuel {
class TF_1;
class TF_2;
class TF_3;
class TF_4;
class TFind_Zima;
class TFind_Gorod;
} // namespace fuel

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
    // Shows the tip of the day, which the journal asks for at its first activation; none
    // shows nothing.
    std::function<void()> tipOfDay;
};

// The data module and the windows of the run. The windows are declared in their order of
// creation and destroyed in the reverse order, all before the data module they show.
struct Program {
    std::unique_ptr<data::TDM> dm;
    std::unique_ptr<TZurnal> zurnal;
    std::unique_ptr<TSprav> sprav;
    std::unique_ptr<TCarPage> carPage;
    std::unique_ptr<fuel::TF_1> f1;
    std::unique_ptr<fuel::TF_2> f2;
    std::unique_ptr<fuel::TF_3> f3;
    std::unique_ptr<fuel::TF_4> f4;
    std::unique_ptr<data::TOldDM> oldDM;
    std::unique_ptr<fuel::TFind_Zima> findZima;
    std::unique_ptr<TRemont_TO> remontTO;
    std::unique_ptr<TAboutBox> aboutBox;
    std::unique_ptr<data::TConvert_data> convertData;
    std::unique_ptr<TFind_Gaz> findGaz;
    std::unique_ptr<fuel::TFind_Gorod> findGorod;
    std::unique_ptr<TfrmAnaliz> frmAnaliz;
    std::unique_ptr<TfrmAskAnaliz> frmAskAnaliz;
    std::unique_ptr<TSeveralDays> severalDays;
    std::unique_ptr<TTip_of_Day> tipOfDay;

    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
};

// Step 2: the journal window first (its creation touches no table and checks for another
// running copy), then, unless this is a second copy, the data module with the built-in
// colour scheme applied once, the journal attached to it, and the other windows in their
// order: the reference books, the waybill page with the books as its picker, the
// questionnaire's four steps, the import's data module, the region lookup, the service log
// picking its car from the books, the about box, the maintenance window, the gas-kind
// dialog, the city lookup, the analysis window and its filter dialog, the batch issue
// picking from the books, and the tip of the day.
void createWindows(Program &program);

// Hooks of the real program: the colour scheme loaded into the data module (a file that
// does not read leaves the current scheme), the hints switched program-wide, the
// automatic archive of the data folder, the tip window shown modally.
StartupHooks programHooks();

// Step 4: the colour scheme.
void applyColourScheme(platform::IniFile &ini, const StartupHooks &hooks);
// Step 6: the journal, highest waybill number first, sorted through its grid.
void sortJournal();
// Step 7: the automatic archive when it is due; writes the first date on a first start.
// Returns true when the archive was due.
bool checkAutoArchive(platform::IniFile &ini, const StartupHooks &hooks);
// Step 8: the pop-up hints.
void applyHints(platform::IniFile &ini, const StartupHooks &hooks);

// Steps 3 to 8, on the windows of createWindows().
void runStartupSteps(const StartupHooks &hooks);

// Everything after the application object: the folder's lock, an interrupted replacement
// of the tables undone (and told once the windows exist), windows, start-up steps, and,
// unless the program was asked to end meanwhile (a second copy, a table that did not
// load), the journal shown and the message loop run. Returns the exit code: 1 when
// another copy holds the folder or the interrupted replacement could not be undone.
int RunProgram(const StartupHooks &hooks);

// The whole start-up of Kelvoran; returns the exit code.
int ProgramStart(int &argc, char **argv);

} // namespace app
