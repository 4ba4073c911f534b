/*
 * A calendar that keeps its own selection of days: a first date, an end date and an anchor. With
 * multi-select on, a drag or a Shift+click on the day grid selects a range that paintCell draws
 * itself. Mouse events on the grid's viewport are taken over in eventFilter, and releasing the
 * button builds the expression text and emits OnClick. Keyboard moves go through the widget's own
 * selection, where followSelectedDate collapses the range to one day. showSelection pushes the
 * first date back into the widget with m_syncing set, so that echo is ignored.
 */
#include "desk/mycalendar.h"

#include "platform/system/numfmt.h"
#include "platform/widgets/accessibility.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>

namespace {

// A white arrow for the navy title bar.
QIcon arrowIcon(bool left)
{
    // A transparent 12×12 pixmap, so only the filled triangle shows on the bar.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The two triangles mirror each other around x = 6: the left one points at x 2.5, the right
    // one at 9.5.
    const QPolygonF arrow = left ? QPolygonF({QPointF(8.5, 1.5), QPointF(2.5, 6), QPointF(8.5, 10.5)})
                                 : QPolygonF({QPointF(3.5, 1.5), QPointF(9.5, 6), QPointF(3.5, 10.5)});
    p.drawPolygon(arrow);
    return QIcon(pixmap);
}

} // namespace

TMyCalendar::TMyCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    // dateAt subtracts a header column only when one is shown, so it follows this setting.
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Sized to its contents.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    paintTitleBar();

    // The day grid is looked up by Qt's internal name, falling back to any table view. Without
    // one, m_view stays null, dateAt finds no dates and the mouse selection and focus announcement
    // do nothing.
    m_view = findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!m_view)
        m_view = findChild<QTableView *>();
    if (m_view) {
        // The viewport receives the mouse events, and the view itself receives the focus-in.
        m_view->viewport()->installEventFilter(this);
        m_view->installEventFilter(this);
    }

    // All three start on the widget's date, which is a one-day selection.
    m_date = m_endDate = m_anchor = selectedDate();
    connect(this, &QCalendarWidget::selectionChanged, this, &TMyCalendar::followSelectedDate);
}

