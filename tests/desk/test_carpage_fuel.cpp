// The fuel side of the waybill page: the remaining fuel, its reverse, the correction of
// the norm, the questionnaire button, the overflow label, the colour of negative petrol.
#include "tests/support/waybilldesk.h"

#include "platform/richtext/richview.h"
#include "platform/skin/testing/scriptedui.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

using fixtures::type;
using fixtures::u;
using platform::MessageButton;
using platform::MessageSource;
using platform::testing::ScriptedUi;

// Exercises the fuel computation of the waybill page through its buttons, fields and two rich
// views, checking the datasets, the page text and the messages shown. SetUp registers four cars
// that cover a petrol car with norm, tank and make date, a gas car with gas norm and cylinders, a
// gas car whose gas norm is 0, and a car whose petrol norm is 0. openTrip always builds waybill
// key 1, number 10, driven from 1000 to 1200 km, with one petrol row, and then opens it. Because
// the key never changes, a test that opens a second trip first closes the page and empties the
// journal dataset. The small helpers click the calculation button, read the rich views, and send
// bare focus-out or leave events so that the page's handlers run without any real focus or mouse
// movement.
class PageFuel : public fixtures::WaybillDesk {
protected:
    void SetUp() override
    {
        WaybillDesk::SetUp();
        // No make is given for any car here, yet the messages and the questionnaire hook expect
        // "ВАЗ-2107". The tank of 60 l is not the 40 l that the overflow test reports for Г001АЗ.
        addCar({.number = "А123ВС", .norm = 9, .tank = 60, .made = QDate(2006, 3, 1)});
        addCar({.number = "Г001АЗ", .norm = 10, .gas = true, .gasKind = "СПГ", .gasNorm = 12, .cylinders = 100});
        // A gas kind with a gas norm of 0 counts as a missing norm. The computation stops with
        // that message even when the waybill has only a petrol row.
        addCar({.number = "Г002АЗ", .gas = true, .gasKind = "СПГ", .gasNorm = 0});
        // A petrol norm of 0 is reported as a missing petrol norm.
        addCar({.number = "Б000ББ", .norm = 0});
    }

    // The worked trip: 1000 to 1200 km, 10 l issued, 35 l left from the last trip.
    void openTrip(const char *car, std::initializer_list<std::pair<const char *, QVariant>> more = {})
    {
        // The 200 km driven feeds every worked figure below. The return odometer can be cleared
        // afterwards through more.
        addWaybill(1, 10, car, {{"Spidometr_viezd", 1000.0}, {"Spidometr_vozvrat", 1200.0}});
        // The overrides are written after the waybill exists, in a single edit and post. Passing
        // QVariant() therefore empties a field that addWaybill filled.
        if (more.size() > 0) {
            dm->clPutevki.edit();
            for (const auto &[name, value] : more)
                dm->clPutevki.fieldByName(u(name))->setValue(value);
            dm->clPutevki.post();
        }
        // 10 l issued plus 35 l left gives the 45 l "before departure" that the explanations
        // quote.
        addFuel(dm->clFuel_Benzin, 1, {{"Fuel_Vidano", 10.0}, {"Ostatok_Fuel_viezd", 35.0}});
        gotoWaybill(1);
        openCurrent();
    }
    void compute() { page->btCalcOstFuel->click(); }
    // RichView holds the explanation of the computation. RichView1 holds the correction sheet.
    QString explanation() const { return page->RichView->content().plainText(); }
    QString correction() const { return page->RichView1->content().plainText(); }
    // Returns every paragraph, so a test can compare the whole explanation exactly rather than
    // just search it.
    QStringList paragraphs(platform::RichView *view) const
    {
        QStringList out;
        for (const auto &p : view->content().paragraphs())
            out << p.text();
        return out;
    }
    // The event goes straight to the widget and focus stays where it is. Only the widget's own
    // focus-out handling runs.
    void focusOut(QWidget *w)
    {
        QFocusEvent e(QEvent::FocusOut);
        QApplication::sendEvent(w, &e);
    }
    void mouseLeaves(QWidget *w)
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
};

