#pragma once

#include <QString>

namespace platform {

// The folder of the program file; tests point it at a temporary folder.
QString programFolder();
void setProgramFolder(const QString &folder);
// A path in the Windows form of the stored settings ("Base\List_Cars.cds") under the program folder.
QString programPath(const QString &relative);
// The settings file: the program file's name with the extension ".INI", beside it.
QString settingsFilePath();
void setProgramFileName(const QString &baseName);
// The lock file that keeps a second copy off the program folder's data.
QString lockFilePath();

// Version of the program file, compiled in.
QString programVersion();

} // namespace platform
