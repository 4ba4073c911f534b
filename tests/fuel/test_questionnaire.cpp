/*
 * Tests the four-step questionnaire F_1 to F_4, which turns a trip's conditions into the vector
 * stored in the waybill's Calc_kf field and its percentage in Poprav_kf. Through the fixture, each
 * test adds a waybill, opens the first step, clicks through with the forward and back buttons, and
 * reads the stored fields and which step or page is shown. The tests pin which step follows which
 * for each kind of place, and what each walk to the finish stores. They also cover how opening
 * loads a stored vector or resets to defaults, how hour texts are checked, the layout of step 4,
 * keyboard focus, accessible names and events, and the rich-view texts.
 */
#include "tests/fuel/questionnairefixture.h"

#include "tests/support/accessevents.h"
#include "tests/support/keys.h"

#include "fuel/printpopravka.h"
#include "platform/richtext/richview.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/widgets/accessibility.h"
#include "platform/widgets/wrapcheckbox.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

using fixtures::QuestionnaireTest;
using fixtures::u;
using fuel::F_1;
using fuel::F_2;
using fuel::F_3;
using fuel::F_4;
using platform::MessageButton;
using platform::testing::ScriptedUi;

// Shown on its window, whatever the window itself does.
bool shown(const QWidget *w)
{
    // isVisibleTo ignores whether the step window itself is shown, so a detail panel reads the
    // same whether or not its step is the one on screen.
    return w->isVisibleTo(w->window());
}

// --- walks to the finish ---------------------------------------------------------------

struct Walk {
    const char *name;
    QString stored;
    QDate made; // the car's manufacture date; none when null
    std::function<void()> answer;
    QString vector;
    // The correction percentage expected in Poprav_kf.
    int percent;
};

class QuestionnaireWalk : public QuestionnaireTest, public ::testing::WithParamInterface<Walk> {};

TEST_P(QuestionnaireWalk, TheFinishStoresTheVectorAndItsPercentage)
{
    const Walk &w = GetParam();
    // The vector and manufacture date are stored on a new waybill before the questionnaire reads
    // them.
    addWaybill(w.stored, w.made);
    open();
    if (w.answer)
        w.answer();
    // Answers are set on steps not shown yet; the walk forward then finishes with them.
    forwardToTheEnd();

    EXPECT_EQ(shownStep(), nullptr);
    // After the finish the page is shown once, and the waybill is posted rather than left in edit.
    EXPECT_EQ(pageShown, 1);
    EXPECT_EQ(stored("Calc_kf"), w.vector);
    EXPECT_EQ(dm->clPutevki.fieldByName(u("Poprav_kf"))->asFloat(), w.percent);
    EXPECT_EQ(dm->clPutevki.state(), platform::DatasetState::Browse);
}

// Two years before the waybill of 1 March 2008.
const QDate kYoungCar(2006, 2, 1);

