#pragma once

#include <QString>
#include <functional>

namespace platform {

enum class AggregateKind { Sum, Count, Min, Max, Avg };

// An aggregate call found in an expression: SUM, MIN, MAX or AVG(expression[, DataBand
// [, flags]]), or COUNT(DataBand[, flags]).
struct AggregateCall {
    AggregateKind kind = AggregateKind::Sum;
    QString expression; // the argument counted, translated; empty for COUNT
    QString bandName;   // empty when not given
};

// Turns the template forms of JScript into plain JavaScript run by the engine:
//   <ds."Field"> and ds."Field"   ->  __r.field("ds", "Field")
//   <Page#>, Page, Line#, Date, ... ->  __r.sys("Page"), ... (Page, TotalPages, Line, Date, Time)
//   SUM(expr, Band), COUNT(Band), MIN, MAX, AVG  ->  __r.agg(id)   (only with `aggregate`,
//                                                                  which gives the id)
// Strings and comments are kept as written.
// With `field`, which numbers a dataset's field, <ds."Field"> becomes __f<id>.v instead.
using FieldRefFunction = std::function<int(const QString &dataset, const QString &field)>;
QString translateScript(const QString &code,
                        const std::function<int(const AggregateCall &)> &aggregate = {},
                        const FieldRefFunction &field = {});

// Splits a text box's text into literal text and the expressions in [...]; brackets
// nest and quoted strings inside an expression may hold brackets. An opening bracket
// without its closing one is literal text.
struct TextSegment {
    bool isExpression = false;
    QString text;
};
QList<TextSegment> splitExpressions(const QString &text);

// A function declared at the top level of a script, which the script itself only ever
// calls: never assigns, declares again, passes as a value or reads a member of. Such a
// function can be compiled again on its own from `text` (from "function" to its closing
// brace) and stand in for the declared one without a change in what the script does.
struct TopLevelFunction {
    QString name;
    QString text;
    int start = 0;     // where the text starts in the code
    int bodyStart = 0; // where the body's opening brace is
};
// Empty when the code cannot be read with certainty (an unclosed string, comment, regular
// expression or bracket).
QList<TopLevelFunction> callOnlyTopLevelFunctions(const QString &code);

} // namespace platform
