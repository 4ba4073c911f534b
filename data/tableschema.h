#pragma once

#include "platform/dataset/tablepacket.h"

#include <QList>
#include <QString>

namespace data {

// Field list of one shipped table, as the schema text declares it.
struct TableSchema {
    QString fileName; // "List_Cars.cds"
    QList<platform::FieldDef> fields;
};

// Parses the schema text ("[file]" then "field type [size]" lines; "#" comments).
// Throws platform::AppError on a malformed line.
QList<TableSchema> parseTableSchema(const QString &text);

// The schema compiled into the program.
const QList<TableSchema> &builtInSchema();
// Fields of the table stored in fileName; empty when the schema does not list it.
QList<platform::FieldDef> schemaFields(const QString &fileName);

// The distance table: 400 Float fields "0" to "399".
QList<platform::FieldDef> linkTableFields();

} // namespace data
