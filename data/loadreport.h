#pragma once

#include <QString>

namespace platform {
class Report;
}

namespace data {

// Loads a report template ("Reports\\car_A4.fr3") from the program folder into the report.
// A missing or unreadable template shows the fatal message in the plain message box, asks
// the application to terminate and returns false; the caller goes on.
bool LoadReportFile(platform::Report *report, const QString &relativeName);

} // namespace data
