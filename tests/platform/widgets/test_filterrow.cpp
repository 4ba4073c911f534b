/*
 * Tests the grid's filter row, from turning one cell's expression into dataset filter text up to
 * the journal grid's cells. translateFilterCell either returns the text for one field or throws an
 * AppError whose message starts with the reason. filterCellValue wraps a value picked from a list
 * so that translation reads it back as a single equality. The JournalFilterRow fixture then drives
 * the grid as a user would: set cell expressions, call applyFilter (or pick from the driver
 * drop-down, or press Enter), and check the dataset's filter and visible rows. A rejected cell
 * leaves the previous filter in force.
 */
#include "tests/platform/widgets/widgettest.h"

#include "platform/skin/testing/scriptedui.h"
#include "platform/system/errors.h"
#include "platform/widgets/gridfilter.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

using namespace wt;
using platform::testing::ScriptedUi;

namespace {

// One row of the translation table; the error flag decides whether expected is compared with the
// returned text or only as the start of the thrown message.
struct Case {
    const char *field;
    FieldType type;
    const char *expression;
    const char *expected; // the filter text, or the start of the error's reason
    // Defaults to false, so successful cases can leave it out.
    bool error = false;
};

TEST(FilterCell, TranslatesTheGridsExpressions)
{
    // Worked cases: "  О'Нил " is trimmed and its quote doubled to 'О''Нил'; a field with a space
    // becomes [Seria Car]; "1.3.2008" and "08" come out as 01.03.2008; a blank expression yields
    // an empty string.
    const Case cases[] = {
        // a bare value means "equal to"; texts keep their quotes doubled
        {"Voditel", FieldType::String, "Иванов И.И.", "Voditel='Иванов И.И.'"},
        {"Voditel", FieldType::String, "  О'Нил ", "Voditel='О''Нил'"},
        {"Voditel", FieldType::String, "'Smith and Sons'", "Voditel='Smith and Sons'"},
        {"Voditel", FieldType::String, "'О''Нил' or Петров П.П.", "(Voditel='О''Нил' or Voditel='Петров П.П.')"},
        {"Gos_N", FieldType::String, "<>А123ВС", "Gos_N<>'А123ВС'"},
        {"Gos_N", FieldType::String, "Anderson", "Gos_N='Anderson'"},
        // the calendar's two forms
        {"Date_Car_List", FieldType::Date, "05.03.2008", "Date_Car_List='05.03.2008'"},
        {"Date_Car_List", FieldType::Date, ">=01.03.2008 and <=05.03.2008",
         "(Date_Car_List>='01.03.2008' and Date_Car_List<='05.03.2008')"},
        // values are normalised by the field's type
        {"Date_Car_List", FieldType::Date, ">= 1.3.2008  AND <= 5.3.08",
         "(Date_Car_List>='01.03.2008' and Date_Car_List<='05.03.2008')"},
        {"N_Car_List", FieldType::Integer, "57", "N_Car_List='57'"},
        {"N_Car_List", FieldType::Integer, ">55 and <60 or =70", "(N_Car_List>'55' and N_Car_List<'60' or N_Car_List='70')"},
        {"Probeg", FieldType::Float, "7,25", "Probeg='7,25'"},
        {"Probeg", FieldType::Float, "<=0", "Probeg<='0'"},
        {"popravka", FieldType::Boolean, "True", "popravka='True'"},
        {"Seria Car", FieldType::String, "АА", "[Seria Car]='АА'"},
        {"Voditel", FieldType::String, "   ", ""},
        // errors
        {"Date_Car_List", FieldType::Date, "32.03.2008", "'32.03.2008' не является правильной датой", true},
        {"Date_Car_List", FieldType::Date, ">=01.03.2008 and <=май", "'май' не является правильной датой", true},
        {"N_Car_List", FieldType::Integer, "5x", "'5x' не является правильным целым числом", true},
        {"Date_Car_List", FieldType::Date, ">=", "не указано значение", true},
        {"Date_Car_List", FieldType::Date, "01.03.2008 and", "после «and» нет условия", true},
        {"Voditel", FieldType::String, "'Иванов", "нет закрывающей кавычки", true},
        {"Voditel", FieldType::String, "'Иванов' И.И.", "лишний текст «И.И.»", true},
    };
    for (const Case &c : cases) {
        // The loop runs every case in one test, so each failure is labelled with its expression.
        SCOPED_TRACE(c.expression);
        try {
            // A success case that throws fails in the catch on EXPECT_TRUE(c.error); an error case
            // that returns fails on EXPECT_FALSE, printing the text it got.
            const QString text = translateFilterCell(u(c.field), c.type, u(c.expression));
            EXPECT_FALSE(c.error) << text.toStdString();
            EXPECT_EQ(text, u(c.expected));
        } catch (const AppError &e) {
            EXPECT_TRUE(c.error) << e.message().toStdString();
            // Only a prefix is compared, since the message may carry more after the reason.
            EXPECT_TRUE(e.message().startsWith(u(c.expected))) << e.message().toStdString();
        }
    }
}

TEST(FilterCell, ValuesFromAListReadBackAsOneValue)
{
    // Each value would be misread if typed bare: a name with a keyword, a quote, an operator, a
    // leading space, "or".
    for (const char *value : {"Иванов И.И.", "О'Нил", "Smith and Sons", ">100", " x", "a or b"}) {
        SCOPED_TRACE(value);
        const QString cell = filterCellValue(u(value));
        EXPECT_EQ(translateFilterCell(u("Voditel"), FieldType::String, cell),
                  u("Voditel=") + quotedFilterLiteral(u(value)));
    }
    // Without such characters the cell value is not wrapped.
    EXPECT_EQ(filterCellValue(u("Иванов И.И.")), "Иванов И.И."); // plain values stay plain
}

// The journal's filter row: the calendar's expression in the date cell, a driver from the
// drivers table, the series cell, clearing some cells, a bad value.
class JournalFilterRow : public ::testing::Test {
protected:
    // The drivers table lists "Иванов И.И." twice; the driver drop-down must show it once, as
    // checked below.
    void SetUp() override
    {
        loadJournal(ds, journalRows());
        TablePacket p;
        p.fields = {def("Voditel", FieldType::String, 44)};
        for (const char *name : {"Иванов И.И.", "Петров П.П.", "О'Нил", "Smith and Sons", "Иванов И.И."})
            p.rows.push_back({u(name)});
        drivers.loadFromPacket(std::move(p));
        grid.setObjectName(u("Grid_Zurnal"));
        grid.setColumns(journalColumns(&driverSrc));
        grid.setDataSource(&src);
        grid.setReadOnly(true);
        grid.setFilterRowVisible(true);
        grid.resize(600, 300);
        grid.show();
    }

