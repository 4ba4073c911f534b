/*
 * Builds archive names from the program's version and a date, writes zip archives of the Base
 * folder, and restores Base from an archive. Every write goes to a partial file first and takes
 * its final name only when whole: SaveArchive and ArchiveBase send an older archive of that name
 * to the recycle bin, while ArchiveBeforeImport never replaces a file and takes the first free
 * numbered name. A restore runs in a fixed order: refuse unsafe entries, extract into a staging
 * folder under Tmp, rename matched tables to the set's names, check that each loads, then hand
 * them to replaceInBase. Failures are thrown as platform errors, and AutoArchiveBase is the only
 * function here that swallows them.
 */
#include "data/archive.h"
#include "data/basereplace.h"
#include "data/settings.h"
#include "data/tableschema.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/tablefile.h"
#include "platform/skin/progresswindow.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"
#include "platform/system/recyclebin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>


namespace data {

QString versionTextOf(const QString &fileVersion)
{
    const qsizetype dot = fileVersion.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("НЕТ");
    return fileVersion.left(dot + 2);
}

QString GetFileVersionText()
{
    return versionTextOf(platform::programVersion());
}

QString DataSetVersionTag()
{
    return QStringLiteral("Б_") + GetFileVersionText();
}

QString pathOnDisk(const QString &path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString lastPathPart(const QString &path)
{
    // With no separator both indexes are -1, so mid(0) returns the whole path.
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(sep + 1);
}

QString joinFolder(const QString &folder, const QString &name)
{
    QString f = pathOnDisk(folder);
    // The size check keeps a lone "/" so that the root stays the root; "dir//" becomes "dir".
    while (f.endsWith(QLatin1Char('/')) && f.size() > 1)
        f.chop(1);
    return f == QLatin1String("/") ? f + name : f + QLatin1Char('/') + name;
}

QString ArchiveName(const QDate &day)
{
    QString date = platform::shortDateText(day);
    // The short date text may hold separators, which would otherwise turn the archive name into
    // sub-folders.
    date.replace(QLatin1Char('/'), QLatin1Char('.'));
    date.replace(QLatin1Char('\\'), QLatin1Char('.'));
    return DataSetVersionTag() + QLatin1Char('_') + date + QStringLiteral(".zip");
}

QString CleanArchivePath()
{
    return platform::programPath(QStringLiteral("Clean\\") + DataSetVersionTag() + QStringLiteral("_clean.zip"));
}

QString ImportTagOf(const QString &path)
{
    const QString name = lastPathPart(path);
    QString tag;
    // The checks run in this order and each match overwrites the previous one, so a name holding
    // both "Б_5б" and "Б_6_" gives "Б_6".
    if (name.contains(QStringLiteral("Б_5б")))
        tag = QStringLiteral("Б_5б");
    if (name.contains(QStringLiteral("Б_6_")))
        tag = QStringLiteral("Б_6");
    if (name.contains(QStringLiteral("Б_6.1_")))
        tag = QStringLiteral("Б_6.1");
    return tag;
}

int SaveArchive(const QString &folder, const QDate &day, const platform::ZipProgress &progress)
{
    const QString path = joinFolder(folder, ArchiveName(day));
    const QString partial = path + QStringLiteral(".part");
    const int files = platform::zipFolder(platform::programPath(QStringLiteral("Base")), partial, progress);
    // QFile::rename does not overwrite an existing file, so the old archive must leave first. If
    // it cannot, the partial file is removed and the old archive stays.
    if (QFileInfo::exists(path) && !platform::moveToRecycleBin(path)) {
        QFile::remove(partial);
        throw platform::FileError(QStringLiteral("Не удалось заменить архив ") + QDir::toNativeSeparators(path));
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw platform::FileError(QStringLiteral("Не удалось записать архив ") + QDir::toNativeSeparators(path));
    }
    return files;
}

void ArchiveBase(platform::IniFile &settings, const QDate &today)
{
    QString folder = readArchiveFolder(settings, settings::ZipPath);
    if (folder.isEmpty())
        folder = defaultArchiveFolder();
    if (!QDir().mkpath(pathOnDisk(folder)))
        throw platform::FileError(QStringLiteral("Не удалось создать каталог ") + QDir::toNativeSeparators(folder));
    // The archive is written before any setting, so a failed archive throws with the folder and
    // the date unchanged.
    SaveArchive(folder, today);
    try {
        writeSetting(settings, settings::ZipPath, folder);
        writeSetting(settings, settings::ArchiveDate, platform::shortDateText(today));
    } catch (const platform::FileError &) {
        // The archive is made; a settings file that cannot be written keeps its values.
    }
}

void AutoArchiveBase(const QDate &today)
{
    platform::ProgressWindow window;
    window.setText(QStringLiteral("Автоматическая архивация"));
    window.setRange(0, 100);
    window.setPosition(0);
    window.setStayOnTop(true);
    window.show();
    platform::IniFile ini(platform::settingsFilePath());
    try {
        // The positions are fixed marks; ArchiveBase reports no progress of its own here.
        window.setPosition(10);
        ArchiveBase(ini, today);
        window.setPosition(99);
    } catch (const std::exception &) {
        // Silent: the date keeps its old value and the next start tries again.
    }
    window.close();
}

QString ImportArchiveName(const QDate &day, int number)
{
    QString name = ArchiveName(day);
    // ArchiveName always ends in ".zip", so four characters are cut before the suffix is added.
    name.chop(4); // ".zip"
    name += QStringLiteral("_перед_импортом");
    if (number > 1)
        name += QLatin1Char('_') + QString::number(number);
    return name + QStringLiteral(".zip");
}

QString ArchiveBeforeImport(const platform::IniFile &settings, const QDate &today)
{
    QString folder = readArchiveFolder(settings, settings::ZipPath);
    if (folder.isEmpty())
        folder = defaultArchiveFolder();
    const QString shown = QDir::toNativeSeparators(pathOnDisk(folder));
    if (!QDir().mkpath(pathOnDisk(folder)))
        throw platform::StorageError(QStringLiteral("Не удалось создать каталог архива ") + shown
                                     + QStringLiteral(".\nИмпорт данных не выполнен: данные не сохранены в архив."));
    const auto failed = [&](const QString &reason) {
        return platform::StorageError(QStringLiteral("Не удалось сохранить данные в архив в каталоге ") + shown
                                      + QStringLiteral(".\nИмпорт данных не выполнен.")
                                      + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
    };
    // Written under a name of its own first, then given the first free name: a file that
    // holds a name keeps it.
    QTemporaryFile partial(joinFolder(folder, ImportArchiveName(today) + QStringLiteral(".XXXXXX.part")));
    // The template's XXXXXX makes a name no other file holds. Opening creates the file, and
    // closing releases the handle so that zipFolder can write to the path.
    if (!partial.open())
        throw failed(partial.errorString());
    partial.close();
    try {
        // The zip error is rewrapped as a StorageError that keeps its message as the reason.
        platform::zipFolder(platform::programPath(QStringLiteral("Base")), partial.fileName());
    } catch (const platform::FileError &e) {
        throw failed(e.message());
    }
    const auto taken = [](const QString &path) {
        const QFileInfo info(path);
        // A dangling symbolic link reports exists() as false, yet still holds the name.
        return info.exists() || info.isSymLink();
    };
    for (int number = 1; number <= 9999; ++number) {
        const QString path = joinFolder(folder, ImportArchiveName(today, number));
        if (taken(path))
            continue;
        // rename fails rather than replace a file that appeared after the check, so no file is
        // ever overwritten.
        if (QFile::rename(partial.fileName(), path)) {
            // The temporary-file object is told not to remove its file when it goes out of scope.
            partial.setAutoRemove(false);
            return path;
        }
        // A failed rename while the name is still free is not a clash, so trying further numbers
        // would not help.
        if (!taken(path))
            break;
    }
    // The temporary file still auto-removes here, so no partial archive is left behind.
    throw failed(QString());
}

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

std::unique_ptr<QTemporaryDir> makeStagingFolder()
{
    const QString tmp = platform::programPath(QStringLiteral("Tmp"));
    if (!QDir().mkpath(tmp))
        throw platform::FileError(QStringLiteral("Не удалось создать каталог ") + native(tmp));
    // The "stage-" prefix is what removeLeftovers in basereplace.cpp clears after an interrupted
    // run.
    auto staging = std::make_unique<QTemporaryDir>(tmp + QStringLiteral("/stage-XXXXXX"));
    if (!staging->isValid())
        throw platform::FileError(QStringLiteral("Не удалось создать каталог в ") + native(tmp));
    return staging;
}

QStringList takeTablesOfSet(const QString &folder)
{
    const QDir dir(folder);
    QStringList names;
    // Hidden and system files are included, sub-folders are left out, and the order is by name.
    for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const TableSchema *table = tableOfSet(file);
        if (!table)
            continue;
        // Two entries that match one table, for example differing only in case, throw; the first
        // may already have been renamed by then.
        if (names.contains(table->fileName))
            throw platform::AppError(QStringLiteral("В архиве два файла таблицы ") + table->fileName + QLatin1Char('.'));
        // A rename is needed only when the case differs from the set's name.
        if (file != table->fileName && !moveFile(dir.filePath(file), dir.filePath(table->fileName)))
            throw platform::FileError(QStringLiteral("Не удалось переименовать файл ") + native(dir.filePath(file)));
        names << table->fileName;
    }
    return names;
}

void checkTableFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        const TableSchema *table = tableOfSet(name);
        if (!table)
            throw platform::AppError(QStringLiteral("Файл ") + name + QStringLiteral(" не является таблицей набора данных."));
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw platform::FileError(QStringLiteral("Не удалось прочитать файл ") + native(file.fileName()));
        platform::TableColumns columns;
        // Parse and load errors are rewrapped with the table's name, while the field and text
        // checks throw their own errors unchanged.
        try {
            columns = platform::parseTableColumns(file.readAll());
        } catch (const platform::AppError &e) {
            throw platform::AppError(QStringLiteral("Таблица ") + name + QStringLiteral(" не загружается. ") + e.message());
        }
        checkTableFields(*table, columns.fields());
        checkTableTexts(name, columns);
        platform::Dataset loaded;
        try {
            loaded.loadFromColumns(std::move(columns));
        } catch (const platform::AppError &e) {
            throw platform::AppError(QStringLiteral("Таблица ") + name + QStringLiteral(" не загружается. ") + e.message());
        }
    }
}

