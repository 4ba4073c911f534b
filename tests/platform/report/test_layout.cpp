#include "tests/support/text.h"
#include "tests/platform/report/reporttestutil.h"

#include "platform/report/displayformat.h"
#include "platform/report/textmeasure_p.h"

#include <QFontMetricsF>
#include <QImage>
#include <random>

#include <gtest/gtest.h>

using namespace platform;
using namespace reporttest;

namespace {

using fixtures::u;

struct Prepared {
    Report report;
    UiRecorder ui;

    Prepared(const QString &bands, const QString &script = QString(), const QString &pages = QString(),
             const ReportDatasets *datasets = nullptr, bool twoPasses = false)
    {
        report.setDatasets(datasets);
        QByteArray xml = templateXml(bands, script, pages);
        if (twoPasses)
            xml.replace("ScriptLanguage=\"JScript\"", "ScriptLanguage=\"JScript\" EngineOptions.DoublePass=\"True\"");
        EXPECT_TRUE(report.loadFromData(xml)) << report.errorText().toStdString();
    }
    bool prepare()
    {
        const bool ok = report.prepareReport();
        EXPECT_TRUE(ok) << ui.errors.join(QLatin1Char('\n')).toStdString();
        return ok;
    }
};

} // namespace

// A script that changes a box for one row changes it for that row only: the text,
// visibility, colour and font come back after the box prints.
TEST(ReportLayout, WhatAScriptChangesForOneRowComesBackAfterItPrints)
{
    Tables t;
    Prepared p(u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" DataSetName="f3" OnBeforePrint="MDOnBeforePrint">
      <TfrxMemoView Name="mCar" Width="100" Height="18" Text="[f3.&quot;Gos_N&quot;]" OnBeforePrint="mCarOnBeforePrint"/>
      <TfrxMemoView Name="mNote" Left="100" Width="100" Height="18" Text="есть"/>
    </TfrxMasterData>)"),
               u(R"(function MDOnBeforePrint(Sender) {
  if (<f3."N_Car_List"> == 1) { mNote.Visible = false; mCar.Color = clRed; mCar.Font.Style = fsBold; }
}
function mCarOnBeforePrint(Sender) {
  if (<f3."N_Car_List"> == 2) mCar.Text = "";
})"),
               QString(), &t.datasets);
    ASSERT_TRUE(p.prepare());
    EXPECT_EQ(textsOf(p.report, u("mCar")), (QStringList{u("А111АА"), QString(), u("В222ВВ")}));
    EXPECT_EQ(textsOf(p.report, u("mNote")), (QStringList{u("есть"), u("есть")}));
    const auto cars = itemsOf(p.report, u("mCar"));
    ASSERT_EQ(cars.size(), 3);
    EXPECT_EQ(cars[0]->color, clRed);
    EXPECT_EQ(cars[0]->font.style, fsBold);
    for (int i : {1, 2}) {
        EXPECT_EQ(cars[i]->color, clNone);
        EXPECT_EQ(cars[i]->font.style, 0);
    }
}