// Urban item 3 adds М2=3 and 15 %. Winter adds З0=1, the 10 % surcharge as З1=10 and 2 warm-up
// hours as З4=2, raising 15 % to 25 %. The plain-terrain box outside towns gives -15 %. Checking
// and then unchecking parked air conditioning leaves its 3 hours out. The run-in replaces the
// transfer with А1=1 and 10 %. Loading hours keep the user's comma.
const Walk kWalks[] = {
    {"CityOfAMillionAndNothingElse", QString(), QDate(), [] { F_3->Urban->setCurrentIndex(3); }, u("Э=1;Д=1;М2=3;"), 15},
    {"TheSameForAYoungCar", QString(), kYoungCar, [] { F_3->Urban->setCurrentIndex(3); }, u("А5=1;Э=1;Д=1;М2=3;"), 15},
    {"WinterWithSurchargeAndWarmUp", QString(), kYoungCar,
     [] {
         F_3->Urban->setCurrentIndex(3);
         F_4->Zima->click();
         F_4->Nadbavka->setText(QStringLiteral("10"));
         F_4->progrev->setText(QStringLiteral("2"));
     },
     u("А5=1;Э=1;Д=1;М2=3;З0=1;З1=10;З4=2;"), 25},
    {"WinterWithoutSurcharge", QString(), QDate(), [] { F_4->Zima->click(); }, u("Э=1;Д=1;З0=1;"), 0},
    {"OutsideTownsOnPlainTerrain", QString(), QDate(),
     [] {
         F_1->za_gorodom->click();
         F_3->Visota_nad_morem->setCurrentIndex(1);
         F_4->Snizen->click();
     },
     u("Э=3;Д=1;М3=1;М5=1;"), -15},
    {"ParkedAirConUncheckedKeepsItsHoursOut", QString(), QDate(),
     [] {
         F_3->ch_Kondits_stoianka->click();
         F_3->Kondits_stoianka_time->setText(QStringLiteral("3"));
         F_3->ch_Kondits_stoianka->click();
     },
     u("Э=1;Д=1;"), 0},
    {"RunInClearsTheTransfer", QString(), QDate(),
     [] {
         F_3->Peregon_avto->setCurrentIndex(2);
         F_3->ch_Obkatka->click();
     },
     u("Э=1;Д=1;А1=1;"), 10},
    {"LoadingHoursInTheUsersFormat", QString(), QDate(), [] { F_4->Pogruzka_4asov->setText(u("1,5")); },
     u("Э=1;Д=1;З2=1,5;"), 0},
    {"AStoredVectorComesBackUnchanged", u("Э=3;Д=2;М4=1;Р7=1;Р9=3;З0=1;З1=15;З4=2;З2=1;"), QDate(), nullptr,
     u("Э=3;Д=2;М4=1;Р7=1;Р9=3;З0=1;З1=15;З4=2;З2=1;"), 135},
    // Values that must be whole numbers and are not read as 0; the rest still loads.
    {"BadStoredValuesReadAsZero", u("Э=x;Д=1;М2=3,5;А1=1;З0=1;З1=1,5;"), QDate(), nullptr, u("Э=1;Д=1;А1=1;З0=1;"), 10},
};

// In the last case, Э=x comes back as Э=1, and М2=3,5 and З1=1,5 are left out. А1 still gives its
// 10 %.
INSTANTIATE_TEST_SUITE_P(Questionnaire, QuestionnaireWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<Walk> &info) { return std::string(info.param.name); });

// --- opening ---------------------------------------------------------------------------

TEST_F(QuestionnaireTest, AnEmptyVectorOpensOnTheDefaults)
{
    // The stored vector is empty, so open() has to reset the answers set below instead of keeping
    // them.
    addWaybill(QString());
    // Answers of an earlier visit that was not finished.
    F_1->za_gorodom->setChecked(true);
    F_3->Urban->setCurrentIndex(4);
    F_4->Zima->setChecked(true);
    F_4->progrev->setText(QStringLiteral("3"));
    open();

    EXPECT_EQ(shownStep(), F_1);
    EXPECT_TRUE(F_1->v_gorode->isChecked());
    EXPECT_FALSE(F_1->za_gorodom->isChecked());
    EXPECT_TRUE(F_2->road1_3->isChecked());
    for (QComboBox *list : {F_3->Peregon_avto, F_3->Urban, F_3->Visota_nad_morem, F_4->combPerevoz, F_4->CombUch_ezda,
                            F_4->bad_usl1_3, F_4->bad_usl4_5, F_4->snar, F_4->zagruz})
        EXPECT_EQ(list->currentIndex(), 0) << list->objectName().toStdString();
    for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{
             F_3->Ch_Kondits_dvizen, F_3->ch_Kondits_stoianka, F_3->ch_Obkatka, F_3->povorot, F_4->SpetsRezim,
             F_4->Tex_stop, F_4->Snizen, F_4->Zima})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // Loading hours open on 0, while the other hour texts are empty.
    EXPECT_EQ(F_4->Pogruzka_4asov->text(), "0");
    EXPECT_EQ(F_3->Kondits_stoianka_time->text(), "");
    EXPECT_EQ(F_4->Nadbavka->text(), "");
    EXPECT_EQ(F_4->progrev->text(), "");
    // The details of the boxes follow them.
    EXPECT_FALSE(shown(F_3->Kondits_stoianka_time_Panel));
    // With run-in unchecked the transfer panel is shown; with parked air conditioning and winter
    // unchecked, their hours are hidden.
    EXPECT_TRUE(shown(F_3->Peregon_Panel));
    EXPECT_FALSE(shown(F_4->zima_progrev_Panel));

    // A city skips step 2: forward goes from step 1 straight to step 3, which shows the city size
    // and hides the turn panel.
    F_1->Hand_rigth->click();
    EXPECT_EQ(shownStep(), F_3);
    EXPECT_TRUE(shown(F_3->Urban_Panel));
    EXPECT_FALSE(shown(F_3->Povorot_Panel));
}

