#pragma once

#include "platform/dataset/tablecolumns.h"
#include "platform/dataset/tablepacket.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace platform {

// Reader and writer of the binary data-packet table files.
//
// Reading accepts packets with or without a change log; the current rows are the row
// images whose status holds neither "older image" (1) nor "deleted" (2), a modified
// image taking the place of the image it replaces. Writing produces a packet without
// a change log: every current row with status 0.
//
// A damaged, truncated or absurd packet throws TableFileError with a clear message;
// the reader never reads past the data and never allocates more than the data can hold.
class TableFileError;

TablePacket parseTablePacket(const QByteArray &data);
QByteArray buildTablePacket(const TablePacket &packet);

// Whole files. readTableFile throws TableFileError (missing file, damaged packet);
// writeTableFile replaces the file atomically (QSaveFile): a failed write throws
// FileError and leaves the previous file whole.
TablePacket readTableFile(const QString &path);
void writeTableFile(const QString &path, const TablePacket &packet);

// The same with the rows kept by field, as the table engine holds them: the values are
// those of readTableFile, and the bytes written those of writeTableFile for the same rows.
// Removed slots are not written.
TableColumns parseTableColumns(const QByteArray &data);
QByteArray buildTablePacket(const TableColumns &table);
TableColumns readTableColumns(const QString &path);
void writeTableFile(const QString &path, const TableColumns &table);

// Day numbers of the Date type: 1 January of the year 1 is day 1.
// Table files hold days 1 (01.01.0001) to 3652059 (31.12.9999); an invalid date gives 0.
int dateToDayNumber(const QDate &date);
QDate dayNumberToDate(int day);

} // namespace platform

#include "platform/system/errors.h"

namespace platform {
class TableFileError : public FileError {
public:
    using FileError::FileError;
};
} // namespace platform
