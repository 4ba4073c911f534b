// Typing into the reference books as the keyboard does: a row added from any column takes
// what is typed next and no other row does; new rows left untouched are never stored; the
// grids' cell editors hand over cleanly.
#include "tests/support/referencebooks.h"
#include "tests/support/keys.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace fixtures;
using platform::DataGrid;
using platform::MessageButton;
using platform::testing::ScriptedUi;

namespace {

// Types a text key by key into the focused widget.
void typeKeys(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *w = QApplication::focusWidget();
        const Qt::Key key = ch.isDigit() ? Qt::Key(Qt::Key_0 + ch.digitValue()) : Qt::Key_A;
        QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
    }
}

// A key pressed, and what it queued done.
void pressKey(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
    QCoreApplication::processEvents();
}

// Warnings of Qt while a test runs.
QStringList g_warnings;

class WarningsCaught {
public:
    WarningsCaught()
    {
        g_warnings.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                g_warnings << text;
        });
    }
    ~WarningsCaught() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous = nullptr;
};

// A page with one row in its table, and what is typed into a new row: the cells from
// the first one to type into, Tab between them.
struct TypedRow {
    int page;
    QList<std::pair<const char *, const char *>> existing;
    QList<std::pair<const char *, const char *>> typed; // field, text; empty text: only Tab
};

