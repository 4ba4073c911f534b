#pragma once

#include "platform/dataset/tablecolumns.h"
#include "platform/dataset/tablepacket.h"
#include "platform/system/errors.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace platform {

class Dataset;
class DataSource;

// Errors of the table engine. code() distinguishes the kinds callers react to.
class DatasetError : public AppError {
public:
    enum Code {
        General = 0,
        KeyViolation = 9729, // a unique index refused a row (0x2601)
        FieldNotFound = 1,
        NotEditing = 2,
        BadFilter = 3,
        Inactive = 4,
        EmptyDataset = 5,
        RecordNotFound = 6,
    };
    DatasetError(int code, QString message) : AppError(std::move(message)), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class FieldKind { Data, Lookup };

// A field of a dataset; reads and writes the value of the current row (or of the
// row being edited or inserted). Names are matched without regard to letter case.
class Field {
public:
    Field(Dataset *dataset, int index, FieldDef def, FieldKind kind);

    Dataset *dataset() const { return m_dataset; }
    int index() const { return m_index; }
    const QString &fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    const FieldDef &def() const { return m_def; }
    FieldKind kind() const { return m_kind; }
    bool isLookup() const { return m_kind == FieldKind::Lookup; }

    // Lookup fields: value := lookupDataset.resultField of the row whose lookupKeyFields
    // equal this row's keyFields; null when there is no such row.
    QString keyFields;
    QPointer<Dataset> lookupDataset;
    QString lookupKeyFields;
    QString lookupResultField;

    bool isNull() const;
    QVariant value() const; // null QVariant when empty
    // The current row's value of a stored Integer or Float field as a number (0 when
    // empty), or of a String or Memo field as its text (nullptr when empty), read without a
    // QVariant; false for any other field or while the row is edited: value() reads those.
    bool readPlain(double *number, const QString **text) const;
    void setValue(const QVariant &v); // converted to the field's type; throws ConversionError
    void clear();

    // Empty values read as 0, false, an invalid date or the empty text.
    QString asString() const;       // numbers in the general format, dates in the short date format
    void setAsString(const QString &text); // empty text -> null; otherwise converted (ConversionError)
    int asInteger() const;
    void setAsInteger(int v);
    double asFloat() const;
    void setAsFloat(double v);
    bool asBoolean() const;
    void setAsBoolean(bool v);
    QDate asDate() const;
    void setAsDate(const QDate &d);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &dt);

    // Converts a value to this field's type (text through the locale's formats);
    // null stays null. Throws ConversionError.
    QVariant convert(const QVariant &v) const;

private:
    Dataset *m_dataset;
    int m_index;
    FieldDef m_def;
    FieldKind m_kind;
};

// Definition of a named index. Field lists are joined by ";".
struct IndexDef {
    QString name;
    QString fields;
    QString descFields;      // fields of `fields` sorted descending
    bool descending = false; // every field descending
    bool caseInsensitive = false;
    bool unique = false;
};

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

// The in-memory table: fields, rows with null values, a cursor over the visible rows
// (current order, filter and master link applied), the states browse, edit and insert,
// named and temporary indexes, filter expressions, locate, master-detail and lookup fields.
//
// Order: the selected named index (indexName), or the index given by field names
// (indexFieldNames), or file order. With a master link the rows are those of the
// master's current row, ordered by the link fields, then by the current order.
//
// Moving the cursor, changing the order, the filter or the master link first ends a
// pending edit as checkBrowseMode() does.
class Dataset : public QObject {
    Q_OBJECT
public:
    using Bookmark = qint64; // stable identity of a row; -1 = none

    explicit Dataset(const QString &name = QString(), QObject *parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }

