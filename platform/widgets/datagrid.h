#pragma once

#include "platform/widgets/datasetmodel.h"

#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <utility>

class QLineEdit;

namespace platform {

class ControlEvents;
class DataGrid;
class GridDelegate;
class GridFooter;
class SkinData;

enum class FooterKind { None, Sum, Count, Text };

// A column of a DataGrid, set by the caller.
struct GridColumn {
    QString field;
    QString title;
    int width = 64;
    bool fixedWidth = false;    // kept when the grid fits its columns to its width
    bool visible = true;
    bool readOnly = false;
    Qt::Alignment alignment{};  // empty: numbers right, the rest left
    bool checkBox = false;      // a Boolean field as a check box
    QColor color;               // background of the cells
    FooterKind footer = FooterKind::None;
    QString footerText;         // FooterKind::Text
    bool footerBold = false;
    // Drop-down list of the column's filter cell: the values of a field of another table.
    DataSource *filterListSource = nullptr;
    QString filterListField;
    // Cell editor: an input mask (QLineEdit syntax) and a drop-down list of values; a
    // lookup field offers the values of its lookup table when pickList is empty.
    QString inputMask;
    QStringList pickList;
    bool editButton = false;    // an ellipsis button in the current row's cell; Ctrl+Enter presses it
    // A title over the adjacent columns of the same group, in a row above their own
    // titles; columns without a group have their title over both rows.
    QString group;
};

// A column of a field with its title and width, the rest as above.
GridColumn gridColumn(const char *field, const char *title, int width);

// The events of one column, for the handlers of that column alone.
class GridColumnEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void editButtonClick();
    // A value typed into a cell of the column was written to its field.
    void updateData();
};

struct SortMarker {
    int column = -1;
    bool descending = false;
    bool operator==(const SortMarker &) const = default;
};

// The grid's title row with sort markers and, under it, the filter row: one editable
// cell per column.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(DataGrid *grid);
    ~GridHeader() override;

    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const { return m_filterVisible; }
    void setCellWidgets(const QList<QWidget *> &cells); // owned by the header from then on
    QWidget *cellWidget(int column) const;
    void setSortMarkers(const QList<SortMarker> &markers);
    int titleHeight() const;
    int filterRowHeight() const;
    int groupRowHeight() const; // 0 when no column has a group
    // Lines of the column titles (1 by default); longer titles wrap onto them.
    void setTitleLines(int lines);
    int titleLines() const { return m_titleLines; }
    void layoutCells();

    QSize sizeHint() const override;

signals:
    void titleClicked(int column, Qt::KeyboardModifiers modifiers);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    bool inFilterRow(const QPoint &pos) const;
    // The visible columns of the column's group around it.
    std::pair<int, int> groupSpan(int column) const;
    // The filter cell that is or holds w; null when none.
    QWidget *cellOf(const QWidget *w) const;
    // How much wider a filter cell must be to show its whole text.
    static int filterTextOverflow(const QWidget *cell);
    friend class DataGrid;

    DataGrid *m_grid;
    int m_titleLines = 1;
    bool m_filterVisible = false;
    QList<QWidget *> m_cells;
    QList<SortMarker> m_markers;
    Qt::KeyboardModifiers m_releaseModifiers;
    QMetaObject::Connection m_focusConnection;
};

