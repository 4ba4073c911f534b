// Feeds any bytes to the table-file reader and writer; the checks are in tablefile_roundtrip.h.

#include "tablefile_roundtrip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const fuzzcheck::Fault fault = fuzzcheck::tableFileRoundTrip(input);
    if (fault.what) {
        std::fprintf(stderr, "fuzz_tablefile: %s%s%s\n", fault.what, fault.error.isEmpty() ? "" : ": ",
                     fault.error.toUtf8().constData());
        std::abort();
    }
    return 0;
}
