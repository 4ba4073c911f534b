/*
 * Checks how the program starts, works and ends: building its windows, the separate startup steps
 * (journal order, the automatic archive, the colour scheme, hints), and whole runs of
 * app::RunProgram that end in fatal load errors, meet another running copy or a left-over lock,
 * undo an interrupted restore, cannot write settings, or show the tip of the day. Before each
 * fixture test, StartupTest writes every table of kFiles into a fresh temporary program folder,
 * the journal holding waybills 5, 12 and 7. ageFiles() followed by writtenFiles() tells which
 * tables a run wrote and checks that the others kept their bytes. InLoop puts checks inside
 * RunProgram's message loop, and the whole-run tests expect the globals such as Zurnal and
 * data::DM to be null again once the run returns.
 */
#include "tests/support/files.h"
#include "tests/support/tables.h"
#include "tests/support/killedchild.h"
#include "app/programstart.h"

#include "data/archive.h"
#include "data/convertdata.h"
#include "data/dm.h"
#include "data/settings.h"
#include "data/tableschema.h"
#include "desk/about.h"
#include "desk/carpage.h"
#include "desk/findgaz.h"
#include "desk/remont_to.h"
#include "desk/sprav.h"
#include "desk/tip.h"
#include "desk/zurnal.h"
#include "fuel/findlists.h"
#include "fuel/questionnaire.h"
#include "platform/dataset/tablefile.h"
#include "platform/skin/hints.h"
#include "platform/skin/skindata.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"
#include "platform/system/singleinstance.h"
#include "platform/system/terminate.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/fsuid.h>
#include <unistd.h>
#endif

namespace {

using fixtures::u;

using platform::MessageButton;
using platform::testing::ScriptedUi;

// The sixteen table files SetUp writes and ageFiles/writtenFiles walk; the restore test counts on
// there being 16 of them when it works out its kill step.
const QStringList kFiles{
    u("List_Cars.cds"),    u("Spravka_Cars.cds"), u("Spravka_Dispet4er.cds"), u("Firma_client.cds"),
    u("Spravka_Fuel.cds"), u("Spravka_Voditeli.cds"), u("Sprown_car.cds"),    u("Spravka_Map.cds"),
    u("Rez_Work_Car.cds"), u("Spravka_Time.cds"), u("LinkTable.cds"),         u("Naselenie.cds"),
    u("Zima.cds"),         u("Fuel_Benzin.cds"),  u("Fuel_Gaz.cds"),          u("Spravka_TO.cds"),
};

// Linear search by field name; a missing name records a non-fatal failure and returns 0, so the
// test can go on and report more mismatches.
int fieldIndex(const QList<platform::FieldDef> &fields, const char *name)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].name == QLatin1String(name))
            return int(i);
    ADD_FAILURE() << name;
    return 0;
}

// The waybill numbers of the dataset as intColumn returns them, compared with lists such as {12,
// 7, 5} to check both which rows are present and their order.
QList<int> numbers(const platform::Dataset &t)
{
    return fixtures::intColumn(t, "N_Car_List");
}

// A program folder with the shipped tables, the journal holding waybills 5, 12 and 7.
class StartupTest : public ::testing::Test {
protected:
    // Runs before each fixture test; the asserts end setup at once if the temporary folder or a
    // table schema is missing.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setProgramFolder(dir.path());
        // Fatal-start tests leave termination requested; clearing it here keeps that request from
        // ending this test's run early.
        platform::resetTerminationRequest();
        QDir(dir.path()).mkpath(QStringLiteral("Base"));
        for (const QString &file : kFiles) {
            platform::TablePacket p;
            p.fields = data::schemaFields(file);
            // An empty field list means schemaFields knows no such table, so a name in kFiles that
            // has drifted out of step fails here.
            ASSERT_FALSE(p.fields.isEmpty()) << file.toStdString();
            if (file == QLatin1String("List_Cars.cds")) {
                // Same search as fieldIndex, but it returns size_t for indexing a Row.
                const auto at = [&](const char *name) {
                    for (qsizetype i = 0; i < p.fields.size(); ++i)
                        if (p.fields[i].name == QLatin1String(name))
                            return size_t(i);
                    ADD_FAILURE() << name;
                    return size_t(0);
                };
                // Keys 1, 2, 3 follow file order while the numbers 5, 12, 7 are unsorted, so a
                // journal that shows 12, 7, 5 has been sorted by number and not left in file
                // order.
                int key = 1;
                for (const int number : {5, 12, 7}) {
                    platform::Row row(size_t(p.fields.size()));
                    row[at("Poradk_N")] = key++;
                    row[at("N_Car_List")] = number;
                    // The day follows the number: waybill 12 is dated 12 March 2008, waybill 5 is
                    // dated 5 March.
                    row[at("Date_Car_List")] = QDate(2008, 3, number);
                    p.rows.push_back(row);
                }
            }
            platform::writeTableFile(base(file), p);
        }
    }
    // Undoes the global settings tests change so the next test starts clean.
    void TearDown() override
    {
        // The settings test may leave the folder read-only, and entries in a read-only folder
        // cannot be deleted, so QTemporaryDir could not clean it up.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::setProgramFileName(QString());
        platform::setHintsEnabled(true);
        platform::setProgramFolder(QString());
        platform::resetTerminationRequest();
    }

    QString base(const QString &file) const { return dir.filePath(QStringLiteral("Base/") + file); }
    // Opens the settings file at platform::settingsFilePath(), whose location follows the program
    // folder set in SetUp.
    platform::IniFile ini() const { return platform::IniFile(platform::settingsFilePath()); }

    // Back-dates every table to kOld and remembers its bytes; a file that cannot be opened, such
    // as one a test removed, is skipped and gets no entry.
    void ageFiles()
    {
        for (const QString &f : kFiles) {
            QFile file(base(f));
            if (!file.open(QIODevice::ReadWrite))
                continue;
            file.setFileTime(kOld, QFileDevice::FileModificationTime);
            // Bytes are read after the time is set, from the start of the file, so m_bytes holds
            // exactly what writtenFiles will compare against.
            m_bytes[f] = file.readAll();
        }
    }
    // Files written since ageFiles(); the others must keep their bytes.
    QStringList writtenFiles() const
    {
        // A table newer than kOld counts as written by the run; an older one must still hold its
        // recorded bytes. Missing files count as neither.
        QStringList out;
        for (const QString &f : kFiles) {
            QFile file(base(f));
            if (!file.exists())
                continue;
            if (QFileInfo(file).lastModified() > kOld) {
                out << f;
            } else if (file.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(file.readAll(), m_bytes.value(f)) << f.toStdString();
            }
        }
        return out;
    }

    // The whole start on tables that do not load: one fatal message per table, in load
    // order, then the program ends having shown and written nothing.
    void expectFatalStart(const QStringList &files);

    // Any write during a run stamps the file with the current time, which is always later than
    // this date.
    const QDateTime kOld{QDate(2001, 1, 1), QTime(12, 0)};
    QTemporaryDir dir;

