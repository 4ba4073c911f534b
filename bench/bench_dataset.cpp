// The table engine on a journal of 100,000 waybills (the journal's fields) and a task table
// of 300,000 rows: load, save, sort by a text column, filter by a date range, locate.
// "ReadBytes" reads the same journal file plainly, as the yardstick for loading.
#include "data/tableschema.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/tablefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

// The driver pool for the Voditel column: valueFor picks one at random and appends a number from 0
// to 99, so the journal holds at most 8 × 100 = 800 distinct driver texts, and the text sort meets
// many equal keys.
const QStringList kDrivers = {QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П."),
                              QStringLiteral("Сидоров С.С."), QStringLiteral("Кузнецов А.В."),
                              QStringLiteral("Смирнов Д.К."), QStringLiteral("Попов Е.Н."),
                              QStringLiteral("Васильев Г.Р."), QStringLiteral("Соколов М.И.")};

// Builds one cell for field f of row `row`. A few journal fields get values tied to the row, which
// gives a stable key and date order; every other field gets a random value of its declared type.
// The generator is passed by reference and drawn from in field order, so with the fixed seed each
// run writes the same files as long as the field lists keep their order.
QVariant valueFor(const FieldDef &f, int row, QRandomGenerator &rnd)
{
    const QString name = f.name;
    // Both the key and the waybill number are row + 1: row 0 gets 1 and row 99,999 gets 100,000.
    if (name == QLatin1String("Poradk_N") || name == QLatin1String("N_Car_List"))
        return row + 1;
    // Twenty rows share each day: rows 0 to 19 fall on the first day and row 20 on the second, so
    // 100,000 rows span 5,000 days. The date-range filter walks over these days.
    if (name == QLatin1String("Date_Car_List") || name == QLatin1String("Date_Car_Vozvr"))
        return QDate(2000, 1, 1).addDays(row / 20);
    if (name == QLatin1String("Voditel"))
        return kDrivers[rnd.bounded(int(kDrivers.size()))] + QString::number(rnd.bounded(100));
    // A draw from 0 to 999 is padded to three digits, so a draw of 7 is written as 007. The same
    // number may recur on many rows.
    if (name == QLatin1String("Gos_N"))
        return QStringLiteral("А%1ВС77").arg(rnd.bounded(1000), 3, 10, QLatin1Char('0'));
    // Fields not named above fall to their declared type; a type outside these cases leaves the
    // switch and gets the empty QVariant at the end.
    switch (f.type) {
    case FieldType::Integer:
        return int(rnd.bounded(1000));
    case FieldType::Boolean:
        return rnd.bounded(2) == 1;
    case FieldType::Float:
        // A draw up to 99,999 divided by ten gives one decimal place, from 0.0 to 9999.9.
        return rnd.bounded(100000) / 10.0;
    case FieldType::Date:
        return QDate(2000, 1, 1).addDays(rnd.bounded(3000));
    case FieldType::DateTime:
        // A random day within 3,000 days of the start, always at 10:30.
        return QDateTime(QDate(2000, 1, 1).addDays(rnd.bounded(3000)), QTime(10, 30));
    case FieldType::String:
        // Texts repeat as in real tables: times of day, names of people and places.
        if (f.size <= 5) {
            // 288 steps of five minutes cover one day: a draw of 100 gives m = 500, written as
            // 08:20. Every text field of five characters or fewer gets such a time.
            const int m = rnd.bounded(288) * 5;
            return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
        }
        // Longer text fields get the first four letters of the field name and a number below 300,
        // cut to the field size, so each such column holds at most 300 distinct texts.
        return QStringLiteral("%1 %2").arg(name.left(4)).arg(rnd.bounded(300)).left(f.size);
    case FieldType::Memo:
        // About one row in four gets the memo text; the rest stay null.
        return rnd.bounded(4) == 0 ? QVariant(QStringLiteral("Простой в пути")) : QVariant();
    }
    return {};
}