class SpravTyping : public ReferenceBooksDesk {
protected:
    void fill(platform::Dataset &table, const QList<std::pair<const char *, const char *>> &values)
    {
        if (table.state() != platform::DatasetState::Browse)
            table.cancel();
        table.emptyDataSet();
        table.append();
        for (const auto &[field, text] : values)
            table.fieldByName(u(field))->setAsString(u(text));
        table.post();
    }
    // The stored rows, each as the display texts of the fields, sorted.
    static QStringList stored(platform::Dataset &table, const QStringList &fields)
    {
        const platform::TablePacket packet = table.toPacket();
        QStringList out;
        for (const platform::Row &r : packet.rows) {
            QStringList values;
            for (const QString &f : fields)
                values << r[size_t(table.fieldByName(f)->index())].toString();
            out << values.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }
};

// "Добавить запись" pressed from each column of each page's grid, then the values typed
// with Tab between the cells: the new row holds them, the row that was current keeps its
// own, and both are stored.
TEST_F(SpravTyping, AfterAddingFromAnyColumnTheNewRowTakesWhatIsTyped)
{
    const QList<TypedRow> cases = {
        {TSprav::PageCars,
         {{"Poradk_N", "1"}, {"Gos_N", "А123ВС"}, {"Marka_car", "ВАЗ-2107"}, {"Emkost_Baka", "40"},
          {"Norma_rasx", "9"}, {"Flag_Gaz", "True"}, {"Emkost_Ballon", "30"}},
         {{"Gos_N", "А777АА"}, {"Marka_car", "ГАЗ-3110"}, {"date_izgot", ""}, {"N_avto_v_garaze", "12"},
          {"Emkost_Baka", "50"}, {"Norma_rasx", "9,5"}}},
        {TSprav::PageDrivers,
         {{"Poradk_N", "1"}, {"Voditel", "Иванов"}, {"Klass", "B"}},
         {{"Voditel", "Петров"}, {"Klass", "C"}, {"N_Tabel", "77"}, {"N_udostov", "12 АБ"}}},
        {TSprav::PageEmployees, {{"Sotrudnik", "Яковлев"}, {"Dolzhnost", "Диспетчер"}},
         {{"Sotrudnik", "Сидоров"}, {"Dolzhnost", "Механик"}}},
        {TSprav::PageFuel, {{"Marka_Fuel", "АИ-92"}, {"Kod_Fuel", "1"}},
         {{"Marka_Fuel", "АИ-95"}, {"Kod_Fuel", "3"}}},
        {TSprav::PageClients, {{"kod_zakaz", "1"}, {"Name_firma", "Заря"}, {"Phone", "555"}},
         {{"Name_firma", "Луч"}, {"Adres", "Тверь"}, {"Phone", "123"}}},
        {TSprav::PagePlaces, {{"Map_N", "1"}, {"Punkt_map", "Склад"}}, {{"Punkt_map", "Депо"}}},
    };
    for (const TypedRow &c : cases) {
        DataGrid *grid = sprav->grids()[c.page];
        platform::Dataset &table = *grid->dataset();
        QStringList fields;
        QStringList oldRow;
        QStringList newRow;
        for (const auto &[field, text] : c.typed) {
            fields << u(field);
            newRow << QString(u(text)).replace(QLatin1Char(','), QLatin1Char('.'));
        }
        for (const QString &f : fields) {
            QString v;
            for (const auto &[field, text] : c.existing)
                if (f == u(field))
                    v = u(text);
            oldRow << v;
        }
        QStringList expected{oldRow.join(QLatin1Char('|')), newRow.join(QLatin1Char('|'))};
        expected.sort();
        for (int column = 0; column < grid->gridColumns().size(); ++column) {
            if (!grid->gridColumns()[column].visible)
                continue;
            fill(table, c.existing);
            onPage(c.page, [&] {
                grid->setFocus();
                grid->setCurrentIndex(grid->model()->index(0, column));
                sprav->btAdd->click();
                for (const auto &[field, text] : c.typed) {
                    typeKeys(u(text));
                    pressKey(Qt::Key_Tab);
                }
            });
            EXPECT_EQ(stored(table, fields), expected) << "page " << c.page << ", column " << column;
        }
    }
}

// Enter in the last column adds a numbered row; left without a value it is never stored,
// whether the books close or the user goes back to another row. A row typed into is.
TEST_F(SpravTyping, ANewRowLeftUntouchedIsNeverStored)
{
    struct Case {
        int page;
        const char *lastField;
        const char *keyField; // nullptr: none
    };
    const Case cases[] = {{TSprav::PageDrivers, "N_udostov", "Poradk_N"},
                          {TSprav::PageEmployees, "Dolzhnost", nullptr},
                          {TSprav::PageClients, "Phone", "kod_zakaz"},
                          {TSprav::PagePlaces, "Punkt_map", "Map_N"}};
    addRow(dm->clVoditeli, {{"Poradk_N", 1}, {"Voditel", u("Иванов")}});
    addRow(dm->clDispet4er, {{"Sotrudnik", u("Яковлев")}});
    addRow(dm->clFirma, {{"kod_zakaz", 1}, {"Name_firma", u("Заря")}});
    addRow(dm->clMap, {{"Map_N", 1}, {"Punkt_map", u("Склад")}});
    for (const Case &c : cases) {
        DataGrid *grid = sprav->grids()[c.page];
        platform::Dataset &table = *grid->dataset();
        onPage(c.page, [&] {
            grid->setFocus();
            grid->setCurrentColumn(grid->columnOfField(u(c.lastField)));
            pressKey(Qt::Key_Return);
            ASSERT_EQ(table.recordCount(), 2) << c.page;
            if (c.keyField) {
                EXPECT_EQ(value(table, c.keyField), 2) << c.page;
            }
            // Back to the row that was there: the new one goes.
            const int old = table.currentPosition() == 0 ? 1 : 0;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(old, 1)).center());
            EXPECT_EQ(table.recordCount(), 1) << c.page;
            // Another one, its number not used up, left by closing the books.
            grid->setCurrentColumn(grid->columnOfField(u(c.lastField)));
            pressKey(Qt::Key_Return);
            ASSERT_EQ(table.recordCount(), 2) << c.page;
            if (c.keyField) {
                EXPECT_EQ(value(table, c.keyField), 2) << c.page;
            }
        });
        EXPECT_EQ(table.toPacket().rows.size(), 1u) << c.page;

        onPage(c.page, [&] {
            sprav->btAdd->click();
            typeKeys(u("Новый"));
        });
        EXPECT_EQ(table.toPacket().rows.size(), 2u) << c.page;
    }
}

// Enter typed ahead of the editor's commit, then Escape, then a click in another row: the
// closed editor writes nothing, hands no Enter on to the grid and draws no warning of Qt.
TEST_F(SpravTyping, EscapeAfterEnterClosesTheEditorCleanly)
{
    addRow(dm->clFirma, {{"kod_zakaz", 1}, {"Name_firma", u("Заря")}, {"Phone", u("555")}});
    addRow(dm->clFirma, {{"kod_zakaz", 2}, {"Name_firma", u("Луч")}});
    DataGrid *grid = sprav->Grid_Firma;
    for (const char *field : {"kod_zakaz", "Phone"}) {
        onPage(TSprav::PageClients, [&] {
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, grid->columnOfField(u(field))));
            WarningsCaught warnings;
            typeKeys(u("99999999999999999999"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, 1)).center());
            QCoreApplication::processEvents();
            EXPECT_EQ(dm->clFirma.recordCount(), 2) << field;
            EXPECT_EQ(g_warnings, QStringList()) << field;
        });
        EXPECT_EQ(stored(dm->clFirma, {u("kod_zakaz"), u("Name_firma"), u("Phone")}),
                  (QStringList{u("1|Заря|555"), u("2|Луч|")}))
            << field;
    }
}

