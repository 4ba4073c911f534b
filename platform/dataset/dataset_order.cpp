// Order of the table engine: sort keys, named and temporary indexes, the groups of a
// master link, the filter view, and the caches that check unique indexes.
#include "platform/dataset/dataset_p.h"
#include "platform/dataset/collation.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace platform {

// =================================================================================
// Sort keys
// =================================================================================

int Dataset::Impl::cmpRows(int a, int b, const KeySpec &ks) const
{
    // Parts are compared in key order and the first one that differs decides; a descending part
    // flips the sign. It returns 0 only when every part compares equal.
    for (const KeyPart &p : ks) {
        const int c = values::compare(cellOf(a, p.field), cellOf(b, p.field), p.ci);
        if (c)
            return p.desc ? -c : c;
    }
    return 0;
}

// Equal keys are settled by slot number, so two distinct slots never compare equal. For example,
// slots 3 and 7 with the same key give 3 first. This total order is what lets a binary search land
// exactly on a given slot.
int Dataset::Impl::cmpSlots(int a, int b, const KeySpec &ks) const
{
    if (a == b)
        return 0;
    if (!ks.empty()) {
        const int c = cmpRows(a, b, ks);
        if (c)
            return c;
    }
    return a < b ? -1 : 1;
}

size_t Dataset::Impl::lowerBound(std::span<const int> v, int slot, const KeySpec &ks) const
{
    // Returns the first position whose slot does not come before `slot`. That is the slot's own
    // place when it is present, or the place to insert it. `v` must already be sorted by cmpSlots
    // under `ks`.
    return size_t(std::lower_bound(v.begin(), v.end(), slot, [&](int x, int s) { return cmpSlots(x, s, ks) < 0; })
                  - v.begin());
}

// The binary search finds the slot only while its cells still order it where `v` has it. `scan`
// adds a linear search for a slot whose cells changed after `v` was sorted. The result is -1 when
// the slot is absent.
int Dataset::Impl::indexIn(std::span<const int> v, int slot, const KeySpec &ks, bool scan) const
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

namespace {

// Byte strings kept in one buffer and sorted in memcmp order, a string before a longer one
// it begins, equal ones by their number. The first eight bytes of each are kept beside it
// to settle most comparisons.
class KeySorter {
public:
    // Callers append key bytes here directly and then call add; keys must lie back to back in the
    // order they are added.
    std::vector<unsigned char> bytes;

    KeySorter(size_t count, size_t bytesEach)
    {
        bytes.reserve(count * bytesEach);
        m_items.reserve(count);
    }

    // The bytes added since the previous key are the key of id.
    void add(int id)
    {
        // The new key starts where the last added key ended, or at 0 for the first one.
        const size_t off = m_items.empty() ? 0 : m_items.back().off + m_items.back().len;
        add(id, off, bytes.size() - off);
    }
    // The len bytes at off are the key of id.
    void add(int id, size_t off, size_t len)
    {
        // The first eight bytes are read big-endian, so comparing heads as unsigned integers
        // agrees with memcmp on those bytes. A shorter key is padded with zeros, so "ab" and
        // "ab\0" share a head and are told apart later by length.
        quint64 head = 0;
        if (len >= 8) {
            head = qFromBigEndian<quint64>(bytes.data() + off);
        } else {
            for (size_t i = 0; i < 8; ++i)
                head = (head << 8) | (i < len ? bytes[off + i] : 0);
        }
        // Offsets and lengths are held in 32 bits beside the head and the id.
        m_items.push_back({head, quint32(off), quint32(len), id});
    }

    void sort()
    {
        const unsigned char *base = bytes.data();
        // Keys are ordered by head, then by memcmp over the common length, then the shorter first,
        // then by id. Because ids are distinct, no two items compare equal.
        const auto before = [base](const Item &a, const Item &b) {
            if (a.head != b.head)
                return a.head < b.head;
            const int c = std::memcmp(base + a.off, base + b.off, std::min(a.len, b.len));
            if (c)
                return c < 0;
            if (a.len != b.len)
                return a.len < b.len;
            return a.id < b.id;
        };
        // Keys often come in order already, or in the reverse of it (details by their
        // link, the journal by number, in file order).
        const auto after = [&before](const Item &a, const Item &b) { return before(b, a); };
        // If no neighbouring pair stands in the wrong order, the items are ascending already and
        // are left as they are.
        if (std::adjacent_find(m_items.begin(), m_items.end(), after) == m_items.end())
            return;
        // If every neighbouring pair stands strictly reversed, a reverse makes them ascending
        // without a sort. Equal keys are included in this, since ids order them too.
        if (std::adjacent_find(m_items.begin(), m_items.end(), std::not_fn(after)) == m_items.end())
            std::reverse(m_items.begin(), m_items.end());
        else
            std::sort(m_items.begin(), m_items.end(), before);
    }

