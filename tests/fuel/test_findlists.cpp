/*
 * Tests the city and region lookup dialogs opened from the questionnaire's third and fourth steps.
 * A parameterised suite pins how TFind_Gorod::PopulationClass maps a population in thousands to a
 * list item. The fixture adds rows to the city and region tables, opens the questionnaire, and
 * drives the search edits, buttons and grid by clicks and keys. Each test checks which row a
 * search makes current and what choosing or leaving writes back into F_3->Urban or F_4->Nadbavka.
 */
#include "tests/fuel/questionnairefixture.h"

#include "data/loadfile.h"
#include "platform/widgets/datagrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QToolButton>

namespace {

using fixtures::addRow;
using fixtures::QuestionnaireTest;
using fixtures::u;
using fuel::F_3;
using fuel::F_4;
using fuel::Find_Gorod;
using fuel::Find_Zima;

// --- population classes ----------------------------------------------------------------

struct PopulationCase {
    QVariant thousands;
    int item; // -1: the city size stays
};

class PopulationClass : public ::testing::TestWithParam<PopulationCase> {};

TEST_P(PopulationClass, RoundsHalfToEvenAndStopsAtFifteenMillion)
{
    EXPECT_EQ(fuel::TFind_Gorod::PopulationClass(GetParam().thousands), GetParam().item)
        << GetParam().thousands.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(FindGorod, PopulationClass,
                         ::testing::Values(PopulationCase{99.4, 1}, PopulationCase{99.5, 2}, PopulationCase{249.0, 2},
                                           PopulationCase{250.0, 3}, PopulationCase{999.5, 4}, PopulationCase{2999.0, 4},
                                           PopulationCase{3000.0, 5}, PopulationCase{15000.0, 5},
                                           PopulationCase{15000.6, -1}, PopulationCase{-1.0, -1},
                                           PopulationCase{0.5, 1}, PopulationCase{QVariant(), 1}));

// --- the lookups over the questionnaire --------------------------------------------------

class FindListTest : public QuestionnaireTest {
protected:
    void SetUp() override
    {
        QuestionnaireTest::SetUp();
        // An empty stored vector, so the questionnaire opens on its defaults.
        addWaybill(QString());
        open();
        // No city used here with a population maps to item 2, so a choice that writes nothing
        // shows as this index staying.
        F_3->Urban->setCurrentIndex(2);
    }

    void addCity(const char *city, const QVariant &thousands)
    {
        addRow(dm->clGorod, {{"Gorod", u(city)}, {"Oblast", u("Область")}, {"Naselenie", thousands}});
    }
    void addRegion(const char *region, const QVariant &surcharge)
    {
        // Only the region name and the surcharge vary; the months and duration are the same for
        // every row.
        addRow(dm->clZima, {{"Oblast", u(region)}, {"Months", u("01.XI...31.III")}, {"Dlitelnost", 5.0},
                            {"Koeff", surcharge}});
    }
    QString currentCity() const { return dm->clGorod.fieldByName(u("Gorod"))->asString(); }
};

TEST_F(FindListTest, TheFirstLettersInLowerCaseFindTheFirstCityInAlphabeticalOrder)
{
    addCity("Кировск", 27.0);
    addCity("Москва", 11514.3);
    addCity("Киров", 473.7);
    addCity("Кимры", 46.0);
    F_3->bsSkinButton2->click();
    ASSERT_TRUE(Find_Gorod->isVisible());
    EXPECT_EQ(Find_Gorod->windowModality(), Qt::ApplicationModal);
    const QList<platform::SortMarker> byName{platform::SortMarker{0, false}};
    EXPECT_EQ(Find_Gorod->grGorod->sortMarkers(), byName);

    // The prefix search ignores case: "кир" matches both Кировск and Киров, and the alphabetical
    // sort puts Киров first. Кимры is no prefix match.
    Find_Gorod->Find_G->setText(u("кир"));
    QTest::keyClick(Find_Gorod->Find_G, Qt::Key_Return);
    EXPECT_EQ(currentCity(), u("Киров"));

    // No match: the row stays.
    Find_Gorod->Find_G->setText(u("ярос"));
    Find_Gorod->btFind_G->click();
    EXPECT_EQ(currentCity(), u("Киров"));

    // Enter in the grid chooses.
    QTest::keyClick(Find_Gorod->grGorod, Qt::Key_Return);
    EXPECT_FALSE(Find_Gorod->isVisible());
    // Киров has 473.7 thousand, which is class 3.
    EXPECT_EQ(F_3->Urban->currentIndex(), 3);
}

TEST_F(FindListTest, ChoosingWritesThePopulationClassAndAlwaysCloses)
{
    addCity("Москва", 11514.3);
    addCity("Мегаполис", 15000.6);
    F_3->bsSkinButton2->click();
    Find_Gorod->Find_G->setText(u("моск"));
    Find_Gorod->btFind_G->click();
    Find_Gorod->btSave->click();
    EXPECT_FALSE(Find_Gorod->isVisible());
    // 11514.3 thousand lies in the 3000 to 15000 class, item 5.
    EXPECT_EQ(F_3->Urban->currentIndex(), 5);

    F_3->Urban->setCurrentIndex(2);
    F_3->bsSkinButton2->click();
    Find_Gorod->Find_G->setText(u("мег"));
    Find_Gorod->btFind_G->click();
    // 15000.6 gives -1, so the double click closes the dialog but leaves Urban at the 2 set just
    // before.
    Find_Gorod->grGorodDblClick();
    EXPECT_FALSE(Find_Gorod->isVisible());
    EXPECT_EQ(F_3->Urban->currentIndex(), 2);
}

TEST_F(FindListTest, ClosingOrAnEmptyListWritesNothing)
{
    F_3->bsSkinButton2->click();
    // Saving from an empty list closes the dialog and leaves Urban as it was.
    Find_Gorod->btSave->click();
    EXPECT_FALSE(Find_Gorod->isVisible());
    EXPECT_EQ(F_3->Urban->currentIndex(), 2);

    F_4->Nadbavka->setText(QStringLiteral("7"));
    F_4->Look_for_Zima->click();
    ASSERT_TRUE(Find_Zima->isVisible());
    // With the region table empty too, the surcharge typed before stays.
    Find_Zima->btSave->click();
    EXPECT_EQ(F_4->Nadbavka->text(), "7");

    addCity("Москва", 11514.3);
    F_3->bsSkinButton2->click();
    // btExit writes nothing even though a row is current.
    Find_Gorod->btExit->click();
    EXPECT_FALSE(Find_Gorod->isVisible());
    EXPECT_EQ(F_3->Urban->currentIndex(), 2);
}

TEST_F(FindListTest, ARegionGivesItsSurchargeAsTyped)
{
    addRegion("Тверская область", 15.0);
    addRegion("Без надбавки", QVariant());
    addRegion("Дробная надбавка", 7.5);
    // Each case clears the surcharge first, so the empty expectation shows that a null surcharge
    // writes an empty text rather than keeping an old one.
    const struct {
        const char *search;
        const char *surcharge;
    } cases[] = {{"твер", "15"}, {"без", ""}};
    for (const auto &c : cases) {
        F_4->Nadbavka->clear();
        F_4->Look_for_Zima->click();
        Find_Zima->Find_R->setText(u(c.search));
        QTest::keyClick(Find_Zima->Find_R, Qt::Key_Return);
        Find_Zima->grRegionDblClick();
        EXPECT_FALSE(Find_Zima->isVisible());
        EXPECT_EQ(F_4->Nadbavka->text(), u(c.surcharge)) << c.search;
    }
    // A value the two-digit edit cannot hold leaves the surcharge.
    F_4->Nadbavka->setText(QStringLiteral("4"));
    F_4->Look_for_Zima->click();
    Find_Zima->Find_R->setText(u("дроб"));
    Find_Zima->btFind_R->click();
    Find_Zima->btSave->click();
    EXPECT_EQ(F_4->Nadbavka->text(), "4");
}

// The lookup on the city list the program ships.
TEST_F(FindListTest, TheShippedCityList)
{
    QProcess make;
    // The external tool builds the base files into the fixture's temporary directory, and the
    // population table is then loaded from there. The record count pins the shipped list.
    make.start(QStringLiteral(MAKE_BASE_PATH), {QStringLiteral(SCHEMA_PATH), dir.filePath(QStringLiteral("Base"))});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);
    ASSERT_TRUE(data::LoadTableFile(&dm->clGorod, QStringLiteral("Base\\Naselenie.cds")));
    EXPECT_EQ(dm->clGorod.recordCount(), 1117);

    F_3->bsSkinButton2->click();
    Find_Gorod->Find_G->setText(u("самар"));
    Find_Gorod->btFind_G->click();
    EXPECT_EQ(currentCity(), u("Самара"));
    Find_Gorod->btSave->click();
    // Самара's population falls in item 4.
    EXPECT_EQ(F_3->Urban->currentIndex(), 4);
}

} // namespace