TEST_F(QuestionnaireTest, OutsideTownsOnRoadsIVtoVOpensOnStepTwoAndHidesWhatDoesNotApply)
{
    // Э=3 opens as outside towns and Д=2 as roads IV to V, both read back from the stored vector.
    addWaybill(u("Э=3;Д=2;"));
    open();
    EXPECT_TRUE(F_1->za_gorodom->isChecked());

    F_1->Hand_rigth->click();
    ASSERT_EQ(shownStep(), F_2);
    EXPECT_TRUE(F_2->road4_5->isChecked());
    F_2->Hand_rigth->click();
    ASSERT_EQ(shownStep(), F_3);
    EXPECT_FALSE(shown(F_3->Urban_Panel));
    EXPECT_FALSE(shown(F_3->Gora_Panel));
    EXPECT_TRUE(shown(F_3->Povorot_Panel));
    F_3->Hand_rigth->click();
    ASSERT_EQ(shownStep(), F_4);
    EXPECT_FALSE(shown(F_4->Snizen));
    EXPECT_FALSE(shown(F_4->BadUsl_13_Panel));
    EXPECT_TRUE(shown(F_4->BadUsl_45_Panel));
    EXPECT_TRUE(shown(F_4->Dorogi45_Panel));
    EXPECT_FALSE(shown(F_4->CombUch_ezda));
    EXPECT_TRUE(shown(F_4->Tex_stop));

    // Back: step 4 to step 3, step 3 to step 2 outside towns.
    F_4->Hand_left->click();
    EXPECT_EQ(shownStep(), F_3);
    F_3->Hand_left->click();
    EXPECT_EQ(shownStep(), F_2);
}

TEST_F(QuestionnaireTest, ASuburbGoesStraightToStepThreeWithTheExtremeConditionsOfRoadsItoIII)
{
    // Э=2 opens as a suburb, which also goes from step 1 straight to step 3.
    addWaybill(u("Э=2;"));
    open();
    EXPECT_TRUE(F_1->v_prigorode->isChecked());
    F_1->Hand_rigth->click();
    ASSERT_EQ(shownStep(), F_3);
    EXPECT_FALSE(shown(F_3->Urban_Panel));
    EXPECT_TRUE(shown(F_3->Gora_Panel));
    F_3->Hand_rigth->click();
    ASSERT_EQ(shownStep(), F_4);
    EXPECT_TRUE(shown(F_4->Bad_usl_Panel));
    EXPECT_TRUE(shown(F_4->BadUsl_13_Panel));
    EXPECT_FALSE(shown(F_4->BadUsl_45_Panel));
    EXPECT_FALSE(shown(F_4->Dorogi45_Panel));
    EXPECT_TRUE(shown(F_4->CombUch_ezda));
    EXPECT_FALSE(shown(F_4->Snizen));
    // The column of operating modes is stacked from its top edge.
    EXPECT_TRUE(F_4->optionsStacked());
    // These heights pin the stacked layout; outside towns stacks it too, but with lbUch_ezda 32
    // high.
    EXPECT_EQ(F_4->SpetsRezim->height(), 44);
    EXPECT_EQ(F_4->lbUch_ezda->height(), 27);

    // Back to step 3, back to step 1, which loads the stored answers again.
    F_4->Hand_left->click();
    F_3->Hand_left->click();
    // Back from step 3 skips step 2 for a suburb.
    EXPECT_EQ(shownStep(), F_1);
    EXPECT_TRUE(F_1->v_prigorode->isChecked());
}

