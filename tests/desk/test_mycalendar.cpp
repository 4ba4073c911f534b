#include "tests/support/accessevents.h"

#include "desk/mycalendar.h"
#include "platform/widgets/accessibility.h"
#include "tests/support/text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using fixtures::u;

// Reaches the click notification the way the platform calls it.
class Calendar : public TMyCalendar {
public:
    using TMyCalendar::Click;
};

// A calendar showing March 2008 (1 March is a Saturday; the week starts on Monday).
struct CalendarFixture : ::testing::Test {
    Calendar cal;
    QStringList seen; // Expr_for_Filter as the click handler found it
    void SetUp() override
    {
        platform::installAccessibility(); // as the program does, before a window shows
        cal.setDate(QDate(2008, 3, 10));
        cal.show();
        QApplication::processEvents();
        QObject::connect(&cal, &TMyCalendar::OnClick, [this] { seen << cal.Expr_for_Filter(); });
    }

    // The cell showing `day`, found by its text: the first match in reading order, or
    // the last with fromEnd (days of the next month in the bottom rows).
    QPoint cell(int day, bool fromEnd = false) const
    {
        QTableView *view = cal.dayView();
        const QAbstractItemModel *model = view->model();
        QPoint found;
        for (int r = 1; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex i = model->index(r, c);
                if (i.data(Qt::DisplayRole).toString() == QString::number(day)) {
                    found = view->visualRect(i).center();
                    if (!fromEnd)
                        return found;
                }
            }
        }
        EXPECT_FALSE(found.isNull()) << "no cell for day " << day;
        return found;
    }

    void mouse(QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QWidget *viewport = cal.dayView()->viewport();
        QMouseEvent e(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), button, buttons, mods);
        QApplication::sendEvent(viewport, &e);
    }
    void click(QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, pos, mods);
        mouse(QEvent::MouseButtonRelease, pos, mods);
    }
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, (from + to) / 2);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
    }
};