    size_t size() const { return m_items.size(); }
    int id(size_t i) const { return m_items[i].id; }
    // The key at i equals the one before it.
    bool sameAsPrevious(size_t i) const
    {
        const Item &a = m_items[i - 1];
        const Item &b = m_items[i];
        return a.head == b.head && a.len == b.len && std::memcmp(&bytes[a.off], &bytes[b.off], a.len) == 0;
    }

private:
    struct Item {
        quint64 head;
        quint32 off;
        quint32 len;
        int id;
    };
    std::vector<Item> m_items;
};

} // namespace

// Writes one key part of a row as bytes whose memcmp order follows the part's order, so KeySorter
// can sort whole rows by their bytes.
class Dataset::Impl::KeyWriter {
public:
    // Only a field below storedCount has a column; other fields go through cellOf and the general
    // key writer.
    KeyWriter(const Impl &d, const KeyPart &p)
        : m_d(d), m_part(p), m_column(p.field < d.storedCount() ? &d.store.column(p.field) : nullptr)
    {
        if (m_column && (m_column->def.type == FieldType::String || m_column->def.type == FieldType::Memo))
            rankTexts();
    }

    // A stored cell is written into a local buffer of kMaxFixedKey bytes, and only the bytes put
    // used are copied to `out`.
    void append(std::vector<unsigned char> &out, int slot) const
    {
        if (!m_column)
            return values::appendSortKey(out, m_d.cellOf(slot, m_part.field), m_part.ci, m_part.desc);
        unsigned char key[values::kMaxFixedKey];
        out.insert(out.end(), key, put(key, slot));
    }

    // The key of a stored column's cell written at p (room for kMaxFixedKey bytes); the end.
    bool stored() const { return m_column != nullptr; }
    unsigned char *put(unsigned char *p, int slot) const
    {
        const bool desc = m_part.desc;
        const TableColumns::Column &c = *m_column;
        // A null cell gets the null key, whatever the column's type.
        if (c.isNull(slot))
            return values::putNullKey(p, desc);
        const size_t s = size_t(slot);
        switch (c.def.type) {
        case FieldType::Integer:
        case FieldType::Boolean:
            // Boolean cells are held in `ints` and are keyed as numbers, like Integer cells.
            return values::putNumberKey(p, c.ints[s], desc);
        case FieldType::Float:
            return values::putNumberKey(p, c.reals[s], desc);
        case FieldType::Date:
            return values::putMomentKey(p, values::momentOf(c.dates[s]), desc);
        case FieldType::DateTime:
            return values::putMomentKey(p, values::momentOf(c.times[s]), desc);
        case FieldType::String:
        case FieldType::Memo:
            // The cell's value in `ints` indexes the column's texts, so the text's rank stands in
            // for the whole text.
            return values::putTextRankKey(p, m_rank[size_t(c.ints[s])], desc);
        }
        // Reached only by a type none of the cases name; such a cell is keyed like a null.
        return values::putNullKey(p, desc);
    }

private:
    // The rank of each of the column's texts in the order of their sort keys, equal texts
    // (as the collation sees them) ranked the same: a row's key is then short, and most
    // comparisons end in the first bytes.
    void rankTexts()
    {
        // Each text's full sort key is made once per column here rather than once per row.
        // Thirty-two bytes per text is only a reservation estimate.
        const std::vector<QString> &texts = m_column->texts;
        KeySorter keys(texts.size(), 32);
        for (size_t t = 0; t < texts.size(); ++t) {
            appendTextSortKey(keys.bytes, texts[t], m_part.ci);
            keys.add(int(t));
        }
        keys.sort();
        m_rank.resize(texts.size());
        quint32 rank = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            // The rank grows only where a key differs from the one before. For example, sorted
            // keys a, b, b give ranks 0, 1, 1.
            if (i > 0 && !keys.sameAsPrevious(i))
                ++rank;
            m_rank[size_t(keys.id(i))] = rank;
        }
    }

    const Impl &m_d;
    KeyPart m_part;
    const TableColumns::Column *m_column; // none for a lookup field
    std::vector<quint32> m_rank;          // per text of a String or Memo column
};

