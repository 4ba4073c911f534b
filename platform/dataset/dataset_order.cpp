// Order of the table engine: sort keys, named and temporary indexes, the groups of a
// master link, the filter view, and the caches that check unique indexes.
#include "dataset_p.h"

#include <algorithm>
#include <cstring>

namespace platform {

// =================================================================================
// Sort keys
// =================================================================================

int Dataset::Impl::cmpRows(const Row &a, const Row &b, const KeySpec &ks) const
{
    for (const KeyPart &p : ks) {
        const int c = values::compare(cellOf(a, p.field), cellOf(b, p.field), p.ci);
        if (c)
            return p.desc ? -c : c;
    }
    return 0;
}

int Dataset::Impl::cmpSlots(int a, int b, const KeySpec &ks) const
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

size_t Dataset::Impl::lowerBound(std::span<const int> v, int slot, const KeySpec &ks) const
{
    return size_t(std::lower_bound(v.begin(), v.end(), slot, [&](int x, int s) { return cmpSlots(x, s, ks) < 0; })
                  - v.begin());
}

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

std::vector<int> Dataset::Impl::sortedSlots(const KeySpec &ks) const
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

// =================================================================================
// Index definitions and the order in force
// =================================================================================

Dataset::Impl::KeySpec Dataset::Impl::specFor(const QString &fieldsText, const QString &descText, bool allDesc,
                                              bool ci) const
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

Dataset::Impl::KeySpec Dataset::Impl::specFor(const IndexDef &def) const
{
    return specFor(def.fields, def.descFields, def.descending, def.caseInsensitive);
}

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
    for (qsizetype i = 0; i < idxDefs.size(); ++i)
        if (idxDefs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool Dataset::Impl::isSelected(const QString &name) const
{
    return !idxName.isEmpty() && idxName.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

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

// =================================================================================
// Unique indexes
// =================================================================================

Dataset::Impl::UniqueCache &Dataset::Impl::uniqueCache(const IndexDef &def, const KeySpec &ks)
{
    for (UniqueCache &c : uniques)
        if (c.name.compare(def.name, Qt::CaseInsensitive) == 0 && c.spec == ks)
            return c;
    uniques.push_back({def.name, ks, sortedSlots(ks)});
    return uniques.back();
}

void Dataset::Impl::uniqueRemove(int slot)
{
    for (UniqueCache &c : uniques) {
        const int i = indexIn(c.members, slot, c.spec, true);
        if (i >= 0)
            c.members.erase(c.members.begin() + i);
    }
}

void Dataset::Impl::uniqueAdd(int slot)
{
    for (UniqueCache &c : uniques)
        c.members.insert(c.members.begin() + qsizetype(lowerBound(c.members, slot, c.spec)), slot);
}

void Dataset::Impl::checkUnique()
{
    const Row &buf = editBuf.row;
    for (const IndexDef &def : idxDefs) {
        if (!def.unique)
            continue;
        KeySpec ks;
        if (!trySpec(def, &ks))
            continue;
        if (st == DatasetState::Edit && cmpRows(buf, rows[size_t(editBuf.slot)], ks) == 0)
            continue; // key unchanged
        const UniqueCache &c = uniqueCache(def, ks);
        auto it = std::lower_bound(c.members.begin(), c.members.end(), 0,
                                   [&](int x, int) { return cmpRows(rows[size_t(x)], buf, ks) < 0; });
        for (; it != c.members.end() && cmpRows(rows[size_t(*it)], buf, ks) == 0; ++it) {
            if (*it == editBuf.slot)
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

// =================================================================================
// Groups of a master link and the visible rows
// =================================================================================

void Dataset::Impl::updateFull()
{
    full.clear();
    for (int f : detailIdx)
        full.push_back({f, false, false});
    full.insert(full.end(), spec.begin(), spec.end());
}

int Dataset::Impl::cmpLink(const Row &r, const std::vector<QVariant> &vals) const
{
    for (size_t i = 0; i < detailIdx.size(); ++i) {
        const int c = values::compare(r[size_t(detailIdx[i])], vals[i], false);
        if (c)
            return c;
    }
    return 0;
}

bool Dataset::Impl::inCurrentGroup(int slot) const
{
    if (!linkSet)
        return true;
    return hasGroup && cmpLink(rows[size_t(slot)], masterVals) == 0;
}

int Dataset::Impl::addSlot(int slot)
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

int Dataset::Impl::removeSlot(int slot)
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
    useFilter = filtered && prog && !prog->acceptsAll();
    fview.clear();
    if (!useFilter)
        return;
    for (int i = grpLo; i < grpHi; ++i)
        if (passes(order[size_t(i)]))
            fview.push_back(order[size_t(i)]);
}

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
        const auto lo = std::lower_bound(order.begin(), order.end(), 0,
                                         [&](int s, int) { return cmpLink(rows[size_t(s)], masterVals) < 0; });
        const auto hi = std::upper_bound(lo, order.end(), 0,
                                         [&](int, int s) { return cmpLink(rows[size_t(s)], masterVals) > 0; });
        grpLo = int(lo - order.begin());
        grpHi = int(hi - order.begin());
    }
    rebuildFilterView();
}

void Dataset::Impl::rebuildOrder()
{
    updateFull();
    order = sortedSlots(full);
    selectGroup();
}

void Dataset::Impl::relayout()
{
    const Spot before = spot();
    rebuildOrder();
    if (st == DatasetState::Insert) {
        editBuf.insPos = std::min(editBuf.insPos, viewSize());
        cur = editBuf.insPos;
    } else {
        placeCursorKeeping(before.slot);
    }
    sigReset();
    settle(before, ForceCurrent);
}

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
    std::optional<FilterExpr> compiled;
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

void Dataset::setIndexName(const QString &name)
{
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
    if (text != d->filterText)
        d->applyFilter(text, d->filtered);
}

QString Dataset::filter() const
{
    return d->filterText;
}

void Dataset::setFiltered(bool on)
{
    if (on != d->filtered)
        d->applyFilter(d->filterText, on);
}

bool Dataset::filtered() const
{
    return d->filtered;
}

void Dataset::validateFilter(const QString &text) const
{
    FilterExpr::compile(text, d->resolver());
}

} // namespace platform
