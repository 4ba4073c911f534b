#pragma once

#include "data/dm.h"
#include "platform/skin/skinmessage.h"

#include <QDate>
#include <QString>
#include <initializer_list>
#include <utility>

namespace fixtures {

using platform::Dataset;

// Appends and posts a row with the given field values.
inline void addRow(Dataset &t, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    t.append();
    for (const auto &[name, value] : values)
        t.fieldByName(QString::fromUtf8(name))->setValue(value);
    t.post();
}

inline void addWaybill(data::TDM &dm, int key, int number, const QString &car = QStringLiteral("А123ВС"),
                       const QDate &date = QDate(2008, 3, 1))
{
    addRow(dm.clPutevki, {{"Poradk_N", key}, {"N_Car_List", number}, {"Gos_N", car}, {"Date_Car_List", date}});
}

// Values of one field over the visible rows, in order.
inline QList<QVariant> column(Dataset &t, const char *field)
{
    QList<QVariant> out;
    const int f = t.fieldByName(QString::fromUtf8(field))->index();
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.valueAt(i, f);
    return out;
}

inline QList<int> intColumn(Dataset &t, const char *field)
{
    QList<int> out;
    for (const QVariant &v : column(t, field))
        out << v.toInt();
    return out;
}

// Skin objects that select the skinned box.
struct Skin {
    platform::SkinMessage message;
    platform::SkinData data;
};

} // namespace fixtures
