/*
 * Tests of the archive and version helpers in data: version text and tag, archive and import
 * names, the archive folder setting, automatic archiving, SaveArchive and replaceInBase.
 * ArchiveTest points the program folder at a temporary directory whose Base holds a journal and
 * one more table. It clears the program folder on teardown, so later tests see none.
 */
#include "tests/support/text.h"
#include "data/archive.h"
#include "data/settings.h"
#include "data/tableschema.h"

#include "platform/dataset/tablefile.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"
#include "platform/system/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fixtures::u;

TEST(VersionTag, ShortVersionTextAndTag)
{
    const struct {
        const char *version;
        const char *text;
    } cases[] = {{"6.2.0.0", "6.2"}, {"10.15.3", "10.1"}, {"7.10.0.0", "7.1"}, {"6.", "6."}, {"6", "НЕТ"}, {"", "НЕТ"}};
    for (const auto &c : cases)
        EXPECT_EQ(data::versionTextOf(u(c.version)), u(c.text)) << c.version;
    // The running program is expected to report 6.2, and the data set tag is Б_ followed by that
    // text.
    EXPECT_EQ(data::GetFileVersionText(), u("6.2"));
    EXPECT_EQ(data::DataSetVersionTag(), u("Б_6.2"));
}

TEST(ArchiveNames, DateFoldersAndImportTags)
{
    EXPECT_EQ(data::ArchiveName(QDate(2008, 2, 19)), u("Б_6.2_19.02.2008.zip"));
    EXPECT_EQ(data::ImportArchiveName(QDate(2008, 2, 19)), u("Б_6.2_19.02.2008_перед_импортом.zip"));
    EXPECT_EQ(data::ImportArchiveName(QDate(2008, 2, 19), 2), u("Б_6.2_19.02.2008_перед_импортом_2.zip"));
    // Under US English the date in the name follows that locale's short form, month first and with
    // no slash. The Russian default is set back so the checks after it get dd.MM.yyyy.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(data::ArchiveName(QDate(2008, 2, 19)).contains(QLatin1Char('/')));
    EXPECT_TRUE(data::ArchiveName(QDate(2008, 2, 19)).startsWith(u("Б_6.2_2.19.")));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // Either separator is accepted, with or without a trailing one. The result uses forward
    // slashes with exactly one before the file name.
    for (const char *folder : {"/srv/BackUp", "/srv/BackUp/", "/srv/BackUp\\", "\\srv\\BackUp\\"})
        EXPECT_EQ(data::joinFolder(u(folder), u("a.zip")), u("/srv/BackUp/a.zip")) << folder;

    // The tag is read from the file name alone. The current Б_6.2 gives empty, and so does a tag
    // that appears only in a folder name. A Windows path whose folder and name both look tagged
    // takes the name's tag.
    const struct {
        const char *path;
        const char *tag;
    } tags[] = {{"/x/Б_5б_01.01.2009.zip", "Б_5б"},  {"/x/Б_6_31.12.2009.zip", "Б_6"},
                {"/x/Б_6.1_31.12.2009.zip", "Б_6.1"}, {"/x/Б_6.2_31.12.2009.zip", ""},
                {"/Б_6_old/archive.zip", ""},         {"C:\\Б_6.1_x\\Б_5б.zip", "Б_5б"}};
    for (const auto &t : tags)
        EXPECT_EQ(data::ImportTagOf(u(t.path)), u(t.tag)) << t.path;
}

TEST(ArchiveNames, ArchiveFolderSetting)
{
    QTemporaryDir dir;
    platform::IniFile ini(dir.filePath(u("K.INI")));
    const QString home = QDir::homePath() + u("/BackUp/");
    // The default is BackUp under the home folder, with a trailing slash, and an unset ZipPath
    // reads back as it.
    EXPECT_EQ(data::defaultArchiveFolder(), home);
    EXPECT_EQ(data::readArchiveFolder(ini, data::settings::ZipPath), home);
    // Drive-letter paths stored in ZipPath read back as the default. An empty value reads back
    // empty, and UnzipPath keeps a plain path as written.
    for (const char *value : {"C:\\BackUp\\", "d:/archives"}) {
        data::writeSetting(ini, data::settings::ZipPath, u(value));
        EXPECT_EQ(data::readArchiveFolder(ini, data::settings::ZipPath), home) << value;
    }
    data::writeSetting(ini, data::settings::ZipPath, QString());
    EXPECT_EQ(data::readArchiveFolder(ini, data::settings::ZipPath), QString());
    data::writeSetting(ini, data::settings::UnzipPath, u("/srv/a/"));
    EXPECT_EQ(data::readArchiveFolder(ini, data::settings::UnzipPath), u("/srv/a/"));
}

// A program folder whose Base holds two table files.
class ArchiveTest : public ::testing::Test {
protected:
    // The program folder is set first so the archive calls read Base under this directory.
    void SetUp() override
    {
        platform::setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(u("Base"));
        writeBase("first");
    }
    void TearDown() override { platform::setProgramFolder(QString()); }