void TMyCalendar::paintTitleBar()
{
    // The hover and pressed colour is the title colour made lighter by a factor of 160. The
    // menu-indicator rule hides the drop arrows on the month and year buttons.
    const QString navy = titleColor().name();
    setStyleSheet(QStringLiteral(
        "QWidget#qt_calendar_navigationbar { background-color: %1; }\n"
        "#qt_calendar_navigationbar QToolButton { color: white; background: transparent; border: none;"
        " padding: 2px 6px; font-weight: bold; }\n"
        "#qt_calendar_navigationbar QToolButton:hover, #qt_calendar_navigationbar QToolButton:pressed"
        " { background-color: %2; }\n"
        "#qt_calendar_navigationbar QToolButton::menu-indicator { image: none; }\n")
                      .arg(navy, titleColor().lighter(160).name()));
    // The buttons get white icons to match the white text on the dark bar.
    if (auto *prev = findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        prev->setIcon(arrowIcon(true));
    if (auto *next = findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(arrowIcon(false));
}

void TMyCalendar::setDate(QDate date)
{
    if (!date.isValid())
        return;
    m_date = date;
    // In single mode the end always follows the date. In multi mode the end stays unless it would
    // fall before the date: with 3–10 selected, setDate(5) gives 5–10 and setDate(12) gives 12–12.
    if (!m_multiSelect || m_endDate < date)
        m_endDate = date;
    // A later Shift+click extends from the new first date.
    m_anchor = m_date;
    showSelection();
}

void TMyCalendar::setEndDate(QDate date)
{
    if (!date.isValid())
        return;
    m_endDate = date;
    // An end before the first date pulls the first date with it: with 5–10 selected, setEndDate(2)
    // gives 2–2.
    if (date < m_date)
        m_date = date;
    showSelection();
}

void TMyCalendar::setMultiSelect(bool on)
{
    // Turning multi-select off keeps m_endDate, but isSelected then ignores it.
    m_multiSelect = on;
    showSelection();
}

QDate TMyCalendar::dateAt(const QPoint &viewportPos) const
{
    if (!m_view)
        return QDate();
    const QModelIndex index = m_view->indexAt(viewportPos);
    if (!index.isValid())
        return QDate();
    // Rows and columns are counted past the header row and column, when those are shown.
    const int week = index.row() - (horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1);
    const int weekday = index.column() - (verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1);
    if (week < 0 || weekday < 0)
        return QDate();
    bool ok = false;
    // The cell shows only the day number, so the month has to be inferred below.
    const int day = index.data(Qt::DisplayRole).toInt(&ok);
    if (!ok || day < 1)
        return QDate();
    // Six weeks are shown: the first rows may end the previous month, the last rows may
    // start the next one.
    QDate month(yearShown(), monthShown(), 1);
    // Week rows run from 0 to 5. For example, a 28 in rows 0 or 1 belongs to the previous month,
    // and a 3 in rows 4 or 5 belongs to the next month.
    if (week <= 1 && day > 15)
        month = month.addMonths(-1);
    else if (week >= 4 && day < 15)
        month = month.addMonths(1);
    const QDate date(month.year(), month.month(), day);
    // A day the month lacks, or one outside the minimum and maximum, yields an invalid date, and
    // the click is then swallowed.
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return QDate();
    return date;
}

bool TMyCalendar::isSelected(QDate date) const
{
    if (!m_multiSelect)
        return date == m_date;
    return date >= m_date && date <= m_endDate;
}

void TMyCalendar::selectRange(QDate from, QDate to)
{
    // The range is ordered, so dragging backwards works: anchor 10 dragged to 4 selects 4–10. Only
    // the painting changes; the widget's own date is set on release.
    m_date = qMin(from, to);
    m_endDate = qMax(from, to);
    if (m_view)
        m_view->viewport()->update();
}

void TMyCalendar::showSelection()
{
    // The widget's own selected date is the first selected day; setting it shows its month.
    // Qt's day grid would announce its new current day as the focus even without the
    // focus, taking a screen reader off the control the user is on: it is not told.
    m_syncing = true;
    {
        // A null blocker blocks nothing, so signals are silenced only while the grid lacks the
        // focus.
        const QSignalBlocker quiet(m_view && !m_view->hasFocus() ? m_view->selectionModel() : nullptr);
        setSelectedDate(m_date);
    }
    m_syncing = false;
    if (m_view)
        m_view->viewport()->update();
}

void TMyCalendar::followSelectedDate()
{
    // The keyboard (or code using the widget's own API) moved the selection: one day.
    if (m_syncing)
        return;
    const QDate before = m_date;
    // The range collapses to the one day the widget now shows.
    m_date = m_endDate = m_anchor = selectedDate();
    // A move by keys into another month tells the month.
    if (m_view && m_view->hasFocus() && (before.month() != m_date.month() || before.year() != m_date.year()))
        platform::announce(this, QLocale().standaloneMonthName(m_date.month()) + u' ' + QString::number(m_date.year()));
    if (m_view)
        m_view->viewport()->update();
}

void TMyCalendar::Click()
{
    // One day gives its short date. A range gives ">=" with the first date, then " and <=" with
    // the last.
    if (!m_multiSelect || m_date == m_endDate)
        m_expr = platform::shortDateText(m_date);
    else
        m_expr = QStringLiteral(">=") + platform::shortDateText(m_date) + QStringLiteral(" and <=")
            + platform::shortDateText(m_endDate);
    emit OnClick();
}

bool TMyCalendar::eventFilter(QObject *watched, QEvent *event)
{
    // A day cell reads its number alone: entering the grid tells the whole date.
    if (m_view && watched == m_view && event->type() == QEvent::FocusIn)
        platform::announce(this, QLocale().toString(m_date, QLocale::LongFormat));
    if (!m_view || watched != m_view->viewport())
        return QCalendarWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons are consumed so that Qt's own handling cannot move the selection.
        if (mouse->button() != Qt::LeftButton)
            return true;
        const QDate date = dateAt(mouse->position().toPoint());
        if (!date.isValid())
            return true;
        // The press is consumed, so the grid would not take the focus by itself.
        m_view->setFocus(Qt::MouseFocusReason);
        // Shift+click keeps the anchor and extends from it. A plain click makes the clicked day
        // the new anchor.
        if (m_multiSelect && (mouse->modifiers() & Qt::ShiftModifier) && m_anchor.isValid()) {
            selectRange(m_anchor, date);
        } else {
            m_anchor = date;
            selectRange(date, date);
        }
        // Moves and releases count only after a press that landed on a day.
        m_pressed = true;
        return true;
    }
    case QEvent::MouseMove: {
        // Hover moves without a press go on to Qt.
        if (!m_pressed)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QDate date = dateAt(mouse->position().toPoint());
        if (m_multiSelect && date.isValid())
            selectRange(m_anchor, date);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || mouse->button() != Qt::LeftButton)
            return true;
        m_pressed = false;
        const QDate date = dateAt(mouse->position().toPoint());
        if (m_multiSelect && date.isValid())
            selectRange(m_anchor, date);
        // The release commits the choice: the widget shows the first date and its month, then
        // Click builds the text and emits.
        showSelection();
        Click();
        return true;
    }
    default:
        break;
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void TMyCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    if (!isSelected(date)) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    painter->save();
    // The Active group is used, so a selection looks the same whether or not the widget has focus.
    // Only the day number is drawn.
    painter->fillRect(rect, palette().color(QPalette::Active, QPalette::Highlight));
    painter->setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}
