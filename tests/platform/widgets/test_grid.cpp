#include "tests/platform/widgets/widgettest.h"
#include "tests/support/keys.h"

#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/finddialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace wt;
using platform::testing::ScriptedUi;

namespace {

class JournalGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadJournal(ds, journalRows());
        grid.setObjectName(u("Grid_Zurnal"));
        grid.setColumns(journalColumns());
        grid.setDataSource(&src);
        grid.setReadOnly(true);
        grid.setTitleSorting(true);
        grid.resize(600, 300);
        grid.show();
    }

    void clickTitle(int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        GridHeader *h = grid.gridHeader();
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->titleHeight() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
    }

    Dataset ds{u("clPutevki")};
    DataSource src{u("dsPutevki"), &ds};
    DataGrid grid;
};

TEST_F(JournalGrid, TitleClickSortsByOneColumnAndTurnsTheDirection)
{
    ds.setRecNo(3);
    clickTitle(0);
    EXPECT_EQ(grid.sortMarkers(), (QList<SortMarker>{{0, false}}));
    EXPECT_EQ(ds.indexName(), "Grid_Zurnal_Sort");
    EXPECT_EQ(column(ds, "N_Car_List"), list({"55", "56", "57", "58", "60"}));
    EXPECT_EQ(ds.currentPosition(), 0); // sorting goes to the first row
    EXPECT_EQ(grid.currentIndex().row(), 0);

    clickTitle(0);
    EXPECT_EQ(grid.sortMarkers(), (QList<SortMarker>{{0, true}}));
    EXPECT_EQ(column(ds, "N_Car_List"), list({"60", "58", "57", "56", "55"}));

    // Another title alone replaces the sort.
    clickTitle(3);
    EXPECT_EQ(grid.sortMarkers(), (QList<SortMarker>{{3, false}}));
    EXPECT_EQ(column(ds, "Gos_N"), list({"А123ВС", "А123ВС", "А123ВС", "В777ОР", "В777ОР"}));

    // The filter row is not a title.
    grid.setFilterRowVisible(true);
    GridHeader *h = grid.gridHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(h->sectionViewportPosition(0) + 2, h->height() - 3));
    EXPECT_EQ(grid.sortMarkers(), (QList<SortMarker>{{3, false}}));
}

