#include "dataset.h"
#include "collation.h"
#include "filterexpr.h"
#include "tablefile.h"
#include "values.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_map>

namespace platform {

namespace {

const QVariant NullValue;

// Every change of stored rows of any dataset gets a new number, so that a cache can
// tell whether the rows it was built from are still the same.
quint64 nextVersion()
{
    static quint64 counter = 0;
    return ++counter;
}

QStringList splitFields(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

int metaTypeOf(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
        return QMetaType::Int;
    case FieldType::Boolean:
        return QMetaType::Bool;
    case FieldType::Float:
        return QMetaType::Double;
    case FieldType::Date:
        return QMetaType::QDate;
    case FieldType::DateTime:
        return QMetaType::QDateTime;
    case FieldType::String:
    case FieldType::Memo:
        return QMetaType::QString;
    }
    return QMetaType::UnknownType;
}

bool isNull(const QVariant &v)
{
    return values::kindOf(v) == values::Kind::Null;
}

struct KeyPart {
    int field = -1;
    bool desc = false;
    bool ci = false;
    bool operator==(const KeyPart &) const = default;
};
using KeySpec = std::vector<KeyPart>;

using LookupMap = std::unordered_map<QVariant, QVariant, values::KeyHash, values::KeyEqual>;

} // namespace

// ---------------------------------------------------------------------------------
// Storage: rows live in slots that never move (a deleted row leaves a dead slot until
// the next load), so a slot number is a stable row identity and slot order is file
// order. `order` holds every stored row sorted by the link fields (with a master
// link), then the current key, then the slot; the rows of the master's current link
// value are one range of it, found by binary search. The visible rows are that range
// (the whole vector without a link), narrowed by the filter into a vector of its own
// when a filter is in force. Posts and deletes insert into and erase from these
// vectors by binary search.
// ---------------------------------------------------------------------------------
struct Dataset::Impl {
    // Puts an order in force: by a named index, by field names, or file order (both
    // empty). A pending edit ends first; nothing happens when the order stays the same.
    void setOrder(const QString &indexName, const QString &fieldNames, const KeySpec &ks);

    explicit Impl(Dataset *owner) : q(owner) {}

    Dataset *q;

    // --- fields
    QList<FieldDef> defs; // stored fields
    std::vector<std::unique_ptr<Field>> fields; // stored, then lookup fields
    QHash<QString, int> fieldIndex; // case-folded name -> index

    struct LookupCache {
        bool built = false;
        const Impl *source = nullptr;
        quint64 version = 0;
        std::vector<int> keys; // key fields in this dataset
        LookupMap map;
    };
    mutable std::vector<LookupCache> lookups; // per lookup field

    // --- rows
    std::vector<Row> rows;
    std::vector<quint8> dead;
    int alive = 0;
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

    struct UniqueCache {
        QString name;
        KeySpec spec;
        std::vector<int> members;
    };
    std::vector<UniqueCache> uniques;

    // --- order, groups and visible rows
    bool linkSet = false;     // a master source is set
    bool linkOk = false;      // and the detail fields exist
    std::vector<int> detailIdx;
    KeySpec full;             // link fields, then spec
    std::vector<int> order;
    bool hasMasterRow = false;
    std::vector<QVariant> masterVals;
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
    Row buf;
    int editSlot = -1;
    int insPos = -1;
    bool modified = false;
    int preInsertSlot = -1;

    // --- master link
    QPointer<DataSource> master;
    QString masterFieldsText;
    QString detailFieldsText;
    QPointer<Dataset> linkedTo;
    QMetaObject::Connection srcChanged;
    QMetaObject::Connection srcDestroyed;
    QList<QPointer<Dataset>> details;

    // --- notifications
    int disabled = 0;
    bool pendReset = false;
    bool pendCurrent = false;
    DatasetState stateAtDisable = DatasetState::Inactive;
    bool refreshingLookups = false;

    // ================================================================ errors
    QString label() const
    {
        return q->objectName().isEmpty() ? QString() : QLatin1Char(' ') + q->objectName();
    }
    [[noreturn]] void raise(int code, const QString &message) const { throw DatasetError(code, message); }
    void requireActive() const
    {
        if (!active)
            raise(DatasetError::Inactive, QStringLiteral("Набор данных%1 закрыт").arg(label()));
    }
    void requireEditing() const
    {
        if (st != DatasetState::Edit && st != DatasetState::Insert)
            raise(DatasetError::NotEditing,
                  QStringLiteral("Набор данных%1 не находится в режиме редактирования").arg(label()));
    }

    // ================================================================ fields
    int storedCount() const { return int(defs.size()); }

    void rebuildFieldIndex()
    {
        fieldIndex.clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            const QString key = fields[i]->fieldName().toCaseFolded();
            if (!fieldIndex.contains(key))
                fieldIndex.insert(key, int(i));
        }
    }

    int findFieldIndex(const QString &name) const
    {
        const auto it = fieldIndex.constFind(name.toCaseFolded());
        return it == fieldIndex.constEnd() ? -1 : *it;
    }

    int requireField(const QString &name) const
    {
        const int i = findFieldIndex(name);
        if (i < 0)
            raise(DatasetError::FieldNotFound,
                  QStringLiteral("Поле «%1» не найдено в наборе данных%2").arg(name, label()));
        return i;
    }

    std::vector<int> resolveList(const QString &text) const
    {
        std::vector<int> out;
        for (const QString &name : splitFields(text))
            out.push_back(requireField(name));
        return out;
    }

    void checkDefs(const QList<FieldDef> &list) const
    {
        QSet<QString> seen;
        for (const FieldDef &def : list) {
            const QString key = def.name.toCaseFolded();
            if (seen.contains(key))
                raise(DatasetError::General,
                      QStringLiteral("Поле «%1» встречается в наборе данных%2 дважды").arg(def.name, label()));
            seen.insert(key);
        }
    }

    // Replaces the stored fields; keeps Field objects whose place and definition stay.
    void setStoredFields(const QList<FieldDef> &list)
    {
        const int oldStored = storedCount();
        const int newStored = int(list.size());
        std::vector<std::unique_ptr<Field>> next;
        next.reserve(size_t(newStored) + fields.size() - size_t(oldStored));
        for (int i = 0; i < newStored; ++i) {
            if (i < oldStored && defs[i] == list[i])
                next.push_back(std::move(fields[size_t(i)]));
            else
                next.push_back(std::make_unique<Field>(q, i, list[i], FieldKind::Data));
        }
        for (size_t j = size_t(oldStored); j < fields.size(); ++j) {
            std::unique_ptr<Field> &old = fields[j];
            const int index = newStored + int(j - size_t(oldStored));
            if (old->index() == index) {
                next.push_back(std::move(old));
                continue;
            }
            auto f = std::make_unique<Field>(q, index, old->def(), FieldKind::Lookup);
            f->keyFields = old->keyFields;
            f->lookupDataset = old->lookupDataset;
            f->lookupKeyFields = old->lookupKeyFields;
            f->lookupResultField = old->lookupResultField;
            next.push_back(std::move(f));
        }
        fields = std::move(next);
        defs = list;
        rebuildFieldIndex();
        lookups.clear();
        lookups.resize(fields.size() - size_t(newStored));
    }

    // ================================================================ lookup fields
    bool resolveStored(const Impl &in, const QString &text, std::vector<int> *out) const
    {
        out->clear();
        for (const QString &name : splitFields(text)) {
            const int i = in.findFieldIndex(name);
            if (i < 0 || i >= in.storedCount())
                return false;
            out->push_back(i);
        }
        return !out->empty();
    }

    static QVariant keyOf(const Row &r, const std::vector<int> &idx)
    {
        if (idx.size() == 1)
            return r[size_t(idx[0])];
        QVariantList list;
        list.reserve(qsizetype(idx.size()));
        for (int i : idx)
            list << r[size_t(i)];
        return list;
    }

    static bool keyHasNull(const Row &r, const std::vector<int> &idx)
    {
        for (int i : idx)
            if (isNull(r[size_t(i)]))
                return true;
        return false;
    }