// True when the live slots, in slot order, already satisfy the key, so no sort is needed. It is
// only checked when every part is a stored Integer or Boolean column, and returns false otherwise.
bool Dataset::Impl::inOrderAlready(const KeySpec &ks) const
{
    std::vector<std::pair<const TableColumns::Column *, bool>> parts;
    for (const KeyPart &p : ks) {
        if (p.field >= storedCount())
            return false;
        const TableColumns::Column &c = store.column(p.field);
        if (c.def.type != FieldType::Integer && c.def.type != FieldType::Boolean)
            return false;
        parts.emplace_back(&c, p.desc);
    }
    // As the keys order them: null first, then by value; all of it reversed when descending.
    const auto before = [&](int a, int b) {
        for (const auto &[c, desc] : parts) {
            const bool na = c->isNull(a), nb = c->isNull(b);
            int r = 0;
            if (na || nb) {
                // Gives -1 when only `a` is null, which puts nulls first.
                r = int(nb) - int(na);
            } else {
                const qint32 x = c->ints[size_t(a)], y = c->ints[size_t(b)];
                r = x < y ? -1 : (x > y ? 1 : 0);
            }
            if (r)
                return desc ? r > 0 : r < 0;
        }
        return false;
    };
    int previous = -1;
    // Equal keys are allowed in slot order, since slot number breaks ties in cmpSlots too. Any
    // live slot that comes strictly before its live predecessor ends the check.
    for (int s = 0; s < store.slotCount(); ++s) {
        if (store.removed(s))
            continue;
        if (previous >= 0 && before(s, previous))
            return false;
        previous = s;
    }
    return true;
}

// Returns every live slot, ordered by `ks`, with equal keys by slot number. With an empty key the
// result is plain slot order.
std::vector<int> Dataset::Impl::sortedSlots(const KeySpec &ks) const
{
    std::vector<int> out;
    out.reserve(size_t(store.rowCount()));
    // Rows often stand in the order already (details by their link, the journal by number,
    // as they were written): the neighbours are compared before any key is made.
    if (ks.empty() || inOrderAlready(ks)) {
        for (int s = 0; s < store.slotCount(); ++s)
            if (!store.removed(s))
                out.push_back(s);
        return out;
    }
    std::vector<KeyWriter> writers;
    writers.reserve(ks.size());
    for (const KeyPart &p : ks)
        writers.emplace_back(*this, p);
    // When every part is a stored column, each row's key has a known most length, so keys are
    // written in place rather than appended.
    const bool allStored = std::all_of(writers.begin(), writers.end(), [](const KeyWriter &w) { return w.stored(); });
    // The per-key byte count is only a reservation estimate; in the stored case the buffer is
    // resized below anyway.
    KeySorter keys(size_t(store.rowCount()), allStored ? 0 : 12 * ks.size());
    if (allStored) {
        // Keys of a known most length, written in place.
        const size_t most = values::kMaxFixedKey * writers.size();
        keys.bytes.resize(size_t(store.rowCount()) * most);
        size_t used = 0;
        for (int s = 0; s < store.slotCount(); ++s) {
            if (store.removed(s))
                continue;
            unsigned char *const begin = keys.bytes.data() + used;
            unsigned char *end = begin;
            for (const KeyWriter &w : writers)
                end = w.put(end, s);
            keys.add(s, used, size_t(end - begin));
            used += size_t(end - begin);
        }
        keys.bytes.resize(used);
    } else {
        // Keys of unstored fields vary in length; the row's parts are appended one after another,
        // and add(s) takes everything appended since the previous key.
        for (int s = 0; s < store.slotCount(); ++s) {
            if (store.removed(s))
                continue;
            for (const KeyWriter &w : writers)
                w.append(keys.bytes, s);
            keys.add(s);
        }
    }
    keys.sort();
    for (size_t i = 0; i < keys.size(); ++i)
        out.push_back(keys.id(i));
    return out;
}

// =================================================================================
// Index definitions and the order in force
// =================================================================================