TEST_F(JournalGrid, CtrlClickSortsBySeveralColumnsUnderOneRestorableName)
{
    clickTitle(2);
    clickTitle(1, Qt::ControlModifier);
    EXPECT_EQ(grid.sortMarkers(), (QList<SortMarker>{{2, false}, {1, false}}));
    EXPECT_EQ(column(ds, "N_Car_List"), list({"55", "60", "56", "58", "57"}));

    clickTitle(1, Qt::ControlModifier); // turns the date, the driver stays first
    EXPECT_EQ(grid.sortMarkers(), (QList<SortMarker>{{2, false}, {1, true}}));
    EXPECT_EQ(column(ds, "N_Car_List"), list({"60", "55", "56", "57", "58"}));

    // One definition under the grid's name, found again by that name.
    int named = 0;
    for (const IndexDef &d : ds.indexDefs())
        named += d.name == "Grid_Zurnal_Sort";
    EXPECT_EQ(named, 1);
    const int at = ds.indexDefPosition(u("Grid_Zurnal_Sort"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(ds.indexDefs()[at].fields, "Voditel;Date_Car_List");
    EXPECT_EQ(ds.indexDefs()[at].descFields, "Date_Car_List");
    ds.setIndexName(QString());
    EXPECT_EQ(column(ds, "N_Car_List"), list({"55", "57", "56", "60", "58"}));
    ds.setIndexName(u("Grid_Zurnal_Sort"));
    EXPECT_EQ(column(ds, "N_Car_List"), list({"60", "55", "56", "57", "58"}));
}

// The start-up sorts the journal "highest number first" through the same feature; a
// temporary index selected meanwhile is replaced by the grid's own again.
TEST_F(JournalGrid, ProgrammaticMarkerAndApplySort)
{
    ds.setRecNo(4);
    grid.setSortMarker(0, true);
    ASSERT_TRUE(grid.applySort());
    EXPECT_EQ(column(ds, "N_Car_List"), list({"60", "58", "57", "56", "55"}));
    EXPECT_EQ(ds.fieldByName(u("N_Car_List"))->asInteger(), 60);

    ds.addIndex(u("My_IndexFS"), u("Voditel"));
    ds.setIndexName(u("My_IndexFS"));
    ASSERT_TRUE(grid.applySort());
    EXPECT_EQ(ds.indexName(), "Grid_Zurnal_Sort");
    EXPECT_EQ(column(ds, "N_Car_List").first(), "60");

    grid.clearSortMarkers();
    ASSERT_TRUE(grid.applySort());
    EXPECT_EQ(ds.indexDefPosition(u("Grid_Zurnal_Sort")), -1);
    EXPECT_EQ(column(ds, "N_Car_List"), list({"55", "57", "56", "60", "58"}));
}

// Fixed columns keep their widths, or their titles' when wider; the others share the rest
// of the width in proportion.
TEST_F(JournalGrid, AutoFitStretchesTheColumnsNotMarkedFixed)
{
    grid.setAutoFitColumns(true);
    grid.resize(800, 300);
    QCoreApplication::processEvents();
    const QHeaderView *h = grid.horizontalHeader();
    const int number = std::max(78, grid.titleWidth(0));
    const int date = std::max(61, grid.titleWidth(1));
    const int car = std::max(99, grid.titleWidth(3));
    EXPECT_EQ(h->sectionSize(0), number);
    EXPECT_EQ(h->sectionSize(1), date);
    EXPECT_EQ(h->sectionSize(3), car);
    const int rest = grid.viewport()->width() - number - date - car;
    EXPECT_EQ(h->sectionSize(2) + h->sectionSize(4), rest);
    EXPECT_NEAR(double(h->sectionSize(2)) / h->sectionSize(4), 115.0 / 97.0, 0.02);
}

TEST_F(JournalGrid, ColumnsFittedToTheirTitlesOnlyGrow)
{
    QList<GridColumn> cols = journalColumns();
    cols[0].width = 5;
    cols[2].width = 400;
    grid.setColumns(cols);
    grid.fitColumnsToTitles();
    const QHeaderView *h = grid.horizontalHeader();
    // Room for the title and the sort markers of a sorting grid.
    EXPECT_GE(grid.titleWidth(0), h->sectionSizeHint(0) + 12);
    EXPECT_EQ(grid.gridColumns()[0].width, grid.titleWidth(0));
    EXPECT_EQ(h->sectionSize(0), grid.gridColumns()[0].width);
    EXPECT_EQ(grid.gridColumns()[2].width, 400);
}

// Cells written while the grid is hidden widen its column by the time it is shown again.
TEST_F(JournalGrid, ColumnsFittedToTheirCellsAfterChangesWhileHidden)
{
    grid.setFitContents(true);
    QCoreApplication::processEvents();
    const QHeaderView *h = grid.horizontalHeader();
    const QString longest = u("Константинопольский-Воскресенский К.К.");
    // The item keeps 3 pixels on each side of its text, the grid line one.
    const int needed = grid.fontMetrics().horizontalAdvance(longest) + 7;
    ASSERT_LT(h->sectionSize(2), needed);

    grid.hide();
    ds.first();
    ds.edit();
    ds.fieldByName(u("Voditel"))->setValue(longest);
    ds.post();
    QCoreApplication::processEvents();
    grid.show();
    EXPECT_GE(h->sectionSize(2), needed);
    QCoreApplication::processEvents();
    EXPECT_GE(h->sectionSize(2), needed);
}

TEST_F(JournalGrid, FindDialogOpensWithThePresetTextAndMovesTheCursor)
{
    grid.setCurrentColumn(0);
    ds.first();
    QStringList seen;
    FindDialog::setHook([&](FindDialog &dlg) {
        seen << dlg.text();
        EXPECT_FALSE(dlg.allColumns());
        dlg.setMatch(FindDialog::Match::FromStart);
        dlg.setDirection(FindDialog::Direction::Down);
        ASSERT_TRUE(dlg.findNext());
        EXPECT_EQ(ds.fieldByName(u("N_Car_List"))->asInteger(), 57);
        // Again from the row found: 5x numbers further down.
        ASSERT_TRUE(dlg.findNext());
        EXPECT_EQ(ds.fieldByName(u("N_Car_List"))->asInteger(), 56);
        ASSERT_TRUE(dlg.findNext());
        EXPECT_EQ(ds.fieldByName(u("N_Car_List"))->asInteger(), 58);
        // Nothing below: the dialog says so itself, the cursor stays.
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        EXPECT_FALSE(dlg.findNext());
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().text, "Значение «5» не найдено.");
        EXPECT_EQ(ds.fieldByName(u("N_Car_List"))->asInteger(), 58);
        dlg.setDirection(FindDialog::Direction::Up);
        ASSERT_TRUE(dlg.findNext());
        EXPECT_EQ(ds.fieldByName(u("N_Car_List"))->asInteger(), 56);
    });
    grid.setCurrentColumn(0);
    ds.setRecNo(2);
    grid.showFindDialog(u("5"));
    EXPECT_EQ(seen, list({"5"}));

    // All columns, whole field, case ignored: the driver column is found.
    FindDialog::setHook([&](FindDialog &dlg) {
        EXPECT_TRUE(dlg.allColumns());
        dlg.setMatch(FindDialog::Match::WholeField);
        ASSERT_TRUE(dlg.findNext());
        EXPECT_EQ(ds.fieldByName(u("N_Car_List"))->asInteger(), 56);
        EXPECT_EQ(grid.currentColumn(), 2);
        dlg.setCaseSensitive(true);
        dlg.setText(u("о'нил"));
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        EXPECT_FALSE(dlg.findNext());
    });
    ds.first();
    grid.showFindDialog(u("о'нил"), true);
    FindDialog::setHook({});
}

// The default direction searches the whole grid from the current row, wrapping around:
// a number above the one found last is found as well as one below.
TEST_F(JournalGrid, FindEverywhereWrapsAroundFromTheCurrentRow)
{
    loadJournal(ds, {{1, 250, QDate(2026, 12, 1), "А", "А1", "АА", 0},
                     {2, 200, QDate(2026, 12, 2), "Б", "Б1", "АА", 0},
                     {3, 150, QDate(2026, 12, 3), "В", "В1", "АА", 0},
                     {4, 120, QDate(2026, 12, 4), "Г", "Г1", "АА", 0},
                     {5, 100, QDate(2026, 12, 5), "Д", "Д1", "АА", 0}});
    grid.setCurrentColumn(0);
    const auto current = [&] { return ds.fieldByName(u("N_Car_List"))->asInteger(); };
    const auto find = [&](const char *text) {
        bool found = false;
        FindDialog::setHook([&](FindDialog &dlg) {
            EXPECT_EQ(dlg.direction(), FindDialog::Direction::Everywhere);
            found = dlg.findNext();
        });
        grid.showFindDialog(u(text));
        return found;
    };
    ASSERT_TRUE(find("150"));
    EXPECT_EQ(current(), 150);
    ASSERT_TRUE(find("200")); // above
    EXPECT_EQ(current(), 200);
    ASSERT_TRUE(find("100")); // below
    EXPECT_EQ(current(), 100);
    ASSERT_TRUE(find("250")); // from the last row on to the first
    EXPECT_EQ(current(), 250);

    // "Найти далее" goes round the grid and comes back to the first row found.
    FindDialog::setHook([&](FindDialog &dlg) {
        QList<int> found;
        for (int i = 0; i < 4 && dlg.findNext(); ++i)
            found << current();
        EXPECT_EQ(found, (QList<int>{150, 120, 100, 150}));
    });
    ds.setRecNo(2);
    grid.showFindDialog(u("1"));

    // Reported only when the value is nowhere in the grid; the cursor stays.
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    EXPECT_FALSE(find("300"));
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().text, "Значение «300» не найдено.");
    EXPECT_EQ(current(), 150);
    FindDialog::setHook({});
}

