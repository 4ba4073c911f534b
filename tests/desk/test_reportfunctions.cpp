/*
 * Tests the waybill and analysis report functions of the desk. The registration tests compare each
 * registered function's name, parameter count, declaration text, category and description, in
 * registration order. The dispatch tests load templates built by the shared template helpers,
 * prepare them against a one-row waybill dataset and read back the printed texts. Direct calls to
 * the dispatchers pin exact upper-case name matching, the place of each argument and the
 * conversion errors. Other groups cover the bodies of MyMonth_propis, MyDaysBetween and RoundTo,
 * the print precision read from the settings file, and the fatal path when a report template is
 * missing, with ScriptedUi answering and counting every message box.
 */
#include "desk/reportfunctions.h"
#include "tests/desk/reporttemplates.h"

#include "data/dm.h"
#include "data/loadreport.h"
#include "fuel/reportfunctions.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reportdatasets.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"
#include "platform/system/terminate.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace desktest;
using platform::MessageButton;
using platform::MessageSource;
using platform::Report;
using platform::testing::ScriptedUi;

// Gathers the text of every prepared object with this exact name, in the order the prepared report
// gives them. A memo printed in several bands gives several entries, and one that never printed
// gives an empty list.
QStringList printed(const Report &report, const QString &name)
{
    QStringList out;
    for (const platform::PreparedText &t : report.preparedReport().textsOf(name))
        out << t.text;
    return out;
}

// --- registration -------------------------------------------------------------

struct Registration {
    // Expected values for one registered function. The declaration text is compared character for
    // character, so the padding inside it is part of what is tested.
    const char *name;
    int parameters;
    QString declaration;
    QString category;
    QString description;
};

// Shared by both norm functions, so a change here changes both expected registrations.
const QString kNormCategory = QStringLiteral("Нормативный расход топлива");
// Declares twelve parameters. One parameter name is split across two literals, which must stay
// joined exactly as written for the text comparison to hold.
const QString kBenzin = QStringLiteral(
    "Function Report_NormRasx_Benzin(mySpidometr_Viezd: Real   ; mySpidometr_Vozvrat : Real   ;myPopravka       : "
    "Boolean; myKoeff             : Real   ;myVector         : String ; myNorma_Benzin      : Real   ;myNorma_Gaz  "
    "    : Real   ; myFlag_Gaz          : Boolean;date_izgot_Avto  : TDate  ; myDate_Car_List     : TDate  ;myFuel"
    "_Vidano    : Real   ; myOstatok_Fuel_viezd: Real      ) : Real;");
// Differs from kBenzin only in the function name and the spaces that pad it.
const QString kGaz = QStringLiteral(
    "Function Report_NormRasx_Gaz   (mySpidometr_Viezd: Real   ; mySpidometr_Vozvrat : Real   ;myPopravka       : "
    "Boolean; myKoeff             : Real   ;myVector         : String ; myNorma_Benzin      : Real   ;myNorma_Gaz  "
    "    : Real   ; myFlag_Gaz          : Boolean;date_izgot_Avto  : TDate  ; myDate_Car_List     : TDate  ;myFuel"
    "_Vidano    : Real   ; myOstatok_Fuel_viezd: Real      ) : Real;");
// The waybill spelling of the declaration; the analysis report registers its own spelling, built
// in the second registration test.
const Registration kMonth1{"MyMonth_propis", 2,
                           "Function MyMonth_propis(day_ok: Boolean; Present: TDateTime       ): String ;",
                           "Даты прописью", "Функция MyMonth_propis возвращает месяц прописью"};
const Registration kDays1{"MyDaysBetween", 2,
                          "Function MyDaysBetween(const ANow, AThen: TDateTime               ): Integer;",
                          "Число дней", "Функция MyDaysBetween возвращает число дней между указанными датами"};
const Registration kRound1{"RoundTo", 2,
                           "Function RoundTo(const AValue: Double; const ADigit: Integer      ): Double ;",
                           "Округление", "Функция RoundTo производит округление значения с заданной точностью"};
// Five parameters: the gas rest and issue, the petrol rest and issue, and the gas flag.
const Registration kGas{
    "Is_Use_Gaz", 5,
    "Function Is_Use_Gaz( Fuel_ost_Gaz       : Real    ;  Fuel_Vidano_Gaz    : Real    ;  Fuel_ost_Benzin    : Real  "
    "  ;  Fuel_Vidano_Benzin : Real    ;  Flag_Gaz           : Boolean ) : Boolean;",
    "Что использовать газ или бензин ?",
    "Функция Is_Use_Gas определяет что использовать газ, или бензин, исходя из остатков топлива в баке"};