Dataset::Impl::KeySpec Dataset::Impl::specFor(const QString &fieldsText, const QString &descText, bool allDesc,
                                              bool ci) const
{
    // Each listed field becomes one ascending part. It turns descending when allDesc is set or
    // when its name appears in descText, matched case-insensitively. Every part shares `ci`.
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

Dataset::Impl::KeySpec Dataset::Impl::specFor(const IndexDef &def) const
{
    return specFor(def.fields, def.descFields, def.descending, def.caseInsensitive);
}

// Gives false when building the key raises DatasetError or when the key comes out empty. On a
// throw `*out` is left as it was.
bool Dataset::Impl::trySpec(const IndexDef &def, KeySpec *out) const
{
    try {
        *out = specFor(def);
        return !out->empty();
    } catch (const DatasetError &) {
        return false;
    }
}

int Dataset::Impl::defPos(const QString &name) const
{
    // Names match case-insensitively, and the first match wins.
    for (qsizetype i = 0; i < idxDefs.size(); ++i)
        if (idxDefs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool Dataset::Impl::isSelected(const QString &name) const
{
    // An empty selected name matches nothing; the name asked for is trimmed first.
    return !idxName.isEmpty() && idxName.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// Rebuilds `spec` from the selected index name, or else from the field names. A selection that no
// longer yields a key is dropped, leaving `spec` empty, so rows stand in slot order.
void Dataset::Impl::resolveOrderSpec()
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

void Dataset::Impl::setOrder(const QString &indexName, const QString &fieldNames, const KeySpec &ks)
{
    // Nothing happens, not even endEdit, when the name, the field names and the key are all
    // unchanged.
    if (indexName == idxName && fieldNames == idxFieldNames && ks == spec)
        return;
    // A pending edit is finished under the old order, before the order changes.
    if (active)
        endEdit();
    idxName = indexName;
    idxFieldNames = fieldNames;
    spec = ks;
    if (active)
        relayout();
}

// =================================================================================
// Unique indexes
// =================================================================================

Dataset::Impl::UniqueCache &Dataset::Impl::uniqueCache(const IndexDef &def, const KeySpec &ks)
{
    // Caches are matched on both the name (case-insensitively) and the key, so a changed
    // definition gets a new cache. The members are sorted once, on first use.
    for (UniqueCache &c : uniques)
        if (c.name.compare(def.name, Qt::CaseInsensitive) == 0 && c.spec == ks)
            return c;
    uniques.push_back({def.name, ks, sortedSlots(ks)});
    return uniques.back();
}

void Dataset::Impl::uniqueRemove(int slot)
{
    for (UniqueCache &c : uniques) {
        // `scan` lets a slot be found even when its cells no longer match its place in the
        // members.
        const int i = indexIn(c.members, slot, c.spec, true);
        if (i >= 0)
            c.members.erase(c.members.begin() + i);
    }
    for (KeptOrder &k : keptOrders) {
        const int i = indexIn(k.members, slot, k.spec, true);
        if (i >= 0)
            k.members.erase(k.members.begin() + i);
    }
}

// Each insertion goes at lowerBound's place, which keeps every vector sorted by its key as long as
// the slot's cells are the ones it will be kept under.
void Dataset::Impl::uniqueAdd(int slot)
{
    for (UniqueCache &c : uniques)
        c.members.insert(c.members.begin() + qsizetype(lowerBound(c.members, slot, c.spec)), slot);
    for (KeptOrder &k : keptOrders)
        k.members.insert(k.members.begin() + qsizetype(lowerBound(k.members, slot, k.spec)), slot);
}

// `left` is the full key that ordered `order` until now. The order is sorted afresh when the key
// is unchanged, when `order` was not following a key, or when the old key uses a lookup field.
void Dataset::Impl::takeOrder(const KeySpec &left)
{
    if (left == full || !orderFollows || usesLookup(left)) {
        order = sortedSlots(full);
        orderFollows = true;
        return;
    }
    // Otherwise the old order is kept under `left` for a later switch back, and an order already
    // kept under the new key is reused instead of sorting. Kept orders stay current through
    // uniqueAdd and uniqueRemove.
    std::vector<int> taken;
    bool found = false;
    for (auto it = keptOrders.begin(); it != keptOrders.end(); ++it) {
        if (it->spec == full) {
            taken = std::move(it->members);
            keptOrders.erase(it);
            found = true;
            break;
        }
    }
    // The oldest kept order is dropped so that at most kKeptOrders remain after the push.
    if (keptOrders.size() >= kKeptOrders)
        keptOrders.erase(keptOrders.begin());
    keptOrders.push_back({left, std::move(order)});
    order = found ? std::move(taken) : sortedSlots(full);
    orderFollows = true;
}

void Dataset::Impl::checkUnique()
{
    for (const IndexDef &def : idxDefs) {
        if (!def.unique)
            continue;
        KeySpec ks;
        if (!trySpec(def, &ks))
            continue;
        // While editing, an index whose key the edit leaves as it was cannot be violated by the
        // edit, so it is skipped.
        if (st == DatasetState::Edit && cmpRows(EditRow, editBuf.slot, ks) == 0)
            continue; // key unchanged
        const UniqueCache &c = uniqueCache(def, ks);
        // The members are sorted by key and then by slot, so this finds the first member whose key
        // is not below the edited values (EditRow). The loop then walks the run with an equal key.
        auto it = std::lower_bound(c.members.begin(), c.members.end(), 0,
                                   [&](int x, int) { return cmpRows(x, EditRow, ks) < 0; });
        for (; it != c.members.end() && cmpRows(*it, EditRow, ks) == 0; ++it) {
            // The edited row's own slot is not a duplicate of itself.
            if (*it == editBuf.slot)
                continue;
            QStringList shown;
            // Builds the message from the key's values as they are shown, joined with ';'.
            for (const KeyPart &p : ks)
                shown << values::displayText(cellOf(EditRow, p.field), fields[size_t(p.field)]->dataType());
            raise(DatasetError::KeyViolation,
                  QStringLiteral("Нарушение уникальности ключа: индекс «%1» набора данных%2 уже содержит "
                                 "значение «%3»")
                      .arg(def.name, label(), shown.join(QLatin1Char(';'))));
        }
    }
}

// =================================================================================
// Groups of a master link and the visible rows
// =================================================================================

void Dataset::Impl::updateFull()
{
    // The link fields lead the key, ascending and without case folding. The order therefore keeps
    // each group of the master link together, with the chosen index ordering rows inside it.
    full.clear();
    for (int f : detailIdx)
        full.push_back({f, false, false});
    full.insert(full.end(), spec.begin(), spec.end());
}

int Dataset::Impl::cmpLink(int slot, const std::vector<QVariant> &vals) const
{
    // Compares in link-field order; `vals` must hold one value per link field.
    for (size_t i = 0; i < detailIdx.size(); ++i) {
        const int c = cmpCell(slot, detailIdx[i], vals[i]);
        if (c)
            return c;
    }
    return 0;
}

int Dataset::Impl::cmpCell(int slot, int f, const QVariant &v) const
{
    // Fast paths handle a stored non-null Integer cell against an Int value, and a String or Memo
    // cell against a QString. Everything else goes through values::compare.
    if (slot >= 0 && f < storedCount() && !store.isNull(slot, f)) {
        const TableColumns::Column &c = store.column(f);
        if (c.def.type == FieldType::Integer && v.typeId() == QMetaType::Int) {
            const int x = c.ints[size_t(slot)];
            const int y = *static_cast<const int *>(v.constData());
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if ((c.def.type == FieldType::String || c.def.type == FieldType::Memo) && v.typeId() == QMetaType::QString)
            return compareText(c.text(slot), values::textOf(v), false);
    }
    return values::compare(cellOf(slot, f), v, false);
}

bool Dataset::Impl::inCurrentGroup(int slot) const
{
    // Without a master link every row belongs to the one group.
    if (!linkSet)
        return true;
    return hasGroup && cmpLink(slot, masterVals) == 0;
}

int Dataset::Impl::addSlot(int slot)
{
    // The order changes, so the stamp moves on, which also invalidates the group index.
    const size_t at = lowerBound(order, slot, full);
    order.insert(order.begin() + qsizetype(at), slot);
    ++orderStamp;
    if (!hasGroup)
        return -1;
    if (!inCurrentGroup(slot)) {
        // A row whose link sorts before the group's values lands in front of the group, so both
        // ends move right by one.
        if (cmpLink(slot, masterVals) < 0) {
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
    // The filter view stays sorted by the same key as `order`, so the same search places the row.
    const size_t fat = lowerBound(fview, slot, full);
    fview.insert(fview.begin() + qsizetype(fat), slot);
    return int(fat);
}

int Dataset::Impl::removeSlot(int slot)
{
    const int at = indexIn(order, slot, full, true);
    if (at < 0)
        return -1;
    order.erase(order.begin() + at);
    ++orderStamp;
    if (!hasGroup)
        return -1;
    // A row removed in front of the group moves both ends left by one.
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
    // A fast search comes first. Only when it misses and the row passes the filter is the view
    // scanned. A row that fails the filter is taken to be absent from the view.
    int fat = indexIn(fview, slot, full, false);
    if (fat < 0 && passes(slot))
        fat = indexIn(fview, slot, full, true);
    if (fat >= 0)
        fview.erase(fview.begin() + fat);
    return fat;
}

// Gives the position the row would take among the visible rows, without changing anything, or -1
// when it would not be visible.
int Dataset::Impl::wouldBeIndex(int slot) const
{
    if (!inCurrentGroup(slot))
        return -1;
    if (!useFilter)
        return int(lowerBound(order, slot, full)) - grpLo;
    if (!passes(slot))
        return -1;
    return int(lowerBound(fview, slot, full));
}

void Dataset::Impl::rebuildFilterView()
{
    // When the compiled filter accepts every row, no view is kept and the group's slice of `order`
    // is shown as it is.
    useFilter = filtered && prog && !prog->acceptsAll();
    fview.clear();
    if (!useFilter)
        return;
    // Only the current group's slots are tested, and their order is kept.
    for (int i = grpLo; i < grpHi; ++i)
        if (passes(order[size_t(i)]))
            fview.push_back(order[size_t(i)]);
}

namespace {

// The first index of `v` where `pred`, true on a prefix of `v`, turns false: found by steps
// growing outward from `hint`, so that a place near the hint costs a few tests.
template <class Pred>
size_t partitionNear(std::span<const int> v, size_t hint, Pred pred)
{
    const size_t n = v.size();
    hint = std::min(hint, n);
    size_t lo = 0;
    size_t hi = n;
    size_t step = 1;
    // In this branch the point lies after the hint. The search gallops forward, probing hint+1,
    // hint+3, hint+7 and so on, until a probe fails. For example, with the point at 45 and the
    // hint at 40, the probes at 41 and 43 pass and the one at 47 fails, leaving [44,47) for
    // partition_point.
    if (hint < n && pred(v[hint])) { // beyond the hint
        lo = hint + 1;
        for (;;) {
            const size_t probe = lo + step - 1;
            if (probe >= n) {
                hi = n;
                break;
            }
            if (!pred(v[probe])) {
                hi = probe;
                break;
            }
            lo = probe + 1;
            step *= 2;
        }
    } else { // at the hint or before it
        // Here the point is at the hint or before it. The search gallops backward by doubling
        // steps until a probe passes or the start is reached.
        hi = hint;
        for (;;) {
            if (hi < step) {
                lo = 0;
                break;
            }
            const size_t probe = hi - step;
            if (pred(v[probe])) {
                lo = probe + 1;
                break;
            }
            hi = probe;
            step *= 2;
        }
    }
    // The final binary search runs only over the bracket the gallop found.
    return size_t(std::partition_point(v.begin() + qsizetype(lo), v.begin() + qsizetype(hi), pred) - v.begin());
}

} // namespace

// A master walked in the order of the link finds the next group where the last one ended.
void Dataset::Impl::selectGroup()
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
        // cmpLink with what it asks of each link value's type asked once.
        struct LinkValue {
            int field;
            const TableColumns::Column *column; // a stored integer or text column matching the value
            const QVariant *value;
        };
        // Up to four link values are checked once here; with more than four, compare falls back to
        // cmpLink.
        std::array<LinkValue, 4> parts;
        const size_t count = detailIdx.size();
        for (size_t i = 0; i < count && i < parts.size(); ++i) {
            const int f = detailIdx[i];
            const QVariant &v = masterVals[i];
            const TableColumns::Column *c = f < storedCount() ? &store.column(f) : nullptr;
            // These are the same type pairs that take the fast paths in cmpCell.
            const bool typed = c
                && ((c->def.type == FieldType::Integer && v.typeId() == QMetaType::Int)
                    || ((c->def.type == FieldType::String || c->def.type == FieldType::Memo)
                        && v.typeId() == QMetaType::QString));
            parts[i] = {f, typed ? c : nullptr, &v};
        }
        const auto compare = [&](int slot) {
            if (count > parts.size())
                return cmpLink(slot, masterVals);
            for (size_t i = 0; i < count; ++i) {
                const LinkValue &p = parts[i];
                int c = 0;
                if (p.column && slot >= 0 && !p.column->isNull(slot)) {
                    if (p.column->def.type == FieldType::Integer) {
                        const int x = p.column->ints[size_t(slot)];
                        const int y = *static_cast<const int *>(p.value->constData());
                        c = x < y ? -1 : (x > y ? 1 : 0);
                    } else {
                        c = compareText(p.column->text(slot), values::textOf(*p.value), false);
                    }
                } else {
                    c = cmpCell(slot, p.field, *p.value);
                }
                if (c)
                    return c;
            }
            return 0;
        };
        size_t lo = 0;
        size_t hi = 0;
        // A single Integer link may be answered by the table by value. Otherwise two galloping
        // searches run: the first starts where the last group ended and finds the first slot not
        // below the master's values, and the second starts there and finds the first slot above
        // them.
        if (count != 1 || !parts[0].column || parts[0].column->def.type != FieldType::Integer
            || !indexedGroup(*parts[0].column, *static_cast<const int *>(parts[0].value->constData()), &lo, &hi)) {
            lo = partitionNear(order, size_t(std::max(grpHi, 0)), [&](int s) { return compare(s) < 0; });
            hi = partitionNear(order, lo, [&](int s) { return compare(s) <= 0; });
        }
        grpLo = int(lo);
        grpHi = int(hi);
    }
    rebuildFilterView();
}

bool Dataset::Impl::indexedGroup(const TableColumns::Column &link, int value, size_t *lo, size_t *hi)
{
    GroupIndex &gi = groupIndex;
    // The table holds only for the order stamp it was built at.
    if (gi.stamp != orderStamp) {
        if (gi.askedStamp != orderStamp) {
            gi.askedStamp = orderStamp;
            gi.asked = 0;
        }
        // A table is built only once more than kSearchesBeforeGroupIndex groups have been asked
        // for under the same order; the earlier ones are found by searching.
        if (++gi.asked <= kSearchesBeforeGroupIndex)
            return false; // the first groups of an order are searched for
        // The stamp is set before the span check, so a refused table is not tried again until the
        // order changes.
        gi.stamp = orderStamp;
        gi.ranges.clear();
        // order holds the link values together: nulls first, then each value's run.
        bool any = false;
        qint64 least = 0;
        qint64 most = 0;
        for (const int s : order) {
            if (link.isNull(s))
                continue;
            const qint64 v = link.ints[size_t(s)];
            least = any ? std::min(least, v) : v;
            most = any ? std::max(most, v) : v;
            any = true;
        }
        gi.base = least;
        // For example, 100 rows with values from 1 to 2000 span 1999, which is more than
        // 4*100+1024 = 1424, so no table is made.
        if (!any || most - least > 4 * qint64(order.size()) + 1024)
            return false; // no rows, or values too far apart for a table by value
        gi.ranges.assign(size_t(most - least + 1), {0, 0});
        for (size_t i = 0; i < order.size();) {
            const int s = order[i];
            size_t j = i + 1;
            if (!link.isNull(s)) {
                const int v = link.ints[size_t(s)];
                // A value's rows form one run because the single link field leads the key of
                // `order`.
                while (j < order.size() && !link.isNull(order[j]) && link.ints[size_t(order[j])] == v)
                    ++j;
                gi.ranges[size_t(v - gi.base)] = {int(i), int(j)};
            }
            i = j;
        }
    }
    if (gi.ranges.empty())
        return false;
    const qint64 at = qint64(value) - gi.base;
    if (at < 0 || at >= qint64(gi.ranges.size())) {
        // No row holds the value: an empty group where the sort would put it, after the
        // nulls when below every value, at the end when above.
        size_t place = order.size();
        // Values below the least one would sort right after the nulls, which stand first in
        // `order`.
        if (at < 0)
            for (place = 0; place < order.size() && link.isNull(order[place]);)
                ++place;
        *lo = *hi = place;
        return true;
    }
    const auto [from, to] = gi.ranges[size_t(at)];
    if (from == to)
        return false; // no row holds it: the search finds the place of the empty group
    *lo = size_t(from);
    *hi = size_t(to);
    return true;
}

void Dataset::Impl::rebuildOrder()
{
    // The previous full key must be captured before updateFull overwrites it, since takeOrder may
    // keep the old order under it.
    const KeySpec left = full;
    updateFull();
    takeOrder(left);
    ++orderStamp;
    // selectGroup also rebuilds the filter view for the new group.
    selectGroup();
}

void Dataset::Impl::relayout()
{
    const Spot before = spot();
    rebuildOrder();
    // While inserting, the insert position is clamped to the new view size and the cursor stays
    // there; otherwise the cursor goes back to the row it stood on.
    if (st == DatasetState::Insert) {
        editBuf.insPos = std::min(editBuf.insPos, viewSize());
        cur = editBuf.insPos;
    } else {
        placeCursorKeeping(before.slot);
    }
    sigReset();
    settle(before, ForceCurrent);
}

// Only the filter view changes here; `order` and the group are kept.
void Dataset::Impl::refilter()
{
    const Spot before = spot();
    rebuildFilterView();
    placeCursorKeeping(before.slot);
    sigReset();
    settle(before, ForceCurrent);
}

// =================================================================================
// Filter
// =================================================================================

FilterExpr::Resolver Dataset::Impl::resolver() const
{
    // Maps a field name to its index, type and name for the filter; an unknown name gives false.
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

void Dataset::Impl::recompileFilter()
{
    // With filtering off or a blank text, no program is kept, so rebuildFilterView shows every row
    // of the group.
    prog.reset();
    if (!filtered || filterText.trimmed().isEmpty())
        return;
    try {
        prog = FilterExpr::compile(filterText, resolver());
    } catch (const DatasetError &) {
        filtered = false; // the text no longer fits the fields
    }
}

void Dataset::Impl::applyFilter(const QString &text, bool on)
{
    // The text is compiled before any state changes, so a text that fails to compile throws and
    // leaves the filter, the edit and the view as they were.
    std::optional<FilterExpr> compiled;
    // Without fields nothing is compiled and the text is only stored; recompileFilter can compile
    // it later.
    if (on && !text.trimmed().isEmpty() && !fields.empty())
        compiled = FilterExpr::compile(text, resolver());
    if (active)
        endEdit();
    filterText = text;
    filtered = on;
    prog = std::move(compiled);
    if (active)
        refilter();
}

// =================================================================================
// Dataset: indexes and filter
// =================================================================================

void Dataset::addIndex(const IndexDef &def)
{
    IndexDef nd = def;
    nd.name = def.name.trimmed();
    // The name and its fields are checked, and the key is built when fields exist, all before
    // anything changes, so a failure leaves the definitions untouched.
    if (nd.name.isEmpty())
        d->raise(DatasetError::General, QStringLiteral("Не указано имя индекса"));
    if (Impl::splitFields(nd.fields).isEmpty())
        d->raise(DatasetError::General, QStringLiteral("Не указаны поля индекса «%1»").arg(nd.name));
    Impl::KeySpec ks;
    if (!d->fields.empty())
        ks = d->specFor(nd);
    const bool selected = d->isSelected(nd.name);
    if (selected && d->active)
        d->endEdit();
    const int p = d->defPos(nd.name);
    // A definition with the same name, case aside, is replaced in its own position.
    if (p >= 0)
        d->idxDefs[p] = nd;
    else
        d->idxDefs.append(nd);
    // The caches are keyed by name, so any of them could belong to the replaced definition; all
    // are dropped and rebuilt on demand.
    d->uniques.clear();
    if (selected) {
        // The selected name takes the new definition's spelling.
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
    // A missing name raises before anything changes.
    const int p = d->defPos(name.trimmed());
    if (p < 0)
        d->raise(DatasetError::General,
                 QStringLiteral("Индекс «%1» не найден в наборе данных%2").arg(name, d->label()));
    const bool selected = d->isSelected(name);
    if (selected && d->active)
        d->endEdit();
    d->idxDefs.removeAt(p);
    d->uniques.clear();
    // Deleting the selected index drops the index order, which leaves only the link fields, if
    // any, in the key.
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
    // Only the name is forgotten; `spec` and the row order stay as they are.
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

void Dataset::setIndexName(const QString &name)
{
    // An empty name clears the index order. The name stored is the definition's own spelling, and
    // the field names are cleared, so only one of the two selections holds at a time.
    const QString n = name.trimmed();
    Impl::KeySpec ks;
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
    // Field names give an ascending, case-sensitive key; a text naming no fields is stored as
    // empty.
    Impl::KeySpec ks;
    if (!d->fields.empty())
        ks = d->specFor(fields, QString(), false, false);
    const QString text = Impl::splitFields(fields).isEmpty() ? QString() : fields;
    d->setOrder(QString(), text, ks);
}

QString Dataset::indexFieldNames() const
{
    return d->idxFieldNames;
}

void Dataset::setFilter(const QString &text)
{
    // Applies only on a change of text, keeping the current on or off state.
    if (text != d->filterText)
        d->applyFilter(text, d->filtered);
}

QString Dataset::filter() const
{
    return d->filterText;
}

void Dataset::setFiltered(bool on)
{
    // Applies only on a change, recompiling the current text.
    if (on != d->filtered)
        d->applyFilter(d->filterText, on);
}

bool Dataset::filtered() const
{
    return d->filtered;
}

void Dataset::validateFilter(const QString &text) const
{
    // Only compiles the text so that errors throw; the result is discarded and the dataset is
    // unchanged.
    FilterExpr::compile(text, d->resolver());
}

} // namespace platform