// Owns the two table files that every benchmark of the process reads; QTemporaryDir removes the
// folder and its files when the object is destroyed.
struct Files {
    QTemporaryDir dir;
    QString journal, tasks;
    Files()
    {
        QRandomGenerator rnd(42);
        TablePacket j;
        j.fields = data::schemaFields(QStringLiteral("List_Cars.cds"));
        for (int r = 0; r < 100000; ++r) {
            Row row;
            for (const FieldDef &f : j.fields)
                row.push_back(valueFor(f, r, rnd));
            j.rows.push_back(std::move(row));
        }
        journal = dir.filePath(QStringLiteral("List_Cars.cds"));
        writeTableFile(journal, j);

        TablePacket t;
        t.fields = data::schemaFields(QStringLiteral("Rez_Work_Car.cds"));
        // 300,000 task rows, three for each journal waybill.
        for (int r = 0; r < 300000; ++r) {
            Row row;
            for (const FieldDef &f : t.fields)
                row.push_back(valueFor(f, r / 3, rnd));
            // Column 1 is set to r % 3 + 1, so it runs 1 to 3 within each waybill and the pair of
            // key and column 1 picks one row.
            row[1] = r % 3 + 1;
            t.rows.push_back(std::move(row));
        }
        tasks = dir.filePath(QStringLiteral("Rez_Work_Car.cds"));
        writeTableFile(tasks, t);
    }
};

// Built on first call. main calls it before any benchmark runs, so writing the files is timed in
// none of them.
Files &files()
{
    static Files f;
    return f;
}

