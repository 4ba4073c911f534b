/*
 * Provides a data grid: a table view over a DatasetModel that shows dataset rows, edits cells in
 * place, sorts by clicking titles and shows per-column totals. GridDelegate builds the cell
 * editors (pick-list combos, masked line edits, edit buttons). It registers each live editor in
 * the grid's m_editors and runs each editor key through the grid's ControlEvents before the editor
 * gets it. Enter is special. The delegate records the editor in m_enterEditor and
 * m_enterCommitQueued, and closeEditor then replays Return to the key handlers and moves to the
 * next column. GridFooter paints texts that computeFooter rebuilds lazily after a model change
 * marks them dirty.
 */
#include "platform/widgets/datagrid.h"
#include "platform/widgets/datagrid_p.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/finddialog.h"
#include "platform/widgets/gridfilter.h"

#include "platform/dataset/values.h"
#include "platform/skin/messageboxes.h"
#include "platform/skin/skindata.h"
#include "platform/system/numfmt.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyleOption>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <cmath>

namespace platform {

namespace {

// Width in pixels of the edit button at a cell's right edge; a narrower cell gives the button its
// whole width.
constexpr int EditButtonWidth = 16;
// Fixed width of the row indicator (the vertical header) when it is shown.
constexpr int IndicatorWidth = 14;
// Dynamic property on an editor that holds the text it was loaded with, so a change by the user
// can be told apart from no change.
const char *const LoadedTextProperty = "gridLoadedText";

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages of a tab widget around the grid.
bool switchesPages(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && e->modifiers().testFlag(Qt::ControlModifier);
}

// Right-aligned strip of the cell. For a cell spanning x 100..199, w is 16 and the strip spans x
// 184..199; a cell 10 pixels wide gives all 10 pixels.
QRect editButtonRect(const QRect &cell)
{
    const int w = std::min(EditButtonWidth, cell.width());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

} // namespace

// =================================================================================
// Footer
// =================================================================================

class GridFooter : public QWidget {
public:
    // Strip laid over the bottom of the grid's viewport by DataGrid::layoutFooter, with one text
    // under each visible column. It reads the grid's columns, model and footer texts directly.
    explicit GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

