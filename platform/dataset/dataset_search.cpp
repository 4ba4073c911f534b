// Search in the table engine: locate over the visible rows, lookup over the stored ones.
#include "platform/dataset/dataset_p.h"
#include "platform/dataset/collation.h"

namespace platform {

namespace {

// Text fields take their search keys as QString, so rowMatches can compare them with the stored
// text in place.
bool isTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo;
}

} // namespace

// Fills keys with one value per search field, in field order, each converted to its field's type,
// and nulls become an invalid QVariant. A count mismatch raises, but a value that cannot be
// converted returns false, so the search just finds nothing.
bool Dataset::Impl::searchKeys(const std::vector<int> &idx, const QVariantList &vals, QVariantList *keys) const
{
    if (qsizetype(idx.size()) != vals.size())
        raise(DatasetError::General, QStringLiteral("Число значений поиска (%1) не равно числу полей (%2)")
                                         .arg(vals.size())
                                         .arg(idx.size()));
    for (size_t i = 0; i < idx.size(); ++i) {
        const Field &f = *fields[size_t(idx[i])];
        const QVariant &v = vals[qsizetype(i)];
        try {
            // For a text field a QString value is kept as it is, and any other value is converted
            // as Memo, so the number 5 searched in a String field becomes the text "5".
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

// True when each key matches the row's value in its field. A negative slot, such as EditRow, skips
// the in-place number read and goes through cellOf.
bool Dataset::Impl::rowMatches(int slot, const std::vector<int> &idx, const QVariantList &keys, bool ci,
                               bool partial) const
{
    for (size_t k = 0; k < idx.size(); ++k) {
        const int f = idx[k];
        const QVariant &key = keys[qsizetype(k)];
        // A null key matches a null cell and also an empty text, so searching for null finds rows
        // that hold "".
        if (isNull(key)) {
            if (isNullAt(slot, f))
                continue;
            const QString *text = textAt(slot, f);
            if (!text || !text->isEmpty())
                return false;
            continue;
        }
        // A text key fails on any cell that textAt does not give as text.
        if (key.typeId() == QMetaType::QString) {
            const QString *text = textAt(slot, f);
            if (!text)
                return false;
            const QString &s = *text;
            const QString &t = values::textOf(key);
            // A partial key is a prefix test, so "Ab" matches "Abc". ci applies to both the prefix
            // test and the full comparison.
            if (partial) {
                if (!textStartsWith(s, t, ci))
                    return false;
            } else if (ci ? compareText(s, t, true) != 0 : s != t) {
                return false;
            }
            continue;
        }
        // A stored number read in place: a null cell matches no number.
        if (f < storedCount() && slot >= 0) {
            const TableColumns::Column &c = store.column(f);
            // Both the column and the key are plain integers, so the array is read without
            // building a QVariant. Other type pairs fall through to keysEqual.
            if (c.def.type == FieldType::Integer && key.typeId() == QMetaType::Int) {
                if (c.isNull(slot) || c.ints[size_t(slot)] != *static_cast<const int *>(key.constData()))
                    return false;
                continue;
            }
            if (c.def.type == FieldType::Float && key.typeId() == QMetaType::Double) {
                if (c.isNull(slot) || !(c.reals[size_t(slot)] == *static_cast<const double *>(key.constData())))
                    return false;
                continue;
            }
        }
        // Every other kind, lookup fields included, is compared through the cell's QVariant.
        if (!values::keysEqual(cellOf(slot, f), key))
            return false;
    }
    return true;
}

bool Dataset::locate(const QString &fields, const QVariantList &values, int options)
{
    // A detail left behind by a walk follows its master first, so the view searched is its current
    // group.
    d->catchUp();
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
    // Only visible rows are searched, in view order: the first match under the current order,
    // filter and group wins, and cur becomes its view index.
    const std::span<const int> v = d->view();
    for (size_t i = 0; i < v.size(); ++i) {
        if (!d->rowMatches(v[i], idx, keys, ci, partial))
            continue;
        // The spot is taken before the move so that settle can tell whether another row became
        // current.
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
    // A list value is split into several keys only when several fields are named. With one field,
    // the list itself is the single key.
    if (value.typeId() == QMetaType::QVariantList && Impl::splitFields(field).size() > 1)
        return locate(field, value.toList(), options);
    return locate(field, QVariantList{value}, options);
}

// Scans stored slots in file order, ignoring order, filter and group, with a case-sensitive full
// match. It moves no cursor and leaves any edit pending.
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
    for (int s = 0; s < d->store.slotCount(); ++s) {
        // Deleted rows keep their removed slots until the next load, so they must be skipped here.
        if (d->store.removed(s) || !d->rowMatches(s, idx, keys, false, false))
            continue;
        // A single result passes through given, so a null comes back as an invalid QVariant.
        // Several results come back as a list of the raw cells.
        if (result.size() == 1)
            return Impl::given(d->cellOf(s, result[0]));
        QVariantList out;
        for (int f : result)
            out << d->cellOf(s, f);
        return out;
    }
    return QVariant();
}

} // namespace platform
