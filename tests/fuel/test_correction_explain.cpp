/*
 * Tests TPrintPoprRich, which parses a correction vector and lays out its explanation in a
 * RichDocument. The layout has one paragraph per code that changes the norm, an 80-dash separator,
 * a line with the total change and, when idle hours are present, a closing sentence about them.
 * Each paragraph is compared as (text, text style) runs, and every paragraph must have paragraph
 * style 0. The line writers are tested on their own, as is a conversion failure that stops before
 * the document is formatted.
 */
#include "tests/fuel/catalogue_texts.h"

#include "fuel/printpoprrich.h"

#include "platform/richtext/richdocument.h"
#include "platform/system/errors.h"

#include <gtest/gtest.h>

using fuel::TPrintPoprRich;
using platform::RichDocument;
using namespace expected;

namespace {

using Runs = QList<std::pair<QString, int>>;

const QString kSep80(80, QLatin1Char('-'));

// Flattens the document into runs per paragraph and checks on the way that every paragraph uses
// paragraph style 0.
QList<Runs> paragraphs(const RichDocument &view)
{
    QList<Runs> out;
    for (const RichDocument::Paragraph &p : view.paragraphs()) {
        EXPECT_EQ(p.paraStyle, 0);
        Runs runs;
        for (const RichDocument::Run &r : p.runs)
            runs << std::make_pair(r.text, r.textStyle);
        out << runs;
    }
    return out;
}

// The waybill date is fixed at 2024-06-15. With the default arguments there is no manufacture date
// and zero mileage, which give no age line. The document must be formatted once ExplainToRichView
// returns.
QList<Runs> explain(const QString &vector, const QDate &made = QDate(), double mileage = 0)
{
    TPrintPoprRich p;
    p.ParseVector(vector);
    p.setManufactureDate(made);
    p.setWaybillDate(QDate(2024, 6, 15));
    p.setMileage(mileage);
    RichDocument view(platform::waybillStyles());
    p.ExplainToRichView(view);
    EXPECT_TRUE(view.isFormatted());
    return paragraphs(view);
}

// Expected head of a percent line: the trimmed catalogue text up to and including its first '%',
// minus the last cut characters, which the layout moves into the styled figure run. A text ending
// "до 15%" with cut 3 gives "- ...до ".
QString trimmedHead(const QString &text, int cut)
{
    const QString t = text.trimmed();
    return "- " + t.left(t.indexOf('%') + 1 - cut);
}

// Place, road and winter codes alone, even for a dated high-mileage car, produce only the
// separator and the "unchanged" line.
TEST(CorrectionExplainTest, NothingChanged)
{
    const QList<Runs> expected = {{{kSep80, 0}}, {{"РАСХОД ТОПЛИВА НЕ ИЗМЕНИЛСЯ", 3}}};
    EXPECT_EQ(explain(""), expected);
    EXPECT_EQ(explain("Э=1;Д=1;З0=1;", QDate(2022, 1, 1), 500000), expected);
}

// М2 item 3 at 15 % plus the З1 surcharge of 10 % give the 25 % total. The З4 hours, 2 × 10 = 20
// %, are not in that total; they are repeated in style 9 in the closing line.
TEST(CorrectionExplainTest, CityCarInWinter)
{
    const QString z4 = kZ4 + "2 час. простоя = 20 %";
    const QList<Runs> expected = {
        {{trimmedHead(kM2_3, 3), 0}, {" 15%.", 2}},
        {{trimmedHead(kZ1 + "10%", 3), 0}, {"  10%", 2}},
        {{"- " + z4.trimmed().chopped(5), 0}, {"  20 % от базовой нормы.", 1}},
        {{kSep80, 0}},
        {{"РАСХОД ТОПЛИВА УВЕЛИЧИЛСЯ НА: ", 0}, {" 25%", 2}},
        {{" + (", 0}, {"20%", 9}, {" от базовой нормы расхода топлива на прогрев двигателя).", 0}},
    };
    const QList<Runs> p = explain("А5=1;Э=1;Д=1;М2=3;З0=1;З1=10;З4=2;", QDate(2022, 6, 15));
    EXPECT_EQ(p, expected);
    // No character of a paragraph is lost.
    EXPECT_TRUE(p.at(0).at(0).first.endsWith("до "));
    EXPECT_TRUE(p.at(1).at(0).first.endsWith("до  "));
}

// М5 writes its figure without a sign in style 3. The total line then says "lowered" and shows "
// -15%" in style 6. М3=1 adds no line.
TEST(CorrectionExplainTest, PlainTerrainLowersTheNorm)
{
    const QList<Runs> expected = {
        {{trimmedHead(kM5, 3), 0}, {"  15%.", 3}},
        {{kSep80, 0}},
        {{"РАСХОД ТОПЛИВА СНИЗИЛСЯ НА: ", 0}, {" -15%", 6}},
    };
    const QList<Runs> p = explain("Э=3;Д=1;М3=1;М5=1;");
    EXPECT_EQ(p, expected);
    EXPECT_TRUE(p.at(0).at(0).first.endsWith("снижаться до "));
}

// Hours alone give no total-change line, only the hours line, the separator and the closing
// sentence. 1,5 hours become 15 %.
TEST(CorrectionExplainTest, OnlyLoadingHours)
{
    const QList<Runs> p = explain("З2=1,5;");
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p.at(0).at(1), std::make_pair(QString("  15 % от базовой нормы."), 1));
    EXPECT_EQ(p.at(1), (Runs{{kSep80, 0}}));
    EXPECT_EQ(p.at(2), (Runs{{" + (", 0},
                             {"15%", 9},
                             {" от базовой нормы расхода топлива на работу двигателя во время погрузки / разгрузки).", 0}}));
}

