/*
 * Three text passes over report scripts. translateScript rewrites a script for the engine: field
 * references ds."F" and <ds."F"> become reader expressions, system variables become __r.sys calls,
 * and SUM, COUNT, MIN, MAX and AVG calls go to the aggregate callback and are replaced by __r.agg
 * with the id it returns; strings and comments are copied unchanged. splitExpressions cuts a box
 * text into literal parts and bracketed expressions. callOnlyTopLevelFunctions lexes a script,
 * pairs its brackets and returns the top-level function declarations whose names are declared once
 * and only ever called. Any lexing or bracket failure gives an empty list.
 */
#include "platform/report/scripttranslate.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

namespace platform {

namespace {

// Digits may continue a name but not start one, so "2x" is read as a number by the callers, not as
// a name.
bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$'); }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

const QStringList &systemVariables()
{
    static const QStringList names = {QStringLiteral("Page"), QStringLiteral("TotalPages"),
                                      QStringLiteral("Line"), QStringLiteral("Date"),
                                      QStringLiteral("Time")};
    return names;
}

// Only the backslash and the double quote are escaped. For example, a"b becomes "a\"b", and Page
// becomes "Page".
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


// The tokens of a script, enough to find its top-level declarations: names, punctuation
// one character at a time, and literals (strings, templates, numbers, regular
// expressions) as one token each. The expressions inside a template's ${...} are read
// as tokens of their own.
struct Token {
    // start and end are half-open offsets into the lexed code. newlineBefore is set when a line
    // break, including one inside a block comment, separates the token from the one before it.
    enum Kind { Name, Punct, Literal } kind = Punct;
    int start = 0;
    int end = 0;
    bool newlineBefore = false;
};

// Keywords never count as declared names or as uses of a function. A keyword before a line break
// does not end a statement, so "return\nfunction f(){}" is not taken as a declaration.
bool isKeyword(QStringView w)
{
    static const QSet<QStringView> words = {
        u"break",  u"case",   u"catch",  u"class",    u"const", u"continue", u"debugger", u"default", u"delete",
        u"do",     u"else",   u"export", u"extends",  u"finally", u"for",    u"function", u"if",      u"import",
        u"in",     u"instanceof", u"new", u"return",  u"super", u"switch",   u"this",     u"throw",   u"try",
        u"typeof", u"var",    u"void",   u"while",    u"with",  u"yield",    u"let",      u"static",  u"await",
        u"async",  u"of",     u"null",   u"true",     u"false",
    };
    return words.contains(w);
}

// After these words an expression starts, so that "/" begins a regular expression.
bool expressionAfter(QStringView w)
{
    for (const char *k : {"return", "typeof", "instanceof", "in", "of", "new", "delete", "void", "throw", "case",
                          "do", "else", "yield", "await"})
        if (w == QLatin1String(k))
            return true;
    return false;
}

// run() gives nullopt when a block comment, string, template or regular expression is not closed,
// when a quoted string or regular expression meets a line break, or when braces are left open.
class Lexer {
public:
    explicit Lexer(const QString &code) : s(code) {}

