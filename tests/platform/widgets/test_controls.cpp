#include "tests/platform/widgets/widgettest.h"

#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/controlevents.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/dataset/tablefile.h"
#include <QScopeGuard>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <QTest>

using namespace wt;
using platform::testing::ScriptedUi;

namespace {

class Controls : public ::testing::Test {
protected:
    void SetUp() override { loadJournal(ds, journalRows()); }

    Field *field(const char *name) const { return ds.fieldByName(u(name)); }

    Dataset ds{u("clPutevki")};
    DataSource src{u("dsPutevki"), &ds};
};

TEST_F(Controls, EditFollowsTheCursorAndWritesWhatIsTyped)
{
    DBEdit edit;
    edit.setDataSource(&src);
    edit.setDataField(u("Voditel"));
    EXPECT_EQ(edit.text(), "Иванов И.И.");
    EXPECT_EQ(edit.maxLength(), 44);
    ds.setRecNo(3);
    EXPECT_EQ(edit.text(), "О'Нил");

    edit.selectAll();
    edit.insert(u("Сидоров")); // typed (keyClicks takes ASCII only)
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(field("Voditel")->asString(), "Сидоров");
    EXPECT_EQ(edit.text(), "Сидоров");
    ds.next(); // moving on posts
    EXPECT_EQ(column(ds, "Voditel")[2], "Сидоров");
    EXPECT_EQ(edit.text(), "Иванов И.И.");

    // A change made elsewhere shows at once; a cancelled edit shows the old value again.
    ds.edit();
    field("Voditel")->setAsString(u("Кузнецов"));
    EXPECT_EQ(edit.text(), "Кузнецов");
    ds.cancel();
    EXPECT_EQ(edit.text(), "Иванов И.И.");

    // No dataset: empty and read-only.
    edit.setDataSource(nullptr);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(Controls, EditReportsATextTheFieldDoesNotTake)
{
    DBEdit edit;
    edit.setDataSource(&src);
    edit.setDataField(u("Probeg"));
    EXPECT_EQ(edit.text(), "10,5");
    edit.selectAll();
    QTest::keyClicks(&edit, u("12,"));
    QTest::keyClicks(&edit, u("x"));
    EXPECT_EQ(field("Probeg")->asString(), "12"); // the part typed on the way
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    EXPECT_FALSE(edit.updateRecord());
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().source, MessageSource::AppError);
    EXPECT_EQ(ui.last().text, "'12,x' не является правильным числом.");
    EXPECT_EQ(field("Probeg")->asString(), "10,5"); // as before the typing
    EXPECT_EQ(edit.text(), "10,5");

    // Input still pending when the row is posted is reported first; the post goes on
    // with the value the field holds.
    edit.setText(u("4,x"));
    emit edit.textEdited(edit.text());
    ui.press(MessageButton::Ok);
    ds.post();
    EXPECT_EQ(ui.count(), 2);
    EXPECT_EQ(column(ds, "Probeg")[0], "10.5");
    EXPECT_EQ(edit.text(), "10,5");
}

// Typing into a control of an empty detail table adds the row, linked to the master.
TEST_F(Controls, ChangeOnAnEmptyDetailAddsTheRow)
{
    Dataset gas{u("clFuel_Gaz")};
    TablePacket p;
    p.fields = {def("Poradk_N", FieldType::Integer), def("N_Fuel_list", FieldType::String, 20)};
    gas.loadFromPacket(std::move(p));
    gas.setMasterSource(&src, u("Poradk_N"), u("Poradk_N"));
    DataSource gasSrc(u("dsFuel_Gaz"), &gas);
    ds.setRecNo(2);
    DBEdit edit;
    edit.setDataSource(&gasSrc);
    edit.setDataField(u("N_Fuel_list"));
    EXPECT_TRUE(edit.text().isEmpty());
    QTest::keyClicks(&edit, u("17"));
    EXPECT_EQ(gas.state(), DatasetState::Insert);
    EXPECT_EQ(edit.text(), "17");
    gas.post();
    EXPECT_EQ(gas.recordCount(), 1);
    EXPECT_EQ(gas.fieldByName(u("Poradk_N"))->asInteger(), 2);
    EXPECT_EQ(gas.fieldByName(u("N_Fuel_list"))->asString(), "17");
}

TEST_F(Controls, CheckBoxMemoAndDateEdit)
{
    DBCheckBox check(u("Уточнить"));
    check.setDataSource(&src);
    check.setDataField(u("popravka"));
    EXPECT_FALSE(check.isChecked()); // key 1: false
    ds.setRecNo(2);
    EXPECT_TRUE(check.isChecked());
    check.click();
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_FALSE(field("popravka")->asBoolean());
    ds.post();

    Dataset notes;
    TablePacket p;
    p.fields = {def("Prostoi_v_puti", FieldType::Memo), def("Date_Car_Vozvr", FieldType::Date)};
    p.rows = {{u("строка 1\nстрока 2"), QVariant()}, {QVariant(), QDate(2008, 3, 5)}};
    notes.loadFromPacket(std::move(p));
    DataSource notesSrc(QString(), &notes);

    DBMemo memo;
    memo.setDataSource(&notesSrc);
    memo.setDataField(u("Prostoi_v_puti"));
    EXPECT_EQ(memo.toPlainText(), "строка 1\nстрока 2");
    memo.setPlainText(u("простой 2 ч"));
    EXPECT_EQ(notes.state(), DatasetState::Edit);
    EXPECT_EQ(notes.fieldByName(u("Prostoi_v_puti"))->asString(), "простой 2 ч");
    notes.post();

    DBDateEdit date;
    date.setDataSource(&notesSrc);
    date.setDataField(u("Date_Car_Vozvr"));
    EXPECT_TRUE(date.isNull());
    EXPECT_TRUE(date.text().trimmed().isEmpty());
    notes.next();
    EXPECT_FALSE(date.isNull());
    EXPECT_EQ(date.text(), "05.03.2008");
    date.setDate(QDate(2008, 3, 7));
    EXPECT_EQ(notes.state(), DatasetState::Edit);
    EXPECT_EQ(notes.fieldByName(u("Date_Car_Vozvr"))->asDate(), QDate(2008, 3, 7));
    notes.first();
    EXPECT_TRUE(date.isNull());
    EXPECT_EQ(notes.fieldByName(u("Date_Car_Vozvr"))->isNull(), true);
    notes.last();
    EXPECT_EQ(date.date(), QDate(2008, 3, 7));
}

// A text longer than a memo can show is shown cut and read-only; the field keeps it whole,
// also through a save. A shorter one on the next row is editable again.
TEST_F(Controls, AMemoShowsATextTooLongForItCutAndKeepsItsValue)
{
    DBMemo::setLongestShownText(10);
    const auto restore = qScopeGuard([] { DBMemo::setLongestShownText(kLongestShownText); });
    const QString longText = u("0123456789ABCDEF");
    Dataset notes;
    TablePacket p;
    p.fields = {def("Prostoi_v_puti", FieldType::Memo)};
    p.rows = {{longText}, {u("коротко")}};
    notes.loadFromPacket(std::move(p));
    DataSource notesSrc(QString(), &notes);
    DBMemo memo;
    memo.setDataSource(&notesSrc);
    memo.setDataField(u("Prostoi_v_puti"));
    memo.show();

    EXPECT_EQ(memo.toPlainText(), u("0123456789"));
    EXPECT_TRUE(memo.isReadOnly());
    QTest::keyClicks(&memo, u("x"));
    EXPECT_EQ(notes.state(), DatasetState::Browse);

    notes.next();
    EXPECT_FALSE(memo.isReadOnly());
    memo.setPlainText(u("простой"));
    notes.post();
    notes.first();
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_EQ(memo.toPlainText(), u("0123456789"));
    QTemporaryDir dir;
    const QString file = dir.filePath(u("notes.cds"));
    notes.saveToFile(file);
    const TablePacket saved = readTableFile(file);
    ASSERT_EQ(saved.rows.size(), 2u);
    EXPECT_EQ(saved.rows[0][0].toString(), longText);
    EXPECT_EQ(saved.rows[1][0].toString(), u("простой"));
}

// A fixed list over a text field: a choice or typing writes, the arrow keys do not
// write while the box is read-only, an empty table gets its row from the first change.
TEST_F(Controls, ComboBoxWithAFixedList)
{
    DBComboBox combo;
    combo.addItems({u("АА"), u("ББ"), u("ВВ")});
    combo.setDataSource(&src);
    combo.setDataField(u("Seria_Car_List"));
    EXPECT_EQ(combo.currentText(), "АА");
    ds.setRecNo(3);
    EXPECT_EQ(combo.currentText(), "ББ");
    EXPECT_EQ(ds.state(), DatasetState::Browse);

    combo.setCurrentIndex(2);
    emit combo.activated(2);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(field("Seria_Car_List")->asString(), "ВВ");
    ds.post();
    combo.lineEdit()->selectAll();
    combo.lineEdit()->insert(u("ГД"));
    EXPECT_EQ(field("Seria_Car_List")->asString(), "ГД");
    ds.post();

    combo.setFieldReadOnly(true);
    EXPECT_TRUE(combo.lineEdit()->isReadOnly());
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(combo.currentText(), "ГД");
    combo.setFieldReadOnly(false);

    ds.emptyDataSet();
    EXPECT_EQ(combo.currentText(), "");
    combo.lineEdit()->insert(u("АА"));
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(field("Seria_Car_List")->asString(), "АА");
}

// Tab leaves a memo for the next control instead of typing a tab character.
TEST_F(Controls, TabLeavesTheMemo)
{
    QWidget window;
    auto *memo = new DBMemo(&window);
    memo->setDataSource(&src);
    memo->setDataField(u("Voditel"));
    auto *next = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->toPlainText(), "Иванов И.И.");
    EXPECT_EQ(QApplication::focusWidget(), next);
}

