/*
 * Compiles a filter text into a flat array of nodes once, then decides each row against it.
 * tokenize() turns the whole text into tokens that end with one End token. A recursive-descent
 * parser then builds nodes straight into the FilterExpr, in the levels or, and, not, then a
 * parenthesised group or a comparison. Children are added before their parent, and child lists sit
 * side by side in m_children. Literals compared with a field are converted to the field's kind
 * while compiling, and a comparison of two literals becomes a Constant node. eval() walks the
 * nodes from m_root, and every problem throws DatasetError(BadFilter).
 */
#include "platform/dataset/filterexpr.h"
#include "platform/dataset/collation.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/values.h"

#include "platform/system/numfmt.h"

#include <algorithm>

namespace platform {

namespace {

enum class Tok { End, Name, String, Number, LParen, RParen, Compare, And, Or, Not };

// pos and len mark the raw span in the source, quotes and brackets included, for error messages.
// text holds the decoded content, with doubled quotes undone and brackets stripped.
struct Token {
    Tok type = Tok::End;
    QString text;   // name, literal text or number as written
    int op = 0;     // Compare: FilterExpr::Op as int
    // Set for [name], so a bracketed true, false, and, or or not stays a field name.
    bool bracketed = false;
    qsizetype pos = 0;
    qsizetype len = 0;
};

// QChar::isLetter accepts letters of any script, not only ASCII.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Only ASCII digits; QChar::isDigit would also accept digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Tries the text as tryStrToFloat reads it. If that fails and the decimal separator is not '.', a
// '.' in a text without the separator is swapped for it. With separator ',', "1.5" becomes "1,5"
// and is tried again.
bool parseNumberText(const QString &text, double *out)
{
    if (tryStrToFloat(text, out))
        return true;
    QString t = text;
    const QChar sep = decimalSeparator();
    if (sep != QLatin1Char('.') && t.contains(QLatin1Char('.')) && !t.contains(sep)) {
        t.replace(QLatin1Char('.'), sep);
        return tryStrToFloat(t, out);
    }
    return false;
}

} // namespace

// Fills the FilterExpr it is given through friendship. It keeps references to the text and the
// resolver, so both must outlive the parser, as they do inside compile().
class FilterParser {
public:
    FilterParser(const QString &text, const FilterExpr::Resolver &resolve, FilterExpr &out)
        : m_text(text), m_resolve(resolve), m_out(out)
    {
    }

    // All tokens are made first, so a character error anywhere is reported before any syntax
    // error. A blank text leaves m_root at -1, which acceptsAll() reads as accepting every row.
    void run()
    {
        tokenize();
        if (m_tokens.size() == 1) // only End: a blank text
            return;
        m_out.m_root = parseOr();
        // Anything left after a complete expression fails. For example "a = 1 b" stops at the name
        // b.
        if (peek().type != Tok::End)
            fail(QStringLiteral("лишний текст «%1»").arg(tokenText(peek())));
    }

private:
    using Op = FilterExpr::Op;
    using Kind = FilterExpr::Kind;
    using Node = FilterExpr::Node;

    // One side of a comparison; exactly one of isField, quoted, number and boolean is set. shown
    // is the source text used in messages.
    struct Operand {
        bool isField = false;
        FilterExpr::FieldRef field;
        QString text;
        bool quoted = false;
        bool number = false;
        bool boolean = false;
        bool boolValue = false;
        QString shown;
    };

    // The quoted expression is cut to 200 characters plus an ellipsis, so a huge filter does not
    // flood the message.
    [[noreturn]] void fail(const QString &problem) const
    {
        QString expr = m_text;
        if (expr.size() > 200)
            expr = expr.left(200) + QStringLiteral("…");
        throw DatasetError(DatasetError::BadFilter,
                           QStringLiteral("Ошибка в выражении фильтра «%1»: %2").arg(expr, problem));
    }

