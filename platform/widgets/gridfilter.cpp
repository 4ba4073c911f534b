/*
 * Translates a grid filter cell into the dataset's filter language. translateFilterCell drives a
 * Parser over the trimmed text, reading operator, value and join keyword in turn. Each condition
 * is emitted as a field reference, an operator and a quoted literal checked against the field
 * type. Every error is thrown as AppError through fail. filterCellValue goes the other way,
 * quoting a value whenever the parser would otherwise split or reinterpret it.
 */
#include "platform/widgets/gridfilter.h"

#include "platform/dataset/values.h"
#include "platform/system/errors.h"

#include <QRegularExpression>

namespace platform {

namespace {

// A join keyword with the blanks around it, at a given position.
const QRegularExpression &joinPattern()
{
    // Group 2 is empty when the keyword ends the text; readJoin reports that as a missing
    // condition.
    static const QRegularExpression re(QStringLiteral("\\s+(and|or)(\\s+|$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

[[noreturn]] void fail(const QString &reason)
{
    throw AppError(reason);
}

QString fieldRef(const QString &name)
{
    // A plain identifier (a letter or underscore first, then letters, digits or underscores) is
    // written bare; any other name goes in brackets: Order date becomes [Order date].
    bool plain = !name.isEmpty() && (name.at(0).isLetter() || name.at(0) == QLatin1Char('_'));
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    return plain ? name : QLatin1Char('[') + name + QLatin1Char(']');
}

QString literalFor(FieldType type, const QString &value)
{
    if (type == FieldType::String || type == FieldType::Memo)
        return quotedFilterLiteral(value);
    // Non-text values are converted to the field type and written back in their display form. An
    // invalid conversion result means no value was given.
    const QVariant v = values::convert(QVariant(value), type, 0); // ConversionError
    if (!v.isValid())
        fail(QStringLiteral("не указано значение"));
    return quotedFilterLiteral(values::displayText(v, type));
}

struct Parser {
    const QString &text;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    void skipBlanks()
    {
        while (!atEnd() && text.at(pos).isSpace())
            ++pos;
    }

    QString readOperator()
    {
        // Two-character operators are tried first, so >= is not read as > followed by a value
        // starting with =. When no operator is present, nothing is consumed and = is returned.
        static const char *const ops[] = {">=", "<=", "<>", ">", "<", "="};
        for (const char *op : ops) {
            const QLatin1String o(op);
            if (QStringView(text).mid(pos).startsWith(o)) {
                pos += o.size();
                return o;
            }
        }
        return QStringLiteral("=");
    }

    // A join keyword at pos: its lower-case text, and pos moved past it; empty when none.
    QString readJoin()
    {
        const QRegularExpressionMatch m =
            joinPattern().match(text, pos, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return QString();
        // For example, «a and» matches here with an empty group 2 and fails.
        if (m.capturedLength(2) == 0)
            fail(QStringLiteral("после «%1» нет условия").arg(m.captured(1)));
        pos = m.capturedEnd(0);
        return m.captured(1).toLower();
    }

    QString readValue()
    {
        // Inside quotes a doubled quote stands for one: 'O''Neil' gives O'Neil. Anything after the
        // closing quote must be the end or a join keyword, else translateFilterCell reports it as
        // extra text.
        if (!atEnd() && text.at(pos) == QLatin1Char('\'')) {
            QString value;
            ++pos;
            for (;;) {
                if (atEnd())
                    fail(QStringLiteral("нет закрывающей кавычки"));
                const QChar c = text.at(pos++);
                if (c != QLatin1Char('\'')) {
                    value += c;
                } else if (!atEnd() && text.at(pos) == QLatin1Char('\'')) {
                    value += c;
                    ++pos;
                } else {
                    break;
                }
            }
            return value;
        }
        const qsizetype start = pos;
        // An unquoted value runs up to a blank that begins a join keyword, so «New York» stays one
        // value while «a or b» stops before « or».
        while (!atEnd()) {
            if (text.at(pos).isSpace()) {
                const QRegularExpressionMatch m =
                    joinPattern().match(text, pos, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption);
                if (m.hasMatch())
                    break;
            }
            ++pos;
        }
        const QString value = text.mid(start, pos - start).trimmed();
        if (value.isEmpty())
            fail(QStringLiteral("не указано значение"));
        return value;
    }
};

} // namespace

QString quotedFilterLiteral(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString filterCellValue(const QString &value)
{
    // Quotes an empty value, one with outer blanks (which would be trimmed), one starting with an
    // operator sign or a quote, or one holding a blank followed by a join keyword: «a or b»
    // becomes 'a or b'. The empty case is tested first, so value.at(0) is never read on an empty
    // string.
    bool quote = value.isEmpty() || value.trimmed() != value;
    if (!quote) {
        const QChar c = value.at(0);
        quote = c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') || c == QLatin1Char('\'');
    }
    if (!quote) {
        for (qsizetype i = 0; i < value.size() && !quote; ++i)
            quote = value.at(i).isSpace()
                && joinPattern()
                       .match(value, i, QRegularExpression::NormalMatch,
                              QRegularExpression::AnchorAtOffsetMatchOption)
                       .hasMatch();
    }
    return quote ? quotedFilterLiteral(value) : value;
}

QString translateFilterCell(const QString &fieldName, FieldType type, const QString &expression)
{
    const QString text = expression.trimmed();
    if (text.isEmpty())
        return QString();
    Parser p{text};
    QStringList parts;
    for (;;) {
        p.skipBlanks();
        const QString op = p.readOperator();
        p.skipBlanks();
        // An operator alone, such as «>=», leaves no value and fails here.
        if (p.atEnd())
            fail(QStringLiteral("не указано значение"));
        const QString value = p.readValue();
        parts << fieldRef(fieldName) + op + literalFor(type, value);
        if (p.atEnd())
            break;
        const QString join = p.readJoin();
        if (join.isEmpty())
            fail(QStringLiteral("лишний текст «%1»").arg(text.mid(p.pos).trimmed()));
        parts << join;
    }
    // Several conditions are joined by spaces inside parentheses: «a or b» on field Name gives
    // (Name='a' or Name='b').
    if (parts.size() == 1)
        return parts.front();
    return QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace platform
