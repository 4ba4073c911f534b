// The start of the journal on ten years of data: 100,000 waybills, 300,000 legs, 100,000
// petrol rows, some gas rows and a few hundred cars, drivers and places, beside the
// shipped read-only lists. Each phase of the start is measured on its own, then the whole
// launch in this process and as a program of its own (measure_startup), whose peak
// resident memory is reported. "ReadBytes" reads the 16 table files plainly, the
// yardstick for loading them.
#include "bench/journalfolder.h"
#include "bench/startupmeasure.h"

#include "app/programstart.h"
#include "data/dm.h"
#include "data/loadfile.h"
#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"
#include "platform/system/programfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using platform::Dataset;

namespace {

constexpr int kWaybills = 100000;
constexpr int kLegsPerWaybill = 3;
constexpr int kCars = 300;
constexpr int kDrivers = 300;
constexpr int kPlaces = 400;
constexpr int kClients = 50;
constexpr int kStaff = 20;
constexpr int kServices = 3000;
constexpr int kGasEvery = 20; // every 20th waybill is of a car on gas

// Journal columns of the filter cells with drop-down lists: drivers and cars.
constexpr int kDriverColumn = 2;
constexpr int kCarColumn = 3;

using journalfolder::carNumber;
using journalfolder::clock5;
using journalfolder::mix;
using journalfolder::person;
using journalfolder::pick;
using journalfolder::place;
using journalfolder::TableFile;
using journalfolder::u;

QDate waybillDate(int row)
{
    return QDate(2015, 1, 1).addDays(int(qint64(row) * 3652 / kWaybills));
}

// The reference books of the analysis benchmark's folder in this benchmark's sizes, and
// a service log.
void writeReferenceBooks(const QDir &base)
{
    journalfolder::Shape shape;
    shape.cars = kCars;
    shape.drivers = kDrivers;
    shape.places = kPlaces;
    shape.clients = kClients;
    shape.staff = kStaff;
    shape.gasEvery = kGasEvery;
    journalfolder::writeReferenceBooks(base, shape);

    TableFile services("Spravka_TO.cds");
    for (int i = 0; i < kServices; ++i) {
        const QDateTime when(waybillDate(i * (kWaybills / kServices)), QTime(9, 0));
        services.add({{"Poradk_N", i + 1}, {"Date", when}, {"Gos_N", carNumber(int(mix(i, 11) % kCars))},
                      {"Spidometr_viezd", 10000.0 + i * 40}, {"N_work_katalog", QString::number(100 + i % 40)},
                      {"Primechan", pick({"ТО-1", "ТО-2", "Замена масла", "Замена шин"}, quint32(i))},
                      {"Summa", 2500.0 + (i % 17) * 150}, {"Flag_Next_Date", i % 2 == 0},
                      {"Next_Date", when.addMonths(6)}, {"Next_Spidometr", 25000.0 + i * 40}});
    }
    services.write(base);
}

void writeJournal(const QDir &base)
{
    TableFile journal("List_Cars.cds");
    TableFile legs("Rez_Work_Car.cds");
    TableFile petrol("Fuel_Benzin.cds");
    TableFile gas("Fuel_Gaz.cds");
    for (int r = 0; r < kWaybills; ++r) {
        const int key = r + 1;
        const int car = int(mix(r, 1) % kCars);
        const int start = 7 * 60 + int(mix(r, 3) % 180);
        const int back = start + 6 * 60 + int(mix(r, 4) % 300);
        const double km = 10000.0 + r * 3.5;
        const double run = 40 + mix(r, 5) % 200;
        const bool supper = mix(r, 6) % 3 != 0;
        journal.add({{"Poradk_N", key}, {"Index_own", 1}, {"N_Car_List", key}, {"Date_Car_List", waybillDate(r)},
                     {"Gos_N", carNumber(car)}, {"Voditel", person(int(mix(r, 2) % kDrivers))},
                     {"Spidometr_viezd", km}, {"Spidometr_vozvrat", km + run}, {"Flag_vozvrat", true},
                     {"Date_Car_Vozvr", waybillDate(r)}, {"Time_Vozvrat", clock5(back)}, {"Time_Viezda", clock5(start)},
                     {"Time_reis", (back - start) / 60}, {"Dispet4er", person(kDrivers + int(mix(r, 7) % 5))},
                     {"Mexanik", person(kDrivers + 5 + int(mix(r, 8) % 3))},
                     {"Whom_in_firma", person(kDrivers + kStaff + int(mix(r, 9) % 60))},
                     {"kod_zakaz", int(mix(r, 10) % kClients) + 1},
                     {"Prostoi_v_puti", mix(r, 12) % 10 == 0 ? QVariant(u("Простой у заказчика 2 ч.")) : QVariant()},
                     {"Period", 0}, {"Flag_supper", supper},
                     {"Time_begin_supper", supper ? QVariant(u("12:00")) : QVariant()},
                     {"Time_end_supper", supper ? QVariant(u("13:00")) : QVariant()}, {"popravka", mix(r, 13) % 4 == 0},
                     {"Calc_kf", mix(r, 13) % 4 == 0 ? QVariant(u("Город: +10%; зима: +7%")) : QVariant()},
                     {"Poprav_kf", mix(r, 13) % 4 == 0 ? QVariant(17.0) : QVariant()},
                     {"Seria_Car_List", pick({"АА", "АБ", "ВК"}, quint32(r / 20000))}, {"Vid_Tarifa", 0}});
        for (int k = 0; k < kLegsPerWaybill; ++k) {
            const int from = int(mix(r * kLegsPerWaybill + k, 14) % kPlaces);
            const int to = int(mix(r * kLegsPerWaybill + k, 15) % kPlaces);
            legs.add({{"Poradk_N", key}, {"Key_Rez", k + 1}, {"Map_N_otkuda", from + 1}, {"Mesto_otprav", place(from)},
                      {"Mesto_Nazna4", place(to)}, {"Map_N_kuda", to + 1}, {"Time_prib", clock5(start + 30 + k * 90)},
                      {"Time_ubit", clock5(start + 80 + k * 90)}, {"Rasstoyanie", run / kLegsPerWaybill}});
        }
        petrol.add({{"Poradk_N", key}, {"N_Fuel_list", QString::number(200000 + r)},
                    {"Fuel_Vidano", double(mix(r, 16) % 4 * 10)}, {"Ostatok_Fuel_viezd", 20.0 + mix(r, 17) % 30},
                    {"Ostatok_Fuel_Vozvrat", 12.0 + mix(r, 18) % 20}, {"Marka_Fuel", u("АИ-92")}, {"Kod_Fuel", u("92")},
                    {"Benzin_Progrev", mix(r, 19) % 5 == 0}});
        if (car % kGasEvery == 0)
            gas.add({{"Poradk_N", key}, {"N_Fuel_list", QString::number(900000 + r)}, {"Fuel_Vidano", 30.0},
                     {"Ostatok_Fuel_viezd", 15.0}, {"Ostatok_Fuel_Vozvrat", 9.5}, {"Marka_Fuel", u("Пропан")},
                     {"Kod_Fuel", u("ПБ")}});
    }
    journal.write(base);
    legs.write(base);
    petrol.write(base);
    gas.write(base);
}

// The program folder, written once per run into a temporary folder; or, when the
// environment names one in BENCH_STARTUP_FOLDER, kept there for profiling
// measure_startup and written only when it holds no journal yet.
struct Folder {
    QTemporaryDir temporary;
    QString path;
    qint64 tableBytes = 0;