TEST_F(QuestionnaireTest, ACityPutsTheColumnOfOperatingModesBackInPlace)
{
    addWaybill(u("Э=3;Д=1;"));
    open();
    F_1->Hand_rigth->click();
    // The column is stacked when step 1 goes forward, before step 4 is shown.
    EXPECT_TRUE(F_4->optionsStacked());
    EXPECT_EQ(F_4->lbUch_ezda->height(), 32);

    // Back from step 2 to step 1 and then a city: going forward again unstacks the column and puts
    // each control back in its place.
    F_2->Hand_left->click();
    F_1->v_gorode->click();
    F_1->Hand_rigth->click();
    EXPECT_EQ(shownStep(), F_3);
    EXPECT_FALSE(F_4->optionsStacked());
    // The fixed places of the unstacked column, in pixels within step 4.
    const QList<std::pair<QWidget *, QRect>> places{
        {F_4->lbPerevoz, QRect(0, 14, 296, 16)},  {F_4->lbUch_ezda, QRect(0, 56, 296, 27)},
        {F_4->SpetsRezim, QRect(0, 106, 296, 24)}, {F_4->Tex_stop, QRect(0, 144, 296, 24)},
        {F_4->Snizen, QRect(0, 183, 296, 51)},
    };
    for (const auto &[control, place] : places)
        EXPECT_EQ(control->geometry(), place) << control->objectName().toStdString();
    EXPECT_EQ(F_4->combPerevoz->y(), 33);
    EXPECT_EQ(F_4->CombUch_ezda->y(), 82);
}

TEST_F(QuestionnaireTest, ChoosingTheCityAfterOutsideTownsOnRoadsIVtoVChecksRoadsItoIIIAndSkipsStepTwo)
{
    addWaybill(u("Э=3;Д=2;"));
    open();
    F_1->v_gorode->click();
    EXPECT_TRUE(F_2->road1_3->isChecked());
    F_1->Hand_rigth->click();
    EXPECT_EQ(shownStep(), F_3);
}

TEST_F(QuestionnaireTest, StepOneShownAgainReplacesTheAnswersChangedInThisVisit)
{
    addWaybill(u("Э=3;Д=1;"));
    open();
    F_1->Hand_rigth->click();
    // Changing the road on step 2 and going back makes step 1 reload the stored Д=1, undoing the
    // change.
    F_2->road4_5->click();
    F_2->Hand_left->click();
    EXPECT_EQ(shownStep(), F_1);
    EXPECT_TRUE(F_2->road1_3->isChecked());
}

TEST_F(QuestionnaireTest, TheOnlyPlainTerrainIsBelowThreeHundredMetresOutsideTownsOnRoadsItoIII)
{
    addWaybill(u("Э=3;Д=1;"));
    open();
    F_1->Hand_rigth->click();
    F_2->Hand_rigth->click();
    // Altitude items 0 to 5 each go forward and back; only item 1 shows the plain-terrain box on
    // step 4.
    for (int altitude = 0; altitude <= 5; ++altitude) {
        F_3->Visota_nad_morem->setCurrentIndex(altitude);
        F_3->Hand_rigth->click();
        EXPECT_EQ(shown(F_4->Snizen), altitude == 1) << altitude;
        F_4->Hand_left->click();
    }
}

TEST_F(QuestionnaireTest, LeavingFromStepOneWritesNothingAndShowsThePage)
{
    addWaybill(u("Э=2;М2=3;"));
    // The change count shows that leaving posts nothing, not even unchanged values.
    const quint64 changes = dm->clPutevki.changeCount();
    open();
    F_1->Hand_left->click();
    EXPECT_EQ(shownStep(), nullptr);
    EXPECT_EQ(pageShown, 1);
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(dm->clPutevki.changeCount(), changes);
}

TEST_F(QuestionnaireTest, AWindowManagersCloseActsAsTheBackButton)
{
    addWaybill(QString());
    open();
    F_1->Hand_rigth->click();
    // close() returns false because the close is refused and turned into a back step: step 3 goes
    // to step 1, and step 1 leaves.
    EXPECT_FALSE(F_3->close());
    EXPECT_EQ(shownStep(), F_1);
    EXPECT_FALSE(F_1->close());
    EXPECT_EQ(shownStep(), nullptr);
    EXPECT_EQ(pageShown, 1);
}

// Every step opens with the focus on "Далее", Tab goes on to "Назад", and Space right
// after opening goes forward, also when a step is shown again after it was left backwards.
TEST_F(QuestionnaireTest, EachStepOpensOnTheForwardButton)
{
    addWaybill(u("Э=3;Д=1;"));
    open();
    // Keys go to whichever widget has focus, and events are processed so that focus moves and
    // clicks take effect before the next check.
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    };
    const auto opensOnForward = [&](fuel::TQuestionnaireStep *step) {
        SCOPED_TRACE(step->objectName().toStdString());
        ASSERT_EQ(shownStep(), step);
        // focusWidget reports only the active window's focus, so the step is made active first.
        QApplication::setActiveWindow(step);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), step->Hand_rigth);
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), step->Hand_left) << fixtures::focusName();
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), step->Hand_rigth);
    };
    opensOnForward(F_1);
    // Space on the focused forward button moves on; with Э=3 the walk passes through step 2.
    press(Qt::Key_Space);
    opensOnForward(F_2);
    press(Qt::Key_Space);
    opensOnForward(F_3);
    // Left backwards from its back button, step 3 opens on the forward button again.
    F_3->Hand_left->setFocus();
    press(Qt::Key_Space);
    opensOnForward(F_2);
    press(Qt::Key_Space);
    opensOnForward(F_3);
    press(Qt::Key_Space);
    opensOnForward(F_4);
}

