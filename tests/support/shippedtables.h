#pragma once

// The tables as they ship, written into a program folder's Base.

#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"

#include <QDir>
#include <QString>

namespace fixtures {

inline void writeShippedTables(const QString &folder)
{
    const QDir base(QDir(folder).filePath(QStringLiteral("Base")));
    QDir().mkpath(base.path());
    for (const data::TableSchema &t : data::builtInSchema())
        platform::writeTableFile(base.filePath(t.fileName), data::shippedTable(t));
}

} // namespace fixtures