// A change made while a band prints comes back when that band's printing ends, also when a
// script of a sub-report inside it made the change; a change to a band that is not printing
// stays. Size and font come back as the text does.
TEST(ReportLayout, ChangesComeBackWithTheBandThatWasPrinting)
{
    Tables t;
    Prepared p(u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="60" DataSetName="f3" OnBeforePrint="MDOnBeforePrint">
      <TfrxMemoView Name="mRow" Width="100" Height="18" Text="[f3.&quot;N_Car_List&quot;]"/>
      <TfrxMemoView Name="mMark" Left="100" Width="100" Height="18" Text="своё"/>
      <TfrxSubreport Name="Sub" Top="20" Width="300" Height="20" Page="Page2"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="RS" Top="100" Height="20">
      <TfrxMemoView Name="mFoot" Width="100" Height="18" Text="подвал"/>
    </TfrxReportSummary>)"),
               u(R"(function MDOnBeforePrint(Sender) {
  if (<f3."N_Car_List"> == 1) { mRow.Height = 30; mRow.Top = 2; mRow.Font.Size = 14; }
}
function SubOnBeforePrint(Sender) {
  mMark.Text = "из вложенного"; mFoot.Text = "из вложенного";
})"),
               u(R"(
  <TfrxReportPage Name="Page2">
    <TfrxMasterData Name="MDSub" Top="0" Height="16" RowCount="1" OnBeforePrint="SubOnBeforePrint">
      <TfrxMemoView Name="mSub" Width="100" Height="16" Text="вложенный"/>
    </TfrxMasterData>
  </TfrxReportPage>)"),
               &t.datasets);
    ASSERT_TRUE(p.prepare());
    EXPECT_EQ(textsOf(p.report, u("mMark")), (QStringList{u("своё"), u("своё"), u("своё")}));
    EXPECT_EQ(textsOf(p.report, u("mFoot")), QStringList{u("из вложенного")});
    const auto rows = itemsOf(p.report, u("mRow"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_DOUBLE_EQ(rows[0]->rect.height(), 30);
    EXPECT_EQ(rows[0]->font.height, -19);
    EXPECT_DOUBLE_EQ(rows[1]->rect.top() - rows[0]->rect.top(), 60 - 2);
    EXPECT_DOUBLE_EQ(rows[2]->rect.top() - rows[1]->rect.top(), 60);
    for (int i : {1, 2}) {
        EXPECT_DOUBLE_EQ(rows[i]->rect.height(), 18);
        EXPECT_EQ(rows[i]->font.height, -13);
    }
}

// Numbers and dates are told to fit on one line as the measure of their whole text tells
// it, also at widths just below and at their advance, in the fonts of the templates.
TEST(ReportLayout, NumbersFitOnOneLineExactlyWhenTheirTextDoes)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    QStringList texts = {u("0"), u("-5"), u("4359,18"), u("03.02.2021"), u("12:30"), u("11111111"), u("-0,25"),
                         u("1.1.1.1-1:1,1"), u("12345678901234567890"), u("7 км"), u("Пробег 12,5")};
    std::mt19937 random(24);
    std::uniform_real_distribution<double> value(-20000, 20000);
    for (int i = 0; i < 400; ++i) {
        const double v = value(random);
        texts << formatPrintf(u("%2.2f"), v) << formatPrintf(u("%2.0f"), v / 7) << formatDateTimeMask(u("dd.mm.yyyy"), 40000 + v)
              << formatDateTimeMask(u("hh:nn"), v / 1000);
    }
    for (const char *name : {"Arial", "Times New Roman"}) {
        for (int height : {-10, -13}) {
            for (int style : {0, int(fsBold)}) {
                ReportFont f;
                f.name = QString::fromLatin1(name);
                f.height = height;
                f.style = style;
                TextMeasure measure(&device);
                const QFontMetricsF fm(deviceFont(f, &device), &device);
                for (const QString &text : std::as_const(texts)) {
                    const double advance = fm.horizontalAdvance(text);
                    for (double width : {advance - 1.0 / 256, advance, advance + 1, advance / 2, 1.0}) {
                        const double expected = advance <= width
                            ? fm.height()
                            : fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
                        ASSERT_EQ(measure.height(f, text, width, true), expected)
                            << name << " " << height << " " << style << " " << text.toStdString() << " " << width;
                    }
                }
            }
        }
    }
}

// The alignment, wrapping and format a script gives a box for one row print with that
// row only.
TEST(ReportLayout, HowARowsBoxIsDrawnStaysWithThatRow)
{
    Tables t;
    Prepared p(u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" DataSetName="f3" OnBeforePrint="MDOnBeforePrint">
      <TfrxMemoView Name="mKm" Width="100" Height="18" HAlign="haLeft" Text="[f3.&quot;Spidometr_viezd&quot;]"/>
    </TfrxMasterData>)"),
               u(R"(function MDOnBeforePrint(Sender) {
  if (<f3."N_Car_List"> == 2) { mKm.HAlign = haRight; mKm.WordWrap = false; mKm.DisplayFormat.Kind = fkNumeric; mKm.DisplayFormat.FormatStr = "%2.2f"; }
})"),
               QString(), &t.datasets);
    ASSERT_TRUE(p.prepare());
    EXPECT_EQ(textsOf(p.report, u("mKm")), (QStringList{u("100"), u("150,50"), u("200")}));
    const auto items = itemsOf(p.report, u("mKm"));
    ASSERT_EQ(items.size(), 3);
    for (int i : {0, 2}) {
        EXPECT_EQ(items[i]->look->hAlign, HAlign::Left);
        EXPECT_TRUE(items[i]->look->wordWrap);
        EXPECT_EQ(items[i]->look->format.kind, DisplayFormat::Text);
    }
    EXPECT_EQ(items[1]->look->hAlign, HAlign::Right);
    EXPECT_FALSE(items[1]->look->wordWrap);
    EXPECT_EQ(items[1]->look->format.formatStr, u("%2.2f"));
}

