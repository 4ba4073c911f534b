/*
 * Packs a folder into a zip archive and unpacks one into a folder through QuaZip, reporting
 * progress in whole percents through a Progress counter fed by the bytes copied. zipFolder lists
 * and sorts the files first to learn the byte total, then streams each file into its entry; on any
 * failure it closes and deletes the archive, and a full disk becomes a StorageError.
 * refusedEntries and extractAll share isRefused, so the listing matches what extraction skips.
 * extractAll writes each file into a QSaveFile through the writer held by extractWrite(), which
 * setExtractWrite replaces.
 */
#include "platform/system/ziparchive.h"
#include "platform/system/errors.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace platform {
namespace {

// Bytes read per step, 1 MiB (1048576), for both packing and unpacking.
constexpr qint64 kChunk = 1 << 20;

// Reports the share of `total` done, only when the percentage changes.
class Progress {
public:
    Progress(const ZipProgress &report, qint64 total) : m_report(report), m_total(total) {}
    void add(qint64 bytes)
    {
        m_done += bytes;
        // Example: total 300, 150 done gives 50. A total of 0 (only empty files) gives 100 at
        // once; std::min caps the value when more bytes arrive than were counted, as with a file
        // grown after listing.
        const int percent = m_total > 0 ? int(m_done * 100 / m_total) : 100;
        if (m_report && percent != m_last) {
            m_last = percent;
            m_report(std::min(percent, 100));
        }
    }

private:
    // A reference to the caller's function: each Progress is a local beside the ZipProgress it
    // reports to.
    const ZipProgress &m_report;
    qint64 m_total;
    qint64 m_done = 0;
    int m_last = -1;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

FileError zipError(const QString &what, const QString &path)
{
    return FileError(what + native(path));
}

// Copies the whole of `in` to `out` in chunks, counting the bytes.
bool copyData(QIODevice &in, QIODevice &out, Progress &progress)
{
    while (!in.atEnd()) {
        const QByteArray buffer = in.read(kChunk);
        // An empty read before the end is a read error and a short write a write error; either
        // makes the caller fail the archive.
        if (buffer.isEmpty() || out.write(buffer) != buffer.size())
            return false;
        progress.add(buffer.size());
    }
    return true;
}

QFileDevice::FileError plainWrite(QFileDevice &out, const QByteArray &bytes)
{
    // write may take fewer bytes than asked, so it repeats; 0 or -1 ends it with the device's
    // error, or WriteError when the device records none.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return out.error() != QFileDevice::NoError ? out.error() : QFileDevice::WriteError;
        done += n;
    }
    return QFileDevice::NoError;
}

ExtractWrite &extractWrite()
{
    // A function-local static, so setExtractWrite and every extraction share one writer.
    static ExtractWrite write = plainWrite;
    return write;
}

// A file of the target that could not be written; a full disk says so and where.
[[noreturn]] void throwWriteFailure(QFileDevice::FileError error, const QString &path, const QString &target)
{
    // ResourceError is taken as no room left; the file is named relative to the target, e.g.
    // target "C:/out" and path "C:/out/a/b.txt" give "a\b.txt" on Windows.
    if (error == QFileDevice::ResourceError)
        throw StorageError(QStringLiteral("Недостаточно места на диске: не удалось записать файл %1 в каталог %2.")
                                .arg(native(QDir(target).relativeFilePath(path)), native(target)));
    throw zipError(QStringLiteral("Не удалось записать файл "), path);
}

// Unix file type bits of an entry's external attributes: 0 when the archive keeps none.
quint32 unixFileType(const QuaZipFileInfo64 &info)
{
    // Archives made on Unix keep st_mode in the upper 16 bits; the mask keeps its type: 0100000 a
    // regular file, 0040000 a folder, anything else (a link, a device) refused.
    return (info.externalAttr >> 16) & 0170000;
}

// The entry's path inside the target, or empty when it would leave the target.
QString safeRelativePath(QString name)
{
    // Backslashes become slashes first, so "a\..\b" is caught by the ".." test. Example: "a//b/"
    // gives "a/b"; "C:x", "/x" and "../x" give empty.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch())
        return QString();
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return QString();
    return parts.join(QLatin1Char('/'));
}

bool isFolderEntry(const QuaZipFileInfo64 &info)
{
    return info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'));
}

// An entry that would leave the target, or that is neither a plain file nor a folder.
bool isRefused(const QuaZipFileInfo64 &info)
{
    const quint32 type = unixFileType(info);
    // Type 0 (no Unix bits, as from Windows) passes; the folder type passes only for a name ending
    // in a separator.
    const bool plain = type == 0 || type == 0100000 || (isFolderEntry(info) && type == 0040000);
    return safeRelativePath(info.name).isEmpty() || !plain;
}

// An archive of no entries: only its end record, which the zip reader does not open.
bool isEmptyZip(const QString &path)
{
    QFile f(path);
    // The end record is 22 bytes plus a comment of at most 0xFFFF; word(8) and word(10) are the
    // entry counts, word(20) the comment length, and the file must be exactly record plus comment.
    if (!f.open(QIODevice::ReadOnly) || f.size() < 22 || f.size() > 22 + 0xFFFF)
        return false;
    const QByteArray end = f.read(22);
    const auto word = [&](int at) { return quint8(end[at]) | quint8(end[at + 1]) << 8; };
    return end.startsWith(QByteArrayLiteral("PK\x05\x06")) && word(8) == 0 && word(10) == 0
           && f.size() == 22 + word(20);
}

} // namespace