private:
    // Table name to its bytes at the last ageFiles(); a table never aged maps to an empty array.
    QHash<QString, QByteArray> m_bytes;
};

// Runs `body` once the message loop runs; ends the loop with 99 should the body not end it.
class InLoop {
public:
    // The zero-delay timer only fires once an event loop handles timers, which here means inside
    // RunProgram. The 20-second watchdog exits with 99, so a body that never ends the loop makes
    // the run's exit code fail instead of hanging the test. Both timers are members and stop when
    // InLoop is destroyed.
    explicit InLoop(std::function<void()> body)
    {
        m_body.setSingleShot(true);
        QObject::connect(&m_body, &QTimer::timeout, std::move(body));
        m_body.start(0);
        m_watchdog.setSingleShot(true);
        // 99 differs from RunProgram's 0 and 1 and from the 98 the fatal-start checks use, so the
        // exit code shows the watchdog fired.
        QObject::connect(&m_watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        m_watchdog.start(20000);
    }

private:
    QTimer m_body;
    QTimer m_watchdog;
};

// --- the steps ------------------------------------------------------------------------

TEST_F(StartupTest, TheJournalOpensWithTheHighestNumberOnTopAndTheDescendingMarker)
{
    // Builds the windows without running the program; the checks that follow show that the globals
    // point at the very objects Program owns.
    app::Program program;
    app::createWindows(program);
    ASSERT_TRUE(program.zurnal && program.dm);
    EXPECT_EQ(Zurnal, program.zurnal.get());
    EXPECT_EQ(data::DM, program.dm.get());
    EXPECT_EQ(Sprav, program.sprav.get());
    EXPECT_EQ(Find_Gaz, program.findGaz.get());

    app::StartupHooks hooks;
    // Default hooks run the startup steps on their own, outside any message loop.
    app::runStartupSteps(hooks);
    EXPECT_FALSE(platform::terminationRequested());
    const platform::Dataset &journal = program.dm->clPutevki;
    // The file held 5, 12, 7; the journal shows them from the highest number down, and its current
    // record is 12, the first row.
    EXPECT_EQ(numbers(journal), QList<int>({12, 7, 5}));
    EXPECT_EQ(journal.fieldByName(u("N_Car_List"))->asInteger(), 12); // current
    platform::DataGrid *grid = program.zurnal->Grid_Zurnal;
    // One sort marker on column 0, and the dataset's index is the one the grid reports, so marker
    // and data order agree.
    EXPECT_EQ(grid->sortMarkers(), QList<platform::SortMarker>({{0, true}}));
    EXPECT_EQ(journal.indexName(), grid->sortIndexName());
    // Loading the reference tables must not mark them as changed, or closing would count as an
    // edit.
    EXPECT_FALSE(program.dm->ChangedSinceFile(&program.dm->clFirma_own)); // loading is no change
}

TEST_F(StartupTest, TheQuestionnaireAndItsLookupsAreCreatedOnceAndHidden)
{
    // Each lookup and questionnaire window must exist once: the global pointer equals the one
    // Program owns, it carries its title and it starts hidden.
    app::Program program;
    app::createWindows(program);
    const QList<std::pair<QWidget *, const char *>> windows{
        {fuel::F_1, "Оценка инфраструктуры."},
        {fuel::F_2, "Оценка качества дорог."},
        {fuel::F_3, "Оценка общих условий."},
        {fuel::F_4, "Оценка условий эксплуатации"},
        {fuel::Find_Zima, "Поиск наименования региона России"},
        {fuel::Find_Gorod, "Поиск названия города"},
    };
    const QList<QWidget *> owned{program.f1.get(), program.f2.get(), program.f3.get(),
                                 program.f4.get(), program.findZima.get(), program.findGorod.get()};
    // windows and owned are parallel lists in the same order, so index i pairs a global with its
    // owner.
    for (qsizetype i = 0; i < windows.size(); ++i) {
        ASSERT_NE(windows[i].first, nullptr) << windows[i].second;
        EXPECT_EQ(windows[i].first, owned[i]);
        EXPECT_EQ(windows[i].first->windowTitle(), u(windows[i].second));
        EXPECT_FALSE(windows[i].first->isVisible());
    }
}

// The service log picks its car from the reference books, which write the car into the
// log's current row.
TEST_F(StartupTest, TheServiceLogPicksItsCarFromTheReferenceBooks)
{
    app::Program program;
    app::createWindows(program);
    // The startup steps open the tables before rows are added to them.
    app::runStartupSteps(app::StartupHooks());
    data::TDM &dm = *program.dm;
    for (const char *car : {"А123ВС", "В777ОР"}) {
        dm.clCars.append();
        dm.clCars.fieldByName(u("Poradk_N"))->setAsInteger(dm.clCars.totalRecordCount());
        dm.clCars.fieldByName(u("Gos_N"))->setAsString(u(car));
        dm.clCars.post();
    }
    // A single service row gives the log a current row for the picked car to be written into.
    dm.clTO.append();
    dm.clTO.fieldByName(u("Poradk_N"))->setAsInteger(1);
    dm.clTO.post();
    program.remontTO->show();

    QList<int> modes;
    // Runs when a modal dialog opens: it must be Sprav, its pick mode is recorded, the cars'
    // current row is moved to В777ОР, and the form is closed as a user would close it.
    platform::testing::ModalDriverScope driver([&](QDialog &d) {
        ASSERT_EQ(&d, Sprav);
        modes << Sprav->PickMode();
        ASSERT_TRUE(dm.clCars.locate(u("Gos_N"), u("В777ОР")));
        Sprav->btCloseForm->click();
    });
    // Emitted as the grid's edit button would emit it, with argument 2, which opens Sprav modally.
    emit program.remontTO->grRemont->editButtonClicked(2);
    // Exactly one modal opening, in pick mode 2.
    EXPECT_EQ(modes, QList<int>{2});
    EXPECT_EQ(dm.clTO.fieldByName(u("Gos_N"))->asString(), u("В777ОР"));
    // Browse state means the picked car was posted, not left pending in an edit.
    EXPECT_EQ(dm.clTO.state(), platform::DatasetState::Browse);
    EXPECT_TRUE(program.remontTO->isVisible());
    // The pick mode is cleared once the form closes, so a later plain opening of the reference
    // books does not pick.
    EXPECT_EQ(Sprav->PickMode(), 0);
}

// Today is 2008-03-20. With no period stored, 10 days either way is not due and 11 days is, so the
// archive is due once the distance in days, past or future, exceeds the period. A stored period of
// 20 moves the edge to 21.
TEST(StartupSteps, AutomaticArchiveIsDueAfterMoreThanThePeriodEitherWay)
{
    QTemporaryDir dir;
    const QDate today(2008, 3, 20);
    struct Case {
        const char *name;
        std::optional<int> daysAgo; // none: the key is absent
        std::optional<int> period;
        bool archive;
    };
    const Case cases[] = {
        {"first start", std::nullopt, std::nullopt, false},
        {"p days ago", 10, std::nullopt, false},
        {"p + 1 days ago", 11, std::nullopt, true},
        {"p days ahead", -10, std::nullopt, false},
        {"more than p days ahead", -11, std::nullopt, true},
        {"period 20, 20 days ago", 20, 20, false},
        {"period 20, 21 days ago", 21, 20, true},
        {"today", 0, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed at the start of each case, so no case sees the keys of the one
        // before it.
        platform::IniFile ini(dir.filePath(QStringLiteral("Kelvoran.INI")));
        QFile::remove(ini.fileName());
        const QString section = u("Архивация");
        if (c.daysAgo)
            ini.writeString(section, u("Дата"), platform::shortDateText(today.addDays(-*c.daysAgo)));
        if (c.period)
            ini.writeInteger(section, u("Период архивации"), *c.period);
        int archives = 0;
        app::StartupHooks hooks;
        hooks.today = [&] { return today; };
        // Counts calls, so each case also checks that the archive runs once when due and never
        // otherwise.
        hooks.autoArchive = [&] { ++archives; };
        EXPECT_EQ(app::checkAutoArchive(ini, hooks), c.archive);
        EXPECT_EQ(archives, c.archive ? 1 : 0);
        if (!c.daysAgo) { // a first start stores today's date
            // A first start stores today in short date form, 20.03.2008, as the point to count
            // from.
            EXPECT_EQ(ini.readString(section, u("Дата"), QString()), "20.03.2008");
        }
    }

    // A date that does not read: archived, the setting kept.
    platform::IniFile ini(dir.filePath(QStringLiteral("Kelvoran.INI")));
    // A date that cannot be parsed counts as due, and the stored text is not replaced.
    ini.writeString(u("Архивация"), u("Дата"), u("вчера"));
    app::StartupHooks hooks;
    hooks.today = [&] { return today; };
    EXPECT_TRUE(app::checkAutoArchive(ini, hooks));
    EXPECT_EQ(ini.readString(u("Архивация"), u("Дата"), QString()), "вчера");
}

TEST_F(StartupTest, TheDueAutomaticArchiveSavesTheTablesSilently)
{
    // programHooks uses the real date, so the stored date is set 11 days back from today, one more
    // than the period that applies when none is stored.
    const QDate today = QDate::currentDate();
    ini().writeString(u("Архивация"), u("Дата"), platform::shortDateText(today.addDays(-11)));
    const QString zipPath = data::defaultArchiveFolder() + data::ArchiveName(today);
    // Removed first, so an existing zip afterwards can only come from this run.
    QFile::remove(zipPath);
    {
        app::Program program;
        app::createWindows(program);
        // The program object is destroyed before the files and the settings are checked.
        app::runStartupSteps(app::programHooks());
    }
    ASSERT_TRUE(QFileInfo::exists(zipPath));
    // The stored date moves to today, so the next count starts from this archive.
    EXPECT_EQ(ini().readString(u("Архивация"), u("Дата"), QString()), platform::shortDateText(today));
    EXPECT_EQ(ini().readString(u("Arxiv_Path"), u("Path_to_zip"), QString()), data::defaultArchiveFolder());
}

// Both the archive button and the import menu open the maintenance window, on pages 0 and 3. The
// journal is hidden while that window is up, and the journal's filter still holds after the reload
// that follows.
TEST_F(StartupTest, TheJournalOpensTheMaintenanceWindowAndKeepsItsFilterAfterTheReload)
{
    QList<int> pages;
    bool journalHidden = true;
    // Leaves the maintenance window once its modal loop runs.
    const auto leaveWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            ASSERT_NE(data::Convert_data, nullptr);
            EXPECT_TRUE(data::Convert_data->isVisible());
            // Stays true only if the journal was hidden every time the maintenance window was up.
            journalHidden = journalHidden && !Zurnal->isVisible();
            pages << data::Convert_data->bsSkinPageControl1->currentIndex();
            data::Convert_data->btExit->click();
        });
    };
    InLoop inLoop([&] {
        // A filter of >=7 on column 0 leaves waybills 12 and 7 out of 12, 7, 5.
        Zurnal->Grid_Zurnal->setFilterExpression(0, u(">=7"));
        ASSERT_TRUE(Zurnal->Grid_Zurnal->applyFilter());
        EXPECT_EQ(numbers(data::DM->clPutevki), QList<int>({12, 7}));
        leaveWhenShown();
        Zurnal->btArxiv->click();
        EXPECT_TRUE(Zurnal->isVisible());
        // The tables are reloaded after the maintenance window closes, yet the filter still
        // removes 5.
        EXPECT_EQ(numbers(data::DM->clPutevki), QList<int>({12, 7}));
        leaveWhenShown();
        Zurnal->mnuImport->trigger();
        // Closing the journal ends the message loop, so RunProgram returns 0.
        Zurnal->close();
    });
    EXPECT_EQ(app::RunProgram(app::StartupHooks()), 0);
    EXPECT_EQ(pages, QList<int>({0, 3}));
    EXPECT_TRUE(journalHidden);
}

