/*
 * Loads a report template, treating a missing file and a failed loadFromFile alike as fatal.
 */
#include "data/loadreport.h"
#include "data/loadfile.h"

#include "platform/report/report.h"
#include "platform/system/programfolder.h"

#include <QFileInfo>

namespace data {

bool LoadReportFile(platform::Report *report, const QString &relativeName)
{
    const QString path = platform::programPath(relativeName);
    if (!QFileInfo(path).isFile() || !report->loadFromFile(path)) {
        reportLoadFailed(path);
        return false;
    }
    return true;
}

} // namespace data