    void buildLookup(LookupCache &c, const Field &f, const Impl &src) const
    {
        c.built = true;
        c.source = &src;
        c.version = src.version;
        c.map.clear();
        std::vector<int> srcKeys;
        std::vector<int> result;
        if (!resolveStored(*this, f.keyFields, &c.keys) || !resolveStored(src, f.lookupKeyFields, &srcKeys)
            || !resolveStored(src, f.lookupResultField, &result) || srcKeys.size() != c.keys.size()
            || result.size() != 1) {
            c.keys.clear();
            return;
        }
        c.map.reserve(size_t(src.alive));
        for (size_t slot = 0; slot < src.rows.size(); ++slot) {
            if (src.dead[slot])
                continue;
            const Row &row = src.rows[slot];
            if (keyHasNull(row, srcKeys))
                continue;
            QVariant key = keyOf(row, srcKeys);
            if (c.map.find(key) != c.map.end())
                continue;
            QVariant value;
            try {
                value = values::convert(row[size_t(result[0])], f.dataType(), f.size());
            } catch (const ConversionError &) {
            }
            c.map.emplace(std::move(key), std::move(value));
        }
    }

    const QVariant &lookupValue(int f, const Row &r) const
    {
        const Field &field = *fields[size_t(f)];
        const Dataset *src = field.lookupDataset.data();
        if (!src)
            return NullValue;
        const Impl &s = *src->d;
        LookupCache &c = lookups[size_t(f - storedCount())];
        if (!c.built || c.source != &s || c.version != s.version)
            buildLookup(c, field, s);
        if (c.keys.empty() || keyHasNull(r, c.keys))
            return NullValue;
        const auto it = c.keys.size() == 1 ? c.map.find(r[size_t(c.keys[0])]) : c.map.find(keyOf(r, c.keys));
        return it == c.map.end() ? NullValue : it->second;
    }

    // Writing a lookup field sets the key fields to those of the lookup row whose
    // result is the value (null when there is none); returns the key fields.
    std::vector<int> writeLookup(int f, const QVariant &v)
    {
        const Field &field = *fields[size_t(f)];
        const Dataset *src = field.lookupDataset.data();
        std::vector<int> keys;
        std::vector<int> srcKeys;
        std::vector<int> result;
        if (!src || !resolveStored(*this, field.keyFields, &keys)
            || !resolveStored(*src->d, field.lookupKeyFields, &srcKeys)
            || !resolveStored(*src->d, field.lookupResultField, &result) || keys.size() != srcKeys.size())
            raise(DatasetError::General,
                  QStringLiteral("Поле подстановки «%1» набора данных%2 настроено неверно")
                      .arg(field.fieldName(), label()));
        const Impl &s = *src->d;
        const Row *found = nullptr;
        if (!isNull(v)) {
            for (size_t slot = 0; slot < s.rows.size() && !found; ++slot)
                if (!s.dead[slot] && values::keysEqual(s.rows[slot][size_t(result[0])], v))
                    found = &s.rows[slot];
        }
        for (size_t k = 0; k < keys.size(); ++k) {
            QVariant value;
            if (found) {
                try {
                    value = values::convert((*found)[size_t(srcKeys[k])], defs[keys[k]].type, defs[keys[k]].size);
                } catch (const ConversionError &) {
                }
            }
            buf[size_t(keys[k])] = value;
        }
        return keys;
    }

    bool usesLookup(const KeySpec &ks) const
    {
        for (const KeyPart &p : ks)
            if (p.field >= storedCount())
                return true;
        return false;
    }

    // A lookup table changed: an order or filter on lookup values must be rebuilt.
    void lookupSourceChanged()
    {
        if (!active || refreshingLookups)
            return;
        uniques.clear();
        bool dependent = usesLookup(spec);
        if (useFilter && prog)
            for (int f : prog->fields())
                dependent = dependent || f >= storedCount();
        if (!dependent)
            return;
        refreshingLookups = true;
        relayout();
        refreshingLookups = false;
    }

    // ================================================================ values
    const QVariant &cellOf(const Row &r, int f) const
    {
        return f < storedCount() ? r[size_t(f)] : lookupValue(f, r);
    }
    const QVariant &cell(int slot, int f) const { return cellOf(rows[size_t(slot)], f); }

    struct RowValues : FilterExpr::Row {
        RowValues(const Impl *d, const platform::Row *r) : d(d), r(r) {}
        const QVariant &value(int f) const override { return d->cellOf(*r, f); }
        const Impl *d;
        const platform::Row *r;
    };

    bool passes(int slot) const
    {
        if (!useFilter)
            return true;
        return prog->matches(RowValues(this, &rows[size_t(slot)]));
    }

    // ================================================================ order
    int cmpRows(const Row &a, const Row &b, const KeySpec &ks) const
    {
        for (const KeyPart &p : ks) {
            const int c = values::compare(cellOf(a, p.field), cellOf(b, p.field), p.ci);
            if (c)
                return p.desc ? -c : c;
        }
        return 0;
    }

    int cmpSlots(int a, int b, const KeySpec &ks) const
    {
        if (a == b)
            return 0;
        if (!ks.empty()) {
            const int c = cmpRows(rows[size_t(a)], rows[size_t(b)], ks);
            if (c)
                return c;
        }
        return a < b ? -1 : 1;
    }

    size_t lowerBound(std::span<const int> v, int slot, const KeySpec &ks) const
    {
        return size_t(std::lower_bound(v.begin(), v.end(), slot,
                                       [&](int x, int s) { return cmpSlots(x, s, ks) < 0; })
                      - v.begin());
    }

    int indexIn(std::span<const int> v, int slot, const KeySpec &ks, bool scan) const
    {
        const size_t i = lowerBound(v, slot, ks);
        if (i < v.size() && v[i] == slot)
            return int(i);
        if (scan) {
            const auto it = std::find(v.begin(), v.end(), slot);
            if (it != v.end())
                return int(it - v.begin());
        }
        return -1;
    }

    std::vector<int> sortedSlots(const KeySpec &ks) const
    {
        std::vector<int> out;
        out.reserve(size_t(alive));
        if (ks.empty()) {
            for (size_t s = 0; s < rows.size(); ++s)
                if (!dead[s])
                    out.push_back(int(s));
            return out;
        }
        // Sort keys of all rows in one buffer, compared with memcmp; the first eight
        // bytes of each are kept beside the slot to settle most comparisons.
        struct Item {
            quint64 head;
            quint32 off;
            quint32 len;
            int slot;
        };
        std::vector<unsigned char> keys;
        keys.reserve(size_t(alive) * 12 * ks.size());
        std::vector<Item> items;
        items.reserve(size_t(alive));
        for (size_t s = 0; s < rows.size(); ++s) {
            if (dead[s])
                continue;
            const size_t off = keys.size();
            for (const KeyPart &p : ks)
                values::appendSortKey(keys, cell(int(s), p.field), p.ci, p.desc);
            items.push_back({0, quint32(off), quint32(keys.size() - off), int(s)});
        }
        for (Item &item : items) {
            quint64 head = 0;
            for (quint32 i = 0; i < 8; ++i)
                head = (head << 8) | (i < item.len ? keys[item.off + i] : 0);
            item.head = head;
        }
        const unsigned char *base = keys.data();
        std::sort(items.begin(), items.end(), [base](const Item &a, const Item &b) {
            if (a.head != b.head)
                return a.head < b.head;
            const int c = std::memcmp(base + a.off, base + b.off, std::min(a.len, b.len));
            if (c)
                return c < 0;
            if (a.len != b.len)
                return a.len < b.len;
            return a.slot < b.slot;
        });
        for (const Item &item : items)
            out.push_back(item.slot);
        return out;
    }

    KeySpec specFor(const QString &fieldsText, const QString &descText, bool allDesc, bool ci) const
    {
        const QStringList desc = splitFields(descText);
        KeySpec ks;
        for (const QString &name : splitFields(fieldsText)) {
            KeyPart p;
            p.field = requireField(name);
            p.desc = allDesc || desc.contains(name, Qt::CaseInsensitive);
            p.ci = ci;
            ks.push_back(p);
        }
        return ks;
    }

