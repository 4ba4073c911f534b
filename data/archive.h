#pragma once

#include "platform/system/ziparchive.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace platform {
class IniFile;
}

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

// The name of the archive taken before an import on `day`: the day's archive name marked
// "_перед_импортом", and "_2", "_3", ... from the second `number` on.
QString ImportArchiveName(const QDate &day, int number = 1);

// Archives the folder Base before an import: into [Arxiv_Path] "Path_to_zip" of
// `settings` (the default folder when absent or empty, created when missing) under the
// first import archive name of `today` that no file holds; no file is ever replaced and
// no setting changes. Returns the archive's path. Throws platform::StorageError when the
// folder cannot be made or the archive cannot be written.
QString ArchiveBeforeImport(const platform::IniFile &settings, const QDate &today);

// Archives the folder Base as the automatic archive does, without its window: into
// [Arxiv_Path] "Path_to_zip" of `settings` (the default folder when absent or empty,
// created when missing), then the folder and the day are written back, each as far as
// the settings file can be written. Throws platform::FileError when the archive cannot
// be made; the settings stay as they were then.
void ArchiveBase(platform::IniFile &settings, const QDate &today);

// The automatic archive of start-up: a progress window and ArchiveBase on the settings
// file. Silent: a failure leaves the date as it was, so that the next start tries again.
void AutoArchiveBase(const QDate &today = QDate::currentDate());

// --- replacing tables of Base ----------------------------------------------------------

// A new folder under Tmp of the program folder, removed with its content when freed.
// Throws platform::FileError.
std::unique_ptr<QTemporaryDir> makeStagingFolder();

// Renames the files of `folder` (not of its sub-folders) that hold a table of the set,
// matched without regard to case, to the set's names and returns those names. Two
// files of one table throw platform::AppError.
QStringList takeTablesOfSet(const QString &folder);

// Loads each named table file of `folder` as the data module would and checks that it
// holds its table's fields. Throws platform::AppError naming the table.
void checkTableFiles(const QString &folder, const QStringList &names);

// What a replacement of Base's tables is part of, as a start that finds it interrupted
// tells the user.
enum class ReplaceKind { Import, Restore };

// Moves the named files of `folder` into Base, replacing those of the same name, all or
// none: the files replaced are kept aside (a second link where the file system allows
// it, so that no table is ever missing from Base) until every new one is in place, and
// put back when one fails. A durable plan of the moves lets the next start undo them
// after a kill (see basereplace.h). Throws platform::FileError; Base is then as it was.
void replaceInBase(const QString &folder, const QStringList &names, ReplaceKind kind = ReplaceKind::Restore);

// --- restoring -------------------------------------------------------------------------

// Restores Base from an archive of this version (or the empty-tables archive). An
// archive with an entry that would leave the folder or is no plain file is refused
// whole. The archive is extracted into a staging folder, every table of the set in it
// must load with its table's fields, and only then are those tables moved into Base,
// all or none; other entries stay out of Base. Returns the number of tables restored.
// Throws platform::FileError or the reason a table does not load, or platform::AppError
// when the archive holds no table of the set; Base stays as it was.
int RestoreArchive(const QString &zipPath, const platform::ZipProgress &progress = {});

} // namespace data
