// What is typed into the number and date controls: a value the field does not take is
// reported and changes nothing; a typed date is taken.
#include "tests/platform/widgets/widgettest.h"

#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/dbcontrols.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace wt;
using platform::testing::ScriptedUi;

namespace {

enum class Kind { Edit, DateEdit, Picker, GridCell };

// A window with the control under test and another control to leave it for.
struct Window {
    QWidget window;
    QLineEdit *next = nullptr;

    explicit Window(QWidget *control)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(control);
        next = new QLineEdit;
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

QLineEdit *cellEditor(DataGrid &grid)
{
    for (QLineEdit *e : grid.viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Refused text, in each kind of control over a number or a date: the message of the
// general error box, and the field, the control and the posted row as they were, also
// where a part typed on the way ("999999999", "12,5", "1e99") was a value.
TEST(TypedValues, ARefusedTextIsReportedAndChangesNothing)
{
    struct Case {
        Kind kind;
        const char *field;
        const char *typed;
        const char *message;
    };
    const Case cases[] = {
        {Kind::Edit, "N_Car_List", "99999999999999999999", "'99999999999999999999' не является правильным целым числом."},
        {Kind::Edit, "N_Car_List", "-2147483649", "'-2147483649' не является правильным целым числом."},
        {Kind::Edit, "N_Car_List", "12abc", "'12abc' не является правильным целым числом."},
        {Kind::Edit, "Probeg", "1e999", "'1e999' не является правильным числом."},
        {Kind::Edit, "Probeg", "12,5,3", "'12,5,3' не является правильным числом."},
        {Kind::DateEdit, "Date_Car_List", "31.02.2026", "'31.02.2026' не является правильной датой."},
        {Kind::DateEdit, "Date_Car_List", "29.02.2025", "'29.02.2025' не является правильной датой."},
        {Kind::DateEdit, "Date_Car_List", "14.13.2026", "'14.13.2026' не является правильной датой."},
        {Kind::Picker, nullptr, "31.02.2026", "'31.02.2026' не является правильной датой."},
        {Kind::Picker, nullptr, "00.01.2026", "'00.01.2026' не является правильной датой."},
        {Kind::GridCell, "N_Car_List", "99999999999999999999", "'99999999999999999999' не является правильным целым числом."},
        {Kind::GridCell, "Probeg", "1e999", "'1e999' не является правильным числом."},
        {Kind::GridCell, "Probeg", "12,5,3", "'12,5,3' не является правильным числом."},
        {Kind::GridCell, "Date_Car_List", "31.02.2026", "'31.02.2026' не является правильной датой."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + (c.field ? c.field : "a date picker"));
        Dataset ds;
        loadJournal(ds, journalRows());
        DataSource src(QString(), &ds);
        ds.setRecNo(2); // waybill 57 of 03.03.2008, 20 km
        const QVariant before = c.field ? ds.fieldByName(u(c.field))->value() : QVariant();
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        QString shownBefore, shownAfter;

        if (c.kind == Kind::Edit) {
            auto *edit = new DBEdit;
            Window w(edit);
            edit->setDataSource(&src);
            edit->setDataField(u(c.field));
            shownBefore = edit->text();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, u(c.typed));
            w.next->setFocus(); // leaving the edit takes the text
            shownAfter = edit->text();
        } else if (c.kind == Kind::DateEdit || c.kind == Kind::Picker) {
            auto *date = c.kind == Kind::Picker ? new DateEdit : new DBDateEdit;
            Window w(date);
            if (auto *bound = qobject_cast<DBDateEdit *>(date)) {
                bound->setDataSource(&src);
                bound->setDataField(u(c.field));
            } else {
                date->setDate(QDate(2008, 3, 3));
            }
            shownBefore = date->text();
            date->setFocus();
            date->selectAll();
            QTest::keyClicks(date, u(c.typed));
            EXPECT_EQ(date->text(), u(c.typed)); // typed as it stands
            w.next->setFocus();
            shownAfter = date->text();
            EXPECT_EQ(date->date(), QDate(2008, 3, 3));
        } else {
            auto *grid = new DataGrid;
            Window w(grid);
            QList<GridColumn> cols;
            for (const char *f : {"N_Car_List", "Date_Car_List", "Probeg"}) {
                GridColumn col;
                col.field = u(f);
                cols << col;
            }
            grid->setColumns(cols);
            grid->setDataSource(&src);
            grid->setFocus();
            grid->setCurrentColumn(grid->columnOfField(u(c.field)));
            const QModelIndex cell = grid->currentIndex();
            shownBefore = cell.data().toString();
            if (!cellEditor(*grid))
                grid->edit(cell);
            QLineEdit *editor = cellEditor(*grid);
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, u(c.typed));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            shownAfter = grid->currentIndex().data().toString();
        }

        EXPECT_EQ(ui.texts(), QStringList{u(c.message)});
        EXPECT_TRUE(ui.count() == 0 || ui.last().source == MessageSource::AppError);
        EXPECT_EQ(shownAfter, shownBefore);
        if (c.field) {
            EXPECT_EQ(ds.fieldByName(u(c.field))->value(), before);
            if (ds.state() != DatasetState::Browse)
                ds.post();
            EXPECT_EQ(ds.fieldByName(u(c.field))->value(), before); // the row as it was
            EXPECT_EQ(ds.fieldByName(u("N_Car_List"))->asInteger(), 57);
        }
    }
}

// A date is typed in digits, with or without separators, into the bound and the plain
// date edit alike; the arrow keys step the part at the cursor, after the typed date.
TEST(TypedValues, DateEditsTakeTypedDigits)
{
    struct Case {
        const char *typed;
        bool selectAll; // otherwise typed over the day the focus selects
        int stepsUp;
        QDate expected;
    };
    const Case cases[] = {
        {"14", false, 0, QDate(2008, 3, 14)},
        {"14.12.2026", true, 0, QDate(2026, 12, 14)},
        {"15122026", true, 0, QDate(2026, 12, 15)},
        {"16.01.27", true, 0, QDate(2027, 1, 16)},
        {"0503", true, 0, QDate(QDate::currentDate().year(), 3, 5)},
        {"14", false, 1, QDate(2008, 3, 15)},
    };
    for (const bool bound : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (bound ? " bound" : " plain"));
            Dataset ds;
            loadJournal(ds, journalRows());
            DataSource src(QString(), &ds);
            ds.setRecNo(2);
            DateEdit *date = bound ? new DBDateEdit : new DateEdit;
            Window w(date);
            if (auto *b = qobject_cast<DBDateEdit *>(date)) {
                b->setDataSource(&src);
                b->setDataField(u("Date_Car_List"));
            } else {
                date->setDate(QDate(2008, 3, 3));
            }
            w.next->setFocus();
            QTest::keyClick(w.next, Qt::Key_Tab); // round to the date edit, its day selected
            ASSERT_EQ(QApplication::focusWidget(), date);
            if (c.selectAll)
                date->selectAll();
            QTest::keyClicks(date, u(c.typed));
            for (int i = 0; i < c.stepsUp; ++i)
                QTest::keyClick(date, Qt::Key_Up);
            QTest::keyClick(date, Qt::Key_Return);
            EXPECT_EQ(date->date(), c.expected);
            EXPECT_EQ(date->text(), QLocale().toString(c.expected, QLocale::ShortFormat));
            if (bound) {
                EXPECT_EQ(ds.fieldByName(u("Date_Car_List"))->asDate(), c.expected);
            }
        }
    }
}