class LookupControls : public Controls {
protected:
    void SetUp() override
    {
        Controls::SetUp();
        TablePacket p;
        p.fields = {def("Poradk_N", FieldType::Integer), def("Gos_N", FieldType::String, 20),
                    def("Marka_car", FieldType::String, 30)};
        p.rows = {{1, u("В777ОР"), u("ГАЗ-3110")}, {2, u("А123ВС"), u("ВАЗ-2107")}, {3, u("Е555КХ"), u("УАЗ")}};
        cars.loadFromPacket(std::move(p));
    }

    Dataset cars{u("clCars")};
    DataSource carSrc{u("dsCars"), &cars};
};

TEST_F(LookupControls, ShowsTheFieldsRowAndWritesTheChosenKey)
{
    DBLookupCombo combo;
    combo.setListSource(&carSrc);
    combo.setKeyField(u("Gos_N"));
    combo.setDropDownColumns({{u("Gos_N"), u("Гос. №"), 0}, {u("Marka_car"), u("Марка авто"), 0}});
    combo.setDataSource(&src);
    combo.setDataField(u("Gos_N"));

    EXPECT_EQ(combo.listModel()->columnCount(), 2);
    EXPECT_EQ(combo.listModel()->headerData(1, Qt::Horizontal).toString(), "Марка авто");
    EXPECT_EQ(combo.text(), "А123ВС");
    ds.setRecNo(2);
    EXPECT_EQ(combo.text(), "В777ОР");
    EXPECT_EQ(combo.keyValue().toString(), "В777ОР");

    // Choosing from the list: the key is written, the list's cursor is on the row, and
    // closeUp comes after the choice.
    QString seenAtCloseUp;
    QObject::connect(&combo, &LookupCombo::closeUp, [&] { seenAtCloseUp = field("Gos_N")->asString(); });
    combo.showPopup();
    combo.hidePopup();
    emit combo.activated(2);
    EXPECT_EQ(seenAtCloseUp, "Е555КХ");
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(cars.fieldByName(u("Marka_car"))->asString(), "УАЗ");
    EXPECT_EQ(combo.text(), "Е555КХ");
    ds.post();

    // A value written into the combo selects the matching row and writes its key.
    EXPECT_TRUE(combo.setText(u("А123ВС")));
    EXPECT_EQ(field("Gos_N")->asString(), "А123ВС");
    EXPECT_EQ(cars.currentPosition(), 1);
    EXPECT_FALSE(combo.setText(u("нет такого")));
    EXPECT_EQ(field("Gos_N")->asString(), "А123ВС");
    ds.cancel();

    // The list reordered: the shown row follows its key.
    ds.setRecNo(4);
    EXPECT_EQ(combo.currentIndex(), 0);
    cars.setIndexFieldNames(u("Marka_car"));
    EXPECT_EQ(combo.text(), "В777ОР");
    EXPECT_EQ(combo.currentIndex(), 1);
}

