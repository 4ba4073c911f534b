#pragma once

// Shared by the report benchmarks: the shipped templates installed, the peak memory of the
// process, and rows appended to a table by field name.

#include "platform/dataset/dataset.h"

#include <QDir>
#include <QFile>
#include <QVariant>

#include <initializer_list>
#include <sys/resource.h>
#include <utility>

namespace reportbench {

// Copies the shipped report templates into Reports/ of a program folder.
inline void installReports(const QString &programFolder)
{
    QDir(programFolder).mkpath(QStringLiteral("Reports"));
    const QDir shipped(QStringLiteral(KELVORAN_REPORTS_DIR));
    for (const QString &name : shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        QFile::copy(shipped.filePath(name), QDir(programFolder).filePath(QStringLiteral("Reports/") + name));
}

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
