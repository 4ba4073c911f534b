#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QString>

class QTableView;

// Month calendar that turns the day or the range of days the user selects into a filter
// expression for a data grid's filter row. A click selects one day; pressing on a day
// and dragging, or a click and then a shift+click, selects a range (while MultiSelect is
// on), which stays highlighted. Each click ends with Click(): Expr_for_Filter is rebuilt,
// then OnClick() is emitted. The control knows nothing of tables or grids.
//
// The mouse on the day grid is handled here, so QCalendarWidget::clicked() is not
// emitted; the keyboard still moves the selection, to one day, without a click.
class TMyCalendar : public QCalendarWidget {
    Q_OBJECT
    Q_PROPERTY(QDate Date READ Date WRITE setDate)
    Q_PROPERTY(QDate EndDate READ EndDate WRITE setEndDate)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE setMultiSelect)
    Q_PROPERTY(QString Expr_for_Filter READ Expr_for_Filter)
public:
    explicit TMyCalendar(QWidget *parent = nullptr);

    // First selected day; today after creation.
    QDate Date() const { return m_date; }
    // With MultiSelect off, or past EndDate, the end date moves along.
    void setDate(QDate date);
    // Last selected day; before Date, Date moves along.
    QDate EndDate() const { return m_endDate; }
    void setEndDate(QDate date);
    // On after creation. Switching it off keeps the stored end date.
    bool MultiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool on);

    // The expression built at the last click: one day as the short date text, a range
    // as ">=" first " and <=" last; empty before any click.
    const QString &Expr_for_Filter() const { return m_expr; }

    // The grid of days, and the day shown at a point of its viewport (invalid elsewhere).
    QTableView *dayView() const { return m_view; }
    QDate dateAt(const QPoint &viewportPos) const;

    // Colour of the title bar: navy.
    static QColor titleColor() { return QColor(0x00, 0x00, 0x80); }

signals:
    void OnClick();

protected:
    // Rebuilds Expr_for_Filter, then emits OnClick().
    virtual void Click();

    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isSelected(QDate date) const;
    void selectRange(QDate from, QDate to);
    void showSelection();
    void followSelectedDate();
    void paintTitleBar();

    QTableView *m_view = nullptr;
    QDate m_date;
    QDate m_endDate;
    QDate m_anchor;
    bool m_multiSelect = true;
    bool m_pressed = false;
    bool m_syncing = false;
    QString m_expr;
};
