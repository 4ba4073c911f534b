#pragma once

// The private part of Dataset. Its functions live by responsibility:
//   dataset.cpp         fields, open/close/load/save, cursor, notifications
//   dataset_order.cpp   sort keys, order, groups and filter view, unique-index caches
//   dataset_edit.cpp    edit buffer, insert/edit/post/cancel/delete
//   dataset_links.cpp   master-detail, lookup fields
//   dataset_search.cpp  locate, lookup

#include "platform/dataset/dataset.h"
#include "platform/dataset/filterexpr.h"
#include "platform/dataset/tablecolumns.h"
#include "platform/dataset/values.h"

#include <QHash>
#include <QMetaObject>
#include <optional>
#include <span>
#include <unordered_map>

namespace platform {

// ---------------------------------------------------------------------------------
// Storage: rows live in the slots of a TableColumns, one typed array per field, and
// never move (a deleted row leaves a removed slot until the next load), so a slot
// number is a stable row identity and slot order is file order. A value becomes a
// QVariant only when asked for; sorting, filtering and searching read the arrays.
// `order` holds every stored row sorted by the link fields (with a master link), then
// the current key, then the slot; the rows of the master's current link value are one
// range of it, found by binary search. The visible rows are that range (the whole
// vector without a link), narrowed by the filter into a vector of its own when a
// filter is in force. Posts and deletes insert into and erase from these vectors by
// binary search.
// ---------------------------------------------------------------------------------
struct Dataset::Impl {
    struct KeyPart {
        int field = -1;
        bool desc = false;
        bool ci = false;
        bool operator==(const KeyPart &) const = default;
    };
    using KeySpec = std::vector<KeyPart>;
    using LookupMap = std::unordered_map<QVariant, QVariant, values::KeyHash, values::KeyEqual>;

    // A lookup field's values by key, built from the lookup table's rows of one version.
    struct LookupCache {
        bool built = false;
        const Impl *source = nullptr;
        quint64 version = 0;
        std::vector<int> keys; // key fields in this dataset
        LookupMap map;
    };

    // The slots of a unique index in its order, kept up to date by posts and deletes.
    struct UniqueCache {
        QString name;
        KeySpec spec;
        std::vector<int> members;
    };

    // The slots of an order that was in force before, kept up to date by posts and deletes
    // like the unique indexes, so that going back to it sorts nothing again.
    struct KeptOrder {
        KeySpec spec;
        std::vector<int> members;
    };
    static constexpr size_t kKeptOrders = 2;

    // The row being edited or inserted.
    struct EditBuffer {
        Row row;
        int slot = -1;          // the stored row being edited; -1 when inserting
        int insPos = -1;        // visible position of the new row
        int preInsertSlot = -1; // current before the insert, current again on cancel
        bool modified = false;

        void clear()
        {
            row = Row();
            slot = -1;
            insPos = -1;
            modified = false;
        }
    };

    // Holds the control signals back between disableControls and enableControls.
    struct NotifyGate {
        int depth = 0; // nested disableControls
        bool pendingReset = false;
        bool pendingCurrent = false;
        DatasetState stateAtClose = DatasetState::Inactive;

        bool holding() const { return depth > 0; }
        // A row or content signal while holding: one content reset at the end.
        bool holdReset()
        {
            if (!holding())
                return false;
            pendingReset = true;
            return true;
        }
        bool holdCurrent()
        {
            if (!holding())
                return false;
            pendingCurrent = true;
            return true;
        }
        void close(DatasetState st)
        {
            if (depth++ == 0)
                stateAtClose = st;
        }
        // One level less; true when the gate opens, with what was held back.
        bool open(bool *reset, bool *current)
        {
            if (depth == 0 || --depth > 0)
                return false;
            *reset = pendingReset;
            *current = pendingCurrent || pendingReset;
            pendingReset = pendingCurrent = false;
            return true;
        }
    };

    // The cursor before a change: its visible position and row.
    struct Spot {
        int pos;
        int slot;
    };
    enum SettleFlag { ForceCurrent = 1, ForceScroll = 2, NoScroll = 4 };

    static inline const QVariant NullValue;
    // Where a slot is expected: the row of the edit buffer (the row being edited, or the
    // new row, which slotAt gives as -2 too).
    static constexpr int EditRow = -2;

    explicit Impl(Dataset *owner) : q(owner) {}

    Dataset *q;

    // --- fields
    QList<FieldDef> defs; // stored fields
    std::vector<std::unique_ptr<Field>> fields; // stored, then lookup fields
    QHash<QString, int> fieldIndex; // case-folded name -> index
    quint64 fieldsStamp = nextVersion(); // a new number with every new field list
    mutable std::vector<LookupCache> lookups; // per lookup field
    bool refreshingLookups = false; // a change of a lookup table is being followed