// The altitude is named by its caption and described by its explanation; Down on it
// tells the new value where the focus is, a value set from code tells nothing.
class QuestionnaireEvents : public QuestionnaireTest {
protected:
    // As the program does, before any window is made.
    void SetUp() override
    {
        platform::installAccessibility();
        QuestionnaireTest::SetUp();
    }
};

TEST_F(QuestionnaireEvents, DownOnTheAltitudeTellsTheNewValue)
{
    // Records accessibility events from here on; clear() below drops those from opening and
    // focusing.
    fixtures::AccessEvents told;
    addWaybill(QString());
    open();
    F_1->Hand_rigth->click();
    ASSERT_EQ(shownStep(), F_3);
    QApplication::setActiveWindow(F_3);
    QComboBox *altitude = F_3->Visota_nad_morem;
    altitude->setFocus();
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(altitude);
    EXPECT_EQ(box->text(QAccessible::Name), u("Высота над уровнем моря"));
    EXPECT_EQ(box->text(QAccessible::Description),
              u("При работе автомобиля в ГОРНЫХ местностях: городских и сельских поселениях и пригородных зонах, укажите "
                "высоту над уровнем моря"));
    told.clear();
    QTest::keyClick(altitude, Qt::Key_Down);
    // One Down from item 0 selects item 1.
    ASSERT_EQ(altitude->currentText(), u("до 300 м."));
    EXPECT_EQ(box->text(QAccessible::Value), u("до 300 м."));
    // The new text is the shown text, selected as a whole.
    QAccessibleTextInterface *text = box->textInterface();
    ASSERT_NE(text, nullptr);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), u("до 300 м."));
    // Urban is changed from code to check that it sends no TextInserted.
    F_3->Urban->setCurrentIndex(2);
    if (!told.active())
        GTEST_SKIP() << "no accessibility bridge on this platform: the names checked, the events not";
    EXPECT_EQ(told.count(altitude, QAccessible::TextInserted), 1);
    EXPECT_EQ(told.count(F_3->Urban, QAccessible::TextInserted), 0);
}

// Every caption of step 4 labels what it heads: a screen reader reads a label of nothing
// among the captions of the first control entered in its group ("Перевозка грузов с
// низкой скоростью" after the headings of the extreme conditions).
TEST_F(QuestionnaireTest, EveryCaptionOfStepFourLabelsWhatItHeads)
{
    // Captions with empty text are skipped; every other QLabel needs at least one Labelled
    // relation.
    for (QLabel *caption : F_4->findChildren<QLabel *>()) {
        if (caption->text().isEmpty())
            continue;
        QAccessibleInterface *label = QAccessible::queryAccessibleInterface(caption);
        EXPECT_FALSE(label->relations(QAccessible::Labelled).isEmpty()) << caption->text().toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(F_4->Dorogi45_Panel)->text(QAccessible::Name),
              u("Работа на горизонтальных участках дорог IV и V категории"));
}

