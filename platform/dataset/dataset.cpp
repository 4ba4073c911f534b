// Fields, open/close/load/save, cursor and notifications of the table engine; the
// storage layout is described in dataset_p.h.
#include "platform/dataset/dataset_p.h"
#include "platform/dataset/tablefile.h"

#include <QSet>
#include <algorithm>

namespace platform {

namespace {

// Maps a field type to the QVariant type id a loaded cell must already have to skip conversion.
// String and Memo share QString.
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

} // namespace

// =================================================================================
// Dataset::Impl: shared helpers, errors, fields, storage, cursor, notifications
// =================================================================================

quint64 Dataset::Impl::nextVersion()
{
    // One counter for the whole process, shared by all datasets. It starts at 1, so 0 is never
    // issued.
    static quint64 counter = 0;
    return ++counter;
}

QStringList Dataset::Impl::splitFields(const QString &text)
{
    QStringList out;
    // Parts are trimmed and empty ones dropped: "a; ;b" gives ["a", "b"].
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

QString Dataset::Impl::label() const
{
    // The leading space lets messages read naturally both with and without an object name.
    return q->objectName().isEmpty() ? QString() : QLatin1Char(' ') + q->objectName();
}

void Dataset::Impl::raise(int code, const QString &message) const
{
    // Always throws. Callers such as requireField rely on it never returning.
    throw DatasetError(code, message);
}

void Dataset::Impl::requireActive() const
{
    if (!active)
        raise(DatasetError::Inactive, QStringLiteral("Набор данных%1 закрыт").arg(label()));
}

void Dataset::Impl::requireEditing() const
{
    if (!editing())
        raise(DatasetError::NotEditing,
              QStringLiteral("Набор данных%1 не находится в режиме редактирования").arg(label()));
}

void Dataset::Impl::rebuildFieldIndex()
{
    // Every rebuild gets a new stamp.
    fieldsStamp = nextVersion();
    fieldIndex.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString key = fields[i]->fieldName().toCaseFolded();
        // Names are keyed case-folded, so lookup ignores case. When folded names repeat, the first
        // field's index wins.
        if (!fieldIndex.contains(key))
            fieldIndex.insert(key, int(i));
    }
}

int Dataset::Impl::findFieldIndex(const QString &name) const
{
    const auto it = fieldIndex.constFind(name.toCaseFolded());
    return it == fieldIndex.constEnd() ? -1 : *it;
}

int Dataset::Impl::requireField(const QString &name) const
{
    const int i = findFieldIndex(name);
    if (i < 0)
        raise(DatasetError::FieldNotFound,
              QStringLiteral("Поле «%1» не найдено в наборе данных%2").arg(name, label()));
    return i;
}

std::vector<int> Dataset::Impl::resolveList(const QString &text) const
{
    std::vector<int> out;
    // Keeps the order and any repeats of the names, and throws FieldNotFound at the first unknown
    // name.
    for (const QString &name : splitFields(text))
        out.push_back(requireField(name));
    return out;
}

void Dataset::Impl::checkDefs(const QList<FieldDef> &list) const
{
    QSet<QString> seen;
    for (const FieldDef &def : list) {
        const QString key = def.name.toCaseFolded();
        // Duplicates are found case-insensitively, so "Name" and "NAME" conflict.
        if (seen.contains(key))
            raise(DatasetError::General,
                  QStringLiteral("Поле «%1» встречается в наборе данных%2 дважды").arg(def.name, label()));
        seen.insert(key);
    }
}

void Dataset::Impl::setStoredFields(const QList<FieldDef> &list)
{
    const int oldStored = storedCount();
    const int newStored = int(list.size());
    std::vector<std::unique_ptr<Field>> next;
    next.reserve(size_t(newStored) + fields.size() - size_t(oldStored));
    for (int i = 0; i < newStored; ++i) {
        // A stored Field at the same index with an unchanged definition is moved over, so pointers
        // to it stay valid. Any other stored field gets a new object.
        if (i < oldStored && defs[i] == list[i])
            next.push_back(std::move(fields[size_t(i)]));
        else
            next.push_back(std::make_unique<Field>(q, i, list[i], FieldKind::Data));
    }
    // Lookup fields follow the stored ones, so their index shifts by the change in the stored
    // count. For example, 3 stored fields become 2, and lookups at 3 and 4 move to 2 and 3.
    for (size_t j = size_t(oldStored); j < fields.size(); ++j) {
        std::unique_ptr<Field> &old = fields[j];
        const int index = newStored + int(j - size_t(oldStored));
        if (old->index() == index) {
            next.push_back(std::move(old));
            continue;
        }
        // The index is fixed when a Field is built, so a shifted lookup field is rebuilt and its
        // lookup settings are copied over.
        auto f = std::make_unique<Field>(q, index, old->def(), FieldKind::Lookup);
        f->keyFields = old->keyFields;
        f->lookupDataset = old->lookupDataset;
        f->lookupKeyFields = old->lookupKeyFields;
        f->lookupResultField = old->lookupResultField;
        next.push_back(std::move(f));
    }
    fields = std::move(next);
    defs = list;
    // The store is emptied with the new columns, and the lookup cache is resized to one entry per
    // lookup field.
    store = TableColumns(list);
    keptOrders.clear();
    orderFollows = false;
    rebuildFieldIndex();
    lookups.clear();
    lookups.resize(fields.size() - size_t(newStored));
}

void Dataset::Impl::resetStorage(TableColumns newRows)
{
    store = std::move(newRows);
    // Raising epoch makes every earlier bookmark fail in decode, which compares the bookmark's
    // high 32 bits with epoch.
    ++epoch;
    version = nextVersion();
    uniques.clear();
    keptOrders.clear();
    orderFollows = false;
}

void Dataset::Impl::resolveView()
{
    resolveOrderSpec();
    resolveLink();
    refreshMasterKey();
    recompileFilter();
    rebuildOrder();
}

void Dataset::Impl::load(TableColumns table)
{
    // The spot is taken before anything changes, so settle can tell whether the cursor moved.
    const Spot before = spot();
    const DatasetState wasState = st;
    // A pending edit is dropped, not posted.
    editBuf.clear();
    // setStoredFields replaces the store with empty columns, so it must come before resetStorage
    // installs the loaded rows. In the other order the rows would be lost.
    setStoredFields(table.fields());
    resetStorage(std::move(table));
    ++changes;
    active = true;
    st = DatasetState::Browse;
    resolveView();
    cursorToFirst();
    sigReset();
    // stateChanged is sent only when the state really changed. Reloading a set that is already in
    // Browse sends none.
    if (st != wasState)
        sigState();
    // The flags force currentChanged and afterScroll even when the position is unchanged.
    settle(before, ForceCurrent | ForceScroll);
}

bool Dataset::Impl::isNullAt(int slot, int f) const
{
    // Stored fields of real rows are read straight from the columns. The edit row (negative slot)
    // and lookup fields go through cellOf.
    if (f < storedCount() && slot >= 0)
        return store.isNull(slot, f);
    return isNull(cellOf(slot, f));
}

const QString *Dataset::Impl::textAt(int slot, int f) const
{
    if (f < storedCount() && slot >= 0)
        return store.text(slot, f);
    const QVariant &v = f < storedCount() ? editBuf.row[size_t(f)] : lookupValue(f, slot);
    // A value that is not a string gives nullptr.
    return v.typeId() == QMetaType::QString ? &values::textOf(v) : nullptr;
}

bool Dataset::Impl::numberAt(int slot, int f, double *out) const
{
    if (f < storedCount() && slot >= 0)
        return store.number(slot, f, out);
    const QVariant v = cellOf(slot, f);
    // On a value that is not a number it returns false and leaves *out untouched.
    if (values::kindOf(v) != values::Kind::Number)
        return false;
    *out = values::numberOf(v);
    return true;
}

bool Dataset::Impl::momentAt(int slot, int f, qint64 *out) const
{
    if (f < storedCount() && slot >= 0)
        return store.moment(slot, f, out);
    const QVariant v = cellOf(slot, f);
    if (values::kindOf(v) != values::Kind::Moment)
        return false;
    *out = values::momentOf(v);
    return true;
}

int Dataset::Impl::slotAt(int pos) const
{
    // While inserting, the pending row occupies insPos and reports slot -2, and later positions
    // shift down by one. With insPos 2, position 2 gives -2 and position 3 gives view()[2]. A
    // position out of range gives -1.
    if (st == DatasetState::Insert) {
        if (pos == editBuf.insPos)
            return -2;
        if (pos > editBuf.insPos)
            --pos;
    }
    const std::span<const int> v = view();
    return pos >= 0 && pos < int(v.size()) ? v[size_t(pos)] : -1;
}

int Dataset::Impl::visPos(int viewIndex) const
{
    // The inverse of slotAt: view indexes at or after the pending insert move up one.
    return st == DatasetState::Insert && viewIndex >= editBuf.insPos ? viewIndex + 1 : viewIndex;
}

int Dataset::Impl::currentRef() const
{
    if (editing())
        return EditRow;
    return curSlot();
}

QVariant Dataset::Impl::currentValue(int f) const
{
    // Invalid when the set is inactive, the field index is out of range or there is no current
    // row.
    if (!active || f < 0 || f >= int(fields.size()))
        return QVariant();
    const int r = currentRef();
    return r == -1 ? QVariant() : cellOf(r, f);
}

void Dataset::Impl::cursorToFirst()
{
    const int n = viewSize();
    // bof is set even on a non-empty view; eof only when the view is empty.
    cur = n ? 0 : -1;
    eof = n == 0;
    bof = true;
}

void Dataset::Impl::placeCursorKeeping(int keepSlot)
{
    const int n = viewSize();
    // When the kept slot is gone from the view, the cursor falls back to the first row. bof and
    // eof are both true only when the view is empty.
    int p = keepSlot >= 0 ? indexIn(view(), keepSlot, full, false) : -1;
    if (p < 0)
        p = n ? 0 : -1;
    cur = p;
    eof = n == 0;
    bof = n == 0;
}

void Dataset::Impl::settle(Spot before, int flags)
{
    const Spot now = spot();
    // The cursor counts as moved when the slot differs, or when it stays on the pending insert row
    // (-2) at another position.
    const bool moved = now.slot != before.slot || (now.slot == -2 && now.pos != before.pos);
    // currentChanged is sent when forced, moved or shifted, unless the gate holds it back.
    if (((flags & ForceCurrent) || moved || now.pos != before.pos) && !gate.holdCurrent())
        emit q->currentChanged(cur);
    // afterScroll follows a move unless NoScroll is given, or is sent whenever ForceScroll is
    // given.
    if (((moved && !(flags & NoScroll)) || (flags & ForceScroll)))
        emit q->afterScroll();
    syncDetails();
}

int Dataset::Impl::decode(Bookmark b) const
{
    // A bookmark holds epoch in its high 32 bits and the slot in its low 32. For example, epoch 3
    // and slot 5 give 0x0000000300000005. After a reset to epoch 4 it decodes to -1.
    if (b < 0 || quint32(quint64(b) >> 32) != epoch)
        return -1;
    const qint64 slot = b & 0xFFFFFFFF;
    // Removed slots and slots beyond the store also give -1.
    if (slot >= store.slotCount() || store.removed(int(slot)))
        return -1;
    return int(slot);
}

void Dataset::Impl::sigReset()
{
    // Reset and row signals are dropped while the gate holds resets. State and field signals are
    // dropped whenever it holds anything.
    if (!gate.holdReset())
        emit q->contentReset();
}

void Dataset::Impl::sigRowChanged(int pos)
{
    if (!gate.holdReset())
        emit q->rowChanged(pos);
}

void Dataset::Impl::sigInserted(int pos)
{
    if (!gate.holdReset())
        emit q->rowsInserted(pos, 1);
}

void Dataset::Impl::sigRemoved(int pos)
{
    if (!gate.holdReset())
        emit q->rowsRemoved(pos, 1);
}

void Dataset::Impl::sigState()
{
    if (!gate.holding())
        emit q->stateChanged(st);
}

void Dataset::Impl::sigField(Field *f)
{
    if (!gate.holding())
        emit q->fieldChanged(f);
}

// =================================================================================
// Field
// =================================================================================

Field::Field(Dataset *dataset, int index, FieldDef def, FieldKind kind)
    : m_dataset(dataset), m_index(index), m_def(std::move(def)), m_kind(kind)
{
}

bool Field::isNull() const
{
    m_dataset->d->catchUp();
    return Dataset::Impl::isNull(m_dataset->d->currentValue(m_index));
}

QVariant Field::value() const
{
    Dataset::Impl &d = *m_dataset->d;
    d.catchUp();
    // A stored number or text is null only when the cell is: given as the column holds it.
    if (d.active && !d.editing() && m_index >= 0 && m_index < d.storedCount()) {
        switch (d.store.column(m_index).def.type) {
        case FieldType::Integer:
        case FieldType::Float:
        case FieldType::Boolean:
        case FieldType::String:
        case FieldType::Memo: {
            const int slot = d.curSlot();
            // With no current row the value is invalid.
            return slot < 0 ? QVariant() : d.store.value(slot, m_index);
        }
        case FieldType::Date:
        case FieldType::DateTime:
            break;
        }
    }
    return Dataset::Impl::given(d.currentValue(m_index));
}

bool Field::readPlain(double *number, const QString **text) const
{
    Dataset::Impl &d = *m_dataset->d;
    d.catchUp();
    // Returns true only for stored Integer, Float, String and Memo fields outside editing. A null
    // or missing number reads as 0, and missing text as nullptr.
    if (!d.active || d.editing() || m_index < 0 || m_index >= d.storedCount())
        return false;
    const int slot = d.curSlot();
    switch (m_def.type) {
    case FieldType::Integer:
    case FieldType::Float:
        if (slot < 0 || !d.store.number(slot, m_index, number))
            *number = 0;
        return true;
    case FieldType::String:
    case FieldType::Memo:
        *text = slot < 0 ? nullptr : d.store.text(slot, m_index);
        return true;
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::DateTime:
        break;
    }
    return false;
}

void Field::setValue(const QVariant &v)
{
    m_dataset->d->catchUp();
    // Not being in edit mode is reported before any conversion error that convert may raise.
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
    // A null value gives 0. Converting with size 0 applies no length limit to the target type.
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
    // A null value gives false.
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
    // The details list is copied and cleared before any detail is told to follow, so their calls
    // cannot change the list being walked. Exceptions are swallowed because a destructor must not
    // throw.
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
    // Definitions are checked before closing, so duplicate names throw and the set stays open.
    d->checkDefs(defs);
    close();
    d->setStoredFields(defs);
    d->resolveLink();
}

QList<FieldDef> Dataset::storedFieldDefs() const
{
    return d->defs;
}

int Dataset::fieldCount() const
{
    return int(d->fields.size());
}

Field *Dataset::field(int index) const
{
    // An out-of-range index gives nullptr, whereas fieldByName throws for an unknown name.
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
    // Opening an active set does nothing. Otherwise it starts with empty storage and sends reset,
    // state and current notifications.
    if (d->active)
        return;
    const Impl::Spot before = d->spot();
    d->active = true;
    d->st = DatasetState::Browse;
    d->resetStorage();
    d->resolveView();
    d->cursorToFirst();
    d->sigReset();
    d->sigState();
    d->settle(before, Impl::ForceCurrent);
}

void Dataset::close()
{
    if (!d->active)
        return;
    const Impl::Spot before = d->spot();
    d->editBuf.clear();
    d->active = false;
    d->st = DatasetState::Inactive;
    d->resetStorage();
    // Besides the storage, close clears the order, group range, filter view and master values, and
    // bumps orderStamp.
    d->order.clear();
    ++d->orderStamp;
    d->hasGroup = false;
    d->grpLo = d->grpHi = 0;
    d->fview.clear();
    d->useFilter = false;
    d->hasMasterRow = false;
    d->masterVals.clear();
    d->cursorToFirst();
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
    d->catchUp();
    return d->st;
}

void Dataset::loadFromPacket(TablePacket packet)
{
    // Every cell is checked and normalized in place before anything is loaded, so a failing row
    // leaves the dataset untouched. Row numbers in messages count from 1.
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
            // A null cell stays null whatever the field type.
            if (t == QMetaType::UnknownType)
                continue;
            if (t == want[size_t(f)]) {
                if (t == QMetaType::QString) {
                    // A String field with a positive size cuts longer texts: size 5 turns
                    // "abcdefg" into "abcde". Memo texts are never cut.
                    if (def.type == FieldType::String && def.size > 0 && values::textOf(v).size() > def.size)
                        v = values::textOf(v).left(def.size);
                } else if (t == QMetaType::QDate || t == QMetaType::QDateTime) {
                    // A date or time already of the right type but null is made an invalid
                    // QVariant.
                    if (Impl::isNull(v))
                        v = QVariant();
                }
                continue;
            }
            try {
                // A cell of another type is converted. For example, QString "12" in an Integer
                // field, and a ConversionError becomes a DatasetError naming the row and field.
                v = values::convert(v, def.type, def.size);
            } catch (const ConversionError &e) {
                d->raise(DatasetError::General,
                         QStringLiteral("Строка %1, поле «%2»: %3").arg(r + 1).arg(def.name, e.message()));
            }
        }
    }

    TableColumns table(packet.fields);
    table.append(packet.rows);
    d->load(std::move(table));
}

