#include "tests/data/olddata.h"
#include "tests/support/files.h"
#include "tests/support/killedchild.h"

#include "data/archive.h"
#include "data/basereplace.h"
#include "data/convertbases.h"
#include "data/settings.h"
#include "data/tableschema.h"

#include "platform/dataset/tablefile.h"
#include "platform/system/inifile.h"
#include "platform/system/programfolder.h"
#include "platform/system/ziparchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using olddata::u;
using Outcome = data::ReplaceRecovery::Outcome;

using fixtures::bytesOf;
using fixtures::filesUnder;


QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A row of the table's own type in every field, so that each table differs from the
// shipped one.
platform::TablePacket markedTable(const data::TableSchema &t)
{
    platform::TablePacket p = data::shippedTable(t);
    platform::Row r;
    for (const platform::FieldDef &f : p.fields) {
        switch (f.type) {
        case platform::FieldType::Integer:
            r.push_back(9001);
            break;
        case platform::FieldType::Boolean:
            r.push_back(true);
            break;
        case platform::FieldType::Float:
            r.push_back(1.5);
            break;
        case platform::FieldType::Date:
            r.push_back(QDate(2011, 1, 1));
            break;
        case platform::FieldType::DateTime:
            r.push_back(QDateTime(QDate(2011, 1, 1), QTime(9, 0)));
            break;
        case platform::FieldType::String:
        case platform::FieldType::Memo:
            r.push_back(u("New").left(f.type == platform::FieldType::String ? f.size : 3));
            break;
        }
    }
    p.rows.push_back(r);
    return p;
}

// A program folder with the shipped tables and two waybills in Base.
class ReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(u("Base"));
        for (const data::TableSchema &t : data::builtInSchema()) {
            platform::TablePacket p = data::shippedTable(t);
            if (t.fileName == u("List_Cars.cds"))
                for (int i = 1; i <= 2; ++i)
                    p.rows.push_back(olddata::row(p.fields, {{"Poradk_N", i}, {"N_Car_List", 10 * i}}));
            platform::writeTableFile(base(t.fileName), p);
        }
    }
    void TearDown() override
    {
        data::setReplaceStepHook({});
        platform::setProgramFolder(QString());
    }

    QString base(const QString &file = QString()) const { return dir.filePath(u("Base/") + file); }
    QString tmp(const QString &file = QString()) const { return dir.filePath(u("Tmp/") + file); }
    QString zipOf(const QString &name, const std::function<void(const QString &)> &fill) const
    {
        return fixtures::zipOf(dir, name, fill);
    }

    QTemporaryDir dir;
    data::TOldDM oldDM; // the import's data module
};