const Registration kBenzinReg{
    "Report_NormRasx_Benzin", 12, kBenzin, kNormCategory,
    "Функция Report_NormRasx_Benzin вычисляет нормативный расход топлива с учетом поправочных коэффициентов"};
const Registration kGazReg{
    "Report_NormRasx_Gaz", 12, kGaz, kNormCategory,
    "Функция Report_NormRasx_Gaz вычисляет нормативный расход топлива с учетом поправочных коэффициентов"};
// The lower-case keyword, the run of exactly thirty spaces and the trailing space are all part of
// the expected declaration text.
const Registration kNotes{
    "Translate_Progrev_Kondits", 3,
    "function Translate_Progrev_Kondits(myPopravka    : Boolean;" + QString(30, QLatin1Char(' '))
        + ";myPoprav_kf   : Real; myVector : String   ) : String; ",
    "Пояснение о затратах топлива на прогрев и работу кондиционера",
    "Функция Translate_Progrev_Kondits выводит в путевой лист пояснение о затратах топлива на прогрев и работу "
    "кондиционера"};

// The size is asserted first, so the loop never indexes past the end of functions. The comparison
// is positional, so registration order is tested too, and SCOPED_TRACE tags each failure with the
// function's name.
void expectRegistered(const QList<platform::UserFunction> &functions, const QList<Registration> &expected)
{
    ASSERT_EQ(functions.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Registration &e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(functions[i].declaration.name, QString::fromLatin1(e.name));
        EXPECT_EQ(functions[i].declaration.parameters.size(), e.parameters);
        EXPECT_EQ(functions[i].declarationText, e.declaration);
        EXPECT_EQ(functions[i].category, e.category);
        EXPECT_EQ(functions[i].description, e.description);
    }
}

// Registering twice must still leave exactly seven functions, because the waybill registers before
// every print.
TEST(ReportFunctionRegistration, WaybillReportKnowsSevenInOrder)
{
    Report report;
    desk::registerWaybillReportFunctions(&report);
    desk::registerWaybillReportFunctions(&report); // before every print: harmless
    expectRegistered(report.functions(), {kMonth1, kDays1, kRound1, kGas, kBenzinReg, kGazReg, kNotes});
}

// The analysis report registers five functions, without Is_Use_Gaz and Translate_Progrev_Kondits,
// and with its own spelling of three declarations.
TEST(ReportFunctionRegistration, AnalysisReportKnowsFiveAndKeepsThemAcrossTemplates)
{
    const Registration month2{"MyMonth_propis", 2,
                              "Function MyMonth_propis(day_ok: Boolean; Present: TDateTime ): String", kMonth1.category,
                              kMonth1.description};
    const Registration days2{"MyDaysBetween", 2,
                             "Function MyDaysBetween (const ANow, AThen: TDateTime        ): Integer;",
                             kDays1.category, kDays1.description};
    const Registration round2{"RoundTo", 2, "Function RoundTo(const AValue: Double; const ADigit: Integer): Double ;",
                              kRound1.category, kRound1.description};
    Report report;
    desk::registerAnalysisReportFunctions(&report);
    // The template is loaded after registration, so this also checks that loadFromData keeps the
    // registered functions.
    ASSERT_TRUE(report.loadFromData(templateXml(memo("m", "x"))));
    expectRegistered(report.functions(), {month2, days2, round2, kBenzinReg, kGazReg});
}

// --- dispatch -----------------------------------------------------------------

// A waybill row as the report datasets give it to the template.
struct WaybillData {
    // Added to the report datasets under the alias f3, which is the name the templates use in
    // <f3."...">.
    platform::Dataset f3{QStringLiteral("clPutevki")};
    platform::ReportDatasets datasets;