void Dataset::loadFromColumns(TableColumns table)
{
    d->checkDefs(table.fields());
    // A file whose texts are longer than their String field declares (made elsewhere):
    // the field is widened to hold them, so that no text is cut without being typed.
    for (int f = 0; f < table.fieldCount(); ++f) {
        // Unlike loadFromPacket, which cuts texts to the field size, this widens the field.
        const TableColumns::Column &c = table.column(f);
        if (c.def.type != FieldType::String)
            continue;
        qsizetype longest = 0;
        for (const QString &text : c.texts)
            longest = std::max(longest, text.size());
        if (longest > c.def.size)
            table.setFieldSize(f, int(longest));
    }
    d->load(std::move(table));
}

TablePacket Dataset::toPacket()
{
    // A pending edit is ended before the rows are read, but only when the set is active.
    if (d->active)
        d->endEdit();
    return TablePacket{d->defs, d->store.rows()};
}

void Dataset::loadFromFile(const QString &path)
{
    loadFromColumns(readTableColumns(path));
}

void Dataset::saveToFile(const QString &path)
{
    if (d->active)
        d->endEdit();
    writeTableFile(path, d->store);
}

void Dataset::emptyDataSet()
{
    d->requireActive();
    // A pending edit or insert is cancelled, not posted, before the rows are dropped.
    if (d->st != DatasetState::Browse)
        d->cancel();
    const Impl::Spot before = d->spot();
    d->resetStorage();
    ++d->changes;
    d->rebuildOrder();
    d->cursorToFirst();
    d->sigReset();
    d->settle(before, Impl::ForceCurrent);
}

