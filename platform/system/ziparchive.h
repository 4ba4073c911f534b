#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Progress of a whole archive in percent, 0 to 100.
using ZipProgress = std::function<void(int percent)>;

// Writes every file under `folder`, sub-folders included (empty ones are not stored),
// into a new zip archive at `zipPath`, deflated, each under its name relative to
// `folder` and with its own date and time. A file of that name is replaced. Returns the
// number of files added. Throws FileError when a file cannot be read or the archive
// cannot be written; no partial archive is left then.
int zipFolder(const QString &folder, const QString &zipPath, const ZipProgress &progress = {});

struct ExtractResult {
    int files = 0;       // files written
    QStringList refused; // entries not extracted: leaving the target, or not plain files
};

// The entries that extractAll would refuse, without extracting anything. Throws
// FileError when the archive cannot be read.
QStringList refusedEntries(const QString &zipPath);

// Extracts every entry of the archive into `targetFolder` (created when missing), with
// its sub-folders, replacing existing files and restoring the entries' dates; "\" in a
// stored name counts as a separator. Entries whose path would leave the target (".."
// parts, absolute or drive names) and entries that are not plain files (symbolic links,
// devices) are refused and listed. An archive with an encrypted entry is refused before
// anything is written. Throws FileError when the archive cannot be read or a file cannot
// be written (StorageError when the disk has no room left); the files written before stay.
ExtractResult extractAll(const QString &zipPath, const QString &targetFolder, const ZipProgress &progress = {});

// Writes the bytes of an extracted file to `out`; the device's error when not all are
// written, NoError otherwise.
using ExtractWrite = std::function<QFileDevice::FileError(QFileDevice &out, const QByteArray &bytes)>;
// Replaces the writer of extracted files (an empty one restores the plain write) and
// returns the previous one; tests stand a full disk in by it.
ExtractWrite setExtractWrite(ExtractWrite write);

} // namespace platform