// Footers: sums over the rows shown, counts and fixed texts, kept up to date.
TEST(GridFooter, SumsCountsAndTexts)
{
    Dataset ds;
    loadJournal(ds, journalRows());
    DataSource src(QString(), &ds);
    DataGrid grid;
    QList<GridColumn> cols = journalColumns();
    cols[0].footer = FooterKind::Count;
    cols[1].footer = FooterKind::Text;
    cols[1].footerText = u("Итого:");
    GridColumn km;
    km.field = u("Probeg");
    km.title = u("Расст.");
    km.footer = FooterKind::Sum;
    km.footerBold = true;
    cols << km;
    grid.setColumns(cols);
    grid.setDataSource(&src);
    grid.resize(600, 200);
    grid.show();
    EXPECT_TRUE(grid.hasFooter());
    EXPECT_EQ(grid.footerText(0), "5");
    EXPECT_EQ(grid.footerText(1), "Итого:");
    EXPECT_EQ(grid.footerText(5), "49,75");
    EXPECT_EQ(grid.footerText(2), "");

    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName(u("Probeg"))->setAsFloat(0.1);
    EXPECT_EQ(grid.footerText(5), "29,85"); // the edit buffer counts at once
    ds.post();
    ds.append();
    ds.fieldByName(u("Probeg"))->setAsFloat(0.2);
    ds.post();
    EXPECT_EQ(grid.footerText(5), "30,05");
    EXPECT_EQ(grid.footerText(0), "6");
    ds.setFilter(u("Gos_N='В777ОР'"));
    ds.setFiltered(true);
    EXPECT_EQ(grid.footerText(5), "0,1");
    EXPECT_EQ(grid.footerText(0), "2");
    ds.first();
    ds.deleteRecord();
    EXPECT_EQ(grid.footerText(5), "0");
}

