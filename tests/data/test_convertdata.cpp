/*
 * Drives TConvert_data, the data-set maintenance window, through its four pages: save Base to a
 * dated archive, restore from one, clear to the clean-tables archive, and import an older set's
 * archive. MaintenanceTest builds a program folder with every shipped table (two waybills in the
 * journal), the zipped clean archive and the global AppIni. It then loads a TDM and creates the
 * window, and open(page) must pass Prepare before any button is clicked. Each scenario clicks a
 * button or emits returnPressed, with ScriptedUi supplying dialog answers in the order queued. It
 * then compares Base byte for byte, checks that Tmp is empty and checks whether the window closed.
 * ImportCasesTest marks every Base table so that any replaced file shows in its bytes.
 */
#include "tests/data/olddata.h"
#include "tests/support/files.h"
#include "tests/support/zipwriter.h"

#include "data/archive.h"
#include "data/convertbases.h"
#include "data/convertdata.h"
#include "data/dm.h"
#include "data/loadfile.h"
#include "data/settings.h"
#include "data/tableschema.h"

#include "platform/dataset/tablefile.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"
#include "platform/system/terminate.h"
#include "platform/system/ziparchive.h"


#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using fixtures::ExtractWriteStandIn;
using fixtures::fullDisk;
using fixtures::writeZip;
using fixtures::ZipEntry;

using platform::MessageButton;
using platform::MessageSource;
using platform::UiRequestKind;
using olddata::u;
using platform::testing::ScriptedUi;

using fixtures::bytesOf;
using fixtures::filesUnder;


// Names and bytes of every file an archive holds.
QMap<QString, QByteArray> filesIn(const QString &zipPath)
{
    // The archive is unpacked into a temporary folder that is deleted on return, so only the
    // name-to-bytes map survives. This map compares directly with a filesUnder snapshot of Base.
    QTemporaryDir out;
    platform::extractAll(zipPath, out.path());
    return filesUnder(out.path());
}

// The shipped table plus rows numbered from 1, with N_Car_List set to 500 plus the row number
// (rows = 5 gives 501 to 505). It returns the serialized bytes, ready to be stored as a zip entry.
QByteArray tableBytes(const char *file, int rows)
{
    platform::TablePacket p = data::shippedTable(u(file));
    for (int i = 1; i <= rows; ++i)
        p.rows.push_back(olddata::row(p.fields, {{"Poradk_N", i}, {"N_Car_List", 500 + i}}));
    return platform::buildTablePacket(p);
}

// A program folder with the shipped tables, two waybills and the shipped empty-tables
// archive; the data module loaded, the settings object and the window created.
class MaintenanceTest : public ::testing::Test {
protected:
    // The program folder is set first, because base(), CleanArchivePath and settingsFilePath all
    // resolve under it. The journal gets waybills 10 and 20. The clean archive is zipped from a
    // temporary folder into Clean, which must exist before zipFolder writes there. AppIni and a
    // loaded TDM must exist before the window is created.
    void SetUp() override
    {
        platform::setProgramFolder(dir.path());
        // Later checks expect terminationRequested to be false, so a flag left from another test
        // is cleared here and again in TearDown.
        platform::resetTerminationRequest();
        QDir(dir.path()).mkpath(u("Base"));
        for (const data::TableSchema &t : data::builtInSchema()) {
            platform::TablePacket p = data::shippedTable(t);
            if (t.fileName == u("List_Cars.cds"))
                for (int i = 1; i <= 2; ++i)
                    p.rows.push_back(olddata::row(p.fields, {{"Poradk_N", i}, {"N_Car_List", 10 * i}}));
            platform::writeTableFile(base(t.fileName), p);
        }
        QTemporaryDir clean;
        for (const QString &file : data::cleanArchiveFiles())
            platform::writeTableFile(clean.filePath(file), data::shippedTable(file));
        QDir(dir.path()).mkpath(u("Clean"));
        platform::zipFolder(clean.path(), data::CleanArchivePath());

        AppIni = new platform::IniFile(platform::settingsFilePath());
        dm = std::make_unique<data::TDM>();
        ASSERT_TRUE(dm->LoadAll());
        window = std::make_unique<data::TConvert_data>();
    }
    // Tears down in reverse order of creation: window, data module, then settings object, and
    // finally the program folder.
    void TearDown() override
    {
        window.reset();
        dm.reset();
        delete AppIni;
        AppIni = nullptr;
        platform::setProgramFolder(QString());
        platform::resetTerminationRequest();
    }

    QString base(const QString &file) const { return dir.filePath(u("Base/") + file); }
    QString archives() const { return dir.filePath(u("arch/")); }
    // Returns -1 for a closed journal, so "closed" can be told apart from "open but empty".
    int waybills() const { return dm->clPutevki.active() ? dm->clPutevki.recordCount() : -1; }
    // Prepare writes and closes tables before the page opens. show makes isVisible true, so a test
    // can see whether an action closed the window.
    void open(int page)
    {
        ASSERT_TRUE(window->Prepare(page));
        window->show();
    }
    // fill receives a folder to populate, and the helper zips it under name. The result is used as
    // the archive's path.
    QString zipOf(const QString &name, const std::function<void(const QString &)> &fill) const
    {
        return fixtures::zipOf(dir, name, fill);
    }

    QTemporaryDir dir;
    std::unique_ptr<data::TDM> dm;
    data::TOldDM oldDM;
    std::unique_ptr<data::TConvert_data> window;
};

