/*
 * Helpers for widget tests over the platform Dataset: they load a journal table into a dataset
 * from plain rows, read a field's shown values back from a dataset or one column from any item
 * model, and describe the five columns of the journal grid. journalRows supplies sample rows for
 * loadJournal, and the readers compare results with list() of UTF-8 literals. ModelTesterWarnings
 * swaps in a Qt message handler for its lifetime. While it is installed, messages of the model
 * tester's category become test failures and other messages go on to the handler it replaced.
 */
#pragma once

#include "tests/support/text.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datagrid.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace wt {

using fixtures::u;

using namespace platform;

// Size stays 0 unless given; in loadJournal only the three string fields pass one.
inline FieldDef def(const char *name, FieldType type, int size = 0)
{
    return FieldDef{u(name), type, size};
}

struct JournalRow {
    int key;
    int number;
    QDate date;
    const char *driver;
    const char *car;
    const char *series;
    double km;
};

// A small journal: Poradk_N, N_Car_List, Date_Car_List, Voditel, Gos_N, Seria_Car_List,
// Probeg (Float), popravka (Boolean).
inline void loadJournal(Dataset &ds, const std::vector<JournalRow> &rows)
{
    TablePacket p;
    p.fields = {def("Poradk_N", FieldType::Integer),       def("N_Car_List", FieldType::Integer),
                def("Date_Car_List", FieldType::Date),     def("Voditel", FieldType::String, 44),
                def("Gos_N", FieldType::String, 20),       def("Seria_Car_List", FieldType::String, 15),
                def("Probeg", FieldType::Float),           def("popravka", FieldType::Boolean)};
    // Each row's values follow the order of p.fields, and popravka is derived from the key: keys 2
    // and 4 give true, keys 1, 3 and 5 give false.
    for (const JournalRow &r : rows)
        p.rows.push_back({r.key, r.number, r.date, u(r.driver), u(r.car), u(r.series), r.km,
                          QVariant(r.key % 2 == 0)});
    ds.loadFromPacket(std::move(p));
}

// The keys ascend, but N_Car_List does not (55, 57, 56, 60, 58) and neither does the date (key 5
// is the earliest). Drivers and cars repeat, one driver name holds an apostrophe, and one km is 0.
inline std::vector<JournalRow> journalRows()
{
    return {
        {1, 55, QDate(2008, 3, 1), "Иванов И.И.", "А123ВС", "АА", 10.5},
        {2, 57, QDate(2008, 3, 3), "Петров П.П.", "В777ОР", "АА", 20},
        {3, 56, QDate(2008, 3, 5), "О'Нил", "А123ВС", "ББ", 7.25},
        {4, 60, QDate(2008, 3, 6), "Иванов И.И.", "В777ОР", "АА", 0},
        {5, 58, QDate(2008, 2, 28), "Петров П.П.", "А123ВС", "ББ", 12},
    };
}

// Values of one field over the visible rows, as shown ("" for null).
inline QStringList column(const Dataset &ds, const char *field)
{
    // The field must exist, since f is used without a check; a null value's toString() gives the
    // empty text.
    const Field *f = ds.fieldByName(u(field));
    QStringList out;
    for (int i = 0; i < ds.recordCount(); ++i)
        out << ds.valueAt(i, f->index()).toString();
    return out;
}

inline QStringList modelColumn(const QAbstractItemModel &m, int column)
{
    QStringList out;
    // Only top-level rows are read, each at the display role.
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, column)).toString();
    return out;
}

inline QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << u(s);
    return out;
}

// The journal grid's columns: number, date, driver (list from a table), car, series.
inline QList<GridColumn> journalColumns(DataSource *drivers = nullptr)
{
    QList<GridColumn> cols;
    GridColumn c;
    c.field = u("N_Car_List");
    c.title = u("№ Путевки");
    c.width = 78;
    c.fixedWidth = true;
    cols << c;
    // Resetting c keeps one column's settings from carrying into the next: without it,
    // Seria_Car_List would inherit fixedWidth from Gos_N and the list source from Voditel.
    c = GridColumn();
    c.field = u("Date_Car_List");
    c.title = u("Дата");
    c.width = 61;
    c.fixedWidth = true;
    cols << c;
    c = GridColumn();
    c.field = u("Voditel");
    c.title = u("Водитель");
    c.width = 115;
    // Only this column gets a filter list; with the default null `drivers` it gets no source.
    c.filterListSource = drivers;
    c.filterListField = u("Voditel");
    cols << c;
    c = GridColumn();
    c.field = u("Gos_N");
    c.title = u("Гос. номер авто");
    c.width = 99;
    c.fixedWidth = true;
    cols << c;
    c = GridColumn();
    c.field = u("Seria_Car_List");
    c.title = u("Серия путевки");
    c.width = 97;
    cols << c;
    return cols;
}

// Turns the warnings of QAbstractItemModelTester into test failures while alive.
class ModelTesterWarnings {
public:
    // The handler returned here is kept in static state and reinstalled by the destructor, so the
    // handler and both members share it.
    ModelTesterWarnings() { s_previous = qInstallMessageHandler(&handler); }
    ~ModelTesterWarnings() { qInstallMessageHandler(s_previous); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        // Info, warning, critical and fatal messages of any category starting with qt.modeltest
        // fail the test, while debug messages pass. Everything else is forwarded only when a
        // previous handler was returned, and is dropped otherwise.
        if (type != QtDebugMsg && ctx.category && QByteArray(ctx.category).startsWith("qt.modeltest"))
            ADD_FAILURE() << "model tester: " << msg.toStdString();
        else if (s_previous)
            s_previous(type, ctx, msg);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace wt