TEST_F(PageFuel, ThePetrolTripLeaves27LitresAnd24Point3WithFifteenPercent)
{
    openTrip("А123ВС");
    compute();
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 27.0);
    EXPECT_EQ(page->ost_benzin_vozvr->text(), "27");
    EXPECT_TRUE(explanation().contains(u("Примерный остаток бензина после возврата в гараж = (Число литров бензина "
                                         "перед выездом - число израсходованных литров газа) = 27 л.")))
        << explanation().toStdString();

    // The typed percentage is stored in Poprav_kf by the computation, not while it is typed.
    type(page->ed_Koeff, u("15"));
    compute();
    EXPECT_EQ(waybill("Poprav_kf"), 15.0);
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 24.3);
    EXPECT_TRUE(explanation().contains(u("(Увеличенная на 15% норма расхода бензина")));
    for (platform::Dataset *t : {&dm->clPutevki, &dm->clFuel_Benzin})
        EXPECT_EQ(t->state(), platform::DatasetState::Browse);
    // A petrol car's computation never creates a gas row.
    EXPECT_TRUE(dm->clFuel_Gaz.isEmpty()); // not touched
}

TEST_F(PageFuel, AGasTripIsComputedForGasAndThePetrolKeepsWhatItHad)
{
    openTrip("Г001АЗ");
    // The gas row holds 20 l issued and 10 l left, so 30 l of gas go out.
    addFuel(dm->clFuel_Gaz, 1, {{"Fuel_Vidano", 20.0}, {"Ostatok_Fuel_viezd", 10.0}});
    gotoWaybill(1);
    compute();
    // The petrol has no consumption in this case, so its remaining is its 45 l before departure.
    EXPECT_EQ(gas("Ostatok_Fuel_Vozvrat"), 6.0); // 30 - 200 km x 12 / 100
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 45.0);
    EXPECT_TRUE(explanation().contains(u("газа")));
}

// With no gas row, the page asks once whether to compute for petrol instead. The question quotes
// the 45 l of petrol.
TEST_F(PageFuel, AGasCarWithoutGasAsksAndYesComputesForPetrol)
{
    openTrip("Г001АЗ");
    ScriptedUi ui;
    ui.press(MessageButton::Yes);
    compute();
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().caption, "ВНИМАНИЕ!");
    EXPECT_EQ(ui.last().text, u("Остаток газа в баллонах <= 0 л., остаток бензина = 45 л.\r\n"
                                "вычислить расход топлива не для газа, а для бензина?"));
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 25.0); // 45 - 200 km x 10 / 100
    EXPECT_TRUE(dm->clFuel_Gaz.isEmpty());

    // No: for gas, which the waybill has none of; its gas row gets 0.
    ui.press(MessageButton::No);
    compute();
    EXPECT_EQ(gas("Ostatok_Fuel_Vozvrat"), 0.0);
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 45.0);
    EXPECT_TRUE(explanation().contains(u("НЕ УКАЗАНО СКОЛЬКО ЛИТРОВ ГАЗА ЗАПРАВЛЕНО В АВТОМОБИЛЬ")));
}

TEST_F(PageFuel, AMissingNormOrCarStopsWithItsMessage)
{
    // The message text contains literal "\r\n" breaks and names the default make.
    const QString gasNorm = u("Для получения результатов вычислений, необходимо в справочнике \"Легковые\r\n"
                              "автомобили\", указать значение нормы расхода газа (л/100 км.),\r\n"
                              " для автомобиля: 'ВАЗ-2107', гос. номер: 'Г002АЗ'");
    openTrip("Г002АЗ");
    {
        // Even with petrol only.
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        compute();
        EXPECT_EQ(ui.last().caption, "ОШИБКА!");
        EXPECT_EQ(ui.last().text, gasNorm);
        EXPECT_FALSE(petrol("Ostatok_Fuel_Vozvrat").isValid());
    }
    {
        // The reverse computation says "для" twice.
        ScriptedUi ui;
        ui.press(MessageButton::Ok);
        // The reverse computation starts from Enter in the gas remaining field and checks the same
        // norm.
        emit page->ost_gaz_vozvr->returnPressed();
        EXPECT_EQ(ui.last().text, QString(gasNorm).replace(u(" для автомобиля"), u(" для для автомобиля")));
    }
    page->close();

    dm->clPutevki.emptyDataSet();
    openTrip("Б000ББ");
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    compute();
    EXPECT_TRUE(ui.last().text.contains(u("указать значение нормы расхода бензина (л/100 км.),\r\n для автомобиля: ")));
    page->close();

    // No car.
    dm->clPutevki.emptyDataSet();
    // An empty car string stands for "no car". The explanation gets an asterisk-framed warning
    // instead of figures.
    openTrip("");
    ui.press(MessageButton::Ok);
    compute();
    EXPECT_EQ(ui.last().text, "Не указан автомобиль, для которого должны производиться вычисления.");
    EXPECT_EQ(paragraphs(page->RichView),
              (QStringList{QString(80, u'*'), u("НЕ УКАЗАН АВТОМОБИЛЬ ДЛЯ КОТОРОГО ПРОВОДИТСЯ"),
                           u("РАСЧЕТ. ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !"), QString(80, u'*')}));
    // The warning paragraph is written in text style 3.
    EXPECT_EQ(page->RichView->content().paragraphs()[1].runs[0].textStyle, 3);
}