// A box grows to its text, the boxes below it move down, a band grows to its tallest
// box and a box of the band's full height follows; a band that does not stretch keeps
// its height. The script after printing sees the height the band took.
TEST(ReportLayout, BoxesAndBandsStretch)
{
    const QString longText = QStringLiteral("слово ").repeated(40);
    Prepared p(u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="2" Stretched="True" OnBeforePrint="MDOnBeforePrint" OnAfterPrint="MDOnAfterPrint">
      <TfrxMemoView Name="mLong" Width="100" Height="18" StretchMode="smActualHeight" Text=""/>
      <TfrxMemoView Name="mBelow" Top="18" Width="100" Height="2" Text=""/>
      <TfrxMemoView Name="mFixed" Top="18" Left="200" Width="100" Height="2" ShiftMode="smDontShift" Text=""/>
      <TfrxMemoView Name="mSide" Left="100" Width="50" Height="18" StretchMode="smMaxHeight" Text="[Line]"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="RS" Top="40" Height="20">
      <TfrxMemoView Name="mHeights" Width="300" Height="18" Text="[heights.join(';')]"/>
    </TfrxReportSummary>)"),
               u("var heights = [];\n"
                 "function MDOnBeforePrint(Sender) { if (<Line> == 1) mLong.Text = '") + longText + u("'; }\n"
                 "function MDOnAfterPrint(Sender) { heights.push(MD.Height); }\n"));
    ASSERT_TRUE(p.prepare());
    const auto longs = itemsOf(p.report, u("mLong"));
    const auto below = itemsOf(p.report, u("mBelow"));
    const auto fixed = itemsOf(p.report, u("mFixed"));
    const auto side = itemsOf(p.report, u("mSide"));
    ASSERT_EQ(longs.size(), 2);
    const double grown = longs[0]->rect.height();
    EXPECT_GT(grown, 60);
    EXPECT_DOUBLE_EQ(longs[1]->rect.height(), 18); // never below the design height
    EXPECT_NEAR(below[0]->rect.top(), longs[0]->rect.top() + grown, 1e-9);
    EXPECT_NEAR(fixed[0]->rect.top(), longs[0]->rect.top() + 18, 1e-9);
    EXPECT_NEAR(side[0]->rect.height(), grown + 2, 1e-9);
    EXPECT_NEAR(longs[1]->rect.top(), longs[0]->rect.top() + grown + 2, 1e-9);
    EXPECT_DOUBLE_EQ(side[1]->rect.height(), 20);
    EXPECT_EQ(textsOf(p.report, u("mHeights")), QStringList{QString::number(grown + 2, 'g', 15) + u(";20")});
    // The template keeps its design heights.
    EXPECT_DOUBLE_EQ(p.report.findObject(u("MD"))->height(), 20);

    // Without Stretched the band keeps its height and the box overflows it.
    Prepared fixedBand(u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="2">
      <TfrxMemoView Name="mLong" Width="100" Height="18" StretchMode="smActualHeight" Text=")") + longText
                       + u(R"("/>
    </TfrxMasterData>)"));
    ASSERT_TRUE(fixedBand.prepare());
    const auto rows = itemsOf(fixedBand.report, u("mLong"));
    EXPECT_NEAR(rows[1]->rect.top() - rows[0]->rect.top(), 20, 1e-9);
}

