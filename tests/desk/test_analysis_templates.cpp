#include "tests/desk/analysisfixture.h"
#include "tests/desk/pagedump.h"

#include "desk/carpage.h"
#include "desk/reportfunctions.h"

#include <QDir>
#include <QFileInfo>

using namespace analysistest;

// Every template shipped in Reports loads and prepares over the fixture's tables, in the
// report that prints it: the waybill page's for the blank and the correction explanation,
// the analysis window's for the others.
TEST_F(AnalysisTest, EveryShippedTemplateLoadsAndPrepares)
{
    TCarPage page(dm.get());
    desk::registerWaybillReportFunctions(&page.frxReport1);
    // The blank decides petrol or gas without asking.
    data::writeSetting(*AppIni, data::settings::AskPetrolOrGas, false);
    const QDir shipped(QStringLiteral(KELVORAN_REPORTS_DIR));
    const QStringList files = shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files);
    ASSERT_GE(files.size(), 11);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        platform::Report &report = name.startsWith(u("car_")) || name == u("analiz_Popravki.fr3")
            ? page.frxReport1 : analiz->frxReport2;
        ASSERT_TRUE(report.loadFromFile(shipped.filePath(name))) << report.errorText().toStdString();
        EXPECT_TRUE(report.prepareReport()) << errors.join(u("\n")).toStdString();
        EXPECT_GT(report.preparedReport().pageCount(), 0);
    }
}

// Each of the seven templates over the fixture, compared with its checked-in page dump.
// With KELVORAN_WRITE_DUMPS set the dumps are written instead.
TEST_F(AnalysisTest, PageDumpsOfTheSevenTemplates)
{
    for (QStringView handler : {u"repPutListClick", u"itmCar1Click", u"itmFuel1Click", u"itmDriver1Click",
                                u"itmClient1Click", u"itmTO1Click", u"itmTarif1Click"}) {
        const AnalysisReport &r = analysisReport(handler);
        const QString name = QFileInfo(QString::fromUtf16(r.templateFile).replace(u'\\', u'/')).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        run(handler);
        ASSERT_FALSE(previews.isEmpty()) << errors.join(u("\n")).toStdString();
        desktest::expectPageDump(previews.last().pages, name, program.path(QString()));
    }
}

// The rules the templates share: hours, tariffs, fuel against the norm, shading, and the
// side rows level with their waybill.
TEST_F(AnalysisTest, TemplateRulesHoursTariffsFuelShadingAndSideRows)
{
    run(u"itmTarif1Click"); // by driver: 60 (no driver), 55, 58, 56, 57, 59
    EXPECT_EQ(printed(u("mN_Car_List")), (QStringList{u("60"), u("55"), u("58"), u("56"), u("57"), u("59")}));
    // Ticked return time, lunch deducted, a night across one day, no lunch, two days.
    EXPECT_EQ(printed(u("mCount4as")), (QStringList{QString(), u("8:00"), u("10:00"), u("8:30"), u("2 сут. 2:30"), u("9:00")}));
    EXPECT_EQ(printed(u("mTarif_Summ_4as")), (QStringList{QString(), u("2400,00"), u("3000,00"), u("2550,00"), QString(), QString()}));
    EXPECT_EQ(printed(u("mTarif_km")), (QStringList{QString(), QString(), QString(), QString(), u("12,00"), QString()}));
    EXPECT_EQ(printed(u("mTarif_Summ_km")), (QStringList{QString(), QString(), QString(), QString(), u("2880,00"), QString()}));
    EXPECT_EQ(printed(u("ReportSummary1_mTarif_Summ")), QStringList{u("10830,00")});

    QList<int> colours;
    for (const platform::PreparedItem &it : previews.last().pages.pages[0].items)
        if (it.name == QLatin1String("mRegularColor"))
            colours << it.color;
    const int blue = platform::fromRgb(244, 244, 255);
    const int pink = platform::fromRgb(255, 128, 128);
    EXPECT_EQ(colours, (QList<int>{pink, platform::clNone, blue, platform::clNone, blue, pink})); // 59 has no car

    // Petrol 20 issued, 10 at departure, 12 at return over 50.5 km at 9.5 l/100 km.
    run(u"itmCar1Click");
    const QStringList numbers = printed(u("mN_Car_List"));
    const int row55 = numbers.indexOf(u("55"));
    EXPECT_EQ(printed(u("mRasx_norma")).value(row55), u("4,80"));
    EXPECT_EQ(printed(u("mRasx_fakt")).value(row55), u("18,00"));
    EXPECT_EQ(printed(u("mPereRasx")).value(row55), u("13,20"));
    EXPECT_EQ(printed(u("mEkonom")).value(row55), QString());
    // Waybill 56 ran on gas: 30 issued, 5 at departure, 10 at return.
    const int row56 = numbers.indexOf(u("56"));
    EXPECT_EQ(printed(u("mMarka_Fuel")).value(row56), u("Пропан"));
    EXPECT_EQ(printed(u("mRasx_fakt")).value(row56), u("25,00"));

    // The long client name makes the row of waybill 55 taller; its side rows follow.
    run(u"repPutListClick");
    const QList<platform::PreparedText> nums = previews.last().pages.textsOf(u("mN_Car_List"));
    const QList<platform::PreparedText> petrol = previews.last().pages.textsOf(u("MainBenzinMarka_Fuel"));
    const QList<platform::PreparedText> gas = previews.last().pages.textsOf(u("MainGaz_Marka_Fuel"));
    ASSERT_EQ(nums.size(), 6);
    ASSERT_GE(petrol.size(), 2);
    EXPECT_GT(nums[0].rect.height(), 30);
    EXPECT_DOUBLE_EQ(petrol[0].rect.top(), nums[0].rect.top());
    EXPECT_DOUBLE_EQ(petrol[0].rect.height(), nums[0].rect.height());
    EXPECT_DOUBLE_EQ(petrol[1].rect.height(), nums[1].rect.height());
    ASSERT_EQ(gas.size(), 1);
    EXPECT_DOUBLE_EQ(gas[0].rect.top(), nums[1].rect.top());
}
