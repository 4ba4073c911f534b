#include "platform/report/scripttranslate.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace platform {

namespace {

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

const QStringList &systemVariables()
{
    static const QStringList names = {QStringLiteral("Page"), QStringLiteral("TotalPages"),
                                      QStringLiteral("Line"), QStringLiteral("Date"),
                                      QStringLiteral("Time")};
    return names;
}

QString quoteJs(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

class Translator {
public:
    Translator(const QString &code, const std::function<int(const AggregateCall &)> &aggregate,
               const FieldRefFunction &field)
        : s(code), agg(aggregate), fieldRef(field)
    {
    }

    QString run()
    {
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                copyString();
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
                const int end = s.indexOf(QLatin1Char('\n'), i);
                copyTo(end < 0 ? s.size() : end);
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                const int end = s.indexOf(QLatin1String("*/"), i + 2);
                copyTo(end < 0 ? s.size() : end + 2);
            } else if (c == QLatin1Char('<') && angleForm()) {
                // done
            } else if (identStart(c)) {
                identifier();
            } else if (c.isDigit()) {
                int j = i;
                while (j < s.size() && (identChar(s.at(j)) || s.at(j) == QLatin1Char('.')))
                    ++j;
                copyTo(j);
            } else {
                out += c;
                ++i;
            }
        }
        return out;
    }

private:
    QChar peek(int k) const { return i + k < s.size() ? s.at(i + k) : QChar(); }
    void copyTo(int end)
    {
        out += s.mid(i, end - i);
        i = end;
    }
    int skipBlanks(int j) const
    {
        while (j < s.size() && s.at(j).isSpace())
            ++j;
        return j;
    }
    int stringEnd(int j) const // j at the opening quote; returns the index after the closing one
    {
        const QChar q = s.at(j);
        ++j;
        while (j < s.size() && s.at(j) != q) {
            if (s.at(j) == QLatin1Char('\\'))
                ++j;
            ++j;
        }
        return std::min<int>(j + 1, s.size());
    }
    void copyString() { copyTo(stringEnd(i)); }

    QChar previousSignificant() const
    {
        for (int k = out.size() - 1; k >= 0; --k)
            if (!out.at(k).isSpace())
                return out.at(k);
        return QChar();
    }

    // ds."Field" starting at j (after the identifier); returns the end or -1.
    int fieldTail(int j, QString *field) const
    {
        j = skipBlanks(j);
        if (j >= s.size() || s.at(j) != QLatin1Char('.'))
            return -1;
        j = skipBlanks(j + 1);
        if (j >= s.size() || s.at(j) != QLatin1Char('"'))
            return -1;
        const int close = s.indexOf(QLatin1Char('"'), j + 1);
        if (close < 0)
            return -1;
        *field = s.mid(j + 1, close - j - 1);
        return close + 1;
    }

    // <ds."Field"> or <Variable> at i.
    bool angleForm()
    {
        int j = skipBlanks(i + 1);
        if (j >= s.size() || !identStart(s.at(j)))
            return false;
        int k = j;
        while (k < s.size() && identChar(s.at(k)))
            ++k;
        const QString name = s.mid(j, k - j);
        QString field;
        int end = fieldTail(k, &field);
        if (end >= 0) {
            end = skipBlanks(end);
            if (end < s.size() && s.at(end) == QLatin1Char('>')) {
                out += fieldCall(name, field);
                i = end + 1;
                return true;
            }
            return false;
        }
        if (!systemVariables().contains(name))
            return false;
        if (k < s.size() && s.at(k) == QLatin1Char('#'))
            ++k;
        k = skipBlanks(k);
        if (k >= s.size() || s.at(k) != QLatin1Char('>'))
            return false;
        out += QStringLiteral("__r.sys(%1)").arg(quoteJs(name));
        i = k + 1;
        return true;
    }