    QString tokenText(const Token &t) const
    {
        QString s = m_text.mid(t.pos, t.len);
        if (s.size() > 60)
            s = s.left(60) + QStringLiteral("…");
        return s;
    }

    // Every path either throws or ends by pushing a single End token. End is never taken, so
    // peek() cannot run past the vector.
    void tokenize()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while (true) {
            while (i < n && m_text.at(i).isSpace())
                ++i;
            Token t;
            t.pos = i;
            if (i >= n) {
                t.type = Tok::End;
                m_tokens.push_back(t);
                return;
            }
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                t.type = c == QLatin1Char('(') ? Tok::LParen : Tok::RParen;
                ++i;
            } else if (c == QLatin1Char('=')) {
                t.type = Tok::Compare;
                t.op = int(Op::Eq);
                ++i;
            } else if (c == QLatin1Char('<')) {
                t.type = Tok::Compare;
                ++i;
                if (i < n && m_text.at(i) == QLatin1Char('>')) {
                    t.op = int(Op::Ne);
                    ++i;
                } else if (i < n && m_text.at(i) == QLatin1Char('=')) {
                    t.op = int(Op::Le);
                    ++i;
                } else {
                    t.op = int(Op::Lt);
                }
            } else if (c == QLatin1Char('>')) {
                t.type = Tok::Compare;
                ++i;
                if (i < n && m_text.at(i) == QLatin1Char('=')) {
                    t.op = int(Op::Ge);
                    ++i;
                } else {
                    t.op = int(Op::Gt);
                }
            } else if (c == QLatin1Char('\'')) {
                t.type = Tok::String;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (m_text.at(i) == QLatin1Char('\'')) {
                        if (i + 1 < n && m_text.at(i + 1) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    t.text += m_text.at(i++);
                }
                if (!closed)
                    fail(QStringLiteral("не закрыта кавычка, открытая в позиции %1").arg(t.pos + 1));
            } else if (c == QLatin1Char('[')) {
                t.type = Tok::Name;
                t.bracketed = true;
                const qsizetype close = m_text.indexOf(QLatin1Char(']'), i + 1);
                if (close < 0)
                    fail(QStringLiteral("не закрыта квадратная скобка, открытая в позиции %1").arg(t.pos + 1));
                t.text = m_text.mid(i + 1, close - i - 1).trimmed();
                i = close + 1;
            } else if (isAsciiDigit(c)
                       || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i + 1 < n
                           && isAsciiDigit(m_text.at(i + 1)))) {
                t.type = Tok::Number;
                ++i;
                while (i < n && isAsciiDigit(m_text.at(i)))
                    ++i;
                // The fraction part is taken only when a digit follows the separator, so "1."
                // gives the Number "1" and then fails on '.'. There is no exponent form.
                if (i + 1 < n && (m_text.at(i) == QLatin1Char('.') || m_text.at(i) == decimalSeparator())
                    && isAsciiDigit(m_text.at(i + 1))) {
                    ++i;
                    while (i < n && isAsciiDigit(m_text.at(i)))
                        ++i;
                }
                t.text = m_text.mid(t.pos, i - t.pos);
            } else if (isNameStart(c)) {
                while (i < n && isNamePart(m_text.at(i)))
                    ++i;
                t.text = m_text.mid(t.pos, i - t.pos);
                t.type = Tok::Name;
                if (t.text.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
                    t.type = Tok::And;
                else if (t.text.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0)
                    t.type = Tok::Or;
                else if (t.text.compare(QLatin1String("not"), Qt::CaseInsensitive) == 0)
                    t.type = Tok::Not;
            } else {
                fail(QStringLiteral("недопустимый символ «%1» в позиции %2").arg(c).arg(i + 1));
            }
            t.len = i - t.pos;
            m_tokens.push_back(t);
        }
    }

    const Token &peek() const { return m_tokens[m_pos]; }
    const Token &take() { return m_tokens[m_pos++]; }

