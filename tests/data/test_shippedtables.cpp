/*
 * Runs the build tool at MAKE_BASE_PATH on the schema at SCHEMA_PATH in a temporary folder, then
 * reads each written table with readTableFile and compares its fields and rows with
 * data::builtInSchema and the shipped lists. Further tests check that a second run rewrites a
 * read-only list only when its bytes differ from the shipped content, that an existing table file
 * is left as it is, and that the --clean mode writes an archive holding the tables named by
 * data::cleanArchiveFiles.
 */
#include "data/archive.h"
#include "data/tableschema.h"
#include "platform/system/ziparchive.h"
#include "platform/dataset/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The mode flags go before the schema path and the target; a run not finished within 60 seconds
// returns -1, otherwise the tool's exit code.
int runMakeBase(const QString &baseDir, const QStringList &mode = {})
{
    QProcess p;
    p.start(QStringLiteral(MAKE_BASE_PATH), mode + QStringList{QStringLiteral(SCHEMA_PATH), baseDir});
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitCode();
}

TEST(ShippedTables, BuildToolWritesEveryTableWithItsFieldsAndRows)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("Base"));
    ASSERT_EQ(runMakeBase(base), 0);

    const QStringList files = QDir(base).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 16) << files.join(QLatin1Char(' ')).toStdString();
    for (const data::TableSchema &t : data::builtInSchema()) {
        const platform::TablePacket p = platform::readTableFile(QDir(base).filePath(t.fileName));
        EXPECT_EQ(p.fields, t.fields) << t.fileName.toStdString();
        // Only these three tables are written with rows; every other table must have none.
        const bool listed = t.fileName == QLatin1String("Spravka_Time.cds") || t.fileName == QLatin1String("LinkTable.cds")
            || t.fileName == QLatin1String("Naselenie.cds");
        if (!listed) {
            EXPECT_EQ(p.rows.size(), 0u) << t.fileName.toStdString();
        }
    }

    const auto times = platform::readTableFile(QDir(base).filePath(QStringLiteral("Spravka_Time.cds")));
    // Five-minute steps from 00:00 to 23:55: 24 × 60 / 5 = 288 rows.
    ASSERT_EQ(times.rows.size(), 288u);
    EXPECT_EQ(times.rows.front()[0].toString(), "00:00");
    EXPECT_EQ(times.rows[1][0].toString(), "00:05");
    EXPECT_EQ(times.rows.back()[0].toString(), "23:55");

    const auto link = platform::readTableFile(QDir(base).filePath(QStringLiteral("LinkTable.cds")));
    // The distance table has 400 fields named by their number, the last being 399; its rows hold
    // place numbers 1 to 399 in field 0 and no distances.
    ASSERT_EQ(link.fields.size(), 400);
    EXPECT_EQ(link.fields.at(399).name, "399");
    EXPECT_EQ(link.fields.at(0).type, platform::FieldType::Float);
    ASSERT_EQ(link.rows.size(), 399u);
    EXPECT_EQ(link.rows.front()[0].toDouble(), 1.0);
    EXPECT_EQ(link.rows.back()[0].toDouble(), 399.0);
    EXPECT_FALSE(link.rows.back()[5].isValid());

    // The cities of the shipped list, population in thousands; the region list is empty.
    const auto cities = platform::readTableFile(QDir(base).filePath(QStringLiteral("Naselenie.cds")));
    ASSERT_EQ(cities.rows.size(), 1117u);
    EXPECT_EQ(cities.rows.front()[0].toString(), QString::fromUtf8("Адыгейск"));
    EXPECT_EQ(cities.rows.front()[1].toString(), QString::fromUtf8("Республика Адыгея"));
    EXPECT_DOUBLE_EQ(cities.rows.front()[2].toDouble(), 12.7);
    const auto moscow = std::find_if(cities.rows.begin(), cities.rows.end(), [](const platform::Row &r) {
        return r[0].toString() == QString::fromUtf8("Москва");
    });
    ASSERT_NE(moscow, cities.rows.end());
    EXPECT_DOUBLE_EQ((*moscow)[2].toDouble(), 11514.3);

    const auto journal = platform::readTableFile(QDir(base).filePath(QStringLiteral("List_Cars.cds")));
    ASSERT_EQ(journal.fields.size(), 29);
    EXPECT_EQ(journal.fields.at(23).name, "Calc_kf");
    EXPECT_EQ(journal.fields.at(23).size, 140);
}

