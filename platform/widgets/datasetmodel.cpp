/*
 * Adapts a data source's dataset to a Qt table model and keeps a view's current row in step with
 * the dataset's cursor. DatasetModel connects to whichever dataset the source holds and mirrors
 * its record count in m_rows. It turns each dataset notification into the matching row-level model
 * signal, and falls back to a full reset whenever the counts disagree. Cell writes go through
 * writeCell, which moves the cursor, enters edit mode and sets the field inside runHandler.
 * DatasetCursorFollower pushes the cursor into the view (syncView) and the view's choice into the
 * dataset (onViewCurrentChanged); m_syncing and isUpdating stop each from echoing the other.
 */
#include "platform/widgets/datasetmodel.h"

#include "platform/dataset/values.h"
#include "platform/skin/messageboxes.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace platform {

namespace {

// Integer and Float columns are right-aligned when the column sets no alignment of its own.
bool isNumeric(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::Float;
}

} // namespace

// =================================================================================
// DatasetModel
// =================================================================================

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

// Both the per-dataset connections and the source connection are dropped, so no signal reaches the
// model once it is gone.
DatasetModel::~DatasetModel()
{
    disconnectDataset();
    QObject::disconnect(m_sourceConnection);
}

// The same source again is a no-op; otherwise the old source's datasetChanged link is dropped
// first, so only the current source can trigger a reconnect.
void DatasetModel::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    QObject::disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &DataSource::datasetChanged, this, [this] {
            disconnectDataset();
            connectDataset();
            fullReset();
        });
    // This runs for a null source too: connectDataset then leaves m_dataset null and the reset
    // shows zero rows.
    disconnectDataset();
    connectDataset();
    fullReset();
}

void DatasetModel::connectDataset()
{
    m_dataset = m_source ? m_source->dataset() : nullptr;
    Dataset *ds = m_dataset;
    if (!ds)
        return;
    // Every connection is kept in m_connections so that disconnectDataset drops exactly these and
    // nothing else.
    m_connections << connect(ds, &Dataset::contentReset, this, &DatasetModel::onReset)
                  << connect(ds, &Dataset::rowChanged, this, &DatasetModel::onRowChanged)
                  << connect(ds, &Dataset::rowsInserted, this, &DatasetModel::onRowsInserted)
                  << connect(ds, &Dataset::rowsRemoved, this, &DatasetModel::onRowsRemoved)
                  << connect(ds, &Dataset::currentChanged, this, &DatasetModel::onCurrentChanged)
                  << connect(ds, &Dataset::stateChanged, this, &DatasetModel::onStateChanged)
                  << connect(ds, &QObject::destroyed, this, [this] {
                         // The dataset's connections go with it, so the list is only emptied and
                         // the model reset to follow the loss of its rows.
                         m_connections.clear();
                         fullReset();
                     });
}

void DatasetModel::disconnectDataset()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    m_dataset = nullptr;
}

// Columns change both the column count and the field mapping, so the model is reset rather than
// patched.
void DatasetModel::setColumns(const QList<ModelColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    resolveFields();
    endResetModel();
}

void DatasetModel::resolveFields()
{
    // Every column starts unresolved (-1); without a dataset all stay so, and fieldOf gives
    // nullptr for each.
    m_fieldIndex.assign(size_t(m_columns.size()), -1);
    if (!m_dataset)
        return;
    // Indexes are looked up once here because data() calls fieldOf for every cell; a name the
    // dataset lacks keeps -1.
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        if (const Field *f = m_dataset->findField(m_columns[c].field))
            m_fieldIndex[size_t(c)] = f->index();
}

Field *DatasetModel::fieldOf(int column) const
{
    // No dataset, a column out of range or an unresolved field all give nullptr; data, flags and
    // writeCell then treat the cell as empty and not editable.
    if (!m_dataset || column < 0 || column >= int(m_fieldIndex.size()) || m_fieldIndex[size_t(column)] < 0)
        return nullptr;
    return m_dataset->field(m_fieldIndex[size_t(column)]);
}

