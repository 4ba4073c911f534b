#pragma once

// The questionnaire and its lookups on a data module of their own, in a temporary
// program folder, opened by a stand-in of the waybill page.

#include "tests/support/tables.h"
#include "fuel/findlists.h"
#include "fuel/questionnaire.h"

#include "data/dm.h"
#include "platform/system/programfolder.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace fixtures {

class QuestionnaireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::setProgramFolder(dir.path());
        QApplication::setQuitOnLastWindowClosed(false);
        dm = std::make_unique<data::TDM>();
        // In the order of the program's start-up.
        f1 = std::make_unique<fuel::TF_1>();
        f2 = std::make_unique<fuel::TF_2>();
        f3 = std::make_unique<fuel::TF_3>();
        f4 = std::make_unique<fuel::TF_4>();
        findZima = std::make_unique<fuel::TFind_Zima>();
        findGorod = std::make_unique<fuel::TFind_Gorod>();
        fuel::setQuestionnaireHost({.showPage =
                                        [this] {
                                            ++pageShown;
                                            page.show();
                                        },
                                    .carRegistration = [this] { return carOnPage; }});
    }
    void TearDown() override
    {
        fuel::setQuestionnaireHost({});
        findGorod.reset();
        findZima.reset();
        f4.reset();
        f3.reset();
        f2.reset();
        f1.reset();
        dm.reset();
        platform::setProgramFolder(QString());
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // A waybill of 1 March 2008 with its vector; a car made on `made` (none when null).
    void addWaybill(const QString &vector, const QDate &made = QDate())
    {
        addRow(dm->clPutevki, {{"Poradk_N", 1},
                               {"N_Car_List", 77},
                               {"Gos_N", u("А123ВС")},
                               {"Date_Car_List", QDate(2008, 3, 1)},
                               {"popravka", true},
                               {"Calc_kf", vector}});
        addRow(dm->clCars, {{"Poradk_N", 1}, {"Gos_N", u("А123ВС")}, {"Marka_car", u("ВАЗ-2107")},
                            {"date_izgot", made.isValid() ? QVariant(made) : QVariant()}});
        carOnPage = u("а123вс");
    }

    // What the page does on its correction button.
    void open()
    {
        page.hide();
        fuel::F_1->CarMake = u("ВАЗ-2107");
        fuel::F_1->WaybillNumber = QStringLiteral("77");
        fuel::F_1->show();
    }

    // The one step on screen, or null.
    fuel::TQuestionnaireStep *shownStep() const
    {
        fuel::TQuestionnaireStep *shown = nullptr;
        for (fuel::TQuestionnaireStep *s : std::initializer_list<fuel::TQuestionnaireStep *>{
                 fuel::F_1, fuel::F_2, fuel::F_3, fuel::F_4}) {
            if (s->isVisible()) {
                EXPECT_EQ(shown, nullptr) << "two steps on screen";
                shown = s;
            }
        }
        return shown;
    }

    // Forward through the steps until the questionnaire is left.
    void forwardToTheEnd()
    {
        for (int i = 0; i < 4; ++i) {
            fuel::TQuestionnaireStep *s = shownStep();
            if (!s)
                return;
            s->Hand_rigth->click();
        }
    }

    QString stored(const char *field) const
    {
        return dm->clPutevki.fieldByName(u(field))->asString();
    }

    QTemporaryDir dir;
    std::unique_ptr<data::TDM> dm;
    std::unique_ptr<fuel::TF_1> f1;
    std::unique_ptr<fuel::TF_2> f2;
    std::unique_ptr<fuel::TF_3> f3;
    std::unique_ptr<fuel::TF_4> f4;
    std::unique_ptr<fuel::TFind_Zima> findZima;
    std::unique_ptr<fuel::TFind_Gorod> findGorod;
    QWidget page;
    int pageShown = 0;
    QString carOnPage;
};

} // namespace fixtures