// The read-only lists are written again when their shipped content changed, and only then.
TEST(ShippedTables, TheReadOnlyListsAreRewrittenOnlyWhenTheirContentChanged)
{
    QTemporaryDir dir;
    const QDir base(dir.filePath(QStringLiteral("Base")));
    ASSERT_EQ(runMakeBase(base.path()), 0);
    const QStringList lists{QStringLiteral("Spravka_Time.cds"), QStringLiteral("Naselenie.cds"),
                            QStringLiteral("Zima.cds")};
    QHash<QString, QByteArray> shipped;
    for (const QString &f : lists) {
        QFile file(base.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        shipped[f] = file.readAll();
    }

    // Lists of an older build: a city fewer, a region that is gone, times that differ.
    for (const QString &f : lists) {
        platform::TablePacket p = platform::readTableFile(base.filePath(f));
        // An empty list gets a row of text "1" in every field; any other loses its last row, so
        // each list differs from the shipped one.
        if (p.rows.empty())
            p.rows.push_back(platform::Row(size_t(p.fields.size()), QVariant(QStringLiteral("1"))));
        else
            p.rows.pop_back();
        platform::writeTableFile(base.filePath(f), p);
    }
    ASSERT_EQ(runMakeBase(base.path()), 0);
    // An old time stamp is set on each list after the rewrite; a third run that rewrote a file
    // would change it.
    const QDateTime old(QDate(2020, 1, 1), QTime(12, 0));
    for (const QString &f : lists) {
        QFile file(base.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_EQ(file.readAll(), shipped[f]) << f.toStdString();
        file.setFileTime(old, QFileDevice::FileModificationTime);
    }

    ASSERT_EQ(runMakeBase(base.path()), 0);
    // The content is the same as shipped, so no list is written again.
    for (const QString &f : lists)
        EXPECT_EQ(QFileInfo(base.filePath(f)).lastModified(), old) << f.toStdString();
}

TEST(ShippedTables, AnExistingTableIsNeverOverwritten)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("Base"));
    QDir().mkpath(base);
    const QString cars = QDir(base).filePath(QStringLiteral("Spravka_Cars.cds"));
    {
        QFile f(cars);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Bytes that are not a table file, so any rewrite would show.
        f.write("user data");
    }
    ASSERT_EQ(runMakeBase(base), 0);
    QFile f(cars);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("user data"));
    // Tables that are missing are still created beside the kept one.
    EXPECT_TRUE(QFileInfo::exists(QDir(base).filePath(QStringLiteral("List_Cars.cds"))));
}

TEST(ShippedTables, TheEmptyTablesArchiveHoldsTheJournalItsDetailsAndTheDistances)
{
    QTemporaryDir dir;
    // The archive goes into a folder that does not yet exist.
    const QString zipPath = dir.filePath(QStringLiteral("Clean/clean.zip"));
    ASSERT_EQ(runMakeBase(zipPath, {QStringLiteral("--clean")}), 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    // Exactly the five archived files are extracted.
    EXPECT_EQ(platform::extractAll(zipPath, out).files, 5);
    QStringList files = QDir(out).entryList(QDir::Files);
    QStringList expected = data::cleanArchiveFiles();
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);
    for (const QString &file : expected) {
        const platform::TablePacket p = platform::readTableFile(QDir(out).filePath(file));
        // Each archived table has the fields and row count of its shipped form; for the distance
        // table this is 399 place rows.
        const platform::TablePacket shipped = data::shippedTable(file);
        EXPECT_EQ(p.fields, shipped.fields) << file.toStdString();
        EXPECT_EQ(p.rows.size(), shipped.rows.size()) << file.toStdString();
    }
    EXPECT_EQ(data::shippedTable(QStringLiteral("LinkTable.cds")).rows.size(), 399u);
#ifdef CLEAN_ARCHIVE_FOLDER
    // The build names the shipped archive by the program's tag.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(CLEAN_ARCHIVE_FOLDER "/") + data::DataSetVersionTag()
                                  + QStringLiteral("_clean.zip")));
#endif
}

} // namespace
