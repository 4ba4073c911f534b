#pragma once

#include "platform/report/preparedreport.h"

#include <QString>

class QPrinter;

namespace platform {

// Writes every page to a PDF file, each page on its own paper size. False with the
// reason in `error` when the file cannot be written.
bool exportToPdf(const PreparedReport &report, const QString &fileName, QString *error = nullptr);

// Prints the pages the printer's settings select (all, or its page range), each page
// at its size from the paper's corner, scaled down when the printer's paper is smaller.
bool printReport(const PreparedReport &report, QPrinter &printer);

// Sets the printer's paper to the size of the report's first page.
void setPrinterPaper(const PreparedReport &report, QPrinter &printer);

// Writes the text boxes of every page into one sheet of an .xlsx workbook: the columns
// and rows follow the edges of the boxes, a box spanning several cells is merged, and
// its font, fill, frame and alignment become the cell's format; a box that printed one
// number is written as a number, one that printed a date or a time as a date of the
// spreadsheet in the box's date format. Every printed text gets a cell: a box without a
// text (a row's shading) only lays its fill and frame on the cells it covers. The sheet
// takes the report's document name and the first page's paper, orientation and margins,
// fitted to the paper's width. False with the reason when the file cannot be written.
bool exportToXlsx(const PreparedReport &report, const QString &fileName, QString *error = nullptr);

} // namespace platform
