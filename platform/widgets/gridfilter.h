#pragma once

#include "platform/dataset/tablepacket.h"

#include <QString>

namespace platform {

// The expression language of a grid's filter cells, translated into the dataset's own
// filter text.
//
// A cell holds one condition or several joined by `and` / `or` (any letter case,
// blanks around). A condition is an optional operator (= <> < > <= >=) followed by a
// value; a value without an operator means "equal to". A value may be written in single
// quotes (a quote inside doubled) to keep blanks, keywords or a leading operator sign
// as text. Values are checked against the field's type (numbers with the locale's
// decimal separator, dates in its short date format) and written as quoted literals:
//   >=01.03.2008 and <=05.03.2008   ->   (Date_Car_List>='01.03.2008' and Date_Car_List<='05.03.2008')
//   О'Нил                           ->   Voditel='О''Нил'
//
// Throws AppError with a message for the user when the text is not an expression or a
// value does not fit the field. An empty (blank) cell gives an empty text.
QString translateFilterCell(const QString &fieldName, FieldType type, const QString &expression);

// A value written into a filter cell so that it reads back as that single value
// (quoted when it would otherwise be taken for an operator, a keyword or have its
// blanks trimmed).
QString filterCellValue(const QString &value);

// A literal of the dataset's filter language: the text in single quotes, quotes doubled.
QString quotedFilterLiteral(const QString &text);

} // namespace platform
