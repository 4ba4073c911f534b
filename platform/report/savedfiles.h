#pragma once

#include <QString>

#include <functional>

namespace platform {

// The path a save dialog of the preview offers for a file of `suffix` ("pdf", "xlsx"):
// the folder last saved to in this run, at first the user's documents folder (the home
// folder when there is none), and the document's name made fit for a file name
// ("Путевой лист 57.pdf"), "Отчет" when the report has no name.
// A document's name as a file's name, without the characters a file name cannot hold.
QString documentFileBaseName(const QString &documentName);

QString offeredSavePath(const QString &documentName, const QString &suffix);

// Asks for the file to save to through the UI seam, starting at offeredSavePath. The
// chosen path gets the suffix when it lacks it, and its folder is remembered for the
// next dialog; empty when cancelled.
QString askSavePath(const QString &caption, const QString &filter, const QString &documentName,
                    const QString &suffix);

// Opens a written file in the program the desktop has for it. Where none is set up,
// tells the user where the file was written. A test may put its own opener in place of
// the desktop's; an empty function restores it.
using FileOpener = std::function<bool(const QString &path)>;
void setFileOpener(FileOpener opener);
void openWrittenFile(const QString &path);

} // namespace platform