// Two passes: the first pass's pages are dropped, the script keeps its variables into
// the final pass and learns which pass runs.
TEST(ReportLayout, DoublePassKeepsTheScriptsVariables)
{
    const QString bands = u(R"(
    <TfrxReportTitle Name="RT" Top="0" Height="20" OnBeforePrint="RTOnBeforePrint">
      <TfrxMemoView Name="mPass" Width="200" Height="18" Text="[IIF(Engine.FinalPass, 'итог', 'черновик')] [passes]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MD" Top="30" Height="20" RowCount="3" OnAfterPrint="MDOnAfterPrint">
      <TfrxMemoView Name="mRow" Width="100" Height="18" Text="[Line]: [IIF(Engine.FinalPass, seen[Line - 1], '-')]"/>
    </TfrxMasterData>)");
    const QString script = u("var passes = 0, row = 0, seen = [];\n"
                             "function RTOnBeforePrint(Sender) { passes++; row = 0; }\n"
                             "function MDOnAfterPrint(Sender) { if (!Engine.FinalPass) seen[row] = 'п' + row; row++; }\n");
    Prepared twice(bands, script, QString(), nullptr, true);
    ASSERT_TRUE(twice.prepare());
    const Report &report = twice.report;
    EXPECT_EQ(report.preparedReport().pageCount(), 1);
    EXPECT_EQ(textsOf(report, u("mPass")), QStringList{u("итог 2")});
    EXPECT_EQ(textsOf(report, u("mRow")), (QStringList{u("1: п0"), u("2: п1"), u("3: п2")}));

    // One pass: the script sees the final pass at once.
    Prepared single(bands, script);
    ASSERT_TRUE(single.prepare());
    EXPECT_EQ(textsOf(single.report, u("mPass")), QStringList{u("итог 1")});
}

// The first of two passes prints nothing, yet its script sees what the final one sees: band
// heights of stretched boxes, page numbers across page breaks, line numbers and sums.
TEST(ReportLayout, DoublePassScriptSeesTheSameHeightsPagesAndSumsInBothPasses)
{
    const QString bands = u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="40" Stretched="True" OnAfterPrint="MDOnAfterPrint">
      <TfrxMemoView Name="mWords" Width="60" Height="18" StretchMode="smMaxHeight" Text="[words(Line)]"/>
      <TfrxMemoView Name="mFixed" Left="100" Width="60" Height="18" Text="[Line]"/>
    </TfrxMasterData>
    <TfrxFooter Name="DF" Top="30" Height="20"><TfrxMemoView Name="mSum" Width="100" Height="18" Text="[keep(SUM(&lt;Line&gt;, MD))]"/></TfrxFooter>
    <TfrxReportSummary Name="RS" Top="60" Height="20">
      <TfrxMemoView Name="mFirst" Width="100" Height="18" Text="[seen[0].join('|')]"/>
      <TfrxMemoView Name="mFinal" Left="100" Width="100" Height="18" Text="[seen[1].join('|')]"/>
    </TfrxReportSummary>)");
    const QString script = u("var seen = [[], []];\n"
                             "function pass() { return Engine.FinalPass ? 1 : 0; }\n"
                             "function words(n) { return n % 3 == 0 ? 'слово слово слово слово слово слово' : 'слово'; }\n"
                             "function keep(v) { seen[pass()].push('сумма ' + v); return v; }\n"
                             "function MDOnAfterPrint(Sender) { seen[pass()].push(Page + ':' + Line + ':' + Sender.Height); }\n");
    Prepared twice(bands, script, QString(), nullptr, true);
    ASSERT_TRUE(twice.prepare());
    const Report &report = twice.report;
    const QStringList first = textsOf(report, u("mFirst"));
    const QStringList final = textsOf(report, u("mFinal"));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(final.size(), 1);
    EXPECT_EQ(first[0], final[0]);

    // The rows as the final pass printed them.
    const QStringList rows = final[0].split(QLatin1Char('|'));
    ASSERT_EQ(rows.size(), 41);
    EXPECT_EQ(rows.last(), u("сумма 820"));
    const auto words = itemsOf(report, u("mWords"));
    ASSERT_EQ(words.size(), 40);
    const PreparedReport &r = report.preparedReport();
    EXPECT_GE(r.pageCount(), 2);
    int line = 0;
    for (int page = 0; page < r.pageCount(); ++page)
        for (const PreparedItem &it : r.pages[size_t(page)].items)
            if (it.name == u("mWords")) {
                const QStringList seen = rows[line].split(QLatin1Char(':'));
                ASSERT_EQ(seen.size(), 3);
                EXPECT_EQ(seen[0], QString::number(page + 1));
                EXPECT_EQ(seen[1], QString::number(line + 1));
                EXPECT_NEAR(seen[2].toDouble(), it.rect.height(), 1e-9);
                ++line;
            }
    EXPECT_GT(words[2]->rect.height(), 20);
    EXPECT_DOUBLE_EQ(words[0]->rect.height(), 20);
}

// A box whose text or format a script sets for one row prints by them for that row and by
// its own again afterwards, in both passes; a text a date format reads back gives its day.
TEST(ReportLayout, TextsSetByAScriptAndTimesReadBackRowByRow)
{
    const QString bands = u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="6" OnBeforePrint="MDOnBeforePrint">
      <TfrxMemoView Name="mRow" Width="100" Height="18" Text="№[Line]"/>
      <TfrxMemoView Name="mTime" Left="100" Width="60" Height="18" Text="[times[(Line - 1) % 3]]" DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="hh:nn"/>
      <TfrxMemoView Name="mNumber" Left="200" Width="60" Height="18" Text="[Line % 2]" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2f"/>
    </TfrxMasterData>)");
    const QString script = u("var times = ['09:30', '9:30', '24:00'];\n"
                             "function MDOnBeforePrint(Sender) {\n"
                             "  if (Line == 2 || Line == 5) mRow.Text = '[Line * 10] из [Engine.FinalPass]';\n"
                             "  if (Line == 4) mRow.Text = 'без выражений';\n"
                             "  if (Line == 3) mNumber.DisplayFormat.FormatStr = '%2.0f';\n"
                             "}\n");
    for (bool twoPasses : {false, true}) {
        Prepared p(bands, script, QString(), nullptr, twoPasses);
        ASSERT_TRUE(p.prepare());
        const Report &report = p.report;
        EXPECT_EQ(textsOf(report, u("mRow")), (QStringList{u("№1"), u("20 из True"), u("№3"), u("без выражений"),
                                                           u("50 из True"), u("№6")}));
        EXPECT_EQ(textsOf(report, u("mNumber")), (QStringList{u("1,00"), u("0,00"), u(" 1"), u("0,00"), u("1,00"), u("0,00")}));
        const auto times = itemsOf(report, u("mTime"));
        ASSERT_EQ(times.size(), 6);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            if (i % 3 == 0) {
                ASSERT_TRUE(times[i]->value.has_value());
                EXPECT_DOUBLE_EQ(*times[i]->value, 9.5 / 24);
                EXPECT_TRUE(times[i]->dayValue);
            } else {
                EXPECT_FALSE(times[i]->value.has_value());
                EXPECT_FALSE(times[i]->dayValue);
            }
        }
    }
}