// The hours add up as А3=1 → 10, З4=2 → 20 and З2=3 → 30, which gives the 60 % of the closing
// line. With all three kinds, the purposes are joined by commas and a final "и на".
TEST(CorrectionExplainTest, AllThreeKindsOfHoursMakeOneSentence)
{
    const QList<Runs> p = explain("А2=1;А3=1;З0=1;З4=2;З2=3;");
    ASSERT_EQ(p.size(), 5);
    EXPECT_TRUE(p.at(0).at(0).first.startsWith("- При использовании кондиционера"));
    EXPECT_TRUE(p.at(1).at(0).first.startsWith("- В зимнее/холодное время"));
    EXPECT_TRUE(p.at(2).at(0).first.startsWith("- При простоях под погрузкой"));
    EXPECT_EQ(p.at(4).at(1), std::make_pair(QString("60%"), 9));
    EXPECT_EQ(p.at(4).at(2).first,
              " от базовой нормы расхода топлива на прогрев двигателя, работу кондиционера во время стоянки и на "
              "работу двигателя во время погрузки / разгрузки).");
}

// With two kinds of hours present, the wording and order of the purposes in the closing line
// depend on which pair it is.
TEST(CorrectionExplainTest, ClosingTextByCountingHours)
{
    struct Case {
        QString vector;
        QString closing;
    };
    const Case cases[] = {
        {"А2=1;А3=2;", " от базовой нормы расхода топлива на работу кондиционера во время стоянки)."},
        {"З0=1;З4=2;А2=1;А3=1;", " от базовой нормы расхода топлива на прогрев двигателя и работу кондиционера во время стоянки)."},
        {"А2=1;А3=2;З2=1;", " от базовой нормы расхода топлива на работу двигателя во время погрузки / разгрузки и работу кондиционера во время стоянки)."},
        {"З0=1;З4=2;З2=1;", " от базовой нормы расхода топлива на прогрев двигателя и на работу двигателя во время погрузки / разгрузки)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vector.toStdString());
        EXPECT_EQ(explain(c.vector).last().last().first, c.closing);
    }
}

// The age line comes first, then the other percent lines in code order. The total is 5 + 10 + 7 =
// 22 %.
TEST(CorrectionExplainTest, AgeLineAndEveryPercentLineInOrder)
{
    // Six years and 120000 km: А5 5 %; plus a run-in and moving air conditioning.
    const QList<Runs> p = explain("Э=1;Д=1;А1=1;А4=1;", QDate(2018, 6, 1), 120000);
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p.at(0), (Runs{{trimmedHead(kA5_1, 3), 0}, {"  5%.", 2}}));
    EXPECT_EQ(p.at(1), (Runs{{trimmedHead(kA1, 3), 0}, {" 10%.", 2}}));
    EXPECT_EQ(p.at(2), (Runs{{trimmedHead(kA4, 3), 0}, {"  7%.", 2}}));
    EXPECT_EQ(p.at(4), (Runs{{"РАСХОД ТОПЛИВА УВЕЛИЧИЛСЯ НА: ", 0}, {" 22%", 2}}));
}

// Empty text adds no paragraph. A percent line splits after the text before its figure. An hours
// line splits after "= ", and its run gains " от базовой нормы." in style 1.
TEST(CorrectionExplainTest, LineWriters)
{
    TPrintPoprRich p;
    RichDocument view(platform::waybillStyles());
    p.AddPercentLine("", view);
    p.AddHoursLine("", view);
    p.AddReductionLine("", view);
    EXPECT_TRUE(view.isEmpty());

    p.AddPercentLine("может увеличиться до 40%", view);
    p.AddHoursLine("за 1 час => 0,25 час. простоя = 2,5 %", view);
    p.AddReductionLine("без процента", view);
    const QList<Runs> expected = {
        {{"- может увеличиться до ", 0}, {"  40%", 2}},
        {{"- за 1 час => 0,25 час. простоя = ", 0}, {" 2,5 % от базовой нормы.", 1}},
        {{"- ", 0}, {" цента", 3}},
    };
    EXPECT_EQ(paragraphs(view), expected);
}

// The exception leaves ExplainToRichView after the А1 paragraph was already written. The document
// keeps that paragraph but is not formatted, so after a throw the layout cannot be taken as
// complete.
TEST(CorrectionExplainTest, HoursThatAreNotANumberStopBeforeTheLayout)
{
    TPrintPoprRich p;
    p.ParseVector("А1=1;З2=abc;");
    RichDocument view(platform::waybillStyles());
    EXPECT_THROW(p.ExplainToRichView(view), platform::ConversionError);
    EXPECT_EQ(view.paragraphCount(), 1); // the А1 line stays
    EXPECT_FALSE(view.isFormatted());
}

} // namespace