// Delete and Backspace take a wrongly chosen value back: the field becomes empty.
TEST_F(LookupControls, DeleteAndBackspaceEmptyTheField)
{
    DBLookupCombo combo;
    combo.setListSource(&carSrc);
    combo.setKeyField(u("Gos_N"));
    combo.setDataSource(&src);
    combo.setDataField(u("Gos_N"));
    const std::pair<Qt::Key, int> cases[] = {{Qt::Key_Delete, 2}, {Qt::Key_Backspace, 4}};
    for (const auto &[key, recNo] : cases) {
        SCOPED_TRACE(key);
        ds.setRecNo(recNo);
        ASSERT_EQ(combo.text(), "В777ОР");
        QTest::keyClick(&combo, key);
        EXPECT_TRUE(field("Gos_N")->isNull());
        EXPECT_EQ(combo.currentIndex(), -1);
        EXPECT_TRUE(combo.text().isEmpty());
        EXPECT_EQ(ds.state(), DatasetState::Edit);
        ds.post();
        EXPECT_TRUE(field("Gos_N")->isNull());
        // Already empty: nothing to write, no edit begun.
        QTest::keyClick(&combo, key);
        EXPECT_EQ(ds.state(), DatasetState::Browse);
        ds.setRecNo(1);
        EXPECT_EQ(combo.text(), "А123ВС");
    }
}