    // --- rows
    TableColumns store;
    quint32 epoch = 0;
    quint64 version = nextVersion();
    quint64 changes = 0; // posts, deletes, empties and loads
    bool active = false;
    DatasetState st = DatasetState::Inactive;
    bool dying = false;

    // --- order
    QList<IndexDef> idxDefs;
    QString idxName;
    QString idxFieldNames;
    KeySpec spec;
    std::vector<UniqueCache> uniques;
    std::vector<KeptOrder> keptOrders; // orders left, the last left last

    // --- order, groups and visible rows
    bool linkSet = false;     // a master source is set
    bool linkOk = false;      // and the detail fields exist
    std::vector<int> detailIdx;
    KeySpec full;             // link fields, then spec
    std::vector<int> order;
    bool orderFollows = false; // order holds the stored rows in the order of full
    quint64 orderStamp = 1;    // a new number with every change of order
    // Where each value of a single integer link field starts and ends in order, by the value
    // less the smallest: a detail finds its group at once when the master jumps about.
    struct GroupIndex {
        quint64 stamp = 0;      // of the order it was made from; 0: not made
        quint64 askedStamp = 0; // of the order the searches are counted in
        int asked = 0;          // groups found by searching in that order
        qint64 base = 0;
        std::vector<std::pair<int, int>> ranges;
    };
    // Groups searched for in one order before its table is made: a few are cheaper to find
    // by searching (a detail following the current row), a walk of many repays the table.
    static constexpr int kSearchesBeforeGroupIndex = 64;
    GroupIndex groupIndex;
    bool hasMasterRow = false;
    std::vector<QVariant> masterVals;
    std::vector<QVariant> linkScratch; // the master's values being compared, kept for its room
    bool hasGroup = false;    // some rows can be visible: no link, or the master has a row
    int grpLo = 0;            // the visible range of order
    int grpHi = 0;
    std::vector<int> fview;
    bool useFilter = false;

    // --- filter
    QString filterText;
    bool filtered = false;
    std::optional<FilterExpr> prog;

    // --- cursor and editing
    int cur = -1;
    bool eof = true;
    bool bof = true;
    EditBuffer editBuf;

    // --- master link
    QPointer<DataSource> master;
    QString masterFieldsText;
    QString detailFieldsText;
    QPointer<Dataset> linkedTo;
    // The master's link fields, found in the master's field list of masterIdxStamp.
    mutable std::vector<int> masterIdx;
    mutable quint64 masterIdxStamp = 0;
    QMetaObject::Connection srcChanged;
    QMetaObject::Connection srcDestroyed;
    QList<QPointer<Dataset>> details;

    // --- notifications
    NotifyGate gate;

    // --- walks
    int walkDepth = 0;   // walks this table is in, its own or a master's
    int ownWalks = 0;    // nested beginWalk on this table
    bool stale = false;  // the master moved in a walk and this detail has not followed yet
    bool staleKey = false; // and its link values changed meanwhile: the detail starts anew
    bool catchingUp = false;
    QList<QPointer<Dataset>> walkMembers; // this table and the details below it, masters first

    // ================================================================ shared helpers
    // Every change of stored rows of any dataset gets a new number, so that a cache can
    // tell whether the rows it was built from are still the same.
    static quint64 nextVersion();
    static QStringList splitFields(const QString &text);
    static bool isNull(const QVariant &v) { return values::kindOf(v) == values::Kind::Null; }
    // A value as the API gives it: every null value an invalid QVariant.
    static QVariant given(QVariant v) { return isNull(v) ? QVariant() : std::move(v); }

    // ================================================================ errors (dataset.cpp)
    QString label() const;
    [[noreturn]] void raise(int code, const QString &message) const;
    void requireActive() const;
    void requireEditing() const;

    // ================================================================ fields (dataset.cpp)
    int storedCount() const { return int(defs.size()); }
    void rebuildFieldIndex();
    int findFieldIndex(const QString &name) const;
    int requireField(const QString &name) const;
    std::vector<int> resolveList(const QString &text) const;
    void checkDefs(const QList<FieldDef> &list) const;
    // Replaces the stored fields; keeps Field objects whose place and definition stay.
    // The stored rows become an empty table of the new fields.
    void setStoredFields(const QList<FieldDef> &list);