    // Rewrites the journal with the given bytes and Spravka_TO with "to"; a failed ASSERT_TRUE
    // returns only from this helper.
    void writeBase(const QByteArray &journal)
    {
        for (const auto &[name, bytes] : {std::pair{"List_Cars.cds", journal}, std::pair{"Spravka_TO.cds", QByteArray("to")}}) {
            QFile f(dir.filePath(u("Base/") + u(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
    // Unpacks the whole zip into a folder that is deleted on return, and gives the journal's
    // bytes, or empty when the archive has none.
    QByteArray journalIn(const QString &zipPath)
    {
        QTemporaryDir out;
        platform::extractAll(zipPath, out.path());
        QFile f(out.filePath(u("List_Cars.cds")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    platform::IniFile ini() const { return platform::IniFile(platform::settingsFilePath()); }

    QTemporaryDir dir;
    const QDate day{2010, 3, 15};
};

// With no folder set, the archive goes to the default folder, which is created again after its
// removal here. The folder and the day as dd.MM.yyyy are stored in the settings file.
TEST_F(ArchiveTest, TheAutomaticArchiveGoesToTheDefaultFolderAndWritesFolderAndDate)
{
    const QString folder = data::defaultArchiveFolder();
    QDir(folder).removeRecursively();
    data::AutoArchiveBase(day);
    const QString zipPath = folder + u("Б_6.2_15.03.2010.zip");
    ASSERT_TRUE(QFileInfo::exists(zipPath));
    EXPECT_EQ(journalIn(zipPath), QByteArray("first"));
    EXPECT_EQ(data::readSetting(ini(), data::settings::ZipPath), folder);
    EXPECT_EQ(data::readSetting(ini(), data::settings::ArchiveDate), u("15.03.2010"));
}

TEST_F(ArchiveTest, ASecondArchiveOfTheDayReplacesTheFirst)
{
    const QString folder = dir.filePath(u("arch"));
    platform::IniFile settings(platform::settingsFilePath());
    data::writeSetting(settings, data::settings::ZipPath, folder);
    data::AutoArchiveBase(day);
    writeBase("second");
    data::AutoArchiveBase(day);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{u("Б_6.2_15.03.2010.zip")});
    EXPECT_EQ(journalIn(folder + u("/Б_6.2_15.03.2010.zip")), QByteArray("second"));
    // Both archives get the same name, so one file holds the second contents; the return of 2
    // matches the two files in Base.
    EXPECT_EQ(data::SaveArchive(folder + u("/"), day), 2);
}

TEST_F(ArchiveTest, AFailedArchiveIsSilentKeepsTheEarlierOneAndTheDate)
{
    const QString folder = dir.filePath(u("arch"));
    QDir().mkpath(folder);
    EXPECT_EQ(data::SaveArchive(folder, day), 2);
    platform::IniFile settings(platform::settingsFilePath());
    data::writeSetting(settings, data::settings::ZipPath, folder);
    data::writeSetting(settings, data::settings::ArchiveDate, u("01.03.2010"));
    // The temporary name is taken by a folder: the new archive cannot be written.
    QDir().mkpath(folder + u("/Б_6.2_15.03.2010.zip.part/x"));
    writeBase("second");
    // SaveArchive throws FileError. AutoArchiveBase must neither throw nor show a box, must leave
    // the earlier zip in place and must not advance ArchiveDate.
    EXPECT_THROW(data::SaveArchive(folder, day), platform::FileError);
    data::AutoArchiveBase(day); // no box: an unexpected one fails the test
    EXPECT_EQ(journalIn(folder + u("/Б_6.2_15.03.2010.zip")), QByteArray("first"));
    EXPECT_EQ(data::readSetting(ini(), data::settings::ArchiveDate), u("01.03.2010"));

    // A folder that cannot be created.
    data::writeSetting(settings, data::settings::ZipPath, dir.filePath(u("Base/List_Cars.cds/sub")));
    data::AutoArchiveBase(day);
    EXPECT_EQ(data::readSetting(ini(), data::settings::ArchiveDate), u("01.03.2010"));
}

TEST_F(ArchiveTest, TablesReplaceThoseOfBaseAllOrNone)
{
    const std::unique_ptr<QTemporaryDir> staging = data::makeStagingFolder();
    for (const auto &[name, bytes] : {std::pair{"List_Cars.cds", "new journal"}, std::pair{"Fuel_Gaz.cds", "gas"}}) {
        QFile f(staging->filePath(u(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto base = [&](const char *name) {
        QFile f(dir.filePath(u("Base/") + u(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    // The third file is missing: the two placed before it go back out.
    EXPECT_THROW(data::replaceInBase(staging->path(), {u("List_Cars.cds"), u("Fuel_Gaz.cds"), u("Spravka_TO.cds")}),
                 platform::FileError);
    EXPECT_EQ(base("List_Cars.cds"), QByteArray("first"));
    EXPECT_EQ(base("Fuel_Gaz.cds"), QByteArray("(none)"));
    EXPECT_EQ(base("Spravka_TO.cds"), QByteArray("to"));

    // Files not named in the list, such as Spravka_TO, stay as they were.
    data::replaceInBase(staging->path(), {u("List_Cars.cds"), u("Fuel_Gaz.cds")});
    EXPECT_EQ(base("List_Cars.cds"), QByteArray("new journal"));
    EXPECT_EQ(base("Fuel_Gaz.cds"), QByteArray("gas"));
    EXPECT_EQ(base("Spravka_TO.cds"), QByteArray("to"));
    EXPECT_EQ(QDir(dir.filePath(u("Tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(staging->path()).fileName()}); // nothing set aside stays
}

} // namespace