    // Builds one row: waybill date 5 March 2008, return date 10 March 2008, manufacture date 1
    // January 2002, and a coefficient vector in Calc_kf.
    WaybillData()
    {
        f3.setFieldDefs({{QStringLiteral("Date_Car_List"), platform::FieldType::Date},
                         {QStringLiteral("Date_Car_Vozvr"), platform::FieldType::Date},
                         {QStringLiteral("date_izgot"), platform::FieldType::Date},
                         {QStringLiteral("Calc_kf"), platform::FieldType::String, 200}});
        f3.open();
        // append starts the row and post commits it; the field values are set in between.
        f3.append();
        f3.fieldByName(QStringLiteral("Date_Car_List"))->setValue(QDate(2008, 3, 5));
        f3.fieldByName(QStringLiteral("Date_Car_Vozvr"))->setValue(QDate(2008, 3, 10));
        f3.fieldByName(QStringLiteral("date_izgot"))->setValue(QDate(2002, 1, 1));
        f3.fieldByName(QStringLiteral("Calc_kf"))->setValue(QStringLiteral("Э=1;Д=1;"));
        f3.post();
        datasets.add(QStringLiteral("f3"), &f3);
    }
};

// Each test gets the waybill functions and frxReport1UserFunction as the report's user-function
// handler.
struct WaybillReport : ::testing::Test {
    TempProgramFolder folder;
    WaybillData data;
    // Declared after data, so the report, which holds a pointer to data.datasets, is destroyed
    // before the datasets are.
    Report report;

    void SetUp() override
    {
        report.setDatasets(&data.datasets);
        desk::registerWaybillReportFunctions(&report);
        report.setOnUserFunction(desk::frxReport1UserFunction);
    }

    // A failed load is reported with the engine's error text but does not stop the test; the
    // result returned is that of prepareReport.
    bool prepare(const QString &views)
    {
        EXPECT_TRUE(report.loadFromData(templateXml(views))) << report.errorText().toStdString();
        return report.prepareReport();
    }
};

TEST_F(WaybillReport, TemplateCallsReachTheFunctionsWithTheirArgumentsInOrder)
{
    // The fixture row gives 10 − 5 = 5 days. RoundTo(1.236, -2) keeps two decimals and prints with
    // a decimal comma.
    ASSERT_TRUE(prepare(memo("mDate", R"([MyMonth_propis(true, <f3."Date_Car_List">)])")
                        + memo("mDays", R"([MyDaysBetween(<f3."Date_Car_List">, <f3."Date_Car_Vozvr">)])")
                        + memo("mRound", "[RoundTo(1.236, -2)]")
                        + memo("mRoundText", R"([RoundTo("1,236", "-1,6")])")
                        + memo("mNotes", R"([Translate_Progrev_Kondits(true, -10, "А2=1;А3=2;З2=1;")])")));
    EXPECT_EQ(printed(report, "mDate"), QStringList{"5 марта  2008 года"});
    EXPECT_EQ(printed(report, "mDays"), QStringList{"5"});
    EXPECT_EQ(printed(report, "mRound"), QStringList{"1,24"});
    EXPECT_EQ(printed(report, "mRoundText"), QStringList{"1,24"}); // texts converted, -1.6 taken as -2
    // A negative coefficient gives the "уменьшена" wording with the value in brackets. The entries
    // А3=2 and З2=1 give the sentences of two hours and one hour, while А2=1 adds no sentence.
    EXPECT_EQ(printed(report, "mNotes"),
              QStringList{"Норма расх. топл. уменьшена на (-10 %) Работа кондиционера на стоянке = 2 час. "
                          "Простой с работающим двигателем во время погрузки / разгрузки = 1 час. "});
}