TEST_F(QuestionnaireTest, AfterTheFinishTheAnswersAreAtTheirDefaultsAndTheNextStartShowsTheStoredOnes)
{
    addWaybill(QString());
    open();
    // A suburb, two hours of parked air conditioning and winter, answered on steps that are not
    // yet shown.
    F_1->v_prigorode->click();
    F_3->ch_Kondits_stoianka->click();
    F_3->Kondits_stoianka_time->setText(QStringLiteral("2"));
    F_4->Zima->click();
    forwardToTheEnd();
    // Э=2 is for the suburb, А2=1 with А3=2 for the two parked hours, and З0=1 for winter.
    EXPECT_EQ(stored("Calc_kf"), u("Э=2;Д=1;А2=1;А3=2;З0=1;"));

    // The finish resets the controls to their defaults and hides the detail panels.
    EXPECT_TRUE(F_1->v_gorode->isChecked());
    EXPECT_FALSE(F_3->ch_Kondits_stoianka->isChecked());
    EXPECT_EQ(F_3->Kondits_stoianka_time->text(), "");
    EXPECT_FALSE(shown(F_3->Kondits_stoianka_time_Panel));
    EXPECT_FALSE(shown(F_4->zima_progrev_Panel));

    // Opening again loads the stored vector back into the controls and shows the parked hours'
    // panel.
    open();
    EXPECT_TRUE(F_1->v_prigorode->isChecked());
    EXPECT_TRUE(F_3->ch_Kondits_stoianka->isChecked());
    EXPECT_EQ(F_3->Kondits_stoianka_time->text(), "2");
    EXPECT_TRUE(shown(F_3->Kondits_stoianka_time_Panel));
    EXPECT_TRUE(F_4->Zima->isChecked());
}

TEST_F(QuestionnaireTest, RunInAndTransferOfCarsExcludeEachOther)
{
    addWaybill(QString());
    open();
    // Transfer item 3 is reset to item 0 when the run-in is checked; unchecking restores the panel
    // but not the old item.
    F_3->Peregon_avto->setCurrentIndex(3);
    F_3->ch_Obkatka->click();
    EXPECT_FALSE(shown(F_3->Peregon_Panel));
    EXPECT_EQ(F_3->Peregon_avto->currentIndex(), 0);
    F_3->ch_Obkatka->click();
    EXPECT_TRUE(shown(F_3->Peregon_Panel));
    EXPECT_EQ(F_3->Peregon_avto->currentText(), u("ПЕРЕГОН НЕ ПРОВОДИЛСЯ"));
}

// --- the hour texts --------------------------------------------------------------------

struct HoursCase {
    const char *text;
    bool accepted;
};

class QuestionnaireHours : public QuestionnaireTest, public ::testing::WithParamInterface<HoursCase> {};

TEST_P(QuestionnaireHours, TheFinishTakesOnlyANumberOfHoursOrNothing)
{
    addWaybill(u("Э=1;Д=1;"));
    open();
    // Winter is on, so the warm-up hours go into the vector and are checked.
    F_4->Zima->click();
    F_4->progrev->setText(u(GetParam().text));
    // The stored Э=1 skips step 2.
    F_1->Hand_rigth->click();
    F_3->Hand_rigth->click();
    ASSERT_EQ(shownStep(), F_4);
    ScriptedUi ui;
    // A rejected text shows one error box, answered with OK.
    if (!GetParam().accepted)
        ui.press(MessageButton::Ok);
    F_4->Hand_rigth->click();

    if (GetParam().accepted) {
        EXPECT_EQ(shownStep(), nullptr);
        // An accepted text finishes, and the vector starts with the stored codes and the winter
        // code, whatever the hours add.
        EXPECT_TRUE(stored("Calc_kf").startsWith(u("Э=1;Д=1;З0=1;")));
        return;
    }
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().caption, u("ОШИБКА!"));
    EXPECT_EQ(ui.last().text, u("В поле «Всего часов простоя/прогрева двигателя на стоянках» указано «%1»: это не "
                                "число часов.\r\nУкажите число часов (например, 1,5) или оставьте поле пустым.")
                                  .arg(u(GetParam().text)));
    // The error keeps step 4 open, writes nothing and does not show the page.
    EXPECT_EQ(shownStep(), F_4);
    EXPECT_EQ(stored("Calc_kf"), u("Э=1;Д=1;"));
    EXPECT_EQ(pageShown, 0);
}

// Rejected: a letter, a point, a sign and two commas. Accepted: a comma decimal, an empty text,
// spaces around a number, and 0.
const HoursCase kHours[] = {
    {"2ч", false}, {"1.5", false}, {"-1", false}, {"1,5,5", false},
    {"1,5", true}, {"", true},     {" 2 ", true}, {"0", true},
};

INSTANTIATE_TEST_SUITE_P(Questionnaire, QuestionnaireHours, ::testing::ValuesIn(kHours));