// ArchiveFileName takes the part after the last slash or backslash, and a trailing slash gives an
// empty name. ArchiveFolder keeps the trailing slash.
TEST_F(MaintenanceTest, TheWindowNamesItsControlsForAssistiveTechnology)
{
    EXPECT_EQ(window->windowTitle(), u("Обслуживание набора данных"));
    const QStringList tabs{u("СОХРАНИТЬ"), u("ВОССТАНОВИТЬ"), u("ОЧИСТИТЬ"), u("ИМПОРТ ДАННЫХ")};
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(window->bsSkinPageControl1->tabText(i), tabs[i]);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->Path_to_zip)->text(QAccessible::Name),
              u("Укажите каталог куда сохранить данные."));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->Path_to_unzip)->text(QAccessible::Name),
              u("Укажите файл, содержащий архивные данные."));
    EXPECT_EQ(window->Opn_for_Zip->accessibleName(), u("Укажите каталог в котором будут храниться файлы архива."));
    EXPECT_EQ(window->Opn_for_UnZip->accessibleName(), u("Поиск файла архива."));
    EXPECT_EQ(window->findChild<QPushButton *>(u("btExit"))->text(), u("Выход"));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->ArchiveFileName(u("C:\\a\\Б_6.2_1.zip")), u("Б_6.2_1.zip"));
    EXPECT_EQ(window->ArchiveFileName(u("/a/b/")), QString());
    EXPECT_EQ(window->ArchiveFolder(u("/a/b/c.zip")), u("/a/b/"));
}

// Prepare writes the changed journal (three rows) but does not recreate the deleted owner-firms
// file, because that table is unchanged. It closes the journal and owner firms but leaves clTime
// open. Exit hides the window and loads every table again.
TEST_F(MaintenanceTest, OpeningWritesAndClosesTheTablesAndLeavingLoadsAllAgain)
{
    QFile::remove(base(u("Sprown_car.cds"))); // unchanged owner firms are not written
    dm->clPutevki.append();
    dm->clPutevki.fieldByName(u("N_Car_List"))->setValue(30);
    dm->clPutevki.post();
    open(0);
    EXPECT_EQ(platform::readTableFile(base(u("List_Cars.cds"))).rows.size(), 3u);
    EXPECT_FALSE(QFileInfo::exists(base(u("Sprown_car.cds"))));
    EXPECT_FALSE(dm->clPutevki.active());
    EXPECT_FALSE(dm->clFirma_own.active());
    EXPECT_TRUE(dm->clTime.active());
    EXPECT_EQ(window->Path_to_zip->text(), QDir::homePath() + u("/BackUp/"));
    EXPECT_EQ(window->Gauge1->value(), 0);

    // The file is put back before leaving, since leaving loads all tables again, including owner
    // firms.
    platform::writeTableFile(base(u("Sprown_car.cds")), data::shippedTable(u("Sprown_car.cds")));
    window->btExit->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waybills(), 3);
    EXPECT_TRUE(dm->clFirma_own.active());
}

// A directory in place of Spravka_TO makes Prepare fail with an error box. The journal stays open
// with its two waybills, so a failed opening closes nothing.
TEST_F(MaintenanceTest, ATableThatCannotBeWrittenKeepsTheWindowShut)
{
    QFile::remove(base(u("Spravka_TO.cds")));
    QDir().mkpath(base(u("Spravka_TO.cds")));
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    EXPECT_FALSE(window->Prepare(0));
    EXPECT_EQ(ui.last().source, MessageSource::AppError);
    EXPECT_TRUE(dm->clPutevki.active());
    EXPECT_EQ(waybills(), 2);
}

// An empty path is an error. Declining to create the folder leaves it absent. Accepting creates
// it, archives 16 files, closes the window, copies the folder into the restore field, stores
// ZipPath and ArchiveDate, and fills the gauge. Saving again the same day asks before overwriting,
// and only Yes replaces the archive.
TEST_F(MaintenanceTest, SavingAsksToCreateTheFolderAndToReplaceTodaysArchive)
{
    open(0);
    const QString folder = dir.filePath(u("arch"));
    const QString archive = folder + u("/") + data::ArchiveName(QDate::currentDate());
    ScriptedUi ui;
    window->Path_to_zip->clear();
    ui.press(MessageButton::Ok);
    window->Do_Zip->click();
    EXPECT_EQ(ui.last().text, u("Необходимо указать каталог архива."));
    EXPECT_EQ(ui.last().caption, u("ОШИБКА!"));

    window->Path_to_zip->setText(folder);
    ui.press(MessageButton::No);
    window->Do_Zip->click();
    EXPECT_EQ(ui.last().text, u("Каталога с именем \"") + folder + u("\" не существует. Создать?"));
    EXPECT_EQ(ui.last().caption, u("Внимание!"));
    EXPECT_FALSE(QFileInfo::exists(folder));

    // The first answer goes to the "create the folder?" question and the second to the final
    // report.
    ui.press(MessageButton::Yes).press(MessageButton::Ok);
    emit window->Path_to_zip->returnPressed(); // Enter acts as the button
    EXPECT_EQ(ui.last().text, u("16 файлов добавлено в архив."));
    EXPECT_EQ(ui.last().caption, u("ВНИМАНИЕ!"));
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Path_to_unzip->text(), folder);
    EXPECT_EQ(data::readSetting(*AppIni, data::settings::ZipPath), folder);
    EXPECT_EQ(data::readSetting(*AppIni, data::settings::ArchiveDate), platform::shortDateText(QDate::currentDate()));
    EXPECT_EQ(window->Gauge1->value(), 100);

    const QByteArray first = bytesOf(archive);
    open(0);
    window->Path_to_zip->setText(folder);
    // Closing the overwrite question without a button leaves the window open and the earlier
    // archive unchanged.
    ui.press(MessageButton::None);
    window->Do_Zip->click();
    EXPECT_EQ(ui.last().text, u("Архив с именем \"") + data::ArchiveName(QDate::currentDate())
                                  + u("\n\" уже существует. Перезаписать?"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(bytesOf(archive), first);

    ui.press(MessageButton::Yes).press(MessageButton::Ok);
    window->Do_Zip->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{data::ArchiveName(QDate::currentDate())});
}

