// Archives of the data set: the folder Base with a journal of 100,000 waybills and
// 300,000 tasks archived, and restored from that archive (staged, every table checked,
// moved into Base); a journal of 50,000 waybills of the "Б_5б" structure converted, and
// imported whole from its archive (staged, converted, checked, the data set archived
// first, moved into Base).
#include "data/archive.h"
#include "data/convertbases.h"
#include "data/settings.h"
#include "data/tableschema.h"
#include "platform/dataset/tablefile.h"
#include "platform/system/inifile.h"
#include "platform/system/programfolder.h"
#include "platform/system/ziparchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform;

namespace {

QVariant valueFor(const FieldDef &f, int row)
{
    if (f.name == QLatin1String("Poradk_N") || f.name == QLatin1String("N_Car_List"))
        return row + 1;
    switch (f.type) {
    case FieldType::Integer:
        return row % 997;
    case FieldType::Boolean:
        return row % 2 == 0;
    case FieldType::Float:
        return (row % 100000) / 10.0;
    case FieldType::Date:
        return QDate(2000, 1, 1).addDays(row / 30);
    case FieldType::DateTime:
        return QDateTime(QDate(2000, 1, 1).addDays(row / 30), QTime(10, 30));
    case FieldType::String:
        if (f.size <= 5)
            return QStringLiteral("%1:%2").arg(row % 24, 2, 10, QLatin1Char('0')).arg(row % 12 * 5, 2, 10, QLatin1Char('0'));
        return QStringLiteral("%1 %2").arg(f.name.left(5)).arg(row % 300).left(f.size);
    case FieldType::Memo:
        return row % 4 == 0 ? QVariant(QStringLiteral("Простой в пути")) : QVariant();
    }
    return {};
}

TablePacket filled(const QList<FieldDef> &fields, int rows)
{
    TablePacket p{fields, {}};
    p.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        Row row;
        row.reserve(size_t(fields.size()));
        for (const FieldDef &f : fields)
            row.push_back(valueFor(f, r));
        p.rows.push_back(std::move(row));
    }
    return p;
}

// A program folder: Base with the shipped tables, the journal and the tasks filled.
struct ProgramFolder {
    QTemporaryDir dir;
    explicit ProgramFolder(int waybills = 100000)
    {
        use();
        QDir(dir.path()).mkpath(QStringLiteral("Base"));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        for (const data::TableSchema &t : data::builtInSchema()) {
            TablePacket p = data::shippedTable(t);
            if (t.fileName == QLatin1String("List_Cars.cds"))
                p = filled(t.fields, waybills);
            else if (t.fileName == QLatin1String("Rez_Work_Car.cds"))
                p = filled(t.fields, 3 * waybills);
            writeTableFile(dir.filePath(QStringLiteral("Base/") + t.fileName), p);
        }
    }
    QString archiveFolder() const { return dir.filePath(QStringLiteral("BackUp")); }
    // The program folder of the run; replaced archives go to a trash of its own.
    void use() const
    {
        setProgramFolder(dir.path());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    }
};

ProgramFolder &folder()
{
    static ProgramFolder f;
    f.use();
    return f;
}

void Archive_Base(benchmark::State &state)
{
    ProgramFolder &f = folder();
    QDir().mkpath(f.archiveFolder());
    for (auto _ : state)
        benchmark::DoNotOptimize(data::SaveArchive(f.archiveFolder(), QDate(2010, 3, 15)));
}
BENCHMARK(Archive_Base)->Unit(benchmark::kMillisecond);

void Restore_Base(benchmark::State &state)
{
    ProgramFolder &f = folder();
    QDir().mkpath(f.archiveFolder());
    data::SaveArchive(f.archiveFolder(), QDate(2010, 3, 16));
    const QString archive = data::joinFolder(f.archiveFolder(), data::ArchiveName(QDate(2010, 3, 16)));
    for (auto _ : state)
        benchmark::DoNotOptimize(data::RestoreArchive(archive));
}
BENCHMARK(Restore_Base)->Unit(benchmark::kMillisecond);