TEST_F(QuestionnaireTest, HoursThatDoNotGoIntoTheVectorAreNotChecked)
{
    addWaybill(QString());
    open();
    F_3->Kondits_stoianka_time->setText(u("2ч")); // its box is unchecked
    F_4->progrev->setText(u("2ч"));               // not in winter
    forwardToTheEnd();
    // Both invalid texts are skipped because their hours go into no vector, so the finish stores
    // the defaults.
    EXPECT_EQ(stored("Calc_kf"), u("Э=1;Д=1;"));
}

// With the longest answers of every other code, hours of the longest text the edits take
// still give a vector the stored field holds whole.
TEST_F(QuestionnaireTest, TheLongestAnswersFitTheStoredField)
{
    // Sixteen digits, a comma and one digit make 18 characters, the maxLength of each hour edit.
    const QString hours = QStringLiteral("1234567890123456,5");
    for (QLineEdit *e : {F_3->Kondits_stoianka_time, F_4->progrev, F_4->Pogruzka_4asov})
        EXPECT_EQ(e->maxLength(), hours.size());
    const std::function<void()> places[] = {
        [] {},
        [] { F_1->v_prigorode->click(); },
        [] { F_1->za_gorodom->click(); },
        [] {
            F_1->za_gorodom->click();
            F_2->road4_5->click();
        },
    };
    addWaybill(QString(), kYoungCar);
    for (const auto &place : places) {
        // Clearing the stored vector each round makes every open() start from the defaults, not
        // from the last round's vector.
        dm->clPutevki.edit();
        dm->clPutevki.fieldByName(u("Calc_kf"))->clear();
        dm->clPutevki.post();
        open();
        place();
        F_3->ch_Kondits_stoianka->click();
        F_3->Ch_Kondits_dvizen->click();
        F_3->Peregon_avto->setCurrentIndex(3);
        // Each list is set to its last item; altitude then goes back to item 1 so that the
        // plain-terrain box applies.
        for (QComboBox *list : {F_3->Urban, F_3->Visota_nad_morem, F_4->combPerevoz, F_4->CombUch_ezda, F_4->bad_usl1_3,
                                F_4->bad_usl4_5, F_4->snar, F_4->zagruz})
            list->setCurrentIndex(list->count() - 1);
        F_3->Visota_nad_morem->setCurrentIndex(1); // the condition of plain terrain
        for (QAbstractButton *box : std::initializer_list<QAbstractButton *>{F_3->povorot, F_4->SpetsRezim, F_4->Tex_stop,
                                                                              F_4->Snizen, F_4->Zima})
            box->click();
        F_4->Nadbavka->setText(QStringLiteral("99"));
        for (QLineEdit *e : {F_3->Kondits_stoianka_time, F_4->progrev, F_4->Pogruzka_4asov})
            e->setText(hours);
        forwardToTheEnd();
        const QString vector = stored("Calc_kf");
        // The hours are the last term, stored whole, and the whole vector fits the field length.
        EXPECT_TRUE(vector.endsWith(QStringLiteral("=") + hours + QLatin1Char(';'))) << vector.toStdString();
        EXPECT_LE(vector.size(), fuel::kVectorFieldLength);
    }
}

// --- texts and names -------------------------------------------------------------------

TEST_F(QuestionnaireTest, TheIntroductionNamesTheCarAndTheWaybill)
{
    addWaybill(QString());
    open();
    const QList<platform::RichDocument::Paragraph> p = F_1->RV_F1->content().paragraphs();
    ASSERT_EQ(p.size(), 5);
    EXPECT_EQ(p[0].text(), u("ДОБРЫЙ ДЕНЬ."));
    EXPECT_EQ(p[0].paraStyle, 1);
    EXPECT_EQ(p[0].runs[0].textStyle, 1);
    // Paragraph 2 interleaves the car make and the waybill number, as style-2 runs, with the fixed
    // text.
    ASSERT_EQ(p[2].runs.size(), 4);
    EXPECT_EQ(p[2].paraStyle, 0);
    EXPECT_EQ(p[2].runs[0].text, u("   Это  приложение  поможет  Вам  учесть условия эксплуатации  автомобиля "));
    EXPECT_EQ(p[2].runs[1].text, u("ВАЗ-2107"));
    EXPECT_EQ(p[2].runs[1].textStyle, 2);
    EXPECT_EQ(p[2].runs[3].text, u("77"));
    EXPECT_EQ(p[2].runs[3].textStyle, 2);
    ASSERT_EQ(p[4].runs.size(), 4);
    EXPECT_EQ(p[4].runs[0].textStyle, 3);
    EXPECT_EQ(p[4].runs[2].textStyle, 4);
    EXPECT_TRUE(p[4].runs[2].text.endsWith(u("на автомобильном транспорте\"\"")));
    EXPECT_TRUE(F_1->RV_F1->content().isFormatted());

    // Empty texts leave their places empty.
    F_1->Hand_left->click();
    // Clearing both texts and showing step 1 again rebuilds paragraph 2, which then ends at the
    // number sign with both places empty.
    F_1->CarMake.clear();
    F_1->WaybillNumber.clear();
    F_1->show();
    EXPECT_EQ(F_1->RV_F1->content().paragraphs()[2].text(),
              u("   Это  приложение  поможет  Вам  учесть условия эксплуатации  автомобиля  и  рассчитать  поправку  к  "
                "норме  расхода  топлива  этого автомобиля при выполнении им работы по путевому листу № "));
}

