// The journal grid over a large table: scrolling, cursor moves, title sorting, the filter
// row and single-row edits. Sizes are the journal's row count (1,000 and 100,000) so
// that per-row costs show up as a difference between the two.

#include "platform/dataset/dataset.h"
#include "platform/widgets/datagrid.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace platform;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A journal of n waybills: numbers shuffled, dates over two years, 50 drivers, 30 cars.
TablePacket journal(int n)
{
    TablePacket p;
    p.fields = {{u("Poradk_N"), FieldType::Integer, 0},       {u("N_Car_List"), FieldType::Integer, 0},
                {u("Date_Car_List"), FieldType::Date, 0},     {u("Voditel"), FieldType::String, 44},
                {u("Gos_N"), FieldType::String, 20},          {u("Seria_Car_List"), FieldType::String, 15},
                {u("Spidometr_viezd"), FieldType::Float, 0}};
    std::mt19937 rng(7);
    std::vector<int> numbers(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        numbers[size_t(i)] = i + 1;
    std::shuffle(numbers.begin(), numbers.end(), rng);
    const QDate start(2007, 1, 1);
    p.rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int driver = int(rng() % 50);
        const int car = int(rng() % 30);
        p.rows.push_back({i + 1, numbers[size_t(i)], start.addDays(int(rng() % 730)),
                          u("Водитель %1 %2.").arg(driver).arg(QChar(0x410 + driver % 32)),
                          u("А%1ВС").arg(100 + car), u("АА"), double(rng() % 100000) / 10});
    }
    return p;
}

struct Fixture {
    explicit Fixture(int rows)
    {
        ds.loadFromPacket(journal(rows));
        grid.setObjectName(u("Grid_Zurnal"));
        QList<GridColumn> cols;
        const char *fields[] = {"N_Car_List", "Date_Car_List", "Voditel", "Gos_N", "Seria_Car_List"};
        const int widths[] = {78, 61, 115, 99, 97};
        for (int i = 0; i < 5; ++i) {
            GridColumn c;
            c.field = u(fields[i]);
            c.title = c.field;
            c.width = widths[i];
            c.fixedWidth = i != 2 && i != 4;
            cols << c;
        }
        grid.setColumns(cols);
        grid.setDataSource(&src);
        grid.setReadOnly(true);
        grid.setTitleSorting(true);
        grid.setAutoFitColumns(true);
        grid.setFilterRowVisible(true);
        grid.resize(800, 600);
        grid.show();
        grid.setSortMarker(0, true);
        grid.applySort();
        QCoreApplication::processEvents();
    }

    Dataset ds{u("clPutevki")};
    DataSource src{u("dsPutevki"), &ds};
    DataGrid grid;
};

// One screen painted at an arbitrary scroll position.
void BM_ScrollAndPaint(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    QScrollBar *sb = f.grid.verticalScrollBar();
    std::mt19937 rng(1);
    for (auto _ : state) {
        sb->setValue(int(rng() % uint(sb->maximum() + 1)));
        f.grid.viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollAndPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The dataset's cursor moved by code: the view follows and scrolls to the row.
void BM_CursorMove(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    std::mt19937 rng(2);
    const int n = f.ds.recordCount();
    for (auto _ : state) {
        f.ds.setRecNo(int(rng() % uint(n)) + 1);
        f.grid.viewport()->repaint();
    }
}
BENCHMARK(BM_CursorMove)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A title click: the table is sorted in memory by another column and the grid repainted.
void BM_TitleSort(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    int column = 0;
    for (auto _ : state) {
        column = column == 1 ? 2 : 1;
        f.grid.titleClick(column, false);
        f.grid.viewport()->repaint();
    }
}
BENCHMARK(BM_TitleSort)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The calendar's range in the date cell and a driver, applied; then cleared.
void BM_FilterRow(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        f.grid.setFilterExpression(1, u(">=01.03.2007 and <=31.05.2007"));
        f.grid.setFilterExpression(2, u("Водитель 7 З."));
        f.grid.applyFilter();
        f.grid.viewport()->repaint();
        f.grid.clearAllFilterExpressions();
        f.grid.applyFilter();
        f.grid.viewport()->repaint();
    }
}
BENCHMARK(BM_FilterRow)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One row edited and posted (its place in the order unchanged): row notifications only.
void BM_EditPost(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    Field *km = f.ds.fieldByName(u("Spidometr_viezd"));
    f.ds.setRecNo(f.ds.recordCount() / 2);
    double v = 0;
    for (auto _ : state) {
        f.ds.edit();
        km->setAsFloat(v += 1);
        f.ds.post();
        f.grid.viewport()->repaint();
    }
}
BENCHMARK(BM_EditPost)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