// The old journal: today's fields without the six later ones, with the five fuel columns.
TablePacket oldJournal(int rows)
{
    QList<FieldDef> fields;
    for (const FieldDef &f : data::schemaFields(QStringLiteral("List_Cars.cds")))
        if (!QStringList{"kod_zakaz", "Seria_Car_List", "Poprav_kf", "Vid_Tarifa", "Tarif", "Taksirov"}.contains(f.name))
            fields << f;
    fields << FieldDef{QStringLiteral("Doctor"), FieldType::String, 44}
           << FieldDef{QStringLiteral("N_Fuel_list"), FieldType::String, 10}
           << FieldDef{QStringLiteral("Fuel_Vidano"), FieldType::Float, 0}
           << FieldDef{QStringLiteral("Ostatok_Fuel_viezd"), FieldType::Float, 0}
           << FieldDef{QStringLiteral("Ostatok_Fuel_Vozvrat"), FieldType::Float, 0};
    return filled(fields, rows);
}

void Convert_Journal5b(benchmark::State &state)
{
    ProgramFolder &f = folder();
    data::TOldDM oldDM;
    const QString tmp = f.dir.filePath(QStringLiteral("Tmp"));
    QDir().mkpath(tmp);
    const QString source = f.dir.filePath(QStringLiteral("old_List_Cars.cds"));
    writeTableFile(source, oldJournal(50000));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::copy(source, tmp + QStringLiteral("/List_Cars.cds"));
        state.ResumeTiming();
        data::TConvert_Bases converter;
        converter.setSourceFolder(tmp + QLatin1Char('/'));
        converter.setDestFolder(f.dir.filePath(QStringLiteral("Base/")));
        converter.ConvertAll(QStringLiteral("Б_5б"));
        benchmark::DoNotOptimize(converter.FileCount());
    }
}
BENCHMARK(Convert_Journal5b)->Unit(benchmark::kMillisecond);

// The tasks of the old journal: today's fields and the client's two.
TablePacket oldTasks(int rows)
{
    QList<FieldDef> fields = data::schemaFields(QStringLiteral("Rez_Work_Car.cds"));
    fields << FieldDef{QStringLiteral("Name_Firma"), FieldType::String, 50}
           << FieldDef{QStringLiteral("Kod_Zakaz"), FieldType::Integer, 0};
    return filled(fields, rows);
}

// The import of a "Б_5б" archive of 50,000 waybills (with 150,000 tasks when the
// argument says so) into a data set of the same size, as the maintenance window runs it.
void Import_Journal5b(benchmark::State &state)
{
    ProgramFolder f(50000);
    data::TOldDM oldDM;
    IniFile settings(settingsFilePath());
    data::writeSetting(settings, data::settings::ZipPath, f.archiveFolder());
    QTemporaryDir old;
    writeTableFile(old.filePath(QStringLiteral("List_Cars.cds")), oldJournal(50000));
    if (state.range(0) > 0)
        writeTableFile(old.filePath(QStringLiteral("Rez_Work_Car.cds")), oldTasks(int(state.range(0))));
    const QString archive = f.dir.filePath(QStringLiteral("Б_5б_31.12.2009.zip"));
    zipFolder(old.path(), archive);
    // Each import meets the data set as it was.
    const QDir base(f.dir.filePath(QStringLiteral("Base")));
    const QDir kept(f.dir.filePath(QStringLiteral("Base.kept")));
    QDir().mkpath(kept.path());
    const QStringList files = base.entryList(QDir::Files);
    for (const QString &name : files)
        QFile::copy(base.filePath(name), kept.filePath(name));
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString &name : files) {
            QFile::remove(base.filePath(name));
            QFile::copy(kept.filePath(name), base.filePath(name));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(data::ImportDataSet(archive, QStringLiteral("Б_5б"), settings).tables.size());
    }
}
BENCHMARK(Import_Journal5b)->Arg(0)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
