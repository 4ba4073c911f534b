#include "platform/skin/qttranslations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Qt's own texts after the start-up's translation step: standard buttons and the error
// of a failed table write read in Russian.
TEST(QtTranslations, StandardButtonsAndSystemErrorsAreRussian)
{
    if (!platform::installQtTranslations())
        GTEST_SKIP() << "Qt's Russian catalogues are not installed";
    struct Removed {
        ~Removed() { qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator *>()); }
    } removed;

    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QString::fromUtf8("Сохранить"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Отмена"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("List_Cars.cds")));
    QSaveFile file(dir.filePath(QStringLiteral("List_Cars.cds")));
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.errorString(), QString::fromUtf8("Имя файла ссылается на каталог"));
}

} // namespace
