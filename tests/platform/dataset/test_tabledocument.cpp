#include "platform/dataset/dataset.h"
#include "platform/dataset/tabledocument.h"
#include "platform/dataset/tablefile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
