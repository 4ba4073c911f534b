#include "tests/platform/widgets/widgettest.h"

#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/datasetmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>

using namespace wt;
using platform::testing::ScriptedUi;

namespace {

QList<ModelColumn> numberDriverColumns()
{
    ModelColumn number;
    number.field = u("N_Car_List");
    number.title = u("№ Путевки");
    ModelColumn driver;
    driver.field = u("Voditel");
    driver.title = u("Водитель");
    ModelColumn check;
    check.field = u("popravka");
    check.checkBox = true;
    return {number, driver, check};
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadJournal(ds, journalRows());
        model.setColumns(numberDriverColumns());
        model.setDataSource(&src);
    }

    // The model shows exactly the dataset's visible rows.
    void expectInStep()
    {
        ASSERT_EQ(model.rowCount(), ds.recordCount());
        EXPECT_EQ(modelColumn(model, 0), column(ds, "N_Car_List"));
        EXPECT_EQ(modelColumn(model, 1), column(ds, "Voditel"));
    }

    Dataset ds{u("clPutevki")};
    DataSource src{u("dsPutevki"), &ds};
    DatasetModel model;
};

// Inserts, posts that move a row, deletes and cancelled inserts arrive as row
// notifications; the model never resets for them and stays consistent throughout.
TEST_F(ModelTest, FollowsRowChangesWithoutReset)
{
    ds.addIndex(u("byNumber"), u("N_Car_List"));
    ds.setIndexName(u("byNumber"));
    ModelTesterWarnings warnings;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    expectInStep();

    // A new row appended, then posted into its place in the order.
    ds.append();
    ds.fieldByName(u("N_Car_List"))->setAsInteger(54);
    ds.fieldByName(u("Voditel"))->setAsString(u("Новый"));
    ds.post();
    expectInStep();
    EXPECT_EQ(modelColumn(model, 0).first(), "54");

    // An edit that moves the row to the end.
    ds.first();
    ds.edit();
    ds.fieldByName(u("N_Car_List"))->setAsInteger(99);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "99"); // the edit buffer shows at once
    ds.post();
    expectInStep();
    EXPECT_EQ(modelColumn(model, 0).last(), "99");

    // A plain edit that keeps the place.
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName(u("Voditel"))->setAsString(u("Сидоров"));
    ds.post();
    expectInStep();

    ds.setRecNo(3);
    ds.deleteRecord();
    expectInStep();

    ds.append();
    ds.cancel();
    expectInStep();

    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(inserted.count(), 0);
    EXPECT_GT(removed.count(), 0);
    EXPECT_GT(changed.count(), 0);
}

// Order, filter and master changes reset the model; it shows the new rows.
TEST_F(ModelTest, ResetsOnOrderFilterAndMaster)
{
    ModelTesterWarnings warnings;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    ds.setIndexFieldNames(u("N_Car_List"));
    expectInStep();
    EXPECT_EQ(modelColumn(model, 0), list({"55", "56", "57", "58", "60"}));

    ds.setFilter(u("Gos_N='А123ВС'"));
    ds.setFiltered(true);
    expectInStep();
    EXPECT_EQ(modelColumn(model, 0), list({"55", "56", "58"}));

    // Master-detail: the journal as detail of a car list.
    Dataset cars{u("clCars")};
    TablePacket p;
    p.fields = {def("Gos_N", FieldType::String, 20)};
    p.rows = {{u("В777ОР")}, {u("А123ВС")}};
    cars.loadFromPacket(std::move(p));
    DataSource carSrc{u("dsCars"), &cars};
    ds.setFiltered(false);
    ds.setMasterSource(&carSrc, u("Gos_N"), u("Gos_N"));
    expectInStep();
    EXPECT_EQ(modelColumn(model, 0), list({"57", "60"}));
    cars.next();
    expectInStep();
    EXPECT_EQ(modelColumn(model, 0), list({"55", "56", "58"}));

    EXPECT_GE(resets.count(), 4);
}

TEST_F(ModelTest, ShowsTextsCheckStatesAndFollowsTheDataSource)
{
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Водитель");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "О'Нил");
    EXPECT_EQ(model.data(model.index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);   // key 2: true
    EXPECT_EQ(model.data(model.index(0, 2), Qt::CheckStateRole).toInt(), Qt::Unchecked); // key 1: false
    EXPECT_TRUE(model.data(model.index(0, 2)).toString().isEmpty());
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);

    // The current row carries the row indicator; edit mode changes it.
    ds.setRecNo(3);
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), "►");
    ds.edit();
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toString(), "I");
    ds.cancel();

    // Another dataset behind the same data source.
    Dataset other;
    loadJournal(other, {{9, 90, QDate(2008, 1, 1), "Другой", "Х001ХХ", "ВВ", 1}});
    src.setDataset(&other);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Другой");
}

// Cells are written through the dataset's edit buffer; a text the field does not take
// is reported in the general error box and the row goes back to browsing unchanged.
TEST_F(ModelTest, WritesCellsThroughTheEditBuffer)
{
    ASSERT_TRUE(model.setData(model.index(3, 1), u("Сидоров С.С."), Qt::EditRole));
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(ds.currentPosition(), 3);
    ds.post();
    EXPECT_EQ(column(ds, "Voditel")[3], "Сидоров С.С.");

    ASSERT_TRUE(model.setData(model.index(0, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(ds.fieldByName(u("popravka"))->asBoolean());
    ds.post();

    {
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        EXPECT_FALSE(model.setData(model.index(1, 0), u("5x"), Qt::EditRole));
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().source, MessageSource::AppError);
        EXPECT_TRUE(ui.last().text.contains("5x"));
    }
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(column(ds, "N_Car_List")[1], "57");

    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(1, 1), u("x"), Qt::EditRole));
}

// The view's current row and the dataset's cursor follow each other, each move once.
TEST_F(ModelTest, CursorAndViewFollowEachOther)
{
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    DatasetCursorFollower follower(&view, &model);
    EXPECT_EQ(view.currentIndex().row(), 0);

    QSignalSpy moves(&ds, &Dataset::currentChanged);
    ds.setRecNo(4);
    EXPECT_EQ(view.currentIndex().row(), 3);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(3, QModelIndex()));
    EXPECT_EQ(moves.count(), 1);

    moves.clear();
    view.setCurrentIndex(model.index(1, 1));
    EXPECT_EQ(ds.currentPosition(), 1);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(view.currentIndex().column(), 1);

    // Deleting the current row: the view goes where the dataset's cursor went.
    ds.deleteRecord();
    EXPECT_EQ(view.currentIndex().row(), ds.currentPosition());

    // A new row becomes current in the view; cancelling it returns to the row before.
    ds.setRecNo(2);
    ds.append();
    EXPECT_EQ(view.currentIndex().row(), ds.recordCount() - 1);
    ds.cancel();
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(ds.currentPosition(), 1);
}

} // namespace