// The data grid: a table view over a data source with caller-defined columns, whole-row
// selection, title sorting through a named index of the dataset, a filter row that
// writes the dataset's filter, footers, Enter navigation for editing grids and a find
// dialog. The owner's key handlers see the keys of the grid and of its cell editor first;
// Ctrl+Tab is left to the pages around the grid, and Tab leaves the grid unless a cell is
// being edited.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    Dataset *dataset() const;
    DatasetModel *datasetModel() const { return m_model; }
    GridHeader *gridHeader() const { return m_header; }

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &gridColumns() const { return m_columns; }
    int columnOfField(const QString &field) const; // -1 when absent
    // Widens each column whose title (and sort marker) does not fit in the title font.
    void fitColumnsToTitles();
    // Besides its title and its filter expression, each column shows the widest text of
    // its cells (measured over the first rows); with autofit on, columns whose contents
    // do not fit give up room first, never below their titles.
    void setFitContents(bool on);
    bool fitContents() const { return m_fitContents; }
    // The width a column needs for its title (wrapped onto the header's title lines, with
    // room for a sort marker), its filter expression and, with fitContents, its cells.
    int titleWidth(int column) const;
    int neededWidth(int column) const;

    // Read-only grids never edit; editing grids open the editor of the current cell.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Columns not marked fixed share the width the fixed ones leave, in proportion to
    // their widths.
    void setAutoFitColumns(bool on);
    void setRowIndicator(bool on);
    void setCellParamsHandler(CellParamsHandler handler);

    // Enter moves to the next visible column; in the last one it adds a row (through
    // the handler when one is set, otherwise by appending to the dataset) and goes to
    // the first column.
    void setEnterNavigation(bool on);
    bool enterNavigation() const { return m_enterNavigation; }
    void setAddRowHandler(std::function<void()> handler) { m_addRow = std::move(handler); }
    void moveToNextColumn();

    int currentColumn() const;
    void setCurrentColumn(int column);

    // The keys pressed in the grid and in its cell editor, before either takes them; Enter
    // in an editor once the editor has written its text.
    ControlEvents *events() const { return m_events; }
    // The events of a column, made on first use.
    GridColumnEvents *columnEvents(int column);

    // --- sorting by titles -----------------------------------------------------
    void setTitleSorting(bool on) { m_titleSorting = on; }
    bool titleSorting() const { return m_titleSorting; }
    // A click on a title: without multi the column alone is sorted (a second click turns
    // the direction); with multi (Ctrl) the column is added to the sort or turned.
    void titleClick(int column, bool multi);
    void setSortMarker(int column, bool descending); // adds or changes one marker
    void clearSortMarkers();
    QList<SortMarker> sortMarkers() const { return m_markers; }
    // Orders the dataset by the marked columns through the grid's own named index
    // (defined again under the same name every time) and goes to the first row. Without
    // markers the grid's index is dropped. False when the dataset refused.
    bool applySort();
    QString sortIndexName() const;

    // --- footers ---------------------------------------------------------------
    bool hasFooter() const;
    QString footerText(int column) const;

    // --- filter row ------------------------------------------------------------
    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const;
    QString filterExpression(int column) const;
    void setFilterExpression(int column, const QString &expression);
    void clearFilterExpressions(const QList<int> &columns);
    void clearAllFilterExpressions();
    // The dataset's filter text for the filter cells; throws AppError naming the column
    // of a cell that cannot be translated.
    QString filterTextFromCells() const;
    // Writes the filter cells into the dataset's filter. A cell that cannot be
    // translated is reported through the error box and the filter stays as it was.
    bool applyFilter();
    QWidget *filterCell(int column) const;

    // --- find ------------------------------------------------------------------
    void setFindDialogEnabled(bool on) { m_findEnabled = on; }
    bool findDialogEnabled() const { return m_findEnabled; }
    int showFindDialog(const QString &text, bool allColumns = false);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // Read-only grids go to the row whose cell starts with the typed text; editing grids
    // do not, so typed text never lands in another row.
    void keyboardSearch(const QString &search) override;

signals:
    void editButtonClicked(int column);
    // A cell was written into the dataset's edit buffer.
    void cellWritten(int column);
    void sortApplied();
    void filterApplied();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    // The editor hidden by a reset of the rows leaves the focus in the grid, on its cell.
    // Tab and Shift+Tab leave a grid whose cell is not being edited.
    bool focusNextPrevChild(bool next) override;

private:
    friend class GridFooter;
    friend class GridDelegate;
    // Visible and holding the focus (or its cell editor does): its moves are announced.
    bool announces() const;
    friend class GridHeader;
    void rebuildColumns();
    void buildFilterCells();
    void layoutColumns();
    // Runs layoutColumns once the events queued now are handled.
    void relayoutColumnsLater();
    int contentWidth(int column) const;
    int filterWidth(int column) const;
    void layoutFooter();
    void invalidateFooter();
    void computeFooter() const;
    void addRow();
    int firstVisibleColumn() const;
    // True while the editor is one of the grid's open cell editors.
    bool ownsEditor(const QWidget *editor) const;
    void editorEdited(QWidget *editor);
    // The open editor of the current row writes its text (before the row is posted or left).
    void writeOpenEditor();
    QStringList filterListValues(int column) const;

    DatasetModel *m_model = nullptr;
    DatasetCursorFollower *m_follower = nullptr;
    GridHeader *m_header = nullptr;
    GridFooter *m_footer = nullptr;
    QList<GridColumn> m_columns;
    QList<SortMarker> m_markers;
    bool m_readOnly = false;
    bool m_autoFit = false;
    bool m_enterNavigation = false;
    bool m_titleSorting = false;
    bool m_findEnabled = false;
    bool m_layingOut = false;
    bool m_fitContents = false;
    bool m_relayoutPending = false;
    mutable bool m_contentDirty = true;
    // The cells went unmeasured while the grid was hidden: measured when it is shown.
    mutable bool m_measureOnShow = false;
    mutable QList<int> m_contentWidths;
    int m_currentColumn = 0;
    std::function<void()> m_addRow;
    ControlEvents *m_events = nullptr;
    QHash<int, GridColumnEvents *> m_columnEvents;
    GridDelegate *m_delegate = nullptr;
    QSet<const QWidget *> m_editors; // the open cell editors
    QPointer<QWidget> m_enterEditor; // the editor in which Enter was pressed
    QPointer<QWidget> m_enterCommitQueued; // the editor whose commit after Enter is yet to run
    Qt::KeyboardModifiers m_enterModifiers;
    mutable bool m_footerDirty = true;
    mutable QStringList m_footerTexts;
};

// Colours a grid by the scheme: fixed cells and titles in the button colours, the cells
// in the window colours.
void applySkinToGrid(QTableView *grid, const SkinData &skin);

} // namespace platform
