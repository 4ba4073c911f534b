// Links between tables: master-detail and lookup fields.
#include "platform/dataset/dataset_p.h"

#include <QScopedValueRollback>

namespace platform {

// =================================================================================
// Lookup fields
// =================================================================================

bool Dataset::Impl::resolveStored(const Impl &in, const QString &text, std::vector<int> *out) const
{
    // Maps a ';'-joined name list to stored field indexes of `in`; false when the list is empty or
    // any name is unknown or a lookup field.
    out->clear();
    for (const QString &name : splitFields(text)) {
        const int i = in.findFieldIndex(name);
        if (i < 0 || i >= in.storedCount())
            return false;
        out->push_back(i);
    }
    return !out->empty();
}

QVariant Dataset::Impl::keyOf(int slot, const std::vector<int> &idx) const
{
    // One key field gives its bare value, several a QVariantList, so keys from both tables take
    // the same shape.
    if (idx.size() == 1)
        return cellOf(slot, idx[0]);
    QVariantList list;
    list.reserve(qsizetype(idx.size()));
    for (int i : idx)
        list << cellOf(slot, i);
    return list;
}

bool Dataset::Impl::keyHasNull(int slot, const std::vector<int> &idx) const
{
    // A key with any null part never enters or matches a lookup cache.
    for (int i : idx)
        if (isNullAt(slot, i))
            return true;
    return false;
}

void Dataset::Impl::buildLookup(LookupCache &c, const Field &f, const Impl &src) const
{
    // Source and version are noted so lookupValue rebuilds after the source posts or deletes a
    // row, or after the field points at another table.
    c.built = true;
    c.source = &src;
    c.version = src.version;
    c.map.clear();
    std::vector<int> srcKeys;
    std::vector<int> result;
    if (!resolveStored(*this, f.keyFields, &c.keys) || !resolveStored(src, f.lookupKeyFields, &srcKeys)
        || !resolveStored(src, f.lookupResultField, &result) || srcKeys.size() != c.keys.size()
        || result.size() != 1) {
        // A wrongly set up field keeps an empty key list, so every value it reads is null.
        c.keys.clear();
        return;
    }
    // A list of values looks up its key field itself.
    const bool resultIsKey = srcKeys.size() == 1 && srcKeys[0] == result[0];
    c.map.reserve(size_t(src.store.rowCount()));
    for (int slot = 0; slot < src.store.slotCount(); ++slot) {
        if (src.store.removed(slot) || src.keyHasNull(slot, srcKeys))
            continue;
        // For duplicate keys, the first row in slot order is kept.
        const auto [it, added] = c.map.try_emplace(src.keyOf(slot, srcKeys)); // the first row of a key
        if (!added)
            continue;
        // A result that will not convert to this field's type leaves the key mapped to a null
        // value.
        try {
            it->second = values::convert(resultIsKey ? it->first : src.store.value(slot, result[0]), f.dataType(),
                                         f.size());
        } catch (const ConversionError &) {
        }
    }
}

const QVariant &Dataset::Impl::lookupValue(int f, int slot) const
{
    const Field &field = *fields[size_t(f)];
    const Dataset *src = field.lookupDataset.data();
    if (!src)
        return NullValue;
    const Impl &s = *src->d;
    // Lookup fields follow the stored ones, so lookup field f uses cache f - storedCount().
    LookupCache &c = lookups[size_t(f - storedCount())];
    if (!c.built || c.source != &s || c.version != s.version)
        buildLookup(c, field, s);
    if (c.keys.empty() || keyHasNull(slot, c.keys))
        return NullValue;
    const auto it = c.map.find(keyOf(slot, c.keys));
    return it == c.map.end() ? NullValue : it->second;
}

// Setting a lookup field looks for the first source row whose result field equals v and copies
// that row's lookup key values into this row's key fields. Example: a field showing a name from a
// table keyed by number; writing a name sets this row's key field to that row's number.
std::vector<int> Dataset::Impl::writeLookup(int f, const QVariant &v)
{
    const Field &field = *fields[size_t(f)];
    const Dataset *src = field.lookupDataset.data();
    std::vector<int> keys;
    std::vector<int> srcKeys;
    std::vector<int> result;
    if (!src || !resolveStored(*this, field.keyFields, &keys) || !resolveStored(*src->d, field.lookupKeyFields, &srcKeys)
        || !resolveStored(*src->d, field.lookupResultField, &result) || keys.size() != srcKeys.size())
        raise(DatasetError::General, QStringLiteral("Поле подстановки «%1» набора данных%2 настроено неверно")
                                         .arg(field.fieldName(), label()));
    const Impl &s = *src->d;
    int found = -1;
    // A null value or no matching row sets every key field to null.
    if (!isNull(v)) {
        for (int slot = 0; slot < s.store.slotCount() && found < 0; ++slot)
            if (!s.store.removed(slot) && values::keysEqual(s.store.value(slot, result[0]), v))
                found = slot;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        QVariant value;
        if (found >= 0) {
            try {
                // A key value that will not convert to this row's field type is written as null.
                value = values::convert(s.store.value(found, srcKeys[k]), defs[keys[k]].type, defs[keys[k]].size);
            } catch (const ConversionError &) {
            }
        }
        editBuf.row[size_t(keys[k])] = value;
    }
    return keys;
}

bool Dataset::Impl::usesLookup(const KeySpec &ks) const
{
    for (const KeyPart &p : ks)
        if (p.field >= storedCount())
            return true;
    return false;
}

void Dataset::Impl::lookupSourceChanged()
{
    if (!active || refreshingLookups)
        return;
    uniques.clear();
    // Only an order, or an active filter, that reads lookup fields can change with the source
    // table; otherwise nothing is laid out again.
    bool dependent = usesLookup(spec);
    if (useFilter && prog)
        for (int f : prog->fields())
            dependent = dependent || f >= storedCount();
    if (!dependent)
        return;
    // relayout emits signals that can lead back here through another table's lookup fields; the
    // flag stops that recursion and is reset on leaving.
    const QScopedValueRollback<bool> refreshing(refreshingLookups, true);
    relayout();
}

// =================================================================================
// Master-detail
// =================================================================================

void Dataset::Impl::registerWithMaster()
{
    Dataset *m = master ? master->dataset() : nullptr;
    if (m == linkedTo.data())
        return;
    // The old master loses this table first, so it sits in at most one master's detail list.
    unregister();
    if (m) {
        if (!m->d->details.contains(q))
            m->d->details.append(q);
        linkedTo = m;
    }
}

void Dataset::Impl::unregister()
{
    if (linkedTo)
        linkedTo->d->details.removeAll(q);
    linkedTo = nullptr;
}

void Dataset::Impl::resolveLink()
{
    // linkOk is set only when every detail field is a stored field of this table.
    detailIdx.clear();
    linkOk = false;
    if (!linkSet)
        return;
    linkOk = resolveStored(*this, detailFieldsText, &detailIdx);
    if (!linkOk)
        detailIdx.clear();
}

bool Dataset::Impl::masterRowValues(std::vector<QVariant> *vals) const
{
    const Dataset *m = master ? master->dataset() : nullptr;
    // False when the master is missing, being destroyed, closed or without a current row, when the
    // field counts differ, or when a master field name is unknown.
    if (!m || m->d->dying || !m->d->active)
        return false;
    const Impl &md = *m->d;
    const int r = md.currentRef();
    if (r == -1)
        return false;
    // Master field names are resolved again only when the master's field list changes;
    // setMasterSource sets the stamp to 0 to force it.
    if (masterIdxStamp != md.fieldsStamp) {
        masterIdx.clear();
        for (const QString &name : splitFields(masterFieldsText))
            masterIdx.push_back(md.findFieldIndex(name));
        masterIdxStamp = md.fieldsStamp;
    }
    if (masterIdx.size() != detailIdx.size() || masterIdx.empty())
        return false;
    vals->clear();
    for (const int i : masterIdx) {
        if (i < 0)
            return false;
        vals->push_back(md.cellOf(r, i));
    }
    return true;
}

bool Dataset::Impl::sameValues(const std::vector<QVariant> &a, const std::vector<QVariant> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (values::compare(a[i], b[i], false) != 0)
            return false;
    return true;
}

void Dataset::Impl::refreshMasterKey()
{
    std::vector<QVariant> vals;
    hasMasterRow = linkOk && masterRowValues(&vals);
    masterVals = hasMasterRow ? std::move(vals) : std::vector<QVariant>();
}

void Dataset::Impl::followMaster(bool force)
{
    stale = false;
    // A stale key noted by markStale forces the refresh even when the master is back on the values
    // shown.
    force = std::exchange(staleKey, false) || force;
    if (!linkSet || !active)
        return;
    std::vector<QVariant> &vals = linkScratch;
    const bool has = linkOk && masterRowValues(&vals);
    // When the master moves between two rows that both hold link value 7, the detail keeps its
    // rows and cursor.
    if (!force && has == hasMasterRow && (!has || sameValues(vals, masterVals)))
        return;
    // A pending detail row is posted or abandoned before its rows change; an error here leaves the
    // rows as they were.
    endEdit();
    const Spot before = spot();
    hasMasterRow = has;
    if (has)
        std::swap(masterVals, vals);
    else
        masterVals.clear();
    selectGroup();
    cursorToFirst();
    sigReset();
    settle(before, ForceCurrent);
}

void Dataset::Impl::syncDetails()
{
    if (details.isEmpty())
        return;
    if (walkDepth > 0) { // followed when used
        for (const QPointer<Dataset> &det : std::as_const(details))
            if (det)
                det->d->markStale();
        return;
    }
    // A copy is walked, so the loop is not disturbed if the list changes while details follow.
    const QList<QPointer<Dataset>> list = details;
    for (const QPointer<Dataset> &det : list)
        if (det)
            det->d->followMaster();
}

void Dataset::Impl::markStale()
{
    stale = true;
    // Once the key is known to be stale, or with no link to compare, only the flag is set.
    if (staleKey || !linkSet || !active)
        return;
    // As a detail following at once would: a master row of other link values puts it back
    // on its first row, even when the master comes back to the values it shows.
    std::vector<QVariant> &vals = linkScratch;
    const bool has = linkOk && masterRowValues(&vals);
    staleKey = !(has == hasMasterRow && (!has || sameValues(vals, masterVals)));
}

bool Dataset::Impl::staleAbove() const
{
    const Impl *d = this;
    // Walks up at most 8 masters; a longer chain, or a loop, counts as stale.
    for (int depth = 0; depth < 8; ++depth) {
        const Dataset *m = d->master ? d->master->dataset() : nullptr;
        if (!m)
            return false;
        d = m->d.get();
        if (d->stale)
            return true;
    }
    return true;
}

void Dataset::Impl::catchUpNow()
{
    if (catchingUp) // a link that comes back to this table
        return;
    // The guard is restored on leaving, also when followMaster throws.
    const QScopedValueRollback<bool> guard(catchingUp, true);
    if (Dataset *m = master ? master->dataset() : nullptr)
        m->d->catchUp(); // may leave this one behind too
    if (stale)
        followMaster();
}

void Dataset::Impl::fillFromMaster(Row &r) const
{
    // Without a resolved link or a master row, the detail fields stay null.
    if (!linkOk)
        return;
    std::vector<QVariant> each;
    if (!masterRowValues(&each))
        return;
    for (size_t i = 0; i < detailIdx.size(); ++i) {
        const FieldDef &def = defs[detailIdx[i]];
        try {
            // A master value that will not convert to the detail field's type leaves that field
            // null.
            r[size_t(detailIdx[i])] = values::convert(each[i], def.type, def.size);
        } catch (const ConversionError &) {
        }
    }
}

// =================================================================================
// Dataset: lookup fields and master-detail
// =================================================================================

void Dataset::addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                             Dataset *lookupDataset, const QString &lookupKeyFields,
                             const QString &lookupResultField)
{
    // Names are unique across stored and lookup fields.
    if (d->findFieldIndex(name) >= 0)
        d->raise(DatasetError::General,
                 QStringLiteral("Поле «%1» уже есть в наборе данных%2").arg(name, d->label()));
    if (d->active)
        d->endEdit();
    // Only a String lookup field keeps its size.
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
        // Changes in the source table may call for a relayout here; the lookup values themselves
        // rebuild through the version check.
        const auto changed = [this] { d->lookupSourceChanged(); };
        connect(lookupDataset, &Dataset::contentReset, this, changed);
        connect(lookupDataset, &Dataset::afterPost, this, changed);
        connect(lookupDataset, &Dataset::afterDelete, this, changed);
    }
    if (d->active)
        d->sigReset();
}

