/*
 * Picks and remembers where a report file is saved, and opens a file once it is written.
 * startFolder tries three places in order, each only if it exists: the folder that the last
 * completed askSavePath remembered in lastFolder, then the documents location, then the home
 * folder. offeredSavePath joins that folder with the cleaned document name and the suffix.
 * openWrittenFile uses the opener given to setFileOpener when one is set, otherwise the desktop
 * services; when opening fails, it shows the file's native path.
 */
#include "platform/report/savedfiles.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/uiseam.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

QString &lastFolder()
{
    // Function-local statics are made on first use and shared by every later call; the folder
    // stays empty until a save path is chosen.
    static QString folder;
    return folder;
}

FileOpener &fileOpener()
{
    static FileOpener opener;
    return opener;
}

QString startFolder()
{
    // A remembered folder that has since been removed falls through to the documents folder, so
    // the dialog never starts in a missing folder.
    if (!lastFolder().isEmpty() && QDir(lastFolder()).exists())
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

} // namespace

// A document's name as a file's: no folder separators nor the characters other systems
// refuse in a name, no dot or space at its ends.
QString documentFileBaseName(const QString &documentName)
{
    // simplified() trims both ends and turns each run of whitespace into one space, so "a  b\n"
    // becomes "a b" before the characters are replaced.
    QString name = documentName.simplified();
    for (QChar &c : name)
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // Leading dots are removed, not replaced, so ".plan" gives "plan". A name left empty, such as
    // "...", takes the fixed default name.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Отчет") : name;
}

QString offeredSavePath(const QString &documentName, const QString &suffix)
{
    return QDir(startFolder()).filePath(documentFileBaseName(documentName) + QLatin1Char('.') + suffix);
}

QString askSavePath(const QString &caption, const QString &filter, const QString &documentName,
                    const QString &suffix)
{
    QString fileName = getSaveFileName(caption, offeredSavePath(documentName, suffix), filter);
    if (fileName.isEmpty())
        return QString();
    // The check ignores case, so "Book.XLSX" is kept as it is for suffix "xlsx", while "Book"
    // becomes "Book.xlsx".
    if (!fileName.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        fileName += QLatin1Char('.') + suffix;
    lastFolder() = QFileInfo(fileName).absolutePath();
    return fileName;
}

void setFileOpener(FileOpener opener)
{
    fileOpener() = std::move(opener);
}

void openWrittenFile(const QString &path)
{
    // An empty std::function counts as no opener, which is how setFileOpener with an empty
    // function brings back the desktop services.
    const bool opened = fileOpener() ? fileOpener()(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        showMessageBox(MessageSource::ReportEngine, QStringLiteral("Экспорт в Excel"),
                       QStringLiteral("Книга записана в файл\n%1\nОткрыть её не удалось: в системе не настроена "
                                      "программа для таблиц.")
                           .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                       MessageKind::Information);
}

} // namespace platform