TEST(StartupSteps, ColourSchemeAndHintsFromTheSettings)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(QStringLiteral("Kelvoran.INI")));
    QStringList loaded;
    std::optional<bool> hints;
    app::StartupHooks hooks;
    hooks.loadSkin = [&](const QString &path) { loaded << path; };
    hooks.setHints = [&](bool on) { hints = on; };

    // No Skin key and the lower-case name imetal both keep the built-in scheme, so loadSkin is not
    // called.
    app::applyColourScheme(ini, hooks); // absent: the built-in scheme
    ini.writeString(u("Расцветка"), u("Skin"), u("imetal"));
    app::applyColourScheme(ini, hooks);
    EXPECT_TRUE(loaded.isEmpty());
    // The upper-case IMETAL is not taken for the built-in scheme and is passed on as given, like a
    // skin file path with backslashes.
    for (const char *path : {"IMETAL", "Skins\\Steel\\skin.ini"}) {
        ini.writeString(u("Расцветка"), u("Skin"), u(path));
        app::applyColourScheme(ini, hooks);
    }
    EXPECT_EQ(loaded, (QStringList{u("IMETAL"), u("Skins\\Steel\\skin.ini")}));

    app::applyHints(ini, hooks);
    // With no key present, hints are switched on.
    EXPECT_EQ(hints, true); // absent: on
    ini.writeBool(u("ShowTip"), u("Подсказки в программе"), false);
    app::applyHints(ini, hooks);
    EXPECT_EQ(hints, false);
}