    QSize sizeHint() const override
    {
        QFont bold = font();
        bold.setBold(true);
        // One bold line plus 6 pixels; the width is unused because layoutFooter sets the full
        // geometry.
        return QSize(100, QFontMetrics(bold).height() + 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QHeaderView *h = m_grid->horizontalHeader();
        // Section positions are relative to the viewport and follow the horizontal scroll. Adding
        // this offset puts each text under its column in footer coordinates.
        const int left = m_grid->viewport()->geometry().left() - geometry().left();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        for (int c = 0; c < m_grid->m_columns.size(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QRect cell(left + h->sectionViewportPosition(c), 0, h->sectionSize(c), height());
            // Columns scrolled fully out of view on either side are skipped.
            if (cell.right() < left || cell.left() > width())
                continue;
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(cell.right(), 0, cell.right(), height());
            const GridColumn &col = m_grid->m_columns[c];
            const QString text = m_grid->footerText(c);
            if (text.isEmpty())
                continue;
            QFont f = font();
            f.setBold(col.footerBold);
            p.setFont(f);
            p.setPen(palette().color(QPalette::ButtonText));
            Qt::Alignment align = col.alignment;
            // Without an explicit alignment, sums, counts and numeric fields align right and
            // everything else aligns left.
            if (!align) {
                const Field *field = m_grid->m_model->fieldOf(c);
                const bool numeric = col.footer == FooterKind::Sum || col.footer == FooterKind::Count
                    || (field && (field->dataType() == FieldType::Integer || field->dataType() == FieldType::Float));
                align = numeric ? Qt::AlignRight : Qt::AlignLeft;
            }
            // 3 pixels of margin on the left and 4 on the right keep the text clear of the
            // separator line.
            p.drawText(cell.adjusted(3, 0, -4, 0), int(align | Qt::AlignVCenter), text);
        }
    }

private:
    DataGrid *m_grid;
};

// =================================================================================
// Delegate: edit buttons, pick lists, input masks
// =================================================================================

class GridDelegate : public QStyledItemDelegate {
public:
    // Item delegate that shares DataGrid's private state. It paints edit buttons, creates and
    // registers editors, decides whether a cell is written, and filters editor events for the
    // grid's key handlers.
    explicit GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The button is drawn only on the current row; other rows show the plain cell.
        if (!hasEditButton(index) || index.row() != m_grid->currentIndex().row())
            return;
        QStyleOptionButton button;
        button.rect = editButtonRect(option.rect);
        button.text = QStringLiteral("…");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.palette = option.palette;
        m_grid->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_grid);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const QEvent::Type t = event->type();
        if (hasEditButton(index)
            && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick)) {
            const auto *me = static_cast<QMouseEvent *>(event);
            // Any press, release or double click on the button is consumed, so none of them starts
            // editing. Only a left release makes the cell current and emits editButtonClicked.
            if (editButtonRect(option.rect).contains(me->position().toPoint())) {
                if (t == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) {
                    m_grid->setCurrentIndex(index);
                    emit m_grid->editButtonClicked(index.column());
                }
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GridColumn *col = column(index);
        QStringList list;
        if (col) {
            list = col->pickList;
            const Field *f = m_grid->m_model->fieldOf(index.column());
            // An explicit pick list wins; a lookup field without one offers the distinct values of
            // its lookup result field.
            if (list.isEmpty() && f && f->isLookup())
                list = distinctValues(f->lookupDataset.data(), f->lookupResultField);
        }
        QWidget *editor = nullptr;
        QLineEdit *line = nullptr;
        // The combo is editable but never inserts typed text into its list. Its line edit gets the
        // same mask and length limit as a plain editor.
        if (!list.isEmpty()) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(list);
            line = combo->lineEdit();
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
            line = qobject_cast<QLineEdit *>(editor);
        }
        if (line && col) {
            if (!col->inputMask.isEmpty())
                line->setInputMask(col->inputMask);
            const Field *f = m_grid->m_model->fieldOf(index.column());
            // String fields cap typing at the field size; a size of 0 or a lookup field leaves the
            // length unlimited.
            if (f && f->dataType() == FieldType::String && f->size() > 0 && !f->isLookup())
                line->setMaxLength(f->size());
        }
        if (editor) {
            // The editor is named by its column's title (with its group's).
            QString title = index.model()->headerData(index.column(), Qt::Horizontal, Qt::AccessibleTextRole).toString();
            if (title.isEmpty())
                title = index.model()->headerData(index.column(), Qt::Horizontal).toString();
            editor->setAccessibleName(title);
            // Registration lets commitData, closeEditor and the Enter handling tell a live editor
            // from one that is already closed.
            m_grid->m_editors.insert(editor);
            if (line)
                connect(line, &QLineEdit::textEdited, m_grid, [grid = m_grid, editor] { grid->editorEdited(editor); });
        }
        return editor;
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // Every pointer the grid keeps to this editor is cleared here, before the widget goes
        // away.
        m_grid->m_editors.remove(editor);
        if (m_grid->m_enterEditor == editor)
            m_grid->m_enterEditor = nullptr;
        if (m_grid->m_enterCommitQueued == editor)
            m_grid->m_enterCommitQueued = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    static QString editorText(const QWidget *editor)
    {
        if (const auto *combo = qobject_cast<const QComboBox *>(editor))
            return combo->currentText();
        if (const auto *line = qobject_cast<const QLineEdit *>(editor))
            return line->text();
        return QString();
    }

    // True when the user has not changed what the editor was loaded with.
    static bool untouched(const QWidget *editor)
    {
        const QVariant loaded = editor->property(LoadedTextProperty);
        // An editor never filled through setEditorData has no loaded text and counts as changed,
        // so it is written.
        return loaded.isValid() && editorText(editor) == loaded.toString();
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // findText gives -1 for a value not in the list, which clears the combo's choice;
            // setEditText then still shows the value.
            combo->setCurrentIndex(combo->findText(text));
            combo->setEditText(text);
            // Typing replaces the value, a mask filling from its start.
            combo->lineEdit()->selectAll();
        } else {
            QStyledItemDelegate::setEditorData(editor, index);
        }
        // The text is recorded as the editor shows it after loading (a mask may reformat it), so
        // untouched() compares like with like.
        editor->setProperty(LoadedTextProperty, editorText(editor));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // A cell the user did not change is not written: the row is not put into edit
        // mode, and a value set meanwhile by code is not overwritten.
        m_written = false;
        if (untouched(editor))
            return;
        if (qobject_cast<QComboBox *>(editor) || qobject_cast<QLineEdit *>(editor)) {
            // Combos and line edits write their text as EditRole; m_written keeps whether the
            // model accepted it.
            m_written = model->setData(index, editorText(editor), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Whether the last setModelData wrote its cell.
    bool written() const { return m_written; }
    void clearWritten() { m_written = false; }

    // What the editor holds now is the cell's value: closing it writes nothing more.
    static void markWritten(QWidget *editor) { editor->setProperty(LoadedTextProperty, editorText(editor)); }

    // The cell editor's events: a double click is the grid's double click; the grid's key
    // handlers see each key before the editor and the delegate do, except Enter, which
    // commits the editor first and reaches them when the editor closes.
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        // The double click is reported to the grid and then still passes on to the editor.
        if (event->type() == QEvent::MouseButtonDblClick)
            emit m_grid->doubleClicked(m_grid->currentIndex());
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The editor still has Enter's commit pending, and a new key other than Escape has
            // arrived.
            if (editor == m_grid->m_enterCommitQueued && !key->matches(QKeySequence::Cancel)
                && passOnAfterEnter(static_cast<QWidget *>(editor), key))
                return true;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                auto *widget = qobject_cast<QWidget *>(editor);
                m_grid->m_enterEditor = widget;
                m_grid->m_enterModifiers = key->modifiers();
                // The editor takes Enter first; its commit and close are queued.
                const bool refused = QStyledItemDelegate::eventFilter(editor, event);
                if (!refused)
                    m_grid->m_enterCommitQueued = widget;
                return refused;
            } else if (m_grid->m_events->deliverKey(key)) {
                return true;
            } else if (switchesPages(key)) {
                return false; // through the editor and the grid to the pages around
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    // A key typed after Enter, before the queued commit of Enter's editor ran: the editor
    // commits and closes now, Enter leads on, and the key goes to the control Enter led to.
    // Escape is left to the editor, which it closes without writing.
    bool passOnAfterEnter(QWidget *editor, QKeyEvent *key)
    {
        // This commit now replaces the pending one. The later queued commit finds the editor no
        // longer registered and writes nothing.
        m_grid->m_enterCommitQueued = nullptr;
        emit commitData(editor);
        // SubmitModelCache on the editor recorded in m_enterEditor makes closeEditor replay Enter
        // to the handlers and move on, as the Enter itself would have.
        emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        // Whatever Enter led to, such as the next cell's editor or another control, now has the
        // focus.
        QWidget *to = m_grid->window()->focusWidget();
        // If the focus went nowhere new, or the closed editor is still registered, the key takes
        // its usual route.
        if (!to || to == editor || m_grid->ownsEditor(editor))
            return false;
        QCoreApplication::sendEvent(to, key);
        key->accept(); // delivered: not passed on to the closed editor's parents
        return true;
    }

    const GridColumn *column(const QModelIndex &index) const
    {
        const int c = index.column();
        // Model columns beyond m_columns have no settings, so they get null.
        return c >= 0 && c < m_grid->m_columns.size() ? &m_grid->m_columns[c] : nullptr;
    }
    bool hasEditButton(const QModelIndex &index) const
    {
        const GridColumn *col = column(index);
        return col && col->editButton;
    }

    DataGrid *m_grid;
    mutable bool m_written = false;
};

// =================================================================================
// DataGrid
// =================================================================================

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    m_model = new DatasetModel(this);
    m_header = new GridHeader(this);
    setHorizontalHeader(m_header);
    setModel(m_model);
    // The follower keeps the view on the dataset's cursor row. When it has to pick a column, it
    // uses the last current column if that column is still visible, else the first visible column,
    // else 0.
    m_follower = new DatasetCursorFollower(this, m_model);
    m_follower->setDefaultColumn([this] {
        if (m_currentColumn >= 0 && m_currentColumn < m_columns.size() && !isColumnHidden(m_currentColumn))
            return m_currentColumn;
        return std::max(firstVisibleColumn(), 0);
    });
    m_delegate = new GridDelegate(this);
    setItemDelegate(m_delegate);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab moves between cells; focusNextPrevChild allows this only while a cell is being edited.
    setTabKeyNavigation(true);

    QHeaderView *vh = verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setMinimumSectionSize(1);
    // Rows have a fixed height of one text line plus 6 pixels; layoutFooter uses this size as
    // every row's height.
    vh->setDefaultSectionSize(fontMetrics().height() + 6);
    vh->setMinimumWidth(IndicatorWidth);
    vh->setMaximumWidth(IndicatorWidth);
    vh->setSectionsClickable(false);
    // The row indicator stays hidden until setRowIndicator turns it on.
    vh->hide();

    // The selected row stays marked when the grid has no focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);

    m_footer = new GridFooter(this);
    m_footer->hide();
    m_events = new ControlEvents(this);

    // Any change to rows or values marks the totals dirty; they are recomputed on the next footer
    // paint.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::invalidateFooter);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::invalidateFooter);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::invalidateFooter);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::invalidateFooter);
    // Cells that change may change what their columns need.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::relayoutColumnsLater);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::relayoutColumnsLater);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::relayoutColumnsLater);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::relayoutColumnsLater);
    // The row is dropped, so column handlers receive only the column.
    connect(m_model, &DatasetModel::cellWritten, this, [this](int, int column) { emit cellWritten(column); });
    // On the model's updateRecord, an open editor's unsaved text is committed to the current row.
    connect(m_model, &DatasetModel::updateRecord, this, &DataGrid::writeOpenEditor);
    // Column handlers exist only when columnEvents has made one; other columns ignore the click.
    connect(this, &DataGrid::editButtonClicked, this, [this](int column) {
        if (GridColumnEvents *e = m_columnEvents.value(column))
            emit e->editButtonClick();
    });
    connect(this, &DataGrid::cellWritten, this, [this](int column) {
        if (GridColumnEvents *e = m_columnEvents.value(column))
            emit e->updateData();
    });
    connect(m_header, &GridHeader::titleClicked, this, [this](int column, Qt::KeyboardModifiers mods) {
        titleClick(column, mods.testFlag(Qt::ControlModifier));
    });
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // Starts editable, which also sets the edit triggers.
    setReadOnly(false);
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSource(DataSource *source)
{
    m_model->setDataSource(source);
    invalidateFooter();
}

DataSource *DataGrid::dataSource() const
{
    return m_model->dataSource();
}

Dataset *DataGrid::dataset() const
{
    return m_model->dataset();
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    rebuildColumns();
}

void DataGrid::rebuildColumns()
{
    // The model gets the columns first, because it creates the header sections that the widths and
    // hidden flags below apply to.
    QList<ModelColumn> mc;
    for (const GridColumn &c : std::as_const(m_columns))
        mc << ModelColumn{c.field, c.title, c.checkBox, c.readOnly, c.alignment, c.color, c.group};
    m_model->setColumns(mc);
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const GridColumn &c = m_columns[i];
        setColumnHidden(int(i), !c.visible);
        m_header->resizeSection(int(i), c.width);
    }
    buildFilterCells();
    layoutColumns();
    invalidateFooter();
    updateGeometries();
}

int DataGrid::columnOfField(const QString &field) const
{
    return m_model->columnOfField(field);
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_model->setReadOnly(readOnly);
    // Read-only removes every edit trigger. Otherwise editing starts on moving to a cell, on
    // clicks, on the edit key and on any typed key.
    if (readOnly)
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    else
        setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                        | QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::AnyKeyPressed);
}

void DataGrid::setAutoFitColumns(bool on)
{
    // Columns too wide for the grid together scroll even when fitted to its width.
    m_autoFit = on;
    layoutColumns();
}

void DataGrid::setRowIndicator(bool on)
{
    verticalHeader()->setVisible(on);
    updateGeometries();
}

void DataGrid::setCellParamsHandler(CellParamsHandler handler)
{
    m_model->setCellParamsHandler(std::move(handler));
    viewport()->update();
}

void DataGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    layoutColumns();
    layoutFooter();
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    layoutFooter();
}

void DataGrid::layoutFooter()
{
    // updateGeometries can run inside the constructor before the footer exists.
    if (!m_footer)
        return;
    if (!hasFooter()) {
        m_footer->hide();
        return;
    }
    const QRect vg = viewport()->geometry();
    const int fh = m_footer->sizeHint().height();
    // When the row indicator is shown, the footer starts under it and spans it as well.
    const int left = verticalHeader()->isVisible() ? verticalHeader()->geometry().left() : vg.left();
    // The footer is aligned to the viewport's bottom: a viewport spanning y 20..419 with a
    // 22-pixel footer puts the footer at y 398.
    m_footer->setGeometry(left, vg.bottom() - fh + 1, vg.right() - left + 1, fh);
    m_footer->show();
    m_footer->raise();
    // The footer covers the bottom of the rows: let the last rows scroll above it.
    const int rh = verticalHeader()->defaultSectionSize();
    if (rh > 0) {
        // A 400-pixel viewport with a 22-pixel footer and 21-pixel rows fits 18 rows. With 50 rows
        // the scroll bar may then reach 32, so the last row can scroll clear of the footer.
        const int fit = std::max(1, (vg.height() - fh) / rh);
        const int max = std::max(0, m_model->rowCount() - fit);
        QScrollBar *sb = verticalScrollBar();
        // The maximum is only ever raised here, never lowered below what Qt set.
        if (max > sb->maximum())
            sb->setMaximum(max);
        sb->setPageStep(fit);
    }
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    if (!index.isValid() || !m_footer || !m_footer->isVisible())
        return;
    const int rh = rowHeight(index.row());
    const int bottom = rowViewportPosition(index.row()) + rh;
    const int limit = viewport()->height() - m_footer->height();
    if (rh > 0 && bottom > limit) {
        // The row count is rounded up: a row ending 30 pixels below the limit, with 21-pixel rows,
        // needs 2 rows of scroll.
        const int rows = (bottom - limit + rh - 1) / rh;
        QScrollBar *sb = verticalScrollBar();
        // The maximum is raised first so setValue is not clamped.
        if (sb->value() + rows > sb->maximum())
            sb->setMaximum(sb->value() + rows);
        sb->setValue(sb->value() + rows);
    }
}

// --- navigation -------------------------------------------------------------------

int DataGrid::currentColumn() const
{
    const QModelIndex cur = currentIndex();
    // With no current cell, returns the column last remembered by setCurrentColumn or
    // currentChanged.
    return cur.isValid() ? cur.column() : m_currentColumn;
}

void DataGrid::setCurrentColumn(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_currentColumn = column;
    const QModelIndex cur = currentIndex();
    // Without a current cell, the dataset's current row is used; with no row at all, only the
    // column is remembered.
    const int row = cur.isValid() ? cur.row() : m_model->currentRow();
    if (row >= 0)
        setCurrentIndex(m_model->index(row, column));
}

GridColumnEvents *DataGrid::columnEvents(int column)
{
    // Created on first request and owned by the grid; the reference also stores the new object in
    // the map.
    GridColumnEvents *&e = m_columnEvents[column];
    if (!e)
        e = new GridColumnEvents(this);
    return e;
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Only the grid the user is in announces its current cell: a grid of a hidden window
    // bound to the same rows stays silent.
    if (announces())
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
    if (current.isValid())
        m_currentColumn = current.column();
    // A row change repaints the whole viewport, so the edit button moves from the old row to the
    // new one.
    if (previous.isValid() && current.isValid() && previous.row() != current.row())
        viewport()->update();
}

void DataGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (announces())
        QTableView::selectionChanged(selected, deselected);
    else
        QAbstractItemView::selectionChanged(selected, deselected);
}

bool DataGrid::announces() const
{
    // True only when the grid is visible and has the focus itself or through one of its editors.
    return isVisible() && (hasFocus() || isAncestorOf(QApplication::focusWidget()));
}

bool DataGrid::focusNextPrevChild(bool next)
{
    if (m_model->isUpdating()) {
        // On the cursor's row and the current column, before the focus would pick a cell.
        m_follower->syncView();
        setFocus();
        return true;
    }
    // Tab steps from cell to cell only while a cell is being edited; otherwise it leaves
    // the grid for the next control.
    if (state() != QAbstractItemView::EditingState)
        return QAbstractScrollArea::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

int DataGrid::firstVisibleColumn() const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (!isColumnHidden(int(i)))
            return int(i);
    return -1;
}

void DataGrid::setEnterNavigation(bool on)
{
    m_enterNavigation = on;
}

void DataGrid::moveToNextColumn()
{
    const int from = currentColumn();
    // Past the last visible column this goes to addRow, which continues at the first visible
    // column.
    for (int c = from + 1; c < m_columns.size(); ++c) {
        if (!isColumnHidden(c)) {
            setCurrentColumn(c);
            return;
        }
    }
    addRow();
}

void DataGrid::addRow()
{
    // The column is set before a custom adder runs, and again after append, because the current
    // row has then changed.
    setCurrentColumn(firstVisibleColumn());
    // A custom adder replaces the default append and runs even when the grid is read-only.
    if (m_addRow) {
        m_addRow();
        return;
    }
    Dataset *ds = dataset();
    if (!ds || !ds->active() || m_readOnly)
        return;
    runHandler([&] { ds->append(); });
    setCurrentColumn(firstVisibleColumn());
}

void DataGrid::keyPressEvent(QKeyEvent *e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // A key the open cell editor passed on was shown to the handlers already; Enter in an
    // editor reaches them once the editor has written its text.
    const bool editing = state() == QAbstractItemView::EditingState;
    // A key the editor did not swallow arrives here with the focus still in the editor; its filter
    // has already run the handlers.
    const bool fromEditor = editing && !hasFocus();
    // Enter while editing is delivered from closeEditor instead, so the handlers see it only once.
    if (!fromEditor && !(enter && editing) && m_events->deliverKey(e))
        return;
    if (switchesPages(e)) {
        e->ignore();
        return;
    }
    const int column = currentColumn();
    // Ctrl+Enter on a valid cell in a column with an edit button acts as a click on that button.
    if (enter && e->modifiers().testFlag(Qt::ControlModifier) && currentIndex().isValid() && column >= 0
        && column < m_columns.size() && m_columns[column].editButton) {
        emit editButtonClicked(column);
        return;
    }
    // Plain Enter outside editing moves one column right, adding a row after the last column.
    if (enter && m_enterNavigation && state() != QAbstractItemView::EditingState
        && e->modifiers() == Qt::NoModifier) {
        moveToNextColumn();
        return;
    }
    // Escape outside an editor cancels the dataset's pending edit or insert; inside an editor it
    // only closes the editor.
    if (e->key() == Qt::Key_Escape && !m_readOnly && state() != QAbstractItemView::EditingState) {
        Dataset *ds = dataset();
        if (ds && (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert)) {
            runHandler([&] { ds->cancel(); });
            return;
        }
    }
    if (m_findEnabled && e->matches(QKeySequence::Find)) {
        showFindDialog(QString());
        return;
    }
    QTableView::keyPressEvent(e);
}

bool DataGrid::ownsEditor(const QWidget *editor) const
{
    return editor && m_editors.contains(editor);
}

void DataGrid::commitData(QWidget *editor)
{
    // The delegate commits after Enter once the key is through; an editor closed
    // meanwhile (Escape, a reset of the rows) has nothing left to write.
    if (ownsEditor(editor))
        QTableView::commitData(editor);
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!ownsEditor(editor))
        return;
    // Enter reaches the key handlers only from the editor it was pressed in, closed by
    // that Enter; an editor closed otherwise drops it.
    const bool enter = hint == QAbstractItemDelegate::SubmitModelCache && editor == m_enterEditor;
    if (editor == m_enterEditor)
        m_enterEditor = nullptr;
    if (editor == m_enterCommitQueued)
        m_enterCommitQueued = nullptr;
    QTableView::closeEditor(editor, hint);
    if (!enter)
        return;
    // The original key event is gone by now, so a Return carrying the modifiers recorded at the
    // press takes its place.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, m_enterModifiers);
    if (m_events->deliverKey(&key))
        return;
    // When a handler swallows Enter, the move to the next column does not happen.
    if (m_enterNavigation)
        moveToNextColumn();
}