// An editing grid: Enter commits the cell and moves to the next visible column; in the
// last column it adds a row and goes back to the first column.
class EditingGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        TablePacket p;
        p.fields = {def("Poradk_N", FieldType::Integer), def("Key_Rez", FieldType::Integer),
                    def("Mesto", FieldType::String, 40), def("Rasstoyanie", FieldType::Float)};
        p.rows = {{1, 1, u("Гараж"), 5.0}};
        ds.loadFromPacket(std::move(p));
        QList<GridColumn> cols;
        for (const char *f : {"Poradk_N", "Key_Rez", "Mesto", "Rasstoyanie"}) {
            GridColumn c;
            c.field = u(f);
            cols << c;
        }
        cols[0].visible = false;
        cols[1].readOnly = true;
        cols[3].footer = FooterKind::Sum;
        grid.setColumns(cols);
        grid.setDataSource(&src);
        grid.setEnterNavigation(true);
        grid.resize(500, 200);
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
    }

    // The open cell editor, if any.
    QLineEdit *editor() const
    {
        for (QLineEdit *e : grid.viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    void pressEnter()
    {
        QWidget *target = editor() ? static_cast<QWidget *>(editor()) : static_cast<QWidget *>(&grid);
        QTest::keyClick(target, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    Dataset ds;
    DataSource src{QString(), &ds};
    DataGrid grid;
};

TEST_F(EditingGrid, EnterMovesAlongTheColumnsAndAddsARowAfterTheLast)
{
    grid.setCurrentColumn(1);
    EXPECT_EQ(editor(), nullptr); // a read-only column opens no editor
    pressEnter();
    EXPECT_EQ(grid.currentColumn(), 2);
    ASSERT_NE(editor(), nullptr); // the editor of the current cell is shown
    editor()->selectAll();
    editor()->insert(u("Склад"));
    pressEnter();
    EXPECT_EQ(grid.currentColumn(), 3);
    EXPECT_EQ(ds.fieldByName(u("Mesto"))->asString(), "Склад");
    ASSERT_NE(editor(), nullptr);
    editor()->selectAll();
    QTest::keyClicks(editor(), u("7,5"));
    pressEnter();
    // After the last column: the row is posted, a new one is appended, first column.
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(column(ds, "Rasstoyanie").first(), "7.5");
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_EQ(grid.footerText(3), "7,5");

    // Escape outside an editor abandons the new row.
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 1);

    // A handler of the owner replaces the plain append.
    int added = 0;
    grid.setAddRowHandler([&] { ++added; });
    grid.setCurrentColumn(3);
    grid.moveToNextColumn();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(grid.currentColumn(), 1);
}

// Keys typed ahead, all queued before any is handled: what follows an Enter goes to the cell
// (or the row) that Enter leads to, as when typed one by one.
TEST_F(EditingGrid, KeysTypedAfterEnterGoWhereEnterLeads)
{
    grid.setCurrentColumn(2);
    // Enter in the last cell adds a row; the empty text: Enter past its read-only cell.
    fixtures::typeAhead(&grid, {u("Склад"), u("7,5"), QString(), u("Депо"), u("3")}, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents(); // the commit queued by the last Enter
    EXPECT_EQ(column(ds, "Mesto"), list({"Склад", "Депо", ""}));
    EXPECT_EQ(column(ds, "Rasstoyanie"), list({"7.5", "3", ""}));
}

// Leaving an editor the user did not touch writes nothing (the row is not edited); a
// row deleted under an editor with typed text is not written to on the way out.
TEST_F(EditingGrid, EditorsWriteOnlyWhatWasTyped)
{
    grid.setCurrentColumn(2);
    ASSERT_NE(editor(), nullptr);
    grid.setCurrentColumn(3);
    EXPECT_EQ(ds.state(), DatasetState::Browse);

    ds.append();
    ds.fieldByName(u("Mesto"))->setAsString(u("Склад"));
    ds.post();
    ds.first();
    grid.setCurrentColumn(2);
    ASSERT_NE(editor(), nullptr);
    editor()->insert(u("Депо"));
    ds.deleteRecord();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(column(ds, "Mesto"), list({"Склад"}));
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

// Typing into a cell with a mask and a list fills the mask from its start.
TEST_F(EditingGrid, TypingFillsAMaskedCellFromItsStart)
{
    QList<GridColumn> cols = grid.gridColumns();
    cols[2].inputMask = u("09:99");
    cols[2].pickList = list({"09:00", "10:30"});
    grid.setColumns(cols);
    grid.setCurrentColumn(2);
    QWidget *cell = QApplication::focusWidget();
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, u("1030"));
    QTest::keyClick(cell, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(ds.fieldByName(u("Mesto"))->asString(), "10:30");
}

// Ctrl+Tab turns the pages around the grid, from a cell and from its editor.
TEST(GridKeys, CtrlTabTurnsThePagesAroundTheGrid)
{
    Dataset ds;
    loadJournal(ds, journalRows());
    DataSource src(QString(), &ds);
    QTabWidget pages;
    auto *grid = new DataGrid;
    grid->setColumns(journalColumns());
    grid->setDataSource(&src);
    pages.addTab(grid, u("Журнал"));
    pages.addTab(new QWidget, u("Другое"));
    pages.show();
    QApplication::setActiveWindow(&pages);
    for (const int column : {2, 0}) { // an editor open, then none
        grid->setReadOnly(column == 0);
        pages.setCurrentIndex(0);
        grid->setFocus();
        grid->setCurrentColumn(column);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(pages.currentIndex(), 1) << column;
    }
}

TEST_F(EditingGrid, EditButtonClickIsReported)
{
    QList<GridColumn> cols = grid.gridColumns();
    cols[2].readOnly = true;
    cols[2].editButton = true;
    grid.setColumns(cols);
    QList<int> clicks;
    QObject::connect(&grid, &DataGrid::editButtonClicked, [&](int c) { clicks << c; });
    const QRect cell = grid.visualRect(grid.datasetModel()->index(0, 2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.right() - 3, cell.center().y()));
    EXPECT_EQ(clicks, QList<int>{2});
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 3, cell.center().y()));
    EXPECT_EQ(clicks, QList<int>{2});
    // From the keyboard: Ctrl+Enter in the cell.
    QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, (QList<int>{2, 2}));
    grid.setCurrentColumn(1);
    QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, (QList<int>{2, 2}));
}

