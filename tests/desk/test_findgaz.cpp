// The gas-kind dialog on the current car: what it shows and what its close writes.
#include "tests/support/waybilldesk.h"

#include "desk/findgaz.h"
#include "platform/skin/testing/scriptedui.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace fixtures;
using platform::MessageButton;
using platform::MessageSource;
using platform::testing::ModalDriverScope;
using platform::testing::ScriptedUi;

namespace {

class FindGazTest : public WaybillDesk {
protected:
    void SetUp() override
    {
        WaybillDesk::SetUp();
        gaz = std::make_unique<TFind_Gaz>(dm.get());
    }
    void TearDown() override
    {
        gaz.reset();
        WaybillDesk::TearDown();
    }

    // The car with its gas fields as the dialog finds them.
    void gasCar(double norm, const char *kind, QVariant coefficient, double gasNorm = 0)
    {
        addCar({.number = "А123ВС", .norm = norm, .gas = true, .gasKind = kind, .gasNorm = gasNorm});
        dm->clCars.edit();
        dm->clCars.fieldByName(QStringLiteral("koeff_gaz"))->setValue(coefficient);
        dm->clCars.post();
    }
    QVariant car(const char *field) const { return value(dm->clCars, field); }

    // Opens the dialog; `work` acts while it is open, then the exit button closes it.
    void open(const std::function<void()> &work = [] {})
    {
        ModalDriverScope driver([&](QDialog &d) {
            EXPECT_EQ(&d, gaz.get());
            work();
            gaz->btExit->click();
        });
        gaz->ShowModal();
        EXPECT_FALSE(gaz->isVisible());
    }

    std::unique_ptr<TFind_Gaz> gaz;
};

TEST_F(FindGazTest, ANewGasCarGetsLiquefiedNaturalGasAndItsNorm)
{
    gasCar(10, "", QVariant());
    open([&] {
        EXPECT_TRUE(gaz->chCPG->isChecked());
        EXPECT_FALSE(gaz->chGCN->isChecked());
        EXPECT_EQ(gaz->btKoeff->text(), "1,1");
    });
    EXPECT_DOUBLE_EQ(car("Norma_rasx_Gaz").toDouble(), 11);
    EXPECT_EQ(car("Marka_Gaz"), "СПГ");
    EXPECT_DOUBLE_EQ(car("koeff_gaz").toDouble(), 1.1);
    EXPECT_EQ(dm->clCars.state(), platform::DatasetState::Browse);
}

TEST_F(FindGazTest, StoredKindAndCoefficientShowAndAKindClickedTakesItsDefault)
{
    gasCar(8, "СНГ", 1.25);
    open([&] {
        EXPECT_TRUE(gaz->chGCN->isChecked());
        EXPECT_EQ(gaz->btKoeff->text(), "1,25");
        gaz->chCPG->click();
        EXPECT_EQ(gaz->btKoeff->text(), "1,1");
        gaz->chGCN->click();
        EXPECT_EQ(gaz->btKoeff->text(), "1,32");
    });
    EXPECT_EQ(car("Marka_Gaz"), "СНГ");
    EXPECT_DOUBLE_EQ(car("koeff_gaz").toDouble(), 1.32);
    EXPECT_DOUBLE_EQ(car("Norma_rasx_Gaz").toDouble(), 1.32 * 8);
}

TEST_F(FindGazTest, WithoutAPetrolNormTheGasNormStays)
{
    gasCar(0, "СПГ", QVariant(), 7);
    open([&] { gaz->btKoeff->setText(QStringLiteral("1,05")); });
    EXPECT_DOUBLE_EQ(car("Norma_rasx_Gaz").toDouble(), 7);
    EXPECT_EQ(car("Marka_Gaz"), "СПГ");
    EXPECT_DOUBLE_EQ(car("koeff_gaz").toDouble(), 1.05);
}

// A coefficient that is not a number: the error, the dialog open and the car in edit
// state; corrected, the next close completes.
TEST_F(FindGazTest, ABadNumberKeepsTheDialogOpenUntilItIsCorrected)
{
    gasCar(10, "СНГ", QVariant());
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    open([&] {
        gaz->btKoeff->setText(QStringLiteral("1.2"));
        gaz->btExit->click();
        ASSERT_EQ(ui.count(), 1);
        EXPECT_EQ(ui.last().source, MessageSource::AppError);
        EXPECT_TRUE(ui.last().text.contains(QStringLiteral("1.2")));
        EXPECT_TRUE(gaz->isVisible());
        EXPECT_EQ(dm->clCars.state(), platform::DatasetState::Edit);
        gaz->btKoeff->setText(QStringLiteral("1,2"));
    });
    EXPECT_DOUBLE_EQ(car("Norma_rasx_Gaz").toDouble(), 12);
    EXPECT_EQ(car("Marka_Gaz"), "СНГ");
    EXPECT_EQ(dm->clCars.state(), platform::DatasetState::Browse);
}

// The defaults follow the locale's decimal separator and so read back under it.
TEST_F(FindGazTest, DefaultsReadBackUnderAPointLocale)
{
    gasCar(10, "", QVariant());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    open([&] { EXPECT_EQ(gaz->btKoeff->text(), "1.1"); });
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_DOUBLE_EQ(car("koeff_gaz").toDouble(), 1.1);
    EXPECT_DOUBLE_EQ(car("Norma_rasx_Gaz").toDouble(), 11);
}

} // namespace
