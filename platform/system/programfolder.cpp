/*
 * Finds the program's folder and the files in it: a folder set with setProgramFolder wins, then
 * the executable's folder once a QCoreApplication exists, else the current directory; the settings
 * and lock paths are built on that folder each time they are asked for.
 */
#include "platform/system/programfolder.h"
#include "version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {
QString &folderOverride()
{
    static QString f;
    return f;
}
QString &fileNameOverride()
{
    static QString f;
    return f;
}
} // namespace

QString programFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setProgramFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString programPath(const QString &relative)
{
    QString rel = relative;
    // Backslashes become slashes, so data\x.txt also works on Unix.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(programFolder()).filePath(rel);
}

void setProgramFileName(const QString &baseName)
{
    fileNameOverride() = baseName;
}

QString settingsFilePath()
{
    QString base = fileNameOverride();
    if (base.isEmpty()) {
        // completeBaseName drops only the last suffix, so app.v2.exe gives app.v2.INI.
        base = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                            : QStringLiteral("Kelvoran");
    }
    return QDir(programFolder()).filePath(base + QStringLiteral(".INI"));
}

QString lockFilePath()
{
    return QDir(programFolder()).filePath(QStringLiteral("Kelvoran.lock"));
}

QString programVersion()
{
    return QStringLiteral(KELVORAN_VERSION);
}

} // namespace platform
