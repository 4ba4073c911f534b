#pragma once

#include "platform/dataset/tablecolumns.h"
#include "platform/dataset/tablepacket.h"

#include <QList>
#include <QString>
#include <QStringList>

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
// The table of the set stored in a file of that name, matched without regard to case;
// null for a file of no table of the set.
const TableSchema *tableOfSet(const QString &fileName);
// Checks that `fields` hold every field of the table, by name without regard to case
// and with its type, a String field at least as wide as the table's; extra fields and
// another order are allowed. Throws platform::AppError naming the table and the first
// field missing, of another type or narrower.
void checkTableFields(const TableSchema &table, const QList<platform::FieldDef> &fields);
// Checks that every text of the current rows is kept whole and can be shown: none longer
// than its String field, none longer than platform::kLongestShownText. Throws
// platform::AppError naming the table, the field, the text's length and the limit.
void checkTableTexts(const QString &fileName, const platform::TableColumns &columns);

// The distance table: 400 Float fields "0" to "399".
QList<platform::FieldDef> linkTableFields();

// A table as it ships: its fields, no rows, except the times of day every five minutes
// and the distance table's 399 rows of places without distances.
platform::TablePacket shippedTable(const TableSchema &table);
// The shipped state of a table of the built-in schema; no fields when it lists none.
platform::TablePacket shippedTable(const QString &fileName);

// Files of the empty-tables archive that clears the journal: the journal, its three
// detail tables and the distance table.
QStringList cleanArchiveFiles();

} // namespace data
