/*
 * Tests how TProverka_Gaz decides between gas (1) and petrol (0) for a trip from the fuel issued
 * and left at departure. The fixture points the program folder at a temporary directory, so the
 * settings file is created, read and removed there. ScriptedUi records each message request and
 * answers it with the presses queued on it. The tests check when the question is asked, its texts
 * and buttons, and what ticking its check box stores. They also check that the plain confirmation
 * without skin objects ignores the stored answer and leaves it untouched.
 */
#include "fuel/proverkagaz.h"
#include "fuel/reportfunctions.h"

#include "platform/skin/skinmessage.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/inifile.h"
#include "platform/system/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fuel::TProverka_Gaz;
using platform::MessageButton;
using platform::testing::ScriptedUi;

namespace {

const QString kSection = "Режим работы";
const QString kAsk = "Выдать запрос Бензин/Газ";
const QString kGas = "Газ по умолчанию";

struct GasFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::SkinMessage box;
    platform::SkinData skin;

    void SetUp() override
    {
        platform::setProgramFolder(dir.path());
        platform::setProgramFileName("Kelvoran");
    }
    // The folder is cleared so that nothing afterwards resolves settings into the temporary
    // directory, which is removed with dir.
    void TearDown() override { platform::setProgramFolder(QString()); }

    platform::IniFile ini() const { return platform::IniFile(platform::settingsFilePath()); }
    bool settingsExist() const { return QFile::exists(platform::settingsFilePath()); }

    // The argument order differs from the setter order: gas issued, gas left, petrol left, petrol
    // issued. Without skin, the decision gets no message box, skin data or application, and it
    // then asks through the plain confirmation.
    int decide(double gazIssued, double gazLeft, double benzinLeft, double benzinIssued, bool withSkin = true)
    {
        TProverka_Gaz d;
        d.setGazIssued(gazIssued);
        d.setGazAtDeparture(gazLeft);
        d.setBenzinAtDeparture(benzinLeft);
        d.setBenzinIssued(benzinIssued);
        if (withSkin) {
            d.setSkinMessage(&box);
            d.setSkinData(&skin);
            d.setApplication(qApp);
        }
        return d.DecideUseGaz();
    }
};

TEST_F(GasFixture, GasWithoutAQuestion)
{
    ScriptedUi ui; // no box expected
    // Gas issued plus gas left is 0.5, above zero, so gas is used unasked.
    EXPECT_EQ(decide(0, 0.5, 10, 0), 1);
    EXPECT_EQ(decide(0, 0, 0, 0), 1);       // neither fuel
    EXPECT_EQ(decide(0, 0, -3, 2), 1);      // petrol sum not above 0
    EXPECT_EQ(ui.count(), 0);
    EXPECT_FALSE(settingsExist());
}

TEST_F(GasFixture, QuestionTextCaptionButtonsAndCheckBox)
{
    ScriptedUi ui;
    ui.press(MessageButton::Yes);
    // The gas sum is 0 and the petrol sum is 12.5, so the question is asked; Yes chooses petrol,
    // 0.
    EXPECT_EQ(decide(0, 0, 10, 2.5), 0);
    ASSERT_EQ(ui.count(), 1);
    const platform::UiRequest &r = ui.last();
    EXPECT_EQ(r.source, platform::MessageSource::Skinned);
    EXPECT_EQ(r.caption, "ВНИМАНИЕ!");
    EXPECT_EQ(r.text, "Остаток газа в баллонах <= 0 л., остаток бензина = 12,5 л.\r\n"
                      "вычислить расход топлива не для газа, а для бензина?");
    EXPECT_EQ(r.buttons, QList<MessageButton>({MessageButton::Yes, MessageButton::No}));
    EXPECT_EQ(r.buttonTexts, QStringList({"&Да", "&Нет"}));
    EXPECT_TRUE(r.checkBoxShown);
    EXPECT_EQ(r.checkBoxText, "Не показывать в будущем это сообщение.");
    EXPECT_FALSE(box.showCheckBox()); // switched back off
    EXPECT_FALSE(settingsExist());    // nothing written without the tick
}

