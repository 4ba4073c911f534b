/*
 * Tests the firm-name editor window, TForm1, against a temporary program folder. SetUp writes
 * three firms into Base/Sprown_car.cds, stored out of number order. A test opens that file through
 * the file dialog behind Button1, edits it through the dataset CDS1, its grid and its edits, and
 * reads back what close() or a change of file writes. ScriptedUi answers the file dialog and the
 * message boxes from a queue, so each answer is queued before the click that asks for it. A last
 * test checks the accessible name of each control that Tab can reach.
 */
#include "tests/support/text.h"
#include "firm_editor/firmeditor.h"

#include "platform/dataset/tablefile.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/programfolder.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dbcontrols.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fixtures::u;

using platform::MessageButton;
using platform::UiRequestKind;
using platform::testing::ScriptedUi;

// One seed row: the firm's number and its name.
struct Firm {
    int number;
    const char *name;
};

// Builds a packet with the editor's five columns, filling only the number and the name and leaving
// the other three null; the sizes 100 and 10 come back as the edits' maxLength in the opening
// test.
platform::TablePacket firms(std::initializer_list<Firm> rows)
{
    platform::TablePacket p;
    p.fields = {{u("Index_own"), platform::FieldType::Integer, 0},
                {u("Firma_own_car"), platform::FieldType::String, 100},
                {u("Adres_car"), platform::FieldType::String, 80},
                {u("Phone_car"), platform::FieldType::String, 20},
                {u("OKPO_car"), platform::FieldType::String, 10}};
    for (const Firm &f : rows)
        p.rows.push_back({f.number, u(f.name), QVariant(), QVariant(), QVariant()});
    return p;
}

// Numbers and names of a file's firms, in file order.
QStringList stored(const QString &path)
{
    QStringList out;
    for (const platform::Row &r : platform::readTableFile(path).rows)
        out << r[0].toString() + QLatin1Char(' ') + r[1].toString();
    return out;
}

class FirmEditorTest : public ::testing::Test {
protected:
    // Points the program folder at the temporary directory, so the dialog's starting folder is its
    // Base subfolder. It stops the application quitting when the form closes, because several
    // tests close it and keep going.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        platform::setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Base"));
        // Numbers 3, 1, 2 in file order let the tests tell the grid's sorted view apart from the
        // order in which the file is written.
        platform::writeTableFile(file, firms({{3, "Гамма"}, {1, "Альфа"}, {2, "Бета"}}));
        form.show();
    }
    // Resets both global settings so the next test starts from the defaults.
    void TearDown() override
    {
        platform::setProgramFolder(QString());
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // "Выбор файла" answered with a path (empty: cancelled).
    void choose(ScriptedUi &ui, const QString &path)
    {
        ui.choose(UiRequestKind::OpenFile, path);
        form.Button1->click();
    }
    QString nameShown() const { return form.Firma_own_car->text(); }
    // Lists CDS1 in its current order as "number name", the same format stored() uses, so the two
    // can be compared.
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < form.CDS1.recordCount(); ++i)
            out << form.CDS1.valueAt(i, 0).toString() + QLatin1Char(' ') + form.CDS1.valueAt(i, 1).toString();
        return out;
    }

    QTemporaryDir dir;
    // The initialiser reads dir, so dir must stay declared above it; members are built in
    // declaration order.
    QString file = dir.filePath(QStringLiteral("Base/Sprown_car.cds"));
    TForm1 form;
};