    // Counts nested parentheses and nots, and each caller decrements after its inner parse. Chains
    // of and or or are parsed by loops and do not count. Level MaxDepth+1 fails, which bounds
    // recursion both here and in eval().
    void enter()
    {
        if (++m_depth > FilterExpr::MaxDepth)
            fail(QStringLiteral("слишком глубокая вложенность скобок и «not» (больше %1 уровней)")
                     .arg(FilterExpr::MaxDepth));
    }

    int addNode(const Node &node)
    {
        m_out.m_nodes.push_back(node);
        return int(m_out.m_nodes.size()) - 1;
    }

    // The children are copied in one contiguous run, m_children[first .. first+count). The node is
    // added after its children, so its index is greater than theirs.
    int addList(Kind kind, const std::vector<int> &children)
    {
        Node node;
        node.kind = kind;
        node.first = int(m_out.m_children.size());
        node.count = int(children.size());
        m_out.m_children.insert(m_out.m_children.end(), children.begin(), children.end());
        return addNode(node);
    }

    // "a or b or c" becomes one Or node with three children, not nested pairs. A single part
    // returns its own index and adds no node.
    int parseOr()
    {
        std::vector<int> parts{parseAnd()};
        while (peek().type == Tok::Or) {
            take();
            parts.push_back(parseAnd());
        }
        return parts.size() == 1 ? parts.front() : addList(Kind::Or, parts);
    }

    int parseAnd()
    {
        std::vector<int> parts{parseNot()};
        while (peek().type == Tok::And) {
            take();
            parts.push_back(parseNot());
        }
        return parts.size() == 1 ? parts.front() : addList(Kind::And, parts);
    }

    // Recursive, so "not not x" gives two Not nodes, and each level counts toward the depth limit.
    int parseNot()
    {
        if (peek().type != Tok::Not)
            return parsePrimary();
        take();
        enter();
        const int child = parseNot();
        --m_depth;
        return addList(Kind::Not, {child});
    }

    // A parenthesised group adds no node of its own; it returns the index of its inner expression.
    int parsePrimary()
    {
        if (peek().type == Tok::LParen) {
            take();
            enter();
            const int inner = parseOr();
            --m_depth;
            if (peek().type != Tok::RParen) {
                if (peek().type == Tok::End)
                    fail(QStringLiteral("не закрыта круглая скобка"));
                fail(QStringLiteral("ожидалась «)» вместо «%1»").arg(tokenText(peek())));
            }
            take();
            return inner;
        }
        return parseComparison();
    }

