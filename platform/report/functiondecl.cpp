/*
 * Parses a Pascal-style function or procedure declaration into a FunctionDeclaration by reading
 * the trimmed text from left to right: the keyword, the name, an optional list of parameter groups
 * in parentheses, a result type after ':' and an optional trailing ';'. Each step cuts what it
 * read off `rest`, so the next step sees only what remains. Every failure throws ReportError
 * through bad(), whose message holds the whole original text and the reason. The helpers above
 * decide what counts as an identifier and as a dotted type name.
 */
#include "platform/report/functiondecl.h"

namespace platform {

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
// An identifier needs a letter or '_' first and only letters, digits or '_' after it; the empty
// string is refused.
bool isIdentifier(const QString &s)
{
    if (s.isEmpty() || !isIdentStart(s.front()))
        return false;
    for (QChar c : s)
        if (!isIdentChar(c))
            return false;
    return true;
}

// Type names may be qualified ("System.Double"); nothing else is allowed.
bool isTypeName(const QString &s)
{
    // "System.Double" splits into "System" and "Double", and each must be an identifier. An empty
    // piece fails, so "A..B", ".A" and the empty string (one empty part) are all refused.
    const QStringList parts = s.split(QLatin1Char('.'));
    for (const QString &p : parts)
        if (!isIdentifier(p))
            return false;
    return true;
}

[[noreturn]] void bad(const QString &text, const QString &why)
{
    throw ReportError(QStringLiteral("Неверное объявление функции \"%1\": %2").arg(text, why));
}

} // namespace

FunctionDeclaration parseFunctionDeclaration(const QString &text)
{
    FunctionDeclaration decl;
    QString rest = text.trimmed();

    // Keyword.
    int pos = 0;
    // The keyword is the leading run of identifier characters, matched without regard to case: in
    // "Function Max(...)" pos stops at the blank after "Function".
    while (pos < rest.size() && isIdentChar(rest.at(pos)))
        ++pos;
    const QString keyword = rest.left(pos);
    if (keyword.compare(QLatin1String("function"), Qt::CaseInsensitive) == 0)
        decl.isFunction = true;
    else if (keyword.compare(QLatin1String("procedure"), Qt::CaseInsensitive) == 0)
        decl.isFunction = false;
    else
        bad(text, QStringLiteral("ожидается Function или Procedure"));
    rest = rest.mid(pos).trimmed();

    // Name.
    pos = 0;
    // The name ends at the first character that cannot be in an identifier, so "Max(A: Real)"
    // stops at '('. A name that starts with a digit is read here but then refused by isIdentifier.
    while (pos < rest.size() && isIdentChar(rest.at(pos)))
        ++pos;
    decl.name = rest.left(pos);
    if (!isIdentifier(decl.name))
        bad(text, QStringLiteral("нет имени функции"));
    rest = rest.mid(pos).trimmed();

    // Parameters.
    if (rest.startsWith(QLatin1Char('('))) {
        // The list ends at the first ')' found. For "()" the list is empty, splits into one empty
        // group and so declares no parameters.
        const int close = rest.indexOf(QLatin1Char(')'));
        if (close < 0)
            bad(text, QStringLiteral("нет закрывающей скобки"));
        const QString list = rest.mid(1, close - 1);
        rest = rest.mid(close + 1).trimmed();
        // "const A, B: Real; C: String" gives the two groups "const A, B: Real" and "C: String".
        const QStringList groups = list.split(QLatin1Char(';'));
        for (const QString &rawGroup : groups) {
            QString group = rawGroup.trimmed();
            if (group.isEmpty())
                continue; // an empty parameter place declares nothing
            const int colon = group.indexOf(QLatin1Char(':'));
            if (colon < 0)
                bad(text, QStringLiteral("у параметров \"%1\" нет типа").arg(group));
            QString names = group.left(colon).trimmed();
            QString type = group.mid(colon + 1).trimmed();
            // "Integer = 5" keeps only "Integer" as the type; the default value itself is not
            // checked.
            const int eq = type.indexOf(QLatin1Char('='));
            if (eq >= 0) // a default value does not change the parameter list
                type = type.left(eq).trimmed();
            if (!isTypeName(type))
                bad(text, QStringLiteral("неверный тип \"%1\"").arg(type));
            QString modifier;
            // A modifier counts only as a whole leading word followed by white space. The size
            // check keeps at(word.size()) inside the string, and "variable" is not read as "var".
            // The modifier is stored in lower case whatever case was written.
            for (const char *m : {"const", "var", "out"}) {
                const QString word = QLatin1String(m);
                if (names.size() > word.size() && names.startsWith(word, Qt::CaseInsensitive)
                    && names.at(word.size()).isSpace()) {
                    modifier = word;
                    names = names.mid(word.size()).trimmed();
                    break;
                }
            }
            // Every name of a group gets its own parameter with the group's type and modifier:
            // "const A, B: Real" gives A and B, both Real and both const.
            for (const QString &rawName : names.split(QLatin1Char(','))) {
                const QString name = rawName.trimmed();
                if (!isIdentifier(name))
                    bad(text, QStringLiteral("неверное имя параметра \"%1\"").arg(name));
                decl.parameters.append({name, type, modifier});
            }
        }
    }

    // Result.
    if (rest.startsWith(QLatin1Char(':'))) {
        // A ':' after a procedure is refused; a function without one is refused further down.
        if (!decl.isFunction)
            bad(text, QStringLiteral("у процедуры нет результата"));
        rest = rest.mid(1).trimmed();
        pos = 0;
        // The result type runs over identifier characters and dots, and stops at a blank or ';'.
        while (pos < rest.size() && (isIdentChar(rest.at(pos)) || rest.at(pos) == QLatin1Char('.')))
            ++pos;
        decl.resultType = rest.left(pos);
        if (!isTypeName(decl.resultType))
            bad(text, QStringLiteral("неверный тип результата"));
        rest = rest.mid(pos).trimmed();
    } else if (decl.isFunction) {
        bad(text, QStringLiteral("нет типа результата"));
    }

    // Only one ';' is dropped. Anything else that is left, such as a second ';' or a body, is
    // refused as extra text.
    if (rest.startsWith(QLatin1Char(';')))
        rest = rest.mid(1).trimmed();
    if (!rest.isEmpty())
        bad(text, QStringLiteral("лишний текст \"%1\"").arg(rest));
    return decl;
}

} // namespace platform
