#include "platform/dataset/dataset.h"
#include "platform/dataset/tabledocument.h"
#include "platform/dataset/tablefile.h"
#include "platform/dataset/tableprefetch.h"

#include <QFile>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <system_error>
#include <thread>

using namespace platform;

namespace {

void addFirm(Dataset &t, int index, const QString &name)
{
    t.append();
    t.fieldByName(QStringLiteral("Index_own"))->setAsInteger(index);
    t.fieldByName(QStringLiteral("Firma_own_car"))->setAsString(name);
    t.post();
}

TEST(TableDocumentTest, KnowsWhetherTheTableChangedSinceItsFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Sprown_car.cds"));
    Dataset table(QStringLiteral("clFirma_own"));
    table.setFieldDefs({{QStringLiteral("Index_own"), FieldType::Integer, 0},
                        {QStringLiteral("Firma_own_car"), FieldType::String, 40}});
    table.open();
    addFirm(table, 1, QStringLiteral("ООО «Вектор»"));
    writeTableFile(path, table.toPacket());

    TableDocument doc(&table, path);
    doc.load();
    EXPECT_FALSE(doc.changed()); // loading is no change
    table.edit();
    EXPECT_FALSE(doc.changed()); // an edit without changes
    table.fieldByName(QStringLiteral("Firma_own_car"))->setAsString(QStringLiteral("АО «Вектор»"));
    EXPECT_TRUE(doc.changed()); // a changed row not posted yet
    doc.save();                 // posts it
    EXPECT_FALSE(doc.changed());
    EXPECT_EQ(readTableFile(path).rows.size(), 1u);

    addFirm(table, 2, QStringLiteral("ООО «Луч»"));
    EXPECT_TRUE(doc.changed());
    doc.setPath(dir.path()); // a folder cannot be replaced by a file
    EXPECT_THROW(doc.save(), FileError);
    EXPECT_TRUE(doc.changed());
    EXPECT_EQ(readTableFile(path).rows.size(), 1u);

    // A check that refuses the packet leaves the table as it was.
    doc.setPath(path);
    EXPECT_THROW(doc.load([](const QList<FieldDef> &) { throw AppError(QStringLiteral("Поле не найдено.")); }), AppError);
    EXPECT_EQ(table.recordCount(), 2);
    doc.load();
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_FALSE(doc.changed());
}

// Files read ahead on worker threads give what reading them gives, taken in any order,
// each once; a read that failed throws when taken, with the reader's message. So also
// when threads cannot be started: the reads fall to those that run, or to the caller.
TEST(TablePrefetchTest, GivesWhatReadingGivesAndThrowsWhatReadingThrows)
{
    QTemporaryDir dir;
    const auto file = [&](const char *name) { return QDir(dir.path()).filePath(QLatin1String(name)); };
    const QList<FieldDef> fields = {{QStringLiteral("Poradk_N"), FieldType::Integer, 0},
                                    {QStringLiteral("Voditel"), FieldType::String, 30}};
    QStringList paths;
    for (int t = 0; t < 6; ++t) {
        TablePacket packet{fields, {}};
        for (int r = 0; r < 200 * t * t; ++r)
            packet.rows.push_back({r, QStringLiteral("Водитель %1").arg(r % (t + 3))});
        paths.append(file(QByteArray("table" + QByteArray::number(t) + ".cds").constData()));
        writeTableFile(paths.back(), packet);
    }
    QFile damaged(file("damaged.cds"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("\x96\x19\xE0\xBD") + QByteArray(40, 'x'));
    damaged.close();
    paths << file("damaged.cds") << file("missing.cds");

    const auto message = [](const QString &path) {
        try {
            readTableColumns(path);
        } catch (const TableFileError &e) {
            return e.message();
        }
        return QString();
    };
    struct Case {
        const char *name;
        int threads;
        int startable; // threads that can be started
    };
    const Case cases[] = {
        {"one thread", 1, 1},
        {"three threads", 3, 3},
        {"the second thread cannot start", 2, 1},
        {"no thread can start", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int started = 0;
        const auto start = [&](std::function<void()> work) {
            if (started == c.startable)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(work));
        };
        TablePrefetch prefetch(paths, c.threads, start);
        EXPECT_FALSE(prefetch.holds(file("other.cds")));
        // The smallest first: the order of the reads is the biggest first.
        for (int i = 5; i >= 0; --i) {
            ASSERT_TRUE(prefetch.holds(paths[i]));
            EXPECT_EQ(buildTablePacket(prefetch.take(paths[i])), buildTablePacket(readTableColumns(paths[i]))) << i;
            EXPECT_FALSE(prefetch.holds(paths[i])); // taken once
        }
        for (const QString &bad : {paths[6], paths[7]}) {
            ASSERT_FALSE(message(bad).isEmpty());
            try {
                prefetch.take(bad);
                ADD_FAILURE() << "no error";
            } catch (const TableFileError &e) {
                EXPECT_EQ(e.message(), message(bad));
            }
        }
    }
    // Dropped with nothing taken: the reads not begun are left, the others waited for.
    TablePrefetch untouched(paths, 1);
}

} // namespace
