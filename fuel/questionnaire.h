#pragma once

#include "platform/richtext/richstyles.h"

#include <QString>
#include <QWidget>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QCheckBox;
class QToolButton;
class QVBoxLayout;

namespace platform {
class RichView;
class WrapCheckBox;
} // namespace platform

namespace fuel {

// The correction questionnaire: four windows shown one at a time, created once and kept
// for the whole run. The waybill page opens it: it hides itself, writes the car make and
// the waybill number into step 1 and shows F_1. Every showing of step 1 loads the answers
// of all four steps from the vector of the journal's current row; the finish on step 4
// writes the new vector and percentage into that row.

// What the questionnaire needs of the window that opens it.
struct QuestionnaireHost {
    // Shows the opener again on its fuel sheet; run when the questionnaire is left from
    // step 1 or finished.
    std::function<void()> showPage;
    // The registration number chosen on the opener (empty when none).
    std::function<QString()> carRegistration;
};
void setQuestionnaireHost(QuestionnaireHost host);

// The frame of the four steps: a window without title-bar buttons, centred when shown,
// with the back and forward picture buttons on a bottom panel. A window manager's close
// acts as the back button, so that the questionnaire never leaves nothing on screen.
class TQuestionnaireStep : public QWidget {
    Q_OBJECT
public:
    ~TQuestionnaireStep() override;

    QToolButton *Hand_left = nullptr;
    QToolButton *Hand_rigth = nullptr;

    virtual void Hand_leftClick() = 0;
    virtual void Hand_rigthClick() = 0;

protected:
    TQuestionnaireStep(const QString &objectName, const QString &title);
    // The area above the bottom panel.
    QVBoxLayout *body() const { return m_body; }
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QVBoxLayout *m_body = nullptr;
};

// Step 1, "Оценка инфраструктуры.": where the car works.
class TF_1 : public TQuestionnaireStep {
    Q_OBJECT
public:
    TF_1();
    ~TF_1() override;

    // Written by the waybill page before it shows the step.
    QString CarMake;
    QString WaybillNumber;

    platform::RichView *RV_F1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *v_gorode = nullptr;
    QRadioButton *v_prigorode = nullptr;
    QRadioButton *za_gorodom = nullptr;

    // The introduction, then the stored answers of all four steps.
    void FormShow();
    void v_gorodeClick();
    void v_prigorodeClick();
    void Hand_leftClick() override;
    void Hand_rigthClick() override;
    void bsBusinessSkinForm1ChangeSkinData();

protected:
    void showEvent(QShowEvent *e) override;
};

// Step 2, "Оценка качества дорог.": the road category outside towns.
class TF_2 : public TQuestionnaireStep {
    Q_OBJECT
public:
    TF_2();
    ~TF_2() override;

    // Text and paragraph styles of both steps' views.
    platform::RichStyles RVStyle1;
    platform::RichView *RV_F2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *road1_3 = nullptr;
    QRadioButton *road4_5 = nullptr;

    void FormCreate();
    void Hand_leftClick() override;
    void Hand_rigthClick() override;
    void bsBusinessSkinForm1ChangeSkinData();
};

// Step 3, "Оценка общих условий.": the car and the area.
class TF_3 : public TQuestionnaireStep {
    Q_OBJECT
public:
    TF_3();
    ~TF_3() override;

    QGroupBox *Avto_Panel = nullptr;
    QCheckBox *Ch_Kondits_dvizen = nullptr;
    QCheckBox *ch_Kondits_stoianka = nullptr;
    QWidget *Kondits_stoianka_time_Panel = nullptr;
    QLineEdit *Kondits_stoianka_time = nullptr;
    QGroupBox *Obkatka_Region = nullptr;
    QCheckBox *ch_Obkatka = nullptr;
    QWidget *Peregon_Panel = nullptr;
    QComboBox *Peregon_avto = nullptr;
    QGroupBox *Region_Panel = nullptr;
    QWidget *Urban_Panel = nullptr;
    QToolButton *bsSkinButton2 = nullptr;
    QComboBox *Urban = nullptr;
    QWidget *Gora_Panel = nullptr;
    QComboBox *Visota_nad_morem = nullptr;
    QWidget *Povorot_Panel = nullptr;
    QCheckBox *povorot = nullptr;

    void ch_Kondits_stoiankaClick();
    void ch_ObkatkaClick();
    void bsSkinButton2Click();
    void Hand_leftClick() override;
    void Hand_rigthClick() override;
};

// Step 4, "Оценка условий эксплуатации": operating modes, winter and idling; its forward
// button finishes the questionnaire.
class TF_4 : public TQuestionnaireStep {
    Q_OBJECT
public:
    TF_4();
    ~TF_4() override;

    QGroupBox *Avto_Panel = nullptr;
    QWidget *Option_Panel = nullptr;
    QLabel *lbPerevoz = nullptr;
    QComboBox *combPerevoz = nullptr;
    QLabel *lbUch_ezda = nullptr;
    QComboBox *CombUch_ezda = nullptr;
    QCheckBox *SpetsRezim = nullptr;
    QCheckBox *Tex_stop = nullptr;
    platform::WrapCheckBox *Snizen = nullptr;
    QWidget *Bad_usl_Panel = nullptr;
    QGroupBox *BadUsl_13_Panel = nullptr;
    QComboBox *bad_usl1_3 = nullptr;
    QGroupBox *BadUsl_45_Panel = nullptr;
    QComboBox *bad_usl4_5 = nullptr;
    QGroupBox *Dorogi45_Panel = nullptr;
    QComboBox *snar = nullptr;
    QComboBox *zagruz = nullptr;
    QWidget *Region_Panel = nullptr;
    QGroupBox *pogruzka_Panel = nullptr;
    QLineEdit *Pogruzka_4asov = nullptr;
    QCheckBox *Zima = nullptr;
    QWidget *zima_progrev_Panel = nullptr;
    QToolButton *Look_for_Zima = nullptr;
    QLineEdit *Nadbavka = nullptr;
    QLineEdit *progrev = nullptr;

    void ZimaClick();
    void Look_for_ZimaClick();
    void Hand_leftClick() override;
    // The finish: the answers become the waybill's vector and percentage.
    void Hand_rigthClick() override;
    // Every answer control of the four steps back to its default.
    void ResetAnswers();

    // The column of operating modes stacked from its top edge (suburb or outside towns),
    // or each control at its fixed place (city).
    void StackOptions(bool outsideTowns);
    void PlaceOptions();
    bool optionsStacked() const { return m_optionsStacked; }

private:
    bool m_optionsStacked = false;
};

// The windows of the run; set by their constructors, cleared by their destructors.
extern TF_1 *F_1;
extern TF_2 *F_2;
extern TF_3 *F_3;
extern TF_4 *F_4;

} // namespace fuel
