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

// A file made elsewhere whose text is longer than its String field declares (a plate of 10
// characters in a field of 3): the field is widened to hold it, and the text is written
// back whole.
TEST(TableDocumentTest, ATextLongerThanItsFieldIsKeptWhole)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Spravka_Cars.cds"));
    TablePacket packet{{{QStringLiteral("Poradk_N"), FieldType::Integer, 0}, {QStringLiteral("Gos_N"), FieldType::String, 255}},
                       {{1, QStringLiteral("WIDE-GOS-1")}, {2, QStringLiteral("А1")}}};
    QByteArray bytes = buildTablePacket(packet);
    // Gos_N's "WIDTH": its name, length and type, then the 16-bit width.
    const qsizetype width = bytes.indexOf("\x05WIDTH", bytes.indexOf("\x05Gos_N")) + 6 + 4;
    bytes[width] = 3;
    bytes[width + 1] = 0;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(readTableColumns(path).fields().at(1).size, 3);

    Dataset table(QStringLiteral("clCars"));
    TableDocument doc(&table, path);
    doc.load();
    EXPECT_EQ(table.fieldByName(QStringLiteral("Gos_N"))->asString(), QStringLiteral("WIDE-GOS-1"));
    EXPECT_EQ(table.fieldByName(QStringLiteral("Gos_N"))->size(), 10);
    table.last();
    table.edit();
    table.fieldByName(QStringLiteral("Gos_N"))->setAsString(QStringLiteral("В777ОР"));
    doc.save();
    const TablePacket saved = readTableFile(path);
    ASSERT_EQ(saved.rows.size(), 2u);
    EXPECT_EQ(saved.rows[0][1].toString(), QStringLiteral("WIDE-GOS-1"));
    EXPECT_EQ(saved.rows[1][1].toString(), QStringLiteral("В777ОР"));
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