    std::optional<QList<Token>> run()
    {
        // Each "{" pushes false and each "${" pushes true. A "}" whose top entry is true goes back
        // to template text. In `a${ {b:1}.b }c`, the inner braces push and pop false, and the last
        // "}" resumes the template.
        QList<bool> braces; // true: the brace closes a template's ${
        bool newline = false;
        while (i < s.size()) {
            const QChar c = s.at(i);
            // All four line terminators set the flag, so the next token records newlineBefore,
            // which statementStart relies on.
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029)) {
                newline = true;
                ++i;
            } else if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
                // The line break itself is left for the loop, so that it still sets the newline
                // flag.
                while (i < s.size() && s.at(i) != QLatin1Char('\n') && s.at(i) != QLatin1Char('\r'))
                    ++i;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                const int end = s.indexOf(QLatin1String("*/"), i + 2);
                if (end < 0)
                    return std::nullopt;
                for (int k = i; k < end; ++k)
                    if (s.at(k) == QLatin1Char('\n') || s.at(k) == QLatin1Char('\r'))
                        newline = true;
                i = end + 2;
            } else {
                Token t;
                t.start = i;
                t.newlineBefore = newline;
                newline = false;
                if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                    if (!quoted(c))
                        return std::nullopt;
                    t.kind = Token::Literal;
                } else if (c == QLatin1Char('`') || (c == QLatin1Char('}') && !braces.isEmpty() && braces.last())) {
                    if (c == QLatin1Char('}'))
                        braces.removeLast(); // the substitution ends, the template goes on
                    ++i;
                    const int r = templateRest();
                    if (r < 0)
                        return std::nullopt;
                    if (r == 1)
                        braces.append(true);
                    t.kind = Token::Literal;
                } else if (c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit())) {
                    while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('.')
                                            || s.at(i) == QLatin1Char('_')))
                        ++i;
                    t.kind = Token::Literal;
                } else if (identStart(c) || c == QLatin1Char('\\')) {
                    while (i < s.size() && (identChar(s.at(i)) || s.at(i) == QLatin1Char('\\')))
                        ++i;
                    t.kind = Token::Name;
                } else if (c == QLatin1Char('/') && regexAllowed()) {
                    if (!regex())
                        return std::nullopt;
                    t.kind = Token::Literal;
                } else {
                    // Ordinary braces are tracked as well, so that a "}" closing a block inside
                    // "${...}" does not end the substitution.
                    if (c == QLatin1Char('{'))
                        braces.append(false);
                    else if (c == QLatin1Char('}') && !braces.isEmpty())
                        braces.removeLast();
                    ++i;
                    t.kind = Token::Punct;
                }
                t.end = i;
                tokens.append(t);
            }
        }
        if (!braces.isEmpty())
            return std::nullopt;
        return tokens;
    }

private:
    QChar peek(int k) const { return i + k < s.size() ? s.at(i + k) : QChar(); }

    // A raw line feed inside the quotes fails the string. A backslash skips the next character, so
    // \" does not close it.
    bool quoted(QChar q)
    {
        ++i;
        while (i < s.size() && s.at(i) != q) {
            if (s.at(i) == QLatin1Char('\n'))
                return false;
            if (s.at(i) == QLatin1Char('\\'))
                ++i;
            ++i;
        }
        if (i >= s.size())
            return false;
        ++i;
        return true;
    }

    // Reads a template's text up to its end (0) or to a ${ (1); -1 when it is not closed.
    int templateRest()
    {
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\\')) {
                i += 2;
            } else if (c == QLatin1Char('`')) {
                ++i;
                return 0;
            } else if (c == QLatin1Char('$') && peek(1) == QLatin1Char('{')) {
                i += 2;
                return 1;
            } else {
                ++i;
            }
        }
        return -1;
    }

    // After a literal or after ")", "]" or "}", a "/" divides, as in "(a)/2". At the start, or
    // after other punctuation such as "=" or "(", a regular expression begins.
    bool regexAllowed() const
    {
        if (tokens.isEmpty())
            return true;
        const Token &p = tokens.last();
        if (p.kind == Token::Literal)
            return false;
        if (p.kind == Token::Name)
            return expressionAfter(QStringView(s).mid(p.start, p.end - p.start));
        const QChar c = s.at(p.start);
        return c != QLatin1Char(')') && c != QLatin1Char(']') && c != QLatin1Char('}');
    }

    bool regex()
    {
        ++i;
        bool inClass = false;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                return false;
            if (c == QLatin1Char('\\')) {
                i += 2;
                continue;
            }
            ++i;
            // Inside a character class a "/" does not close the expression, so /[/]/ is one token.
            if (c == QLatin1Char('['))
                inClass = true;
            else if (c == QLatin1Char(']'))
                inClass = false;
            else if (c == QLatin1Char('/') && !inClass)
                break;
        }
        // i passes the end only when the last character was a backslash.
        if (i > s.size())
            return false;
        // The flags after the closing slash, such as "gi", belong to the same token.
        while (i < s.size() && identChar(s.at(i)))
            ++i;
        return true;
    }

    // Only a reference is kept, so the code must outlive the Lexer.
    const QString &s;
    int i = 0;
    QList<Token> tokens;
};

