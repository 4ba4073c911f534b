// The title row of the data grid with its sort markers and group titles, and the filter
// row below it: cells that write the dataset's filter.
#include "platform/widgets/datagrid.h"
#include "platform/widgets/datagrid_p.h"
#include "platform/widgets/gridfilter.h"

#include "platform/dataset/values.h"
#include "platform/skin/messageboxes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStyleOptionHeader>

namespace platform {

namespace {

// An editable filter cell with a drop-down list read afresh every time it opens.
class FilterCombo : public QComboBox {
public:
    FilterCombo(std::function<QStringList()> source, QWidget *parent)
        : QComboBox(parent), m_source(std::move(source))
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setFrame(false);
    }
    void showPopup() override
    {
        const QString text = currentText();
        {
            const QSignalBlocker block(this);
            clear();
            addItems(m_source());
            setCurrentIndex(-1);
            setEditText(text);
        }
        QComboBox::showPopup();
    }

private:
    std::function<QStringList()> m_source;
};

} // namespace

// Returns each non-empty display text of the field once, in record order, by walking every record
// of the dataset. For values "a", "", "b", "a" the result is "a", "b". A null or inactive dataset,
// or a field name it does not find, gives an empty list.
QStringList distinctValues(const Dataset *ds, const QString &fieldName)
{
    QStringList out;
    if (!ds || !ds->active())
        return out;
    const Field *f = ds->findField(fieldName);
    if (!f)
        return out;
    QSet<QString> seen;
    const int n = ds->recordCount();
    for (int r = 0; r < n; ++r) {
        const QString text = values::displayText(ds->valueAt(r, f->index()), f->dataType());
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen.insert(text);
        out << text;
    }
    return out;
}

// =================================================================================
// GridHeader
// =================================================================================

GridHeader::GridHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    // The four connections below keep the filter cells over their sections after a resize, a move,
    // a change of the header's geometry or of the section count.
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
    setSectionsClickable(true);
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::layoutCells);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::layoutCells);
    connect(this, &QHeaderView::geometriesChanged, this, &GridHeader::layoutCells);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::layoutCells);
    // The cell being edited widens to show its whole expression.
    // A cell left: its column takes the width of its expression.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Finds the cell that held focus before, counting a widget inside a cell such as a combo's
        // line edit. When focus leaves it for anything outside it, the columns are measured again,
        // because filterWidth takes the width of a non-empty expression.
        QWidget *left = cellOf(old);
        if (left && left != cellOf(now))
            m_grid->layoutColumns();
        // Runs again when a cell gains or loses focus, so the cell being edited widens and the one
        // left shrinks back to its section.
        if (left || cellOf(now))
            layoutCells();
    });
    // A click is a press and a release on the same title that did not resize it.
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int section) { emit titleClicked(section, m_releaseModifiers); });
}

GridHeader::~GridHeader()
{
    // Focus moves while the cells are destroyed.
    disconnect(m_focusConnection);
}

int GridHeader::filterRowHeight() const
{
    // The font's height plus 8 pixels of padding; a font 16 high gives a row of 24.
    return fontMetrics().height() + 8;
}

int GridHeader::titleHeight() const
{
    // Whatever the header has above the filter row; group band and title lines both sit in this
    // part.
    return height() - (m_filterVisible ? filterRowHeight() : 0);
}

int GridHeader::groupRowHeight() const
{
    // Group titles wrap onto as many lines as the column titles.
    for (const GridColumn &c : m_grid->gridColumns())
        if (!c.group.isEmpty())
            return fontMetrics().height() + (m_titleLines - 1) * fontMetrics().lineSpacing() + 6;
    // No column has a group, so no band is reserved. With a height of 16, a line spacing of 18 and
    // two title lines the band is 16 + 18 + 6 = 40.
    return 0;
}

// Widens to the run of neighbouring columns with the same group text, then trims hidden sections
// from either end, never past `column` itself. If columns 2 to 5 share a group and 5 is hidden,
// column 3 gets {2, 4}. `column` must index gridColumns().
std::pair<int, int> GridHeader::groupSpan(int column) const
{
    const QList<GridColumn> &cols = m_grid->gridColumns();
    const QString &group = cols[column].group;
    int first = column;
    int last = column;
    while (first > 0 && cols[first - 1].group == group)
        --first;
    while (last + 1 < cols.size() && cols[last + 1].group == group)
        ++last;
    while (first < column && isSectionHidden(first))
        ++first;
    while (last > column && isSectionHidden(last))
        --last;
    return {first, last};
}