TEST_F(WaybillReport, FuelFunctionsAnswerFromTheTemplateScript)
{
    // 200 km at 10 l/100 km; the vector's age term counts only with the manufacture date
    // of the row (more than five years before the waybill), not with the zero date.
    const QString dates = R"(<f3."date_izgot">, <f3."Date_Car_List">)";
    // The title band's script sets mKind. With 20 of gas left, Is_Use_Gaz answers true without
    // asking, so mKind prints "газ".
    const QString script = QStringLiteral(
        "function ReportTitle1OnBeforePrint(Sender) {\n"
        "  mKind.Text = IIF(Is_Use_Gaz(20, 0, 10, 0, true), \"газ\", \"бензин\");\n"
        "}\n");
    // mBenzin: 1200 − 1000 = 200 km at norm 9 gives 18, and the expected 20,7 is 18 raised by the
    // coefficient 15. mGaz: 200 km at gas norm 7 gives 14. mNoGaz has the gas flag false, so it
    // gives 0.
    const QString views = memo("mBenzin", "[Report_NormRasx_Benzin(1000, 1200, false, 15, \"\", 9, 7, false, " + dates
                                              + ", 10, 35)]")
        + memo("mAged", "[Report_NormRasx_Benzin(200000, 200200, true, 0, <f3.\"Calc_kf\">, 10, 0, false, " + dates
                            + ", 10, 35)]")
        + memo("mZeroDate", "[Report_NormRasx_Benzin(200000, 200200, true, 0, <f3.\"Calc_kf\">, 10, 0, false, 0, "
                                "<f3.\"Date_Car_List\">, 10, 35)]")
        + memo("mGaz", "[Report_NormRasx_Gaz(1000, 1200, false, 0, \"\", 9, 7, true, " + dates + ", 10, 35)]")
        + memo("mNoGaz", "[Report_NormRasx_Gaz(1000, 1200, false, 0, \"\", 9, 7, false, " + dates + ", 10, 35)]")
        + memo("mKind", "")
        + memo("mNote", "[Translate_Progrev_Kondits(false, 15, \"А3=2;\")]");
    QByteArray xml = templateXml(views, script);
    // The band is given its OnBeforePrint handler by replacing raw bytes. If the helper spelled
    // the band tag differently, nothing would be replaced and the expectation on mKind would fail.
    xml.replace("<TfrxReportTitle Name=\"ReportTitle1\"",
                "<TfrxReportTitle Name=\"ReportTitle1\" OnBeforePrint=\"ReportTitle1OnBeforePrint\"");
    ASSERT_TRUE(report.loadFromData(xml)) << report.errorText().toStdString();
    ASSERT_TRUE(report.prepareReport());
    EXPECT_EQ(printed(report, "mBenzin"), QStringList{"20,7"});
    EXPECT_EQ(printed(report, "mAged"), QStringList{"21"});
    // With the zero date in the manufacture place there is no age term, so the result stays at 200
    // km × 10 / 100 = 20. With the 2002 manufacture date, mAged gets 21.
    EXPECT_EQ(printed(report, "mZeroDate"), QStringList{"20"});
    EXPECT_EQ(printed(report, "mGaz"), QStringList{"14"});
    EXPECT_EQ(printed(report, "mNoGaz"), QStringList{"0"});
    EXPECT_EQ(printed(report, "mKind"), QStringList{"газ"});
    // A positive coefficient with the flag false gives the "увеличена" wording without brackets.
    EXPECT_EQ(printed(report, "mNote"), QStringList{"Норма расх. топл. увеличена на 15 % "});
}

TEST_F(WaybillReport, GasQuestionUsesTheDataModulesSkinnedBox)
{
    // dm is alive during preparation, so the gas question comes from the data module's skinned
    // box, as the last expectations check.
    data::TDM dm;
    ScriptedUi ui;
    // Two answers are queued because only the two memos with no gas left and the flag true ask.
    // The first answer, Yes, picks petrol and the second, No, picks gas.
    ui.press(MessageButton::Yes).press(MessageButton::No);
    ASSERT_TRUE(prepare(memo("mPetrol", R"([IIF(Is_Use_Gaz(0, 0, 10, 5, true), "газ", "бензин")])")
                        + memo("mGas", R"([IIF(Is_Use_Gaz(0, 0, 10, 5, true), "газ", "бензин")])")
                        + memo("mNoFlag", R"([IIF(Is_Use_Gaz(20, 0, 10, 5, false), "газ", "бензин")])")));
    EXPECT_EQ(printed(report, "mPetrol"), QStringList{"бензин"}); // Yes: compute for petrol
    EXPECT_EQ(printed(report, "mGas"), QStringList{"газ"});
    EXPECT_EQ(printed(report, "mNoFlag"), QStringList{"бензин"});
    // mNoFlag has the flag false and asks nothing, hence two requests. The petrol rest quoted in
    // the box is 10 + 5 = 15 l.
    ASSERT_EQ(ui.count(), 2);
    EXPECT_EQ(ui.last().source, MessageSource::Skinned);
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("остаток бензина = 15 л.")));
}

TEST_F(WaybillReport, ConversionErrorInsideAFunctionIsTheEnginesScriptError)
{
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    // The text cannot become the Double parameter. The failure reaches the user as the engine's
    // error box quoting the bad value, preparation fails and nothing is left prepared.
    EXPECT_FALSE(prepare(memo("m", R"([RoundTo("двенадцать", 0)])")));
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().source, MessageSource::ReportEngine);
    EXPECT_EQ(ui.last().caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(ui.last().text.contains(QStringLiteral("'двенадцать'"))) << ui.last().text.toStdString();
    EXPECT_TRUE(report.preparedReport().isEmpty());
}