    // --- structure -------------------------------------------------------------
    // Replaces the stored field list; the dataset is closed and emptied. Lookup fields
    // added before are kept after the stored fields.
    void setFieldDefs(const QList<FieldDef> &defs);
    QList<FieldDef> storedFieldDefs() const;
    void addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                        Dataset *lookupDataset, const QString &lookupKeyFields,
                        const QString &lookupResultField);
    int fieldCount() const; // stored and lookup fields
    Field *field(int index) const;
    Field *findField(const QString &name) const;  // nullptr when absent
    Field *fieldByName(const QString &name) const; // throws DatasetError(FieldNotFound)
    QStringList fieldNames() const;

    // --- open, close, content --------------------------------------------------
    void open(); // an empty table with the field list (CreateDataSet)
    void close();
    bool active() const;
    DatasetState state() const;

    // Replaces field list and rows; opens; file order; cursor on the first row.
    // Named index definitions stay; the selected one (if its fields exist) stays in force.
    void loadFromPacket(TablePacket packet);
    // The same for a table read by readTableColumns, taken over without a copy.
    void loadFromColumns(TableColumns table);
    // Ends a pending edit (a changed row is posted, an unchanged one abandoned) and
    // returns every stored row, filtered or not, in file order.
    TablePacket toPacket();
    void loadFromFile(const QString &path); // throws TableFileError
    void saveToFile(const QString &path);   // throws FileError; previous file kept on failure
    void emptyDataSet();

    // Grows on every post, delete, emptyDataSet and load; tells whether a table changed
    // since a moment the caller noted.
    quint64 changeCount() const;

    int recordCount() const;      // visible rows (a new row in insert state counts)
    int totalRecordCount() const; // every stored row
    bool isEmpty() const { return recordCount() == 0; }

    // --- cursor ----------------------------------------------------------------
    void first();
    void last();
    void next();  // at the last row: eof() becomes true, the row stays current
    void prior(); // at the first row: bof() becomes true
    int moveBy(int distance);
    bool eof() const;
    bool bof() const;
    int recNo() const; // 1-based position among the visible rows; 0 when none (or inserting)
    void setRecNo(int recNo);
    int currentPosition() const; // 0-based visible position of the current row, -1 when none

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const; // the row exists and is visible
    void gotoBookmark(Bookmark b);        // throws DatasetError(RecordNotFound)

    // --- editing ---------------------------------------------------------------
    void append(); // a new row at the end of the visible rows, in insert state
    void insert(); // a new row before the current row, in insert state
    void edit();   // throws DatasetError(EmptyDataset) when there is no row
    void post();   // a unique index may refuse: DatasetError(KeyViolation), state unchanged
    void cancel();
    void deleteRecord(); // in insert state: cancel; throws on an empty table
    void checkBrowseMode(); // in edit or insert: post when modified, cancel otherwise
    bool modified() const;
    // In insert state: a field's value that the new row starts with. It does not count
    // as a change: a new row left with its starting values alone is cancelled.
    void setStartingValue(const QString &field, const QVariant &value);

    // Values of any visible row, for models and reports (no cursor movement).
    QVariant valueAt(int visiblePos, int fieldIndex) const;
    Bookmark bookmarkAt(int visiblePos) const;
    int positionOf(Bookmark b) const; // visible position, -1 when not visible

    // --- indexes ---------------------------------------------------------------
    void addIndex(const IndexDef &def); // replaces a definition of the same name
    void addIndex(const QString &name, const QString &fields, const QString &descFields = QString(),
                  bool caseInsensitive = false, bool unique = false);
    void deleteIndex(const QString &name); // the selected one: back to file order
    // Removes only the definition from the list: when it is the selected index, the
    // table keeps its order (indexName() becomes ""). Unknown names are ignored.
    void removeIndexDef(const QString &name);
    QList<IndexDef> indexDefs() const;
    int indexDefPosition(const QString &name) const; // -1 when absent
    void setIndexName(const QString &name);          // "" = file order; throws when unknown
    QString indexName() const;
    void setIndexFieldNames(const QString &fields);  // ordered by these fields; indexName() ""
    QString indexFieldNames() const;

    // --- filter ----------------------------------------------------------------
    // The text is parsed when it takes effect (filtering on and text not empty); a text
    // that cannot be parsed throws DatasetError(BadFilter) and leaves the previous
    // filter in force.
    void setFilter(const QString &text);
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;
    // Checks a filter text against the fields without applying it.
    void validateFilter(const QString &text) const;

    // --- search ----------------------------------------------------------------
    // Searches the visible rows in order from the first; on success the row is current.
    // Values are converted to the fields' types (text through the locale's formats).
    bool locate(const QString &fields, const QVariantList &values, int options = 0);
    bool locate(const QString &field, const QVariant &value, int options = 0);
    // The resultFields (";"-joined: a QVariantList) of the first stored row, visible or
    // not, whose keyFields equal the values; null QVariant when none. No cursor movement.
    QVariant lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultFields) const;

    // --- master-detail ---------------------------------------------------------
    // Shows only the rows whose detailFields equal the masterFields of the master's
    // current row; new rows take the master's values. nullptr removes the link.
    void setMasterSource(DataSource *master, const QString &masterFields, const QString &detailFields);
    DataSource *masterSource() const;
    QString masterFields() const;
    QString detailFields() const;
    QList<Dataset *> detailDatasets() const; // datasets linked to this one as master

    // Nothing is refreshed until the matching enableControls (nested): the control
    // signals (contentReset, rowChanged, rowsInserted, rowsRemoved, currentChanged,
    // stateChanged, fieldChanged) are held back and replaced by one contentReset,
    // stateChanged and currentChanged at the end; the before/after events still come.
    // Detail datasets follow the master at once all the same.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // A walk over the rows (a report), nested, until the matching endWalk: this table and
    // every table linked below it as a detail hold their control signals back as
    // disableControls does, and a detail follows its master's row only when it is used
    // (its rows or values read, its cursor moved, a row edited). At the end every detail
    // follows its master once and the controls get one refresh.
    void beginWalk();
    void endWalk();

signals:
    // Everything may have changed (open, close, load, order, filter, master row, ...).
    void contentReset();
    // One visible row's values changed (posted, or being edited).
    void rowChanged(int visiblePos);
    void rowsInserted(int visiblePos, int count);
    void rowsRemoved(int visiblePos, int count);
    // The current row moved; -1 when none.
    void currentChanged(int visiblePos);
    void stateChanged(platform::DatasetState state);
    // A field of the current row was set (edit buffer).
    void fieldChanged(platform::Field *field);
    // The row being edited or inserted is about to be posted or left: controls holding
    // typed text for it write it into its fields now.
    void updateRecord();
    void beforePost();
    void afterPost();
    void afterInsert();
    void afterDelete();
    void afterScroll();

private:
    friend class Field;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A named link between data-aware controls and a dataset.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString &name = QString(), Dataset *dataset = nullptr, QObject *parent = nullptr);
    QString name() const { return objectName(); }
    Dataset *dataset() const { return m_dataset; }
    void setDataset(Dataset *dataset);
    DatasetState state() const; // Inactive when no dataset or the dataset is closed

signals:
    void datasetChanged();

private:
    QPointer<Dataset> m_dataset;
};

} // namespace platform