    KeySpec specFor(const IndexDef &def) const
    {
        return specFor(def.fields, def.descFields, def.descending, def.caseInsensitive);
    }

    bool trySpec(const IndexDef &def, KeySpec *out) const
    {
        try {
            *out = specFor(def);
            return !out->empty();
        } catch (const DatasetError &) {
            return false;
        }
    }

    int defPos(const QString &name) const
    {
        for (qsizetype i = 0; i < idxDefs.size(); ++i)
            if (idxDefs[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }

    bool isSelected(const QString &name) const
    {
        return !idxName.isEmpty() && idxName.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    }

    // After the field list changed: the selected order stays when its fields exist.
    void resolveOrderSpec()
    {
        spec.clear();
        if (!idxName.isEmpty()) {
            const int p = defPos(idxName);
            if (p < 0 || !trySpec(idxDefs[p], &spec)) {
                idxName.clear();
                spec.clear();
            }
        } else if (!idxFieldNames.isEmpty()) {
            IndexDef def;
            def.fields = idxFieldNames;
            if (!trySpec(def, &spec)) {
                idxFieldNames.clear();
                spec.clear();
            }
        }
    }

    // ================================================================ unique indexes
    UniqueCache &uniqueCache(const IndexDef &def, const KeySpec &ks)
    {
        for (UniqueCache &c : uniques)
            if (c.name.compare(def.name, Qt::CaseInsensitive) == 0 && c.spec == ks)
                return c;
        uniques.push_back({def.name, ks, sortedSlots(ks)});
        return uniques.back();
    }

    void uniqueRemove(int slot)
    {
        for (UniqueCache &c : uniques) {
            const int i = indexIn(c.members, slot, c.spec, true);
            if (i >= 0)
                c.members.erase(c.members.begin() + i);
        }
    }

    void uniqueAdd(int slot)
    {
        for (UniqueCache &c : uniques)
            c.members.insert(c.members.begin() + qsizetype(lowerBound(c.members, slot, c.spec)), slot);
    }

    // Refuses the row being posted when a unique index already holds its key.
    void checkUnique()
    {
        for (const IndexDef &def : idxDefs) {
            if (!def.unique)
                continue;
            KeySpec ks;
            if (!trySpec(def, &ks))
                continue;
            if (st == DatasetState::Edit && cmpRows(buf, rows[size_t(editSlot)], ks) == 0)
                continue; // key unchanged
            const UniqueCache &c = uniqueCache(def, ks);
            auto it = std::lower_bound(c.members.begin(), c.members.end(), 0, [&](int x, int) {
                return cmpRows(rows[size_t(x)], buf, ks) < 0;
            });
            for (; it != c.members.end() && cmpRows(rows[size_t(*it)], buf, ks) == 0; ++it) {
                if (*it == editSlot)
                    continue;
                QStringList shown;
                for (const KeyPart &p : ks)
                    shown << values::displayText(cellOf(buf, p.field), fields[size_t(p.field)]->dataType());
                raise(DatasetError::KeyViolation,
                      QStringLiteral("Нарушение уникальности ключа: индекс «%1» набора данных%2 уже содержит "
                                     "значение «%3»")
                          .arg(def.name, label(), shown.join(QLatin1Char(';'))));
            }
        }
    }

    // ================================================================ groups and view
    void updateFull()
    {
        full.clear();
        for (int f : detailIdx)
            full.push_back({f, false, false});
        full.insert(full.end(), spec.begin(), spec.end());
    }

    // Order of a row's link values against the master's.
    int cmpLink(const Row &r, const std::vector<QVariant> &vals) const
    {
        for (size_t i = 0; i < detailIdx.size(); ++i) {
            const int c = values::compare(r[size_t(detailIdx[i])], vals[i], false);
            if (c)
                return c;
        }
        return 0;
    }

    bool inCurrentGroup(int slot) const
    {
        if (!linkSet)
            return true;
        return hasGroup && cmpLink(rows[size_t(slot)], masterVals) == 0;
    }

    // Puts a stored row into the order; returns its index among the visible rows of
    // the view (without a pending new row), -1 when it is not visible.
    int addSlot(int slot)
    {
        const size_t at = lowerBound(order, slot, full);
        order.insert(order.begin() + qsizetype(at), slot);
        if (!hasGroup)
            return -1;
        if (!inCurrentGroup(slot)) {
            if (cmpLink(rows[size_t(slot)], masterVals) < 0) {
                ++grpLo;
                ++grpHi;
            }
            return -1;
        }
        ++grpHi;
        if (!useFilter)
            return int(at) - grpLo;
        if (!passes(slot))
            return -1;
        const size_t fat = lowerBound(fview, slot, full);
        fview.insert(fview.begin() + qsizetype(fat), slot);
        return int(fat);
    }

    // Takes a row out of the order while it still holds the values it was placed by;
    // returns the view index it had, -1 when it was not visible.
    int removeSlot(int slot)
    {
        const int at = indexIn(order, slot, full, true);
        if (at < 0)
            return -1;
        order.erase(order.begin() + at);
        if (!hasGroup)
            return -1;
        if (at < grpLo) {
            --grpLo;
            --grpHi;
            return -1;
        }
        if (at >= grpHi)
            return -1;
        --grpHi;
        if (!useFilter)
            return at - grpLo;
        int fat = indexIn(fview, slot, full, false);
        if (fat < 0 && passes(slot))
            fat = indexIn(fview, slot, full, true);
        if (fat >= 0)
            fview.erase(fview.begin() + fat);
        return fat;
    }

    // The view index addSlot would give a row that is not in the order yet.
    int wouldBeIndex(int slot) const
    {
        if (!inCurrentGroup(slot))
            return -1;
        if (!useFilter)
            return int(lowerBound(order, slot, full)) - grpLo;
        if (!passes(slot))
            return -1;
        return int(lowerBound(fview, slot, full));
    }

    void rebuildFilterView()
    {
        useFilter = filtered && prog && !prog->acceptsAll();
        fview.clear();
        if (!useFilter)
            return;
        for (int i = grpLo; i < grpHi; ++i)
            if (passes(order[size_t(i)]))
                fview.push_back(order[size_t(i)]);
    }

    void selectGroup()
    {
        if (!linkSet) {
            hasGroup = true;
            grpLo = 0;
            grpHi = int(order.size());
        } else if (!linkOk || !hasMasterRow) {
            hasGroup = false;
            grpLo = grpHi = 0;
        } else {
            hasGroup = true;
            const auto lo = std::lower_bound(order.begin(), order.end(), 0, [&](int s, int) {
                return cmpLink(rows[size_t(s)], masterVals) < 0;
            });
            const auto hi = std::upper_bound(lo, order.end(), 0, [&](int, int s) {
                return cmpLink(rows[size_t(s)], masterVals) > 0;
            });
            grpLo = int(lo - order.begin());
            grpHi = int(hi - order.begin());
        }
        rebuildFilterView();
    }

    void rebuildOrder()
    {
        updateFull();
        order = sortedSlots(full);
        selectGroup();
    }

    std::span<const int> view() const
    {
        if (useFilter)
            return fview;
        return std::span<const int>(order.data() + grpLo, size_t(grpHi - grpLo));
    }
    int viewSize() const { return int(view().size()); }
    int visibleCount() const { return active ? viewSize() + (st == DatasetState::Insert ? 1 : 0) : 0; }

    // Slot of a visible position: -2 for the pending new row, -1 for none.
    int slotAt(int pos) const
    {
        if (st == DatasetState::Insert) {
            if (pos == insPos)
                return -2;
            if (pos > insPos)
                --pos;
        }
        const std::span<const int> v = view();
        return pos >= 0 && pos < int(v.size()) ? v[size_t(pos)] : -1;
    }
    int curSlot() const { return active ? slotAt(cur) : -1; }
    int visPos(int viewIndex) const
    {
        return st == DatasetState::Insert && viewIndex >= insPos ? viewIndex + 1 : viewIndex;
    }

    const Row *currentRow() const
    {
        if (st == DatasetState::Edit || st == DatasetState::Insert)
            return &buf;
        const int slot = curSlot();
        return slot >= 0 ? &rows[size_t(slot)] : nullptr;
    }

    const QVariant &currentValue(int f) const
    {
        if (!active || f < 0 || f >= int(fields.size()))
            return NullValue;
        const Row *r = currentRow();
        return r ? cellOf(*r, f) : NullValue;
    }

    // ================================================================ bookmarks
    Bookmark encode(int slot) const { return slot < 0 ? -1 : (qint64(epoch) << 32) | qint64(slot); }
    int decode(Bookmark b) const
    {
        if (b < 0 || quint32(quint64(b) >> 32) != epoch)
            return -1;
        const qint64 slot = b & 0xFFFFFFFF;
        if (slot >= qint64(rows.size()) || dead[size_t(slot)])
            return -1;
        return int(slot);
    }

    // ================================================================ notifications
    void sigReset()
    {
        if (disabled) {
            pendReset = true;
            return;
        }
        emit q->contentReset();
    }
    void sigRowChanged(int pos)
    {
        if (disabled) {
            pendReset = true;
            return;
        }
        emit q->rowChanged(pos);
    }
    void sigInserted(int pos)
    {
        if (disabled) {
            pendReset = true;
            return;
        }
        emit q->rowsInserted(pos, 1);
    }
    void sigRemoved(int pos)
    {
        if (disabled) {
            pendReset = true;
            return;
        }
        emit q->rowsRemoved(pos, 1);
    }
    void sigState()
    {
        if (!disabled)
            emit q->stateChanged(st);
    }
    void sigField(Field *f)
    {
        if (!disabled)
            emit q->fieldChanged(f);
    }

    struct Spot {
        int pos;
        int slot;
    };
    Spot spot() const { return {cur, curSlot()}; }

    enum SettleFlag { ForceCurrent = 1, ForceScroll = 2, NoScroll = 4 };

    // Ends a cursor change: tells the controls, fires afterScroll when another row is
    // current, and lets the detail datasets follow.
    void settle(Spot before, int flags = 0)
    {
        const Spot now = spot();
        const bool moved = now.slot != before.slot || (now.slot == -2 && now.pos != before.pos);
        if ((flags & ForceCurrent) || moved || now.pos != before.pos) {
            if (disabled)
                pendCurrent = true;
            else
                emit q->currentChanged(cur);
        }
        if (((moved && !(flags & NoScroll)) || (flags & ForceScroll)))
            emit q->afterScroll();
        syncDetails();
    }

    void placeCursorKeeping(int keepSlot)
    {
        const int n = viewSize();
        int p = keepSlot >= 0 ? indexIn(view(), keepSlot, full, false) : -1;
        if (p < 0)
            p = n ? 0 : -1;
        cur = p;
        eof = n == 0;
        bof = n == 0;
    }

    // Rebuilds order, groups and view after a change of order, link or lookup values;
    // the current row stays current when it is still visible.
    void relayout()
    {
        const Spot before = spot();
        rebuildOrder();
        if (st == DatasetState::Insert) {
            insPos = std::min(insPos, viewSize());
            cur = insPos;
        } else {
            placeCursorKeeping(before.slot);
        }
        sigReset();
        settle(before, ForceCurrent);
    }

    void refilter()
    {
        const Spot before = spot();
        rebuildFilterView();
        placeCursorKeeping(before.slot);
        sigReset();
        settle(before, ForceCurrent);
    }

    // ================================================================ master-detail
    void registerWithMaster()
    {
        Dataset *m = master ? master->dataset() : nullptr;
        if (m == linkedTo.data())
            return;
        unregister();
        if (m) {
            if (!m->d->details.contains(q))
                m->d->details.append(q);
            linkedTo = m;
        }
    }

    void unregister()
    {
        if (linkedTo)
            linkedTo->d->details.removeAll(q);
        linkedTo = nullptr;
    }

    void resolveLink()
    {
        detailIdx.clear();
        linkOk = false;
        if (!linkSet)
            return;
        linkOk = resolveStored(*this, detailFieldsText, &detailIdx);
        if (!linkOk)
            detailIdx.clear();
    }

    // The master's current row's link values; false when there is no current row.
    bool masterRowValues(std::vector<QVariant> *vals) const
    {
        const Dataset *m = master ? master->dataset() : nullptr;
        if (!m || m->d->dying || !m->d->active)
            return false;
        const Impl &md = *m->d;
        const Row *r = md.currentRow();
        if (!r)
            return false;
        const QStringList names = splitFields(masterFieldsText);
        if (names.size() != qsizetype(detailIdx.size()) || names.isEmpty())
            return false;
        vals->clear();
        for (const QString &name : names) {
            const int i = md.findFieldIndex(name);
            if (i < 0)
                return false;
            vals->push_back(md.cellOf(*r, i));
        }
        return true;
    }

    static bool sameValues(const std::vector<QVariant> &a, const std::vector<QVariant> &b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (values::compare(a[i], b[i], false) != 0)
                return false;
        return true;
    }

    void refreshMasterKey()
    {
        std::vector<QVariant> vals;
        hasMasterRow = linkOk && masterRowValues(&vals);
        masterVals = hasMasterRow ? std::move(vals) : std::vector<QVariant>();
    }

    void followMaster()
    {
        if (!linkSet || !active)
            return;
        std::vector<QVariant> vals;
        const bool has = linkOk && masterRowValues(&vals);
        if (has == hasMasterRow && (!has || sameValues(vals, masterVals)))
            return;
        endEdit();
        const Spot before = spot();
        hasMasterRow = has;
        masterVals = has ? std::move(vals) : std::vector<QVariant>();
        selectGroup();
        const int n = viewSize();
        cur = n ? 0 : -1;
        eof = n == 0;
        bof = true;
        sigReset();
        settle(before, ForceCurrent);
    }

    void syncDetails()
    {
        const QList<QPointer<Dataset>> list = details;
        for (const QPointer<Dataset> &det : list)
            if (det)
                det->d->followMaster();
    }

    void fillFromMaster(Row &r) const
    {
        if (!linkOk)
            return;
        std::vector<QVariant> each;
        if (!masterRowValues(&each))
            return;
        for (size_t i = 0; i < detailIdx.size(); ++i) {
            const FieldDef &def = defs[detailIdx[i]];
            try {
                r[size_t(detailIdx[i])] = values::convert(each[i], def.type, def.size);
            } catch (const ConversionError &) {
            }
        }
    }

    // ================================================================ editing
    void endEdit()
    {
        if (st == DatasetState::Edit || st == DatasetState::Insert) {
            if (modified)
                post();
            else
                cancel();
        }
    }

    void beginInsert(bool atEnd)
    {
        requireActive();
        endEdit();
        const Spot before = spot();
        preInsertSlot = curSlot();
        buf.assign(size_t(storedCount()), QVariant());
        fillFromMaster(buf);
        modified = false;
        editSlot = -1;
        insPos = atEnd || cur < 0 ? viewSize() : cur;
        st = DatasetState::Insert;
        cur = insPos;
        eof = false;
        bof = false;
        sigInserted(insPos);
        sigState();
        settle(before);
        emit q->afterInsert();
    }

    void edit()
    {
        requireActive();
        if (st == DatasetState::Edit || st == DatasetState::Insert)
            return;
        const int slot = curSlot();
        if (slot < 0)
            raise(DatasetError::EmptyDataset, QStringLiteral("Набор данных%1 пуст").arg(label()));
        buf = rows[size_t(slot)];
        editSlot = slot;
        modified = false;
        st = DatasetState::Edit;
        sigState();
    }

    void setFieldValue(int f, QVariant v)
    {
        requireEditing();
        if (f >= storedCount()) {
            for (int k : writeLookup(f, v))
                sigField(fields[size_t(k)].get());
        } else {
            buf[size_t(f)] = std::move(v);
        }
        modified = true;
        sigField(fields[size_t(f)].get());
        sigRowChanged(cur);
        syncDetails();
    }

    void post()
    {
        if (st != DatasetState::Edit && st != DatasetState::Insert)
            return;
        emit q->beforePost();
        if (st != DatasetState::Edit && st != DatasetState::Insert)
            return;
        checkUnique();
        const Spot before = spot();
        if (st == DatasetState::Edit)
            postEdit();
        else
            postInsert();
        ++changes;
        modified = false;
        const int n = viewSize();
        eof = n == 0;
        bof = n == 0;
        sigState();
        settle(before, NoScroll);
        emit q->afterPost();
    }

    void postEdit()
    {
        const int slot = editSlot;
        uniqueRemove(slot);
        const int oldIdx = removeSlot(slot);
        rows[size_t(slot)] = std::move(buf);
        buf = Row();
        editSlot = -1;
        st = DatasetState::Browse;
        version = nextVersion();
        uniqueAdd(slot);
        if (oldIdx >= 0 && wouldBeIndex(slot) == oldIdx) {
            addSlot(slot);
            cur = oldIdx;
            sigRowChanged(oldIdx);
            return;
        }
        int n = viewSize();
        cur = n == 0 ? -1 : std::min(std::max(oldIdx, 0), n - 1);
        if (oldIdx >= 0)
            sigRemoved(oldIdx);
        const int idx = addSlot(slot);
        if (idx >= 0) {
            cur = idx;
            sigInserted(idx);
        }
    }

    void postInsert()
    {
        const int slot = int(rows.size());
        rows.push_back(std::move(buf));
        buf = Row();
        dead.push_back(0);
        ++alive;
        version = nextVersion();
        uniqueAdd(slot);
        const int at = insPos;
        const int would = wouldBeIndex(slot);
        st = DatasetState::Browse;
        insPos = -1;
        if (would == at) {
            addSlot(slot);
            cur = at;
            sigRowChanged(at);
            return;
        }
        const int n = viewSize();
        cur = n == 0 ? -1 : std::min(at, n - 1);
        sigRemoved(at);
        const int idx = addSlot(slot);
        if (idx >= 0) {
            cur = idx;
            sigInserted(idx);
        }
    }

    void cancel()
    {
        if (st == DatasetState::Insert) {
            const Spot before = spot();
            const int at = insPos;
            st = DatasetState::Browse;
            insPos = -1;
            buf = Row();
            modified = false;
            const int n = viewSize();
            const int p = preInsertSlot >= 0 ? indexIn(view(), preInsertSlot, full, false) : -1;
            cur = p >= 0 ? p : (n == 0 ? -1 : std::min(at, n - 1));
            eof = n == 0;
            bof = n == 0;
            sigRemoved(at);
            sigState();
            settle(before);
        } else if (st == DatasetState::Edit) {
            const bool changed = modified;
            st = DatasetState::Browse;
            buf = Row();
            editSlot = -1;
            modified = false;
            if (changed)
                sigRowChanged(cur);
            sigState();
            syncDetails();
        }
    }

    void deleteRecord()
    {
        requireActive();
        if (st == DatasetState::Insert) {
            cancel();
            return;
        }
        if (st == DatasetState::Edit)
            cancel();
        const int slot = curSlot();
        if (slot < 0)
            raise(DatasetError::EmptyDataset, QStringLiteral("Набор данных%1 пуст").arg(label()));
        const Spot before = spot();
        uniqueRemove(slot);
        const int at = removeSlot(slot);
        rows[size_t(slot)] = Row();
        dead[size_t(slot)] = 1;
        --alive;
        version = nextVersion();
        ++changes;
        const int n = viewSize();
        cur = n == 0 ? -1 : std::min(std::max(at, 0), n - 1);
        eof = n == 0;
        bof = n == 0;
        if (at >= 0)
            sigRemoved(at);
        settle(before);
        emit q->afterDelete();
    }

    // ================================================================ filter
    FilterExpr::Resolver resolver() const
    {
        return [this](const QString &name, FilterExpr::FieldRef *out) {
            const int i = findFieldIndex(name);
            if (i < 0)
                return false;
            out->index = i;
            out->type = fields[size_t(i)]->dataType();
            out->name = fields[size_t(i)]->fieldName();
            return true;
        };
    }

    void recompileFilter()
    {
        prog.reset();
        if (!filtered || filterText.trimmed().isEmpty())
            return;
        try {
            prog = FilterExpr::compile(filterText, resolver());
        } catch (const DatasetError &) {
            filtered = false; // the text no longer fits the fields
        }
    }

    // ================================================================ search
    static bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

    // Search values converted to the fields' types; false when one cannot be.
    bool searchKeys(const std::vector<int> &idx, const QVariantList &vals, QVariantList *keys) const
    {
        if (qsizetype(idx.size()) != vals.size())
            raise(DatasetError::General,
                  QStringLiteral("Число значений поиска (%1) не равно числу полей (%2)")
                      .arg(vals.size())
                      .arg(idx.size()));
        for (size_t i = 0; i < idx.size(); ++i) {
            const Field &f = *fields[size_t(idx[i])];
            const QVariant &v = vals[qsizetype(i)];
            try {
                if (isNull(v))
                    *keys << QVariant();
                else if (isTextType(f.dataType()))
                    *keys << (v.typeId() == QMetaType::QString ? v : values::convert(v, FieldType::Memo, 0));
                else
                    *keys << values::convert(v, f.dataType(), f.size());
            } catch (const ConversionError &) {
                return false;
            }
        }
        return true;
    }

    bool rowMatches(const Row &r, const std::vector<int> &idx, const QVariantList &keys, bool ci,
                    bool partial) const
    {
        for (size_t k = 0; k < idx.size(); ++k) {
            const QVariant &c = cellOf(r, idx[k]);
            const QVariant &key = keys[qsizetype(k)];
            if (isNull(key)) {
                if (!isNull(c) && !(c.typeId() == QMetaType::QString && values::textOf(c).isEmpty()))
                    return false;
                continue;
            }
            if (key.typeId() == QMetaType::QString) {
                if (c.typeId() != QMetaType::QString)
                    return false;
                const QString &s = values::textOf(c);
                const QString &t = values::textOf(key);
                if (partial) {
                    if (!textStartsWith(s, t, ci))
                        return false;
                } else if (ci ? compareText(s, t, true) != 0 : s != t) {
                    return false;
                }
                continue;
            }
            if (!values::keysEqual(c, key))
                return false;
        }
        return true;
    }
};

// =================================================================================
// Field
// =================================================================================

Field::Field(Dataset *dataset, int index, FieldDef def, FieldKind kind)
    : m_dataset(dataset), m_index(index), m_def(std::move(def)), m_kind(kind)
{
}

bool Field::isNull() const
{
    return platform::isNull(m_dataset->d->currentValue(m_index));
}

QVariant Field::value() const
{
    const QVariant &v = m_dataset->d->currentValue(m_index);
    return platform::isNull(v) ? QVariant() : v;
}

void Field::setValue(const QVariant &v)
{
    m_dataset->d->requireEditing();
    m_dataset->d->setFieldValue(m_index, convert(v));
}

void Field::clear()
{
    setValue(QVariant());
}

QVariant Field::convert(const QVariant &v) const
{
    return values::convert(v, m_def.type, m_def.size);
}

QString Field::asString() const
{
    return values::displayText(value(), m_def.type);
}

void Field::setAsString(const QString &text)
{
    setValue(QVariant(text));
}

int Field::asInteger() const
{
    const QVariant v = value();
    return v.isValid() ? values::convert(v, FieldType::Integer, 0).toInt() : 0;
}

void Field::setAsInteger(int v)
{
    setValue(QVariant(v));
}

double Field::asFloat() const
{
    const QVariant v = value();
    return v.isValid() ? values::convert(v, FieldType::Float, 0).toDouble() : 0.0;
}

void Field::setAsFloat(double v)
{
    setValue(QVariant(v));
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    return v.isValid() && values::convert(v, FieldType::Boolean, 0).toBool();
}

void Field::setAsBoolean(bool v)
{
    setValue(QVariant(v));
}

QDate Field::asDate() const
{
    const QVariant v = value();
    return v.isValid() ? values::convert(v, FieldType::Date, 0).toDate() : QDate();
}

void Field::setAsDate(const QDate &d)
{
    setValue(QVariant(d));
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    return v.isValid() ? values::convert(v, FieldType::DateTime, 0).toDateTime() : QDateTime();
}

void Field::setAsDateTime(const QDateTime &dt)
{
    setValue(QVariant(dt));
}

// =================================================================================
// Dataset
// =================================================================================

Dataset::Dataset(const QString &name, QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this))
{
    setObjectName(name);
}

Dataset::~Dataset()
{
    d->dying = true;
    QObject::disconnect(d->srcChanged);
    QObject::disconnect(d->srcDestroyed);
    d->unregister();
    const QList<QPointer<Dataset>> list = d->details;
    d->details.clear();
    for (const QPointer<Dataset> &det : list) {
        if (!det)
            continue;
        det->d->linkedTo = nullptr;
        try {
            det->d->followMaster();
        } catch (...) {
            // a detail whose pending row cannot be posted keeps it
        }
    }
}

// --- structure -------------------------------------------------------------------

void Dataset::setFieldDefs(const QList<FieldDef> &defs)
{
    d->checkDefs(defs);
    close();
    d->setStoredFields(defs);
    d->resolveLink();
}

QList<FieldDef> Dataset::storedFieldDefs() const
{
    return d->defs;
}

void Dataset::addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                             Dataset *lookupDataset, const QString &lookupKeyFields,
                             const QString &lookupResultField)
{
    if (d->findFieldIndex(name) >= 0)
        d->raise(DatasetError::General,
                 QStringLiteral("Поле «%1» уже есть в наборе данных%2").arg(name, d->label()));
    if (d->active)
        d->endEdit();
    auto f = std::make_unique<Field>(this, int(d->fields.size()),
                                     FieldDef{name, type, type == FieldType::String ? size : 0},
                                     FieldKind::Lookup);
    f->keyFields = keyFields;
    f->lookupDataset = lookupDataset;
    f->lookupKeyFields = lookupKeyFields;
    f->lookupResultField = lookupResultField;
    d->fields.push_back(std::move(f));
    d->lookups.emplace_back();
    d->rebuildFieldIndex();
    if (lookupDataset) {
        const auto changed = [this] { d->lookupSourceChanged(); };
        connect(lookupDataset, &Dataset::contentReset, this, changed);
        connect(lookupDataset, &Dataset::afterPost, this, changed);
        connect(lookupDataset, &Dataset::afterDelete, this, changed);
    }
    if (d->active)
        d->sigReset();
}

