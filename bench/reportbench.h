#pragma once

// Shared by the report benchmarks: the peak memory of the process, and rows appended to
// a table by field name.

#include "platform/dataset/dataset.h"

#include <QVariant>

#include <initializer_list>
#include <sys/resource.h>
#include <utility>

namespace reportbench {

inline double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

inline void append(platform::Dataset &t, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    t.append();
    for (const auto &[name, value] : values)
        t.fieldByName(QString::fromUtf8(name))->setValue(value);
    t.post();
}

} // namespace reportbench
