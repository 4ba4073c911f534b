#pragma once

#include "platform/report/preparedreport.h"

#include <QString>

namespace platform {

// Writes the pages as PDF of its own, page after page: texts in embedded subsets of their
// TrueType fonts with their characters for searching, frames, lines, fills and rectangles,
// placed and shaped as the page renderer draws them through a PDF painter. A page with
// something else (a picture, a shape other than a rectangle, a text the painter would break
// or lay out itself, a font that is not TrueType or is emboldened or slanted by the painter)
// makes it give up before it writes the file's end: the caller then draws the report with
// the painter.
enum class OwnPdf { Written, NotWritable, NotSupported };
OwnPdf writeOwnPdf(const PreparedReport &report, const QString &fileName);

} // namespace platform
