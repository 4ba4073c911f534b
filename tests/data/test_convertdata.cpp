#include "tests/data/olddata.h"

#include "data/archive.h"
#include "data/convertbases.h"
#include "data/convertdata.h"
#include "data/dm.h"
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
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using platform::MessageButton;
using platform::MessageSource;
using platform::UiRequestKind;
using olddata::u;
using platform::testing::ScriptedUi;

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder with the shipped tables, two waybills and the shipped empty-tables
// archive; the data module loaded, the settings object and the window created.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setProgramFolder(dir.path());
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
    int waybills() const { return dm->clPutevki.active() ? dm->clPutevki.recordCount() : -1; }
    void open(int page)
    {
        ASSERT_TRUE(window->Prepare(page));
        window->show();
    }
    // An archive of the given tables in a file of that name.
    QString zipOf(const QString &name, const std::function<void(const QString &)> &fill)
    {
        QTemporaryDir content;
        fill(content.path());
        const QString path = dir.filePath(u("in/") + name);
        QDir().mkpath(dir.filePath(u("in")));
        platform::zipFolder(content.path(), path);
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<data::TDM> dm;
    data::TOldDM oldDM;
    std::unique_ptr<data::TConvert_data> window;
};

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

    platform::writeTableFile(base(u("Sprown_car.cds")), data::shippedTable(u("Sprown_car.cds")));
    window->btExit->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waybills(), 3);
    EXPECT_TRUE(dm->clFirma_own.active());
}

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
    EXPECT_EQ(ui.requests().at(0).filter, u("Б_6.2*.zip"));
    EXPECT_EQ(ui.last().text, u("Файл с именем: \"\" не найден."));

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
    EXPECT_EQ(data::readSetting(*AppIni, data::settings::UnzipPath), folder + u("/"));
}

TEST_F(MaintenanceTest, AnArchiveWithADamagedTableLeavesBaseAsItWas)
{
    const QString archive = zipOf(u("Б_6.2_02.02.2010.zip"), [](const QString &folder) {
        olddata::write(folder, "Spravka_Cars.cds", data::shippedTable(u("Spravka_Cars.cds")));
        QFile f(folder + u("/List_Cars.cds"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("damaged");
    });
    open(1);
    QHash<QString, QByteArray> before;
    for (const QString &f : QDir(dir.filePath(u("Base"))).entryList(QDir::Files))
        before[f] = bytesOf(base(f));
    ScriptedUi ui;
    window->Path_to_unzip->setText(archive);
    ui.press(MessageButton::Yes).press(MessageButton::Ok);
    window->Do_UnZip->click();
    EXPECT_EQ(ui.last().source, MessageSource::AppError);
    EXPECT_TRUE(window->isVisible());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(bytesOf(base(it.key())), it.value()) << it.key().toStdString();
    EXPECT_EQ(QDir(dir.filePath(u("Base"))).entryList(QDir::Files).size(), before.size());
}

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
    EXPECT_EQ(ui.last().text, u("Неправильный формат импортируемых данных."));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(waybills(), 2);
}

TEST_F(MaintenanceTest, ImportOfEachOlderTagShowsTheImportedJournal)
{
    for (const char *tag : {"Б_5б", "Б_6", "Б_6.1"}) {
        SCOPED_TRACE(tag);
        // Leftovers of an earlier import stay out.
        QDir(dir.path()).mkpath(u("Tmp"));
        platform::writeTableFile(dir.filePath(u("Tmp/Spravka_TO.cds")), olddata::oldJournal(u("Б_6"), 5));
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
        EXPECT_TRUE(QDir(dir.filePath(u("Tmp"))).entryList({u("*.cds")}, QDir::Files).isEmpty());
        EXPECT_FALSE(platform::terminationRequested());
    }
}

} // namespace
