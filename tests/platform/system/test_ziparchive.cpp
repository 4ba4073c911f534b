/*
 * Tests folder zipping, archive extraction and the move to the trash. zipFolder returns how many
 * files it stored, with names relative to the folder, and an empty folder adds no entry.
 * extractAll returns the number of files written and the names it refused, and both report
 * progress that rises to 100. Refused entries, damaged or encrypted archives and failed writes
 * must throw or be reported, and existing files in the target must keep their content.
 * moveToRecycleBin follows XDG_DATA_HOME, and deletes the file when that folder is missing.
 */
#include "platform/system/errors.h"
#include "platform/system/recyclebin.h"
#include "platform/system/ziparchive.h"
#include "tests/support/zipwriter.h"
#include "tests/support/smalldisk.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fixtures::ExtractWriteStandIn;
using fixtures::writeZip;
using fixtures::ZipEntry;

// Creates missing parent folders first, so tests can write nested paths in one call.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for append keeps the content, and setFileTime needs an open file.
void setDate(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Sorted, so the comparison does not depend on the order entries are stored in.
QStringList entryNames(const QString &zipPath)
{
    QuaZip zip(zipPath);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a helper that returns a value.
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    QStringList names = zip.getFileNameList();
    names.sort();
    return names;
}

TEST(ZipArchive, AFolderRoundTripsWithRelativeNamesDatesAndProgress)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("Base"));
    const QDateTime old(QDate(2007, 5, 14), QTime(10, 20, 30));
    writeFile(base + QStringLiteral("/List_Cars.cds"), QByteArray(300000, 'a'));
    writeFile(base + QStringLiteral("/sub/Заметки.txt"), "notes");
    writeFile(base + QStringLiteral("/.hidden"), "h");
    QDir().mkpath(base + QStringLiteral("/empty"));
    // The large file gets an old date so the restored date can be checked against it below.
    setDate(base + QStringLiteral("/List_Cars.cds"), old);

    QList<int> percents;
    const QString zipPath = dir.filePath(QStringLiteral("a.zip"));
    // Three files, the hidden one included. The empty folder adds no entry.
    EXPECT_EQ(platform::zipFolder(base, zipPath, [&](int p) { percents << p; }), 3);
    EXPECT_EQ(entryNames(zipPath), QStringList({QStringLiteral(".hidden"), QStringLiteral("List_Cars.cds"),
                                                 QStringLiteral("sub/Заметки.txt")}));
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_EQ(percents.last(), 100);
    // Percentages never go down and end at 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

    const QString out = dir.filePath(QStringLiteral("out"));
    // A file already in the target is overwritten by the archive's content.
    writeFile(out + QStringLiteral("/List_Cars.cds"), "older content");
    percents.clear();
    const platform::ExtractResult r = platform::extractAll(zipPath, out, [&](int p) { percents << p; });
    EXPECT_EQ(r.files, 3);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_EQ(readFile(out + QStringLiteral("/List_Cars.cds")), QByteArray(300000, 'a'));
    EXPECT_EQ(readFile(out + QStringLiteral("/sub/Заметки.txt")), QByteArray("notes"));
    // The empty folder had no entry, so extraction does not recreate it.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/empty")));
    // Zip times have two-second steps, so the restored date may be up to 2 seconds off.
    EXPECT_LE(std::abs(QFileInfo(out + QStringLiteral("/List_Cars.cds")).lastModified().secsTo(old)), 2);
    EXPECT_EQ(percents.last(), 100);
}

TEST(ZipArchive, BackslashNamesExtractIntoSubFolders)
{
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("w.zip"));
    // A backslash in an entry name acts as a folder separator on extraction.
    writeZip(zipPath, {{QStringLiteral("Base\\List_Cars.cds"), "x"}});
    const platform::ExtractResult r = platform::extractAll(zipPath, dir.filePath(QStringLiteral("t")));
    EXPECT_EQ(r.files, 1);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("t/Base/List_Cars.cds"))), QByteArray("x"));
}