void DataGrid::editorEdited(QWidget *editor)
{
    // Typing into a cell of the current row puts the row into edit mode, so that what is
    // typed is written before the row is posted or left.
    Dataset *ds = dataset();
    const QModelIndex cur = currentIndex();
    // Acts only on the editor open on the current cell of the dataset's current row while the
    // dataset is browsing. An editor on another row, or a row already in edit or insert, does
    // nothing.
    if (!ds || !ownsEditor(editor) || !cur.isValid() || indexWidget(cur) != editor
        || cur.row() != m_model->currentRow() || ds->state() != DatasetState::Browse)
        return;
    runHandler([&] { ds->edit(); });
}

void DataGrid::writeOpenEditor()
{
    const QModelIndex cur = currentIndex();
    QWidget *editor = cur.isValid() && state() == QAbstractItemView::EditingState ? indexWidget(cur) : nullptr;
    if (!ownsEditor(editor) || cur.row() != m_model->currentRow())
        return;
    // Cleared so written() reports this commit only; an untouched editor writes nothing and is not
    // marked.
    m_delegate->clearWritten();
    commitData(editor);
    // Marking the editor as loaded with its current text keeps the later close from writing the
    // same text again over a value set meanwhile.
    if (m_delegate->written())
        GridDelegate::markWritten(editor);
}