// Text typed into a cell and not yet written is not lost when "Добавить запись" posts the
// row: the employee typed stays, and the next one is added.
TEST_F(SpravTyping, TextInTheOpenEditorIsWrittenBeforeTheNextAdd)
{
    onPage(TSprav::PageEmployees, [&] {
        sprav->btAdd->click();
        typeKeys(u("Сидоров"));
        sprav->btAdd->click();
        typeKeys(u("Петров"));
        sprav->btAdd->click();
    });
    EXPECT_EQ(stored(dm->clDispet4er, {u("Sotrudnik")}), (QStringList{u("Петров"), u("Сидоров")}));
}

// "Добавить запись" clicked and the cells typed after it, all queued before any is handled;
// the books' grid of the page starts in its last column, away from the first cell to type into.
void typeAheadAfterAdding(TSprav &sprav, int page, const QStringList &cells, Qt::Key separator)
{
    DataGrid *grid = sprav.grids()[page];
    int last = 0;
    for (int column = 0; column < grid->gridColumns().size(); ++column)
        if (grid->gridColumns()[column].visible)
            last = column;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, last));
    // The click queued ahead of the keys, as the window system delivers it.
    QMetaObject::invokeMethod(sprav.btAdd, &QAbstractButton::click, Qt::QueuedConnection);
    typeAhead(&sprav, cells, separator);
    QCoreApplication::processEvents();
}

// The keys of a new row typed ahead after "Добавить запись", Tab between the cells: every
// key lands in its cell, the first of each cell included.
TEST_F(SpravTyping, KeysTypedAheadLandInTheirCells)
{
    const QList<TypedRow> cases = {
        {TSprav::PageCars,
         {{"Poradk_N", "1"}, {"Gos_N", "А123ВС"}, {"Marka_car", "ВАЗ-2107"}},
         {{"Gos_N", "Е777КХ"}, {"Marka_car", "УАЗ-469"}, {"date_izgot", ""}, {"N_avto_v_garaze", "12"},
          {"Emkost_Baka", "78"}}},
        {TSprav::PageDrivers,
         {{"Poradk_N", "1"}, {"Voditel", "Иванов"}},
         {{"Voditel", "Петров"}, {"Klass", "C"}, {"N_Tabel", "77"}, {"N_udostov", "12 АБ"}}},
        {TSprav::PageClients, {{"kod_zakaz", "1"}, {"Name_firma", "Заря"}},
         {{"Name_firma", "Луч"}, {"Adres", "Тверь"}, {"Phone", "123"}}},
        {TSprav::PagePlaces, {{"Map_N", "1"}, {"Punkt_map", "Склад"}}, {{"Punkt_map", "Депо"}}},
    };
    for (const TypedRow &c : cases) {
        platform::Dataset &table = *sprav->grids()[c.page]->dataset();
        fill(table, c.existing);
        QStringList fields;
        QStringList cells;
        for (const auto &[field, text] : c.typed) {
            fields << u(field);
            cells << u(text);
        }
        onPage(c.page, [&] { typeAheadAfterAdding(*sprav, c.page, cells, Qt::Key_Tab); });
        const QStringList rows = stored(table, fields);
        EXPECT_TRUE(rows.contains(cells.join(QLatin1Char('|'))))
            << "page " << c.page << ": " << rows.join(QLatin1String(" / ")).toStdString();
    }

    // Enter between the cells, and in the last one Enter adds the next row: two rows typed
    // ahead, the second into a row made current by the keys before it.
    platform::Dataset &drivers = dm->clVoditeli;
    fill(drivers, {{"Poradk_N", "1"}, {"Voditel", "Иванов"}});
    onPage(TSprav::PageDrivers, [&] {
        typeAheadAfterAdding(*sprav, TSprav::PageDrivers,
                             {u("Петров"), u("C"), u("77"), u("12 АБ"), u("Сидоров"), u("B"), u("78"), u("34 ВГ")},
                             Qt::Key_Return);
    });
    EXPECT_EQ(stored(drivers, {u("Voditel"), u("Klass"), u("N_Tabel"), u("N_udostov")}).join(u(" / ")).toStdString(),
              "Иванов||| / Петров|C|77|12 АБ / Сидоров|B|78|34 ВГ");
}

} // namespace