int zipFolder(const QString &folder, const QString &zipPath, const ZipProgress &progress)
{
    const QDir root(folder);
    if (!root.exists())
        throw zipError(QStringLiteral("Каталог не найден: "), folder);
    QStringList names;
    qint64 total = 0;
    // Files only, hidden and system ones too; an empty folder gets no entry.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << root.relativeFilePath(it.filePath());
        total += it.fileInfo().size();
    }
    // Sorted, so the archive's order does not depend on the file system's listing order.
    names.sort();

    // An archive already of that name is gone even when creating the new one then fails.
    QFile::remove(zipPath);
    QFile file(zipPath); // ours, so that its error outlives the archive's close
    QuaZip zip(&file);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        throw zipError(QStringLiteral("Не удалось создать архив "), zipPath);
    Progress done(progress, total);
    const auto fail = [&](const QString &what, const QString &path) {
        // Closed first, so the file is released before removal and a failed final write shows in
        // file.error().
        zip.close();
        if (file.error() == QFileDevice::ResourceError) {
            QFile::remove(zipPath);
            throw StorageError(QStringLiteral("Недостаточно места на диске: не удалось записать архив ")
                               + native(zipPath));
        }
        QFile::remove(zipPath);
        throw zipError(what, path);
    };
    for (const QString &name : names) {
        const QString path = root.filePath(name);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Не удалось прочитать файл "), path);
        QuaZipFile out(&zip);
        if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(name, path)))
            fail(QStringLiteral("Не удалось записать архив "), zipPath);
        const bool copied = copyData(in, out, done);
        // Closing writes the rest of the entry; its errors only show after it.
        out.close();
        if (!copied || out.getZipError() != ZIP_OK)
            fail(QStringLiteral("Не удалось записать архив "), zipPath);
    }
    // Closing writes the central directory, so a full disk can first show here.
    zip.close();
    if (zip.getZipError() != ZIP_OK || file.error() != QFileDevice::NoError) {
        QFile::remove(zipPath);
        if (file.error() == QFileDevice::ResourceError)
            throw StorageError(QStringLiteral("Недостаточно места на диске: не удалось записать архив ")
                               + native(zipPath));
        throw zipError(QStringLiteral("Не удалось записать архив "), zipPath);
    }
    if (progress)
        progress(100);
    // The count of files, not of bytes.
    return int(names.size());
}

QStringList refusedEntries(const QString &zipPath)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        if (isEmptyZip(zipPath))
            return {};
        throw zipError(QStringLiteral("Не удалось открыть архив "), zipPath);
    }
    QStringList refused;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64())
        if (isRefused(info))
            refused << info.name;
    // Errors met while reading the central directory show only after the listing.
    if (zip.getZipError() != UNZ_OK)
        throw zipError(QStringLiteral("Архив поврежден: "), zipPath);
    return refused;
}

