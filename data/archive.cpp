#include "data/archive.h"
#include "data/dm.h"
#include "data/settings.h"

#include "platform/dataset/tablefile.h"
#include "platform/skin/progresswindow.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"
#include "platform/system/recyclebin.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>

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
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(sep + 1);
}

QString joinFolder(const QString &folder, const QString &name)
{
    QString f = pathOnDisk(folder);
    while (f.endsWith(QLatin1Char('/')) && f.size() > 1)
        f.chop(1);
    return f == QLatin1String("/") ? f + name : f + QLatin1Char('/') + name;
}

QString ArchiveName(const QDate &day)
{
    QString date = platform::shortDateText(day);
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
        QString folder = readArchiveFolder(ini, settings::ZipPath);
        if (folder.isEmpty())
            folder = defaultArchiveFolder();
        if (QDir().mkpath(pathOnDisk(folder))) {
            window.setPosition(10);
            SaveArchive(folder, today);
            window.setPosition(99);
            writeSetting(ini, settings::ZipPath, folder);
            writeSetting(ini, settings::ArchiveDate, platform::shortDateText(today));
        }
    } catch (const std::exception &) {
        // Silent: the date keeps its old value and the next start tries again.
    }
    window.close();
}

platform::ExtractResult RestoreArchive(const QString &zipPath, const platform::ZipProgress &progress)
{
    const QString tmp = platform::programPath(QStringLiteral("Tmp"));
    if (!QDir().mkpath(tmp))
        throw platform::FileError(QStringLiteral("Не удалось создать каталог ") + QDir::toNativeSeparators(tmp));
    QTemporaryDir staging(tmp + QStringLiteral("/restore-XXXXXX"));
    if (!staging.isValid())
        throw platform::FileError(QStringLiteral("Не удалось создать каталог в ") + QDir::toNativeSeparators(tmp));
    const platform::ExtractResult result = platform::extractAll(zipPath, staging.path(), progress);

    QStringList files;
    QDirIterator it(staging.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(staging.path()).relativeFilePath(path);
        if (!path.endsWith(QStringLiteral(".cds"), Qt::CaseInsensitive))
            continue;
        const platform::TablePacket packet = platform::readTableFile(path);
        if (it.fileName().compare(QStringLiteral("Rez_Work_Car.cds"), Qt::CaseInsensitive) == 0)
            TDM::checkRezCarFields(packet.fields);
    }
    const QDir base(platform::programPath(QStringLiteral("Base")));
    for (const QString &file : files) {
        const QString target = base.filePath(file);
        std::error_code error;
        if (QDir().mkpath(QFileInfo(target).path()))
            std::filesystem::rename(QFile::encodeName(staging.filePath(file)).toStdString(),
                                    QFile::encodeName(target).toStdString(), error);
        else
            error = std::make_error_code(std::errc::io_error);
        if (error)
            throw platform::FileError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(target));
    }
    return result;
}

} // namespace data