    // ================================================================ storage (dataset.cpp)
    // New stored rows in place of the old: slot numbers start anew (bookmarks of the
    // old rows die), caches see a new version, the unique-index caches are dropped.
    void resetStorage(TableColumns newRows);
    void resetStorage() { resetStorage(TableColumns(defs)); }
    // Replaces field list and rows with a table's, as loadFromPacket says.
    void load(TableColumns table);
    // Resolves the order, the link and the filter against the field list and builds the
    // view from the stored rows.
    void resolveView();

    // A value of a stored row or of the edit buffer (slot EditRow); lookup fields too.
    QVariant cellOf(int slot, int f) const
    {
        if (f >= storedCount())
            return lookupValue(f, slot);
        return slot == EditRow ? editBuf.row[size_t(f)] : store.value(slot, f);
    }
    bool isNullAt(int slot, int f) const;
    // A value as a text without a copy (nullptr when null or not a text), as a number or
    // as a moment (false when null or of another kind).
    const QString *textAt(int slot, int f) const;
    bool numberAt(int slot, int f, double *out) const;
    bool momentAt(int slot, int f, qint64 *out) const;

    // ================================================================ cursor (dataset.cpp)
    std::span<const int> view() const
    {
        if (useFilter)
            return fview;
        return std::span<const int>(order.data() + grpLo, size_t(grpHi - grpLo));
    }
    int viewSize() const { return int(view().size()); }
    int visibleCount() const { return active ? viewSize() + (st == DatasetState::Insert ? 1 : 0) : 0; }

    // Slot of a visible position: -2 for the pending new row, -1 for none.
    int slotAt(int pos) const;
    int curSlot() const { return active ? slotAt(cur) : -1; }
    int visPos(int viewIndex) const;
    // The current row: EditRow while editing, otherwise its slot; -1 when none.
    int currentRef() const;
    QVariant currentValue(int f) const;
    Spot spot() const { return {cur, curSlot()}; }
    // The first visible row current (none in an empty view).
    void cursorToFirst();
    void placeCursorKeeping(int keepSlot);
    // Ends a cursor change: tells the controls, fires afterScroll when another row is
    // current, and lets the detail datasets follow.
    void settle(Spot before, int flags = 0);

    Bookmark encode(int slot) const { return slot < 0 ? -1 : (qint64(epoch) << 32) | qint64(slot); }
    int decode(Bookmark b) const;

    // ================================================================ notifications (dataset.cpp)
    void sigReset();
    void sigRowChanged(int pos);
    void sigInserted(int pos);
    void sigRemoved(int pos);
    void sigState();
    void sigField(Field *f);

    // ================================================================ order (dataset_order.cpp)
    int cmpRows(int a, int b, const KeySpec &ks) const;
    int cmpSlots(int a, int b, const KeySpec &ks) const;
    size_t lowerBound(std::span<const int> v, int slot, const KeySpec &ks) const;
    int indexIn(std::span<const int> v, int slot, const KeySpec &ks, bool scan) const;
    // Sort keys of one key part's values, slot by slot.
    class KeyWriter;
    std::vector<int> sortedSlots(const KeySpec &ks) const;
    // The stored rows stand in the order of ks already (integer keys only are checked).
    bool inOrderAlready(const KeySpec &ks) const;
    // The group of a single integer link field's value from groupIndex, made when missing;
    // false when the index does not serve (values too sparse).
    bool indexedGroup(const TableColumns::Column &link, int value, size_t *lo, size_t *hi);
    KeySpec specFor(const QString &fieldsText, const QString &descText, bool allDesc, bool ci) const;
    KeySpec specFor(const IndexDef &def) const;
    bool trySpec(const IndexDef &def, KeySpec *out) const;
    int defPos(const QString &name) const;
    bool isSelected(const QString &name) const;
    // After the field list changed: the selected order stays when its fields exist.
    void resolveOrderSpec();
    // Puts an order in force: by a named index, by field names, or file order (both
    // empty). A pending edit ends first; nothing happens when the order stays the same.
    void setOrder(const QString &indexName, const QString &fieldNames, const KeySpec &ks);

    UniqueCache &uniqueCache(const IndexDef &def, const KeySpec &ks);
    // A row leaves, or comes back to, the unique indexes and the kept orders.
    void uniqueRemove(int slot);
    void uniqueAdd(int slot);
    // Puts the order of `full` in force: a kept order taken back, or sorted. The order left
    // is kept when it follows the rows and reads no lookup field.
    void takeOrder(const KeySpec &left);
    // Refuses the row being posted when a unique index already holds its key.
    void checkUnique();