TEST_F(PageFuel, NoReturnOdometerWritesZeroAndSaysWhy)
{
    openTrip("А123ВС", {{"Spidometr_vozvrat", QVariant()}});
    // A 5 is stored first, so the expected 0.0 proves the computation overwrote the row.
    dm->clFuel_Benzin.edit();
    dm->clFuel_Benzin.fieldByName(u("Ostatok_Fuel_Vozvrat"))->setAsFloat(5);
    dm->clFuel_Benzin.post();
    compute();
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 0.0);
    EXPECT_EQ(paragraphs(page->RichView), QStringList{u("НЕ УКАЗАНО ЗНАЧЕНИЕ СПИДОМЕТРА ПРИ ВОЗВРАЩЕНИИ АВТО В ГАРАЖ. "
                                                        "ВЫЧИСЛЕНИЯ НЕ ВЕРНЫ !")});
}

TEST_F(PageFuel, ATextThatIsNoNumberStopsTheComputationBeforeAnythingIsWritten)
{
    openTrip("А123ВС");
    // The bad percentage raises an application error before any fuel row is written.
    type(page->ed_Koeff, u("15x"));
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    compute();
    ASSERT_EQ(ui.count(), 1);
    EXPECT_EQ(ui.last().source, MessageSource::AppError);
    EXPECT_EQ(ui.last().text, "'15x' не является правильным числом.");
    EXPECT_FALSE(petrol("Ostatok_Fuel_Vozvrat").isValid());

    // An hour text in the vector that is no number.
    type(page->ed_Koeff, QString());
    dm->clPutevki.edit();
    dm->clPutevki.fieldByName(u("popravka"))->setAsBoolean(true);
    // The correction vector applies only with popravka ticked. An hour value of x in it stops the
    // computation the same way.
    dm->clPutevki.fieldByName(u("Calc_kf"))->setAsString(u("З0=1;З4=x;"));
    dm->clPutevki.post();
    ui.press(MessageButton::Ok);
    compute();
    EXPECT_EQ(ui.last().source, MessageSource::AppError);
    EXPECT_FALSE(petrol("Ostatok_Fuel_Vozvrat").isValid());

    // The reverse computation reads the typed remaining.
    type(page->ost_benzin_vozvr, u("abc"));
    ui.press(MessageButton::Ok);
    emit page->ost_benzin_vozvr->returnPressed();
    EXPECT_EQ(ui.last().text, "'abc' не является правильным числом.");
}

TEST_F(PageFuel, EnterInTheRemainingExplainsTheActualConsumption)
{
    openTrip("А123ВС");
    // Reverse computation: (45 − 27) l over 200 km gives the 9 l per 100 km that the third
    // paragraph shows.
    type(page->ost_benzin_vozvr, u("27"));
    emit page->ost_benzin_vozvr->returnPressed();
    EXPECT_EQ(paragraphs(page->RichView),
              (QStringList{u("Число литров бензина перед выездом =  (остаток бензина с прошлого рейса + число "
                             "заправленных литров бензина ) = 45 л."),
                           u("Пробег автомобиля за рейс = 200 км."), u("Расход бензина (литров на 100 км.) = 9 л.")}));
    // The 27 reaches the row through the field's data binding. The reverse computation only
    // explains it.
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 27.0); // through the field's own binding
}