TEST_F(FirmEditorTest, WindowTextsAndControls)
{
    EXPECT_EQ(form.windowTitle(), "Редактор наименования фирмы для Kelvoran");
    EXPECT_TRUE(form.Label1->text().startsWith(u("       РЕДАКТИРОВАНИЕ НАЗВАНИЯ ФИРМЫ ДЛЯ ПРОГРАММЫ KELVORAN:\n")));
    // Four line breaks: the label runs to five lines.
    EXPECT_EQ(form.Label1->text().count(QLatin1Char('\n')), 4);
    EXPECT_TRUE(form.edPath->isReadOnly());
    EXPECT_FALSE(form.btAdd->isEnabled());
    EXPECT_FALSE(form.btDel->isEnabled());
    EXPECT_TRUE(form.DBG1->isReadOnly());
    QStringList titles;
    for (const platform::GridColumn &c : form.DBG1->gridColumns())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{u("№ п/п"), u("Наименование"), u("Адрес"), u("Телефон"), u("Код ОКПО")}));
    // The edits are announced by their labels.
    const auto buddyText = [&](QWidget *edit) {
        for (const QLabel *l : form.findChildren<QLabel *>())
            if (l->buddy() == edit)
                return l->text();
        return QString();
    };
    EXPECT_EQ(buddyText(form.Firma_own_car), "Наименование:");
    EXPECT_EQ(buddyText(form.Adres_car), "Адрес:");
    EXPECT_EQ(buddyText(form.Phone_car), "Телефон:");
    EXPECT_EQ(buddyText(form.OKPO_car), "Код ОКПО:");
}

TEST_F(FirmEditorTest, OpeningShowsTheFirmsByNumberAndClosingRewritesTheFile)
{
    ScriptedUi ui;
    choose(ui, file);
    // The filter names the one file, and the starting folder is Base under the program folder set
    // in SetUp.
    EXPECT_EQ(ui.last().filter, "Sprown_car.cds (Sprown_car.cds)");
    EXPECT_EQ(ui.last().directory, dir.filePath(QStringLiteral("Base")));
    EXPECT_EQ(form.edPath->text(), QDir::toNativeSeparators(file));
    EXPECT_TRUE(form.btAdd->isEnabled());
    EXPECT_TRUE(form.btDel->isEnabled());
    // Shown sorted by number, although the file holds 3, 1, 2.
    EXPECT_EQ(shown(), (QStringList{u("1 Альфа"), u("2 Бета"), u("3 Гамма")}));
    EXPECT_EQ(nameShown(), "Альфа");
    EXPECT_EQ(form.Firma_own_car->maxLength(), 100);
    EXPECT_EQ(form.OKPO_car->maxLength(), 10);

    // Nothing edited: the file is written all the same.
    QFile::remove(file);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(stored(file), (QStringList{u("3 Гамма"), u("1 Альфа"), u("2 Бета")}));
}

TEST_F(FirmEditorTest, AFirmAddedAfterADeletionTakesANumberNoFirmHasHad)
{
    ScriptedUi ui;
    choose(ui, file);
    // Row 1 of the sorted grid is firm number 2.
    form.DBG1->setCurrentIndex(form.DBG1->model()->index(1, 1)); // the second row
    EXPECT_EQ(nameShown(), "Бета");
    // No leaves all three rows in place; the question names the current firm's number.
    ui.press(MessageButton::No);
    form.btDel->click();
    EXPECT_EQ(ui.last().caption, "KelvoranEdit");
    EXPECT_EQ(ui.last().text, "Запись № 2 - будет удалена. Продолжить?");
    EXPECT_EQ(ui.last().messageKind, platform::MessageKind::Warning);
    EXPECT_EQ(ui.last().buttons, (QList<MessageButton>{MessageButton::Yes, MessageButton::No}));
    EXPECT_EQ(form.CDS1.recordCount(), 3);

    form.CDS1.first();
    ui.press(MessageButton::Yes);
    form.btDel->click();
    EXPECT_EQ(ui.last().text, "Запись № 1 - будет удалена. Продолжить?");
    EXPECT_EQ(shown(), (QStringList{u("2 Бета"), u("3 Гамма")}));

    form.btAdd->click();
    // 4 is one past the highest remaining number, 3; the freed number 1 is not reused.
    EXPECT_EQ(form.CDS1.fieldByName(QStringLiteral("Index_own"))->asInteger(), 4);
    form.Firma_own_car->selectAll();
    form.Firma_own_car->insert(u("Дельта"));
    EXPECT_TRUE(form.close());
    // The deleted row is gone, the rest keep their file order and the new firm is appended.
    EXPECT_EQ(stored(file), (QStringList{u("3 Гамма"), u("2 Бета"), u("4 Дельта")}));
}

