#pragma once

#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <functional>

class QAbstractItemView;

namespace platform {

// One column of a DatasetModel: the field it shows and how.
struct ModelColumn {
    QString field;
    QString title;
    bool checkBox = false;      // a Boolean field shown as a check state
    bool readOnly = false;
    Qt::Alignment alignment{};  // empty: numbers right, the rest left
    QColor background;          // invalid: the view's colour
    QString group;              // announced before the title
};

// Per-cell overrides asked of the owner while a cell is shown or edited.
struct CellParams {
    QColor background;
    bool readOnly = false;
};
using CellParamsHandler = std::function<void(int row, int column, CellParams &params)>;

// A table model over the visible rows of a data source's dataset (its current order,
// filter and master link). It follows the dataset's notifications row by row; only
// order, filter, master and structure changes reset it. Edits go through the dataset's
// edit buffer: the cursor moves to the row, the dataset enters edit mode and the field
// is set; posting is left to the dataset (moving to another row posts).
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Display role of the vertical header: the row indicator of the current row.
    static constexpr int RowIndicatorRole = Qt::UserRole + 1;

    explicit DatasetModel(QObject *parent = nullptr);
    ~DatasetModel() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    Dataset *dataset() const { return m_dataset; }

    void setColumns(const QList<ModelColumn> &columns);
    const QList<ModelColumn> &columns() const { return m_columns; }
    // The field of a column in the current structure; nullptr when the dataset has none.
    Field *fieldOf(int column) const;
    int columnOfField(const QString &name) const; // -1 when no column shows it

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setCellParamsHandler(CellParamsHandler handler) { m_cellParams = std::move(handler); }
    CellParams cellParams(int row, int column) const;

    // The dataset's current row, -1 when none.
    int currentRow() const;
    // True while the model is taking in a change of the dataset, up to and including
    // its end notifications (a view's reaction to it is no user action).
    bool isUpdating() const { return m_updating > 0; }

    // Writes a cell as the user would: moves the cursor to the row, puts the dataset into
    // edit mode and sets the field from a text (or a Boolean for check columns). A
    // conversion error is shown in the general error box and the cell keeps its value.
    // Returns false when nothing was written.
    bool writeCell(int row, int column, const QVariant &value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Text of a cell as shown (the field's text; empty for check columns).
    QString displayText(int row, int column) const;

signals:
    // The dataset's cursor moved (after the model has taken in any change).
    void currentRowChanged(int row);
    void datasetStateChanged();
    // A cell was written into the dataset's edit buffer by writeCell.
    void cellWritten(int row, int column);
    // The dataset's row being edited is about to be posted or left (Dataset::updateRecord).
    void updateRecord();

private:
    void connectDataset();
    void disconnectDataset();
    void resolveFields();
    void onReset();
    void onRowChanged(int pos);
    void onRowsInserted(int pos, int count);
    void onRowsRemoved(int pos, int count);
    void onCurrentChanged(int pos);
    void onStateChanged();
    void fullReset();
    int sourceRow(int row) const; // row of the view's numbering -> dataset position
    void updateIndicator(int row);

    QPointer<DataSource> m_source;
    QPointer<Dataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_sourceConnection;
    QList<ModelColumn> m_columns;
    std::vector<int> m_fieldIndex; // per column, -1 when unresolved
    int m_rows = 0;
    int m_indicatorRow = -1;
    bool m_readOnly = false;
    int m_updating = 0;
    // While rows are announced but the dataset has already changed: the model still
    // answers in the old numbering.
    enum class Pending { None, Insert, Remove } m_pending = Pending::None;
    int m_pendingPos = 0;
    int m_pendingCount = 0;
    CellParamsHandler m_cellParams;
};

// Keeps a view's current row and the dataset's cursor together: a row the user makes
// current moves the cursor there; a cursor moved by code moves the view's current row
// (and scrolls to it). Changes the follower makes itself do not echo back.
class DatasetCursorFollower : public QObject {
    Q_OBJECT
public:
    DatasetCursorFollower(QAbstractItemView *view, DatasetModel *model);

    // Makes the view show the dataset's current row.
    void syncView();
    // The column made current when the view has no current cell (0 when not set).
    void setDefaultColumn(std::function<int()> column) { m_defaultColumn = std::move(column); }

private:
    void onViewCurrentChanged(const QModelIndex &current, const QModelIndex &previous);

    QPointer<QAbstractItemView> m_view;
    QPointer<DatasetModel> m_model;
    bool m_syncing = false;
    std::function<int()> m_defaultColumn;
};

} // namespace platform
