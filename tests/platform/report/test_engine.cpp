/*
 * Drives the report engine end to end. The tests load a template (the sample waybills.fr3, or XML
 * built by templateXml), attach datasets, register program functions and a handler for them, and
 * call prepareReport or showReport. They then inspect the prepared pages by box name. They cover
 * band order and positions, the tables' filters and indexes, display formats, field values as the
 * script sees them, page breaks and sub-reports. They also cover the names and arguments a
 * user-function handler receives, script functions, and how an error stops the preparation.
 * UiRecorder collects the error messages and preview calls that the assertions read.
 */
#include "tests/platform/report/reporttestutil.h"

#include "platform/system/errors.h"
#include "platform/system/numfmt.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using namespace reporttest;

namespace {

// The same text that the parser test reads, including the blanks before ")" and the blank before
// the final ";".
const char *kMonthDeclaration = "Function MyMonth_propis(day_ok: Boolean; Present: TDateTime       ): String ;";

// One handler call as the test recorded it: the upper-case function name and the argument list in
// order.
struct Call {
    QString name;
    QVariantList args;
};

// The sample template over the sample tables, with a month function that tells what
// it was given.
struct WaybillReport : Tables {
    Report report;
    QList<Call> calls;
    UiRecorder ui;

    // Loads waybills.fr3, points it at the sample tables and registers MyMonth_propis with a
    // category and a description. It then installs a handler that logs each call and returns
    // "M:<first argument as 0 or 1>:<second argument>", so true with day 39512 prints "M:1:39512".
    WaybillReport()
    {
        // ASSERT_* cannot be used in a constructor, so a failed load is only recorded with the
        // loader's error text, and the test goes on.
        EXPECT_TRUE(report.loadFromFile(dataPath(QStringLiteral("waybills.fr3")))) << report.errorText().toStdString();
        report.setDatasets(&datasets);
        report.addFunction(QString::fromUtf8(kMonthDeclaration), QStringLiteral("Даты прописью"),
                           QStringLiteral("Функция MyMonth_propis возвращает месяц прописью"));
        report.setOnUserFunction([this](const QString &name, const QVariantList &args) -> QVariant {
            calls.append({name, args});
            return QStringLiteral("M:%1:%2").arg(int(args.value(0).toBool())).arg(formatGeneral(args.value(1).toDouble()));
        });
    }
};

} // namespace