TEST_F(GasFixture, GasSumOfZeroStillAsks)
{
    ScriptedUi ui;
    ui.press(MessageButton::No);
    // The gas sum -2 + 2 = 0 counts as no gas, so the question comes; No keeps gas.
    EXPECT_EQ(decide(-2, 2, 10, 0), 1);
    EXPECT_EQ(ui.count(), 1);
}

struct TickCase {
    MessageButton answer;
    int result;
    std::optional<bool> gasByDefault; // nullopt: the key is not written
};

TEST_F(GasFixture, TickingTheBoxRemembersTheAnswer)
{
    const TickCase cases[] = {
        {MessageButton::Yes, 0, false},
        {MessageButton::No, 1, true},
        {MessageButton::None, 1, std::nullopt},
    };
    for (const TickCase &c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Each case starts with no settings file, so keys stored by one answer cannot carry into
        // the next.
        QFile::remove(platform::settingsFilePath());
        {
            ScriptedUi ui;
            // The second argument ticks the check box before answering; None closes the box
            // without pressing a button.
            ui.press(c.answer, true);
            EXPECT_EQ(decide(0, 0, 10, 0), c.result);
        }
        // Any ticked answer turns the question off. Only Yes or No also stores which fuel is the
        // default.
        EXPECT_EQ(ini().readString(kSection, kAsk, "absent"), "0");
        if (c.gasByDefault)
            EXPECT_EQ(ini().readString(kSection, kGas, "absent"), *c.gasByDefault ? "1" : "0");
        else
            EXPECT_FALSE(ini().valueExists(kSection, kGas));

        // The next trip of this kind is decided without a question.
        ScriptedUi quiet;
        EXPECT_EQ(decide(0, 0, 10, 0), c.result);
        EXPECT_EQ(quiet.count(), 0);
    }
}

TEST_F(GasFixture, StoredDefaultWithoutAQuestion)
{
    // With the question off, the stored default alone decides: false gives petrol and true gives
    // gas.
    ini().writeBool(kSection, kAsk, false);
    ini().writeBool(kSection, kGas, false);
    ScriptedUi ui;
    EXPECT_EQ(decide(0, 0, 10, 0), 0);
    ini().writeBool(kSection, kGas, true);
    EXPECT_EQ(decide(0, 0, 10, 0), 1);
    EXPECT_EQ(ui.count(), 0);
}

TEST_F(GasFixture, WithoutSkinObjectsThePlainConfirmationAsksAndSettingsAreIgnored)
{
    ini().writeBool(kSection, kAsk, false);
    ini().writeBool(kSection, kGas, true);
    ScriptedUi ui;
    // Two presses are queued, the first ticked. The plain confirmation shows no check box, so the
    // tick stores nothing.
    ui.press(MessageButton::Yes, true).press(MessageButton::No);
    EXPECT_EQ(decide(0, 0, 10, 0, false), 0);
    EXPECT_EQ(decide(0, 0, 10, 0, false), 1);
    ASSERT_EQ(ui.count(), 2);
    EXPECT_EQ(ui.last().source, platform::MessageSource::PlainConfirm);
    EXPECT_FALSE(ui.last().checkBoxShown);
    EXPECT_EQ(ui.last().buttons, QList<MessageButton>({MessageButton::Yes, MessageButton::No}));
    EXPECT_TRUE(ini().readBool(kSection, kGas, false)); // untouched
}

TEST_F(GasFixture, IsUseGaz)
{
    const fuel::SkinObjects objects{&box, &skin, qApp};
    ScriptedUi ui;
    // Is_Use_Gaz takes the four quantities in decide()'s order, then the car's gas flag. Without
    // the flag it gives false here with no question; with the flag, 20 issued gives gas unasked.
    EXPECT_FALSE(fuel::Is_Use_Gaz(20, 0, 10, 0, false, objects)); // not a gas car
    EXPECT_TRUE(fuel::Is_Use_Gaz(20, 0, 10, 0, true, objects));
    EXPECT_EQ(ui.count(), 0);
    ui.press(MessageButton::Yes);
    EXPECT_FALSE(fuel::Is_Use_Gaz(0, 0, 10, 0, true, objects));
    EXPECT_EQ(ui.last().source, platform::MessageSource::Skinned);
}

} // namespace