int Dataset::fieldCount() const
{
    return int(d->fields.size());
}

Field *Dataset::field(int index) const
{
    return index >= 0 && index < int(d->fields.size()) ? d->fields[size_t(index)].get() : nullptr;
}

Field *Dataset::findField(const QString &name) const
{
    const int i = d->findFieldIndex(name);
    return i < 0 ? nullptr : d->fields[size_t(i)].get();
}

Field *Dataset::fieldByName(const QString &name) const
{
    return d->fields[size_t(d->requireField(name))].get();
}

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const auto &f : d->fields)
        out << f->fieldName();
    return out;
}

// --- open, close, content --------------------------------------------------------

void Dataset::open()
{
    if (d->active)
        return;
    const Impl::Spot before = d->spot();
    d->active = true;
    d->st = DatasetState::Browse;
    d->rows.clear();
    d->dead.clear();
    d->alive = 0;
    ++d->epoch;
    d->version = nextVersion();
    d->uniques.clear();
    d->resolveOrderSpec();
    d->resolveLink();
    d->refreshMasterKey();
    d->recompileFilter();
    d->rebuildOrder();
    d->cur = -1;
    d->eof = d->bof = true;
    d->sigReset();
    d->sigState();
    d->settle(before, Impl::ForceCurrent);
}