    void updateFull();
    // Order of a row's link values against the master's.
    int cmpLink(int slot, const std::vector<QVariant> &vals) const;
    // values::compare of a row's value with v, without a QVariant of the value where
    // both are integers or both texts.
    int cmpCell(int slot, int f, const QVariant &v) const;
    bool inCurrentGroup(int slot) const;
    // Puts a stored row into the order; returns its index among the visible rows of
    // the view (without a pending new row), -1 when it is not visible.
    int addSlot(int slot);
    // Takes a row out of the order while it still holds the values it was placed by;
    // returns the view index it had, -1 when it was not visible.
    int removeSlot(int slot);
    // The view index addSlot would give a row that is not in the order yet.
    int wouldBeIndex(int slot) const;
    void rebuildFilterView();
    void selectGroup();
    void rebuildOrder();
    // Rebuilds order, groups and view after a change of order, link or lookup values;
    // the current row stays current when it is still visible.
    void relayout();
    void refilter();

    // ================================================================ filter (dataset_order.cpp)
    struct RowValues : FilterExpr::Row {
        RowValues(const Impl *d, int slot) : d(d), slot(slot) {}
        QVariant value(int f) const override { return d->cellOf(slot, f); }
        const QString *text(int f) const override { return d->textAt(slot, f); }
        bool number(int f, double *out) const override { return d->numberAt(slot, f, out); }
        bool moment(int f, qint64 *out) const override { return d->momentAt(slot, f, out); }
        const Impl *d;
        int slot;
    };
    bool passes(int slot) const { return !useFilter || prog->matches(RowValues(this, slot)); }
    FilterExpr::Resolver resolver() const;
    void recompileFilter();
    // Puts a filter text and switch in force. The text is compiled first: one that cannot
    // be changes nothing.
    void applyFilter(const QString &text, bool on);

    // ================================================================ editing (dataset_edit.cpp)
    bool editing() const { return st == DatasetState::Edit || st == DatasetState::Insert; }
    void endEdit();
    void updateRecord(); // asks the controls for what they hold of the row being edited
    void beginInsert(bool atEnd);
    void edit();
    void setFieldValue(int f, QVariant v);
    void post();
    void postRecord(); // post() once the controls have written what they hold
    void postEdit();
    void postInsert();
    // Puts a posted row into the view: at the visible place it had (oldIdx; -1 when it
    // had none) when it still sorts there, otherwise at its sorted place, the cursor on it.
    void placePosted(int slot, int oldIdx);
    void cancel();
    void deleteRecord();

    // ================================================================ lookup fields (dataset_links.cpp)
    bool resolveStored(const Impl &in, const QString &text, std::vector<int> *out) const;
    // The key of a row (slot or EditRow) in stored fields: the value, or a list of them.
    QVariant keyOf(int slot, const std::vector<int> &idx) const;
    bool keyHasNull(int slot, const std::vector<int> &idx) const;
    void buildLookup(LookupCache &c, const Field &f, const Impl &src) const;
    const QVariant &lookupValue(int f, int slot) const;
    // Writing a lookup field sets the key fields to those of the lookup row whose
    // result is the value (null when there is none); returns the key fields.
    std::vector<int> writeLookup(int f, const QVariant &v);
    bool usesLookup(const KeySpec &ks) const;
    // A lookup table changed: an order or filter on lookup values must be rebuilt.
    void lookupSourceChanged();

    // ================================================================ master-detail (dataset_links.cpp)
    void registerWithMaster();
    void unregister();
    void resolveLink();
    // The master's current row's link values; false when there is no current row.
    bool masterRowValues(std::vector<QVariant> *vals) const;
    static bool sameValues(const std::vector<QVariant> &a, const std::vector<QVariant> &b);
    void refreshMasterKey();
    // With force the detail starts anew on its first row even when the master's link
    // values are those it shows.
    void followMaster(bool force = false);
    void syncDetails();
    // The master moved in a walk: followed when this detail is used.
    void markStale();
    // A detail left behind by a walk follows its master now, the master's own master first.
    void catchUp()
    {
        if (stale || (walkDepth > 0 && staleAbove()))
            catchUpNow();
    }
    // Whether a master above, its master or one further up has to follow yet (true too
    // for a long chain of masters, which catchUpNow walks with care).
    bool staleAbove() const;
    void catchUpNow();
    void fillFromMaster(Row &r) const;

    // ================================================================ search (dataset_search.cpp)
    // Search values converted to the fields' types; false when one cannot be.
    bool searchKeys(const std::vector<int> &idx, const QVariantList &vals, QVariantList *keys) const;
    bool rowMatches(int slot, const std::vector<int> &idx, const QVariantList &keys, bool ci,
                    bool partial) const;
};

} // namespace platform