// Only a list that was open closes up: hiding the combo with its window or its sheet
// does not.
TEST_F(LookupControls, HidingTheComboWithItsListClosedSendsNoCloseUp)
{
    QWidget window;
    auto *combo = new LookupCombo(&window);
    combo->setListSource(&carSrc);
    combo->setKeyField(u("Gos_N"));
    window.show();
    QSignalSpy closeUps(combo, &LookupCombo::closeUp);
    combo->hide();
    combo->show();
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps.count(), 0);

    window.show();
    combo->showPopup();
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(closeUps.count(), 1);
}

TEST_F(LookupControls, KeyAndShownFieldDiffer)
{
    // The key (Poradk_N) is stored; the car's number is shown.
    Dataset own;
    TablePacket p;
    p.fields = {def("Index_own", FieldType::Integer)};
    p.rows = {{2}};
    own.loadFromPacket(std::move(p));
    DataSource ownSrc(QString(), &own);

    DBLookupCombo combo;
    combo.setListSource(&carSrc);
    combo.setKeyField(u("Poradk_N"));
    combo.setListField(u("Gos_N"));
    combo.setDataSource(&ownSrc);
    combo.setDataField(u("Index_own"));
    EXPECT_EQ(combo.text(), "А123ВС");
    ASSERT_TRUE(combo.chooseRow(2));
    EXPECT_EQ(own.fieldByName(u("Index_own"))->asInteger(), 3);

    // A key without a list row shows nothing.
    own.fieldByName(u("Index_own"))->setAsInteger(9);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(combo.text().isEmpty());

    // The unbound pick list keeps its key itself.
    LookupCombo pick;
    pick.setListSource(&carSrc);
    pick.setKeyField(u("Gos_N"));
    pick.setKeyValue(u("Е555КХ"));
    EXPECT_EQ(pick.text(), "Е555КХ");
    QSignalSpy chosen(&pick, &LookupCombo::keyChosen);
    EXPECT_TRUE(pick.setText(u("В777ОР")));
    EXPECT_EQ(pick.keyValue().toString(), "В777ОР");
    EXPECT_EQ(chosen.count(), 1);
}

// A control's keys reach its handler first; its exit is the focus going to another
// control, not the window losing the activation; showing by the program is reported.
TEST(ControlEventsTest, KeysExitAndShowing)
{
    QWidget window;
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    auto *sheet = new QWidget(&window);
    ControlEvents *events = ControlEvents::of(first);
    EXPECT_EQ(ControlEvents::of(first), events);
    QList<int> keys;
    int exits = 0;
    int shown = 0;
    QObject::connect(events, &ControlEvents::keyDown, [&] {
        keys << events->key();
        if (events->key() == Qt::Key_A)
            events->swallow();
    });
    QObject::connect(events, &ControlEvents::exit, [&] { ++exits; });
    QObject::connect(ControlEvents::of(sheet), &ControlEvents::shown, [&] { ++shown; });
    sheet->hide();
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    QTest::keyClicks(first, u("ab"));
    EXPECT_EQ(first->text(), "b");
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_Return}));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(first, &away);
    EXPECT_EQ(exits, 0);
    second->setFocus();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(shown, 0);
    sheet->show();
    EXPECT_EQ(shown, 1);
}

} // namespace