TEST_F(PageFuel, TheCorrectionBoxRebuildsTheVectorOrExplainsWhyNot)
{
    // Without a car the box does not stay ticked.
    openTrip("", {{"Poprav_kf", 7.0}});
    // The correction sheet is the page control's third tab. The box is clicked only after the
    // sheet is shown.
    page->PageControl1->setCurrentIndex(2);
    page->make_popravka->click();
    EXPECT_FALSE(page->make_popravka->isChecked());
    EXPECT_EQ(waybill("popravka"), false);
    EXPECT_EQ(waybill("Poprav_kf"), 0.0);
    EXPECT_FALSE(page->btKanistra->isVisibleTo(page.get()));
    EXPECT_EQ(paragraphs(page->RichView1),
              (QStringList{QString(80, u'-'), u("Не указан автомобиль, для которого должны производиться вычисления."),
                           QString(80, u'-')}));
    page->close();

    // Without a date.
    dm->clPutevki.emptyDataSet();
    openTrip("А123ВС", {{"Date_Car_List", QVariant()}});
    page->PageControl1->setCurrentIndex(2);
    page->make_popravka->click();
    EXPECT_EQ(waybill("popravka"), false);
    EXPECT_EQ(paragraphs(page->RichView1)[1], "Неверно указана дата создания путевого листа.");
    page->close();

    // Showing the sheet of a waybill with the box ticked writes the vector in the order of
    // the catalogue and its total, the car's age counted.
    dm->clPutevki.emptyDataSet();
    // The stored vector is out of order, and it has no entry for the car's make date. The sheet
    // rewrites it and derives the 25 % total from the rewritten vector.
    openTrip("А123ВС", {{"popravka", true}, {"Spidometr_viezd", QVariant()}, {"Calc_kf", u("З4=2;З1=10;З0=1;М2=3;Д=1;Э=1;")}});
    page->PageControl1->setCurrentIndex(2);
    EXPECT_EQ(waybill("Calc_kf"), "А5=1;Э=1;Д=1;М2=3;З0=1;З1=10;З4=2;");
    EXPECT_EQ(waybill("Poprav_kf"), 25.0);
    EXPECT_TRUE(page->btKanistra->isVisibleTo(page.get()));
    EXPECT_FALSE(page->RichView1->content().isEmpty());

    // Unticked by the user: no correction.
    page->make_popravka->click();
    EXPECT_EQ(waybill("popravka"), false);
    EXPECT_EQ(waybill("Poprav_kf"), 0.0);
    EXPECT_TRUE(page->RichView1->content().isEmpty());
    EXPECT_FALSE(page->btKanistra->isVisibleTo(page.get()));

    // A vector whose hours are no number: nothing written.
    dm->clPutevki.edit();
    dm->clPutevki.fieldByName(u("Calc_kf"))->setAsString(u("З0=1;З4=x;"));
    dm->clPutevki.post();
    ScriptedUi ui;
    ui.press(MessageButton::Ok);
    page->make_popravka->click();
    EXPECT_EQ(ui.last().source, MessageSource::AppError);
    EXPECT_EQ(waybill("Calc_kf"), "З0=1;З4=x;");
    EXPECT_EQ(waybill("Poprav_kf"), 0.0);
}

// With the box ticked the answers correct the norm: the percentage is not typed, and the
// explanation, the stored percentage and the figure name one value.
TEST_F(PageFuel, TickedTheAnswersGiveThePercentageTheExplanationNames)
{
    openTrip("А123ВС");
    page->PageControl1->setCurrentIndex(2);
    page->make_popravka->click();
    ASSERT_TRUE(page->make_popravka->isChecked());
    // ed_Koeff is read-only while the box is ticked, so the "10" typed next is lost. Without
    // answers the applied percentage is 0.
    EXPECT_TRUE(page->ed_Koeff->isReadOnly());
    page->ed_Koeff->setFocus();
    page->ed_Koeff->selectAll();
    QTest::keyClicks(page->ed_Koeff, u("10"));
    compute();
    EXPECT_EQ(waybill("Poprav_kf"), 0.0);
    EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), 27.0); // 45 - 18: no answers, the plain norm
    EXPECT_FALSE(explanation().contains(u("Увеличенная"))) << explanation().toStdString();
    EXPECT_TRUE(explanation().contains(u("(норма расхода бензина * Пробег авто / 100) = 18 л.")));

    // Unticked, the percentage is typed and applied.
    page->make_popravka->click();
    EXPECT_FALSE(page->ed_Koeff->isReadOnly());
    page->close();

    // A percentage stored beside the ticked box (typed while it could be) is not the one
    // applied: the computation keeps the one it applied, 0 without answers, the total with.
    struct Case {
        const char *what;
        QVariant vector;
        double applied;
        double remaining;
        const char *formula;
    };
    // Answers worth 15 % give 9 × 1.15 × 200 / 100 = 20.7 l, so 45 − 20.7 = 24.3. The stored 10 %
    // is never used.
    const Case cases[] = {
        {"no answers", QVariant(), 0, 27, "(норма расхода бензина * Пробег авто / 100) = 18 л."},
        {"answers of 15 %", u("Э=1;Д=1;М2=3;"), 15, 24.3,
         "(Увеличенная на 15% норма расхода бензина * Пробег авто / 100) = 20,7 л."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both datasets are emptied, so each case starts from a single waybill and a single petrol
        // row under key 1.
        dm->clPutevki.emptyDataSet();
        dm->clFuel_Benzin.emptyDataSet();
        openTrip("А123ВС", {{"popravka", true}, {"Poprav_kf", 10.0}, {"Calc_kf", c.vector}});
        EXPECT_TRUE(page->ed_Koeff->isReadOnly());
        compute();
        EXPECT_EQ(waybill("Poprav_kf"), c.applied);
        EXPECT_EQ(petrol("Ostatok_Fuel_Vozvrat"), c.remaining);
        EXPECT_TRUE(explanation().contains(u(c.formula))) << explanation().toStdString();
        page->close();
    }
}

