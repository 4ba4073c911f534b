#pragma once

#include <QString>
#include <functional>

namespace platform {

// An aggregate call SUM(expression[, DataBand[, flags]]) found in an expression.
struct AggregateCall {
    QString expression; // the first argument, translated
    QString bandName;   // empty when not given
};

// Turns the template forms of JScript into plain JavaScript run by the engine:
//   <ds."Field"> and ds."Field"   ->  __r.field("ds", "Field")
//   <Page#>, Page, Line#, Date, ... ->  __r.sys("Page"), ... (Page, TotalPages, Line, Date, Time)
//   SUM(expr, Band)                ->  __r.agg(id)   (only with `aggregate`, which gives the id)
// Strings and comments are kept as written.
QString translateScript(const QString &code,
                        const std::function<int(const AggregateCall &)> &aggregate = {});

// Splits a text box's text into literal text and the expressions in [...]; brackets
// nest and quoted strings inside an expression may hold brackets. An opening bracket
// without its closing one is literal text.
struct TextSegment {
    bool isExpression = false;
    QString text;
};
QList<TextSegment> splitExpressions(const QString &text);

} // namespace platform
