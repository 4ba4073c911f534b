/*
 * Test helpers for the data module: addWaybill adds one row to dm.clPutevki with the given key and
 * number, a default car number and a default date. Skin groups a skin message with its data.
 */
#pragma once

#include "tests/support/tables.h"
#include "data/dm.h"
#include "platform/skin/skinmessage.h"

#include <QDate>
#include <QString>
#include <initializer_list>
#include <utility>

namespace fixtures {

using platform::Dataset;

inline void addWaybill(data::TDM &dm, int key, int number, const QString &car = QStringLiteral("А123ВС"),
                       const QDate &date = QDate(2008, 3, 1))
{
    addRow(dm.clPutevki, {{"Poradk_N", key}, {"N_Car_List", number}, {"Gos_N", car}, {"Date_Car_List", date}});
}

// Skin objects that select the skinned box.
struct Skin {
    platform::SkinMessage message;
    platform::SkinData data;
};

} // namespace fixtures