TEST_F(FirmEditorTest, TheFirstFirmOfAnEmptyFileIsNumberOneAndDeletingInAnEmptyTableAsksNothing)
{
    platform::writeTableFile(file, firms({}));
    ScriptedUi ui;
    choose(ui, file);
    // No answer is queued here, so a question at this point would go unanswered.
    form.btDel->click(); // no question queued
    QFile::remove(file);
    // With nothing deleted or typed into an empty table, close() writes nothing and the removed
    // file stays absent.
    EXPECT_TRUE(form.close()); // empty and unchanged: not written
    EXPECT_FALSE(QFile::exists(file));

    platform::writeTableFile(file, firms({}));
    // A fresh form gives a clean start on the recreated empty file.
    TForm1 other;
    ui.choose(UiRequestKind::OpenFile, file);
    other.Button1->click();
    other.btAdd->click();
    EXPECT_EQ(other.CDS1.fieldByName(QStringLiteral("Index_own"))->asInteger(), 1);
    EXPECT_TRUE(other.close());
    // The first firm is numbered 1, and its empty name leaves only the number and a space.
    EXPECT_EQ(stored(file), QStringList{u("1 ")});
}

// Typing into the empty table of a chosen file begins a firm: it is numbered as one
// added by "Добавить" is, and the delete question names a firm by its own number.
TEST_F(FirmEditorTest, AFirmTypedIntoAnEmptyFileIsNumberedAndDeletingNamesItsNumber)
{
    platform::writeTableFile(file, firms({}));
    ScriptedUi ui;
    choose(ui, file);
    // Typing into the empty table creates row 1 without pressing btAdd.
    form.Firma_own_car->insert(u("Альфа"));
    EXPECT_EQ(shown(), QStringList{u("1 Альфа")});
    form.btAdd->click();
    form.Firma_own_car->insert(u("Бета"));
    form.btAdd->click();
    form.Firma_own_car->insert(u("Гамма"));
    EXPECT_EQ(shown(), (QStringList{u("1 Альфа"), u("2 Бета"), u("3 Гамма")}));

    form.CDS1.first();
    // The answers are used in order: Yes for the first deletion, No for the second.
    ui.press(MessageButton::Yes).press(MessageButton::No);
    form.btDel->click();
    form.btDel->click(); // the first row is firm 2 now
    EXPECT_EQ(ui.texts(), (QStringList{u("Запись № 1 - будет удалена. Продолжить?"),
                                       u("Запись № 2 - будет удалена. Продолжить?")}));
    EXPECT_TRUE(form.close());
    EXPECT_EQ(stored(file), (QStringList{u("2 Бета"), u("3 Гамма")}));
}

TEST_F(FirmEditorTest, ACancelledChoiceLeavesTheWindowAsItWas)
{
    ScriptedUi ui;
    // An empty path counts as cancelled. The form stays unopened, and close() still succeeds.
    choose(ui, QString());
    EXPECT_TRUE(form.edPath->text().isEmpty());
    EXPECT_FALSE(form.btAdd->isEnabled());
    EXPECT_FALSE(form.CDS1.active());
    EXPECT_TRUE(form.close());

    // A cancel after a successful choice keeps the open file and its three rows.
    TForm1 open;
    ui.choose(UiRequestKind::OpenFile, file);
    open.Button1->click();
    ui.choose(UiRequestKind::OpenFile, QString());
    open.Button1->click();
    EXPECT_EQ(open.edPath->text(), QDir::toNativeSeparators(file));
    EXPECT_EQ(open.CDS1.recordCount(), 3);
}