    // Returns null if column 2's filter cell is not a combo box; callers assert on that.
    QComboBox *driverCell() const { return qobject_cast<QComboBox *>(grid.filterCell(2)); }

    // Members are constructed in this order, so each DataSource gets a Dataset that already
    // exists, and the grid is destroyed before both.
    Dataset ds{u("clPutevki")};
    DataSource src{u("dsPutevki"), &ds};
    Dataset drivers{u("clVoditeli")};
    DataSource driverSrc{u("dsVoditeli"), &drivers};
    DataGrid grid;
};

TEST_F(JournalFilterRow, CalendarFormsDriverListAndClearing)
{
    ASSERT_TRUE(grid.isFilterRowVisible());
    ASSERT_NE(grid.filterCell(1), nullptr);
    EXPECT_TRUE(grid.filterCell(1)->isVisible());

    // A bare date becomes an equality that leaves only journal number 56.
    grid.setFilterExpression(1, u("05.03.2008"));
    ASSERT_TRUE(grid.applyFilter());
    EXPECT_EQ(ds.filter(), "Date_Car_List='05.03.2008'");
    EXPECT_TRUE(ds.filtered());
    EXPECT_EQ(column(ds, "N_Car_List"), list({"56"}));

    grid.setFilterExpression(1, u(">=01.03.2008 and <=05.03.2008"));
    ASSERT_TRUE(grid.applyFilter());
    EXPECT_EQ(column(ds, "N_Car_List"), list({"55", "57", "56"}));
    EXPECT_EQ(grid.filterExpression(1), ">=01.03.2008 and <=05.03.2008");

    // The driver's drop-down list offers the drivers table's values once each; choosing
    // one applies the filter together with the date range.
    QComboBox *combo = driverCell();
    ASSERT_NE(combo, nullptr);
    // The popup is opened and closed before the items are read, as a user would see them.
    combo->showPopup();
    combo->hidePopup();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, list({"Иванов И.И.", "Петров П.П.", "О'Нил", "Smith and Sons"}));
    // Index 1 is "Петров П.П." (the duplicate is dropped); its equality is joined with "and" to
    // the date cell's bracketed range.
    emit combo->activated(1);
    EXPECT_EQ(ds.filter(), "(Date_Car_List>='01.03.2008' and Date_Car_List<='05.03.2008') and Voditel='Петров П.П.'");
    EXPECT_EQ(column(ds, "N_Car_List"), list({"57"}));

    // A value with a keyword is kept whole.
    emit combo->activated(3);
    // Index 3 is "Smith and Sons"; the cell keeps it quoted so "and" is not read as a keyword, and
    // no journal row matches.
    EXPECT_EQ(grid.filterExpression(2), "'Smith and Sons'");
    EXPECT_EQ(ds.recordCount(), 0);