// Copies the code to out piece by piece and rewrites only at names and at "<" forms. Quoted text
// and comments are copied whole, so names inside them are never rewritten.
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
            // A template literal is copied up to its next backtick, so field references inside its
            // ${...} stay as written.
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
        out += QStringView(s).mid(i, end - i);
        i = end;
    }
    int skipBlanks(int j) const
    {
        while (j < s.size() && s.at(j).isSpace())
            ++j;
        return j;
    }
    // An unclosed string runs to the end of the code; the min keeps the result inside it.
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

    // This reads the already translated output, so in "obj.Page" the dot before Page marks it as a
    // member, and Page stays as written.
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
            // A field form with no closing ">" is left for the main loop. The "<" is copied, and
            // identifier() still rewrites ds."F" after it.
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

    // The checks go in order: member after a dot, field reference, system variable, aggregate
    // call; otherwise the name is copied.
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
            // A "#" straight after the name always marks the system variable, and the "#" is
            // consumed.
            if (k < s.size() && s.at(k) == QLatin1Char('#')) {
                out += QStringLiteral("__r.sys(%1)").arg(quoteJs(name));
                i = k + 1;
                return;
            }
            // A bare system variable is rewritten unless a "(", a "." or a single "=" follows. So
            // "Page == 1" gives __r.sys("Page") == 1, while "Date = x" and "Date.now()" stay as
            // written.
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
        // Aggregates are recognised only when a callback is given and "(" follows, in any case, so
        // "sum(x)" counts too.
        const auto kind = agg && nc == QLatin1Char('(') ? aggregates.constFind(name.toUpper()) : aggregates.constEnd();
        if (kind != aggregates.constEnd()) {
            const int close = matchingParen(next);
            // With no matching bracket (-1), the name falls through and is copied as plain text.
            if (close > 0) {
                const QStringList args = splitArguments(s.mid(next + 1, close - next - 1));
                AggregateCall call;
                call.kind = *kind;
                // COUNT's first argument is the band name. For the other kinds, the first argument
                // is translated without an aggregate callback, and the second, empty when missing,
                // is the band. SUM(ds."Qty", Band1) gives an expression read of the field, band
                // "Band1", and __r.agg(id) in the output.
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

    // Quoted text is skipped. "(" and "[" share one depth count, so the first bracket of either
    // kind that brings it back to zero ends the scan.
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

    // Splits at commas that are at depth 0 and outside quotes, so "x, f(a,b), 'c,d'" gives three
    // arguments. Blanks are kept; the caller trims the band name.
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

    // With a field callback, the reference becomes a property read, __f<id>.v, of the numbered
    // reader object; without one, it becomes a call of __r.field with both names quoted.
    QString fieldCall(const QString &dataset, const QString &field) const
    {
        if (fieldRef)
            return QStringLiteral("__f%1.v").arg(fieldRef(dataset, field));
        return QStringLiteral("__r.field(%1, %2)").arg(quoteJs(dataset), quoteJs(field));
    }

    // References only: the code and both callbacks must outlive the Translator.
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

// "Total: [SUM(x)] pcs" gives the literal "Total: ", the expression "SUM(x)" and the literal "
// pcs". Nested brackets are counted, and quotes inside the brackets are skipped. A "[" with no
// matching "]", or with an unclosed quote, makes the rest of the text literal.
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

QList<TopLevelFunction> callOnlyTopLevelFunctions(const QString &code)
{
    const std::optional<QList<Token>> lexed = Lexer(code).run();
    if (!lexed)
        return {};
    const QList<Token> &t = *lexed;
    const auto text = [&](int k) { return QStringView(code).mid(t[k].start, t[k].end - t[k].start); };
    const auto punct = [&](int k, char c) {
        return k >= 0 && k < t.size() && t[k].kind == Token::Punct && code.at(t[k].start) == QLatin1Char(c);
    };
    // A strict script would compile its functions strictly; leave it as it is.
    if (!t.isEmpty() && t[0].kind == Token::Literal
        && (text(0) == QLatin1String("'use strict'") || text(0) == QLatin1String("\"use strict\"")))
        return {};

    // The partner of every bracket.
    QList<int> partner(t.size(), -1);
    QList<int> open;
    for (int k = 0; k < t.size(); ++k) {
        if (t[k].kind != Token::Punct)
            continue;
        const QChar c = code.at(t[k].start);
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            open.append(k);
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (open.isEmpty())
                return {};
            const QChar o = code.at(t[open.last()].start);
            if ((c == QLatin1Char(')') && o != QLatin1Char('(')) || (c == QLatin1Char(']') && o != QLatin1Char('['))
                || (c == QLatin1Char('}') && o != QLatin1Char('{')))
                return {};
            partner[open.last()] = k;
            partner[k] = open.takeLast();
        }
    }
    if (!open.isEmpty())
        return {};

    // A statement starts after nothing, ";", "}" or the end of a line that ends a value.
    const auto statementStart = [&](int k) {
        if (k == 0 || punct(k - 1, ';') || punct(k - 1, '}'))
            return true;
        if (!t[k].newlineBefore)
            return false;
        const Token &p = t[k - 1];
        if (p.kind == Token::Literal || punct(k - 1, ']'))
            return true;
        return p.kind == Token::Name && !isKeyword(text(k - 1));
    };

    struct Declaration {
        QString name;
        int start;
        int bodyStart;
        int end;
    };
    QList<Declaration> declarations;
    QSet<int> declaredNames; // tokens that name a top-level declaration
    QHash<QStringView, int> otherUses; // views into the code
    // depth counts all three bracket kinds, so only declarations outside every bracket are
    // collected.
    int depth = 0;
    for (int k = 0; k < t.size(); ++k) {
        if (t[k].kind == Token::Punct) {
            const QChar c = code.at(t[k].start);
            if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'))
                --depth;
            continue;
        }
        if (t[k].kind != Token::Name)
            continue;
        // A name after "." is a property and is skipped, except after "...", where it is a use of
        // the name.
        const bool member = punct(k - 1, '.') && !(punct(k - 2, '.') && punct(k - 3, '.'));
        if (member)
            continue;
        const QStringView word = text(k);
        if (word == QLatin1String("function")) {
            // Only the form function name(...) { ... } is collected. The entry runs from
            // "function" to just after the closing "}", and the body starts at its "{".
            if (depth == 0 && statementStart(k) && k + 2 < t.size() && t[k + 1].kind == Token::Name
                && !isKeyword(text(k + 1)) && punct(k + 2, '(')) {
                const int close = partner[k + 2];
                if (punct(close + 1, '{')) {
                    declarations.append(
                        {text(k + 1).toString(), t[k].start, t[close + 1].start, t[partner[close + 1]].end});
                    declaredNames.insert(k + 1);
                }
            }
            continue;
        }
        // Keywords and the name token of a top-level declaration are not uses.
        if (isKeyword(word) || declaredNames.contains(k))
            continue;
        // A call is the only use that leaves the function as it is; a name after
        // "function" declares something else of that name.
        const bool call = punct(k + 1, '(') && !(k > 0 && t[k - 1].kind == Token::Name
                                                  && text(k - 1) == QLatin1String("function"));
        if (!call)
            ++otherUses[word];
    }

    QHash<QString, int> declared;
    for (const Declaration &d : declarations)
        ++declared[d.name];
    QList<TopLevelFunction> out;
    // A name declared twice is dropped, and so is a name with any use other than a call. Each
    // entry carries the name, the full declaration text, and the offsets of "function" and of the
    // body's "{".
    for (const Declaration &d : declarations)
        if (declared.value(d.name) == 1 && !otherUses.contains(d.name))
            out.append({d.name, code.mid(d.start, d.end - d.start), d.start, d.bodyStart});
    return out;
}

} // namespace platform