// The import of a whole older set and the restore of a whole archive (one table of it
// new to Base), killed after each step of their swap in turn: the next start puts Base
// back byte for byte, empties Tmp and says so once.
TEST_F(ReplaceTest, AKillAtAnyStepOfTheSwapIsUndoneAtTheNextStart)
{
    platform::IniFile settings(dir.filePath(u("K.INI")));
    data::writeSetting(settings, data::settings::ZipPath, dir.filePath(u("arch/")));
    const QString importZip = zipOf(u("Б_6_01.02.2009.zip"),
                                    [](const QString &folder) { olddata::writeOldDataSet(folder, u("Б_6")); });
    const QString restoreZip = zipOf(u("Б_6.2_01.02.2010.zip"), [](const QString &folder) {
        for (const data::TableSchema &t : data::builtInSchema())
            platform::writeTableFile(QDir(folder).filePath(t.fileName), markedTable(t));
    });
    const struct {
        const char *name;
        std::function<void()> run;
        int tables; // replaced in Base
        const char *message;
    } cases[] = {
        {"import", [&] { data::ImportDataSet(importZip, u("Б_6"), settings); }, 8,
         "Импорт данных был прерван; данные восстановлены в прежнем виде."},
        {"restore", [&] { data::RestoreArchive(restoreZip); }, 16, "Восстановление данных было прервано; данные восстановлены в прежнем виде."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (u(c.name) == u("restore"))
            QFile::remove(base(u("Spravka_TO.cds")));
        const QMap<QString, QByteArray> before = filesUnder(base());
        int killed = 0, mixed = 0;
        for (int step = 1;; ++step) {
            SCOPED_TRACE(step);
            QDir(dir.filePath(u("arch"))).removeRecursively();
            const fixtures::ChildEnd end = fixtures::runKilledAtReplaceStep(step, c.run);
            if (end == fixtures::ChildEnd::Finished) {
                // Past the last step: the swap is whole and leaves nothing to recover.
                const QMap<QString, QByteArray> after = filesUnder(base());
                EXPECT_NE(after, before);
                EXPECT_TRUE(entriesOf(tmp()).isEmpty());
                EXPECT_EQ(data::recoverInterruptedReplace().outcome, Outcome::None);
                EXPECT_EQ(filesUnder(base()), after);
                break;
            }
            ASSERT_EQ(end, fixtures::ChildEnd::Killed);
            ++killed;
            const QMap<QString, QByteArray> left = filesUnder(base());
            if (left != before)
                ++mixed;

            const data::ReplaceRecovery first = data::recoverInterruptedReplace();
            EXPECT_EQ(first.outcome, Outcome::Undone);
            EXPECT_EQ(first.message, u(c.message));
            EXPECT_EQ(filesUnder(base()), before);
            EXPECT_TRUE(entriesOf(tmp()).isEmpty()) << entriesOf(tmp()).join(u(", ")).toStdString();
            EXPECT_EQ(data::recoverInterruptedReplace().outcome, Outcome::None); // told once
            ASSERT_LT(step, 100);
        }
        // The plan, each file set aside, each file placed, the files made durable.
        EXPECT_EQ(killed, 1 + (c.tables - (u(c.name) == u("restore") ? 1 : 0)) + c.tables + 1);
        EXPECT_GT(mixed, 0); // the kills did leave Base half replaced
        // The next case starts from the same Base.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            writeFile(base(it.key()), it.value());
    }
}

TEST_F(ReplaceTest, LeftoversWithoutAPlanAndPlansThatDoNotReadAreRemovedAtStart)
{
    const QMap<QString, QByteArray> before = filesUnder(base());
    const char *plans[] = {
        nullptr,
        "garbage\n",
        // Cut before its end.
        "Kelvoran replace plan\nkind import\naside replaced-aaaaaa\nreplaced List_Cars.cds\n",
        // Names that leave their folders.
        "Kelvoran replace plan\nkind import\naside replaced-aaaaaa\nreplaced ../K.INI\nend\n",
        "Kelvoran replace plan\nkind restore\naside ../Base\nplaced List_Cars.cds\nend\n",
    };
    for (const char *plan : plans) {
        SCOPED_TRACE(plan ? plan : "no plan");
        writeFile(tmp(u("stage-x1y2z3/new/List_Cars.cds")), "staged");
        writeFile(tmp(u("replaced-aaaaaa/List_Cars.cds")), "old journal");
        writeFile(tmp(u("replace.plan.Ab12Cd")), "partial");
        writeFile(tmp(u("Spravka_TO.cds")), "not ours");
        if (plan)
            writeFile(tmp(u("replace.plan")), plan);

        const data::ReplaceRecovery found = data::recoverInterruptedReplace();
        EXPECT_EQ(found.outcome, Outcome::None);
        EXPECT_TRUE(found.message.isEmpty());
        EXPECT_EQ(filesUnder(base()), before);
        EXPECT_EQ(entriesOf(tmp()), QStringList{u("Spravka_TO.cds")});
    }
    // No Tmp at all.
    QDir(tmp()).removeRecursively();
    EXPECT_EQ(data::recoverInterruptedReplace().outcome, Outcome::None);
}

// A plan that cannot be carried out stays, with its files, for the next start.
TEST_F(ReplaceTest, AnUndoThatFailsKeepsThePlanAndTheReplacedFiles)
{
    const QByteArray plan = "Kelvoran replace plan\nkind import\naside replaced-bbbbbb\n"
                            "replaced Spravka_TO.cds\nreplaced List_Cars.cds\nend\n";
    writeFile(tmp(u("replace.plan")), plan);
    writeFile(tmp(u("replaced-bbbbbb/Spravka_TO.cds")), "old services");
    writeFile(tmp(u("replaced-bbbbbb/List_Cars.cds")), "old journal");
    writeFile(tmp(u("stage-x1y2z3/List_Cars.cds")), "staged");
    // The journal's name is taken by a folder that is not empty.
    ASSERT_TRUE(QFile::remove(base(u("List_Cars.cds"))));
    writeFile(base(u("List_Cars.cds/x")), "x");

    const data::ReplaceRecovery found = data::recoverInterruptedReplace();
    EXPECT_EQ(found.outcome, Outcome::Failed);
    EXPECT_EQ(found.message, u("Импорт данных был прерван, и восстановить данные не удалось: не удалось заменить файл ")
                                 + QDir::toNativeSeparators(base(u("List_Cars.cds"))) + u(".\nПрежние файлы сохранены в ")
                                 + QDir::toNativeSeparators(tmp(u("replaced-bbbbbb"))) + u("."));
    EXPECT_EQ(bytesOf(base(u("Spravka_TO.cds"))), QByteArray("old services"));
    EXPECT_EQ(bytesOf(tmp(u("replace.plan"))), plan);
    EXPECT_EQ(bytesOf(tmp(u("replaced-bbbbbb/List_Cars.cds"))), QByteArray("old journal"));
    EXPECT_EQ(entriesOf(tmp()), QStringList({u("replace.plan"), u("replaced-bbbbbb")}));

    // Once the cause is gone, the next start finishes the undo.
    QDir(base(u("List_Cars.cds"))).removeRecursively();
    EXPECT_EQ(data::recoverInterruptedReplace().outcome, Outcome::Undone);
    EXPECT_EQ(bytesOf(base(u("List_Cars.cds"))), QByteArray("old journal"));
    EXPECT_TRUE(entriesOf(tmp()).isEmpty());
}

} // namespace
