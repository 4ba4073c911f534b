#pragma once

#include <QString>
#include <memory>

namespace platform {
class Dataset;
class TablePrefetch;
} // namespace platform

namespace data {

// Loads a table from its file under the program folder ("Base\\List_Cars.cds"). A missing
// or unreadable file shows the fatal message in the plain message box, asks the
// application to terminate and returns false; the caller goes on.
bool LoadTableFile(platform::Dataset *table, const QString &relativeName);

// The data module's table files read on worker threads from its making on, while the
// windows are built. While it lives, LoadTableFile takes each of these tables from it
// instead of reading the file again (once: a later load reads the file). Made only once no
// other copy can write the folder, and dropped when the tables are loaded.
class TablesReadAhead {
public:
    TablesReadAhead();
    ~TablesReadAhead();
    TablesReadAhead(const TablesReadAhead &) = delete;
    TablesReadAhead &operator=(const TablesReadAhead &) = delete;

private:
    std::unique_ptr<platform::TablePrefetch> m_prefetch;
};

// Saves a table whole to its file under the program folder, atomically; ends a pending
// edit first. A failed write throws platform::FileError (the previous file stays whole).
void SaveTableFile(platform::Dataset *table, const QString &relativeName);

// The fatal message of a file that cannot be loaded: four lines separated by a carriage
// return alone.
QString fatalLoadMessage(const QString &firstLine, const QString &path);
// Shows the fatal message for a report template and asks the application to terminate.
void reportLoadFailed(const QString &path);

} // namespace data