// Tab after a typed date takes it and goes on to the next control.
TEST(TypedValues, TabAfterATypedDateLeavesTheDateEdit)
{
    auto *date = new DateEdit;
    Window w(date);
    date->setDate(QDate(2008, 3, 3));
    w.next->setFocus();
    QTest::keyClick(w.next, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), date);
    date->selectAll();
    QTest::keyClicks(date, u("14.12.2026"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.next);
    EXPECT_EQ(date->date(), QDate(2026, 12, 14));
}

// Without typing, Tab steps day, month, year and then leaves, Shift+Tab back out; the
// arrow keys step the part reached.
TEST(TypedValues, TabStepsThroughTheDatePartsAndLeaves)
{
    auto *date = new DateEdit;
    Window w(date);
    date->setDate(QDate(2008, 3, 3));
    w.next->setFocus();
    QTest::keyClick(w.next, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), date);
    for (const char *part : {"03", "2008"}) {
        QTest::keyClick(date, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), date) << part;
        EXPECT_EQ(date->findChild<QLineEdit *>()->selectedText(), u(part));
    }
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.next);
    QTest::keyClick(w.next, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), date);
    for (const char *part : {"03", "03"}) {
        QTest::keyClick(date, Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), date) << part;
        EXPECT_EQ(date->findChild<QLineEdit *>()->selectedText(), u(part));
    }
    QTest::keyClick(date, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), w.next);
    EXPECT_EQ(date->date(), QDate(2008, 3, 3));

    // The arrow keys step the part Tab reached.
    QTest::keyClick(w.next, Qt::Key_Tab);
    QTest::keyClick(date, Qt::Key_Tab);
    QTest::keyClick(date, Qt::Key_Up);
    EXPECT_EQ(date->date(), QDate(2008, 4, 3));
}

// A check of the bound date edit refuses a date: reported, the field and the edit keep
// the date they had; a date it lets pass is written and announced.
TEST(TypedValues, ACheckOfTheDateEditRefusesADate)
{
    Dataset ds;
    loadJournal(ds, journalRows());
    DataSource src(QString(), &ds);
    ds.setRecNo(2);
    auto *date = new DBDateEdit;
    Window w(date);
    date->setDataSource(&src);
    date->setDataField(u("Date_Car_List"));
    date->setDateCheck([](const QDate &d) {
        if (d < QDate(2008, 3, 1))
            throw AppError(u("Слишком рано."));
    });
    int changes = 0;
    QObject::connect(date, &DBDateEdit::changed, [&] { ++changes; });

    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, u("28.02.2008"));
    w.next->setFocus();
    EXPECT_EQ(ui.texts(), QStringList{u("Слишком рано.")});
    EXPECT_EQ(ds.fieldByName(u("Date_Car_List"))->asDate(), QDate(2008, 3, 3));
    EXPECT_EQ(date->text(), "03.03.2008");
    EXPECT_EQ(changes, 0);

    QTest::keyClick(date, Qt::Key_Up); // stepped by the arrow: checked the same way
    EXPECT_EQ(ds.fieldByName(u("Date_Car_List"))->asDate(), QDate(2008, 3, 4));
    EXPECT_EQ(changes, 1);
}

} // namespace