quint64 Dataset::changeCount() const
{
    return d->changes;
}

int Dataset::recordCount() const
{
    d->catchUp();
    return d->visibleCount();
}

int Dataset::totalRecordCount() const
{
    return d->active ? d->store.rowCount() : 0;
}

// --- cursor ----------------------------------------------------------------------

void Dataset::first()
{
    d->catchUp();
    d->requireActive();
    d->endEdit();
    const Impl::Spot before = d->spot();
    d->cursorToFirst();
    d->settle(before);
}

void Dataset::last()
{
    d->catchUp();
    d->requireActive();
    d->endEdit();
    const Impl::Spot before = d->spot();
    const int n = d->viewSize();
    // On an empty view cur becomes -1. eof is always set after last.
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
    d->catchUp();
    d->requireActive();
    d->endEdit();
    const int n = d->viewSize();
    if (n == 0) {
        d->eof = d->bof = true;
        return 0;
    }
    // A zero distance leaves cur, eof and bof unchanged.
    if (distance == 0)
        return 0;
    const Impl::Spot before = d->spot();
    // A cursor at -1 counts as row 0. The sum is taken in 64 bits, so a huge distance cannot
    // overflow.
    const int from = std::max(d->cur, 0);
    const qint64 target = std::clamp<qint64>(qint64(from) + distance, 0, n - 1);
    const int moved = int(target - from);
    d->cur = int(target);
    // eof or bof is set only when the move fell short. With 5 rows and cur 3, moveBy(4) goes to 4,
    // returns 1 and sets eof.
    d->eof = distance > 0 && moved < distance;
    d->bof = distance < 0 && moved > distance;
    d->settle(before);
    return moved;
}

