/*
 * Checks the start-up translation step: once installQtTranslations has loaded Qt's Russian
 * catalogues, standard button texts and Qt's own error strings read in Russian. The second test
 * starts a child program, whose path comes from LOCALE_CHILD_PATH, under several locale
 * environments. Each environment starts from the system one with every LANG, LANGUAGE and LC_
 * variable removed. The child prints one line per folder entry with four cells split by '|', then
 * a number from the C library.
 */
#include "platform/skin/qttranslations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Qt's own texts after the start-up's translation step: standard buttons and the error
// of a failed table write read in Russian.
TEST(QtTranslations, StandardButtonsAndSystemErrorsAreRussian)
{
    // installQtTranslations answers false when the catalogues cannot be loaded; the test is then
    // skipped, not failed.
    if (!platform::installQtTranslations())
        GTEST_SKIP() << "Qt's Russian catalogues are not installed";
    // Its destructor runs however the test ends, a failed ASSERT included, deleting every
    // translator under the application so later tests see Qt's untranslated texts.
    struct Removed {
        ~Removed() { qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator *>()); }
    } removed;

    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QString::fromUtf8("Сохранить"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Отмена"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A directory takes the file's name, so opening a QSaveFile there fails with Qt's "is a
    // directory" error, compared here in Russian.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("List_Cars.cds")));
    QSaveFile file(dir.filePath(QStringLiteral("List_Cars.cds")));
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.errorString(), QString::fromUtf8("Имя файла ссылается на каталог"));
}

// Qt's file dialog reads Russian whatever locale the environment names, none included:
// sizes, file types and dates of its list; the C library still prints numbers with a dot.
TEST(QtTranslations, FileDialogListIsRussianWhateverTheEnvironment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Отчеты")));
    QFile file(dir.filePath(QStringLiteral("data")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 189 bytes, so the dialog's size cell reads "189 байты".
    file.write(QByteArray(189, '\1'));
    file.close();

    const QList<QStringList> environments = {
        {},
        {QStringLiteral("LANG=C")},
        {QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL=C")},
        {QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("LC_TIME=en_GB.UTF-8"), QStringLiteral("LANGUAGE=en")},
    };
    for (const QStringList &variables : environments) {
        SCOPED_TRACE(variables.join(QLatin1Char(' ')).toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Inherited locale variables are removed so only the case's own ones reach the child; the
        // empty case gives it no locale at all.
        for (const QString &name : env.keys())
            if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE"))
                env.remove(name);
        for (const QString &v : variables)
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        // The offscreen platform lets the child build its QApplication without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(LOCALE_CHILD_PATH), {dir.path()});
        // The child gives up waiting for the folder after five seconds, well inside this limit.
        ASSERT_TRUE(child.waitForFinished(20000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two entries, the folder and the file, and the number line.
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
        // Day.month.year then hours:minutes, the Russian short form.
        const QRegularExpression russianDate(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
        for (const QString &line : lines.mid(0, 2)) {
            SCOPED_TRACE(line.toStdString());
            const QStringList cells = line.split(QLatin1Char('|'));
            ASSERT_EQ(cells.size(), 4);
            // The folder's type must read "Папка"; the file's type must start with a Cyrillic
            // letter.
            if (cells[0] == QStringLiteral("Отчеты")) {
                EXPECT_EQ(cells[2], QStringLiteral("Папка"));
            } else {
                EXPECT_EQ(cells[1], QStringLiteral("189 байты"));
                EXPECT_TRUE(cells[2].contains(QRegularExpression(QStringLiteral("^[А-Яа-яЁё]")))) << "type in English";
            }
            EXPECT_TRUE(russianDate.match(cells[3]).hasMatch());
        }
        // With a Russian numeric C locale this would print "1,5"; the dot shows the C library's
        // numbers are left alone.
        EXPECT_EQ(lines[2], QStringLiteral("1.5"));
    }
}

} // namespace