void Dataset::close()
{
    if (!d->active)
        return;
    const Impl::Spot before = d->spot();
    d->buf = Row();
    d->editSlot = -1;
    d->insPos = -1;
    d->modified = false;
    d->active = false;
    d->st = DatasetState::Inactive;
    d->rows.clear();
    d->dead.clear();
    d->alive = 0;
    ++d->epoch;
    d->version = nextVersion();
    d->uniques.clear();
    d->order.clear();
    d->hasGroup = false;
    d->grpLo = d->grpHi = 0;
    d->fview.clear();
    d->useFilter = false;
    d->hasMasterRow = false;
    d->masterVals.clear();
    d->cur = -1;
    d->eof = d->bof = true;
    d->sigReset();
    d->sigState();
    d->settle(before, Impl::ForceCurrent);
}

bool Dataset::active() const
{
    return d->active;
}

DatasetState Dataset::state() const
{
    return d->st;
}

void Dataset::loadFromPacket(TablePacket packet)
{
    d->checkDefs(packet.fields);
    const qsizetype fieldTotal = packet.fields.size();
    std::vector<int> want;
    for (const FieldDef &def : packet.fields)
        want.push_back(metaTypeOf(def.type));
    for (size_t r = 0; r < packet.rows.size(); ++r) {
        Row &row = packet.rows[r];
        if (qsizetype(row.size()) != fieldTotal)
            d->raise(DatasetError::General, QStringLiteral("Строка %1 содержит %2 значений вместо %3")
                                                .arg(r + 1)
                                                .arg(row.size())
                                                .arg(fieldTotal));
        for (qsizetype f = 0; f < fieldTotal; ++f) {
            QVariant &v = row[size_t(f)];
            const int t = v.typeId();
            const FieldDef &def = packet.fields[f];
            if (t == QMetaType::UnknownType)
                continue;
            if (t == want[size_t(f)]) {
                if (t == QMetaType::QString) {
                    if (def.type == FieldType::String && def.size > 0 && values::textOf(v).size() > def.size)
                        v = values::textOf(v).left(def.size);
                } else if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
                    if (platform::isNull(v))
                        v = QVariant();
                }
                continue;
            }
            try {
                v = values::convert(v, def.type, def.size);
            } catch (const ConversionError &e) {
                d->raise(DatasetError::General,
                         QStringLiteral("Строка %1, поле «%2»: %3").arg(r + 1).arg(def.name, e.message()));
            }
        }
    }

    const Impl::Spot before = d->spot();
    const DatasetState wasState = d->st;
    d->buf = Row();
    d->editSlot = -1;
    d->insPos = -1;
    d->modified = false;
    d->setStoredFields(packet.fields);
    d->rows = std::move(packet.rows);
    d->dead.assign(d->rows.size(), 0);
    d->alive = int(d->rows.size());
    ++d->epoch;
    d->version = nextVersion();
    ++d->changes;
    d->active = true;
    d->st = DatasetState::Browse;
    d->uniques.clear();
    d->resolveOrderSpec();
    d->resolveLink();
    d->refreshMasterKey();
    d->recompileFilter();
    d->rebuildOrder();
    const int n = d->viewSize();
    d->cur = n ? 0 : -1;
    d->eof = n == 0;
    d->bof = true;
    d->sigReset();
    if (d->st != wasState)
        d->sigState();
    d->settle(before, Impl::ForceCurrent | Impl::ForceScroll);
}