void GridHeader::setTitleLines(int lines)
{
    // At least one line. geometriesChanged is connected to layoutCells, so the filter cells move
    // down under the taller title.
    m_titleLines = std::max(lines, 1);
    updateGeometry();
    emit geometriesChanged();
    viewport()->update();
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // Adds the extra title lines, the group band and the filter row to the base hint; titleHeight
    // later takes the filter row back off.
    s.rheight() += (m_titleLines - 1) * fontMetrics().lineSpacing() + groupRowHeight();
    if (m_filterVisible)
        s.rheight() += filterRowHeight();
    return s;
}

void GridHeader::setFilterRowVisible(bool visible)
{
    if (m_filterVisible == visible)
        return;
    m_filterVisible = visible;
    updateGeometry();
    emit geometriesChanged();
    viewport()->update();
}

void GridHeader::setCellWidgets(const QList<QWidget *> &cells)
{
    // The header owns its cells: the previous ones are deleted here. A null entry leaves its
    // column without a cell.
    qDeleteAll(m_cells);
    m_cells = cells;
    for (QWidget *w : std::as_const(m_cells))
        if (w)
            w->setParent(viewport());
    layoutCells();
}

QWidget *GridHeader::cellWidget(int column) const
{
    return column >= 0 && column < m_cells.size() ? m_cells[column] : nullptr;
}

void GridHeader::setSortMarkers(const QList<SortMarker> &markers)
{
    // A marker's place in the list is its sort priority; paintSection shows it as the number place
    // + 1.
    m_markers = markers;
    viewport()->update();
}

QWidget *GridHeader::cellOf(const QWidget *w) const
{
    // A null widget matches no cell.
    for (QWidget *cell : m_cells)
        if (w && cell && (cell == w || cell->isAncestorOf(w)))
            return cell;
    return nullptr;
}

void GridHeader::layoutCells()
{
    const int top = titleHeight();
    const int h = filterRowHeight();
    // The focused cell is the one being edited, and only it may grow past its section.
    const QWidget *editing = cellOf(QApplication::focusWidget());
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        QWidget *w = m_cells[i];
        if (!w)
            continue;
        const int c = int(i);
        // A cell hides when the filter row is off, its column has no section, or its section is
        // hidden.
        if (!m_filterVisible || c >= count() || isSectionHidden(c)) {
            w->hide();
            continue;
        }
        const int x = sectionViewportPosition(c);
        int width = sectionSize(c);
        if (w == editing) {
            // Over the cells to its right, as far as the row reaches.
            width = std::max(width, std::min(width + filterTextOverflow(w), viewport()->width() - x));
            // Raised so it draws over the neighbouring cells it covers.
            w->raise();
        }
        w->setGeometry(x, top, width, h);
        w->show();
    }
}

// The pixels the text needs beyond the line edit's contents area, or 0 when it fits. A combo is
// measured through its line edit. Text 120 wide needs 126 with the margins, so in an area 100 wide
// the overflow is 26.
int GridHeader::filterTextOverflow(const QWidget *cell)
{
    const QLineEdit *line = qobject_cast<const QLineEdit *>(cell);
    if (const auto *combo = qobject_cast<const QComboBox *>(cell))
        line = combo->lineEdit();
    if (!line)
        return 0;
    // The line edit keeps a margin of 2 on each side of its text and room for the cursor.
    QStyleOptionFrame opt;
    opt.initFrom(line);
    // The frame width is set on the option so that the contents rectangle matches the one the line
    // edit draws its text in; the text margins are then taken off it.
    opt.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, line) : 0;
    const QRect area = line->style()->subElementRect(QStyle::SE_LineEditContents, &opt, line) - line->textMargins();
    const int needed = line->fontMetrics().horizontalAdvance(line->text()) + 2 * 2 + 2;
    return std::max(0, needed - area.width());
}

