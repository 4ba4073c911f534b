/*
 * Reads a list of table files in the background and hands each file's columns to the caller. The
 * constructor sorts the files by size, biggest first, and starts workers that claim the next file
 * through a shared atomic counter. Each worker reads its file with readTableColumns and publishes
 * the columns or the exception under the mutex. take() marks its file taken and waits on the
 * condition variable for that file's done flag, and the destructor stops further claims and joins
 * the workers.
 */
#include "platform/dataset/tableprefetch.h"

#include "platform/dataset/tablefile.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

struct TablePrefetch::Impl {
    struct File {
        QString path;
        bool taken = false;
        // Under the lock:
        bool done = false;
        TableColumns columns;
        std::exception_ptr error;
    };
    std::vector<File> files;
    std::vector<size_t> order; // biggest first
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable finished;

    void work()
    {
        while (!stop.load(std::memory_order_relaxed)) {
            // Each index goes to exactly one worker; once it passes the end of order, the worker
            // quits.
            const size_t i = next.fetch_add(1);
            if (i >= order.size())
                return;
            File &f = files[order[i]];
            TableColumns columns;
            std::exception_ptr error;
            try {
                columns = readTableColumns(f.path);
            } catch (...) {
                error = std::current_exception();
            }
            {
                // columns, error and done are written under the lock that take() waits with, so a
                // waiter woken by done sees the finished columns.
                const std::lock_guard<std::mutex> hold(lock);
                f.columns = std::move(columns);
                f.error = error;
                f.done = true;
            }
            finished.notify_all();
        }
    }

    File *find(const QString &path)
    {
        // A path given twice has two entries, each read once and taken once; the first one not yet
        // taken is returned.
        for (File &f : files)
            if (!f.taken && f.path == path)
                return &f;
        return nullptr;
    }
};

TablePrefetch::TablePrefetch(const QStringList &paths, int threads, const StartThread &start)
    : d(std::make_unique<Impl>())
{
    d->files = std::vector<Impl::File>(size_t(paths.size()));
    std::vector<qint64> sizes(d->files.size());
    for (size_t i = 0; i < d->files.size(); ++i) {
        d->files[i].path = paths[qsizetype(i)];
        sizes[i] = QFileInfo(d->files[i].path).size();
        d->order.push_back(i);
    }
    // stable_sort keeps the given order among files of equal size.
    std::stable_sort(d->order.begin(), d->order.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    if (threads <= 0)
        threads = std::clamp(QThread::idealThreadCount() - 1, 1, 2);
    threads = std::min<int>(threads, int(d->files.size()));
    d->workers.reserve(size_t(std::max(threads, 0)));
    for (int t = 0; t < threads; ++t) {
        const auto work = [impl = d.get()] { impl->work(); };
        try {
            d->workers.push_back(start ? start(work) : std::thread(work));
        } catch (const std::system_error &) {
            break;
        }
    }
}

TablePrefetch::~TablePrefetch()
{
    // Workers check stop only before claiming a file, so a worker in the middle of a read finishes
    // it, and join waits for that.
    d->stop = true;
    for (std::thread &t : d->workers)
        t.join();
}

bool TablePrefetch::holds(const QString &path) const
{
    return d->find(path) != nullptr;
}

TableColumns TablePrefetch::take(const QString &path)
{
    Impl::File *f = d->find(path);
    Q_ASSERT(f);
    f->taken = true;
    if (d->workers.empty())
        return readTableColumns(f->path); // no thread could be started
    std::unique_lock<std::mutex> hold(d->lock);
    // The predicate checks done under the lock, so a read that finished before the wait began is
    // not missed.
    d->finished.wait(hold, [f] { return f->done; });
    if (f->error)
        std::rethrow_exception(f->error);
    return std::move(f->columns);
}

} // namespace platform
