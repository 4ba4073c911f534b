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
// at its size, scaled down when the paper (or the space inside the margins) is smaller,
// the last page first when the printer's page order says so. False when no page of the
// list is in the report, the printer cannot be opened, the print service does not take
// the job, the job fails, or the printer the job went to is no longer known to the
// system; `error` then gets what the user is told.
bool printPages(const PreparedReport &report, QPrinter &printer, PagePlacement placement = PagePlacement::PaperCorner,
                QString *error = nullptr);

// What the print service says of a printer's jobs. The system's (CUPS, where Qt's print
// support uses it) answers for the system's printers and takes every other job.
class PrintService {
public:
    virtual ~PrintService() = default;
    // False when the printer takes no jobs now (a queue taken out of service).
    virtual bool takesJobs(const QPrinter &printer) = 0;
    // Asked right after the printer's painter ended: false when the service refused the
    // job just handed to it.
    virtual bool tookLastJob(const QPrinter &printer) = 0;
};
// Test seam: the service asked instead of the system's; nullptr gives the system's back.
void setPrintService(PrintService *service);

// Test seam: the printers the preview prints on. An empty function gives the system's
// default printer.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void setPrinterFactory(PrinterFactory factory);
std::unique_ptr<QPrinter> createPrinter();

} // namespace platform