// The owner's key handler sees the keys of the grid and of its open cell editor first,
// each once, and may swallow them; the column handlers hear of their own column only.
TEST_F(EditingGrid, KeyHandlersSeeTheEditorsKeysAndColumnsTheirOwnEvents)
{
    grid.setEnterNavigation(false);
    ds.append();
    ds.fieldByName(u("Mesto"))->setAsString(u("Склад"));
    ds.post();
    ds.first();
    QList<int> keys;
    QObject::connect(grid.events(), &ControlEvents::keyDown, [&] {
        keys << grid.events()->key();
        if (grid.events()->key() == Qt::Key_Down || (grid.events()->isEnter() && grid.currentColumn() == 2)) {
            grid.events()->swallow();
            if (grid.events()->isEnter())
                grid.setCurrentColumn(3);
        }
    });
    int written = 0;
    int buttons = 0;
    QObject::connect(grid.columnEvents(3), &GridColumnEvents::updateData, [&] { ++written; });
    QObject::connect(grid.columnEvents(3), &GridColumnEvents::editButtonClick, [&] { ++buttons; });

    grid.setCurrentColumn(1);
    QTest::keyClick(&grid, Qt::Key_Down); // swallowed: the row stays
    EXPECT_EQ(grid.currentIndex().row(), 0);
    grid.setCurrentColumn(2);
    ASSERT_NE(editor(), nullptr);
    QWidget *cell = QApplication::focusWidget();
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_Down);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    editor()->selectAll();
    editor()->insert(u("Депо"));
    QTest::keyClick(cell, Qt::Key_Return); // the handler moves on; the text is written
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentColumn(), 3);
    EXPECT_EQ(ds.fieldByName(u("Mesto"))->asString(), "Депо");
    EXPECT_EQ(written, 0);

    // Enter left to the grid in the distance column writes the typed value.
    ASSERT_NE(editor(), nullptr);
    editor()->selectAll();
    editor()->insert(u("12,5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(written, 1);
    EXPECT_EQ(ds.fieldByName(u("Rasstoyanie"))->asFloat(), 12.5);
    EXPECT_EQ(grid.currentColumn(), 3);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, Qt::Key_Return}));
    emit grid.editButtonClicked(2);
    EXPECT_EQ(buttons, 0);
    emit grid.editButtonClicked(3);
    EXPECT_EQ(buttons, 1);
}