// The archive holds Base as SaveArchive wrote it for 5 January 2010, with two waybills. One
// waybill is then deleted, so opening writes a one-row journal, and a successful restore shows as
// going back to two.
TEST_F(MaintenanceTest, RestoringChecksNameAndVersionAndReplacesTheTables)
{
    const QString folder = dir.filePath(u("arch"));
    QDir().mkpath(folder);
    data::SaveArchive(folder, QDate(2010, 1, 5));
    const QString archive = folder + u("/Б_6.2_05.01.2010.zip");
    dm->clPutevki.first();
    dm->clPutevki.deleteRecord();
    open(1);
    ScriptedUi ui;

    // A folder, not an archive: the dialog first; cancelled, the name is empty.
    window->Path_to_unzip->setText(folder + u("/"));
    ui.choose(UiRequestKind::OpenFile, QString()).press(MessageButton::Ok);
    window->Do_UnZip->click();
    // The first request this ScriptedUi served is the file dialog, and its filter limits the
    // choice to this version's archives.
    EXPECT_EQ(ui.requests().at(0).filter, u("Б_6.2*.zip"));
    EXPECT_EQ(ui.last().text, u("Файл с именем: \"\" не найден."));

    // The same bytes under a name with another version prefix are refused on the name alone.
    const QString other = folder + u("/Б_6.1_01.01.2010.zip");
    QFile::copy(archive, other);
    window->Path_to_unzip->setText(other);
    ui.press(MessageButton::Ok);
    window->Do_UnZip->click();
    EXPECT_EQ(ui.last().text, u("Это архив другой версии программы.\nИзвлечение данных невозможно!"));

    window->Path_to_unzip->setText(archive);
    ui.press(MessageButton::None); // closed without a button: No
    window->Do_UnZip->click();
    EXPECT_EQ(ui.last().text, u("Данные в журнале путевых листов и справочниках будут\nзамещены данными из архива. "
                                "Продолжить выполнение операции"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(platform::readTableFile(base(u("List_Cars.cds"))).rows.size(), 1u);

    ui.press(MessageButton::Yes).press(MessageButton::Ok);
    emit window->Path_to_unzip->returnPressed();
    EXPECT_EQ(ui.last().text, u("16 файлов извлечено из архива."));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waybills(), 2);
    // The stored restore path is the archive's folder with a trailing slash.
    EXPECT_EQ(data::readSetting(*AppIni, data::settings::UnzipPath), folder + u("/"));
}

// Each archive mixes a valid table with one entry that must refuse the whole restore: a damaged
// table, a link with a file behind it, a path leaving the folder, an absolute path, or a petrol
// table under the journal's name. Nothing may reach Base, Tmp or any place outside them.
TEST_F(MaintenanceTest, ARestoreIsRefusedWholeAndLeavesBaseByteForByte)
{
    const QByteArray journal = tableBytes("List_Cars.cds", 5);
    const QByteArray cars = tableBytes("Spravka_Cars.cds", 1);
    const struct {
        const char *name;
        QList<ZipEntry> entries;
    } cases[] = {
        {"a damaged table", {{u("Spravka_Cars.cds"), cars}, {u("List_Cars.cds"), "damaged"}}},
        {"a link", {{u("List_Cars.cds"), journal}, {u("lnk"), "/tmp", 0120777}, {u("lnk/Fuel_Gaz.cds"), cars}}},
        {"an entry leaving the folder", {{u("List_Cars.cds"), journal}, {u("../List_Cars.cds"), journal}}},
        {"an absolute entry", {{u("List_Cars.cds"), journal}, {dir.filePath(u("abs/List_Cars.cds")), journal}}},
        {"a petrol table stored as the journal",
         {{u("Spravka_Cars.cds"), cars}, {u("List_Cars.cds"), tableBytes("Fuel_Benzin.cds", 3)}}},
    };
    open(1);
    // Taken once, because every refused case must leave Base exactly like this snapshot.
    const QMap<QString, QByteArray> before = filesUnder(dir.filePath(u("Base")));
    const QString archive = dir.filePath(u("in/Б_6.2_02.02.2010.zip"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeZip(archive, c.entries);
        ScriptedUi ui;
        window->Path_to_unzip->setText(archive);
        ui.press(MessageButton::Yes).press(MessageButton::Ok);
        window->Do_UnZip->click();
        EXPECT_EQ(ui.last().source, MessageSource::AppError);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(filesUnder(dir.filePath(u("Base"))), before);
        EXPECT_TRUE(filesUnder(dir.filePath(u("Tmp"))).isEmpty());
        // These are relative to the program folder: where an absolute, parent-relative or linked
        // entry, or a staged copy, would have landed.
        for (const char *outside : {"abs", "List_Cars.cds", "Tmp/List_Cars.cds", "Base/lnk"})
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(u(outside)))) << outside;
    }
}