ExtractResult extractAll(const QString &zipPath, const QString &targetFolder, const ZipProgress &progress)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        if (isEmptyZip(zipPath))
            return ExtractResult{};
        throw zipError(QStringLiteral("Не удалось открыть архив "), zipPath);
    }
    const QList<QuaZipFileInfo64> infos = zip.getFileInfoList64();
    qint64 total = 0;
    QStringList encrypted;
    for (const QuaZipFileInfo64 &info : infos) {
        total += qint64(info.uncompressedSize);
        if (info.flags & 1) // general purpose bit 0: the entry is encrypted
            encrypted << info.name;
    }
    // Thrown before the target folder is made, so nothing is written.
    if (!encrypted.isEmpty())
        throw FileError(QStringLiteral("Архив зашифрован: ") + native(zipPath)
                        + QStringLiteral("\nЗаписи, защищенные паролем, не извлекаются: ")
                        + encrypted.join(QStringLiteral(", ")));
    const QDir target(QDir(targetFolder).absolutePath());
    if (!QDir().mkpath(target.path()))
        throw zipError(QStringLiteral("Не удалось создать каталог "), target.path());

    ExtractResult result;
    Progress done(progress, total);
    int index = 0;
    // index walks infos in step with the zip's own file order, which the listing shares.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        const QuaZipFileInfo64 &info = infos.at(index);
        const QString relative = safeRelativePath(info.name);
        const bool folderEntry = isFolderEntry(info);
        if (isRefused(info)) {
            result.refused << info.name;
            // Skipped bytes still count, so progress can reach 100.
            done.add(qint64(info.uncompressedSize));
            continue;
        }
        const QString path = target.filePath(relative);
        if (folderEntry) {
            if (!QDir().mkpath(path))
                throw zipError(QStringLiteral("Не удалось создать каталог "), path);
            continue;
        }
        // The parent folder is made even without a folder entry, which archives may leave out.
        if (!QDir().mkpath(QFileInfo(path).path()))
            throw zipError(QStringLiteral("Не удалось создать каталог "), QFileInfo(path).path());

        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly))
            throw zipError(QStringLiteral("Не удалось прочитать архив "), zipPath);
        // Unbuffered: a failed write shows at once, with its reason.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw zipError(QStringLiteral("Не удалось записать файл "), path);
        bool read = true;
        while (!in.atEnd()) {
            const QByteArray buffer = in.read(kChunk);
            if (buffer.isEmpty()) {
                read = false;
                break;
            }
            // On any error the QSaveFile is cancelled, so an existing file of that name keeps its
            // contents.
            const QFileDevice::FileError written = extractWrite()(out, buffer);
            if (written != QFileDevice::NoError) {
                out.cancelWriting();
                throwWriteFailure(written, path, target.path());
            }
            done.add(buffer.size());
        }
        in.close(); // checks the entry's checksum
        // An empty read before the end or a checksum mismatch both mean damage.
        if (!read || in.getZipError() != UNZ_OK) {
            out.cancelWriting();
            throw zipError(QStringLiteral("Архив поврежден: "), zipPath);
        }
        // commit replaces the target file; its error gives the reason reported.
        if (!out.commit())
            throwWriteFailure(out.error(), path, target.path());
        QFile written(path);
        // Opened for Append so nothing is truncated; a date that cannot be set is let pass.
        if (written.open(QIODevice::Append))
            written.setFileTime(info.dateTime, QFileDevice::FileModificationTime);
        ++result.files;
    }
    // goToNextFile also ends the loop on an error, which is told apart here.
    if (zip.getZipError() != UNZ_OK)
        throw zipError(QStringLiteral("Архив поврежден: "), zipPath);
    if (progress)
        progress(100);
    return result;
}

ExtractWrite setExtractWrite(ExtractWrite write)
{
    // The current writer is moved out and returned, so a test can put it back; an empty one brings
    // back plainWrite.
    ExtractWrite previous = std::move(extractWrite());
    extractWrite() = write ? std::move(write) : ExtractWrite(plainWrite);
    return previous;
}

} // namespace platform