    // Clearing number, date, driver and car leaves the series cell in force.
    grid.setFilterExpression(0, u(">=56"));
    grid.setFilterExpression(4, u("АА"));
    // Column 4 stays set; its field is Seria_Car_List, which is what the filter shows.
    grid.clearFilterExpressions({0, 1, 2, 3});
    ASSERT_TRUE(grid.applyFilter());
    EXPECT_EQ(ds.filter(), "Seria_Car_List='АА'");
    EXPECT_EQ(column(ds, "N_Car_List"), list({"55", "57", "60"}));

    grid.clearAllFilterExpressions();
    // With every cell empty, the filter text is empty, filtering is switched off and all five rows
    // return.
    ASSERT_TRUE(grid.applyFilter());
    EXPECT_EQ(ds.filter(), "");
    EXPECT_FALSE(ds.filtered());
    EXPECT_EQ(ds.recordCount(), 5);
}

TEST_F(JournalFilterRow, ABadValueIsReportedAndTheFilterStays)
{
    grid.setFilterExpression(3, u("А123ВС"));
    // The car filter set here is the one expected to survive the bad date below.
    ASSERT_TRUE(grid.applyFilter());
    const QString before = ds.filter();

    grid.setFilterExpression(1, u(">=01.03.2008 and <=32.03.2008"));
    ScriptedUi ui;
    // The answer is queued before applyFilter so the error message it shows is closed by Ok.
    ui.press(MessageButton::Ok);
    EXPECT_FALSE(grid.applyFilter());
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().source, MessageSource::AppError);
    EXPECT_EQ(ui.last().text, "Условие фильтра «>=01.03.2008 and <=32.03.2008» в столбце «Дата» не принято: "
                              "'32.03.2008' не является правильной датой.");
    // The rejected date leaves the dataset's filter and its rows as they were.
    EXPECT_EQ(ds.filter(), before);
    EXPECT_TRUE(ds.filtered());
    EXPECT_EQ(column(ds, "N_Car_List"), list({"55", "56", "58"}));
}

// A calendar range is wider than the date column: the cell's hint holds it whole, and
// while the cell is edited it widens over its neighbours to show all of it.
TEST_F(JournalFilterRow, AWholeRangeShowsInTheHintAndWhileTheCellIsEdited)
{
    const QString range = u(">=01.12.2026 and <=10.12.2026");
    grid.setFilterExpression(1, range);
    auto *cell = qobject_cast<QLineEdit *>(grid.filterCell(1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->toolTip(), range);
    // The text with the line edit's margins of 2 on each side.
    const int textWidth = cell->fontMetrics().horizontalAdvance(range) + 4;
    const QHeaderView *h = grid.horizontalHeader();
    // The column widens to its expression.
    EXPECT_EQ(cell->width(), h->sectionSize(1));
    EXPECT_GE(cell->width(), textWidth);

    grid.activateWindow();
    cell->setFocus();
    // Focus arrives through the event loop, so events are processed for up to 50 rounds of 10 ms
    // until it does.
    for (int i = 0; i < 50 && !cell->hasFocus(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(cell->hasFocus());
    // While edited, the cell starts at the column's left edge and widens only as far as the
    // viewport's right edge.
    EXPECT_EQ(cell->x(), h->sectionViewportPosition(1));
    EXPECT_GE(cell->width(), textWidth);
    EXPECT_LE(cell->geometry().right(), h->viewport()->width());

    // Leaving the cell gives the column its width back; the hint follows a new text.
    grid.setFocus();
    EXPECT_EQ(cell->width(), h->sectionSize(1));
    grid.setFilterExpression(1, u("05.12.2026"));
    EXPECT_EQ(cell->toolTip(), "05.12.2026");
    // The driver cell has no hint until a value is chosen; then it shows the quoted text it holds.
    EXPECT_EQ(driverCell()->toolTip(), "");
    driverCell()->showPopup();
    driverCell()->hidePopup();
    // The index is looked up by text, so the choice does not depend on list order.
    emit driverCell()->activated(driverCell()->findText(u("Smith and Sons")));
    EXPECT_EQ(driverCell()->toolTip(), "'Smith and Sons'");
}

TEST_F(JournalFilterRow, EnterInACellAppliesTheFilter)
{
    auto *cell = qobject_cast<QLineEdit *>(grid.filterCell(0));
    ASSERT_NE(cell, nullptr);
    cell->setText(u(">57"));
    // Emitting returnPressed applies the filter; ">57" leaves 60 and 58 in the dataset's order.
    emit cell->returnPressed();
    EXPECT_EQ(column(ds, "N_Car_List"), list({"60", "58"}));
}

} // namespace
