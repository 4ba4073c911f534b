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

// The longest text the program shows whole in a memo (2^26 characters). Qt 6.4 lays out
// a paragraph of 68,000,000 characters; one of 68,500,000 not at all (the memo stays
// empty), and from about 137,000,000 its layout overruns its memory and the program dies.
constexpr qsizetype kLongestShownText = qsizetype(1) << 26;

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