void DataGrid::keyboardSearch(const QString &search)
{
    // Typing into a cell that takes no input never moves the cursor to another row,
    // where the next keys would be written.
    if (m_readOnly)
        QTableView::keyboardSearch(search);
}

// --- sorting ----------------------------------------------------------------------

QString DataGrid::sortIndexName() const
{
    // A grid named orders gets the index orders_Sort; an unnamed grid gets DataGrid_Sort.
    const QString base = objectName().isEmpty() ? QStringLiteral("DataGrid") : objectName();
    return base + QStringLiteral("_Sort");
}

void DataGrid::titleClick(int column, bool multi)
{
    // Only columns bound to a field can sort.
    if (!m_titleSorting || column < 0 || column >= m_columns.size() || !m_model->fieldOf(column))
        return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_markers.size(); ++i)
        if (m_markers[i].column == column)
            at = i;
    // Ctrl-click adds a column or flips an existing one: click A, Ctrl-click B, then Ctrl-click B
    // again gives A ascending and B descending. A plain click on the only sorted column flips it;
    // any other plain click makes that column the sole ascending key.
    if (multi) {
        if (at >= 0)
            m_markers[at].descending = !m_markers[at].descending;
        else
            m_markers << SortMarker{column, false};
    } else if (at >= 0 && m_markers.size() == 1) {
        m_markers[0].descending = !m_markers[0].descending;
    } else {
        m_markers = {SortMarker{column, false}};
    }
    m_header->setSortMarkers(m_markers);
    applySort();
}