// --- the whole start --------------------------------------------------------------------

void StartupTest::expectFatalStart(const QStringList &files)
{
    // Back-dates the tables first, so any write during the failed start shows up in writtenFiles.
    ageFiles();
    ScriptedUi ui;
    // One OK press is queued per expected fatal message; ui.texts() then checks that exactly that
    // many appeared.
    for (qsizetype i = 0; i < files.size(); ++i)
        ui.press(MessageButton::Ok);
    {
        // Had the message loop run, the program would exit with 98, so the expected 0 shows the
        // start ended before the loop.
        InLoop inLoop([] { QCoreApplication::exit(98); }); // had the loop run
        EXPECT_EQ(app::RunProgram(app::programHooks()), 0);
    }
    // Each message begins with this head, then the table's native path and a carriage return, in
    // the order the tables load.
    const QString head = u("Ошибка при загрузке файла базы данных:\r");
    ASSERT_EQ(ui.texts().size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_TRUE(ui.texts()[i].startsWith(head + QDir::toNativeSeparators(base(files[i])) + u("\r"))) << i;
    EXPECT_TRUE(platform::terminationRequested());
    EXPECT_TRUE(writtenFiles().isEmpty());
    // The windows and the data module are gone after the failed start.
    EXPECT_EQ(Zurnal, nullptr);
    EXPECT_EQ(data::DM, nullptr);
}

TEST_F(StartupTest, TwoMissingTablesGiveTwoFatalMessagesAndTheProgramEndsWritingNoTable)
{
    // Two tables removed give two messages, Spravka_Dispet4er before Zima.
    ASSERT_TRUE(QFile::remove(base(u("Spravka_Dispet4er.cds"))));
    ASSERT_TRUE(QFile::remove(base(u("Zima.cds"))));
    expectFatalStart({u("Spravka_Dispet4er.cds"), u("Zima.cds")});
}

// The tables are read while the windows are built: a damaged journal and legs without a
// field they must have give their fatal messages all the same.
TEST_F(StartupTest, ADamagedTableAndLegsWithoutTheirFieldsGiveFatalMessagesAndTheProgramEnds)
{
    // Keeping only the first half of the journal's bytes leaves a file that does not load.
    QFile journal(base(u("List_Cars.cds")));
    ASSERT_TRUE(journal.open(QIODevice::ReadWrite));
    const QByteArray bytes = journal.readAll();
    journal.resize(0);
    journal.write(bytes.left(bytes.size() / 2));
    journal.close();
    // A legs table with no rows and without Rasstoyanie; its load fails on the missing field, not
    // on its data.
    QList<platform::FieldDef> legs = data::schemaFields(u("Rez_Work_Car.cds"));
    legs.removeIf([](const platform::FieldDef &f) { return f.name == QLatin1String("Rasstoyanie"); });
    platform::writeTableFile(base(u("Rez_Work_Car.cds")), platform::TablePacket{legs, {}});
    expectFatalStart({u("List_Cars.cds"), u("Rez_Work_Car.cds")});
}

TEST_F(StartupTest, ANormalStartShowsTheJournalInItsSchemeAndClosingWritesTheTables)
{
    // A skin file with window, button, highlight, edit and title colours, referenced from the
    // settings with a backslash path.
    QDir(dir.path()).mkpath(QStringLiteral("Skins/Steel"));
    {
        QFile f(dir.filePath(QStringLiteral("Skins/Steel/skin.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Skin]\nName=Steel\n[Window]\nColor=#d3dbe4\nText=#1a2633\n[Button]\nFace=#bccad8\nText=#142030\n"
                "[Highlight]\nColor=#3f6e9e\nText=#ffffff\n[Edit]\nBase=#f2f6fa\nAlternateBase=#e2eaf2\n"
                "[Title]\nColor=#2f4a66\nText=#eef4fa\n");
    }
    ini().writeString(u("Расцветка"), u("Skin"), u("Skins\\Steel\\skin.ini"));
    // Back-dated after the settings write, so only the run's own writes count.
    ageFiles();

    bool checked = false;
    int tips = 0;
    app::StartupHooks hooks = app::programHooks();
    hooks.tipOfDay = [&] { ++tips; };
    InLoop inLoop([&] {
        ASSERT_NE(Zurnal, nullptr);
        EXPECT_TRUE(Zurnal->isVisible());
        EXPECT_EQ(numbers(data::DM->clPutevki), QList<int>({12, 7, 5}));
        EXPECT_EQ(data::DM->bsSkinData1.name(), "Steel");
        // The scheme's style sheet too, though the windows were built before it was set.
        EXPECT_EQ(qApp->styleSheet(), platform::SkinData::styleSheetOf(data::DM->bsSkinData1.colors()));
        // A window's own style rules still hold under it: the page's overflow warning.
        ASSERT_NE(CarPage, nullptr);
        // Polishing first applies the style sheet, so the label's own red bold rule can be checked
        // under the scheme.
        CarPage->ErrPereliv->ensurePolished();
        EXPECT_EQ(CarPage->ErrPereliv->palette().color(QPalette::WindowText), QColor(u("#c00000")));
        EXPECT_TRUE(CarPage->ErrPereliv->font().bold());
        // The grid and its viewport both take the scheme's window colour #d3dbe4 as their base.
        for (const QWidget *w : {static_cast<QWidget *>(Zurnal->Grid_Zurnal), Zurnal->Grid_Zurnal->viewport()})
            EXPECT_EQ(w->palette().color(QPalette::Base), QColor(u("#d3dbe4")));
        EXPECT_TRUE(platform::hintsEnabled());
        // Lets activation events arrive; the tip hook is called at the first activation.
        QApplication::processEvents();
        EXPECT_TRUE(Zurnal->isActiveWindow());
        EXPECT_EQ(tips, 1); // shown at the first activation
        checked = true;
        Zurnal->close();
    });
    EXPECT_EQ(app::RunProgram(hooks), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(tips, 1);

    // Twelve tables are written on close. Sprown_car, Naselenie, Zima and Spravka_Time are not,
    // and writtenFiles checks that those four kept their bytes.
    QStringList got = writtenFiles();
    got.sort();
    QStringList twelve{u("List_Cars.cds"),    u("Spravka_Cars.cds"), u("Spravka_Dispet4er.cds"), u("Firma_client.cds"),
                       u("Spravka_Fuel.cds"), u("Spravka_Voditeli.cds"), u("Spravka_Map.cds"),  u("Rez_Work_Car.cds"),
                       u("LinkTable.cds"),    u("Fuel_Benzin.cds"),  u("Fuel_Gaz.cds"),          u("Spravka_TO.cds")};
    twelve.sort();
    EXPECT_EQ(got, twelve);
    // The first start stored the date of the next archive's count.
    EXPECT_TRUE(ini().valueExists(u("Архивация"), u("Дата")));
    EXPECT_EQ(Zurnal, nullptr);
    EXPECT_EQ(AppIni, nullptr);
    EXPECT_EQ(data::DM, nullptr);
    // The scheme applied by the run is global to the application; applying a default SkinData puts
    // the built-in colours back.
    platform::SkinData().apply(); // the built-in colours again for the next tests
}

TEST_F(StartupTest, ASecondCopyEndsAtOnceShowingAndWritingNothing)
{
    // This process claims the single-instance name first. main gave the application the same name,
    // so RunProgram sees a running copy.
    platform::SingleInstance running(u("Путевой лист ф.3"));
    ASSERT_TRUE(running.tryBecomePrimary());
    int activations = 0;
    running.setActivationHandler([&] { ++activations; });
    ageFiles();

    {
        InLoop inLoop([] { QCoreApplication::exit(98); }); // had the loop run
        EXPECT_EQ(app::RunProgram(app::programHooks()), 0);
    }
    EXPECT_TRUE(platform::terminationRequested());
    EXPECT_TRUE(writtenFiles().isEmpty());
    // Not even the settings file with its first date is written.
    EXPECT_FALSE(QFileInfo::exists(platform::settingsFilePath())); // not even the first date

    // The second copy's request reaches the running instance through the event loop; wait up to 5
    // seconds for exactly one activation.
    QElapsedTimer wait;
    wait.start();
    while (activations == 0 && wait.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(activations, 1);
}

// --- an interrupted replacement of the tables ---------------------------------------------

using fixtures::bytesOf;

// A restore killed when the journal of the archive is in and the legs are not: the start
// puts the tables back before any is read and says so once.
TEST_F(StartupTest, ARestoreKilledHalfwayIsUndoneBeforeTheTablesAreReadAndToldOnce)
{
    // The archive's tables are all empty except the journal, which holds waybills 1 and 2, so a
    // restored journal differs from the fixture's 5, 12, 7.
    QTemporaryDir content;
    for (const QString &file : kFiles) {
        platform::TablePacket p{data::schemaFields(file), {}};
        if (file == u("List_Cars.cds")) {
            // Stops at the last field when the name is not found, instead of reporting a failure.
            const auto at = [&](const char *name) {
                qsizetype i = 0;
                while (i < p.fields.size() - 1 && p.fields[i].name != QLatin1String(name))
                    ++i;
                return size_t(i);
            };
            for (const int number : {1, 2}) {
                platform::Row row(size_t(p.fields.size()));
                row[at("Poradk_N")] = number;
                row[at("N_Car_List")] = number;
                p.rows.push_back(row);
            }
        }
        platform::writeTableFile(content.filePath(file), p);
    }
    const QString zip = dir.filePath(u("Б_6.2_01.02.2010.zip"));
    platform::zipFolder(content.path(), zip);
    // The journal's bytes before the restore, to show below that the killed restore had replaced
    // it.
    const QByteArray journal = bytesOf(base(u("List_Cars.cds")));
    // The plan, 16 tables set aside, then the new tables in order of name up to the
    // journal, the 5th: killed there.
    ASSERT_EQ(fixtures::runKilledAtReplaceStep(1 + 16 + 5, [&] { data::RestoreArchive(zip); }),
              fixtures::ChildEnd::Killed);
    ASSERT_NE(bytesOf(base(u("List_Cars.cds"))), journal);

    app::StartupHooks hooks = app::programHooks();
    hooks.tipOfDay = nullptr;
    // The first start finds the interrupted restore, puts back 12, 7, 5 and reports it once; the
    // second finds nothing to undo and shows no message.
    for (const int start : {1, 2}) {
        SCOPED_TRACE(start);
        ScriptedUi ui;
        if (start == 1)
            ui.press(MessageButton::Ok);
        bool checked = false;
        InLoop inLoop([&] {
            ASSERT_NE(Zurnal, nullptr);
            EXPECT_EQ(numbers(data::DM->clPutevki), QList<int>({12, 7, 5}));
            checked = true;
            Zurnal->close();
        });
        EXPECT_EQ(app::RunProgram(hooks), 0);
        EXPECT_TRUE(checked);
        ASSERT_EQ(ui.count(), start == 1 ? 1 : 0);
        if (start == 1) {
            EXPECT_EQ(ui.last().source, platform::MessageSource::Skinned);
            EXPECT_EQ(ui.last().caption, u("ВНИМАНИЕ!"));
            EXPECT_EQ(ui.last().text, u("Восстановление данных было прервано; данные восстановлены в прежнем виде."));
        }
        // Nothing is left in Tmp after either start.
        EXPECT_TRUE(QDir(dir.filePath(u("Tmp"))).isEmpty());
    }
}

// Tables that cannot be put back are not shown: the start says why and ends.
TEST_F(StartupTest, AnInterruptedReplacementThatCannotBeUndoneEndsTheStart)
{
    ageFiles();
    // A folder sits where the set-aside Zima.cds should be, so the table cannot be put back.
    QDir(dir.path()).mkpath(u("Tmp/replaced-cccccc/Zima.cds/x")); // a folder where a table must go
    QFile plan(dir.filePath(u("Tmp/replace.plan")));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    // A plan that names the restore, its aside folder and the one replaced table.
    plan.write("Kelvoran replace plan\nkind restore\naside replaced-cccccc\nreplaced Zima.cds\nend\n");
    plan.close();

    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    // The start ends with 1 after a single error message, writes no table and leaves the plan file
    // in place.
    EXPECT_EQ(app::RunProgram(app::programHooks()), 1);
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().caption, u("ОШИБКА!"));
    EXPECT_TRUE(ui.last().text.startsWith(u("Восстановление данных было прервано, и восстановить данные не удалось")));
    EXPECT_TRUE(writtenFiles().isEmpty());
    EXPECT_EQ(Zurnal, nullptr);
    EXPECT_TRUE(plan.exists());
}

// --- a settings file that cannot be written, one copy per folder -------------------------

#ifdef Q_OS_UNIX
// While it lives, files are opened with the rights of an unprivileged user, also when the
// tests run as root (whom no folder refuses).
class UnprivilegedFiles {
public:
    // setfsuid and setfsgid change only the ids used for file access checks, not the process's
    // identity. Without root the permission checks already apply, so nothing is changed.
    UnprivilegedFiles()
    {
        if (::geteuid() != 0)
            return;
        m_active = true;
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    // Gives the file ids back to root only if the constructor changed them.
    ~UnprivilegedFiles()
    {
        if (!m_active)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    // Copying is disabled so the ids are given back only once.
    UnprivilegedFiles(const UnprivilegedFiles &) = delete;
    UnprivilegedFiles &operator=(const UnprivilegedFiles &) = delete;

private:
    bool m_active = false;
};

// Covers a read-only program folder and a folder standing where the settings file goes. Both give
// one AppError message naming the settings path, the journal opens with default settings, and no
// settings file or lock is left at the end.
TEST_F(StartupTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheJournalOpensWithTheDefaults)
{
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QFileDevice::Permissions writable = readOnly | QFile::WriteOwner;
    struct Case {
        const char *name;
        bool folderReadOnly; // else the settings file is a folder
    };
    for (const Case c : {Case{"read-only program folder", true}, Case{"settings file a folder", false}}) {
        SCOPED_TRACE(c.name);
        // The folder is made writable first, so the previous case's leftovers can be removed and
        // this case set up.
        QFile::setPermissions(dir.path(), writable);
        // rmdir only removes an empty folder, here the one the second case creates at the settings
        // path.
        QDir(dir.path()).rmdir(QFileInfo(platform::settingsFilePath()).fileName());
        if (!c.folderReadOnly) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QFileInfo(platform::settingsFilePath()).fileName()));
        }
        QFile::setPermissions(dir.path(), c.folderReadOnly ? readOnly : writable);

        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        std::optional<UnprivilegedFiles> unprivileged;
        if (c.folderReadOnly)
            unprivileged.emplace();
        bool opened = false;
        app::StartupHooks hooks = app::programHooks();
        hooks.tipOfDay = nullptr;
        InLoop inLoop([&] {
            ASSERT_NE(Zurnal, nullptr);
            EXPECT_TRUE(Zurnal->isVisible());
            EXPECT_EQ(numbers(data::DM->clPutevki), QList<int>({12, 7, 5}));
            EXPECT_TRUE(platform::hintsEnabled()); // the default
            // Without a lock where none can be made, with it where it can.
            EXPECT_EQ(QFileInfo::exists(platform::lockFilePath()), !c.folderReadOnly);
            opened = true;
            // The unprivileged ids end before the journal closes, so the tables can be written
            // back when the program ends.
            unprivileged.reset(); // the tables are written back as before
            Zurnal->close();
        });
        EXPECT_EQ(app::RunProgram(hooks), 0);
        // Also ends the ids if the loop body never ran; resetting an empty optional does nothing.
        unprivileged.reset();
        EXPECT_TRUE(opened);
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().source, platform::MessageSource::AppError);
        EXPECT_TRUE(ui.last().text.startsWith(u("Не удалось записать файл настроек ")
                                              + QDir::toNativeSeparators(platform::settingsFilePath())))
            << ui.last().text.toStdString();
        EXPECT_FALSE(QFileInfo(platform::settingsFilePath()).isFile());
        EXPECT_FALSE(QFileInfo::exists(platform::lockFilePath()));
    }
}

// Starts the real program in the test's program folder under a home of its own and
// waits until it holds the folder's lock and has stored its first date. Returns its
// process id, 0 on failure.
qint64 startFirstCopy(QProcess &process, const QString &folder, const QString &home)
{
    // The program's folder is the folder of its file, so the built program is hard-linked into the
    // test folder, or copied when linking fails.
    const QString program = QDir(folder).filePath(u("Kelvoran"));
    // The program's folder is the folder of its file: a link, or else a copy, in the test's.
    if (::link(QFile::encodeName(u(KELVORAN_PROGRAM)).constData(), QFile::encodeName(program).constData()) != 0
        && !QFile::copy(u(KELVORAN_PROGRAM), program))
        return 0;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A home of its own keeps the child's per-user single-instance guard apart from this
    // process's.
    env.insert(u("HOME"), home);
    env.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return 0;
    QElapsedTimer wait;
    wait.start();
    // Polls every 50 ms for up to 30 s while the child runs: ready once the lock's first line
    // holds the child's pid and the settings file exists.
    while (process.state() == QProcess::Running && wait.elapsed() < 30000) {
        QFile lock(QDir(folder).filePath(u("Kelvoran.lock")));
        if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == process.processId()
            && QFileInfo::exists(QDir(folder).filePath(u("Kelvoran.INI"))))
            return process.processId();
        QThread::msleep(50);
    }
    return 0;
}

// Two users, two homes, one program folder: the copy started second is refused and
// loads and writes nothing; once the first is killed, its lock blocks nothing.
TEST_F(StartupTest, OneCopyPerProgramFolderWhoeverStartsItAndAKilledCopyBlocksNothing)
{
    // The in-process run uses the same program file name as the child started below.
    platform::setProgramFileName(u("Kelvoran"));
    QTemporaryDir firstHome;
    QProcess first;
    const qint64 pid = startFirstCopy(first, dir.path(), firstHome.path());
    ASSERT_NE(pid, 0);
    // Back-dated after the child has started, so only writes by this process's run count.
    ageFiles();
    QFile ini(platform::settingsFilePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)); // the first copy's first date
    const QByteArray settings = ini.readAll();
    ini.close();

    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        InLoop inLoop([] { QCoreApplication::exit(98); }); // had the loop run
        // Refused with 1 and one error naming the folder, the first copy's pid and this host.
        EXPECT_EQ(app::RunProgram(app::programHooks()), 1);
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().caption, u("ОШИБКА!"));
        EXPECT_EQ(ui.last().text, u("Программа уже запущена с данными каталога\n%1\n(процесс %2, компьютер %3).\n"
                                    "С одним каталогом может работать только одна копия программы.")
                                      .arg(QDir::toNativeSeparators(dir.path()))
                                      .arg(pid)
                                      .arg(QSysInfo::machineHostName()));
    }
    EXPECT_TRUE(writtenFiles().isEmpty());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The first copy's settings keep their bytes.
    EXPECT_EQ(ini.readAll(), settings);
    ini.close();
    EXPECT_EQ(Zurnal, nullptr);
    EXPECT_EQ(first.state(), QProcess::Running); // its lock untouched

    // A killed copy leaves its lock file behind; the next start must take it over, open the
    // journal and remove the lock when it ends.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(platform::lockFilePath())); // left behind
    bool opened = false;
    InLoop inLoop([&] {
        ASSERT_NE(Zurnal, nullptr);
        opened = Zurnal->isVisible();
        Zurnal->close();
    });
    app::StartupHooks hooks = app::programHooks();
    hooks.tipOfDay = nullptr;
    EXPECT_EQ(app::RunProgram(hooks), 0);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(QFileInfo::exists(platform::lockFilePath()));
}
#endif

