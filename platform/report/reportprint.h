#pragma once

#include "platform/report/preparedreport.h"

#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;

namespace platform {

// The paper of a report: the size and orientation of its first page, without margins
// (the pages carry their own).
QPageLayout reportPageLayout(const PreparedReport &report);

// Puts a page layout on the printer: size, orientation and margins. A printer that
// cannot print as near to the edge as the margins ask keeps its own smallest margins;
// the size and orientation are set all the same. False when the size was refused.
bool applyPageLayout(QPrinter &printer, const QPageLayout &layout);

// Sets a new printer up for a report: its paper, the job's name, and where there is no
// printer but a file, the file's name (the document's name in the home folder).
void setUpPrinter(const PreparedReport &report, QPrinter &printer);

// The file a report prints to when printed to a file: the document's name (or
// "Отчет") with the characters that a file name cannot hold replaced, and ".pdf".
QString printFileName(const QString &documentName, const QString &folder);

// Where a page goes on the paper.
enum class PagePlacement {
    PaperCorner, // at its size from the paper's corner: the page has its own margins
    Margins,     // at its size inside the printer's margins
};

// Prints the pages that the printer's settings select (all, or its page ranges), each
// at its size, scaled down when the paper (or the space inside the margins) is smaller.
// False when the printer cannot be opened, the job fails, or the printer the job went
// to is no longer known to the system.
bool printPages(const PreparedReport &report, QPrinter &printer, PagePlacement placement = PagePlacement::PaperCorner);

// Test seam: the printers the preview prints on. An empty function gives the system's
// default printer.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void setPrinterFactory(PrinterFactory factory);
std::unique_ptr<QPrinter> createPrinter();

} // namespace platform