// Only updates the header markers; applySort must run for the dataset to be reordered.
void DataGrid::setSortMarker(int column, bool descending)
{
    if (column < 0 || column >= m_columns.size())
        return;
    bool found = false;
    for (SortMarker &m : m_markers) {
        if (m.column == column) {
            m.descending = descending;
            found = true;
        }
    }
    if (!found)
        m_markers << SortMarker{column, descending};
    m_header->setSortMarkers(m_markers);
}

void DataGrid::clearSortMarkers()
{
    m_markers.clear();
    m_header->setSortMarkers(m_markers);
}

bool DataGrid::applySort()
{
    Dataset *ds = dataset();
    if (!ds)
        return false;
    QStringList fields;
    QStringList desc;
    // Markers whose column has no field are skipped. Markers for fields a ascending and b
    // descending give the fields a;b and the descending fields b.
    for (const SortMarker &m : std::as_const(m_markers)) {
        const Field *f = m_model->fieldOf(m.column);
        if (!f)
            continue;
        fields << f->fieldName();
        if (m.descending)
            desc << f->fieldName();
    }
    const QString name = sortIndexName();
    const bool ok = runHandler([&] {
        // With no markers left, the grid's index is deleted if the dataset has it.
        if (fields.isEmpty()) {
            if (ds->indexDefPosition(name) >= 0)
                ds->deleteIndex(name);
        } else {
            IndexDef def;
            def.name = name;
            def.fields = fields.join(QLatin1Char(';'));
            def.descFields = desc.join(QLatin1Char(';'));
            ds->addIndex(def); // replaces the previous definition of this name
            ds->setIndexName(name);
        }
        // An active dataset moves to its first record in the new order.
        if (ds->active())
            ds->first();
    });
    if (ok)
        emit sortApplied();
    return ok;
}

