#pragma once

// Rows of the tests' tables: added with their values, read back column by column.

#include "tests/support/text.h"

#include "platform/dataset/dataset.h"

#include <QList>
#include <initializer_list>
#include <utility>

namespace fixtures {

// Appends and posts a row with the given field values.
inline void addRow(platform::Dataset &t, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    t.append();
    for (const auto &[name, value] : values)
        t.fieldByName(u(name))->setValue(value);
    t.post();
}

// Values of one field over the visible rows, in order.
inline QList<QVariant> column(const platform::Dataset &t, const char *field)
{
    QList<QVariant> out;
    const int f = t.fieldByName(u(field))->index();
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.valueAt(i, f);
    return out;
}

inline QList<int> intColumn(const platform::Dataset &t, const char *field)
{
    QList<int> out;
    for (const QVariant &v : column(t, field))
        out << v.toInt();
    return out;
}

} // namespace fixtures