TEST(MyCalendarTest, AfterCreationTodayMultiSelectNavyTitleAndNoExpression)
{
    TMyCalendar cal;
    EXPECT_TRUE(cal.Expr_for_Filter().isEmpty());
    EXPECT_TRUE(cal.MultiSelect());
    EXPECT_EQ(cal.Date(), QDate::currentDate());
    EXPECT_EQ(cal.EndDate(), QDate::currentDate());
    EXPECT_EQ(cal.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    cal.show();
    QApplication::processEvents();
    QWidget *bar = cal.findChild<QWidget *>("qt_calendar_navigationbar");
    ASSERT_NE(bar, nullptr);
    // A point of the bar that no button covers.
    QPoint free(-1, -1);
    for (int x = 0; x < bar->width() && free.x() < 0; ++x) {
        bool covered = false;
        for (const QWidget *child : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            covered = covered || (child->isVisible() && child->geometry().contains(x, bar->height() / 2));
        if (!covered)
            free = QPoint(x, bar->height() / 2);
    }
    ASSERT_GE(free.x(), 0);
    EXPECT_EQ(bar->grab().toImage().pixelColor(free), QColor(0, 0, 128));
}

TEST_F(CalendarFixture, OneDayClickedGivesThatDate)
{
    click(cell(5));
    EXPECT_EQ(cal.Date(), QDate(2008, 3, 5));
    EXPECT_EQ(cal.EndDate(), QDate(2008, 3, 5));
    EXPECT_EQ(cal.Expr_for_Filter(), "05.03.2008");
    // The handler runs once per click and already reads the new expression.
    EXPECT_EQ(seen, QStringList({"05.03.2008"}));
}

TEST_F(CalendarFixture, RangeDraggedEitherWayOrShiftClicked)
{
    const QString range = ">=01.03.2008 and <=05.03.2008";

    drag(cell(1), cell(5));
    EXPECT_EQ(cal.Date(), QDate(2008, 3, 1));
    EXPECT_EQ(cal.EndDate(), QDate(2008, 3, 5));
    EXPECT_EQ(cal.Expr_for_Filter(), range);

    drag(cell(5), cell(1));
    EXPECT_EQ(cal.Expr_for_Filter(), range);

    click(cell(1));
    EXPECT_EQ(cal.Expr_for_Filter(), "01.03.2008");
    click(cell(5), Qt::ShiftModifier);
    EXPECT_EQ(cal.Date(), QDate(2008, 3, 1));
    EXPECT_EQ(cal.EndDate(), QDate(2008, 3, 5));
    EXPECT_EQ(cal.Expr_for_Filter(), range);

    // A later shift+click moves the end from the same first day.
    click(cell(3), Qt::ShiftModifier);
    EXPECT_EQ(cal.Expr_for_Filter(), ">=01.03.2008 and <=03.03.2008");

    EXPECT_EQ(seen.size(), 5);
}

TEST_F(CalendarFixture, WithMultipleSelectionOffOnlyOneDay)
{
    drag(cell(1), cell(5));
    cal.setMultiSelect(false);
    // The end date is still stored, the expression is the single date.
    cal.Click();
    EXPECT_EQ(cal.EndDate(), QDate(2008, 3, 5));
    EXPECT_EQ(cal.Expr_for_Filter(), "01.03.2008");

    // Dragging selects nothing more than the day pressed; shift does nothing.
    drag(cell(2), cell(6));
    EXPECT_EQ(cal.Expr_for_Filter(), "02.03.2008");
    click(cell(9), Qt::ShiftModifier);
    EXPECT_EQ(cal.Expr_for_Filter(), "09.03.2008");
}

TEST_F(CalendarFixture, ClearingSelectsOneDayAgain)
{
    drag(cell(1), cell(5));
    // What the journal's "Очистить фильтр" does.
    cal.setMultiSelect(false);
    cal.setDate(QDate(2008, 3, 20));
    cal.setMultiSelect(true);
    EXPECT_EQ(cal.Date(), QDate(2008, 3, 20));
    EXPECT_EQ(cal.EndDate(), QDate(2008, 3, 20));
    cal.Click();
    EXPECT_EQ(cal.Expr_for_Filter(), "20.03.2008");
}

TEST_F(CalendarFixture, DaysOfTheNeighbouringMonthsCount)
{
    // The first row starts with 25 February, the last rows hold the first days of April.
    click(cell(25));
    EXPECT_EQ(cal.Expr_for_Filter(), "25.02.2008");
    EXPECT_EQ(cal.monthShown(), 2);

    cal.setDate(QDate(2008, 3, 10));
    QApplication::processEvents();
    drag(cell(30), cell(2, true));
    EXPECT_EQ(cal.Expr_for_Filter(), ">=30.03.2008 and <=02.04.2008");
}

TEST_F(CalendarFixture, KeyboardMovesTheSelectionToOneDayWithoutAClick)
{
    drag(cell(1), cell(5));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(cal.dayView(), &right);
    EXPECT_EQ(cal.Date(), QDate(2008, 3, 2));
    EXPECT_EQ(cal.EndDate(), QDate(2008, 3, 2));
    EXPECT_EQ(cal.Expr_for_Filter(), ">=01.03.2008 and <=05.03.2008");
    EXPECT_EQ(seen.size(), 1);
}

// Entering the grid of days announces the selected date; a move by keys into another
// month announces the month.
TEST_F(CalendarFixture, EnteringAnnouncesTheDateAndANewMonthTheMonth)
{
    QTableView *days = cal.dayView();
    cal.setDate(QDate(2008, 3, 31));
    QApplication::setActiveWindow(&cal);
    days->clearFocus();
    days->setFocus();
    EXPECT_EQ(fixtures::AccessEvents::announced(&cal), QLocale().toString(QDate(2008, 3, 31), QLocale::LongFormat));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(days, &right);
    ASSERT_EQ(cal.Date(), QDate(2008, 4, 1));
    EXPECT_EQ(fixtures::AccessEvents::announced(&cal), QLocale().standaloneMonthName(4) + u(" 2008"));
}

// A day set from code while another control has the focus moves the grid's current day
// without announcing it as the focus: a screen reader stays on the control. Arrows in the
// grid still announce the day.
TEST(CalendarEvents, ADaySetFromCodeTakesNoFocusAway)
{
    fixtures::AccessEvents told;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    auto *cal = new Calendar;
    layout->addWidget(field);
    layout->addWidget(cal);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    told.clear();
    cal->setMultiSelect(false);
    cal->setDate(QDate(2008, 3, 20));
    cal->setMultiSelect(true);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(cal->dayView()->currentIndex().data().toString(), "20");
    EXPECT_EQ(cal->selectedDate(), QDate(2008, 3, 20));

    cal->dayView()->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(cal->dayView(), &right);
    EXPECT_EQ(cal->Date(), QDate(2008, 3, 21));
    if (!told.active())
        GTEST_SKIP() << "no accessibility bridge on this platform: the days checked, the events not";
    const std::vector<QObject *> focused = told.focused();
    ASSERT_FALSE(focused.empty());
    EXPECT_EQ(std::count(focused.begin(), focused.end(), cal->dayView()), 2); // entered, then the arrow
    EXPECT_EQ(focused.front(), cal->dayView());
}

} // namespace