// Enter in an editor reaches the key handlers only after the editor's text is in the row.
// A double click in the editor is the grid's.
TEST_F(EditingGrid, KeyHandlerAndDoubleClickInTheEditor)
{
    ds.append();
    ds.fieldByName(u("Key_Rez"))->setAsInteger(2);
    ds.post();
    ds.first();
    QList<int> keys;
    QString placeAtEnter;
    QObject::connect(grid.events(), &ControlEvents::keyDown, [&] {
        keys << grid.events()->key();
        if (grid.events()->key() == Qt::Key_Return)
            placeAtEnter = ds.fieldByName(u("Mesto"))->asString();
        if (grid.events()->key() != Qt::Key_Right)
            grid.events()->swallow();
    });
    grid.setCurrentColumn(2);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Down);
    EXPECT_EQ(ds.recNo(), 1);
    editor()->selectAll();
    editor()->insert(u("Склад"));
    pressEnter();
    EXPECT_EQ(placeAtEnter, "Склад");
    EXPECT_EQ(grid.currentColumn(), 2); // handled: no move to the next column

    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_Return, Qt::Key_Up}));

    // An editor closed by a move to another row is no Enter.
    grid.setEnterNavigation(true);
    grid.setCurrentColumn(3);
    ASSERT_NE(editor(), nullptr);
    editor()->insert(u("1"));
    ds.next();
    QCoreApplication::processEvents();
    EXPECT_EQ(keys.size(), 3);
    EXPECT_EQ(grid.currentColumn(), 3);

    int doubleClicks = 0;
    QObject::connect(&grid, &QAbstractItemView::doubleClicked, [&] { ++doubleClicks; });
    grid.setCurrentColumn(3);
    ASSERT_NE(editor(), nullptr);
    QTest::mouseDClick(editor(), Qt::LeftButton);
    EXPECT_EQ(doubleClicks, 1);
}

