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
// date edit alike; the arrow keys step the part reached, after the typed date.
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
        {"14", false, 1, QDate(2008, 4, 14)}, // the day filled, the month is stepped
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

// How the focus came into a date edit: the part it selects, or the part clicked.
enum class Entry { Tab, ShiftTab, Click };

void enter(DateEdit *date, QLineEdit *next, Entry entry)
{
    next->setFocus();
    QLineEdit *edit = date->findChild<QLineEdit *>();
    if (entry == Entry::Click) {
        edit->setCursorPosition(4); // in the month
        const QRect at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at.center());
        ASSERT_EQ(QApplication::focusWidget(), date);
        ASSERT_EQ(edit->cursorPosition(), 4);
        ASSERT_FALSE(edit->hasSelectedText());
        return;
    }
    // The next control is the only other stop, so it leads back either way.
    if (entry == Entry::Tab)
        QTest::keyClick(next, Qt::Key_Tab);
    else
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), date);
    ASSERT_EQ(edit->selectedText(), entry == Entry::Tab ? edit->text().left(2) : edit->text().right(4));
}

// Dates typed into a date edit however it was entered: a whole date in each form gives
// that date, whatever part was selected or clicked; digits alone fill the part they are
// typed over; an impossible date is refused with the text as typed and changes nothing.
TEST(TypedValues, ADateTypedAfterEnteringTheEditByTabClickOrShiftTab)
{
    struct Case {
        Entry entry;
        QString typed;
        QDate expected; // null: refused
    };
    QList<Case> cases;
    for (const Entry entry : {Entry::Tab, Entry::Click, Entry::ShiftTab}) {
        cases << Case{entry, "14.12.2026", QDate(2026, 12, 14)} << Case{entry, "14122026", QDate(2026, 12, 14)}
              << Case{entry, "16.01.27", QDate(2027, 1, 16)} << Case{entry, "5.1.27", QDate(2027, 1, 5)}
              << Case{entry, "31.02.2026", QDate()} << Case{entry, "29.02.2027", QDate()}
              << Case{entry, "14.12.2026.", QDate()};
    }
    cases << Case{Entry::Tab, "14", QDate(2008, 3, 14)} << Case{Entry::Tab, "7.11", QDate(2008, 11, 7)}
          << Case{Entry::Click, "11", QDate(2008, 11, 3)} << Case{Entry::Click, "4", QDate(2008, 4, 3)}
          << Case{Entry::ShiftTab, "2027", QDate(2027, 3, 3)} << Case{Entry::ShiftTab, "27", QDate(2027, 3, 3)};

    for (const bool bound : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed.toStdString() + " after " + std::to_string(int(c.entry))
                         + (bound ? " bound" : " plain"));
            Dataset ds;
            loadJournal(ds, journalRows());
            DataSource src(QString(), &ds);
            ds.setRecNo(2); // of 03.03.2008
            DateEdit *date = bound ? new DBDateEdit : new DateEdit;
            Window w(date);
            if (auto *b = qobject_cast<DBDateEdit *>(date)) {
                b->setDataSource(&src);
                b->setDataField(u("Date_Car_List"));
            } else {
                date->setDate(QDate(2008, 3, 3));
            }
            enter(date, w.next, c.entry);
            ScriptedUi ui;
            if (c.expected.isNull())
                ui.press(MessageButton::Ok);
            QTest::keyClicks(date, c.typed);
            QTest::keyClick(date, Qt::Key_Tab);
            if (c.expected.isNull()) {
                EXPECT_EQ(ui.texts(), QStringList{u("'%1' не является правильной датой.").arg(c.typed)});
                EXPECT_EQ(date->date(), QDate(2008, 3, 3));
                EXPECT_EQ(date->text(), "03.03.2008");
            } else {
                EXPECT_EQ(ui.texts(), QStringList());
                EXPECT_EQ(date->date(), c.expected);
                EXPECT_EQ(QApplication::focusWidget(), w.next); // Tab after a typed date leaves
            }
            if (bound) {
                EXPECT_EQ(ds.fieldByName(u("Date_Car_List"))->asDate(),
                          c.expected.isNull() ? QDate(2008, 3, 3) : c.expected);
            }
        }
    }
}

// Digits fill the part they are typed over and move on to the next when it is full; a
// separator moves on, also from a part where nothing was typed.
TEST(TypedValues, DigitsFillTheDatePartsOneAfterTheOther)
{
    auto *date = new DateEdit;
    Window w(date);
    date->setDate(QDate(2008, 3, 3));
    QLineEdit *edit = date->findChild<QLineEdit *>();
    struct Step {
        const char *key;
        const char *text;
        const char *selected; // the part moved on to, or nothing while a part is typed
    };
    const Step steps[] = {
        {"1", "1.03.2008", ""},     {"4", "14.03.2008", "03"}, {".", "14.03.2008", "03"},
        {"1", "14.1.2008", ""},     {".", "14.1.2008", "2008"}, {"2", "14.1.2", ""},
        {"0", "14.1.20", ""},       {"2", "14.1.202", ""},    {"7", "14.1.2027", ""},
    };
    enter(date, w.next, Entry::Tab);
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string("after ") + s.key + " " + s.text);
        QTest::keyClicks(date, u(s.key));
        EXPECT_EQ(edit->text(), u(s.text));
        EXPECT_EQ(edit->selectedText(), u(s.selected));
    }
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate(2027, 1, 14));
    EXPECT_EQ(date->text(), "14.01.2027");

    // A separator first keeps the day and moves on; a month that cannot take a second
    // digit moves on by itself.
    enter(date, w.next, Entry::Tab);
    QTest::keyClicks(date, u("."));
    EXPECT_EQ(edit->selectedText(), "01");
    QTest::keyClicks(date, u("9"));
    EXPECT_EQ(edit->selectedText(), "2027");
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate(2027, 9, 14));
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