// A plain read of the journal file, the floor for Load_Journal. bytes keeps the size from the last
// pass so that the throughput can be reported.
void ReadBytes_Journal(benchmark::State &state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        QFile f(files().journal);
        f.open(QIODevice::ReadOnly);
        const QByteArray data = f.readAll();
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(ReadBytes_Journal)->Unit(benchmark::kMillisecond);

// Times reading a whole table from path into a new Dataset. The file size, read once before the
// loop, turns the time into a throughput that can be set beside ReadBytes_Journal.
void Load(benchmark::State &state, const QString &path)
{
    const qint64 bytes = QFile(path).size();
    for (auto _ : state) {
        auto t = std::make_unique<Dataset>();
        t->loadFromFile(path);
        benchmark::DoNotOptimize(t->recordCount());
        state.PauseTiming(); // freeing the table is not part of loading
        t.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
void Load_Journal(benchmark::State &state) { Load(state, files().journal); }
void Load_Tasks(benchmark::State &state) { Load(state, files().tasks); }
BENCHMARK(Load_Journal)->Unit(benchmark::kMillisecond);
BENCHMARK(Load_Tasks)->Unit(benchmark::kMillisecond);

// The file is read into memory before the loop, so each pass only parses bytes already in memory.
// Freeing the packet is paused out of the time, as in Load.
void Parse_Journal(benchmark::State &state)
{
    QFile f(files().journal);
    f.open(QIODevice::ReadOnly);
    const QByteArray data = f.readAll();
    for (auto _ : state) {
        auto p = std::make_unique<TablePacket>(parseTablePacket(data));
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(Parse_Journal)->Unit(benchmark::kMillisecond);

// The table is loaded once outside the timing, and every pass writes it over the same out.cds in
// the shared folder.
void Save(benchmark::State &state, const QString &path)
{
    Dataset t;
    t.loadFromFile(path);
    const QString out = files().dir.filePath(QStringLiteral("out.cds"));
    for (auto _ : state)
        t.saveToFile(out);
}
void Save_Journal(benchmark::State &state) { Save(state, files().journal); }
void Save_Tasks(benchmark::State &state) { Save(state, files().tasks); }
BENCHMARK(Save_Journal)->Unit(benchmark::kMillisecond);
BENCHMARK(Save_Tasks)->Unit(benchmark::kMillisecond);

void SortByText_Journal(benchmark::State &state)
{
    Dataset t;
    t.loadFromFile(files().journal);
    // The third argument to addIndex gets Voditel only on passes where desc is set, so the passes
    // alternate between two definitions and none reuses the one before.
    bool desc = false;
    for (auto _ : state) {
        // A fresh definition every time, as a title click does.
        t.addIndex(QStringLiteral("Grid_Zurnal_Sort"), QStringLiteral("Voditel"),
                   desc ? QStringLiteral("Voditel") : QString());
        t.setIndexName(QStringLiteral("Grid_Zurnal_Sort"));
        t.first();
        desc = !desc;
    }
}
BENCHMARK(SortByText_Journal)->Unit(benchmark::kMillisecond);

void SortByText_Tasks(benchmark::State &state)
{
    Dataset t;
    t.loadFromFile(files().tasks);
    bool desc = false;
    for (auto _ : state) {
        t.addIndex(QStringLiteral("S"), QStringLiteral("Mesto_otprav"), desc ? QStringLiteral("Mesto_otprav") : QString());
        t.setIndexName(QStringLiteral("S"));
        t.first();
        desc = !desc;
    }
}
BENCHMARK(SortByText_Tasks)->Unit(benchmark::kMillisecond);

void FilterDateRange_Journal(benchmark::State &state)
{
    Dataset t;
    t.loadFromFile(files().journal);
    // The journal is put in waybill-number order under the grid's index name before the filter
    // runs.
    t.addIndex(QStringLiteral("Grid_Zurnal_Sort"), QStringLiteral("N_Car_List"), QStringLiteral("N_Car_List"));
    t.setIndexName(QStringLiteral("Grid_Zurnal_Sort"));
    int k = 0;
    for (auto _ : state) {
        // The window start moves 40 days on each pass and wraps after 50 passes: pass 0 starts on
        // day 100 and pass 49 on day 2,060. Both bounds are inclusive, so a 31-day window covers
        // about 31 × 20 = 620 rows.
        const QDate from = QDate(2000, 1, 1).addDays(100 + (k++ % 50) * 40);
        // The filter is switched off before the new text is set and on again after it, so each
        // pass applies the new text.
        t.setFiltered(false);
        // The dates are written in the default locale's short format, which main sets to Russian
        // before any benchmark runs.
        t.setFilter(QStringLiteral(" Date_Car_List>='%1' and Date_Car_List<='%2'")
                        .arg(QLocale().toString(from, QLocale::ShortFormat),
                             QLocale().toString(from.addDays(30), QLocale::ShortFormat)));
        t.setFiltered(true);
        benchmark::DoNotOptimize(t.recordCount());
    }
}
BENCHMARK(FilterDateRange_Journal)->Unit(benchmark::kMillisecond);

void FilterText_Tasks(benchmark::State &state)
{
    Dataset t;
    t.loadFromFile(files().tasks);
    for (auto _ : state) {
        t.setFiltered(false);
        // A fixed filter on a time text and a distance bound, applied on each pass in the same
        // off, set, on order as the date filter.
        t.setFilter(QStringLiteral("Time_prib='09:00' and Rasstoyanie>='5000'"));
        t.setFiltered(true);
        benchmark::DoNotOptimize(t.recordCount());
    }
}
BENCHMARK(FilterText_Tasks)->Unit(benchmark::kMillisecond);

void Locate_Journal(benchmark::State &state)
{
    Dataset t;
    t.loadFromFile(files().journal);
    t.addIndex(QStringLiteral("Grid_Zurnal_Sort"), QStringLiteral("N_Car_List"), QStringLiteral("N_Car_List"));
    t.setIndexName(QStringLiteral("Grid_Zurnal_Sort"));
    for (auto _ : state) {
        // A number near the end of the order: the whole table is searched.
        benchmark::DoNotOptimize(t.locate(QStringLiteral("N_Car_List"), 17));
        // A second search over two fields at once, case-insensitive and with partial keys.
        benchmark::DoNotOptimize(t.locate(QStringLiteral("Gos_N;Voditel"),
                                          {QStringLiteral("а999"), QStringLiteral("x")},
                                          LocateCaseInsensitive | LocatePartialKey));
    }
}
BENCHMARK(Locate_Journal)->Unit(benchmark::kMillisecond);

// A search on two fields with no index set. Waybill 99,990 lies near the end of the file, and its
// third task is row 299,969.
void Locate_Tasks(benchmark::State &state)
{
    Dataset t;
    t.loadFromFile(files().tasks);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.locate(QStringLiteral("Poradk_N;Key_Rez"), {99990, 3}));
}
BENCHMARK(Locate_Tasks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the first benchmark, so QLocale() in FilterDateRange_Journal writes the dates in
    // the Russian short format.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    benchmark::Initialize(&argc, argv);
    // Writes both files before the first benchmark, so no benchmark times their generation.
    files();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