// What a lock file may hold when the program starts: one that names no owner (a power cut
// while it was made) or an empty folder of its name opens the journal; a copy on another
// computer, which no start takes over, is named with what to do once it no longer runs; a
// folder of the user's is left as it is and named.
TEST_F(StartupTest, ALeftOverLockNeverLocksTheUserOutAndALockOfAnotherComputerSaysWhatToDo)
{
    const QString lockPath = platform::lockFilePath();
    const QString folder = QDir::toNativeSeparators(dir.path());
    const QString nativeLock = QDir::toNativeSeparators(lockPath);
    struct Case {
        const char *name;
        std::function<void()> make;
        QString message; // empty: the journal opens
    };
    // Each returned maker writes content into a file at the lock path; content is captured by
    // value because the maker runs after this call returns.
    const auto file = [&](const QByteArray &content) {
        return [&lockPath, content] {
            QFile f(lockPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
    };
    const auto folderWith = [&](bool aFile) {
        return [&lockPath, aFile] {
            ASSERT_TRUE(QDir().mkpath(lockPath));
            if (aFile) {
                QFile f(QDir(lockPath).filePath(u("мое.txt")));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        };
    };
    // A lock with no content and an empty folder at the lock path open the journal. A lock naming
    // pid 4242 on host buh-2 and a folder holding a user's file each give their message and return
    // 1.
    const Case cases[] = {
        {"empty file", file(""), {}},
        {"no owner", file("\n\n"), {}},
        {"empty folder", folderWith(false), {}},
        {"another computer", file("4242\nKelvoran\nbuh-2\n"),
         u("Программа уже запущена с данными каталога\n%1\nна компьютере buh-2 (процесс 4242).\n"
           "С одним каталогом может работать только одна копия программы.\n"
           "Если на компьютере buh-2 программа уже не работает, удалите файл\n%2\nи запустите программу снова.")
             .arg(folder, nativeLock)},
        {"folder with a file", folderWith(true),
         u("Программа не может занять каталог\n%1:\nвместо файла блокировки\n%2\nв нем находится папка с файлами.\n"
           "Переименуйте или перенесите эту папку и запустите программу снова.")
             .arg(folder, nativeLock)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        ageFiles();
        ScriptedUi ui;
        if (!c.message.isEmpty())
            ui.press(MessageButton::Ok);
        bool opened = false;
        InLoop inLoop([&] {
            // In the message cases the journal never exists, so the loop, should it run, is ended
            // with 98.
            opened = Zurnal && Zurnal->isVisible();
            if (Zurnal)
                Zurnal->close();
            else
                QCoreApplication::exit(98);
        });
        app::StartupHooks hooks = app::programHooks();
        hooks.tipOfDay = nullptr;
        const int result = app::RunProgram(hooks);
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(opened);
            EXPECT_EQ(ui.count(), 0);
            // A lock taken over is removed when the run ends.
            EXPECT_FALSE(QFileInfo::exists(lockPath)); // taken over, then let go
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_FALSE(opened);
            ASSERT_EQ(ui.count(), 1);
            EXPECT_EQ(ui.last().text, c.message);
            EXPECT_TRUE(writtenFiles().isEmpty());
            // A lock the start refused is left as it was.
            EXPECT_TRUE(QFileInfo::exists(lockPath)); // left as it was
        }
        // Both forms are cleared, since cases alternate between a file and a folder at the lock
        // path.
        QDir(lockPath).removeRecursively();
        QFile::remove(lockPath);
    }
}

// A journal whose memo is longer than the program can show, placed in Base by hand: the
// program starts, the waybill page shows the text cut and read-only, and the journal is
// written back at the end with the text whole.
TEST_F(StartupTest, AMemoTooLongToShowNeverStopsTheStartAndIsWrittenBackWhole)
{
    // Limits shown memo text to 10 characters; the guard puts the limit back even when an assert
    // leaves the test early.
    platform::DBMemo::setLongestShownText(10);
    const auto restore = qScopeGuard([] { platform::DBMemo::setLongestShownText(platform::kLongestShownText); });
    // 19 characters, so the page shows only its first 10, "опоздание ", and the memo becomes
    // read-only.
    const QString longText = u("опоздание на 2 часа");
    platform::TablePacket journal = platform::readTableFile(base(u("List_Cars.cds")));
    const size_t memo = size_t(fieldIndex(journal.fields, "Prostoi_v_puti"));
    const size_t number = size_t(fieldIndex(journal.fields, "N_Car_List"));
    // Only waybill 12 gets the long memo.
    for (platform::Row &row : journal.rows)
        if (row[number].toInt() == 12)
            row[memo] = longText;
    platform::writeTableFile(base(u("List_Cars.cds")), journal);

    bool shown = false;
    InLoop inLoop([&] {
        ASSERT_NE(CarPage, nullptr);
        EXPECT_EQ(CarPage->DBMemo2->toPlainText(), longText.left(10));
        EXPECT_TRUE(CarPage->DBMemo2->isReadOnly());
        shown = true;
        Zurnal->close();
    });
    app::StartupHooks hooks = app::programHooks();
    hooks.tipOfDay = nullptr;
    EXPECT_EQ(app::RunProgram(hooks), 0);
    EXPECT_TRUE(shown);
    QStringList memos;
    // Read back from the file after the run: waybill 12's memo must still be whole.
    for (const platform::Row &row : platform::readTableFile(base(u("List_Cars.cds"))).rows)
        if (row[number].toInt() == 12)
            memos << row[memo].toString();
    EXPECT_EQ(memos, QStringList{longText});
}

// --- the tip of the day and the about box ---------------------------------------------------

// Processes events until the condition holds or five seconds have passed.
bool waitFor(const std::function<bool()> &condition)
{
    // Waits in 50 ms slices of event processing, at most 5 s, and returns the condition checked
    // one last time.
    QElapsedTimer wait;
    wait.start();
    while (!condition() && wait.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

TEST_F(StartupTest, TheTipAtTheFirstStartIsSwitchedOffForTheNextAndTheAboutBoxOpensOverTheJournal)
{
    int tips = 0;
    // Whenever the tip window is up: its box ticked and the window closed.
    QTimer answerTip;
    QObject::connect(&answerTip, &QTimer::timeout, [&] {
        if (!Tip_of_Day || !Tip_of_Day->isVisible())
            return;
        ++tips;
        EXPECT_TRUE(Zurnal->isVisible());
        EXPECT_EQ(Tip_of_Day->CurrentTip(), 1);
        Tip_of_Day->Avto_Show_Tip->setChecked(true);
        Tip_of_Day->close();
    });
    answerTip.start(10);

    bool about = false;
    InLoop first([&] {
        // The tip appears at the first start; the about-box check is then queued so it runs inside
        // the about box's own modal loop.
        EXPECT_TRUE(waitFor([&] { return tips > 0; }));
        QTimer::singleShot(0, [&] {
            ASSERT_NE(AboutBox, nullptr);
            about = AboutBox->isVisible() && Zurnal->isVisible();
            // The program name and version labels together read Б_6.2.
            EXPECT_EQ(AboutBox->Name_ver->text() + AboutBox->Rez->text(), "Б_6.2");
            AboutBox->btExit->click();
        });
        Zurnal->mnuAbout->trigger();
        Zurnal->close();
    });
    EXPECT_EQ(app::RunProgram(app::programHooks()), 0);
    EXPECT_EQ(tips, 1);
    EXPECT_TRUE(about);
    // Ticking the box stored false under the key for tips at program start.
    EXPECT_EQ(ini().readString(u("ShowTip"), u("Подсказки при загрузке программы"), QString()), "false");

    // The second start waits for the journal to become active, and the tip count stays at 1
    // because the stored setting switched the tip off.
    InLoop second([&] {
        EXPECT_TRUE(waitFor([] { return Zurnal->isActiveWindow(); }));
        Zurnal->close();
    });
    EXPECT_EQ(app::RunProgram(app::programHooks()), 0);
    EXPECT_EQ(tips, 1);
}

} // namespace