    // Field lookup comes first, so a field named True wins over the literal. Only an unknown,
    // unbracketed true or false becomes a boolean. Its text "True" or "False" is what a text field
    // or another text literal compares with.
    Operand parseOperand()
    {
        const Token &t = peek();
        Operand o;
        o.shown = tokenText(t);
        switch (t.type) {
        case Tok::Name: {
            take();
            if (m_resolve(t.text, &o.field)) {
                o.isField = true;
                return o;
            }
            if (!t.bracketed
                && (t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                    || t.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
                o.boolean = true;
                o.boolValue = t.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                o.text = o.boolValue ? QStringLiteral("True") : QStringLiteral("False");
                return o;
            }
            fail(QStringLiteral("нет поля %1").arg(t.text));
        }
        case Tok::String:
            take();
            o.text = t.text;
            o.quoted = true;
            return o;
        case Tok::Number:
            take();
            o.text = t.text;
            o.number = true;
            return o;
        case Tok::End:
            fail(QStringLiteral("выражение оборвано: ожидалось имя поля или значение"));
        default:
            fail(QStringLiteral("ожидалось имя поля или значение вместо «%1»").arg(tokenText(t)));
        }
    }

    // Used when the literal stands on the left: "5 < a" is stored as "a > 5". = and <> are
    // symmetric and come back unchanged.
    static Op flipped(Op op)
    {
        switch (op) {
        case Op::Lt:
            return Op::Gt;
        case Op::Gt:
            return Op::Lt;
        case Op::Le:
            return Op::Ge;
        case Op::Ge:
            return Op::Le;
        default:
            return op;
        }
    }

    // Keeps each field once, in the order it first appears.
    void noteField(int index)
    {
        if (std::find(m_out.m_fields.begin(), m_out.m_fields.end(), index) == m_out.m_fields.end())
            m_out.m_fields.push_back(index);
    }

    [[noreturn]] void badLiteral(const Operand &lit, const FilterExpr::FieldRef &field)
    {
        fail(QStringLiteral("значение %1 не подходит для поля %2").arg(lit.shown, field.name));
    }

    // Picks the node kind from values::kindOf(field.type). For a Number kind, a boolean literal
    // gives 0 or 1. A Boolean field converts any other literal through values::convert. Other
    // numeric fields parse the literal text, so the quoted '12' is accepted too. A Moment field
    // rejects a boolean or an unquoted number and parses the rest with values::parseDateTime. Any
    // other kind keeps the literal text as written: a = 5 on a text field compares with "5", and a
    // = true compares with "True".
    int fieldAgainstLiteral(const FilterExpr::FieldRef &field, Op op, const Operand &lit)
    {
        Node node;
        node.op = op;
        node.field = field.index;
        noteField(field.index);
        switch (values::kindOf(field.type)) {
        case values::Kind::Number:
            node.kind = Kind::Number;
            if (lit.boolean) {
                node.number = lit.boolValue ? 1 : 0;
            } else if (field.type == FieldType::Boolean) {
                bool b = false;
                try {
                    b = values::convert(lit.text, FieldType::Boolean, 0).toBool();
                } catch (const ConversionError &) {
                    badLiteral(lit, field);
                }
                node.number = b ? 1 : 0;
            } else if (!parseNumberText(lit.text, &node.number)) {
                badLiteral(lit, field);
            }
            break;
        case values::Kind::Moment: {
            QDateTime dt;
            if (lit.boolean || lit.number || !values::parseDateTime(lit.text, &dt))
                badLiteral(lit, field);
            node.kind = Kind::Moment;
            node.moment = values::momentOf(dt);
            break;
        }
        default:
            node.kind = Kind::Text;
            node.text = lit.text;
            break;
        }
        return addNode(node);
    }

    int parseComparison()
    {
        const Operand left = parseOperand();
        if (peek().type != Tok::Compare) {
            if (peek().type == Tok::End)
                fail(QStringLiteral("после «%1» ожидался знак сравнения (=, <>, <, >, <=, >=)").arg(left.shown));
            fail(QStringLiteral("после «%1» ожидался знак сравнения вместо «%2»").arg(left.shown, tokenText(peek())));
        }
        const Op op = Op(take().op);
        const Operand right = parseOperand();

        if (left.isField && !right.isField)
            return fieldAgainstLiteral(left.field, op, right);
        if (!left.isField && right.isField)
            return fieldAgainstLiteral(right.field, flipped(op), left);
        // Two fields must share a kind, and either both or neither may be Boolean. So an Integer
        // field against a Boolean field fails, even though both have the Number kind.
        if (left.isField && right.isField) {
            const values::Kind ka = values::kindOf(left.field.type);
            const values::Kind kb = values::kindOf(right.field.type);
            const bool boolA = left.field.type == FieldType::Boolean;
            const bool boolB = right.field.type == FieldType::Boolean;
            if (ka != kb || boolA != boolB)
                fail(QStringLiteral("поля %1 и %2 нельзя сравнивать").arg(left.field.name, right.field.name));
            Node node;
            node.kind = Kind::Fields;
            node.op = op;
            node.field = left.field.index;
            node.field2 = right.field.index;
            noteField(node.field);
            noteField(node.field2);
            return addNode(node);
        }
        // Two literals are decided now. When both are numbers or booleans they compare as doubles:
        // "True = 1" gives 1 against 1, cmp 0, true. Otherwise their texts go through compareText,
        // so '5' = 5 compares "5" with "5".
        Node node;
        node.kind = Kind::Constant;
        double a = 0;
        double b = 0;
        int cmp = 0;
        if ((left.number || left.boolean) && (right.number || right.boolean)) {
            if (left.boolean)
                a = left.boolValue;
            else
                parseNumberText(left.text, &a);
            if (right.boolean)
                b = right.boolValue;
            else
                parseNumberText(right.text, &b);
            cmp = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            cmp = compareText(left.text, right.text, false);
        }
        node.flag = FilterExpr::test(op, cmp);
        return addNode(node);
    }

    // References to the caller's text and resolver, and to the expression being built.
    const QString &m_text;
    const FilterExpr::Resolver &m_resolve;
    FilterExpr &m_out;
    std::vector<Token> m_tokens;
    // Index of the next token; only take() advances it.
    size_t m_pos = 0;
    int m_depth = 0;
};

FilterExpr FilterExpr::compile(const QString &text, const Resolver &resolve)
{
    FilterExpr expr;
    FilterParser parser(text, resolve, expr);
    parser.run();
    return expr;
}

// Maps a three-way result (<0, 0, >0) to the operator. For example cmp -1 with Le gives true.
bool FilterExpr::test(Op op, int cmp)
{
    switch (op) {
    case Op::Eq:
        return cmp == 0;
    case Op::Ne:
        return cmp != 0;
    case Op::Lt:
        return cmp < 0;
    case Op::Gt:
        return cmp > 0;
    case Op::Le:
        return cmp <= 0;
    case Op::Ge:
        return cmp >= 0;
    }
    return false;
}

// Recursive over node indexes. And stops at its first false child and Or at its first true one, so
// later children are not read.
bool FilterExpr::eval(int index, const Row &row) const
{
    const Node &node = m_nodes[size_t(index)];
    switch (node.kind) {
    case Kind::And:
        for (int i = 0; i < node.count; ++i)
            if (!eval(m_children[size_t(node.first + i)], row))
                return false;
        return true;
    case Kind::Or:
        for (int i = 0; i < node.count; ++i)
            if (eval(m_children[size_t(node.first + i)], row))
                return true;
        return false;
    case Kind::Not:
        return !eval(m_children[size_t(node.first)], row);
    case Kind::Constant:
        return node.flag;
    case Kind::Number: {
        double x;
        // A null value, or one of another kind, fails every operator, <> included.
        if (!row.number(node.field, &x))
            return false;
        // A NaN value makes both < and > false, so cmp would be 0 and =, <= and >= would pass.
        // Only <> is true instead.
        if (x != x) // NaN
            return node.op == Op::Ne;
        return test(node.op, x < node.number ? -1 : (x > node.number ? 1 : 0));
    }
    case Kind::Moment: {
        qint64 x;
        if (!row.moment(node.field, &x))
            return false;
        return test(node.op, x < node.moment ? -1 : (x > node.moment ? 1 : 0));
    }
    case Kind::Text: {
        const QString *text = row.text(node.field);
        if (!text)
            return false;
        const QString &s = *text;
        // = and <> use exact QString equality; only the ordering operators go through compareText.
        if (node.op == Op::Eq)
            return s == node.text;
        if (node.op == Op::Ne)
            return s != node.text;
        return test(node.op, compareText(s, node.text, false));
    }
    // Two fields are read as whole QVariants. A null on either side makes the comparison false,
    // whatever the operator.
    case Kind::Fields: {
        const QVariant a = row.value(node.field);
        const QVariant b = row.value(node.field2);
        if (values::kindOf(a) == values::Kind::Null || values::kindOf(b) == values::Kind::Null)
            return false;
        return test(node.op, values::compare(a, b, false));
    }
    }
    return false;
}

} // namespace platform