TEST(ZipArchive, EntriesLeavingTheTargetOrNotPlainFilesAreRefused)
{
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("hostile.zip"));
    const QString absolute = dir.filePath(QStringLiteral("abs.cds"));
    // Six entries must be refused: a parent step, an absolute path, a drive letter path, a path
    // that climbs out through a subfolder, a link and a FIFO. Only ok.cds may be written.
    writeZip(zipPath, {
                          {QStringLiteral("../escaped.cds"), "1"},
                          {absolute, "2"},
                          {QStringLiteral("C:\\x.cds"), "3"},
                          {QStringLiteral("sub/../../up.cds"), "4"},
                          {QStringLiteral("link.cds"), "/etc/passwd", 0120777},
                          {QStringLiteral("fifo"), "", 0010644},
                          {QStringLiteral("ok.cds"), "5", 0100644},
                      });
    const QString target = dir.filePath(QStringLiteral("Base/inner"));
    // refusedEntries inspects the archive without extracting, so the target still does not exist
    // afterwards.
    EXPECT_EQ(platform::refusedEntries(zipPath).size(), 6);
    EXPECT_FALSE(QFileInfo::exists(target));
    const platform::ExtractResult r = platform::extractAll(zipPath, target);
    EXPECT_EQ(r.files, 1);
    EXPECT_EQ(r.refused.size(), 6);
    // Hidden and system entries are listed too, to show that ok.cds is the only thing written and
    // no link or FIFO appeared.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
              QStringList{QStringLiteral("ok.cds")});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Base/escaped.cds"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Base/up.cds"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("up.cds"))));
    EXPECT_FALSE(QFileInfo::exists(absolute));
}

TEST(ZipArchive, ADamagedEntryThrowsAndKeepsTheFileItWouldReplace)
{
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("bad.zip"));
    QByteArray content;
    for (int i = 0; i < 20000; ++i)
        content += QByteArray::number(i * 7919 % 10007);
    writeZip(zipPath, {{QStringLiteral("List_Cars.cds"), content}});
    QByteArray bytes = readFile(zipPath);
    // Flipping bytes 100 to 399 damages the archive while the file itself stays readable.
    for (int i = 100; i < 400; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    writeFile(zipPath, bytes);

    const QString target = dir.filePath(QStringLiteral("Base"));
    writeFile(target + QStringLiteral("/List_Cars.cds"), "keep me");
    // Extraction throws FileError, and the existing file keeps its content, so nothing was written
    // over it.
    EXPECT_THROW(platform::extractAll(zipPath, target), platform::FileError);
    EXPECT_EQ(readFile(target + QStringLiteral("/List_Cars.cds")), QByteArray("keep me"));
    // A missing archive also throws FileError.
    EXPECT_THROW(platform::extractAll(dir.filePath(QStringLiteral("missing.zip")), target), platform::FileError);
}

TEST(ZipArchive, AnEncryptedEntryIsNamedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("locked.zip"));
    writeZip(zipPath, {{QStringLiteral("List_Cars.cds"), "plain"},
                       {QStringLiteral("Spravka_Cars.cds"), "secret", 0, "pass"}});
    const QString target = dir.filePath(QStringLiteral("Base"));
    writeFile(target + QStringLiteral("/List_Cars.cds"), "keep me");
    try {
        platform::extractAll(zipPath, target);
        // extractAll must throw here, so returning normally counts as a failure.
        ADD_FAILURE() << "no error";
    } catch (const platform::FileError &e) {
        // The message names the archive and lists each password-protected entry. The checks below
        // show that the plain entry in the same archive is not extracted either.
        EXPECT_EQ(e.message(), QStringLiteral("Архив зашифрован: ") + zipPath
                                   + QStringLiteral("\nЗаписи, защищенные паролем, не извлекаются: Spravka_Cars.cds"));
    }
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("List_Cars.cds")});
    EXPECT_EQ(readFile(target + QStringLiteral("/List_Cars.cds")), QByteArray("keep me"));
}

TEST(ZipArchive, AFileThatCannotBeWrittenSaysWhyAndKeepsTheFileItWouldReplace)
{
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("a.zip"));
    writeZip(zipPath, {{QStringLiteral("List_Cars.cds"), QByteArray(5000, 'n')}});
    const QString target = dir.filePath(QStringLiteral("Base"));
    writeFile(target + QStringLiteral("/List_Cars.cds"), "keep me");
    const struct {
        QFileDevice::FileError error;
        bool noRoom;
        QString text;
    } cases[] = {
        {QFileDevice::ResourceError, true,
         QStringLiteral("Недостаточно места на диске: не удалось записать файл List_Cars.cds в каталог ") + target
             + QLatin1Char('.')},
        {QFileDevice::WriteError, false, QStringLiteral("Не удалось записать файл ") + target + QStringLiteral("/List_Cars.cds")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The first bytes reach the file, then the disk refuses.
        ExtractWriteStandIn full([&](QFileDevice &out, const QByteArray &bytes) {
            out.write(bytes.left(100));
            return c.error;
        });
        try {
            platform::extractAll(zipPath, target);
            ADD_FAILURE() << "no error";
        } catch (const platform::FileError &e) {
            // ResourceError must come out as StorageError, the no-room kind, and WriteError as a
            // plain FileError.
            EXPECT_EQ(dynamic_cast<const platform::StorageError *>(&e) != nullptr, c.noRoom);
            EXPECT_EQ(e.message(), c.text);
        }
        // No partial file is left beside the original, and the original is unchanged.
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("List_Cars.cds")});
        EXPECT_EQ(readFile(target + QStringLiteral("/List_Cars.cds")), QByteArray("keep me"));
    }
}