bool Dataset::eof() const
{
    d->catchUp();
    return d->eof;
}

bool Dataset::bof() const
{
    d->catchUp();
    return d->bof;
}

int Dataset::recNo() const
{
    d->catchUp();
    // Counts from 1. It gives 0 when inactive, while inserting, or with no current row.
    if (!d->active || d->st == DatasetState::Insert || d->cur < 0)
        return 0;
    return d->cur + 1;
}

void Dataset::setRecNo(int recNo)
{
    d->catchUp();
    d->requireActive();
    d->endEdit();
    const int n = d->viewSize();
    if (n == 0)
        return;
    const Impl::Spot before = d->spot();
    // Out-of-range numbers are clamped: 0 goes to the first row, and 100 on 5 rows goes to the
    // fifth.
    d->cur = std::clamp(recNo - 1, 0, n - 1);
    d->eof = d->bof = false;
    d->settle(before);
}

int Dataset::currentPosition() const
{
    d->catchUp();
    return d->active ? d->cur : -1;
}

Dataset::Bookmark Dataset::bookmark() const
{
    d->catchUp();
    return d->encode(d->curSlot());
}

bool Dataset::bookmarkValid(Bookmark b) const
{
    return positionOf(b) >= 0;
}

void Dataset::gotoBookmark(Bookmark b)
{
    d->catchUp();
    d->requireActive();
    d->endEdit();
    const int slot = d->decode(b);
    const int pos = slot >= 0 ? d->indexIn(d->view(), slot, d->full, false) : -1;
    // Thrown for a bookmark from an earlier epoch, a removed row or a row outside the current
    // view.
    if (pos < 0)
        d->raise(DatasetError::RecordNotFound, QStringLiteral("Запись не найдена в наборе данных%1").arg(d->label()));
    const Impl::Spot before = d->spot();
    d->cur = pos;
    d->eof = d->bof = false;
    d->settle(before);
}