int DatasetModel::columnOfField(const QString &name) const
{
    // The match is case-insensitive and the first wins: with columns "Name" and "name", asking for
    // "NAME" gives 0.
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

void DatasetModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    // Read-only changes the flags of every cell, so the whole grid is announced; with no rows or
    // no columns there is no valid range to emit.
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

CellParams DatasetModel::cellParams(int row, int column) const
{
    // Column defaults are filled in first, then the handler may override them for this one cell.
    CellParams p;
    if (column >= 0 && column < m_columns.size()) {
        p.background = m_columns[column].background;
        p.readOnly = m_columns[column].readOnly;
    }
    if (m_cellParams)
        m_cellParams(row, column, p);
    return p;
}

int DatasetModel::currentRow() const
{
    // An inactive dataset gives -1 even if it still reports a position.
    return m_dataset && m_dataset->active() ? m_dataset->currentPosition() : -1;
}

// --- dataset notifications -------------------------------------------------------

void DatasetModel::fullReset()
{
    // m_updating is raised across the reset so that editor commits and current-row changes the
    // view makes in reaction are not taken as user actions.
    ++m_updating;
    beginResetModel();
    m_pending = Pending::None;
    resolveFields();
    m_rows = m_dataset ? m_dataset->recordCount() : 0;
    m_indicatorRow = currentRow();
    endResetModel();
    --m_updating;
}

void DatasetModel::onReset()
{
    fullReset();
}

void DatasetModel::onRowChanged(int pos)
{
    // A record count that differs from m_rows means a change was missed, so only a full reset
    // brings the model back in line.
    if (!m_dataset || m_dataset->recordCount() != m_rows) {
        fullReset();
        return;
    }
    if (pos < 0 || pos >= m_rows || m_columns.isEmpty())
        return;
    emit dataChanged(index(pos, 0), index(pos, int(m_columns.size()) - 1));
}

void DatasetModel::onRowsInserted(int pos, int count)
{
    // Inserts are taken in row by row only when consistent: with m_rows 10, inserting 2 at 4 needs
    // recordCount 12, otherwise the model resets.
    if (!m_dataset || count <= 0 || pos < 0 || pos > m_rows || m_dataset->recordCount() != m_rows + count) {
        fullReset();
        return;
    }
    ++m_updating;
    // The dataset already holds the new rows while the view may query during beginInsertRows;
    // Pending::Insert makes sourceRow answer in the old numbering.
    m_pending = Pending::Insert;
    m_pendingPos = pos;
    m_pendingCount = count;
    beginInsertRows(QModelIndex(), pos, pos + count - 1);
    // Pending is cleared before m_rows grows, since from here on the model answers in the new
    // numbering.
    m_pending = Pending::None;
    m_rows += count;
    // An indicator at or past the insertion point moves down: with 2 rows inserted at 4, indicator
    // 4 becomes 6.
    if (m_indicatorRow >= pos)
        m_indicatorRow += count;
    endInsertRows();
    --m_updating;
}

void DatasetModel::onRowsRemoved(int pos, int count)
{
    if (!m_dataset || count <= 0 || pos < 0 || pos + count > m_rows || m_dataset->recordCount() != m_rows - count) {
        fullReset();
        return;
    }
    ++m_updating;
    m_pending = Pending::Remove;
    m_pendingPos = pos;
    m_pendingCount = count;
    beginRemoveRows(QModelIndex(), pos, pos + count - 1);
    m_pending = Pending::None;
    m_rows -= count;
    // Removing 2 rows at 3 moves indicator 7 to 5; an indicator inside the range (3 or 4) is
    // hidden until the next current change.
    if (m_indicatorRow >= pos + count)
        m_indicatorRow -= count;
    else if (m_indicatorRow >= pos)
        m_indicatorRow = -1;
    endRemoveRows();
    --m_updating;
}

void DatasetModel::onCurrentChanged(int pos)
{
    // A count mismatch resets, which recomputes the indicator; otherwise only the indicator
    // headers are redrawn. The signal follows either, so listeners see the updated model.
    if (m_dataset && m_dataset->recordCount() != m_rows) {
        fullReset();
    } else {
        updateIndicator(pos);
    }
    emit currentRowChanged(currentRow());
}

void DatasetModel::onStateChanged()
{
    // The indicator glyph depends on the dataset state, so only its header section is redrawn.
    if (m_indicatorRow >= 0 && m_indicatorRow < m_rows)
        emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
    emit datasetStateChanged();
}

void DatasetModel::updateIndicator(int row)
{
    const int old = m_indicatorRow;
    // Positions outside 0..m_rows-1 hide the indicator; both the old and the new section are
    // redrawn.
    m_indicatorRow = row >= 0 && row < m_rows ? row : -1;
    if (old == m_indicatorRow)
        return;
    if (old >= 0 && old < m_rows)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (m_indicatorRow >= 0)
        emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
}

int DatasetModel::sourceRow(int row) const
{
    // During an insert of 2 at 4, view row 3 reads position 3 and row 4 reads 6; during a removal
    // of 2 at 4, rows 4 and 5 give -1 and row 6 reads 4.
    switch (m_pending) {
    case Pending::None:
        return row;
    case Pending::Insert:
        return row < m_pendingPos ? row : row + m_pendingCount;
    case Pending::Remove:
        if (row < m_pendingPos)
            return row;
        return row < m_pendingPos + m_pendingCount ? -1 : row - m_pendingCount;
    }
    return row;
}

// --- model interface -------------------------------------------------------------

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DatasetModel::displayText(int row, int column) const
{
    const Field *f = fieldOf(column);
    // Check columns show no text; their value comes through CheckStateRole.
    if (!f || m_columns[column].checkBox)
        return QString();
    return values::displayText(m_dataset->valueAt(row, f->index()), f->dataType());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    const int column = index.column();
    const ModelColumn &col = m_columns[column];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const int row = sourceRow(index.row());
        return row < 0 ? QString() : displayText(row, column);
    }
    case Qt::CheckStateRole: {
        if (!col.checkBox)
            return QVariant();
        const Field *f = fieldOf(column);
        const int row = sourceRow(index.row());
        if (!f || row < 0)
            return QVariant();
        const QVariant v = m_dataset->valueAt(row, f->index());
        // The value is converted to Boolean and tested as a number; an invalid value shows
        // Unchecked.
        const bool on = v.isValid() && values::numberOf(values::convert(v, FieldType::Boolean, 0)) != 0;
        return on ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole: {
        // The column's horizontal alignment is kept and vertical centring is added to it.
        if (col.alignment)
            return QVariant::fromValue(col.alignment | Qt::AlignVCenter);
        const Field *f = fieldOf(column);
        const Qt::Alignment h = f && isNumeric(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole: {
        // The handler receives the dataset position, which is -1 for a row being removed.
        const CellParams p = cellParams(sourceRow(index.row()), column);
        return p.background.isValid() ? QVariant(p.background) : QVariant();
    }
    default:
        break;
    }
    return QVariant();
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < m_columns.size()) {
            const ModelColumn &c = m_columns[section];
            if (role == Qt::DisplayRole)
                return c.title;
            if (role == Qt::AccessibleTextRole && !c.group.isEmpty())
                return c.group + QStringLiteral(": ") + c.title;
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole || role == RowIndicatorRole) {
        // Only the indicator row gets a glyph: "I" while editing, "*" while inserting, "►" in any
        // other state.
        if (section != m_indicatorRow || !m_dataset)
            return QString();
        switch (m_dataset->state()) {
        case DatasetState::Edit:
            return QStringLiteral("I");
        case DatasetState::Insert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("►");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A cell is editable only when the model is not read-only, its column has a field and
    // cellParams does not mark it read-only; check columns become user-checkable instead of
    // editable.
    const bool editable = !m_readOnly && fieldOf(index.column()) && !cellParams(index.row(), index.column()).readOnly;
    if (editable)
        f |= m_columns[index.column()].checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Flags are checked again so that a call from code cannot write past read-only.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    if (role == Qt::CheckStateRole)
        return writeCell(index.row(), index.column(), value.toInt() == Qt::Checked);
    if (role == Qt::EditRole)
        return writeCell(index.row(), index.column(), value);
    return false;
}

bool DatasetModel::writeCell(int row, int column, const QVariant &value)
{
    Field *f = fieldOf(column);
    Dataset *ds = m_dataset;
    // No writing while a change of the dataset is being taken in (an editor committed
    // by the view's reaction to it).
    if (!f || !ds || !ds->active() || row < 0 || row >= m_rows || m_updating)
        return false;
    bool written = false;
    // runHandler reports the rethrown ConversionError, so written stays false and nothing is
    // announced.
    runHandler([&] {
        // The cursor moves by bookmark, which may post the edit of the row it leaves; a negative
        // bookmark means no row and nothing is written.
        if (row != ds->currentPosition()) {
            const Dataset::Bookmark b = ds->bookmarkAt(row);
            if (b < 0)
                return;
            ds->gotoBookmark(b);
        }
        // Edit mode is entered only from Browse; in Edit or Insert the field is set in the buffer
        // already open.
        const bool fromBrowse = ds->state() == DatasetState::Browse;
        if (fromBrowse)
            ds->edit();
        try {
            if (m_columns[column].checkBox || value.typeId() == QMetaType::Bool)
                f->setAsBoolean(value.toBool());
            else
                f->setAsString(value.toString());
        } catch (const ConversionError &) {
            // Only an edit this call began is cancelled, so one bad cell does not discard an edit
            // already in progress.
            if (fromBrowse)
                ds->cancel();
            throw;
        }
        written = true;
    });
    if (written)
        emit cellWritten(ds->currentPosition(), column);
    return written;
}

// =================================================================================
// DatasetCursorFollower
// =================================================================================

DatasetCursorFollower::DatasetCursorFollower(QAbstractItemView *view, DatasetModel *model)
    : QObject(view), m_view(view), m_model(model)
{
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DatasetCursorFollower::onViewCurrentChanged);
    connect(model, &DatasetModel::currentRowChanged, this, &DatasetCursorFollower::syncView);
    connect(model, &QAbstractItemModel::modelReset, this, &DatasetCursorFollower::syncView);
    connect(model, &QAbstractItemModel::rowsInserted, this, &DatasetCursorFollower::syncView);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DatasetCursorFollower::syncView);
    syncView();
}

void DatasetCursorFollower::syncView()
{
    if (!m_view || !m_model)
        return;
    QItemSelectionModel *sel = m_view->selectionModel();
    if (!sel)
        return;
    const int row = m_model->currentRow();
    const QModelIndex cur = sel->currentIndex();
    m_syncing = true;
    if (row < 0) {
        if (cur.isValid())
            sel->clearCurrentIndex();
        sel->clearSelection();
    } else {
        // The view's current column is kept; with none, the default-column callback or 0 is used,
        // and a negative value becomes 0.
        const int column = cur.isValid() ? cur.column() : (m_defaultColumn ? m_defaultColumn() : 0);
        const QModelIndex target = m_model->index(row, std::max(column, 0));
        if (target.isValid()) {
            // The selection is touched only when it differs, which avoids extra currentChanged
            // signals; the view still scrolls each time.
            if (target != cur || !sel->isRowSelected(row, QModelIndex()))
                sel->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_view->scrollTo(target);
        }
    }
    m_syncing = false;
}

void DatasetCursorFollower::onViewCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_syncing || !m_model || m_model->isUpdating() || !current.isValid())
        return;
    // Moving within the row the cursor is already on needs no cursor move.
    if (previous.isValid() && current.row() == previous.row() && current.row() == m_model->currentRow())
        return;
    Dataset *ds = m_model->dataset();
    if (!ds || !ds->active() || current.row() == ds->currentPosition())
        return;
    const Dataset::Bookmark b = ds->bookmarkAt(current.row());
    // The move runs inside runHandler, so an error raised by it, such as a refused post, is
    // reported there.
    if (b >= 0)
        runHandler([&] { ds->gotoBookmark(b); });
    // The cursor may not have gone where the user pointed (a refused post, a row that
    // moved when its edit was posted): show where it is.
    if (m_model && m_model->currentRow() != current.row())
        syncView();
}

} // namespace platform