// The texts are regular expressions anchored at both ends. Literal parts are escaped. The
// full-disk text ends in the escaped staging prefix followed by \w+ and a dot, because the staging
// folder gets a generated name after "stage-".
TEST_F(MaintenanceTest, AFailedRestoreSaysWhatFailedAndChangesNothing)
{
    const QByteArray journal = tableBytes("List_Cars.cds", 5);
    const QString archive = dir.filePath(u("in/Б_6.2_02.02.2010.zip"));
    const QString staging = QRegularExpression::escape(dir.filePath(u("Tmp/stage-")));
    const struct {
        const char *name;
        QList<ZipEntry> entries;
        bool diskFull;
        QString text; // a pattern
    } cases[] = {
        {"an encrypted table",
         {{u("Spravka_Cars.cds"), tableBytes("Spravka_Cars.cds", 1)}, {u("List_Cars.cds"), journal, 0, "secret"}},
         false,
         QRegularExpression::escape(u("Архив зашифрован: ") + archive
                                    + u("\nЗаписи, защищенные паролем, не извлекаются: List_Cars.cds"))},
        {"a table in a folder only", {{u("Base\\List_Cars.cds"), journal}}, false,
         QRegularExpression::escape(u("В архиве ") + archive
                                    + u(" нет ни одной таблицы набора данных: таблицы хранятся в архиве под своими "
                                        "именами, без каталогов (например, List_Cars.cds).\nДанные не изменены."))},
        {"a full disk", {{u("List_Cars.cds"), journal}}, true,
         u("Недостаточно места на диске: не удалось записать файл List_Cars.cds в каталог ") + staging + u("\\w+\\.")},
    };
    open(1);
    const QMap<QString, QByteArray> before = filesUnder(dir.filePath(u("Base")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeZip(archive, c.entries);
        ScriptedUi ui;
        window->Path_to_unzip->setText(archive);
        ui.press(MessageButton::Yes).press(MessageButton::Ok);
        {
            ExtractWriteStandIn disk(c.diskFull ? fullDisk() : platform::ExtractWrite());
            window->Do_UnZip->click();
        }
        EXPECT_EQ(ui.last().source, MessageSource::AppError);
        EXPECT_TRUE(QRegularExpression(u("^") + c.text + u("$")).match(ui.last().text).hasMatch()) << ui.last().text.toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(filesUnder(dir.filePath(u("Base"))), before);
        EXPECT_TRUE(filesUnder(dir.filePath(u("Tmp"))).isEmpty());
    }
}

// LIST_CARS.CDS is restored as List_Cars.cds with its five waybills. The text file, the folder
// entry, the nested table and the unknown Notes.cds are skipped, so the report counts one file.
TEST_F(MaintenanceTest, OnlyTheTablesOfTheSetAreRestoredUnderTheirNames)
{
    const QString archive = dir.filePath(u("in/Б_6.2_03.03.2010.zip"));
    writeZip(archive, {{u("LIST_CARS.CDS"), tableBytes("List_Cars.cds", 5)},
                       {u("readme.txt"), "read me"},
                       {u("docs/"), {}, 0040755},
                       {u("docs/Fuel_Gaz.cds"), tableBytes("Fuel_Gaz.cds", 1)},
                       {u("Notes.cds"), tableBytes("Fuel_Gaz.cds", 1)}});
    open(1);
    // Listed before the restore. An identical list afterwards shows no file was added under the
    // archive's spelling or an unknown name.
    const QStringList names = QDir(dir.filePath(u("Base"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ScriptedUi ui;
    window->Path_to_unzip->setText(archive);
    ui.press(MessageButton::Yes).press(MessageButton::Ok);
    window->Do_UnZip->click();
    EXPECT_EQ(ui.last().text, u("1 файлов извлечено из архива."));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waybills(), 5);
    EXPECT_EQ(QDir(dir.filePath(u("Base"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), names);
    EXPECT_TRUE(filesUnder(dir.filePath(u("Tmp"))).isEmpty());
}

// --- texts that would be cut or could not be shown ----------------------------------------

// A table file whose String field `field` is declared `width` wide, whatever its texts.
QByteArray withDeclaredWidth(platform::TablePacket p, const char *field, int width)
{
    // The field is serialized 255 wide so no text is cut, and then only the declared width in the
    // bytes is patched.
    for (platform::FieldDef &f : p.fields)
        if (f.name == u(field))
            f.size = 255; // written whole
    QByteArray bytes = platform::buildTablePacket(p);
    // The field name is stored after a length byte, so "Gos_N" is searched as byte 5 followed by
    // its letters. Searching for the WIDTH attribute only after that point finds this field's
    // width, not an earlier field's.
    const QByteArray name = QByteArray(1, char(qstrlen(field))) + field;
    const qsizetype at = bytes.indexOf("\x05WIDTH", bytes.indexOf(name));
    // "WIDTH", its length and type, then the 16-bit width.
    const qsizetype value = at + 6 + 4;
    // The width is written low byte first: 3 gives 0x03, 0x00 and 30 gives 0x1E, 0x00.
    bytes[value] = char(width & 0xff);
    bytes[value + 1] = char(width >> 8);
    return bytes;
}

// One journal row with Poradk_N 1 and N_Car_List 501, then the named fields are overwritten by
// name.
platform::TablePacket journalWith(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    platform::TablePacket p = data::shippedTable(u("List_Cars.cds"));
    p.rows.push_back(olddata::row(p.fields, {{"Poradk_N", 1}, {"N_Car_List", 501}}));
    for (const auto &[name, value] : values)
        p.rows[0][size_t(olddata::indexOf(p.fields, u(name)))] = value;
    return p;
}

// A restore or an import of a table whose texts the program would cut at its next write, or
// could not show, is refused with its reason; Base is left byte for byte. What fits is taken.
TEST_F(MaintenanceTest, ATableWhoseTextsWouldBeCutOrCannotBeShownIsRefusedOnBothRoads)
{
    const platform::TablePacket plate = journalWith({{"Gos_N", u("WIDE-GOS-1")}});
    const struct {
        const char *name;
        QByteArray journal;
        QString reason; // empty: taken
    } cases[] = {
        {"a plate in a field narrower than the set's", withDeclaredWidth(plate, "Gos_N", 3),
         u("Поле Gos_N таблицы List_Cars.cds уже, чем в наборе данных: ширина 3 вместо 20.")},
        {"a narrower field whose texts fit", withDeclaredWidth(journalWith({{"Gos_N", u("А1")}}), "Gos_N", 3),
         u("Поле Gos_N таблицы List_Cars.cds уже, чем в наборе данных: ширина 3 вместо 20.")},
        {"a text longer than its field", withDeclaredWidth(journalWith({{"Gos_N", QString(21, u'Ж')}}), "Gos_N", 20),
         u("Текст в поле Gos_N таблицы List_Cars.cds длиннее поля: длина 21, ширина поля 20.")},
        {"a field wider than the set's", withDeclaredWidth(plate, "Gos_N", 30), {}},
    };
    const QString restored = dir.filePath(u("in/Б_6.2_02.02.2010.zip"));
    for (const auto &c : cases) {
        for (const bool import : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (import ? ", import" : ", restore"));
            // Reloaded at the start of each pass because the previous pass closed the window and
            // rewrote Base as shipped.
            ASSERT_TRUE(dm->LoadAll());
            ScriptedUi ui;
            QString archive;
            if (import) {
                // The import archive is a full Б_6.1 set with only its journal replaced by the
                // case's bytes.
                archive = zipOf(u("Б_6.1_01.02.2009.zip"), [&](const QString &folder) {
                    olddata::writeOldDataSet(folder, u("Б_6.1"));
                    QFile f(folder + u("/List_Cars.cds"));
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(c.journal);
                });
                // The import archives Base before replacing it. ZipPath points that archive at
                // arch/, which is removed at the end of each pass.
                data::writeSetting(*AppIni, data::settings::ZipPath, archives());
                open(3);
            } else {
                writeZip(restored, {{u("List_Cars.cds"), c.journal}});
                open(1);
            }
            const QMap<QString, QByteArray> before = filesUnder(dir.filePath(u("Base")));
            if (import) {
                ui.choose(UiRequestKind::OpenFile, archive).press(MessageButton::Ok);
                // A refused import shows one more box, which needs its own answer.
                if (!c.reason.isEmpty())
                    ui.press(MessageButton::Ok);
                window->btImport_data->click();
            } else {
                window->Path_to_unzip->setText(restored);
                ui.press(MessageButton::Yes).press(MessageButton::Ok);
                window->Do_UnZip->click();
            }
            EXPECT_TRUE(filesUnder(dir.filePath(u("Tmp"))).isEmpty());
            if (c.reason.isEmpty()) {
                EXPECT_FALSE(window->isVisible());
                ASSERT_EQ(dm->clPutevki.recordCount(), 1);
                EXPECT_EQ(dm->clPutevki.fieldByName(u("Gos_N"))->asString(), u("WIDE-GOS-1"));
                // Saving the journal again and reading it back shows that the wide text is not cut
                // at the next write. Gos_N is read back from index 4 of the row.
                data::SaveTableFile(&dm->clPutevki, u("Base\\List_Cars.cds"));
                EXPECT_EQ(platform::readTableFile(base(u("List_Cars.cds"))).rows.at(0).at(4).toString(),
                          u("WIDE-GOS-1"));
            } else {
                EXPECT_TRUE(ui.last().text.contains(c.reason)) << ui.last().text.toStdString();
                EXPECT_EQ(filesUnder(dir.filePath(u("Base"))), before);
            }
            // Each pass ends by closing the window, removing the import archives and rewriting
            // Base as shipped, so the next pass starts alike.
            window->close();
            QDir(archives()).removeRecursively();
            for (const data::TableSchema &t : data::builtInSchema())
                platform::writeTableFile(base(t.fileName), data::shippedTable(t));
        }
    }
}

// A memo longer than the program can show: refused at the restore with its length and the
// limit; one of the limit's length is taken.
TEST_F(MaintenanceTest, AMemoTooLongToShowIsRefusedAtTheRestore)
{
    const QString archive = dir.filePath(u("in/Б_6.2_02.02.2010.zip"));
    open(1);
    for (const qsizetype length : {platform::kLongestShownText + 1, platform::kLongestShownText}) {
        SCOPED_TRACE(length);
        const QMap<QString, QByteArray> before = filesUnder(dir.filePath(u("Base")));
        writeZip(archive, {{u("List_Cars.cds"),
                            platform::buildTablePacket(journalWith({{"Prostoi_v_puti", QString(length, u'я')}}))}});
        ScriptedUi ui;
        window->Path_to_unzip->setText(archive);
        ui.press(MessageButton::Yes).press(MessageButton::Ok);
        window->Do_UnZip->click();
        EXPECT_TRUE(filesUnder(dir.filePath(u("Tmp"))).isEmpty());
        if (length > platform::kLongestShownText) {
            EXPECT_TRUE(ui.last().text.contains(
                u("Текст в поле Prostoi_v_puti таблицы List_Cars.cds слишком длинный, программа не сможет его показать: "
                  "длина 67108865, наибольшая длина 67108864.")))
                << ui.last().text.left(300).toStdString();
            EXPECT_EQ(filesUnder(dir.filePath(u("Base"))), before);
        } else {
            EXPECT_EQ(ui.last().text, u("1 файлов извлечено из архива."));
            EXPECT_EQ(dm->clPutevki.fieldByName(u("Prostoi_v_puti"))->asString().size(), length);
        }
    }
}

// A missing clean archive and a missing Clean folder each give their own message. The file is
// moved aside and back to produce both. "No" keeps the window open. "Yes" clears the journal and
// loads the tables from the clean archive.
TEST_F(MaintenanceTest, ClearingRestoresTheEmptyTablesArchive)
{
    open(2);
    ScriptedUi ui;
    const QString clean = data::CleanArchivePath();
    QFile::rename(clean, clean + u(".x"));
    ui.press(MessageButton::Ok);
    window->Cln_Book->click();
    EXPECT_EQ(ui.last().text, u("Файл с именем: \"Б_6.2_clean.zip\" не найден."));
    QFile::rename(clean + u(".x"), dir.filePath(u("moved.zip")));
    QDir(dir.filePath(u("Clean"))).removeRecursively();
    ui.press(MessageButton::Ok);
    window->Cln_Book->click();
    EXPECT_EQ(ui.last().text, u("Каталога с именем: \"") + dir.path() + u("/Clean\" не существует."));
    QDir(dir.path()).mkpath(u("Clean"));
    QFile::rename(dir.filePath(u("moved.zip")), clean);

    ui.press(MessageButton::No);
    window->Cln_Book->click();
    EXPECT_EQ(ui.last().text, u("Данные будут полностью удалены из журнала путевых листов.\n"
                                "Продолжить выполнение операции?"));
    EXPECT_TRUE(window->isVisible());
    ui.press(MessageButton::Yes);
    window->Cln_Book->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waybills(), 0);
    EXPECT_EQ(dm->clLinkTable.recordCount(), 399);
}

// A cancelled dialog and a path that does not exist are both reported. An archive named with the
// current version is refused as not older. Cancelling the confirmation closes the window and
// reloads the old tables. An archive with no tables reports a wrong format and changes nothing.
TEST_F(MaintenanceTest, ImportRefusesFilesThatAreNoOlderArchive)
{
    open(3);
    ScriptedUi ui;
    ui.choose(UiRequestKind::OpenFile, QString()).press(MessageButton::Ok);
    window->btImport_data->click();
    EXPECT_EQ(ui.requests().at(0).caption, u("Укажите файл архива данных программы Kelvoran версии Б_5б и старше"));
    EXPECT_EQ(ui.requests().at(0).filter, u("Б*.zip"));
    EXPECT_EQ(ui.last().text, u("Файл архива данных не найден."));

    const QString missing = dir.filePath(u("Б_6_01.01.2009.zip"));
    ui.choose(UiRequestKind::OpenFile, missing).press(MessageButton::Ok);
    window->btImport_data->click();
    EXPECT_EQ(ui.last().text, u("Файл архива данных \n'") + missing + u("' не найден."));

    const QString plain = zipOf(u("Б_6.2_01.01.2009.zip"), [](const QString &) {});
    ui.choose(UiRequestKind::OpenFile, plain).press(MessageButton::Ok);
    window->btImport_data->click();
    EXPECT_EQ(ui.last().text, u("   Указанный файл: '") + plain
                                  + u("'\nне является файлом архива программы Kelvoran (версии Б_5б и старше).\n"
                                      "Импорт данных из этого файла невозможен."));
    EXPECT_TRUE(window->isVisible());

    // Declined: the window closes, the tables load unchanged.
    const QString empty = zipOf(u("Б_6_31.12.2009.zip"), [](const QString &) {});
    ui.choose(UiRequestKind::OpenFile, empty).press(MessageButton::Cancel);
    window->btImport_data->click();
    EXPECT_EQ(ui.last().text, u("Данные в журнале путевых листов и справочниках будут\nзамещены данными из архива. "
                                "Продолжить выполнение операции?"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waybills(), 2);

    // An archive without files converts nothing.
    open(3);
    ui.choose(UiRequestKind::OpenFile, empty).press(MessageButton::Ok).press(MessageButton::Ok);
    window->btImport_data->click();
    EXPECT_EQ(ui.last().text, u("Неправильный формат импортируемых данных.\nВ архиве нет таблиц, которые можно импортировать."));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waybills(), 2);
}

// A stale Spravka_TO left in Tmp by an earlier import must not be taken in, so clTO stays empty
// and the file is still there afterwards. Every older tag brings in its three waybills without
// requesting termination.
TEST_F(MaintenanceTest, ImportOfEachOlderTagShowsTheImportedJournal)
{
    for (const char *tag : {"Б_5б", "Б_6", "Б_6.1"}) {
        SCOPED_TRACE(tag);
        // Leftovers of an earlier import stay out.
        QDir(dir.path()).mkpath(u("Tmp"));
        platform::writeTableFile(dir.filePath(u("Tmp/Spravka_TO.cds")), olddata::oldJournal(u("Б_6"), 5));
        // Б_5б archives have no underscore before the date: "Б_5б31.12.2009.zip", while Б_6 gives
        // "Б_6_31.12.2009.zip".
        const QString archive = zipOf(u(tag) + (u(tag) == u("Б_5б") ? u("") : u("_")) + u("31.12.2009.zip"),
                                      [&](const QString &folder) { olddata::writeOldDataSet(folder, u(tag)); });
        open(3);
        ScriptedUi ui;
        ui.choose(UiRequestKind::OpenFile, archive).press(MessageButton::Ok);
        window->btImport_data->click();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->Gauge1->value(), 100);
        EXPECT_EQ(waybills(), 3);
        EXPECT_EQ(dm->clTO.recordCount(), 0);
        EXPECT_EQ(filesUnder(dir.filePath(u("Tmp"))).keys(), QStringList{u("Spravka_TO.cds")});
        EXPECT_FALSE(platform::terminationRequested());
    }
}

// Before each import, Base is archived under ImportArchiveName for today. Numbers already taken
// are skipped: the second import lands on number 3 because a foreign file holds number 2. The
// hand-made archive, the foreign file and the stored ArchiveDate stay untouched.
TEST_F(MaintenanceTest, EachImportKeepsAnArchiveOfItsOwnAndReplacesNoFile)
{
    const QDate today = QDate::currentDate();
    data::writeSetting(*AppIni, data::settings::ZipPath, archives());
    data::writeSetting(*AppIni, data::settings::ArchiveDate, u("01.03.2010"));
    QDir().mkpath(archives());
    data::SaveArchive(archives(), today); // made by hand today
    const QString byHand = archives() + data::ArchiveName(today);
    const QByteArray byHandBytes = bytesOf(byHand);
    const QString taken = archives() + data::ImportArchiveName(today, 2);
    {
        QFile other(taken);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("mine");
    }
    const auto import = [&](const char *tag, const char *name) {
        const QString archive =
            zipOf(u(name), [&](const QString &folder) { olddata::writeOldDataSet(folder, u(tag)); });
        open(3);
        ScriptedUi ui;
        ui.choose(UiRequestKind::OpenFile, archive).press(MessageButton::Ok);
        window->btImport_data->click();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(waybills(), 3);
    };
    const QMap<QString, QByteArray> first = filesUnder(dir.filePath(u("Base")));
    import("Б_6", "Б_6_01.02.2009.zip");
    const QMap<QString, QByteArray> second = filesUnder(dir.filePath(u("Base")));
    // The first import must have changed Base, or the two archives below could not be told apart.
    ASSERT_NE(first, second);
    import("Б_5б", "Б_5б01.02.2009.zip");

    QStringList expected{data::ArchiveName(today), data::ImportArchiveName(today), data::ImportArchiveName(today, 2),
                         data::ImportArchiveName(today, 3)};
    expected.sort();
    // Hidden is included so that an extra hidden file in the folder would also fail the
    // comparison.
    EXPECT_EQ(QDir(archives()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(bytesOf(byHand), byHandBytes);
    EXPECT_EQ(bytesOf(taken), QByteArray("mine"));
    EXPECT_EQ(filesIn(archives() + data::ImportArchiveName(today)), first);
    EXPECT_EQ(filesIn(archives() + data::ImportArchiveName(today, 3)), second);
    EXPECT_EQ(data::readSetting(*AppIni, data::settings::ArchiveDate), u("01.03.2010"));
}

// Four failures: an encrypted journal, a journal only inside a folder, a full disk while staging,
// and an archive folder that cannot be made. Each reports its reason, closes the window, leaves
// Base and Tmp as they were, never creates arch/ and reloads the two waybills.
TEST_F(MaintenanceTest, AFailedImportSaysWhatFailedAndChangesNothing)
{
    const QByteArray journal = platform::buildTablePacket(olddata::oldJournal(u("Б_6"), 3));
    const QString set = dir.filePath(u("in/Б_6_01.02.2009.zip"));
    // This path lies under an existing file, so the archive folder cannot be created.
    const QString unmakable = dir.filePath(u("Base/List_Cars.cds/arch"));
    const QString staging = QRegularExpression::escape(dir.filePath(u("Tmp/stage-")));
    const QString wrongFormat = u("Неправильный формат импортируемых данных.\n");
    const struct {
        const char *name;
        QList<ZipEntry> entries;
        bool diskFull;
        QString archiveFolder;
        QString text; // a pattern
    } cases[] = {
        {"an encrypted journal", {{u("List_Cars.cds"), journal, 0, "secret"}}, false, archives(),
         QRegularExpression::escape(wrongFormat + u("Архив зашифрован: ") + set
                                    + u("\nЗаписи, защищенные паролем, не извлекаются: List_Cars.cds"))},
        {"a journal in a folder only", {{u("Base\\List_Cars.cds"), journal}}, false, archives(),
         QRegularExpression::escape(wrongFormat + u("В архиве нет таблиц, которые можно импортировать."))},
        {"a full disk", {{u("List_Cars.cds"), journal}}, true, archives(),
         u("Недостаточно места на диске: не удалось записать файл List_Cars.cds в каталог ") + staging
             + u("\\w+/old\\.")},
        {"an archive folder that cannot be made", {{u("List_Cars.cds"), journal}}, false, unmakable,
         QRegularExpression::escape(u("Не удалось создать каталог архива ") + unmakable
                                    + u(".\nИмпорт данных не выполнен: данные не сохранены в архив."))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        data::writeSetting(*AppIni, data::settings::ZipPath, c.archiveFolder);
        writeZip(set, c.entries);
        open(3);
        const QMap<QString, QByteArray> before = filesUnder(dir.filePath(u("Base")));
        ScriptedUi ui;
        // One answer for the file dialog, one for the confirmation and one for the error box.
        ui.choose(UiRequestKind::OpenFile, set).press(MessageButton::Ok).press(MessageButton::Ok);
        {
            ExtractWriteStandIn disk(c.diskFull ? fullDisk() : platform::ExtractWrite());
            window->btImport_data->click();
        }
        EXPECT_TRUE(QRegularExpression(u("^") + c.text + u("$")).match(ui.last().text).hasMatch()) << ui.last().text.toStdString();
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(filesUnder(dir.filePath(u("Base"))), before);
        EXPECT_TRUE(filesUnder(dir.filePath(u("Tmp"))).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(archives()));
        EXPECT_EQ(waybills(), 2);
    }
}

// --- import, case by case ------------------------------------------------------------------

QVariant markerOf(const platform::FieldDef &f)
{
    switch (f.type) {
    case platform::FieldType::Integer:
        return 99;
    case platform::FieldType::Boolean:
        return true;
    case platform::FieldType::Float:
        return 1.5;
    case platform::FieldType::Date:
        return QDate(2011, 1, 1);
    case platform::FieldType::DateTime:
        return QDateTime(QDate(2011, 1, 1), QTime(9, 0));
    case platform::FieldType::String:
    case platform::FieldType::Memo:
        return u("Base").left(f.type == platform::FieldType::String ? f.size : 4);
    }
    return {};
}

// Only files directly in the folder are considered, and every file not named in keep is deleted.
void removeAllBut(const QString &folder, const QStringList &keep)
{
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        if (!keep.contains(f))
            QFile::remove(QDir(folder).filePath(f));
}

// Overwrites the file with bytes that are no table.
void damage(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("damaged");
}

using Fill = std::function<void(const QString &folder)>;

class ImportCasesTest : public MaintenanceTest {
protected:
    // Base with a row of its own in every table (a distance of 12.5 km in the distance
    // table), so that any change shows in its bytes.
    void writeMarkedBase()
    {
        for (const data::TableSchema &t : data::builtInSchema()) {
            platform::TablePacket p = data::shippedTable(t);
            if (t.fileName == u("LinkTable.cds")) {
                p.rows[0][2] = 12.5;
            } else if (p.rows.empty()) {
                platform::Row r;
                for (const platform::FieldDef &f : p.fields)
                    r.push_back(markerOf(f));
                p.rows.push_back(r);
            }
            platform::writeTableFile(base(t.fileName), p);
        }
    }
    // Reads the Base file itself, not the data module, so the count is what the import wrote.
    size_t rowsOf(const char *file) const { return platform::readTableFile(base(u(file))).rows.size(); }
};

TEST_F(ImportCasesTest, AnImportReplacesOnlyTheCheckedTablesItBringsOrNothing)
{
    const QStringList oldSet{u("Firma_client.cds"), u("Fuel_Benzin.cds"), u("Fuel_Gaz.cds"), u("List_Cars.cds"),
                             u("Rez_Work_Car.cds"), u("Spravka_Cars.cds"), u("Spravka_Map.cds"),
                             u("Spravka_Voditeli.cds")};
    const QStringList journal{u("Fuel_Benzin.cds"), u("Fuel_Gaz.cds"), u("List_Cars.cds"), u("Rez_Work_Car.cds")};
    const QStringList none;
    // A table under a name outside the set, plus a text file. Alone, this must fail the import;
    // next to a Б_5б set, it must be ignored.
    const Fill strays = [](const QString &folder) {
        olddata::write(folder, "Notes.cds", data::shippedTable(u("Fuel_Gaz.cds")));
        QFile readme(folder + u("/readme.txt"));
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    };
    // Writes the whole old set, then applies the optional change to it.
    const auto old = [](const char *tag, const Fill &change = {}) -> Fill {
        return [=](const QString &folder) {
            olddata::writeOldDataSet(folder, u(tag));
            if (change)
                change(folder);
        };
    };
    const struct {
        const char *name;
        const char *tag;
        Fill fill;
        // Б_5б without a journal still replaces its other tables, while the journal keeps its one
        // marked row. A Б_6 or Б_6.1 journal alone replaces the four journal files and leaves no
        // tasks. Only Б_6.1 also brings distances and times.
        QStringList changed; // files of Base that change; none: the import fails
        size_t waybills, tasks;
    } cases[] = {
        {"a damaged journal", "Б_5б", old("Б_5б", [](const QString &f) { damage(f + u("/List_Cars.cds")); }), none, 1, 1},
        {"a stray table alone", "Б_6", strays, none, 1, 1},
        {"upper-case names", "Б_6",
         old("Б_6",
             [](const QString &f) {
                 for (const QString &name : QDir(f).entryList(QDir::Files))
                     QFile::rename(QDir(f).filePath(name), QDir(f).filePath(name.toUpper()));
             }),
         oldSet, 3, 3},
        {"a damaged table of a Б_6.1 set", "Б_6.1",
         old("Б_6.1", [](const QString &f) { damage(f + u("/Spravka_Voditeli.cds")); }), none, 1, 1},
        {"a petrol table stored as the journal", "Б_6.1",
         [](const QString &f) { olddata::write(f, "List_Cars.cds", data::shippedTable(u("Fuel_Benzin.cds"))); }, none,
         1, 1},
        {"a Б_6 journal alone empties its tasks and fuel rows", "Б_6",
         old("Б_6", [](const QString &f) { removeAllBut(f, {u("List_Cars.cds")}); }), journal, 3, 0},
        {"a Б_6.1 journal alone leaves the other tables", "Б_6.1",
         old("Б_6.1", [](const QString &f) { removeAllBut(f, {u("List_Cars.cds")}); }), journal, 3, 0},
        {"Б_5б without a journal keeps the journal", "Б_5б",
         old("Б_5б", [](const QString &f) { QFile::remove(f + u("/List_Cars.cds")); }),
         {u("Firma_client.cds"), u("Rez_Work_Car.cds"), u("Spravka_Cars.cds"), u("Spravka_Map.cds"),
          u("Spravka_Voditeli.cds")},
         1, 3},
        {"Б_5б with strays keeps the distances and times", "Б_5б", old("Б_5б", strays), oldSet, 3, 3},
        {"Б_6 distances and times alone bring nothing", "Б_6",
         old("Б_6", [](const QString &f) { removeAllBut(f, {u("LinkTable.cds"), u("Spravka_Time.cds")}); }), none, 1,
         1},
        {"Б_6.1 takes the distances and times too", "Б_6.1", old("Б_6.1"),
         oldSet + QStringList{u("LinkTable.cds"), u("Spravka_Time.cds")}, 3, 3},
    };
    data::writeSetting(*AppIni, data::settings::ZipPath, archives());
    const QString archiveOfToday = archives() + data::ImportArchiveName(QDate::currentDate());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeMarkedBase();
        ASSERT_TRUE(dm->LoadAll());
        // Removed so that the check on today's import archive sees only what this case made.
        QDir(archives()).removeRecursively();
        const QString archive =
            zipOf(u(c.tag) + (u(c.tag) == u("Б_5б") ? u("") : u("_")) + u("01.02.2009.zip"), c.fill);
        open(3);
        const QMap<QString, QByteArray> before = filesUnder(dir.filePath(u("Base")));

        ScriptedUi ui;
        ui.choose(UiRequestKind::OpenFile, archive).press(MessageButton::Ok);
        // A failed import shows one more box that needs answering.
        if (c.changed.isEmpty())
            ui.press(MessageButton::Ok);
        window->btImport_data->click();
        EXPECT_FALSE(window->isVisible());

        const QMap<QString, QByteArray> after = filesUnder(dir.filePath(u("Base")));
        QStringList changed;
        // The union of names on both sides, so a file added or removed counts as changed just like
        // one with different bytes.
        for (const QString &name : QSet<QString>(before.keyBegin(), before.keyEnd()) + QSet<QString>(after.keyBegin(), after.keyEnd()))
            if (before.value(name) != after.value(name) || before.contains(name) != after.contains(name))
                changed << name;
        changed.sort();
        QStringList expected = c.changed;
        expected.sort();
        EXPECT_EQ(changed, expected);
        EXPECT_EQ(rowsOf("List_Cars.cds"), c.waybills);
        EXPECT_EQ(rowsOf("Rez_Work_Car.cds"), c.tasks);
        EXPECT_FALSE(platform::terminationRequested());
        EXPECT_TRUE(filesUnder(dir.filePath(u("Tmp"))).isEmpty());
        // A failed import must give its reason on the second line of the message and must not
        // archive Base. A successful one must archive Base exactly as it was before the import.
        if (c.changed.isEmpty()) {
            EXPECT_EQ(ui.last().text.section(QLatin1Char('\n'), 0, 0), u("Неправильный формат импортируемых данных."));
            EXPECT_FALSE(ui.last().text.section(QLatin1Char('\n'), 1).isEmpty()) << "says what failed";
            EXPECT_FALSE(QFileInfo::exists(archiveOfToday));
        } else {
            // The data set as it was, archived before it was replaced.
            QTemporaryDir saved;
            EXPECT_TRUE(QFileInfo::exists(archiveOfToday));
            if (QFileInfo::exists(archiveOfToday))
                platform::extractAll(archiveOfToday, saved.path());
            EXPECT_EQ(filesUnder(saved.path()), before);
        }
    }
}

} // namespace