    Folder() : path(qEnvironmentVariable("BENCH_STARTUP_FOLDER"))
    {
        if (path.isEmpty())
            path = temporary.path();
        const QDir base = this->base();
        if (!base.exists(QStringLiteral("List_Cars.cds"))) {
            // The shipped tables first, the read-only lists with their rows; the
            // generated tables then take the place of the empty ones.
            if (QProcess::execute(QStringLiteral(MAKE_BASE), {QStringLiteral(BASE_SCHEMA), base.path()}) != 0) {
                std::fprintf(stderr, "bench_startup: make_base failed\n");
                std::abort();
            }
            writeReferenceBooks(base);
            writeJournal(base);
        }
        for (const QFileInfo &f : base.entryInfoList(QDir::Files))
            tableBytes += f.size();
        platform::setProgramFolder(path);
        platform::setProgramFileName(QStringLiteral("Kelvoran"));
    }

    QDir base() const { return QDir(QDir(path).filePath(QStringLiteral("Base"))); }
};

Folder &folder()
{
    static Folder f;
    return f;
}

// Run before every benchmark: the folder is written outside the measured time.
void prepareFolder(const benchmark::State &)
{
    folder();
}

// The windows and tables of one start: windows created, tables loaded and the journal
// ordered, not shown yet.
struct Started {
    app::Program program;

