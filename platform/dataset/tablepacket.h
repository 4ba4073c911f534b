#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace platform {

// The seven field types of the table files.
enum class FieldType { Integer, Boolean, Float, Date, DateTime, String, Memo };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // String n: n; 0 for the other types

    bool operator==(const FieldDef &) const = default;
};

// One row: a value per field in field order. A null QVariant is an empty (null) value;
// otherwise the value holds int (Integer), bool (Boolean), double (Float), QDate (Date),
// QDateTime (DateTime) or QString (String, Memo).
using Row = std::vector<QVariant>;

// Content of one table file: the field list and the current rows in file order.
struct TablePacket {
    QList<FieldDef> fields;
    std::vector<Row> rows;
};

} // namespace platform