int RestoreArchive(const QString &zipPath, const platform::ZipProgress &progress)
{
    // The refusal comes before anything is extracted, so a refused archive leaves no staging
    // folder.
    const QStringList refused = platform::refusedEntries(zipPath);
    if (!refused.isEmpty())
        throw platform::FileError(QStringLiteral("Извлечение данных невозможно: в архиве есть записи, которые ведут "
                                                 "за пределы каталога или не являются файлами:\n")
                                  + refused.join(QLatin1Char('\n')));
    // The staging folder and everything left in it are removed when this pointer goes out of
    // scope, on return or on throw.
    const std::unique_ptr<QTemporaryDir> staging = makeStagingFolder();
    platform::extractAll(zipPath, staging->path(), progress);
    const QStringList tables = takeTablesOfSet(staging->path());
    if (tables.isEmpty())
        throw platform::AppError(QStringLiteral("В архиве ") + native(zipPath)
                                 + QStringLiteral(" нет ни одной таблицы набора данных: таблицы хранятся в архиве под "
                                                  "своими именами, без каталогов (например, List_Cars.cds).\n"
                                                  "Данные не изменены."));
    checkTableFiles(staging->path(), tables);
    // The default kind is Restore, which is what an interrupted replace reports at the next start.
    replaceInBase(staging->path(), tables);
    return int(tables.size());
}

} // namespace data