TablePacket Dataset::toPacket()
{
    if (d->active)
        d->endEdit();
    TablePacket packet;
    packet.fields = d->defs;
    packet.rows.reserve(size_t(d->alive));
    for (size_t s = 0; s < d->rows.size(); ++s)
        if (!d->dead[s])
            packet.rows.push_back(d->rows[s]);
    return packet;
}

void Dataset::loadFromFile(const QString &path)
{
    loadFromPacket(readTableFile(path));
}

void Dataset::saveToFile(const QString &path)
{
    if (d->active)
        d->endEdit();
    if (!d->active || d->alive != int(d->rows.size())) {
        writeTableFile(path, toPacket());
        return;
    }
    // No deleted slots: lend the rows to the writer instead of copying them.
    TablePacket packet;
    packet.fields = d->defs;
    packet.rows = std::move(d->rows);
    struct GiveBack {
        std::vector<Row> &rows;
        TablePacket &packet;
        ~GiveBack() { rows = std::move(packet.rows); }
    } giveBack{d->rows, packet};
    writeTableFile(path, packet);
}

void Dataset::emptyDataSet()
{
    d->requireActive();
    if (d->st != DatasetState::Browse)
        d->cancel();
    const Impl::Spot before = d->spot();
    d->rows.clear();
    d->dead.clear();
    d->alive = 0;
    ++d->epoch;
    d->version = nextVersion();
    ++d->changes;
    d->uniques.clear();
    d->rebuildOrder();
    d->cur = -1;
    d->eof = d->bof = true;
    d->sigReset();
    d->settle(before, Impl::ForceCurrent);
}