    Started()
    {
        app::createWindows(program);
        app::runStartupSteps(app::programHooks());
    }
    TZurnal &zurnal() { return *program.zurnal; }
    data::TDM &dm() { return *program.dm; }
    platform::DataGrid &grid() { return *program.zurnal->Grid_Zurnal; }
};

bool show(benchmark::State &state, TZurnal &zurnal)
{
    if (startupbench::showUntilPainted(&zurnal))
        return true;
    state.SkipWithError("the journal was not painted");
    return false;
}

// Frees outside the measured time; the next start then finds the application as the
// program does, with no style sheet set yet.
template <typename T>
void dropUntimed(benchmark::State &state, std::unique_ptr<T> &p)
{
    state.PauseTiming();
    p.reset();
    qApp->setStyleSheet(QString());
    state.ResumeTiming();
}

// Into one buffer, kept between the files and the runs: the cost of the reads alone, not
// of the memory the allocator happens to hand out.
void ReadBytes(benchmark::State &state)
{
    const QFileInfoList files = folder().base().entryInfoList(QDir::Files);
    QByteArray buffer(folder().tableBytes, Qt::Uninitialized);
    for (auto _ : state) {
        for (const QFileInfo &file : files) {
            QFile f(file.filePath());
            f.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(f.read(buffer.data(), buffer.size()));
        }
    }
    state.SetBytesProcessed(state.iterations() * folder().tableBytes);
}
BENCHMARK(ReadBytes)->Setup(prepareFolder)->Unit(benchmark::kMillisecond);

// The journal window and the data module with its empty tables, attached.
void CreateWindows(benchmark::State &state)
{
    for (auto _ : state) {
        auto program = std::make_unique<app::Program>();
        app::createWindows(*program);
        dropUntimed(state, program);
    }
}
BENCHMARK(CreateWindows)->Setup(prepareFolder)->Unit(benchmark::kMillisecond);

// The 16 tables into a data module alone (windows:0) and into one the journal is
// attached to, as at start-up (windows:1).
void LoadTables(benchmark::State &state)
{
    const bool windows = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<app::Program>();
        if (windows)
            app::createWindows(*program);
        else
            program->dm = std::make_unique<data::TDM>();
        state.ResumeTiming();
        program->dm->LoadAll();
        dropUntimed(state, program);
    }
    state.SetBytesProcessed(state.iterations() * folder().tableBytes);
}
BENCHMARK(LoadTables)->Setup(prepareFolder)->ArgName("windows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The journal ordered by number, highest first, from file order.
void JournalOrder(benchmark::State &state)
{
    Started s;
    for (auto _ : state) {
        state.PauseTiming();
        s.grid().clearSortMarkers();
        s.grid().applySort();
        state.ResumeTiming();
        app::sortJournal();
    }
}
BENCHMARK(JournalOrder)->Setup(prepareFolder)->Unit(benchmark::kMillisecond);

// The journal grid and its model attached to the loaded module.
void AttachGrid(benchmark::State &state)
{
    Started s;
    for (auto _ : state) {
        state.PauseTiming();
        s.grid().setDataSource(nullptr);
        state.ResumeTiming();
        s.zurnal().AttachDataModule(&s.dm());
    }
}
BENCHMARK(AttachGrid)->Setup(prepareFolder)->Unit(benchmark::kMillisecond);

// The lookup fields of the legs read for the current waybill after their list was
// loaded: the lookup built afresh, then read.
void Lookups(benchmark::State &state)
{
    Started s;
    Dataset &legs = s.dm().clRez_Car;
    const QString times = s.dm().fileOf(&s.dm().clTime);
    const int arrival = legs.fieldByName(QStringLiteral("Time_prib_Look"))->index();
    const int departure = legs.fieldByName(QStringLiteral("Time_ubit_Look"))->index();
    for (auto _ : state) {
        state.PauseTiming();
        data::LoadTableFile(&s.dm().clTime, times);
        state.ResumeTiming();
        for (int r = 0; r < legs.recordCount(); ++r) {
            benchmark::DoNotOptimize(legs.valueAt(r, arrival));
            benchmark::DoNotOptimize(legs.valueAt(r, departure));
        }
    }
}
BENCHMARK(Lookups)->Setup(prepareFolder)->Unit(benchmark::kMicrosecond);

// The value lists of the filter row: the driver and car drop-downs opened and closed.
void FilterLists(benchmark::State &state)
{
    Started s;
    if (!show(state, s.zurnal()))
        return;
    auto *drivers = qobject_cast<QComboBox *>(s.grid().filterCell(kDriverColumn));
    auto *cars = qobject_cast<QComboBox *>(s.grid().filterCell(kCarColumn));
    for (auto _ : state) {
        for (QComboBox *combo : {drivers, cars}) {
            combo->showPopup();
            combo->hidePopup();
        }
    }
    state.counters["drivers"] = drivers->count();
    state.counters["cars"] = cars->count();
}
BENCHMARK(FilterLists)->Setup(prepareFolder)->Unit(benchmark::kMillisecond);

// The started journal shown offscreen for the first time, up to its painted rows.
void FirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Started>();
        state.ResumeTiming();
        if (!show(state, s->zurnal()))
            break;
        dropUntimed(state, s);
    }
}
BENCHMARK(FirstPaint)->Setup(prepareFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// From the creation of the windows to the painted journal, in this process.
void Launch(benchmark::State &state)
{
    for (auto _ : state) {
        auto program = std::make_unique<app::Program>();
        startupbench::createAndLoad(*program, app::programHooks());
        if (!show(state, *program->zurnal))
            break;
        dropUntimed(state, program);
    }
}
BENCHMARK(Launch)->Setup(prepareFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// The program started as a process of its own, from its start to the painted journal;
// with the processor time and the peak and current resident memory it reports then.
void LaunchProcess(benchmark::State &state)
{
    double cpu = 0, peak = 0, rss = 0, inMain = 0;
    std::vector<double> visible; // ms from main() to the painted journal, per start
    for (auto _ : state) {
        QProcess child;
        QElapsedTimer clock;
        clock.start();
        child.start(QStringLiteral(MEASURE_STARTUP), {folder().path});
        while (!child.canReadLine() && child.state() != QProcess::NotRunning)
            child.waitForReadyRead(10000);
        const qint64 elapsed = clock.nsecsElapsed();
        const QList<QByteArray> figures = child.readLine().trimmed().split(' ');
        child.waitForFinished(30000);
        if (figures.size() != 4) {
            state.SkipWithError(child.readAllStandardError().constData());
            break;
        }
        state.SetIterationTime(double(elapsed) / 1e9);
        inMain += figures[0].toDouble();
        visible.push_back(figures[0].toDouble());
        cpu += figures[1].toDouble();
        peak += figures[2].toDouble() / 1024;
        rss += figures[3].toDouble() / 1024;
    }
    const auto average = [&](double sum) { return benchmark::Counter(sum, benchmark::Counter::kAvgIterations); };
    // The aim: the painted journal within 300 ms of the start.
    state.counters["aim_ms"] = 300;
    state.counters["main_to_visible_ms"] = average(inMain);
    if (!visible.empty()) {
        std::sort(visible.begin(), visible.end());
        state.counters["median_ms"] = visible[visible.size() / 2];
    }
    state.counters["cpu_ms"] = average(cpu);
    state.counters["peak_MB"] = average(peak);
    state.counters["rss_MB"] = average(rss);
}
BENCHMARK(LaunchProcess)->Setup(prepareFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace
