/*
 * Checks that Report reads a template file into objects found by name, and that every failed load
 * gives a reason naming what went wrong. The first test loads a sample file and reads back page
 * size and margin, band kinds and their bindings, a memo's rectangle, alignment, display format,
 * font, frame and text, the script text, and the order allObjects returns. The second test reuses
 * one Report for a missing path and for a table of broken or refused XML snippets. Each must fail,
 * and errorText must hold a key word.
 */
#include "tests/platform/report/reporttestutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using namespace reporttest;

TEST(ReportTemplate, ReadsObjectsWithTheirAttributes)
{
    Report report;
    // ASSERT rather than EXPECT, so the test stops before reading objects from a failed load;
    // errorText is streamed so the loader's reason shows in the failure output.
    ASSERT_TRUE(report.loadFromFile(dataPath(QStringLiteral("waybills.fr3")))) << report.errorText().toStdString();

    // findObject returns the common base; qobject_cast gives null when the named object is not a
    // page, and the ASSERT below stops before its fields are read.
    auto *page = qobject_cast<ReportPage *>(report.findObject(QStringLiteral("Page1")));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->paperWidth, 148);
    EXPECT_EQ(page->paperHeight, 210);
    EXPECT_EQ(page->leftMargin, 5);

    auto *band = qobject_cast<ReportBand *>(report.findObject(QStringLiteral("MasterData1")));
    ASSERT_TRUE(band);
    EXPECT_EQ(band->bandType(), BandType::MasterData);
    EXPECT_EQ(band->dataSetName, QStringLiteral("f3"));
    EXPECT_EQ(band->onBeforePrint(), QStringLiteral("MasterData1OnBeforePrint"));
    EXPECT_EQ(qobject_cast<ReportBand *>(report.findObject(QStringLiteral("GroupHeader1")))->condition,
              QStringLiteral("f3.\"Gos_N\""));

    MemoView *probeg = report.findMemo(QStringLiteral("Probeg"));
    ASSERT_TRUE(probeg);
    EXPECT_EQ(probeg->rect(), QRectF(136, 0, 60, 18));
    EXPECT_EQ(probeg->hAlign(), HAlign::Right);
    EXPECT_EQ(probeg->displayFormat().kind, DisplayFormat::Numeric);
    EXPECT_EQ(probeg->displayFormat().formatStr, QStringLiteral("%2.2f"));
    EXPECT_EQ(probeg->font().name, QStringLiteral("Arial"));
    EXPECT_EQ(probeg->font().height, -11);
    // The bracketed expression is kept exactly as written, inner quotes included, so the loader
    // stores memo text without evaluating or unescaping it.
    EXPECT_EQ(probeg->text(), QStringLiteral("[<f3.\"Spidometr_vozvrat\"> - <f3.\"Spidometr_viezd\">]"));

    MemoView *title = report.findMemo(QStringLiteral("mTitle"));
    EXPECT_EQ(title->font().style, fsBold);
    // Frame sides are a flag set; a box framed on every side holds all four bits together.
    EXPECT_EQ(report.findMemo(QStringLiteral("mNum"))->frame().sides, ftLeft | ftRight | ftTop | ftBottom);
    // The search includes a newline and two leading blanks, so the script must keep its line
    // breaks and indentation as read.
    EXPECT_TRUE(report.reportTemplate()->scriptText.contains(QStringLiteral("\n  mMonth.Text")));

    // Object order: page, then each band followed by its views, as in the file.
    QStringList names;
    for (ReportComponent *c : report.allObjects())
        names << c->name();
    // Only the first six names are pinned, showing page, band, its memo, next band; the total of
    // 26 is checked on its own.
    EXPECT_EQ(names.mid(0, 6), (QStringList{QStringLiteral("Page1"), QStringLiteral("ReportTitle1"),
                                            QStringLiteral("mTitle"), QStringLiteral("PageHeader1"),
                                            QStringLiteral("mPageNo"), QStringLiteral("GroupHeader1")}));
    EXPECT_EQ(names.size(), 26);
    // findMemo answers null for an object that exists but is not a text box.
    EXPECT_FALSE(report.findMemo(QStringLiteral("MasterData1"))); // a band is no text box
    EXPECT_FALSE(report.findObject(QStringLiteral("nothing")));
}

TEST(ReportTemplate, LoadErrorsSayWhatAndWhere)
{
    // A fresh temporary directory is empty, so the file path inside it is sure not to exist.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("car_A5.fr3"));
    Report report;
    EXPECT_FALSE(report.loadFromFile(missing));
    EXPECT_TRUE(report.errorText().contains(missing));
    // A failed load leaves the report without objects.
    EXPECT_TRUE(report.allObjects().isEmpty());

    struct Case {
        const char *xml;
        const char *reason;
    };
    // Each case pairs input with a word its error must contain: empty data names XML, a cut-off
    // document names the line, a wrong root names Report, and unsupported elements, attributes or
    // values name themselves.
    const Case cases[] = {
        {"", "XML"},
        {"<TfrxReport><TfrxReportPage", "строка"},
        {"<Report/>", "Report"},
        {"<TfrxReport ScriptLanguage=\"PascalScript\"/>", "PascalScript"},
        {"<TfrxReport><TfrxReportPage><TfrxCrossView Name=\"C\"/></TfrxReportPage></TfrxReport>", "TfrxCrossView"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData><TfrxChartView/></TfrxMasterData></TfrxReportPage></TfrxReport>", "TfrxChartView"},
        {"<TfrxReport><TfrxReportPage PaperWidth=\"abc\"/></TfrxReport>", "PaperWidth"},
        {"<TfrxReport><TfrxReportPage><TfrxGroupHeader Name=\"G\"/></TfrxReportPage></TfrxReport>", "G"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData><TfrxMemoView HAlign=\"haMiddle\"/></TfrxMasterData></TfrxReportPage></TfrxReport>", "haMiddle"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData><TfrxSubreport Name=\"S\" Page=\"Page9\"/></TfrxMasterData></TfrxReportPage></TfrxReport>", "Page9"},
        // Layout the engine does not follow is refused, not ignored.
        {"<TfrxReport><TfrxReportPage Columns=\"2\"/></TfrxReport>", "Columns"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData KeepTogether=\"True\"/></TfrxReportPage></TfrxReport>", "KeepTogether"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData AllowSplit=\"True\"/></TfrxReportPage></TfrxReport>", "AllowSplit"},
        {"<TfrxReport><TfrxReportPage><TfrxGroupHeader Condition=\"1\" ReprintOnNewPage=\"True\"/></TfrxReportPage></TfrxReport>", "ReprintOnNewPage"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData><TfrxMemoView StretchMode=\"smAutoHeight\"/></TfrxMasterData></TfrxReportPage></TfrxReport>", "smAutoHeight"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData><TfrxMemoView ShiftMode=\"smWhenOverlapped\"/></TfrxMasterData></TfrxReportPage></TfrxReport>", "smWhenOverlapped"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData><TfrxMemoView AutoWidth=\"True\"/></TfrxMasterData></TfrxReportPage></TfrxReport>", "AutoWidth"},
        {"<TfrxReport><TfrxReportPage><TfrxMasterData><TfrxMemoView Rotation=\"90\"/></TfrxMasterData></TfrxReportPage></TfrxReport>", "Rotation"},
    };
    // The same Report serves every case, so each failed load must set its own error text for its
    // reason to be found.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_FALSE(report.loadFromData(QByteArray(c.xml)));
        EXPECT_TRUE(report.errorText().contains(QString::fromUtf8(c.reason))) << report.errorText().toStdString();
    }
}
