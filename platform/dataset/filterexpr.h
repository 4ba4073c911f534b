#pragma once

#include "platform/dataset/tablepacket.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace platform {

// A filter expression compiled once against a field list and evaluated per row.
//
// Language: comparisons `operand op operand` with op one of = <> < > <= >=, joined by
// `and`, `or`, `not` and parentheses (keywords in any letter case). An operand is a
// field name (any letter case, optionally in square brackets), a text in single quotes
// (a quote inside doubled), a number ("." or the locale's decimal separator) or
// True/False. A literal compared with a field is converted to the field's type; a
// comparison with an empty (null) field value is false. Texts compare case-sensitively
// in the collation of indexes; a Date against a DateTime compares as date-times.
class FilterExpr {
public:
    struct FieldRef {
        int index = -1;
        FieldType type = FieldType::String;
        QString name; // as the field list spells it
    };
    // Finds a field by name (any letter case); false when there is none.
    using Resolver = std::function<bool(const QString &name, FieldRef *out)>;

    // Values of one row, by field index.
    class Row {
    public:
        virtual ~Row() = default;
        virtual QVariant value(int fieldIndex) const = 0;
        // The value as a text without a copy; nullptr when it is null or no text.
        virtual const QString *text(int fieldIndex) const = 0;
        // The value as a number (values::numberOf) or a moment (values::momentOf); false
        // when it is null or of another kind.
        virtual bool number(int fieldIndex, double *out) const = 0;
        virtual bool moment(int fieldIndex, qint64 *out) const = 0;
    };

    static constexpr int MaxDepth = 100; // nesting of parentheses and `not`

    FilterExpr() = default;
    // Throws DatasetError(BadFilter) naming the problem. A blank text compiles to an
    // expression that accepts every row.
    static FilterExpr compile(const QString &text, const Resolver &resolve);

    bool acceptsAll() const { return m_root < 0; }
    bool matches(const Row &row) const { return m_root < 0 || eval(m_root, row); }
    // Indexes of the fields the expression reads.
    const std::vector<int> &fields() const { return m_fields; }

private:
    friend class FilterParser;
    enum class Kind : quint8 { And, Or, Not, Number, Moment, Text, Fields, Constant };
    enum class Op : quint8 { Eq, Ne, Lt, Gt, Le, Ge };
    struct Node {
        Kind kind = Kind::Constant;
        Op op = Op::Eq;
        bool flag = false;  // Constant: the result
        int field = -1;     // compared field
        int field2 = -1;    // Fields: the second field
        int first = 0;      // And, Or, Not: first entry in m_children
        int count = 0;      // And, Or, Not: number of children
        double number = 0;  // Number literal (a Boolean as 0 or 1)
        qint64 moment = 0;  // Moment literal
        QString text;       // Text literal
    };

    bool eval(int node, const Row &row) const;
    static bool test(Op op, int cmp);

    std::vector<Node> m_nodes;
    std::vector<int> m_children;
    std::vector<int> m_fields;
    int m_root = -1;
};

} // namespace platform
