// The analysis reports over 50,000 waybills (20 cars, 30 drivers, three legs and a petrol
// row per waybill, gas rows on the cars on gas) in the program as started: every window
// created as at start, the tables loaded from the program folder, the journal shown and
// the analysis window opened from it. Each report is prepared from its handler, then
// written as PDF and as .xlsx; the same reports are measured in the program run as a
// process of its own (measure_analysis), whose figures the in-process ones must meet
// within 20 %. Every figure is printed beside its aim.
#include "bench/analysismeasure.h"
#include "bench/journalfolder.h"
#include "bench/reportbench.h"
#include "platform/report/reportexport.h"
#include "platform/system/programfolder.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using analysismeasure::kAimPrepareMs;
using analysismeasure::kAimResidentMB;

constexpr int kProgramRuns = 3;

// The program folder, written once per run into a temporary folder; or, when the
// environment names one in BENCH_ANALYSIS_FOLDER, kept there for profiling
// measure_analysis and written only when it holds no journal yet; BENCH_ANALYSIS_WAYBILLS
// then gives another number of waybills (a smaller folder for callgrind).
struct Folder {
    QTemporaryDir temporary;
    QString path;

    Folder() : path(qEnvironmentVariable("BENCH_ANALYSIS_FOLDER"))
    {
        if (path.isEmpty())
            path = temporary.path();
        journalfolder::Shape shape;
        if (const int n = qEnvironmentVariableIntValue("BENCH_ANALYSIS_WAYBILLS"); n > 0)
            shape.waybills = n;
        if (!journalfolder::ensureFolder(path, QStringLiteral(MAKE_BASE), QStringLiteral(BASE_SCHEMA), shape)) {
            std::fprintf(stderr, "bench_analysis: make_base failed\n");
            std::abort();
        }
        if (!QDir(path).exists(QStringLiteral("Reports")))
            reportbench::installReports(path);
        platform::setProgramFolder(path);
        platform::setProgramFileName(QStringLiteral("Kelvoran"));
    }
};

Folder &folder()
{
    static Folder f;
    return f;
}

// The program as started, freed by the benchmark before the application ends.
std::unique_ptr<analysismeasure::Started> start()
{
    folder();
    return std::make_unique<analysismeasure::Started>();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Medians of the in-process runs, by handler, for the comparison with the program.
QMap<QString, double> &inProcessMs()
{
    static QMap<QString, double> m;
    return m;
}

void aims(benchmark::State &state, double ms, double rssMB)
{
    state.counters["aim_ms"] = kAimPrepareMs;
    state.counters["of_aim_ms"] = ms / kAimPrepareMs;
    state.counters["rss_MB"] = rssMB;
    state.counters["aim_rss_MB"] = kAimResidentMB;
}

// Prepared in this process, from the click to the preview.
void prepare(benchmark::State &state, const char *handler)
{
    const auto started = start();
    analysismeasure::Started &s = *started;
    if (!s.program().frmAnaliz) {
        state.SkipWithError("another copy of the program runs for this user");
        return;
    }
    std::vector<double> times;
    analysismeasure::Figures f;
    for (auto _ : state) {
        f = s.run(QString::fromLatin1(handler));
        if (f.ms < 0) {
            state.SkipWithError("no preview was shown");
            return;
        }
        state.SetIterationTime(f.ms / 1000);
        times.push_back(f.ms);
    }
    const double ms = median(times);
    inProcessMs()[QString::fromLatin1(handler)] = ms;
    state.counters["median_ms"] = ms;
    state.counters["pages"] = f.pages;
    state.counters["peak_MB"] = f.peakMB;
    aims(state, ms, f.rssMB);
}

// The same in the program started as a process of its own, run kProgramRuns times in it.
void program(benchmark::State &state, const char *handler)
{
    const QString path = folder().path;
    std::vector<double> times;
    double rss = 0, peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QStringLiteral(MEASURE_ANALYSIS), {path, QString::fromLatin1(handler), QString::number(kProgramRuns)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError(child.readAllStandardError().constData());
            return;
        }
        std::vector<double> runs;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fig = line.trimmed().split(' ');
            if (fig.size() != 4)
                continue;
            runs.push_back(fig[0].toDouble());
            rss = fig[2].toDouble();
            peak = fig[3].toDouble();
        }
        const double ms = median(runs);
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    const double ms = median(times);
    state.counters["median_ms"] = ms;
    state.counters["peak_MB"] = peak;
    aims(state, ms, rss);
    const double inProcess = inProcessMs().value(QString::fromLatin1(handler));
    if (inProcess > 0) {
        state.counters["bench_ms"] = inProcess;
        // Within 20 % of the program: between 0.8 and 1.2.
        state.counters["bench_to_program"] = inProcess / ms;
    }
}

void exportTo(benchmark::State &state, const char *handler, bool pdf)
{
    const auto started = start();
    analysismeasure::Started &s = *started;
    if (!s.program().frmAnaliz) {
        state.SkipWithError("another copy of the program runs for this user");
        return;
    }
    s.run(QString::fromLatin1(handler), true);
    if (!s.pages()) {
        state.SkipWithError("no preview was shown");
        return;
    }
    const platform::PreparedReport &report = *s.pages();
    const QString path = QDir(folder().path).filePath(pdf ? QStringLiteral("report.pdf") : QStringLiteral("report.xlsx"));
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const bool ok = pdf ? platform::exportToPdf(report, path) : platform::exportToXlsx(report, path);
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (!ok)
            state.SkipWithError("export failed");
    }
    state.counters["pages"] = report.pageCount();
    state.counters["MB_on_disk"] = QFile(path).size() / 1048576.0;
    state.counters["peak_MB"] = reportbench::peakMegabytes();
    if (pdf) { // the aim of the export of a report over 50,000 waybills
        state.counters["aim_ms"] = 3000;
        state.counters["of_aim_ms"] = median(times) / 3000;
    }
}

void BM_CarReportPrepare(benchmark::State &s) { prepare(s, "itmCar1Click"); }
void BM_DriverReportPrepare(benchmark::State &s) { prepare(s, "itmDriver1Click"); }
void BM_WaybillListPrepare(benchmark::State &s) { prepare(s, "repPutListClick"); }
void BM_CarReportProgram(benchmark::State &s) { program(s, "itmCar1Click"); }
void BM_DriverReportProgram(benchmark::State &s) { program(s, "itmDriver1Click"); }
void BM_WaybillListProgram(benchmark::State &s) { program(s, "repPutListClick"); }
void BM_CarReportPdf(benchmark::State &s) { exportTo(s, "itmCar1Click", true); }
void BM_DriverReportPdf(benchmark::State &s) { exportTo(s, "itmDriver1Click", true); }
void BM_CarReportXlsx(benchmark::State &s) { exportTo(s, "itmCar1Click", false); }
void BM_DriverReportXlsx(benchmark::State &s) { exportTo(s, "itmDriver1Click", false); }

BENCHMARK(BM_CarReportPrepare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DriverReportPrepare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WaybillListPrepare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CarReportProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_DriverReportProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_WaybillListProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_CarReportPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverReportPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CarReportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverReportXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