// --- footers ----------------------------------------------------------------------

bool DataGrid::hasFooter() const
{
    for (const GridColumn &c : m_columns)
        if (c.footer != FooterKind::None)
            return true;
    return false;
}

void DataGrid::invalidateFooter()
{
    m_footerDirty = true;
    if (m_footer && m_footer->isVisible())
        m_footer->update();
}

void DataGrid::computeFooter() const
{
    // Cleared at the start; texts are rebuilt for every column, empty where there is no footer.
    m_footerDirty = false;
    m_footerTexts.clear();
    const Dataset *ds = dataset();
    const int rows = m_model->rowCount();
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const GridColumn &col = m_columns[c];
        QString text;
        switch (col.footer) {
        case FooterKind::None:
            break;
        case FooterKind::Text:
            text = col.footerText;
            break;
        case FooterKind::Count:
            // The count is the number of rows in the model.
            text = QString::number(rows);
            break;
        case FooterKind::Sum: {
            const Field *f = m_model->fieldOf(int(c));
            if (!f || !ds)
                break;
            double sum = 0;
            for (int r = 0; r < rows; ++r) {
                const QVariant v = ds->valueAt(r, f->index());
                // Values not of number kind, such as nulls or text, are left out of the sum.
                if (values::kindOf(v) == values::Kind::Number)
                    sum += values::numberOf(v);
            }
            text = formatGeneral(sum);
            break;
        }
        }
        m_footerTexts << text;
    }
}