TEST(ReportFunctionDispatch, AnalysisReportDoesNotKnowTheWaybillOnlyFunctions)
{
    Report report;
    desk::registerAnalysisReportFunctions(&report);
    report.setOnUserFunction(desk::frxReport2UserFunction);
    // Each call gets its own ScriptedUi, so the count of one box is checked per unknown function.
    for (const char *call : {"[Is_Use_Gaz(0, 0, 10, 5, true)]", "[Translate_Progrev_Kondits(false, 15, \"\")]"}) {
        SCOPED_TRACE(call);
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        ASSERT_TRUE(report.loadFromData(templateXml(memo("m", QString::fromUtf8(call)))));
        EXPECT_FALSE(report.prepareReport());
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().source, MessageSource::ReportEngine);
    }
    ASSERT_TRUE(report.loadFromData(templateXml(memo("m", "[RoundTo(35, 1)]"))));
    EXPECT_TRUE(report.prepareReport());
    // 35 rounded to tens is a tie, and it goes to the even 40.
    EXPECT_EQ(printed(report, "m"), QStringList{"40"});
}

TEST(ReportFunctionDispatch, NamesAreMatchedExactlyInUpperCase)
{
    const QVariantList roundArgs{2.5, 0.0};
    // 2.5 rounded to whole numbers is a tie, which goes to the even 2. Only the exact upper-case
    // name matches; the mixed-case name and unknown names give an invalid QVariant.
    EXPECT_EQ(desk::frxReport1UserFunction("ROUNDTO", roundArgs), QVariant(2.0));
    EXPECT_EQ(desk::frxReport2UserFunction("ROUNDTO", roundArgs), QVariant(2.0));
    EXPECT_FALSE(desk::frxReport1UserFunction("RoundTo", roundArgs).isValid());
    EXPECT_FALSE(desk::frxReport1UserFunction("NO_SUCH_FUNCTION", roundArgs).isValid());

    const QVariantList notes{true, 15.0, QStringLiteral("А3=2;")};
    EXPECT_TRUE(desk::frxReport1UserFunction("TRANSLATE_PROGREV_KONDITS", notes).isValid());
    // The analysis dispatcher does not know the two waybill-only functions, so it returns an
    // invalid QVariant for both.
    EXPECT_FALSE(desk::frxReport2UserFunction("TRANSLATE_PROGREV_KONDITS", notes).isValid());
    EXPECT_FALSE(desk::frxReport2UserFunction("IS_USE_GAZ", {20.0, 0.0, 10.0, 0.0, true}).isValid());

    const double march5 = 39512, march10 = 39517;
    EXPECT_EQ(desk::frxReport1UserFunction("MYDAYSBETWEEN", {march10, march5}), QVariant(5));
    // With day_ok false the day number is dropped, leaving the month and year.
    EXPECT_EQ(desk::frxReport1UserFunction("MYMONTH_PROPIS", {false, march5}), QVariant("марта  2008 года"));
}

TEST(ReportFunctionDispatch, NormFunctionsGetEveryArgumentInItsPlace)
{
    // Distinct values in every place; the dispatcher must give what a direct call gives.
    const QVariantList args{200000.0, 200230.0, true, 7.0, QStringLiteral("Э=1;Д=1;З2=1,5;"), 10.0, 8.0, true,
                            37257.0 /* 1 Jan 2002 */, 39512.0 /* 5 Mar 2008 */, 12.0, 30.0};
    const QDate made(2002, 1, 1), waybill(2008, 3, 5);
    const QString vector = QStringLiteral("Э=1;Д=1;З2=1,5;");
    // The dispatcher turns the day numbers 37257 and 39512 into the dates made and waybill; every
    // other argument goes to the place of the same index.
    EXPECT_EQ(desk::frxReport1UserFunction("REPORT_NORMRASX_BENZIN", args).toDouble(),
              fuel::Report_NormRasx_Benzin(200000, 200230, true, 7, vector, 10, 8, true, made, waybill, 12, 30));
    EXPECT_EQ(desk::frxReport2UserFunction("REPORT_NORMRASX_GAZ", args).toDouble(),
              fuel::Report_NormRasx_Gaz(200000, 200230, true, 7, vector, 10, 8, true, made, waybill, 12, 30));
    // The two norm functions give different results for these arguments, so a dispatcher that
    // swapped them would fail the expectations above.
    EXPECT_NE(fuel::Report_NormRasx_Benzin(200000, 200230, true, 7, vector, 10, 8, true, made, waybill, 12, 30),
              fuel::Report_NormRasx_Gaz(200000, 200230, true, 7, vector, 10, 8, true, made, waybill, 12, 30));

    // The two dates in their places: a car made on 1 January 1910 is ten years old on a
    // waybill of the zero date (+10 % over 150,000 km); the other way round it has no
    // manufacture date at all.
    const QVariantList aged{200000.0, 200200.0, true, 0.0, QStringLiteral("Э=1;Д=1;"), 10.0, 0.0, false,
                            3654.0 /* 1 Jan 1910 */, 0.0, 10.0, 35.0};
    // 200 km at 10 l/100 km gives 20, and the 10 % age term raises it to 22.
    EXPECT_DOUBLE_EQ(desk::frxReport1UserFunction("REPORT_NORMRASX_BENZIN", aged).toDouble(), 22);
}

