#include "tests/desk/analysisfixture.h"
#include "tests/desk/pagedump.h"

#include "desk/carpage.h"
#include "desk/reportfunctions.h"
#include "platform/report/reportexport.h"
#include "tests/support/xlsxreader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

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

namespace {

// A sheet's value or a printed text as one key: numbers by their value.
QString numberKey(double v)
{
    return u("#") + QString::number(v, 'g', 15);
}

// Exports the pages, reads the workbook back and expects the texts the pages print and
// the values of the sheet to be the same, one cell for each printed text.
xlsxtest::Sheet expectSheetHoldsPrintedTexts(const platform::PreparedReport &report)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("report.xlsx"));
    QString error;
    EXPECT_TRUE(platform::exportToXlsx(report, path, &error)) << error.toStdString();
    const xlsxtest::Sheet sheet = xlsxtest::readFirstSheet(path);
    EXPECT_TRUE(sheet.ok) << sheet.error.toStdString();
    QMap<QString, int> missing;
    for (const platform::PreparedPage &page : report.pages)
        for (const platform::PreparedItem &it : page.items)
            if (it.kind == platform::PreparedItem::Kind::Text && !it.text.isEmpty())
                ++missing[it.value ? numberKey(*it.value) : it.text];
    QStringList extra;
    for (const xlsxtest::Cell &c : sheet.valued()) {
        const QString key = c.number ? numberKey(*c.number) : c.text;
        if (missing.value(key) > 0)
            --missing[key];
        else
            extra << key;
    }
    QStringList lost;
    for (auto i = missing.cbegin(); i != missing.cend(); ++i)
        if (i.value() > 0)
            lost << QString::number(i.value()) + u(" × ") + i.key();
    EXPECT_TRUE(lost.isEmpty()) << "printed but not in the sheet:\n" << lost.join(u("\n")).toStdString();
    EXPECT_TRUE(extra.isEmpty()) << "in the sheet but not printed:\n" << extra.join(u("\n")).toStdString();
    return sheet;
}

} // namespace

// The analysis reports exported to a workbook: every text their pages print reaches the
// sheet whole, in a cell of its own. Their waybill rows lie on a box as wide as the row
// that shades odd rows light blue and rows without a driver or car pink; in the car
// report each row keeps that shading as its cells' fill. 56 waybills fill more than one
// page, and a client name as long as the table holds wraps in the narrower columns.
TEST_F(AnalysisTest, SpreadsheetExportHoldsEveryPrintedTextShadedRowsIncluded)
{
    if (xlsxtest::kSanitized)
        GTEST_SKIP() << "libxlsxwriter and QuaZip cannot share a sanitized process";
    const QString longName = u("ООО «Очень длинное название транспортной компании»"); // 50 characters
    addRow(dm->clFirma, {{"kod_zakaz", 3}, {"Name_firma", longName}});
    for (int n = 61; n <= 110; ++n) {
        const double km0 = 1000 + n * 10;
        const QDate date = QDate(2008, 4, 1).addDays(n % 28);
        addRow(dm->clPutevki, {{"Poradk_N", n - 54}, {"N_Car_List", n}, {"Date_Car_List", date},
                               {"Gos_N", u(n % 2 ? "А111АА" : "В222ВВ")},
                               {"Voditel", n % 7 == 0 ? QString() : u("Иванов Иван Иванович")}, {"kod_zakaz", n % 3 + 1},
                               {"Time_Viezda", u("08:00")}, {"Time_Vozvrat", u("17:00")}, {"Period", 0},
                               {"Date_Car_Vozvr", date}, {"Spidometr_viezd", km0}, {"Spidometr_vozvrat", km0 + n % 13 + 20}});
    }
    // Dates and times of day are dates of the sheet in the Russian form, and no date stays a
    // text (hours worked, "63:00", do).
    const QRegularExpression printedDate(u("^\\d\\d\\.\\d\\d\\.\\d{4}$"));
    const std::pair<QStringView, QStringList> handlers[] = {
        {u"repPutListClick", {u("dd.mm.yyyy"), u("hh:mm")}}, {u"itmFuel1Click", {u("dd.mm.yyyy")}},
        {u"itmDriver1Click", {u("dd.mm.yyyy"), u("hh:mm")}}, {u"itmClient1Click", {u("dd.mm.yyyy"), u("hh:mm")}},
        {u"itmTO1Click", {u("dd.mm.yyyy")}},                  {u"itmTarif1Click", {u("dd.mm.yyyy")}},
    };
    for (const auto &[handler, dateFormats] : handlers) {
        SCOPED_TRACE(handler.toString().toStdString());
        run(handler);
        ASSERT_FALSE(previews.isEmpty()) << errors.join(u("\n")).toStdString();
        const xlsxtest::Sheet sheet = expectSheetHoldsPrintedTexts(previews.last().pages);
        QSet<QString> formats;
        for (const xlsxtest::Cell &c : sheet.valued()) {
            if (c.number)
                formats << c.numberFormat;
            else
                EXPECT_FALSE(printedDate.match(c.text).hasMatch()) << c.text.toStdString();
        }
        for (const QString &f : dateFormats)
            EXPECT_TRUE(formats.contains(f)) << f.toStdString();
    }

    run(u"itmCar1Click");
    ASSERT_FALSE(previews.isEmpty()) << errors.join(u("\n")).toStdString();
    const platform::PreparedReport &report = previews.last().pages;
    ASSERT_GE(report.pageCount(), 2);
    const xlsxtest::Sheet sheet = expectSheetHoldsPrintedTexts(report);

    // Each waybill's row: its number under "№ п/л", the row's shading on all its cells.
    QHash<int, QString> shadeOf; // waybill number -> "RRGGBB" of its row, empty when unshaded
    int shaded = 0, pink = 0;
    for (const platform::PreparedPage &page : report.pages)
        for (const platform::PreparedItem &band : page.items)
            if (band.name == QLatin1String("mRegularColor"))
                for (const platform::PreparedItem &it : page.items)
                    if (it.name == QLatin1String("mN_Car_List") && qAbs(it.rect.top() - band.rect.top()) < 0.01) {
                        const QColor c = platform::toQColor(band.color);
                        shadeOf[it.text.toInt()] = c.isValid() ? c.name().mid(1).toUpper() : QString();
                        shaded += c.isValid();
                        pink += c == QColor(255, 128, 128);
                    }
    ASSERT_EQ(shadeOf.size(), 56);
    EXPECT_GE(shaded, 20);
    EXPECT_EQ(pink, 9); // 59 without a car; 60, 63, 70, ... 105 without a driver
    int numberColumn = -1;
    for (const xlsxtest::Cell &c : sheet.cells)
        if (c.text == u("№ п/л"))
            numberColumn = c.column;
    int rows = 0;
    for (const xlsxtest::Cell &first : sheet.cells) {
        if (first.column != numberColumn || !first.number)
            continue;
        const int n = int(*first.number);
        ASSERT_TRUE(shadeOf.contains(n)) << n;
        ++rows;
        QStringList row;
        for (const xlsxtest::Cell &c : sheet.cells)
            if (c.row == first.row) {
                EXPECT_EQ(c.fill, shadeOf[n]) << "waybill " << n << ", column " << c.column;
                row << c.text;
            }
        if (n > 60 && n % 3 == 2) {
            EXPECT_TRUE(row.contains(longName)) << n;
        }
    }
    EXPECT_EQ(rows, 56);
}