// A stretched box is measured in the font it prints in: a font set for one row stretches
// that row only.
TEST(ReportLayout, AFontSetForOneRowIsMeasuredForThatRowOnly)
{
    Prepared p(u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="3" Stretched="True" OnBeforePrint="MDOnBeforePrint">
      <TfrxMemoView Name="mText" Width="150" Height="18" StretchMode="smActualHeight" Text="текст в две строки шрифтом"/>
    </TfrxMasterData>)"),
               u("function MDOnBeforePrint(Sender) { if (Line == 2) mText.Font.Size = 16; }"));
    ASSERT_TRUE(p.prepare());
    const auto rows = itemsOf(p.report, u("mText"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_GT(rows[1]->rect.height(), rows[0]->rect.height());
    EXPECT_DOUBLE_EQ(rows[2]->rect.height(), rows[0]->rect.height());
}

TEST(ReportLayout, CountMinMaxAndAverageBesideSum)
{
    Tables t;
    Prepared p(u(R"(
    <TfrxGroupHeader Name="GH" Top="0" Height="20" Condition="f3.&quot;Gos_N&quot;"/>
    <TfrxMasterData Name="MD" Top="30" Height="20" DataSetName="f3"/>
    <TfrxGroupFooter Name="GF" Top="60" Height="20">
      <TfrxMemoView Name="mGroup" Width="500" Height="18" Text="[COUNT(MD)] [MIN(&lt;f3.&quot;Spidometr_viezd&quot;&gt;, MD)] [MAX(&lt;f3.&quot;Spidometr_vozvrat&quot;&gt;, MD)] [AVG(&lt;f3.&quot;Spidometr_viezd&quot;&gt;, MD)]"/>
    </TfrxGroupFooter>
    <TfrxReportSummary Name="RS" Top="90" Height="20">
      <TfrxMemoView Name="mAll" Width="500" Height="18" Text="[count(MD)] [SUM(&lt;f3.&quot;Spidometr_viezd&quot;&gt;)] [AVG(&lt;f3.&quot;Spidometr_viezd&quot;&gt;)]"/>
    </TfrxReportSummary>)"),
               QString(), QString(), &t.datasets);
    ASSERT_TRUE(p.prepare());
    EXPECT_EQ(textsOf(p.report, u("mGroup")), (QStringList{u("2 100 150,5 125,25"), u("1 200 260 200")}));
    EXPECT_EQ(textsOf(p.report, u("mAll")), QStringList{u("3 450,5 150,166666666667")});
}

// Sums of one name read once per row; any other expression runs once per row for each sum
// that has it, in the order of the sums.
TEST(ReportLayout, ExpressionsOfSumsRunOncePerRowForEachSum)
{
    Prepared p(u(R"(
    <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="3" OnBeforePrint="MDOnBeforePrint"/>
    <TfrxFooter Name="DF" Top="30" Height="20">
      <TfrxMemoView Name="mTicks" Width="500" Height="18" Text="[SUM(tick(), MD)] [SUM(tick(), MD)] [SUM(R.v, MD)] [MAX(R . v, MD)]"/>
    </TfrxFooter>
    <TfrxReportSummary Name="RS" Top="60" Height="20">
      <TfrxMemoView Name="mAll" Width="500" Height="18" Text="[SUM(R.v, MD)] [SUM(tick(), MD)] [n]"/>
    </TfrxReportSummary>)"),
               u("var n = 0, R = {v: 0};\n"
                 "function tick() { return ++n; }\n"
                 "function MDOnBeforePrint(Sender) { R.v = Line * 10; }\n"));
    ASSERT_TRUE(p.prepare());
    // Rows: ticks 1 2 3, 4 5 6, 7 8 9.
    EXPECT_EQ(textsOf(p.report, u("mTicks")), QStringList{u("12 15 60 30")});
    EXPECT_EQ(textsOf(p.report, u("mAll")), QStringList{u("60 18 9")});
}

// Column titles before the first row of their data band and again on every page it
// runs on, a footer after its last row with the band's sums, a child band after each
// row; page header and footer skip the pages they are told to.
TEST(ReportLayout, DataHeaderFooterAndChildBands)
{
    Prepared p(u(R"(
    <TfrxPageHeader Name="PH" Top="0" Height="20" PrintOnFirstPage="False"><TfrxMemoView Name="mHead" Width="100" Height="18" Text="лист [Page]"/></TfrxPageHeader>
    <TfrxReportTitle Name="RT" Top="20" Height="20"><TfrxMemoView Name="mTitle" Width="100" Height="18" Text="Заголовок"/></TfrxReportTitle>
    <TfrxHeader Name="DH" Top="40" Height="20" ReprintOnNewPage="True"><TfrxMemoView Name="mCols" Width="100" Height="18" Text="№"/></TfrxHeader>
    <TfrxMasterData Name="MD" Top="60" Height="30" RowCount="30" Child="CH"><TfrxMemoView Name="mRow" Width="100" Height="18" Text="[Line]"/></TfrxMasterData>
    <TfrxChild Name="CH" Top="100" Height="10"><TfrxMemoView Name="mUnder" Width="100" Height="10" Text="[Line]а"/></TfrxChild>
    <TfrxFooter Name="DF" Top="120" Height="20"><TfrxMemoView Name="mSum" Width="100" Height="18" Text="[SUM(&lt;Line&gt;)] [COUNT(MD)]"/></TfrxFooter>
    <TfrxPageFooter Name="PF" Top="150" Height="20" PrintOnLastPage="False"><TfrxMemoView Name="mFoot" Width="100" Height="18" Text="[Page]"/></TfrxPageFooter>)"));
    ASSERT_TRUE(p.prepare());
    const PreparedReport &r = p.report.preparedReport();
    ASSERT_EQ(r.pageCount(), 2);
    EXPECT_EQ(textsOf(p.report, u("mHead")), QStringList{u("лист 2")});
    EXPECT_EQ(textsOf(p.report, u("mFoot")), QStringList{u("1")});
    const QList<PreparedText> cols = r.textsOf(u("mCols"));
    ASSERT_EQ(cols.size(), 2);
    EXPECT_EQ(cols[0].page, 0);
    EXPECT_EQ(cols[1].page, 1);
    EXPECT_LT(r.textsOf(u("mTitle")).first().rect.top(), cols[0].rect.top());
    const QList<PreparedText> rows = r.textsOf(u("mRow"));
    const QList<PreparedText> under = r.textsOf(u("mUnder"));
    ASSERT_EQ(rows.size(), 30);
    ASSERT_EQ(under.size(), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(under[i].text, QStringLiteral("%1а").arg(i + 1));
        EXPECT_EQ(under[i].page, rows[i].page);
        EXPECT_NEAR(under[i].rect.top(), rows[i].rect.top() + 30, 1e-9);
    }
    // On the second page the titles stand right below the page header, above the rows.
    const PreparedText firstOnTwo = *std::find_if(rows.begin(), rows.end(), [](const PreparedText &t) { return t.page == 1; });
    EXPECT_NEAR(cols[1].rect.top(), r.textsOf(u("mHead")).first().rect.top() + 20, 1e-9);
    EXPECT_NEAR(firstOnTwo.rect.top(), cols[1].rect.top() + 20, 1e-9);
    EXPECT_EQ(textsOf(p.report, u("mSum")), QStringList{u("465 30")});
}

// A row that outgrows the room left on its page goes whole to the next page, below that
// page's header; the page it leaves ends with its footer. Row 30 would fit by its design
// height, and does not once stretched.
TEST(ReportLayout, RowsThatOutgrowThePageGoWholeToTheNext)
{
    Prepared p(u(R"(
    <TfrxPageHeader Name="PH" Top="0" Height="20"><TfrxMemoView Name="mH" Width="100" Height="18" Text="[Page]"/></TfrxPageHeader>
    <TfrxMasterData Name="MD" Top="30" Height="20" RowCount="60" Stretched="True">
      <TfrxMemoView Name="mRow" Width="100" Height="18" StretchMode="smActualHeight" Text="[words(Line)]"/>
      <TfrxMemoView Name="mNo" Left="100" Width="50" Height="18" StretchMode="smMaxHeight" Text="[Line]"/>
    </TfrxMasterData>
    <TfrxPageFooter Name="PF" Top="60" Height="20"><TfrxMemoView Name="mF" Width="100" Height="18" Text="[Page]"/></TfrxPageFooter>)"),
               u("function words(n) { return 'слово '.repeat(n == 30 ? 40 : n % 9 == 0 ? 6 : 1); }\n"));
    ASSERT_TRUE(p.prepare());
    const PreparedReport &r = p.report.preparedReport();
    ASSERT_GE(r.pageCount(), 3);
    QStringList numbers;
    int brokenByGrowth = 0;
    for (int page = 0; page < r.pageCount(); ++page) {
        SCOPED_TRACE(page + 1);
        const std::vector<PreparedItem> &items = r.pages[size_t(page)].items;
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ(items.front().name, u("mH"));
        EXPECT_EQ(items.back().name, u("mF"));
        EXPECT_EQ(items.front().text, QString::number(page + 1));
        EXPECT_EQ(items.back().text, QString::number(page + 1));
        const double top = items.front().rect.top() + 20;
        const double bottom = items.back().rect.top();
        double lastBottom = top;
        for (size_t i = 1; i + 1 < items.size(); ++i) {
            const PreparedItem &it = items[i];
            ASSERT_TRUE(it.name == u("mRow") || it.name == u("mNo")) << it.name.toStdString();
            EXPECT_GE(it.rect.top(), top - 1e-6);
            EXPECT_LE(it.rect.bottom(), bottom + 1e-6);
            if (it.name == u("mNo")) { // the rows follow each other down the page
                EXPECT_GE(it.rect.top(), lastBottom - 1e-6) << it.text.toStdString();
                lastBottom = it.rect.bottom();
                numbers << it.text;
            }
        }
        if (page + 1 < r.pageCount() && lastBottom + 20 <= bottom - 0.01)
            ++brokenByGrowth;

    }
    QStringList expected;
    for (int line = 1; line <= 60; ++line)
        expected << QString::number(line);
    EXPECT_EQ(numbers, expected);
    EXPECT_GT(brokenByGrowth, 0);
}