    void identifier()
    {
        int k = i;
        while (k < s.size() && identChar(s.at(k)))
            ++k;
        const QString name = s.mid(i, k - i);
        const bool member = previousSignificant() == QLatin1Char('.');
        if (member) {
            copyTo(k);
            return;
        }
        QString field;
        const int end = fieldTail(k, &field);
        if (end >= 0) {
            out += fieldCall(name, field);
            i = end;
            return;
        }
        const int next = skipBlanks(k);
        const QChar nc = next < s.size() ? s.at(next) : QChar();
        if (systemVariables().contains(name)) {
            if (k < s.size() && s.at(k) == QLatin1Char('#')) {
                out += QStringLiteral("__r.sys(%1)").arg(quoteJs(name));
                i = k + 1;
                return;
            }
            if (nc != QLatin1Char('(') && nc != QLatin1Char('.')
                && !(nc == QLatin1Char('=') && next + 1 < s.size() && s.at(next + 1) != QLatin1Char('='))) {
                out += QStringLiteral("__r.sys(%1)").arg(quoteJs(name));
                i = k;
                return;
            }
        }
        static const QHash<QString, AggregateKind> aggregates = {
            {QStringLiteral("SUM"), AggregateKind::Sum}, {QStringLiteral("COUNT"), AggregateKind::Count},
            {QStringLiteral("MIN"), AggregateKind::Min}, {QStringLiteral("MAX"), AggregateKind::Max},
            {QStringLiteral("AVG"), AggregateKind::Avg},
        };
        const auto kind = aggregates.constFind(name.toUpper());
        if (agg && kind != aggregates.constEnd() && nc == QLatin1Char('(')) {
            const int close = matchingParen(next);
            if (close > 0) {
                const QStringList args = splitArguments(s.mid(next + 1, close - next - 1));
                AggregateCall call;
                call.kind = *kind;
                if (call.kind == AggregateKind::Count) {
                    call.bandName = args.value(0).trimmed();
                } else {
                    call.expression = translateScript(args.value(0), {}, fieldRef);
                    call.bandName = args.value(1).trimmed();
                }
                out += QStringLiteral("__r.agg(%1)").arg(agg(call));
                i = close + 1;
                return;
            }
        }
        copyTo(k);
    }

    int matchingParen(int open) const
    {
        int depth = 0;
        for (int j = open; j < s.size(); ++j) {
            const QChar c = s.at(j);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                j = stringEnd(j) - 1;
            } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
                if (--depth == 0)
                    return j;
            }
        }
        return -1;
    }

    static QStringList splitArguments(const QString &a)
    {
        QStringList out;
        int depth = 0;
        QString cur;
        for (int j = 0; j < a.size(); ++j) {
            const QChar c = a.at(j);
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const int start = j;
                const QChar q = c;
                ++j;
                while (j < a.size() && a.at(j) != q)
                    ++j;
                cur += a.mid(start, j - start + 1);
                continue;
            }
            if (c == QLatin1Char('(') || c == QLatin1Char('['))
                ++depth;
            else if (c == QLatin1Char(')') || c == QLatin1Char(']'))
                --depth;
            if (c == QLatin1Char(',') && depth == 0) {
                out << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        out << cur;
        return out;
    }

    QString fieldCall(const QString &dataset, const QString &field) const
    {
        if (fieldRef)
            return QStringLiteral("__f%1.v").arg(fieldRef(dataset, field));
        return QStringLiteral("__r.field(%1, %2)").arg(quoteJs(dataset), quoteJs(field));
    }

    const QString &s;
    const std::function<int(const AggregateCall &)> &agg;
    const FieldRefFunction &fieldRef;
    QString out;
    int i = 0;
};

} // namespace

QString translateScript(const QString &code, const std::function<int(const AggregateCall &)> &aggregate,
                        const FieldRefFunction &field)
{
    return Translator(code, aggregate, field).run();
}

QList<TextSegment> splitExpressions(const QString &text)
{
    QList<TextSegment> out;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        int depth = 0;
        int j = i;
        int close = -1;
        for (; j < text.size(); ++j) {
            const QChar d = text.at(j);
            if ((d == QLatin1Char('\'') || d == QLatin1Char('"')) && depth > 0) {
                const int end = text.indexOf(d, j + 1);
                if (end < 0)
                    break;
                j = end;
            } else if (d == QLatin1Char('[')) {
                ++depth;
            } else if (d == QLatin1Char(']')) {
                if (--depth == 0) {
                    close = j;
                    break;
                }
            }
        }
        if (close < 0) {
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            out.append({false, literal});
            literal.clear();
        }
        out.append({true, text.mid(i + 1, close - i - 1)});
        i = close + 1;
    }
    if (!literal.isEmpty())
        out.append({false, literal});
    return out;
}

} // namespace platform