TEST_F(QuestionnaireTest, TheReferenceSheetOnRoadCategories)
{
    const QList<platform::RichDocument::Paragraph> p = F_2->RV_F2->content().paragraphs();
    ASSERT_EQ(p.size(), 9);
    EXPECT_EQ(p[0].text(), u(" СПРАВКА"));
    EXPECT_EQ(p[0].paraStyle, 1);
    // Odd paragraphs are single-space separators between the four road categories. Each category
    // paragraph has three runs, with the category in style 2.
    for (const int i : {2, 4, 6, 8}) {
        ASSERT_EQ(p[i].runs.size(), 3) << i;
        EXPECT_EQ(p[i].runs[0].text, u("   К дорогам"));
        EXPECT_EQ(p[i].runs[1].textStyle, 2);
    }
    for (const int i : {1, 3, 5, 7})
        EXPECT_EQ(p[i].text(), u(" "));
    EXPECT_EQ(p[8].runs[1].text, u(" IV категории "));
    EXPECT_EQ(p[2].runs[2].text, u("относятся магистральные автомобильные дороги общегосударственного значения (в том числе "
                                   "для международного сообщеня)."));
}

// Every answer control carries its name and is announced by its caption or label.
TEST_F(QuestionnaireTest, EveryAnswerControlIsNamedAndAnnounced)
{
    const QList<std::pair<QWidget *, const char *>> controls{
        {F_1, "v_gorode"},          {F_1, "v_prigorode"},      {F_1, "za_gorodom"},
        {F_2, "road1_3"},           {F_2, "road4_5"},          {F_3, "Ch_Kondits_dvizen"},
        {F_3, "ch_Kondits_stoianka"}, {F_3, "Kondits_stoianka_time"}, {F_3, "ch_Obkatka"},
        {F_3, "Peregon_avto"},      {F_3, "Urban"},            {F_3, "Visota_nad_morem"},
        {F_3, "povorot"},           {F_4, "combPerevoz"},      {F_4, "SpetsRezim"},
        {F_4, "Tex_stop"},          {F_4, "CombUch_ezda"},     {F_4, "Snizen"},
        {F_4, "bad_usl1_3"},        {F_4, "bad_usl4_5"},       {F_4, "snar"},
        {F_4, "zagruz"},            {F_4, "Zima"},             {F_4, "Nadbavka"},
        {F_4, "progrev"},           {F_4, "Pogruzka_4asov"},   {F_1, "Hand_left"},
        {F_1, "Hand_rigth"},        {F_3, "bsSkinButton2"},    {F_4, "Look_for_Zima"},
    };
    // Each name is looked up among its window's children, and its accessible name must not be
    // blank.
    for (const auto &[window, name] : controls) {
        auto *w = window->findChild<QWidget *>(QString::fromUtf8(name));
        ASSERT_NE(w, nullptr) << name;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << name;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(F_4->Nadbavka)->text(QAccessible::Name), u("Надбавка %"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(F_3->bsSkinButton2)->text(QAccessible::Name),
              u("Поиск в базе данных сведений о населении"));
    EXPECT_EQ(F_1->windowTitle(), u("Оценка инфраструктуры."));
    EXPECT_EQ(F_4->windowTitle(), u("Оценка условий эксплуатации"));
    // Step 1 offers no close button; a window manager's close is handled as back, as tested above.
    EXPECT_FALSE(F_1->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

} // namespace
