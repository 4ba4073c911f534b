#pragma once

#include "platform/dataset/tablecolumns.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

// Reads table files on worker threads, the biggest first, while the caller goes on with
// other work; each file's columns are then taken once, in any order.
class TablePrefetch {
public:
    // Starts a worker thread, or throws std::system_error as std::thread does.
    using StartThread = std::function<std::thread(std::function<void()>)>;

    // threads 0: as many as the processor has cores to spare, two at most. A thread that
    // cannot be started leaves the reads to those that run; with none, take() reads.
    explicit TablePrefetch(const QStringList &paths, int threads = 0, const StartThread &start = {});
    // Files not begun yet are not read; waits for those being read.
    ~TablePrefetch();
    TablePrefetch(const TablePrefetch &) = delete;
    TablePrefetch &operator=(const TablePrefetch &) = delete;

    // Whether path was given and has not been taken.
    bool holds(const QString &path) const;
    // Waits for path's read and gives its columns (those of readTableColumns), or throws
    // what the read threw. Only for a path that holds().
    TableColumns take(const QString &path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