void Dataset::setMasterSource(DataSource *master, const QString &masterFields, const QString &detailFields)
{
    if (master) {
        const QStringList mf = Impl::splitFields(masterFields);
        const QStringList df = Impl::splitFields(detailFields);
        // The link lists must be non-empty and of equal length.
        if (mf.isEmpty() || mf.size() != df.size())
            d->raise(DatasetError::General,
                     QStringLiteral("Поля связи «%1» и «%2» набора данных%3 не соответствуют друг другу")
                         .arg(masterFields, detailFields, d->label()));
        // With fields defined, each detail field must be a stored field of this table.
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
    // The previous master's connections go, so its signals no longer reach this table.
    QObject::disconnect(d->srcChanged);
    QObject::disconnect(d->srcDestroyed);
    const Dataset *newMaster = master ? master->dataset() : nullptr;
    if (newMaster != d->linkedTo.data())
        d->unregister();
    d->master = master;
    d->linkSet = master != nullptr;
    d->masterFieldsText = master ? masterFields : QString();
    d->masterIdxStamp = 0;
    d->detailFieldsText = master ? detailFields : QString();
    if (master) {
        // When the source points at another table, this one registers with it and follows its
        // current row.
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
    // A closed table only keeps the settings.
    if (!d->active)
        return;
    d->refreshMasterKey();
    const Impl::Spot before = d->spot();
    // The rows are chosen anew for the master's current values, and the cursor goes to the first.
    d->rebuildOrder();
    d->cursorToFirst();
    d->sigReset();
    d->settle(before, Impl::ForceCurrent);
}

void Dataset::beginWalk()
{
    // Only the outermost beginWalk on this table gathers members; nesting is counted.
    if (d->ownWalks++ > 0)
        return;
    // Masters before their details, each table once.
    QList<QPointer<Dataset>> members{this};
    // Breadth-first over the details: masters come before their details, and the contains check
    // keeps each table once, even where links join or loop.
    for (qsizetype i = 0; i < members.size(); ++i)
        for (const QPointer<Dataset> &det : std::as_const(members[i]->d->details))
            if (det && !members.contains(det))
                members.append(det);
    for (const QPointer<Dataset> &m : std::as_const(members)) {
        // A table may be in several walks; walkDepth counts them.
        ++m->d->walkDepth;
        m->disableControls();
    }
    // Kept so that endWalk undoes the same tables even if links change in the meantime.
    d->walkMembers = members;
}

void Dataset::endWalk()
{
    // An endWalk without a matching beginWalk is ignored.
    if (d->ownWalks == 0 || --d->ownWalks > 0)
        return;
    const QList<QPointer<Dataset>> members = std::exchange(d->walkMembers, {});
    // All depths drop first; then only tables in no walk sync their details, masters before
    // details, so each detail follows an up-to-date master.
    for (const QPointer<Dataset> &m : members)
        if (m)
            --m->d->walkDepth;
    for (const QPointer<Dataset> &m : members) {
        if (!m || m->d->walkDepth > 0)
            continue;
        try {
            m->d->syncDetails();
        } catch (const AppError &) {
            // a detail whose pending row cannot be posted keeps it
        }
    }
    // Each member gets one refresh from its enableControls.
    for (const QPointer<Dataset> &m : members)
        if (m)
            m->enableControls();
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

} // namespace platform
