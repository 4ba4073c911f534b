/*
 * Keeps a table's rows by field. Each Column has a null bitmap of one bit per slot and uses only
 * the array of its type. String and Memo slots hold indexes into the column's texts, so one text
 * can be shared by many slots. A row is appended by calling addNull() on every column, which
 * pushes a placeholder marked null. set() then fills the value and clears the bit, and appended()
 * counts the slot and grows every bitmap. Removing a slot marks it in m_removed and nulls its
 * values, so the other slots keep their numbers.
 */
#include "platform/dataset/tablecolumns.h"
#include "platform/dataset/values.h"

namespace platform {

namespace {

// The elements of v in the given order.
template <typename T>
void gather(std::vector<T> &v, const std::vector<int> &order)
{
    // An empty array is one the column's type does not use and is left alone. Otherwise the result
    // has one element per entry of order: order {2,0,1} gives v[2], v[0], v[1].
    if (v.empty())
        return;
    std::vector<T> out;
    out.reserve(order.size());
    for (int i : order)
        out.push_back(std::move(v[size_t(i)]));
    v = std::move(out);
}

} // namespace

// The new slot's number is the current length of the type's array. This matches m_slots only while
// every row goes through this call or one add... call per column. Slot 70 lands in word 1 (70>>6),
// bit 6 (70&63).
void TableColumns::Column::addNull()
{
    size_t slot = 0;
    switch (def.type) {
    case FieldType::Integer:
    case FieldType::Boolean:
        slot = ints.size();
        ints.push_back(0);
        break;
    case FieldType::String:
    case FieldType::Memo:
        // Referring to the text of the slot before: set() keeps a text that repeats from
        // row to row once.
        slot = ints.size();
        ints.push_back(ints.empty() ? 0 : ints.back());
        break;
    case FieldType::Float:
        slot = reals.size();
        reals.push_back(0);
        break;
    case FieldType::Date:
        slot = dates.size();
        dates.emplace_back();
        break;
    case FieldType::DateTime:
        slot = times.size();
        times.emplace_back();
        break;
    }
    // The bits of the slots with values come with appended().
    if ((slot >> 6) >= nulls.size())
        nulls.resize((slot >> 6) + 1);
    nulls[slot >> 6] |= quint64(1) << (slot & 63);
}

// Bitmap words round up, so n = 100 reserves 2 words.
void TableColumns::Column::reserve(size_t n)
{
    nulls.reserve((n + 63) / 64);
    switch (def.type) {
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::String:
    case FieldType::Memo:
        ints.reserve(n);
        break;
    case FieldType::Float:
        reals.reserve(n);
        break;
    case FieldType::Date:
        dates.reserve(n);
        break;
    case FieldType::DateTime:
        times.reserve(n);
        break;
    }
}

// The slot must already exist through addNull(). A null value only sets the bit and leaves the
// array entry as it was.
void TableColumns::Column::set(int slot, const QVariant &v, QHash<QString, qint32> *known)
{
    quint64 &word = nulls[size_t(slot) >> 6];
    const quint64 bit = quint64(1) << (slot & 63);
    if (values::kindOf(v) == values::Kind::Null) {
        word |= bit;
        return;
    }
    word &= ~bit;
    const size_t s = size_t(slot);
    switch (def.type) {
    case FieldType::Integer:
        ints[s] = v.toInt();
        break;
    case FieldType::Boolean:
        ints[s] = v.toBool() ? 1 : 0;
        break;
    case FieldType::Float:
        reals[s] = v.toDouble();
        break;
    case FieldType::Date:
        dates[s] = v.toDate();
        break;
    case FieldType::DateTime:
        times[s] = v.toDateTime();
        break;
    case FieldType::String:
    case FieldType::Memo: {
        // The nullness is compared as well, since QString == treats a null text and an empty one
        // as equal.
        const QString text = v.toString();
        const auto same = [&](qint32 at) {
            return size_t(at) < texts.size() && texts[size_t(at)].isNull() == text.isNull() && texts[size_t(at)] == text;
        };
        // The text the slot refers to already (an edit posts every field), or a known one.
        if (same(ints[s]))
            break;
        if (known) {
            const auto it = known->constFind(text);
            if (it != known->constEnd() && same(*it)) {
                ints[s] = *it;
                break;
            }
        }
        // texts only grows. A text that no slot refers to any more stays in the list.
        ints[s] = addText(text);
        if (known)
            known->insert(text, ints[s]);
        break;
    }
    }
}

TableColumns::TableColumns(const QList<FieldDef> &fields) : m_fields(fields)
{
    m_columns.reserve(size_t(fields.size()));
    for (const FieldDef &def : fields)
        m_columns.emplace_back(def);
}

QVariant TableColumns::value(int slot, int field) const
{
    const Column &c = column(field);
    if (c.isNull(slot))
        return QVariant();
    const size_t s = size_t(slot);
    switch (c.def.type) {
    case FieldType::Integer:
        return QVariant(int(c.ints[s]));
    case FieldType::Boolean:
        return QVariant(c.ints[s] != 0);
    case FieldType::Float:
        return QVariant(c.reals[s]);
    case FieldType::Date:
        return QVariant(c.dates[s]);
    case FieldType::DateTime:
        return QVariant(c.times[s]);
    case FieldType::String:
    case FieldType::Memo:
        return QVariant(c.text(slot));
    }
    return QVariant();
}

// Points into texts, so a later addText() to this column can move the text and leave the pointer
// dangling.
const QString *TableColumns::text(int slot, int field) const
{
    const Column &c = column(field);
    if ((c.def.type != FieldType::String && c.def.type != FieldType::Memo) || c.isNull(slot))
        return nullptr;
    return &c.text(slot);
}

// Boolean comes out as 0 or 1. Date, DateTime and text fields return false.
bool TableColumns::number(int slot, int field, double *out) const
{
    const Column &c = column(field);
    if (c.isNull(slot))
        return false;
    switch (c.def.type) {
    case FieldType::Integer:
    case FieldType::Boolean:
        *out = c.ints[size_t(slot)];
        return true;
    case FieldType::Float:
        *out = c.reals[size_t(slot)];
        return true;
    default:
        return false;
    }
}

bool TableColumns::moment(int slot, int field, qint64 *out) const
{
    const Column &c = column(field);
    if (c.isNull(slot))
        return false;
    switch (c.def.type) {
    case FieldType::Date:
        *out = values::momentOf(c.dates[size_t(slot)]);
        return true;
    case FieldType::DateTime:
        *out = values::momentOf(c.times[size_t(slot)]);
        return true;
    default:
        return false;
    }
}

// A removed slot is not skipped here; its values come back null.
Row TableColumns::row(int slot) const
{
    Row r;
    r.reserve(m_columns.size());
    for (int f = 0; f < fieldCount(); ++f)
        r.push_back(value(slot, f));
    return r;
}

std::vector<Row> TableColumns::rows() const
{
    std::vector<Row> out;
    out.reserve(size_t(rowCount()));
    for (int s = 0; s < m_slots; ++s)
        if (!removed(s))
            out.push_back(row(s));
    return out;
}

void TableColumns::reserve(qsizetype n)
{
    for (Column &c : m_columns)
        c.reserve(size_t(n));
}

// A row shorter than the field list leaves the remaining fields null, and extra values are
// ignored. Without a known map, a text is shared only with the slot before it.
void TableColumns::append(const Row &row)
{
    for (size_t f = 0; f < m_columns.size(); ++f) {
        Column &c = m_columns[f];
        c.addNull();
        if (f < row.size())
            c.set(m_slots, row[f]);
    }
    appended(1);
}

// One map of texts per column covers the whole batch. For texts "A", "B", "A" in one column, the
// third row misses slot 1's "B" and finds "A" at index 0 in the map. It reuses index 0, so only
// two texts are stored.
void TableColumns::append(const std::vector<Row> &rows)
{
    reserve(m_slots + qsizetype(rows.size()));
    std::vector<QHash<QString, qint32>> known(m_columns.size());
    for (const Row &row : rows) {
        for (size_t f = 0; f < m_columns.size(); ++f) {
            Column &c = m_columns[f];
            c.addNull();
            if (f < row.size())
                c.set(m_slots, row[f], &known[f]);
        }
        appended(1);
    }
}

// Grows the bitmaps of columns whose last words were not touched by addNull(). m_removed is grown
// with zeros only once it is in use.
void TableColumns::appended(int rows)
{
    m_slots += rows;
    const size_t words = (size_t(m_slots) + 63) / 64;
    for (Column &c : m_columns)
        if (c.nulls.size() < words)
            c.nulls.resize(words);
    if (!m_removed.empty())
        m_removed.resize(size_t(m_slots), 0);
}

// Fields missing from the row become null. Texts are matched only against the text the slot
// already refers to.
void TableColumns::replace(int slot, const Row &row)
{
    for (size_t f = 0; f < m_columns.size(); ++f)
        m_columns[f].set(slot, f < row.size() ? row[f] : QVariant());
}

// m_removed is allocated on the first removal, sized to the current slots. The values are nulled,
// but the slot keeps its number.
void TableColumns::remove(int slot)
{
    if (m_removed.empty())
        m_removed.assign(size_t(m_slots), 0);
    m_removed[size_t(slot)] = 1;
    ++m_removedCount;
    for (Column &c : m_columns)
        c.set(slot, QVariant());
}

// New slot k takes the null bit and value of old slot order[k]. texts keeps its order, because the
// moved ints still hold the same indexes. m_removed is not reordered.
void TableColumns::reorder(const std::vector<int> &order)
{
    for (Column &c : m_columns) {
        std::vector<quint64> nulls(c.nulls.size());
        for (size_t k = 0; k < order.size(); ++k)
            if (c.isNull(order[k]))
                nulls[k >> 6] |= quint64(1) << (k & 63);
        c.nulls = std::move(nulls);
        gather(c.ints, order);
        gather(c.reals, order);
        gather(c.dates, order);
        gather(c.times, order);
    }
}

} // namespace platform