TEST(ReportFunctionDispatch, ArgumentsThatCannotBeConvertedThrowTheConversionError)
{
    // "abc" is not a number, and 1e12 does not fit the Integer digit parameter.
    EXPECT_THROW(desk::frxReport1UserFunction("ROUNDTO", {QStringLiteral("abc"), 0.0}), platform::ConversionError);
    EXPECT_THROW(desk::frxReport1UserFunction("ROUNDTO", {1.0, 1e12}), platform::ConversionError);
    EXPECT_THROW(desk::frxReport1UserFunction("MYMONTH_PROPIS", {QStringLiteral("может быть"), 39512.0}),
                 platform::ConversionError);
    // The text is not a Boolean, and 1e300 is no representable date.
    EXPECT_THROW(desk::frxReport1UserFunction("MYMONTH_PROPIS", {true, 1e300}), platform::ConversionError);
}

// --- the three functions of the desk ------------------------------------------

TEST(ReportFunctionBodies, MyMonthPropis)
{
    struct Case {
        bool dayOk;
        QDate date;
        const char *expected;
    };
    // Each of the twelve months appears in the genitive, with two spaces before the year.
    const Case cases[] = {
        {true, QDate(2008, 3, 5), "5 марта  2008 года"},
        {false, QDate(2008, 3, 5), "марта  2008 года"},
        {true, QDate(1999, 12, 31), "31 декабря  1999 года"},
        {true, QDate(1899, 12, 30), "30 декабря  1899 года"}, // the zero date
        {true, QDate(2010, 1, 1), "1 января  2010 года"},
        {false, QDate(2010, 2, 28), "февраля  2010 года"},
        {false, QDate(2010, 4, 1), "апреля  2010 года"},
        {false, QDate(2010, 5, 1), "мая  2010 года"},
        {false, QDate(2010, 6, 1), "июня  2010 года"},
        {false, QDate(2010, 7, 1), "июля  2010 года"},
        {false, QDate(2010, 8, 1), "августа  2010 года"},
        {false, QDate(2010, 9, 1), "сентября  2010 года"},
        {false, QDate(2010, 10, 1), "октября  2010 года"},
        {false, QDate(2010, 11, 1), "ноября  2010 года"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desk::MyMonth_propis(c.dayOk, c.date), QString::fromUtf8(c.expected)) << c.expected;
    // The zero date as the engine passes it.
    EXPECT_EQ(desk::frxReport1UserFunction("MYMONTH_PROPIS", {true, 0.0}), QVariant("30 декабря  1899 года"));
}

TEST(ReportFunctionBodies, MyDaysBetween)
{
    struct Case {
        double now, then;
        int expected;
    };
    const double march5 = 39512, march6 = 39513, march10 = 39517;
    // The result is the absolute difference truncated to whole days, so argument order does not
    // matter. From 18:00 to 06:00 the next day is half a day, which gives 0.
    const Case cases[] = {
        {march10, march5, 5},
        {march5, march10, 5},
        {march5 + 0.75, march6 + 0.25, 0}, // 18:00 to 06:00 next day
        {march5, march5, 0},
        {march6 + 0.25, march5 + 0.25, 1},
        {march5 + 0.1, march10 + 0.1, 5}, // equal times of day never lose a day
        {32767 + 0.7, 32768 + 0.7, 1},    // across a binary exponent of the day numbers
    };
    for (const Case &c : cases)
        EXPECT_EQ(desk::MyDaysBetween(c.now, c.then), c.expected) << c.now << " " << c.then;
}

TEST(ReportFunctionBodies, RoundTo)
{
    struct Case {
        double value;
        int digit;
        double expected;
    };
    // Ties go to the even neighbour: 2.5 → 2, 3.5 → 4, 25 → 20, 2500 → 2000, 0.125 → 0.12. A
    // negative digit keeps decimals and a positive one rounds to powers of ten; 10^37 dwarfs 7, so
    // that case gives 0.
    const Case cases[] = {
        {2.5, 0, 2},      {3.5, 0, 4},        {25, 1, 20},      {35, 1, 40},     {1.236, -2, 1.24},
        {-2.5, 0, -2},    {1234.5, 3, 1000},  {1500, 3, 2000},  {2500, 3, 2000}, {0.125, -2, 0.12},
        {2550, 0, 2550},  {-1.236, -2, -1.24}, {7, 37, 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(desk::RoundTo(c.value, c.digit), c.expected) << c.value << " " << c.digit;
    // The digit argument: a fraction goes to the nearest whole number.
    EXPECT_DOUBLE_EQ(desk::frxReport1UserFunction("ROUNDTO", {1.236, -1.6}).toDouble(), 1.24);
    // −1.4 goes to −1, so one decimal is kept: 1.2.
    EXPECT_DOUBLE_EQ(desk::frxReport1UserFunction("ROUNDTO", {1.236, -1.4}).toDouble(), 1.2);
    // 0.6 goes to 1, and 35 to tens is a tie that goes to the even 40.
    EXPECT_DOUBLE_EQ(desk::frxReport1UserFunction("ROUNDTO", {35.0, 0.6}).toDouble(), 40);
}

// --- print precision ----------------------------------------------------------

struct PrintPrecision : ::testing::Test {
    TempProgramFolder folder;
    Report report;

    void SetUp() override { load(); }

    // Loads the template afresh.
    void load()
    {
        // Probeg is a text box and mNote a text box without the fragment. mProbeg2 and mprobegKm
        // are numeric boxes whose names differ in the case of the fragment. ProbegLine is a line
        // view, which formats() skips.
        const QString numeric2 = R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2f")";
        const QString views = memo("Probeg", "[1234.56]") // text kind
            + memo("mProbeg2", "[12.345]", numeric2)
            + memo("mprobegKm", "[12.345]", numeric2) // the fragment in another letter case
            + memo("mSum", "[12.345]", R"(DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%g")")
            + memo("mDate", "[Date]", R"(DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd.mm.yyyy")")
            + memo("mFlag", "[true]", R"(DisplayFormat.Kind="fkBoolean" DisplayFormat.FormatStr="Нет,Да")")
            + memo("mNote", "[12.345]")
            + R"(<TfrxLineView Name="ProbegLine" Left="0" Top="20" Width="100" Height="0"/>)";
        // A second page is added so the test can show that boxes on every page are reached.
        const QString page2 = QStringLiteral(R"(<TfrxReportPage Name="Page2"><TfrxReportTitle Name="Title2" Height="40">)")
            + memo("mTotal", "[99.5]", numeric2) + QStringLiteral("</TfrxReportTitle></TfrxReportPage>");
        ASSERT_TRUE(report.loadFromData(templateXml(views, QString(), page2))) << report.errorText().toStdString();
    }

    void setPrecision(const QString &value)
    {
        // The precision is written under the key "Точность" in the section "Печать" of the
        // settings file.
        platform::IniFile(platform::settingsFilePath()).writeString(QStringLiteral("Печать"), QStringLiteral("Точность"),
                                                                    value);
    }

    // The format of each text box by its exact name.
    QMap<QString, platform::DisplayFormat> formats() const
    {
        QMap<QString, platform::DisplayFormat> out;
        // Only memos are kept, so the cast is checked by the kind test before it.
        for (platform::ReportComponent *c : report.allObjects())
            if (c->kind() == platform::ReportComponent::Kind::Memo)
                out.insert(c->name(), static_cast<platform::MemoView *>(c)->displayFormat());
        return out;
    }
};

TEST_F(PrintPrecision, NumericBoxesTakeThePrecisionAndProbegBoxesWholeNumbers)
{
    struct Case {
        const char *stored; // nullptr: no settings file
        const char *numeric;
    };
    // The absent case must stay first: later cases write the settings file and nothing removes it.
    // Stored values 0 to 4 become the number of decimals.
    const Case cases[] = {
        {nullptr, "%2.2f"}, {"0", "%2.0f"}, {"1", "%2.1f"}, {"2", "%2.2f"}, {"3", "%2.3f"}, {"4", "%2.4f"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        if (c.stored)
            setPrecision(QString::fromLatin1(c.stored));
        // The template is reloaded for each case, so formats written by the previous
        // ApplyPrintPrecision do not carry over.
        load();
        desk::ApplyPrintPrecision(&report, QStringLiteral("Probeg"));
        const auto f = formats();
        const QString numeric = QString::fromLatin1(c.numeric);
        // Only the exactly named Probeg text box gets whole numbers. mProbeg2 gets them because
        // its name holds the fragment in the same case. mprobegKm, with a lower-case letter, gets
        // the ordinary precision, so the match is case-sensitive.
        EXPECT_EQ(f["Probeg"], (platform::DisplayFormat{platform::DisplayFormat::Text, "%2.0f"}));
        EXPECT_EQ(f["mProbeg2"].formatStr, "%2.0f");
        EXPECT_EQ(f["mprobegKm"].formatStr, numeric);
        EXPECT_EQ(f["mSum"].formatStr, numeric); // "%g" is overwritten
        EXPECT_EQ(f["mTotal"].formatStr, numeric); // every page
        EXPECT_EQ(f["mDate"], (platform::DisplayFormat{platform::DisplayFormat::DateTime, "dd.mm.yyyy"}));
        EXPECT_EQ(f["mFlag"], (platform::DisplayFormat{platform::DisplayFormat::Boolean, "Нет,Да"}));
        EXPECT_EQ(f["mNote"], (platform::DisplayFormat{platform::DisplayFormat::Text, ""}));
    }
}

TEST_F(PrintPrecision, PrintedNumbersFollowTheFormats)
{
    setPrecision("3");
    desk::ApplyPrintPrecision(&report, QStringLiteral("Probeg"));
    ASSERT_TRUE(report.prepareReport());
    // With precision 3, mSum prints three decimals, mProbeg2 prints a whole number, and mTotal on
    // the second page prints 99,500.
    EXPECT_EQ(printed(report, "mSum"), QStringList{"12,345"});
    EXPECT_EQ(printed(report, "mProbeg2"), QStringList{"12"});
    EXPECT_EQ(printed(report, "mTotal"), QStringList{"99,500"});
}

TEST_F(PrintPrecision, AValueOutsideZeroToFourReadFromTheFileGivesTheDefault)
{
    // Each value outside 0–4, or not a number, leaves the default of two decimals, while Probeg
    // boxes still get whole numbers.
    for (const char *stored : {"7", "-1", "5", "abc", ""}) {
        SCOPED_TRACE(stored);
        setPrecision(QString::fromLatin1(stored));
        load();
        desk::ApplyPrintPrecision(&report, QStringLiteral("Probeg"));
        const auto f = formats();
        EXPECT_EQ(f["mSum"].formatStr, "%2.2f");
        EXPECT_EQ(f["mprobegKm"].formatStr, "%2.2f");
        EXPECT_EQ(f["mProbeg2"].formatStr, "%2.0f");
    }
}

// --- template loading ---------------------------------------------------------

TEST(ReportTemplateLoading, MissingWaybillTemplateIsFatal)
{
    TempProgramFolder folder;
    Report report;
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    // The relative path is written with a backslash; the message shows the full path under the
    // program folder in native separators.
    EXPECT_FALSE(data::LoadReportFile(&report, QStringLiteral("Reports\\car_A4.fr3")));
    ASSERT_EQ(ui.count(), 1);
    const QString path = QDir::toNativeSeparators(folder.path(QStringLiteral("Reports/car_A4.fr3")));
    // The lines of the message are separated by \r.
    EXPECT_EQ(ui.last().text, QStringLiteral("Ошибка при загрузке файла отчета:\r") + path
                                  + QStringLiteral("\rВыполнение программы будет остановлено.\r"
                                                   "Возможно потребуется перезагрузка компьютера."));
    EXPECT_EQ(ui.last().source, MessageSource::Plain);
    EXPECT_EQ(ui.last().caption, QStringLiteral("Путевой лист ф.3"));
    EXPECT_TRUE(platform::terminationRequested());
    // The request is cleared so that the tests that follow start without a pending termination.
    platform::resetTerminationRequest();
}

} // namespace