bool GridHeader::inFilterRow(const QPoint &pos) const
{
    // Points at or below the title's bottom belong to the filter row.
    return m_filterVisible && pos.y() >= titleHeight();
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QRect title = rect;
    // The filter row's strip of the section is filled with the Base colour under its cell, so
    // nothing of the title shows there.
    if (m_filterVisible) {
        title.setHeight(std::max(0, rect.height() - filterRowHeight()));
        painter->fillRect(QRect(rect.left(), title.bottom() + 1, rect.width(), rect.height() - title.height()),
                          palette().color(QPalette::Base));
    }
    int order = -1;
    bool descending = false;
    // The marker's index is its priority; if a column appears twice, the later marker wins.
    for (qsizetype i = 0; i < m_markers.size(); ++i) {
        if (m_markers[i].column == logicalIndex) {
            order = int(i);
            descending = m_markers[i].descending;
        }
    }
    // The marker takes the right end of the title; the text keeps out of it.
    const int markerWidth = order < 0 ? 0 : (m_markers.size() > 1 ? 20 : 12);

    QStyleOptionHeader opt;
    initStyleOptionForIndex(&opt, logicalIndex);
    // The style's own sort indicator is off; the arrow is drawn by hand below the label.
    opt.sortIndicator = QStyleOptionHeader::None;
    const QList<GridColumn> &cols = m_grid->gridColumns();
    if (logicalIndex < cols.size() && !cols[logicalIndex].group.isEmpty()) {
        // The group's title spans its columns: each column paints its own part of it.
        const QRect band(title.left(), title.top(), title.width(), groupRowHeight());
        // Every section of the group paints the whole group rectangle clipped to its own band, so
        // the pieces join into one title.
        const auto [first, last] = groupSpan(logicalIndex);
        const int left = sectionViewportPosition(first);
        const int right = sectionViewportPosition(last) + sectionSize(last);
        QStyleOptionHeader group = opt;
        group.rect = QRect(left, band.top(), right - left, band.height());
        if (m_titleLines > 1) {
            group.text = cols[logicalIndex].group;
            group.textAlignment |= Qt::Alignment(int(Qt::TextWordWrap));
        } else {
            // On a single line the group title is elided to the group's width less 6 pixels of
            // margin.
            group.text = fontMetrics().elidedText(cols[logicalIndex].group, Qt::ElideRight, group.rect.width() - 6);
        }
        group.position = QStyleOptionHeader::OnlyOneSection;
        painter->save();
        painter->setClipRect(band);
        style()->drawControl(QStyle::CE_Header, &group, painter, this);
        painter->restore();
        // The column's own title starts below the band.
        title.setTop(band.bottom() + 1);
    }
    opt.rect = title;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
    if (m_titleLines > 1)
        label.textAlignment |= Qt::Alignment(int(Qt::TextWordWrap));
    // The label keeps out of the marker's room; if nothing is left of it, no label is drawn.
    label.rect.setRight(label.rect.right() - markerWidth);
    if (label.rect.isValid())
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();

    // A section narrower than the marker plus 4 pixels gets no marker: 16 for a lone arrow, 24
    // with a number.
    if (order < 0 || title.width() < markerWidth + 4)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The arrow centres 7 pixels in from the right edge; descending points down, with its tip at
    // cy + 3.
    const int cx = title.right() - 7;
    const int cy = title.center().y();
    QPolygon arrow;
    if (descending)
        arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
    else
        arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    painter->drawPolygon(arrow);
    if (m_markers.size() > 1) {
        QFont f = font();
        // The priority number is drawn at three quarters of the font size, never below 5 points,
        // right-aligned in a box 10 wide to the left of the arrow.
        f.setPointSizeF(std::max(5.0, f.pointSizeF() * 0.75));
        painter->setFont(f);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(QRect(cx - 17, title.top(), 10, title.height()), Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(order + 1));
    }
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent *e)
{
    // Presses in the filter row do not reach QHeaderView, so they neither sort, select nor start a
    // resize there.
    if (inFilterRow(e->position().toPoint()))
        return;
    QHeaderView::mousePressEvent(e);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *e)
{
    // Stored before the base call, which emits sectionClicked on release; the constructor's
    // handler reads these modifiers for titleClicked.
    m_releaseModifiers = e->modifiers();
    QHeaderView::mouseReleaseEvent(e);
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (inFilterRow(e->position().toPoint()))
        return;
    QHeaderView::mouseDoubleClickEvent(e);
}

void GridHeader::resizeEvent(QResizeEvent *e)
{
    QHeaderView::resizeEvent(e);
    // titleHeight depends on the header's height, so the cells are placed again after every
    // resize.
    layoutCells();
}

void GridHeader::showEvent(QShowEvent *e)
{
    QHeaderView::showEvent(e);
    layoutCells();
}

// --- filter row -------------------------------------------------------------------