TEST(ReportEngine, PreparesBandsGroupsDetailsAndScript)
{
    WaybillReport w;
    // Moves f3 to its second row before preparing; the end of the test checks that the row was
    // restored.
    w.f3.setRecNo(2);
    ASSERT_TRUE(w.report.prepareReport()) << w.ui.errors.join(QLatin1Char('\n')).toStdString();
    const Report &r = w.report;
    ASSERT_EQ(r.preparedReport().pageCount(), 1);

    EXPECT_EQ(textsOf(r, QStringLiteral("mTitle")), QStringList{QStringLiteral("Путевые листы")});
    EXPECT_EQ(textsOf(r, QStringLiteral("mPageNo")), QStringList{QStringLiteral("Лист 1 из 1")});
    EXPECT_EQ(textsOf(r, QStringLiteral("mGroupCar")),
              (QStringList{QStringLiteral("Автомобиль А111АА"), QStringLiteral("Автомобиль В222ВВ")}));
    EXPECT_EQ(textsOf(r, QStringLiteral("mLine")), (QStringList{"1.", "2.", "3."}));
    EXPECT_EQ(textsOf(r, QStringLiteral("mNum")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(textsOf(r, QStringLiteral("mDate")), (QStringList{"05.03.2008", "06.03.2008", "07.03.2008"}));
    // Mileage prints with two decimals and a comma: 50.5 gives 50,50, and the waybill with no legs
    // gives 0,00.
    EXPECT_EQ(textsOf(r, QStringLiteral("Probeg")), (QStringList{"50,50", "0,00", "60,00"}));
    // The detail rows follow their waybill; Line counts them afresh for each.
    EXPECT_EQ(textsOf(r, QStringLiteral("mPunkt")),
              (QStringList{QStringLiteral("Гараж - Склад"), QStringLiteral("Склад - Завод"),
                           QStringLiteral("Завод - Гараж"), QStringLiteral("Гараж - Аэропорт")}));
    EXPECT_EQ(textsOf(r, QStringLiteral("mLeg")), (QStringList{"1.", "2.", "3.", "1."}));
    EXPECT_EQ(textsOf(r, QStringLiteral("mRasst")), (QStringList{"10", "20,5", "20", "60"}));
    // Group sums over the legs: 10 + 20,5 + 20 = 50,5 for the first car's two waybills, and 60 for
    // the second car's one waybill.
    EXPECT_EQ(textsOf(r, QStringLiteral("mGroupSum")),
              (QStringList{QStringLiteral("Итого по автомобилю, км: 50,5"), QStringLiteral("Итого по автомобилю, км: 60,0")}));
    EXPECT_EQ(textsOf(r, QStringLiteral("mTotal")), QStringList{QStringLiteral("Всего путевых листов: 3")});
    EXPECT_EQ(textsOf(r, QStringLiteral("mPrinted")),
              QStringList{QStringLiteral("Напечатано ") + shortDateText(QDate::currentDate())});

    // The script filled and hid boxes, and coloured the zero mileage.
    EXPECT_EQ(textsOf(r, QStringLiteral("mMonth")), (QStringList{"M:1:39512", "M:1:39513", "M:1:39514"}));
    // The script writes mNote once per car group and prints the whole number 60 without a decimal
    // part.
    EXPECT_EQ(textsOf(r, QStringLiteral("mNote")),
              (QStringList{QStringLiteral("Пробег 50,5 км"), QStringLiteral("Пробег 60 км")}));
    // Only the zero mileage of the second waybill turns red and bold. The first keeps clNone and
    // the third has no font style, so the script's change did not carry over to the next row.
    const auto probeg = itemsOf(r, QStringLiteral("Probeg"));
    ASSERT_EQ(probeg.size(), 3);
    EXPECT_EQ(probeg[0]->color, clNone);
    EXPECT_EQ(probeg[1]->color, clRed);
    EXPECT_EQ(probeg[1]->font.style, fsBold);
    EXPECT_EQ(probeg[2]->font.style, 0);

    // Bands go down the page in print order: the first group's footer comes after
    // the last leg of its waybills and before the second group.
    const auto y = [&](const QString &name, int i) { return r.preparedReport().textsOf(name).at(i).rect.top(); };
    EXPECT_LT(y(QStringLiteral("mTitle"), 0), y(QStringLiteral("mPageNo"), 0));
    EXPECT_LT(y(QStringLiteral("mPunkt"), 2), y(QStringLiteral("mNum"), 1));
    EXPECT_LT(y(QStringLiteral("mNum"), 1), y(QStringLiteral("mGroupSum"), 0));
    EXPECT_LT(y(QStringLiteral("mGroupSum"), 0), y(QStringLiteral("mGroupCar"), 1));
    EXPECT_LT(y(QStringLiteral("mGroupSum"), 1), y(QStringLiteral("mTotal"), 0));
    // Positions: the page's left margin (5 mm) plus the box's place on its band.
    EXPECT_NEAR(r.preparedReport().textsOf(QStringLiteral("mNum")).at(0).rect.left(), 5 * 96 / 25.4 + 22, 1e-9);
    // mPrinted's top is the page height of 210 mm less the 5 mm bottom margin (≈ 774.80 px) minus
    // 20 px, about 754.80 px, which puts it at the foot of the page.
    EXPECT_NEAR(y(QStringLiteral("mPrinted"), 0), (210 - 5) * 96 / 25.4 - 20, 1e-9);

    // The handler got the upper-case name and the arguments in order, dates as day numbers.
    ASSERT_EQ(w.calls.size(), 3);
    EXPECT_EQ(w.calls[0].name, QStringLiteral("MYMONTH_PROPIS"));
    // The Boolean stays a bool, and the date 05.03.2008 comes as the double 39512.0. The other two
    // calls get the next two days, which is why mMonth prints 39512 to 39514.
    EXPECT_EQ(w.calls[0].args, (QVariantList{true, 39512.0}));

    // The tables are back on their rows.
    EXPECT_EQ(w.f3.recNo(), 2);
    // A successful preparation records no error at all.
    EXPECT_TRUE(w.ui.errors.isEmpty());
}

TEST(ReportEngine, ReadsTheTablesThroughTheirFilterAndOrder)
{
    WaybillReport w;
    // The filter keeps only waybill 3, the one of car В222ВВ, so both the detail band and the
    // total count see a single row.
    w.f3.setFilter(QStringLiteral("Gos_N = 'В222ВВ'"));
    w.f3.setFiltered(true);
    ASSERT_TRUE(w.report.prepareReport());
    EXPECT_EQ(textsOf(w.report, QStringLiteral("mNum")), QStringList{"3"});
    EXPECT_EQ(textsOf(w.report, QStringLiteral("mTotal")), QStringList{QStringLiteral("Всего путевых листов: 1")});

    w.f3.setFiltered(false);
    // The report follows whichever order the table is set to. Once byDateDesc is the active index,
    // the expected 3, 2, 1 shows the waybills coming newest first.
    w.f3.setIndexFieldNames(QStringLiteral("Date_Car_List"));
    w.f3.addIndex(QStringLiteral("byDateDesc"), QStringLiteral("Date_Car_List"), QStringLiteral("Date_Car_List"));
    w.f3.setIndexName(QStringLiteral("byDateDesc"));
    ASSERT_TRUE(w.report.prepareReport());
    EXPECT_EQ(textsOf(w.report, QStringLiteral("mNum")), (QStringList{"3", "2", "1"}));
}

TEST(ReportEngine, ProgramChangesPrintAndScriptChangesDoNotStay)
{
    WaybillReport w;
    // Changes the program makes to the template before preparing do print. The format "%2.0f"
    // gives "51" for 50.5 and " 0" (padded to width 2) for zero. The hidden mTitle prints nothing,
    // and mPrinted prints the new text instead of its expression.
    w.report.findMemo(QStringLiteral("Probeg"))->editDisplayFormat().formatStr = QStringLiteral("%2.0f");
    w.report.findObject(QStringLiteral("mTitle"))->setVisible(false);
    w.report.findMemo(QStringLiteral("mPrinted"))->setText(QStringLiteral("за период с 01.03.2008 г."));
    ASSERT_TRUE(w.report.prepareReport());
    EXPECT_EQ(textsOf(w.report, QStringLiteral("Probeg")), (QStringList{"51", " 0", "60"}));
    EXPECT_TRUE(textsOf(w.report, QStringLiteral("mTitle")).isEmpty());
    EXPECT_EQ(textsOf(w.report, QStringLiteral("mPrinted")), QStringList{QStringLiteral("за период с 01.03.2008 г.")});

    // The script hid mNote and wrote into it while preparing; the template is as it was.
    MemoView *note = w.report.findMemo(QStringLiteral("mNote"));
    // The script hid mNote and wrote into it during preparation, yet afterwards the template's box
    // is visible and empty again.
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().isEmpty());
    // A second preparation must yield as many printed texts as the first, so nothing from the
    // first run builds up.
    const QList<PreparedText> first = w.report.preparedReport().textItems();
    ASSERT_TRUE(w.report.prepareReport());
    EXPECT_EQ(w.report.preparedReport().textItems().size(), first.size());
}

// A text that is just a field prints what the script reads from it: empty values as 0,
// false and the empty text; a number stays a number for the spreadsheet.
TEST(ReportEngine, TextsOfOneFieldPrintItAsTheScriptReadsIt)
{
    // One row with a value in every field and one row left empty, so each box prints both cases.
    Dataset t(QStringLiteral("t"));
    t.setFieldDefs({{QStringLiteral("I"), FieldType::Integer}, {QStringLiteral("F"), FieldType::Float},
                    {QStringLiteral("B"), FieldType::Boolean}, {QStringLiteral("S"), FieldType::String, 10}});
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("I"))->setValue(7);
    t.fieldByName(QStringLiteral("F"))->setValue(2.5);
    t.fieldByName(QStringLiteral("B"))->setValue(true);
    t.fieldByName(QStringLiteral("S"))->setValue(QStringLiteral("текст"));
    t.post();
    t.append();
    t.post();
    ReportDatasets datasets;
    datasets.add(QStringLiteral("t"), &t);
    UiRecorder ui;
    Report report;
    report.setDatasets(&datasets);
    // mF names the field without angle brackets and mB has blanks inside the square brackets; both
    // must still be read as a box of one field.
    ASSERT_TRUE(report.loadFromData(templateXml(QStringLiteral(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" DataSetName="t">
      <TfrxMemoView Name="mI" Width="50" Height="18" Text="[&lt;t.&quot;I&quot;&gt;]"/>
      <TfrxMemoView Name="mF" Left="50" Width="50" Height="18" Text="[t.&quot;F&quot;]"/>
      <TfrxMemoView Name="mB" Left="100" Width="50" Height="18" Text="[ &lt;t.&quot;B&quot;&gt; ]"/>
      <TfrxMemoView Name="mS" Left="150" Width="50" Height="18" Text="[&lt;t.&quot;S&quot;&gt;]"/>
    </TfrxMasterData>)"))));
    ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    // Empty fields print as the script reads them: 0 for numbers, False for the Boolean, nothing
    // for the text. A float uses the comma as its decimal sign.
    EXPECT_EQ(textsOf(report, QStringLiteral("mI")), (QStringList{"7", "0"}));
    EXPECT_EQ(textsOf(report, QStringLiteral("mF")), (QStringList{"2,5", "0"}));
    EXPECT_EQ(textsOf(report, QStringLiteral("mB")), (QStringList{"True", "False"}));
    EXPECT_EQ(textsOf(report, QStringLiteral("mS")), (QStringList{QStringLiteral("текст"), ""}));
    const auto numbers = itemsOf(report, QStringLiteral("mF"));
    ASSERT_EQ(numbers.size(), 2);
    // A numeric box keeps its number in value, including 0.0 for the empty row; a text box has no
    // value.
    EXPECT_EQ(numbers[0]->value, std::optional<double>(2.5));
    EXPECT_EQ(numbers[1]->value, std::optional<double>(0.0));
    EXPECT_FALSE(itemsOf(report, QStringLiteral("mS"))[0]->value.has_value());
}

// A box of one date field prints what a box of an expression over it prints: the same
// text, day and kind of value, row after row, by each kind of format, also for an empty date.
TEST(ReportEngine, DateFieldsPrintAsTheScriptsDates)
{
    Dataset t(QStringLiteral("t"));
    t.setFieldDefs({{QStringLiteral("D"), FieldType::Date}, {QStringLiteral("T"), FieldType::DateTime}});
    t.open();
    // Appends one row with the given Date and DateTime values; an invalid QVariant leaves both
    // fields empty.
    auto add = [&](const QVariant &d, const QVariant &dt) {
        t.append();
        t.fieldByName(QStringLiteral("D"))->setValue(d);
        t.fieldByName(QStringLiteral("T"))->setValue(dt);
        t.post();
    };
    add(QDate(2008, 3, 5), QDateTime(QDate(2008, 3, 5), QTime(9, 30)));
    add(QVariant(), QVariant());
    add(QDate(2021, 2, 3), QDateTime(QDate(2021, 2, 3), QTime(0, 0)));
    // A date-time on 30.12.1899 carries only its time of day, 18:45, beside a Date field of 2021.
    add(QDate(2021, 2, 3), QDateTime(QDate(1899, 12, 30), QTime(18, 45)));
    ReportDatasets datasets;
    datasets.add(QStringLiteral("t"), &t);
    UiRecorder ui;
    Report report;
    report.setDatasets(&datasets);
    // Three formats: none, a date-time pattern, and a numeric printf format that prints the day
    // number.
    const QStringList formats = {QString(), QStringLiteral(R"(DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd.mm.yyyy hh:nn")"),
                                 QStringLiteral(R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2f")")};
    // Builds 12 boxes, one per field, format and form, each 20 px to the right of the last. A box
    // named m<field><format index> holds the field itself, and the same name plus "s" holds it in
    // parentheses, which makes it an expression.
    QString boxes;
    int left = 0;
    for (const QString &field : {QStringLiteral("D"), QStringLiteral("T")}) {
        for (int f = 0; f < formats.size(); ++f) {
            for (const QString &form : {QStringLiteral("[&lt;t.&quot;%1&quot;&gt;]"), QStringLiteral("[(&lt;t.&quot;%1&quot;&gt;)]")}) {
                // The two-argument arg fills %5 and %6 in one pass, so the %2 inside "%2.2f" is
                // not taken as a placeholder by a later arg call.
                boxes += QStringLiteral(R"(<TfrxMemoView Name="m%1%2%3" Left="%4" Width="20" Height="18" %5 Text="%6"/>)")
                             .arg(field).arg(f).arg(form.contains(QLatin1Char('(')) ? QStringLiteral("s") : QString())
                             .arg(left).arg(formats[f], form.arg(field));
                left += 20;
            }
        }
    }
    ASSERT_TRUE(report.loadFromData(templateXml(
        QStringLiteral(R"(<TfrxMasterData Name="MD" Top="0" Height="20" DataSetName="t">%1</TfrxMasterData>)").arg(boxes))));
    ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    // For every field, format and row, the plain box and the scripted box must agree on the text,
    // the numeric value and whether that value counts as a day.
    for (const QString &field : {QStringLiteral("D"), QStringLiteral("T")}) {
        for (int f = 0; f < formats.size(); ++f) {
            const QString name = QStringLiteral("m%1%2").arg(field).arg(f);
            const auto plain = itemsOf(report, name);
            const auto scripted = itemsOf(report, name + QLatin1Char('s'));
            ASSERT_EQ(plain.size(), 4);
            ASSERT_EQ(scripted.size(), 4);
            for (int row = 0; row < 4; ++row) {
                SCOPED_TRACE((name + QStringLiteral(" row %1").arg(row + 1)).toStdString());
                EXPECT_EQ(plain[row]->text, scripted[row]->text);
                EXPECT_EQ(plain[row]->value, scripted[row]->value);
                EXPECT_EQ(plain[row]->dayValue, scripted[row]->dayValue);
            }
        }
    }
    // Under the date-time format the empty second row prints as 30.12.1899 00:00, and the
    // time-only value prints on that same date.
    EXPECT_EQ(textsOf(report, QStringLiteral("mT1")),
              (QStringList{"05.03.2008 09:30", "30.12.1899 00:00", "03.02.2021 00:00", "30.12.1899 18:45"}));
    // mD2 uses the numeric format, so it prints the day number itself through "%2.2f".
    EXPECT_EQ(textsOf(report, QStringLiteral("mD2"))[2], formatPrintf(QStringLiteral("%2.2f"), dayNumber(QDate(2021, 2, 3))));
    EXPECT_EQ(itemsOf(report, QStringLiteral("mD1"))[2]->value, std::optional<double>(dayNumber(QDate(2021, 2, 3))));
    // Without a format the date box's value counts as a day; under fkNumeric the same number is a
    // plain number.
    EXPECT_TRUE(itemsOf(report, QStringLiteral("mD1"))[2]->dayValue);
    EXPECT_FALSE(itemsOf(report, QStringLiteral("mD2"))[2]->dayValue);
}

// What the script reads from a field of each type, row by row, and a table that another
// of the same name with other types stands in for while the report runs.
TEST(ReportEngine, FieldsReadByTheScriptKeepTheirTypes)
{
    auto makeTable = [](FieldType iType) {
        auto t = std::make_unique<Dataset>(QStringLiteral("t"));
        t->setFieldDefs({{QStringLiteral("I"), iType, iType == FieldType::String ? 10 : 0},
                         {QStringLiteral("F"), FieldType::Float},
                         {QStringLiteral("B"), FieldType::Boolean},
                         {QStringLiteral("S"), FieldType::Memo},
                         {QStringLiteral("D"), FieldType::Date}});
        t->open();
        return t;
    };
    std::unique_ptr<Dataset> t = makeTable(FieldType::Integer);
    t->append();
    t->fieldByName(QStringLiteral("I"))->setValue(7);
    t->fieldByName(QStringLiteral("F"))->setValue(2.5);
    t->fieldByName(QStringLiteral("B"))->setValue(true);
    t->fieldByName(QStringLiteral("S"))->setValue(QStringLiteral("текст"));
    t->fieldByName(QStringLiteral("D"))->setValue(QDate(2008, 3, 5));
    t->post();
    t->append();
    t->post();
    ReportDatasets datasets;
    datasets.add(QStringLiteral("t"), t.get());
    UiRecorder ui;
    Report report;
    report.setDatasets(&datasets);
    ASSERT_TRUE(report.loadFromData(templateXml(QStringLiteral(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" DataSetName="t">
      <TfrxMemoView Name="m" Width="500" Height="18" Text="[typeof &lt;t.&quot;I&quot;&gt; + (&lt;t.&quot;I&quot;&gt; + 1)] [&lt;t.&quot;F&quot;&gt; * 2] [typeof &lt;t.&quot;B&quot;&gt; + (&lt;t.&quot;B&quot;&gt; ? 1 : 0)] [typeof &lt;t.&quot;S&quot;&gt; + &lt;t.&quot;S&quot;&gt;.length] [+&lt;t.&quot;D&quot;&gt;] [&lt;t.&quot;D&quot;&gt; === &lt;t.&quot;D&quot;&gt;]"/>
    </TfrxMasterData>)"))));
    ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    // First row: 7 + 1 = 8, 2.5 * 2 = 5, true as 1, "текст" has 5 characters, +D is the day
    // number, and D read twice is the same value. On the empty row the number, Boolean and string
    // still keep their types: 0 + 1 = 1, false as 0, length 0 and day 0.
    EXPECT_EQ(textsOf(report, QStringLiteral("m")),
              (QStringList{QStringLiteral("number8 5 boolean1 string5 %1 True").arg(dayNumber(QDate(2008, 3, 5))),
                           QStringLiteral("number1 0 boolean0 string0 0 True")}));

    // The table goes and another takes its name, with a text where the number was.
    report.addFunction(QStringLiteral("Function Swap(n: Real): Real;"));
    std::unique_ptr<Dataset> other = makeTable(FieldType::String);
    other->append();
    other->post();
    report.setOnUserFunction([&](const QString &, const QVariantList &) -> QVariant {
        t.reset();
        datasets.add(QStringLiteral("t"), other.get());
        return 0.0;
    });
    // Without DataSetName the band runs twice by RowCount, and Line == 2 decides when Swap is
    // called.
    ASSERT_TRUE(report.loadFromData(templateXml(QStringLiteral(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="2">
      <TfrxMemoView Name="m" Width="500" Height="18" Text="[&lt;t.&quot;I&quot;&gt; + (&lt;Line&gt; == 2 ? Swap(1) : 0)] [&lt;t.&quot;I&quot;&gt; + 1]"/>
    </TfrxMasterData>)"))));
    EXPECT_FALSE(report.prepareReport());
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("поле \"I\" не прочитано"))) << ui.errors[0].toStdString();
}

TEST(ReportEngine, PageBreaksRepeatHeadersAndFooters)
{
    // Body: 200 mm (755.9 px) less header and footer of 20 px: 23 rows of 30 px a page.
    const QString bands = QStringLiteral(R"(
    <TfrxPageHeader Name="PH" Top="0" Height="20"><TfrxMemoView Name="mHead" Width="200" Height="18" Text="[Page] / [TotalPages]"/></TfrxPageHeader>
    <TfrxMasterData Name="MD" Top="30" Height="30" RowCount="60"><TfrxMemoView Name="mRow" Width="100" Height="30" Text="[Line]"/></TfrxMasterData>
    <TfrxPageFooter Name="PF" Top="70" Height="20"><TfrxMemoView Name="mFoot" Width="200" Height="18" Text="Лист [Page#]"/></TfrxPageFooter>)");
    Report report;
    UiRecorder ui;
    ASSERT_TRUE(report.loadFromData(templateXml(bands))) << report.errorText().toStdString();
    ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    const PreparedReport &p = report.preparedReport();
    ASSERT_EQ(p.pageCount(), 3);
    EXPECT_EQ(textsOf(report, QStringLiteral("mHead")), (QStringList{"1 / 3", "2 / 3", "3 / 3"}));
    EXPECT_EQ(textsOf(report, QStringLiteral("mFoot")), (QStringList{QStringLiteral("Лист 1"), QStringLiteral("Лист 2"), QStringLiteral("Лист 3")}));

    int expected = 1;
    // The footer's top is the page height of 210 mm less the 5 mm margin (≈ 774.80 px) minus its
    // 20 px height, about 754.80 px.
    const double footerTop = (210 - 5) * 96 / 25.4 - 20;
    // The body is ≈ 755.91 px, and less 40 px of header and footer leaves ≈ 715.91 px, which holds
    // 23 rows of 30 px. Rows 1 to 60 must therefore appear in order, 23 on each of the first two
    // pages and 14 on the third, each ending above the footer.
    for (int page = 0; page < 3; ++page) {
        int rows = 0;
        for (const PreparedText &t : p.textItems()) {
            if (t.page != page || t.name != QLatin1String("mRow"))
                continue;
            EXPECT_EQ(t.text, QString::number(expected++));
            EXPECT_LE(t.rect.bottom(), footerTop + 1e-6);
            ++rows;
        }
        EXPECT_EQ(rows, page < 2 ? 23 : 14);
    }

    // A band that starts a new page prints each row on a page of its own.
    QString own = bands;
    own.replace(QStringLiteral("RowCount=\"60\""), QStringLiteral("RowCount=\"3\" StartNewPage=\"True\""));
    ASSERT_TRUE(report.loadFromData(templateXml(own)));
    ASSERT_TRUE(report.prepareReport());
    EXPECT_EQ(report.preparedReport().pageCount(), 3);
}

TEST(ReportEngine, SubreportPrintsTheDetailsAtItsPlace)
{
    // MD is 40 px high and places Sub at 50, 20. Sub prints Page2's band over Rez, giving one mLeg
    // per detail row of the current waybill.
    const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="MD" Top="0" Height="40" DataSetName="f3">
      <TfrxMemoView Name="mNum" Width="40" Height="18" Text="[f3.&quot;N_Car_List&quot;]"/>
      <TfrxSubreport Name="Sub" Left="50" Top="20" Width="300" Height="20" Page="Page2"/>
    </TfrxMasterData>)");
    const QString page2 = QStringLiteral(R"(
  <TfrxReportPage Name="Page2">
    <TfrxMasterData Name="MDRez" Top="0" Height="16" DataSetName="Rez">
      <TfrxMemoView Name="mLeg" Left="10" Width="200" Height="16" Text="[Rez.&quot;Punkt&quot;]"/>
    </TfrxMasterData>
  </TfrxReportPage>)");
    // Rez's rows follow the current waybill: three legs for the first, none for the second and one
    // for the third, four in all.
    Tables t;
    Report report;
    UiRecorder ui;
    report.setDatasets(&t.datasets);
    ASSERT_TRUE(report.loadFromData(templateXml(bands, QString(), page2))) << report.errorText().toStdString();
    ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(report.preparedReport().pageCount(), 1); // the sub-report's page is not a page of its own

    const QList<PreparedText> nums = report.preparedReport().textsOf(QStringLiteral("mNum"));
    const QList<PreparedText> legs = report.preparedReport().textsOf(QStringLiteral("mLeg"));
    ASSERT_EQ(nums.size(), 3);
    ASSERT_EQ(legs.size(), 4);
    const double margin = 5 * 96 / 25.4;
    // The leg's left edge is the margin (≈ 18.90 px) plus Sub's 50 px plus mLeg's own 10 px.
    EXPECT_NEAR(legs[0].rect.left(), margin + 50 + 10, 1e-9);
    // The first leg starts 20 px below its waybill's top, where Sub sits on the band.
    EXPECT_NEAR(legs[0].rect.top(), nums[0].rect.top() + 20, 1e-9);
    EXPECT_NEAR(nums[1].rect.top(), legs[2].rect.bottom(), 1e-9); // the band ends below its legs
    EXPECT_NEAR(nums[2].rect.top(), nums[1].rect.top() + 40, 1e-9); // no legs: the band's height
    EXPECT_NEAR(legs[3].rect.top(), nums[2].rect.top() + 20, 1e-9);
}

TEST(ReportEngine, UserFunctionsDispatchByUpperCaseNameAndPosition)
{
    // m1 passes one of each simple kind plus a date field and null. m3 passes a whole number, a
    // Date at noon, an array, an object and undefined.
    const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="MD" Height="20" RowCount="1">
      <TfrxMemoView Name="m1" Width="200" Height="18" Text="[Kinds(1.5, 'два', true, &lt;f3.&quot;Date_Car_List&quot;&gt;, null)]"/>
      <TfrxMemoView Name="m2" Width="200" Height="18" Text="[Translate_Progrev_Kondits(true, 15, 'А3=2;')]"/>
      <TfrxMemoView Name="m3" Width="200" Height="18" Text="[Kinds(2, new Date(2008, 2, 5, 12), [1, 'x'], {}, undefined)]"/>
    </TfrxMasterData>)");
    Tables t;
    Report report;
    UiRecorder ui;
    QList<Call> calls;
    report.setDatasets(&t.datasets);
    // Kinds declares a parameter of each type it receives. Translate_Progrev_Kondits is the
    // declaration with an empty slot, and it is registered twice.
    report.addFunction(QStringLiteral("Function Kinds(a: Real; b: String; c: Boolean; d: TDate; e: Variant): Variant;"));
    report.addFunction(QStringLiteral("function Translate_Progrev_Kondits(myPopravka    : Boolean;                              ;myPoprav_kf   : Real; myVector : String   ) : String; "));
    report.addFunction(QStringLiteral("function Translate_Progrev_Kondits(myPopravka    : Boolean;                              ;myPoprav_kf   : Real; myVector : String   ) : String; "));
    EXPECT_EQ(report.functions().size(), 2); // registering again changes nothing
    report.setOnUserFunction([&](const QString &name, const QVariantList &args) -> QVariant {
        calls.append({name, args});
        return name == QLatin1String("KINDS") ? QVariant(20.5) : QVariant();
    });
    ASSERT_TRUE(report.loadFromData(templateXml(bands)));
    ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();

    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].name, QStringLiteral("KINDS"));
    // The date field arrives as day 39512.0, and null arrives as an invalid QVariant.
    EXPECT_EQ(calls[0].args, (QVariantList{1.5, QStringLiteral("два"), true, 39512.0, QVariant()}));
    EXPECT_EQ(calls[1].name, QStringLiteral("TRANSLATE_PROGREV_KONDITS"));
    EXPECT_EQ(calls[1].args, (QVariantList{true, 15.0, QStringLiteral("А3=2;")}));
    // Whole numbers come as double too, a Date as its day number, other objects as text.
    EXPECT_EQ(calls[2].args, (QVariantList{2.0, 39512.5, QStringLiteral("1,x"), QStringLiteral("[object Object]"), QVariant()}));
    // new Date(2008, 2, 5, 12) is 05.03.2008 at noon, because JavaScript counts months from zero,
    // hence 39512.5. Both it and the whole number 2 must arrive typed as Double.
    for (const QVariant &v : calls[2].args.mid(0, 2))
        EXPECT_EQ(v.typeId(), QMetaType::Double);
    EXPECT_EQ(textsOf(report, QStringLiteral("m1")), QStringList{"20,5"});
    EXPECT_EQ(textsOf(report, QStringLiteral("m2")), QStringList{""}); // an empty result prints nothing
}

// A date reaches a user function as its day number, whether the script made it long
// before or just now; so does any object with a day number of its own.
TEST(ReportEngine, DateArgumentsReachTheHandlerAsTheirDays)
{
    Tables t;
    Report report;
    UiRecorder ui;
    QVariantList seen;
    report.setDatasets(&t.datasets);
    report.addFunction(QStringLiteral("Function Day(n: Real): TDateTime;"));
    report.addFunction(QStringLiteral("Function Show(d: TDateTime; s: String): Real;"));
    // DAY returns the QDate 2008-01-01 plus n days. Every other call is Show, and its arguments
    // are appended to seen.
    report.setOnUserFunction([&](const QString &name, const QVariantList &args) -> QVariant {
        if (name == QLatin1String("DAY"))
            return QDate(2008, 1, 1).addDays(int(args.value(0).toDouble()));
        seen << args;
        return 0.0;
    });
    // The script stores Day(0) in first and then makes 20 more dates. The box passes first, a
    // fresh Day(5) and a plain object with __day 7 to Show.
    ASSERT_TRUE(report.loadFromData(templateXml(QStringLiteral(R"(
    <TfrxMasterData Name="MD" Height="20" RowCount="1">
      <TfrxMemoView Name="m" Width="200" Height="18" Text="[Show(first, 'a')][Show(Day(5), 'b')][Show({ __day: 7 }, 'c')]"/>
    </TfrxMasterData>)"),
                                                QStringLiteral("var first = Day(0);\nfor (var k = 1; k <= 20; k++) Day(k);"))));
    ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    const double day0 = dayNumber(QDate(2008, 1, 1));
    // Show gets day0, day0 + 5 and 7.0 as its dates, each followed by its text.
    EXPECT_EQ(seen, (QVariantList{day0, QStringLiteral("a"), day0 + 5, QStringLiteral("b"), 7.0, QStringLiteral("c")}));
}

// The functions the script only calls are compiled apart for speed and put in place of
// their declarations before the script's first statement; what the script does stays.
TEST(ReportEngine, ScriptFunctionsKeepTheirMeaning)
{
    struct Case {
        const char *what;
        QString script;
        QString text;
        std::function<QString(int line)> printed;
    };
    // 600 rows per case, and each row prints box m once after MDBefore has run for it.
    constexpr int rows = 600;
    const QString band = QStringLiteral(R"(<TfrxMasterData Name="MD" Height="1" RowCount="%1" OnBeforePrint="MDBefore"><TfrxMemoView Name="m" Width="100" Height="1" Text="%2"/></TfrxMasterData>)");
    // Expected value at row n, case by case. sq(n) sums the first n odd numbers, giving n², so
    // total after row n is n(n+1)(2n+1)/6 (row 3: 1 + 4 + 9 = 14). tally runs once as a statement,
    // so row n shows n + 1. k grows by one before each row, giving 2(10 + n). first is twice(21) =
    // 42 with G = 2. The handler's first run sets n = 1 and its replacement adds 10 per row. The
    // script's RoundTo prints -n.
    const Case cases[] = {
        {"recursion and a variable shared with the texts",
         "var total = 0;\nfunction sq(n) { return n <= 0 ? 0 : 2 * n - 1 + sq(n - 1); }\n"
         "function add(v) { total += v; }\nfunction MDBefore(Sender) { add(sq(<Line>)); }",
         "[total]", [](int n) { return QString::number(n * (n + 1) * (2 * n + 1) / 6); }},
        {"a function that the script gave a property of its own",
         "function tally() { var f = arguments.callee; f.n = (f.n || 0) + 1; return f.n; }\ntally();\n"
         "function MDBefore(Sender) {}",
         "[tally()]", [](int n) { return QString::number(n + 1); }},
        {"a text the script sets sees its functions and variables",
         "var k = 10;\nfunction twice(v) { return 2 * v; }\nfunction MDBefore(Sender) { k++; m.Text = '[twice(k)]'; }",
         "", [](int n) { return QString::number(2 * (10 + n)); }},
        {"a function called by the script's statements before its declaration, and a global named G",
         "var G = 2;\nvar first = twice(21);\nfunction twice(v) { return G * v; }\nfunction MDBefore(Sender) {}",
         "[first + twice(<Line>)]", [](int n) { return QString::number(42 + 2 * n); }},
        {"a handler the script puts in place of itself while it runs",
         "var n = 0;\nfunction MDBefore(Sender) { n = 1; MDBefore = function (s) { n += 10; }; }", "[n]",
         [](int n) { return QString::number(1 + 10 * (n - 1)); }},
        {"a script's function in place of a program function",
         "function RoundTo(v, d) { return -v; }\nfunction MDBefore(Sender) {}", "[RoundTo(<Line>, 0)]",
         [](int n) { return QString::number(-n); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tables t;
        Report report;
        UiRecorder ui;
        report.setDatasets(&t.datasets);
        report.addFunction(QStringLiteral("Function RoundTo(const AValue: Double; const ADigit: Integer): Double;"));
        // Returns 0.0, so a call that reached the program's RoundTo would print 0 instead of -n.
        report.setOnUserFunction([](const QString &, const QVariantList &) -> QVariant { return 0.0; });
        // The box text is escaped for the XML attribute, and the case's script goes in as the
        // report script.
        ASSERT_TRUE(report.loadFromData(templateXml(band.arg(rows).arg(c.text.toHtmlEscaped()), c.script)));
        ASSERT_TRUE(report.prepareReport()) << ui.errors.join(QLatin1Char('\n')).toStdString();
        QStringList expected;
        for (int n = 1; n <= rows; ++n)
            expected << c.printed(n);
        EXPECT_EQ(textsOf(report, QStringLiteral("m")), expected);
    }
}

TEST(ReportEngine, ScriptErrorsAreReportedAndStopThePreparation)
{
    struct Case {
        const char *what;
        QString bands;
        QString script;
        const char *message;
    };
    // A band of three rows with one box; %1 adds attributes such as an event, and %2 is the box
    // text.
    const QString md = QStringLiteral(R"(<TfrxMasterData Name="MD" Height="20" RowCount="3" %1><TfrxMemoView Name="m" Width="100" Height="18" Text="%2"/></TfrxMasterData>)");
    // Each message is a piece the single error text must contain: a name, an argument count, the
    // handler's text, the box name with its text, or the text the script threw.
    const Case cases[] = {
        {"unknown function", md.arg(QString(), QStringLiteral("[NoSuch(1)]")), QString(), "NoSuch"},
        {"wrong argument count", md.arg(QString(), QStringLiteral("[F(1)]")), QString(), "параметров: 2, передано: 1"},
        {"handler's conversion error", md.arg(QString(), QStringLiteral("[F(1, 2)]")), QString(), "не является числом"},
        {"syntax error in a box", md.arg(QString(), QStringLiteral("[1 +]")), QString(), "m: [1 +]"},
        {"syntax error in the script", md.arg(QString(), QString()), QStringLiteral("function ("), "Сценарий"},
        {"syntax error in a box before a box that counts no band",
         QStringLiteral(R"(<TfrxMasterData Name="MD" Height="20" RowCount="3"><TfrxMemoView Name="m" Width="100" Height="18" Text="[1 +]"/><TfrxMemoView Name="m2" Width="100" Height="18" Text="[SUM(1, Nowhere)]"/></TfrxMasterData>)"),
         QString(), "m: [1 +]"},
        {"a box that counts no band after boxes that compile",
         QStringLiteral(R"(<TfrxMasterData Name="MD" Height="20" RowCount="3"><TfrxMemoView Name="m" Width="100" Height="18" Text="[1 + 1]"/><TfrxMemoView Name="m2" Width="100" Height="18" Text="[SUM(1, Nowhere)]"/></TfrxMasterData>)"),
         QString(), "m2: SUM: нет бэнда данных \"Nowhere\""},
        {"error in an event", md.arg(QStringLiteral("OnBeforePrint=\"MDBefore\""), QString()),
         QStringLiteral("function MDBefore(Sender) { if (Line == 2) undefinedThing.x = 1; }"), "undefinedThing"},
        {"event without its function", md.arg(QStringLiteral("OnBeforePrint=\"Gone\""), QString()), QString(), "Gone"},
        {"unknown table", md.arg(QString(), QStringLiteral("[Nobody.&quot;X&quot;]")), QString(), "Nobody"},
        {"unknown field", md.arg(QString(), QStringLiteral("[f3.&quot;Nothing&quot;]")), QString(), "Nothing"},
        {"unknown field read by an event on a later row", md.arg(QStringLiteral("OnBeforePrint=\"MDBefore\""), QString()),
         QStringLiteral("function MDBefore(Sender) { if (Line == 2) m.Text = <f3.\"Nothing\">; }"), "Nothing"},
        {"thrown text", md.arg(QStringLiteral("OnBeforePrint=\"MDBefore\""), QString()),
         QStringLiteral("function MDBefore(Sender) { throw 'стоп'; }"), "стоп"},
        {"text thrown by one of a row's sums on a later row", md.arg(QString(), QStringLiteral("[SUM(Line, MD)] [SUM(boom(), MD)]")),
         QStringLiteral("function boom() { if (Line == 2) throw 'стоп'; return 1; }"), "SUM: Error: стоп"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tables t;
        Report report;
        UiRecorder ui;
        report.setDatasets(&t.datasets);
        // F takes a and b through one name list, so it has two parameters. F(1) fails on the
        // count, while F(1, 2) reaches the handler, which always throws ConversionError.
        report.addFunction(QStringLiteral("Function F(a, b: Real): Real;"));
        report.setOnUserFunction([](const QString &, const QVariantList &) -> QVariant {
            throw ConversionError(QStringLiteral("'x' не является числом"));
        });
        // f3 is moved to row 3 so that the test can check the row is still 3 after the failure.
        t.f3.setRecNo(3);
        ASSERT_TRUE(report.loadFromData(templateXml(c.bands, c.script))) << report.errorText().toStdString();
        // showReport must fail with exactly one error, open no preview, leave no prepared pages
        // and keep f3 on row 3.
        EXPECT_FALSE(report.showReport());
        ASSERT_EQ(ui.errors.size(), 1);
        EXPECT_TRUE(ui.errors[0].contains(QString::fromUtf8(c.message))) << ui.errors[0].toStdString();
        EXPECT_EQ(ui.previews, 0);
        EXPECT_TRUE(report.preparedReport().isEmpty());
        EXPECT_EQ(t.f3.recNo(), 3);
    }
}

TEST(ReportEngine, ShowReportHandsThePagesToThePreview)
{
    WaybillReport w;
    // Adds Export to the default buttons. The recorder keeps the buttons and page count of the
    // last preview it was shown.
    w.report.setPreviewButtons(defaultPreviewButtons() | PreviewButton::Export);
    EXPECT_TRUE(w.report.showReport());
    EXPECT_EQ(w.ui.previews, 1);
    EXPECT_EQ(w.ui.lastPageCount, 1);
    EXPECT_TRUE(w.ui.lastButtons & PreviewButton::Export);
    EXPECT_TRUE(w.report.preparedReport().isEmpty()); // given back when the preview closed
}
