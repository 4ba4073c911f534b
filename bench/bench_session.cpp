// The resident memory after a session of every job a user does in a day, in the program
// as started on 50,000 waybills (20 cars, 30 drivers, three legs and a petrol row per
// waybill, gas rows on the cars on gas): a waybill opened and closed, one added and saved,
// one printed, the reference books on each page, the service log, the thirteen analysis
// reports, the group print, the journal's list, a batch issue, the archive, the tip of the
// day and the about box (sessionmeasure.h). Measured in this process and in the program
// run as a process of its own (measure_session), whose figure is the one that counts, and
// there on 100,000 waybills too. Each figure is printed beside the aim; the jobs one by one
// go to the standard error.
#include "bench/journalfolder.h"
#include "bench/reportbench.h"
#include "bench/sessionmeasure.h"
#include "platform/system/programfolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using sessionmeasure::kAimResidentMB;

// A program folder of `waybills` waybills, written once per run into a temporary folder;
// or, when the environment names one in BENCH_SESSION_FOLDER (BENCH_SESSION_FOLDER_100K
// for the larger), kept there for profiling measure_session and written only when it
// holds no journal yet.
struct Folder {
    QTemporaryDir temporary;
    QString path;

    Folder(int waybills, const char *variable) : path(qEnvironmentVariable(variable))
    {
        if (path.isEmpty())
            path = temporary.path();
        journalfolder::Shape shape;
        shape.waybills = waybills;
        if (!journalfolder::ensureFolder(path, QStringLiteral(MAKE_BASE), QStringLiteral(BASE_SCHEMA), shape)) {
            std::fprintf(stderr, "bench_session: make_base failed\n");
            std::abort();
        }
        if (!QDir(path).exists(QStringLiteral("Reports")))
            reportbench::installReports(path);
    }
};

Folder &folder(int waybills)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto &f = folders[waybills];
    if (!f)
        f = std::make_unique<Folder>(waybills, waybills == 50000 ? "BENCH_SESSION_FOLDER" : "BENCH_SESSION_FOLDER_100K");
    return *f;
}

void figures(benchmark::State &state, double startMB, double sessionMB, double peakMB)
{
    state.counters["start_MB"] = startMB;
    state.counters["session_MB"] = sessionMB;
    state.counters["peak_MB"] = peakMB;
    state.counters["aim_MB"] = kAimResidentMB;
    state.counters["of_aim"] = sessionMB / kAimResidentMB;
}

void printJob(const char *where, const sessionmeasure::Job &j)
{
    std::fprintf(stderr, "  %-8s %-28s %8.0f ms %3d previews %5d pages %6.1f MB (peak %6.1f)\n", where,
                 j.name.toUtf8().constData(), j.ms, j.previews, j.pages, j.rssMB, j.peakMB);
}

// In this process: the program started on the folder, the session run once.
void BM_SessionInProcess(benchmark::State &state)
{
    const Folder &f = folder(50000);
    platform::setProgramFolder(f.path);
    platform::setProgramFileName(QStringLiteral("Kelvoran"));
    // The peak counted from here: the folder written before is no part of the program.
    QFile peak(QStringLiteral("/proc/self/clear_refs"));
    if (peak.open(QIODevice::WriteOnly))
        peak.write("5");
    peak.close();
    double start = 0, after = 0;
    for (auto _ : state) {
        sessionmeasure::Session session(QDir(f.path).filePath(QStringLiteral("BackUp")));
        if (!session.started()) {
            state.SkipWithError("the program did not start");
            return;
        }
        start = session.startMB();
        session.run([](const sessionmeasure::Job &j) { printJob("bench", j); });
        after = sessionmeasure::residentMB();
    }
    figures(state, start, after, sessionmeasure::peakMB());
}

// The program as a process of its own on a folder of `waybills`.
void program(benchmark::State &state, int waybills)
{
    const QString path = folder(waybills).path;
    double start = 0, after = 0, peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QStringLiteral(MEASURE_SESSION), {path});
        if (!child.waitForFinished(900000) || child.exitCode() != 0) {
            state.SkipWithError(child.readAllStandardError().constData());
            return;
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> w = line.trimmed().split(' ');
            if (w.value(0) == "start") {
                start = w.value(1).toDouble();
            } else if (w.value(0) == "session") {
                after = w.value(1).toDouble();
                peak = w.value(2).toDouble();
            } else if (w.value(0) == "job" && w.size() > 6) {
                sessionmeasure::Job j;
                j.ms = w[1].toDouble();
                j.previews = w[2].toInt();
                j.pages = w[3].toInt();
                j.rssMB = w[4].toDouble();
                j.peakMB = w[5].toDouble();
                j.name = QString::fromUtf8(line.trimmed().split(' ').mid(6).join(' '));
                printJob("program", j);
            }
        }
    }
    figures(state, start, after, peak);
}

void BM_SessionProgram(benchmark::State &state) { program(state, 50000); }
void BM_SessionProgram100k(benchmark::State &state) { program(state, 100000); }

BENCHMARK(BM_SessionInProcess)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SessionProgram)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SessionProgram100k)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
