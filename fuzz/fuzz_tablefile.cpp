// Feeds any bytes to the table-file reader. A damaged packet must end in TableFileError;
// whatever the reader accepts, the writer must store, the reader must read back, and a
// second write must give the same bytes. The rows read into columns, as the table engine
// keeps them, must be written as the same bytes as the rows.

#include "platform/dataset/tablefile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void failure(const char *what, const platform::AppError *error = nullptr)
{
    std::fprintf(stderr, "fuzz_tablefile: %s%s%s\n", what, error ? ": " : "", error ? error->what() : "");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace platform;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TablePacket packet;
    try {
        packet = parseTablePacket(input);
    } catch (const TableFileError &) {
        return 0;
    }

    QByteArray once;
    try {
        once = buildTablePacket(packet);
    } catch (const TableFileError &e) {
        failure("the writer refused a packet the reader accepted", &e);
    }
    TablePacket back;
    try {
        back = parseTablePacket(once);
    } catch (const TableFileError &e) {
        failure("the reader refused the writer's packet", &e);
    }
    if (back.fields != packet.fields || back.rows.size() != packet.rows.size())
        failure("the fields or the row count changed on writing");
    if (buildTablePacket(back) != once)
        failure("a second write gave other bytes");
    if (buildTablePacket(parseTableColumns(input)) != once)
        failure("the columns were written otherwise than the rows");
    return 0;
}