QVariant Dataset::valueAt(int visiblePos, int fieldIndex) const
{
    d->catchUp();
    if (!d->active || fieldIndex < 0 || fieldIndex >= int(d->fields.size()))
        return QVariant();
    int slot = d->slotAt(visiblePos);
    // The row being edited shows the edit buffer rather than the stored values.
    if (slot >= 0 && d->st == DatasetState::Edit && slot == d->editBuf.slot)
        slot = Impl::EditRow;
    if (slot == -1)
        return QVariant();
    if (slot >= 0 && fieldIndex < d->storedCount())
        return d->store.value(slot, fieldIndex); // null as an invalid QVariant already
    return Impl::given(d->cellOf(slot, fieldIndex));
}

Dataset::Bookmark Dataset::bookmarkAt(int visiblePos) const
{
    d->catchUp();
    return d->active ? d->encode(d->slotAt(visiblePos)) : -1;
}

int Dataset::positionOf(Bookmark b) const
{
    d->catchUp();
    if (!d->active)
        return -1;
    const int slot = d->decode(b);
    if (slot < 0)
        return -1;
    const int i = d->indexIn(d->view(), slot, d->full, false);
    // The view index becomes a visible position, allowing for a pending insert row.
    return i < 0 ? -1 : d->visPos(i);
}

// --- notifications ---------------------------------------------------------------

void Dataset::disableControls()
{
    // Records the state at closing, so enableControls can tell whether it changed.
    d->gate.close(d->st);
}

void Dataset::enableControls()
{
    bool reset = false;
    bool current = false;
    // When open reports false, nothing is sent. Otherwise each held notification is sent at most
    // once.
    if (!d->gate.open(&reset, &current))
        return;
    if (reset)
        emit contentReset();
    if (d->st != d->gate.stateAtClose)
        emit stateChanged(d->st);
    if (current)
        emit currentChanged(currentPosition());
}

bool Dataset::controlsDisabled() const
{
    return d->gate.holding();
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
    // datasetChanged is sent only when the dataset actually changes.
    if (m_dataset.data() == dataset)
        return;
    m_dataset = dataset;
    emit datasetChanged();
}

DatasetState DataSource::state() const
{
    // With no dataset the state is Inactive.
    return m_dataset ? m_dataset->state() : DatasetState::Inactive;
}

} // namespace platform