// Group titles stand over their columns in a row of their own and are announced with the
// title of each column.
TEST(GridGroups, GroupRowAboveTheColumnTitles)
{
    Dataset ds;
    loadJournal(ds, journalRows());
    DataSource src(QString(), &ds);
    DataGrid grid;
    QList<GridColumn> cols = journalColumns();
    grid.setColumns(cols);
    grid.setDataSource(&src);
    grid.resize(600, 200);
    grid.show();
    const int plain = grid.gridHeader()->height();
    EXPECT_EQ(grid.gridHeader()->groupRowHeight(), 0);

    cols[3].group = u("Экипаж");
    cols[4].group = u("Экипаж");
    grid.setColumns(cols);
    QApplication::processEvents();
    EXPECT_GT(grid.gridHeader()->groupRowHeight(), 0);
    EXPECT_EQ(grid.gridHeader()->height(), plain + grid.gridHeader()->groupRowHeight());
    QAbstractItemModel *m = grid.model();
    EXPECT_EQ(m->headerData(3, Qt::Horizontal, Qt::AccessibleTextRole).toString(), "Экипаж: " + cols[3].title);
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), cols[3].title);
    EXPECT_FALSE(m->headerData(2, Qt::Horizontal, Qt::AccessibleTextRole).isValid());
    grid.grab(); // paints the split titles
}

// A reset of the rows (another order) while a cell editor has the focus: the focus stays
// in the grid, on the cursor's row and the column that was current.
TEST_F(EditingGrid, AResetUnderAnOpenEditorKeepsTheColumn)
{
    ds.append();
    ds.fieldByName(u("Mesto"))->setAsString(u("Депо"));
    ds.post();
    grid.setCurrentColumn(3);
    ASSERT_NE(editor(), nullptr);
    editor()->setFocus();
    ds.setIndexFieldNames(u("Mesto"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.currentColumn(), 3);
    EXPECT_EQ(grid.currentIndex().row(), ds.currentPosition());
    EXPECT_TRUE(grid.hasFocus() || grid.isAncestorOf(QApplication::focusWidget()));
}

} // namespace

// Tab and Shift+Tab leave a grid whose cell is not being edited, read-only or not; in an
// open cell editor Tab goes on to the next cell.
TEST(GridKeys, TabLeavesAGridThatIsNotBeingEdited)
{
    Dataset ds;
    loadJournal(ds, journalRows());
    DataSource src(QString(), &ds);
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *grid = new DataGrid(&window);
    auto *after = new QLineEdit(&window);
    grid->setColumns(journalColumns());
    grid->setDataSource(&src);
    grid->setGeometry(0, 30, 400, 200);
    after->move(0, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editing");
        grid->setReadOnly(readOnly);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, 1));
        if (!readOnly) // the editor opened with the cell: the cell is left first
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_EQ(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 1));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), before);
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 1));
    }
    // The filter cells come next, in their order, and then the controls after the grid.
    grid->setFilterRowVisible(true);
    grid->setFocus();
    QList<QWidget *> stops;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget();
    }
    QList<QWidget *> expected;
    for (int c = 0; c < grid->gridColumns().size(); ++c)
        if (!grid->isColumnHidden(c))
            expected << grid->filterCell(c);
    expected << after;
    EXPECT_EQ(stops.mid(0, expected.size()), expected);
    grid->setFilterRowVisible(false);

    // Being edited: Tab goes on to the next cell's editor.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(2, 1));
    QWidget *cell = QApplication::focusWidget();
    ASSERT_TRUE(grid->viewport()->isAncestorOf(cell));
    QTest::keyClick(cell, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(2, 2));
    EXPECT_TRUE(grid->viewport()->isAncestorOf(QApplication::focusWidget()));
}