void DataGrid::buildFilterCells()
{
    // The expressions are read before the new cells replace the old, because setCellWidgets
    // deletes the old ones; columns beyond the old count get an empty expression.
    QStringList old;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        old << filterExpression(int(i));
    QList<QWidget *> cells;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const int column = int(i);
        const GridColumn &c = m_columns[i];
        QLineEdit *line = nullptr;
        QWidget *cell = nullptr;
        if (c.filterListSource && !c.filterListField.isEmpty()) {
            // Created without a parent: setCellWidgets moves it onto the header's viewport. The
            // list is read from filterListValues each time it opens.
            auto *combo = new FilterCombo([this, column] { return filterListValues(column); }, nullptr);
            connect(combo, &QComboBox::activated, this, [this, combo](int index) {
                const QString value = combo->itemText(index);
                // The chosen item goes through filterCellValue before it becomes the cell's
                // expression, and the filter is applied at once.
                combo->setEditText(filterCellValue(value));
                applyFilter();
            });
            line = combo->lineEdit();
            cell = combo;
        } else {
            line = new QLineEdit;
            line->setFrame(false);
            cell = line;
        }
        cell->setObjectName(QStringLiteral("filterCell%1").arg(column));
        cell->setAccessibleName(QStringLiteral("Фильтр: ") + c.title);
        // The whole expression as the cell's hint; the cell being edited widens with it.
        connect(line, &QLineEdit::textChanged, cell, [this, cell](const QString &text) {
            cell->setToolTip(text);
            if (m_header->cellOf(QApplication::focusWidget()) != cell)
                layoutColumns(); // an expression set from code
            m_header->layoutCells();
        });
        line->setText(old.value(i));
        // Return applies the filter built from all cells, not just this one.
        connect(line, &QLineEdit::returnPressed, this, [this] { applyFilter(); });
        cells << cell;
    }
    m_header->setCellWidgets(cells);
    // Tab leads from the grid through its filter cells to the controls after it.
    QWidget *previous = this;
    // Chained from the grid itself, in column order.
    for (QWidget *cell : std::as_const(cells)) {
        QWidget::setTabOrder(previous, cell);
        previous = cell;
    }
}

QStringList DataGrid::filterListValues(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &c = m_columns[column];
    // The list comes from the dataset of the column's list source, not from the grid's own.
    return c.filterListSource ? distinctValues(c.filterListSource->dataset(), c.filterListField) : QStringList();
}

void DataGrid::setFilterRowVisible(bool visible)
{
    m_header->setFilterRowVisible(visible);
    // Lets the view lay out its viewport for the header's new height before the cells are placed
    // in it.
    updateGeometries();
    m_header->layoutCells();
}

bool DataGrid::isFilterRowVisible() const
{
    return m_header->isFilterRowVisible();
}

QWidget *DataGrid::filterCell(int column) const
{
    return m_header->cellWidget(column);
}

QString DataGrid::filterExpression(int column) const
{
    QWidget *w = filterCell(column);
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    return QString();
}

void DataGrid::setFilterExpression(int column, const QString &expression)
{
    QWidget *w = filterCell(column);
    QLineEdit *line = qobject_cast<QLineEdit *>(w);
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        combo->setEditText(expression);
        line = combo->lineEdit();
    } else if (line) {
        line->setText(expression);
    }
    if (line)
        line->setCursorPosition(0); // the start of the expression shows
}

void DataGrid::clearFilterExpressions(const QList<int> &columns)
{
    // Only the cells change; the dataset's filter stays until applyFilter runs.
    for (int c : columns)
        setFilterExpression(c, QString());
}

void DataGrid::clearAllFilterExpressions()
{
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        setFilterExpression(int(i), QString());
}

// Each non-blank cell is translated for its field and the parts are joined with " and ", so two
// cells give "A and B". A column without its field, or an expression that does not translate,
// throws an AppError naming the column by its title, or by its field when the title is empty.
QString DataGrid::filterTextFromCells() const
{
    QStringList parts;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QString expr = filterExpression(int(i));
        if (expr.trimmed().isEmpty())
            continue;
        const Field *f = m_model->fieldOf(int(i));
        const QString title = m_columns[i].title.isEmpty() ? m_columns[i].field : m_columns[i].title;
        if (!f)
            throw AppError(QStringLiteral("Столбец «%1»: поле «%2» не найдено.").arg(title, m_columns[i].field));
        try {
            parts << translateFilterCell(f->fieldName(), f->dataType(), expr);
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("Условие фильтра «%1» в столбце «%2» не принято: %3")
                               .arg(expr.trimmed(), title, e.message()));
        }
    }
    return parts.join(QStringLiteral(" and "));
}

bool DataGrid::applyFilter()
{
    Dataset *ds = dataset();
    if (!ds)
        return false;
    // The filter is built and validated before the dataset is touched. disableControls and
    // enableControls stay paired even when setFilter throws; empty text clears the filter and
    // turns filtering off. filterApplied is emitted only when runHandler reports success.
    const bool ok = runHandler([&] {
        const QString text = filterTextFromCells();
        if (!text.isEmpty())
            ds->validateFilter(text);
        ds->disableControls();
        try {
            ds->setFilter(text);
            ds->setFiltered(!text.isEmpty());
        } catch (...) {
            ds->enableControls();
            throw;
        }
        ds->enableControls();
    });
    if (ok)
        emit filterApplied();
    return ok;
}

} // namespace platform
