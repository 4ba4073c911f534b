#pragma once

#include "platform/system/ziparchive.h"

#include <QDate>
#include <QString>

namespace data {

// --- the data-set version tag ----------------------------------------------------------

// The short version text of a file version: up to and including the character after the
// first dot ("6.2.0.0" gives "6.2", "10.15.3" gives "10.1"); "НЕТ" when there is no dot.
QString versionTextOf(const QString &fileVersion);
// The short version text of this program ("6.2").
QString GetFileVersionText();
// "Б_" and the short version text: the table structure this version reads and writes.
QString DataSetVersionTag();

// --- names and folders -----------------------------------------------------------------

// A path as typed or stored, with "\" read as a separator.
QString pathOnDisk(const QString &path);
// The last part of a path, "\" and "/" both separating.
QString lastPathPart(const QString &path);
// A folder and a name joined with exactly one separator; "\" in the folder reads as one.
QString joinFolder(const QString &folder, const QString &name);
// Tag, "_", the day as short date text (a "/" there becomes ".") and ".zip".
QString ArchiveName(const QDate &day);
// The shipped empty-tables archive: "Clean/<tag>_clean.zip" under the program folder.
QString CleanArchivePath();
// The older tag of an archive to import, from the file's name: "Б_5б", "Б_6" or "Б_6.1"
// (a later match wins, in that order); empty when the name holds none.
QString ImportTagOf(const QString &path);

// --- writing ---------------------------------------------------------------------------

// Writes every file of the folder Base into the archive of `day` in `folder` and returns
// their number. The archive is written under a temporary name first; only when it is
// whole does an existing archive of that name go to the recycle bin and the new one take
// its name. Throws platform::FileError; an earlier archive stays then.
int SaveArchive(const QString &folder, const QDate &day, const platform::ZipProgress &progress = {});

// The automatic archive of start-up: a progress window, the archive in [Arxiv_Path]
// "Path_to_zip" (the default folder when absent or empty, created when missing), the
// folder and today's date written back. Silent: a failure leaves the date as it was,
// so that the next start tries again.
void AutoArchiveBase(const QDate &today = QDate::currentDate());

// --- restoring -------------------------------------------------------------------------

// Extracts an archive into a staging folder under Tmp, checks that every table file in
// it loads (the tasks' table with its stored fields), and only then moves its files into
// Base, replacing those of the same name. Throws platform::FileError or the reason a
// table does not load; Base stays as it was then.
platform::ExtractResult RestoreArchive(const QString &zipPath, const platform::ZipProgress &progress = {});

} // namespace data