TEST_F(FirmEditorTest, AFileThatDoesNotLoadIsReportedAndTheOpenFileStays)
{
    // Same file name as the seed, but in the temporary root rather than in Base.
    const QString damaged = dir.filePath(QStringLiteral("Sprown_car.cds"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a table");
    }
    ScriptedUi ui;
    choose(ui, file);
    // Ok answers the error box reported for the unreadable file.
    ui.choose(UiRequestKind::OpenFile, damaged).press(MessageButton::Ok);
    form.Button1->click();
    EXPECT_EQ(ui.last().source, platform::MessageSource::AppError);
    EXPECT_EQ(form.edPath->text(), QDir::toNativeSeparators(file));
    EXPECT_EQ(form.CDS1.recordCount(), 3);
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failed open leaves the damaged file's bytes untouched.
    EXPECT_EQ(f.readAll(), "not a table");
}

TEST_F(FirmEditorTest, ChoosingAnotherFileWritesTheOpenOneBackAndNeverIntoTheOther)
{
    // A second file with the same name in another folder.
    const QString second = dir.filePath(QStringLiteral("Sprown_car.cds"));
    platform::writeTableFile(second, firms({{1, "Омега"}}));
    ScriptedUi ui;
    choose(ui, file);
    form.btAdd->click();
    form.Firma_own_car->insert(u("Дельта"));
    // Opening the second file first writes the open one back, with Дельта appended as number 4.
    choose(ui, second);
    EXPECT_EQ(stored(file), (QStringList{u("3 Гамма"), u("1 Альфа"), u("2 Бета"), u("4 Дельта")}));
    EXPECT_EQ(shown(), QStringList{u("1 Омега")});
    EXPECT_EQ(form.edPath->text(), QDir::toNativeSeparators(second));
    EXPECT_TRUE(form.close());
    EXPECT_EQ(stored(second), QStringList{u("1 Омега")});
    // Closing writes only the second file; the first still holds its four rows.
    EXPECT_EQ(stored(file).size(), 4);
}

TEST_F(FirmEditorTest, AFailedWriteKeepsTheWindowOpenWithWhatWasTyped)
{
    ScriptedUi ui;
    choose(ui, file);
    form.Firma_own_car->selectAll();
    form.Firma_own_car->insert(u("Альфа и К"));
    // The file's place is taken by a folder: the write fails.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    ui.press(MessageButton::Ok);
    EXPECT_FALSE(form.close());
    EXPECT_EQ(ui.last().source, platform::MessageSource::AppError);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(nameShown(), "Альфа и К");

    // Once the folder is gone, the close succeeds. Index 1 in file order 3, 1, 2 is firm 1, the
    // row that was renamed.
    ASSERT_TRUE(QDir().rmdir(file));
    EXPECT_TRUE(form.close());
    EXPECT_EQ(stored(file).at(1), "1 Альфа и К");
}

} // namespace

#include "platform/widgets/accessibility.h"

#include <QAccessible>

namespace {

// The editor as assistive technology meets it: a window whose every control is named by
// its caption, never by the value it shows.
TEST(FirmEditorAccessibility, EveryControlIsNamedByItsCaption)
{
    // Installs the platform's accessibility support before any widget is built.
    platform::installAccessibility();
    TForm1 form;
    const QAccessible::Role role = QAccessible::queryAccessibleInterface(&form)->role();
    EXPECT_TRUE(role == QAccessible::Window || role == QAccessible::Dialog) << role;
    QStringList unnamed;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        // Checks only widgets that Tab can reach, that have no focus proxy and that sit in this
        // window.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || w->window() != &form)
            continue;
        // Skips a line edit that serves as its parent's focus proxy.
        if (qobject_cast<QLineEdit *>(w) && w->parentWidget() && w->parentWidget()->focusProxy() == w)
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString value = iface->text(QAccessible::Value).trimmed();
        const QAccessible::Role kind = iface->role();
        // For controls that show a value, a name equal to that value means the name was taken from
        // the content rather than from a caption.
        const bool hasValue = kind == QAccessible::ComboBox || kind == QAccessible::EditableText || kind == QAccessible::SpinBox;
        // Collects each unnamed control as class name and object name, so one failure lists them
        // all.
        if (name.isEmpty() || (hasValue && !value.isEmpty() && name == value))
            unnamed << QString::fromLatin1(w->metaObject()->className()) + u(" ") + w->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u("\n")).toStdString();
}

} // namespace