TEST(ZipArchive, AnArchiveThatCannotBeWrittenThrowsAndLeavesNothing)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("Base/a.cds")), "a");
    const QString zipPath = dir.filePath(QStringLiteral("no/such/folder/a.zip"));
    // The archive's parent folder does not exist, so zipFolder throws and leaves no file.
    EXPECT_THROW(platform::zipFolder(dir.filePath(QStringLiteral("Base")), zipPath), platform::FileError);
    EXPECT_FALSE(QFileInfo::exists(zipPath));
    // A source folder that does not exist throws too.
    EXPECT_THROW(platform::zipFolder(dir.filePath(QStringLiteral("nothing")), dir.filePath(QStringLiteral("b.zip"))),
                 platform::FileError);

    // An empty folder gives an archive without entries, which extracts to nothing.
    QDir().mkpath(dir.filePath(QStringLiteral("empty")));
    const QString empty = dir.filePath(QStringLiteral("empty.zip"));
    EXPECT_EQ(platform::zipFolder(dir.filePath(QStringLiteral("empty")), empty), 0);
    EXPECT_EQ(platform::extractAll(empty, dir.filePath(QStringLiteral("out"))).files, 0);
}

TEST(ZipArchive, AnArchiveOnAFullDiskSaysThereIsNoRoomAndLeavesNothing)
{
    QTemporaryDir dir;
    // 300 KiB of pseudo-random bytes, so the archive stays about as large as the file.
    QByteArray bytes(300 * 1024, '\0');
    quint32 x = 2463534242u; // xorshift: bytes that do not compress
    for (char &c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x >> 24);
    }
    writeFile(dir.filePath(QStringLiteral("Base/a.cds")), bytes);
    const QString folder = dir.filePath(QStringLiteral("BackUp"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString zipPath = folder + QStringLiteral("/a.zip");
    // The lambda returns 0 when the StorageError names the archive by its native path and no
    // archive is left, 1 otherwise, and 3 when nothing was thrown. Code 2 and kNoSmallDisk come
    // from runOnSmallDisk.
    const int code = fixtures::runOnSmallDisk(folder, 64, [&] {
        try {
            platform::zipFolder(dir.filePath(QStringLiteral("Base")), zipPath);
        } catch (const platform::StorageError &e) {
            // Printed, since only the return code comes back to the test.
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            const bool told = e.message()
                == QStringLiteral("Недостаточно места на диске: не удалось записать архив ")
                       + QDir::toNativeSeparators(zipPath);
            return told && !QFileInfo::exists(zipPath) ? 0 : 1;
        }
        return 3;
    });
    if (code == fixtures::kNoSmallDisk)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(code, 0) << "1: wrong text or the archive left, 2: another error, 3: no error";
}

TEST(RecycleBin, AFileGoesToTheTrashOfTheUsersDataFolder)
{
    QTemporaryDir dir;
    // Keeps the old value to restore at the end, since the environment is shared by the whole test
    // process.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    const QString path = dir.filePath(QStringLiteral("Б_6.2_01.02.2010.zip"));
    writeFile(path, "old");
    EXPECT_TRUE(platform::moveToRecycleBin(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    // With XDG_DATA_HOME set, the file lands in its Trash/files folder under its own name.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("data/Trash/files/Б_6.2_01.02.2010.zip"))), QByteArray("old"));
    // A second move of the now missing file returns false.
    EXPECT_FALSE(platform::moveToRecycleBin(path));

    // Without a data folder there is no trash: the file is deleted, nothing lands in the
    // working folder.
    const QString previousFolder = QDir::currentPath();
    QDir(dir.path()).mkpath(QStringLiteral("work"));
    // The working folder is changed so that a trash made relative to it would show up there.
    QDir::setCurrent(dir.filePath(QStringLiteral("work")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("missing"))));
    writeFile(path, "old");
    EXPECT_TRUE(platform::moveToRecycleBin(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("work"))).isEmpty());
    QDir::setCurrent(previousFolder);
    // Restores the working folder and the environment for the tests that follow.
    qputenv("XDG_DATA_HOME", previous);
}

} // namespace
