#pragma once

#include "platform/system/errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace platform {

// A template that cannot be loaded, a declaration that cannot be read, an export that failed.
class ReportError : public AppError {
public:
    using AppError::AppError;
};

struct FunctionParameter {
    QString name;
    QString type;     // as written: "Real", "TDateTime", ...
    QString modifier; // "const", "var", "out" or empty
};

// A user function as its Pascal-style declaration gives it:
//   Function Name(const A, B: Real; C: String): Integer;
// Runs of blanks are allowed anywhere between the words, several names may share one
// type, an empty parameter place between two ";" declares nothing, and the trailing
// ";" is optional.
struct FunctionDeclaration {
    QString name;
    QList<FunctionParameter> parameters;
    QString resultType; // empty for a procedure
    bool isFunction = true;
};

// Throws ReportError naming the text when it is not a declaration of that form.
FunctionDeclaration parseFunctionDeclaration(const QString &text);

// A function of the program registered with a report.
struct UserFunction {
    QString declarationText;
    FunctionDeclaration declaration;
    QString category;
    QString description;
};

// Answers a script's call of a user function: the function's name in upper case and the
// argument values in declaration order (numbers as double, Booleans, texts, dates as
// day numbers, a null value for undefined). The result goes back to the script; an
// invalid QVariant is an empty result. An exception thrown here (ConversionError, ...)
// is a script error.
using UserFunctionHandler = std::function<QVariant(const QString &name, const QVariantList &args)>;

} // namespace platform