TEST_F(PageFuel, TheCorrectionButtonHandsTheCarAndNumberToTheQuestionnaire)
{
    openTrip("А123ВС");
    // With no hook set, clicking the button leaves the page open and does nothing visible.
    page->btKanistra->click(); // no questionnaire yet: nothing
    EXPECT_TRUE(page->isVisible());
    QStringList got;
    // The hook gets the car's make and the waybill number. After the call, both the page and the
    // journal are hidden.
    page->setQuestionnaireHook([&](const QString &make, const QString &number) { got << make << number; });
    page->btKanistra->click();
    EXPECT_EQ(got, (QStringList{u("ВАЗ-2107"), u("10")}));
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(zurnal->isVisible());
}

TEST_F(PageFuel, TheOverflowLabelWarnsOfTooMuchPetrolOrGas)
{
    addWaybill(1, 10, "Г001АЗ");
    // Petrol 30 + 15 = 45 l exceeds the 40 l tank. Gas 80 + 30 = 110 l exceeds the 100 l of
    // cylinders.
    addFuel(dm->clFuel_Benzin, 1, {{"Fuel_Vidano", 30.0}, {"Ostatok_Fuel_viezd", 15.0}});
    addFuel(dm->clFuel_Gaz, 1, {{"Fuel_Vidano", 80.0}, {"Ostatok_Fuel_viezd", 30.0}});
    gotoWaybill(1);
    openCurrent();
    EXPECT_TRUE(page->ErrPereliv->isVisibleTo(page.get()));
    EXPECT_EQ(page->ErrPereliv->text(), u("45 л. бензина не поместится в бензобаке объемом 40 л.\n"
                                          "110 л. газа не поместится в баллон объемом 100 л."));

    // Less gas: only the petrol is too much, once the gas field is left.
    type(page->edOst_Gaz, u("10"));
    focusOut(page->edOst_Gaz);
    EXPECT_EQ(page->ErrPereliv->text(), "45 л. бензина не поместится в бензобаке объемом 40 л.");
    // 30 + 10 = 40 l equals the tank, so the label hides after the mouse leaves the field.
    type(page->edOst_Benzin, u("10"));
    mouseLeaves(page->edOst_Benzin);
    EXPECT_FALSE(page->ErrPereliv->isVisibleTo(page.get()));
}

TEST_F(PageFuel, NegativeRemainingPetrolShowsRed)
{
    openTrip("А123ВС");
    // −3 turns the text red. 0 brings it back to black, so only values below zero are red. The
    // colour is refreshed on the leave event.
    for (const double litres : {-3.0, 0.0}) {
        dm->clFuel_Benzin.edit();
        dm->clFuel_Benzin.fieldByName(u("Ostatok_Fuel_Vozvrat"))->setAsFloat(litres);
        dm->clFuel_Benzin.post();
        mouseLeaves(page->ost_benzin_vozvr);
        EXPECT_EQ(page->ost_benzin_vozvr->palette().color(QPalette::Text), litres < 0 ? QColor(Qt::red) : QColor(Qt::black));
    }
}

} // namespace
