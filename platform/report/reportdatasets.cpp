/*
 * Keeps a list of named tables and searches it in order, matching names without regard to case.
 * Entries hold QPointer, so a table that has been destroyed reads as null without the list
 * changing.
 */
#include "platform/report/reportdatasets.h"

#include "platform/dataset/dataset.h"

namespace platform {

void ReportDatasets::add(const QString &name, Dataset *dataset)
{
    for (Entry &e : m_entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            // A replacement keeps the entry's place and the spelling of the name first given.
            e.dataset = dataset;
            return;
        }
    m_entries.append({name, dataset});
}

void ReportDatasets::remove(const QString &name)
{
    m_entries.removeIf([&](const Entry &e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
}

void ReportDatasets::clear()
{
    m_entries.clear();
}

Dataset *ReportDatasets::dataset(const QString &name) const
{
    for (const Entry &e : m_entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.dataset.data();
    return nullptr;
}

QStringList ReportDatasets::names() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.dataset)
            out << e.name;
    return out;
}

} // namespace platform
