#pragma once

// What the table-file fuzzer asks of every input, shared with the test that replays the kept
// inputs of fuzz/regressions/tablefile. A damaged packet must end in TableFileError; whatever
// the reader accepts, the writer must store, the reader must read back with the same fields
// and row count, and a second write must give the same bytes. The rows read into columns,
// as the table engine keeps them, must be written as the same bytes as the rows.

#include "platform/dataset/tablefile.h"

#include <QString>

namespace fuzzcheck {

struct Fault {
    const char *what = nullptr; // nullptr: no fault
    QString error;              // the message of a TableFileError behind it
};

inline Fault tableFileRoundTrip(const QByteArray &input)
{
    using namespace platform;
    TablePacket packet;
    try {
        packet = parseTablePacket(input);
    } catch (const TableFileError &) {
        return {};
    }
    QByteArray once;
    try {
        once = buildTablePacket(packet);
    } catch (const TableFileError &e) {
        return {"the writer refused a packet the reader accepted", e.message()};
    }
    TablePacket back;
    try {
        back = parseTablePacket(once);
    } catch (const TableFileError &e) {
        return {"the reader refused the writer's packet", e.message()};
    }
    if (back.fields != packet.fields || back.rows.size() != packet.rows.size())
        return {"the fields or the row count changed on writing", {}};
    if (buildTablePacket(back) != once)
        return {"a second write gave other bytes", {}};
    if (buildTablePacket(parseTableColumns(input)) != once)
        return {"the columns were written otherwise than the rows", {}};
    return {};
}

} // namespace fuzzcheck