quint64 Dataset::changeCount() const
{
    return d->changes;
}

int Dataset::recordCount() const
{
    return d->visibleCount();
}

int Dataset::totalRecordCount() const
{
    return d->active ? d->alive : 0;
}

// --- cursor ----------------------------------------------------------------------

void Dataset::first()
{
    d->requireActive();
    d->endEdit();
    const Impl::Spot before = d->spot();
    const int n = d->viewSize();
    d->cur = n ? 0 : -1;
    d->bof = true;
    d->eof = n == 0;
    d->settle(before);
}

void Dataset::last()
{
    d->requireActive();
    d->endEdit();
    const Impl::Spot before = d->spot();
    const int n = d->viewSize();
    d->cur = n - 1;
    d->eof = true;
    d->bof = n == 0;
    d->settle(before);
}

void Dataset::next()
{
    moveBy(1);
}

void Dataset::prior()
{
    moveBy(-1);
}

int Dataset::moveBy(int distance)
{
    d->requireActive();
    d->endEdit();
    const int n = d->viewSize();
    if (n == 0) {
        d->eof = d->bof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    const Impl::Spot before = d->spot();
    const int from = std::max(d->cur, 0);
    const qint64 target = std::clamp<qint64>(qint64(from) + distance, 0, n - 1);
    const int moved = int(target - from);
    d->cur = int(target);
    d->eof = distance > 0 && moved < distance;
    d->bof = distance < 0 && moved > distance;
    d->settle(before);
    return moved;
}

bool Dataset::eof() const
{
    return d->eof;
}

bool Dataset::bof() const
{
    return d->bof;
}

int Dataset::recNo() const
{
    if (!d->active || d->st == DatasetState::Insert || d->cur < 0)
        return 0;
    return d->cur + 1;
}

void Dataset::setRecNo(int recNo)
{
    d->requireActive();
    d->endEdit();
    const int n = d->viewSize();
    if (n == 0)
        return;
    const Impl::Spot before = d->spot();
    d->cur = std::clamp(recNo - 1, 0, n - 1);
    d->eof = d->bof = false;
    d->settle(before);
}

int Dataset::currentPosition() const
{
    return d->active ? d->cur : -1;
}

Dataset::Bookmark Dataset::bookmark() const
{
    return d->encode(d->curSlot());
}

bool Dataset::bookmarkValid(Bookmark b) const
{
    return positionOf(b) >= 0;
}

void Dataset::gotoBookmark(Bookmark b)
{
    d->requireActive();
    d->endEdit();
    const int slot = d->decode(b);
    const int pos = slot >= 0 ? d->indexIn(d->view(), slot, d->full, false) : -1;
    if (pos < 0)
        d->raise(DatasetError::RecordNotFound, QStringLiteral("Запись не найдена в наборе данных%1").arg(d->label()));
    const Impl::Spot before = d->spot();
    d->cur = pos;
    d->eof = d->bof = false;
    d->settle(before);
}

// --- editing ---------------------------------------------------------------------

void Dataset::append()
{
    d->beginInsert(true);
}

void Dataset::insert()
{
    d->beginInsert(false);
}

void Dataset::edit()
{
    d->edit();
}

void Dataset::post()
{
    d->post();
}

void Dataset::cancel()
{
    d->cancel();
}

void Dataset::deleteRecord()
{
    d->deleteRecord();
}

void Dataset::checkBrowseMode()
{
    d->endEdit();
}

bool Dataset::modified() const
{
    return d->modified;
}

QVariant Dataset::valueAt(int visiblePos, int fieldIndex) const
{
    if (!d->active || fieldIndex < 0 || fieldIndex >= int(d->fields.size()))
        return QVariant();
    const int slot = d->slotAt(visiblePos);
    const QVariant *v = &NullValue;
    if (slot == -2 || (slot >= 0 && d->st == DatasetState::Edit && slot == d->editSlot))
        v = &d->cellOf(d->buf, fieldIndex);
    else if (slot >= 0)
        v = &d->cell(slot, fieldIndex);
    return platform::isNull(*v) ? QVariant() : *v;
}

Dataset::Bookmark Dataset::bookmarkAt(int visiblePos) const
{
    return d->active ? d->encode(d->slotAt(visiblePos)) : -1;
}

int Dataset::positionOf(Bookmark b) const
{
    if (!d->active)
        return -1;
    const int slot = d->decode(b);
    if (slot < 0)
        return -1;
    const int i = d->indexIn(d->view(), slot, d->full, false);
    return i < 0 ? -1 : d->visPos(i);
}

// --- indexes ---------------------------------------------------------------------

void Dataset::addIndex(const IndexDef &def)
{
    IndexDef nd = def;
    nd.name = def.name.trimmed();
    if (nd.name.isEmpty())
        d->raise(DatasetError::General, QStringLiteral("Не указано имя индекса"));
    if (splitFields(nd.fields).isEmpty())
        d->raise(DatasetError::General, QStringLiteral("Не указаны поля индекса «%1»").arg(nd.name));
    KeySpec ks;
    if (!d->fields.empty())
        ks = d->specFor(nd);
    const bool selected = d->isSelected(nd.name);
    if (selected && d->active)
        d->endEdit();
    const int p = d->defPos(nd.name);
    if (p >= 0)
        d->idxDefs[p] = nd;
    else
        d->idxDefs.append(nd);
    d->uniques.clear();
    if (selected) {
        d->idxName = nd.name;
        d->spec = ks;
        if (d->active)
            d->relayout();
    }
}

void Dataset::addIndex(const QString &name, const QString &fields, const QString &descFields,
                       bool caseInsensitive, bool unique)
{
    IndexDef def;
    def.name = name;
    def.fields = fields;
    def.descFields = descFields;
    def.caseInsensitive = caseInsensitive;
    def.unique = unique;
    addIndex(def);
}

void Dataset::deleteIndex(const QString &name)
{
    const int p = d->defPos(name.trimmed());
    if (p < 0)
        d->raise(DatasetError::General,
                 QStringLiteral("Индекс «%1» не найден в наборе данных%2").arg(name, d->label()));
    const bool selected = d->isSelected(name);
    if (selected && d->active)
        d->endEdit();
    d->idxDefs.removeAt(p);
    d->uniques.clear();
    if (selected) {
        d->idxName.clear();
        d->spec.clear();
        if (d->active)
            d->relayout();
    }
}

void Dataset::removeIndexDef(const QString &name)
{
    const int p = d->defPos(name.trimmed());
    if (p < 0)
        return;
    if (d->isSelected(name))
        d->idxName.clear(); // the order stays in force
    d->idxDefs.removeAt(p);
    d->uniques.clear();
}

QList<IndexDef> Dataset::indexDefs() const
{
    return d->idxDefs;
}

int Dataset::indexDefPosition(const QString &name) const
{
    return d->defPos(name.trimmed());
}

void Dataset::Impl::setOrder(const QString &indexName, const QString &fieldNames, const KeySpec &ks)
{
    if (indexName == idxName && fieldNames == idxFieldNames && ks == spec)
        return;
    if (active)
        endEdit();
    idxName = indexName;
    idxFieldNames = fieldNames;
    spec = ks;
    if (active)
        relayout();
}

void Dataset::setIndexName(const QString &name)
{
    const QString n = name.trimmed();
    KeySpec ks;
    QString newName;
    if (!n.isEmpty()) {
        const int p = d->defPos(n);
        if (p < 0)
            d->raise(DatasetError::General,
                     QStringLiteral("Индекс «%1» не найден в наборе данных%2").arg(n, d->label()));
        if (!d->fields.empty())
            ks = d->specFor(d->idxDefs[p]);
        newName = d->idxDefs[p].name;
    }
    d->setOrder(newName, QString(), ks);
}

QString Dataset::indexName() const
{
    return d->idxName;
}

void Dataset::setIndexFieldNames(const QString &fields)
{
    KeySpec ks;
    if (!d->fields.empty())
        ks = d->specFor(fields, QString(), false, false);
    const QString text = splitFields(fields).isEmpty() ? QString() : fields;
    d->setOrder(QString(), text, ks);
}

QString Dataset::indexFieldNames() const
{
    return d->idxFieldNames;
}

// --- filter ----------------------------------------------------------------------

void Dataset::setFilter(const QString &text)
{
    if (text == d->filterText)
        return;
    std::optional<FilterExpr> compiled;
    if (d->filtered && !text.trimmed().isEmpty() && !d->fields.empty())
        compiled = FilterExpr::compile(text, d->resolver());
    if (d->active)
        d->endEdit();
    d->filterText = text;
    d->prog = std::move(compiled);
    if (d->active)
        d->refilter();
}

QString Dataset::filter() const
{
    return d->filterText;
}

void Dataset::setFiltered(bool on)
{
    if (on == d->filtered)
        return;
    std::optional<FilterExpr> compiled;
    if (on && !d->filterText.trimmed().isEmpty() && !d->fields.empty())
        compiled = FilterExpr::compile(d->filterText, d->resolver());
    if (d->active)
        d->endEdit();
    d->filtered = on;
    d->prog = std::move(compiled);
    if (d->active)
        d->refilter();
}

bool Dataset::filtered() const
{
    return d->filtered;
}

void Dataset::validateFilter(const QString &text) const
{
    FilterExpr::compile(text, d->resolver());
}

// --- search ----------------------------------------------------------------------

bool Dataset::locate(const QString &fields, const QVariantList &values, int options)
{
    if (!d->active)
        return false;
    d->endEdit();
    const std::vector<int> idx = d->resolveList(fields);
    if (idx.empty())
        d->raise(DatasetError::General, QStringLiteral("Не указаны поля поиска"));
    QVariantList keys;
    if (!d->searchKeys(idx, values, &keys))
        return false;
    const bool ci = options & LocateCaseInsensitive;
    const bool partial = options & LocatePartialKey;
    const std::span<const int> v = d->view();
    for (size_t i = 0; i < v.size(); ++i) {
        if (!d->rowMatches(d->rows[size_t(v[i])], idx, keys, ci, partial))
            continue;
        const Impl::Spot before = d->spot();
        d->cur = int(i);
        d->eof = d->bof = false;
        d->settle(before);
        return true;
    }
    return false;
}

bool Dataset::locate(const QString &field, const QVariant &value, int options)
{
    if (value.typeId() == QMetaType::QVariantList && splitFields(field).size() > 1)
        return locate(field, value.toList(), options);
    return locate(field, QVariantList{value}, options);
}

QVariant Dataset::lookup(const QString &keyFields, const QVariantList &keyValues, const QString &resultFields) const
{
    if (!d->active)
        return QVariant();
    const std::vector<int> idx = d->resolveList(keyFields);
    const std::vector<int> result = d->resolveList(resultFields);
    if (idx.empty() || result.empty())
        return QVariant();
    QVariantList keys;
    if (!d->searchKeys(idx, keyValues, &keys))
        return QVariant();
    for (size_t s = 0; s < d->rows.size(); ++s) {
        if (d->dead[s] || !d->rowMatches(d->rows[s], idx, keys, false, false))
            continue;
        if (result.size() == 1) {
            const QVariant &v = d->cell(int(s), result[0]);
            return platform::isNull(v) ? QVariant() : v;
        }
        QVariantList out;
        for (int f : result)
            out << d->cell(int(s), f);
        return out;
    }
    return QVariant();
}

// --- master-detail ---------------------------------------------------------------

void Dataset::setMasterSource(DataSource *master, const QString &masterFields, const QString &detailFields)
{
    if (master) {
        const QStringList mf = splitFields(masterFields);
        const QStringList df = splitFields(detailFields);
        if (mf.isEmpty() || mf.size() != df.size())
            d->raise(DatasetError::General,
                     QStringLiteral("Поля связи «%1» и «%2» набора данных%3 не соответствуют друг другу")
                         .arg(masterFields, detailFields, d->label()));
        if (!d->fields.empty()) {
            for (const QString &name : df) {
                if (d->requireField(name) >= d->storedCount())
                    d->raise(DatasetError::General,
                             QStringLiteral("Поле подстановки «%1» нельзя использовать для связи").arg(name));
            }
        }
    }
    if (d->active)
        d->endEdit();
    QObject::disconnect(d->srcChanged);
    QObject::disconnect(d->srcDestroyed);
    const Dataset *newMaster = master ? master->dataset() : nullptr;
    if (newMaster != d->linkedTo.data())
        d->unregister();
    d->master = master;
    d->linkSet = master != nullptr;
    d->masterFieldsText = master ? masterFields : QString();
    d->detailFieldsText = master ? detailFields : QString();
    if (master) {
        d->srcChanged = connect(master, &DataSource::datasetChanged, this, [this] {
            d->registerWithMaster();
            try {
                d->followMaster();
            } catch (const AppError &) {
                // the detail keeps a pending row that cannot be posted; it follows later
            }
        });
        d->srcDestroyed = connect(master, &QObject::destroyed, this, [this] {
            try {
                setMasterSource(nullptr, QString(), QString());
            } catch (const AppError &) {
            }
        });
        d->registerWithMaster();
    }
    d->resolveLink();
    if (!d->active)
        return;
    d->refreshMasterKey();
    const Impl::Spot before = d->spot();
    d->rebuildOrder();
    const int n = d->viewSize();
    d->cur = n ? 0 : -1;
    d->eof = n == 0;
    d->bof = true;
    d->sigReset();
    d->settle(before, Impl::ForceCurrent);
}

DataSource *Dataset::masterSource() const
{
    return d->master.data();
}

QString Dataset::masterFields() const
{
    return d->masterFieldsText;
}

QString Dataset::detailFields() const
{
    return d->detailFieldsText;
}

QList<Dataset *> Dataset::detailDatasets() const
{
    QList<Dataset *> out;
    for (const QPointer<Dataset> &det : d->details)
        if (det)
            out << det.data();
    return out;
}

// --- notifications ---------------------------------------------------------------

void Dataset::disableControls()
{
    if (d->disabled++ == 0)
        d->stateAtDisable = d->st;
}

void Dataset::enableControls()
{
    if (d->disabled == 0 || --d->disabled > 0)
        return;
    const bool reset = d->pendReset;
    const bool current = d->pendCurrent || reset;
    d->pendReset = d->pendCurrent = false;
    if (reset)
        emit contentReset();
    if (d->st != d->stateAtDisable)
        emit stateChanged(d->st);
    if (current)
        emit currentChanged(currentPosition());
}

bool Dataset::controlsDisabled() const
{
    return d->disabled > 0;
}

// =================================================================================
// DataSource
// =================================================================================

DataSource::DataSource(const QString &name, Dataset *dataset, QObject *parent)
    : QObject(parent), m_dataset(dataset)
{
    setObjectName(name);
}

void DataSource::setDataset(Dataset *dataset)
{
    if (m_dataset.data() == dataset)
        return;
    m_dataset = dataset;
    emit datasetChanged();
}

DatasetState DataSource::state() const
{
    return m_dataset ? m_dataset->state() : DatasetState::Inactive;
}

} // namespace platform