QString DataGrid::footerText(int column) const
{
    if (m_footerDirty)
        computeFooter();
    // An out-of-range column gets an empty text.
    return column >= 0 && column < m_footerTexts.size() ? m_footerTexts[column] : QString();
}

// --- find -------------------------------------------------------------------------

int DataGrid::showFindDialog(const QString &text, bool allColumns)
{
    FindDialog dialog(this, window());
    dialog.setText(text);
    dialog.setAllColumns(allColumns);
    return dialog.run();
}

void applySkinToGrid(QTableView *grid, const SkinData &skin)
{
    // Set on the grid's parts one by one: the scheme's style sheet gives each part back
    // its own palette when it polishes it, which would hide what the grid passes down.
    QHeaderView *header = grid->horizontalHeader();
    // These are the four widgets that paint parts of the grid: the view, its viewport, the header
    // and the header's viewport.
    for (QWidget *w : {static_cast<QWidget *>(grid), grid->viewport(), static_cast<QWidget *>(header),
                       header->viewport()}) {
        QPalette pal = w->palette();
        // Only the active and inactive groups are set; disabled colours stay as the scheme gives
        // them.
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::Button, skin.gridFixedColor());
            pal.setColor(g, QPalette::ButtonText, skin.gridTitleTextColor());
            pal.setColor(g, QPalette::Base, skin.gridColor());
            pal.setColor(g, QPalette::Text, skin.gridTextColor());
            pal.setColor(g, QPalette::Highlight, skin.colors().highlight);
            pal.setColor(g, QPalette::HighlightedText, skin.colors().highlightText);
        }
        w->setPalette(pal);
    }
}

// Field and title are read as UTF-8; every other GridColumn setting keeps its default.
GridColumn gridColumn(const char *field, const char *title, int width)
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    return c;
}

} // namespace platform
