// What the four steps of the questionnaire do: the texts of steps 1 and 2, the moves
// back and forward with the panels they show or hide, the answers that show or hide
// their details, the lookups, and the finish.
#include "fuel/questionnaire_p.h"

#include "fuel/findlists.h"
#include "fuel/printpoprrich.h"

#include "data/dm.h"
#include "platform/richtext/richview.h"
#include "platform/skin/messageboxes.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/numfmt.h"
#include "platform/widgets/wrapcheckbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace fuel {

namespace {

using questionnaire::setBox;

// What a forward move does to a panel: leaves it, shows it or hides it.
enum class Shown { Keep, Show, Hide };

// A panel and what each choice of a step does to it.
template <int Choices>
struct PanelRule {
    // A function rather than a widget pointer, because these tables are built before any step
    // exists; each call reads the step's widget at the moment the rule is applied.
    QWidget *(*panel)();
    // One entry per choice of the step, indexed by that step's choice number.
    Shown by[Choices];
};

// `choice` must be less than `Choices`. `Keep` leaves a panel as an earlier move set it. For
// example, choosing outside towns on step 1 leaves `Tex_stop` as it was while hiding the
// driving-school list.
template <int Choices, size_t N>
void applyRules(const PanelRule<Choices> (&rules)[N], int choice)
{
    for (const PanelRule<Choices> &r : rules) {
        if (r.by[choice] != Shown::Keep)
            r.panel()->setVisible(r.by[choice] == Shown::Show);
    }
}

// Step 1 forward, by choice: in a city, in a suburb, outside towns.
enum Place { InCity, InSuburb, OutsideTowns };
// Outside towns (choice 2) hides the city panel and shows winding roads, plain terrain and all
// three extreme groups; step 2 then narrows these. The plain-terrain box is set again by step 3's
// forward move.
const PanelRule<3> kStep1Rules[] = {
    {[] () -> QWidget * { return F_3->Urban_Panel; }, {Shown::Show, Shown::Hide, Shown::Hide}},
    {[] () -> QWidget * { return F_3->Region_Panel; }, {Shown::Show, Shown::Show, Shown::Show}},
    {[] () -> QWidget * { return F_3->Gora_Panel; }, {Shown::Show, Shown::Show, Shown::Show}},
    {[] () -> QWidget * { return F_3->Povorot_Panel; }, {Shown::Hide, Shown::Hide, Shown::Show}},
    {[] () -> QWidget * { return F_4->lbUch_ezda; }, {Shown::Show, Shown::Show, Shown::Hide}},
    {[] () -> QWidget * { return F_4->CombUch_ezda; }, {Shown::Show, Shown::Show, Shown::Hide}},
    {[] () -> QWidget * { return F_4->Tex_stop; }, {Shown::Show, Shown::Show, Shown::Keep}},
    {[] () -> QWidget * { return F_4->Snizen; }, {Shown::Hide, Shown::Hide, Shown::Show}},
    {[] () -> QWidget * { return F_4->Bad_usl_Panel; }, {Shown::Hide, Shown::Show, Shown::Show}},
    {[] () -> QWidget * { return F_4->BadUsl_13_Panel; }, {Shown::Keep, Shown::Show, Shown::Show}},
    {[] () -> QWidget * { return F_4->BadUsl_45_Panel; }, {Shown::Keep, Shown::Hide, Shown::Show}},
    {[] () -> QWidget * { return F_4->Dorogi45_Panel; }, {Shown::Keep, Shown::Hide, Shown::Show}},
};

// Step 2 forward, by choice: roads I-III, roads IV-V.
const PanelRule<2> kStep2Rules[] = {
    {[] () -> QWidget * { return F_3->Region_Panel; }, {Shown::Show, Shown::Keep}},
    {[] () -> QWidget * { return F_3->Povorot_Panel; }, {Shown::Show, Shown::Show}},
    {[] () -> QWidget * { return F_3->Gora_Panel; }, {Shown::Show, Shown::Hide}},
    {[] () -> QWidget * { return F_4->Snizen; }, {Shown::Show, Shown::Hide}},
    {[] () -> QWidget * { return F_4->Bad_usl_Panel; }, {Shown::Show, Shown::Keep}},
    {[] () -> QWidget * { return F_4->BadUsl_13_Panel; }, {Shown::Show, Shown::Hide}},
    {[] () -> QWidget * { return F_4->BadUsl_45_Panel; }, {Shown::Hide, Shown::Show}},
    {[] () -> QWidget * { return F_4->Dorogi45_Panel; }, {Shown::Hide, Shown::Show}},
};

// The three hour edits, in the order of the vector, with the name the error gives them.
// Each counts only while its answer goes into the vector.
struct HoursEdit {
    // The edit whose text is checked.
    QLineEdit *edit;
    // The caption the error message quotes.
    const char *name;
    // True only while this edit's answer goes into the vector.
    bool counts;
};

// A blank text means no hours and passes. Otherwise the platform parser must accept it as a finite
// value without a sign bit, so "-0" fails as well as negative numbers.
bool acceptedHours(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    double hours = 0;
    return platform::tryStrToFloat(text, &hours) && std::isfinite(hours) && !std::signbit(hours);
}

// Shows the error of the first hour text that is not a number of hours; true when all are.
bool checkHours()
{
    // The parking air-conditioning hours count only while their box is ticked, the idling hours
    // only while winter is ticked, and the loading hours always count.
    const HoursEdit edits[] = {
        {F_3->Kondits_stoianka_time, "Укажите количество часов работы кондиционера на стоянке",
         F_3->ch_Kondits_stoianka->isChecked()},
        {F_4->progrev, "Всего часов простоя/прогрева двигателя на стоянках", F_4->Zima->isChecked()},
        {F_4->Pogruzka_4asov, "Работа двигателя при погрузке/разгрузке", true},
    };
    for (const HoursEdit &h : edits) {
        if (!h.counts || acceptedHours(h.edit->text()))
            continue;
        // The example value 1.5 is written in the platform's general number format, the same
        // family of formats the parser reads.
        data::DM->bsSkinMessage1.messageDlg(
            QStringLiteral("В поле «%1» указано «%2»: это не число часов.\r\n"
                           "Укажите число часов (например, %3) или оставьте поле пустым.")
                .arg(QString::fromUtf8(h.name), h.edit->text(), platform::formatGeneral(1.5)),
            platform::kCaptionError.toString(), platform::MessageKind::Error, platform::MessageButtons::Ok);
        // Focus moves only to a visible edit; the parking hours are on step 3, which is hidden
        // while step 4 is open, so for them only the message appears.
        if (h.edit->isVisible()) {
            h.edit->setFocus();
            h.edit->selectAll();
        }
        // Only the first rejected text is reported; the caller stops before writing anything.
        return false;
    }
    return true;
}

} // namespace

// --- step 1 --------------------------------------------------------------------------

void TF_1::showEvent(QShowEvent *e)
{
    // The base class sizes, centres and focuses the window first; `FormShow` then fills it, but
    // only on a showing the program asked for.
    TQuestionnaireStep::showEvent(e);
    // A window restored by the window system is no new showing.
    if (!e->spontaneous())
        platform::runHandler([this] { FormShow(); });
}

void TF_1::FormShow()
{
    // The text is rebuilt on every showing, so it picks up the current `CarMake` and
    // `WaybillNumber`.
    platform::RichDocument &text = RV_F1->content();
    text.clear();
    text.addParagraph(QStringLiteral("ДОБРЫЙ ДЕНЬ."), 1, 1);
    text.addParagraph(QStringLiteral(" "), 1, 1);
    text.addParagraph(QStringLiteral("   Это  приложение  поможет  Вам  учесть условия эксплуатации  автомобиля "), 0, 0);
    text.addText(CarMake, 2);
    text.addText(QStringLiteral(" и  рассчитать  поправку  к  норме  расхода  топлива  этого автомобиля при выполнении им "
                                "работы по путевому листу № "),
                 0);
    text.addText(WaybillNumber, 2);
    text.addParagraph(QStringLiteral(" "), 1, 1);
    text.addParagraph(QStringLiteral("   Что для этого нужно сделать?"), 3, 0);
    text.addText(QStringLiteral(" - Ответить на вопросы и заполнить нужные  поля, а программа, используя  коэффициенты  "
                                "утвержденные  документом "),
                 0);
    text.addText(QStringLiteral("от 14.03.2008 г. № АМ-23-р \"О введении в действие методических рекомендаций \"Нормы "
                                "расхода топлив и смазочных материалов на автомобильном транспорте\"\""),
                 4);
    text.addText(QStringLiteral(", произведет расчет величины изменения нормы расхода топлива."), 0);
    text.format();

    // Loaded after the text, into the controls of all four steps.
    questionnaire::loadStoredAnswers();
}

void TF_1::v_gorodeClick()
{
    // Work in a city or a suburb is work on roads of categories I to III.
    if (v_gorode->isChecked())
        F_2->road1_3->setChecked(true);
}

void TF_1::v_prigorodeClick()
{
    if (v_prigorode->isChecked())
        F_2->road1_3->setChecked(true);
}

// Back from step 1 leaves the questionnaire for the host's page.
void TF_1::Hand_leftClick()
{
    hide();
    questionnaire::showPage();
}

void TF_1::Hand_rigthClick()
{
    hide();
    // Suburb takes precedence over the city, and outside towns over both, just as the buttons are
    // tested.
    const Place place = za_gorodom->isChecked() ? OutsideTowns : v_prigorode->isChecked() ? InSuburb : InCity;
    applyRules(kStep1Rules, place);
    // The city choice restores the fixed places only if an earlier move stacked the column; the
    // other choices stack it with heights for their place.
    if (place == InCity) {
        if (F_4->optionsStacked())
            F_4->PlaceOptions();
    } else {
        F_4->StackOptions(place == OutsideTowns);
    }
    // Outside towns goes through step 2 to pick a road category; the other places skip straight to
    // step 3.
    if (place == OutsideTowns)
        F_2->show();
    else
        F_3->show();
}

// --- step 2 --------------------------------------------------------------------------

void TF_2::FormCreate()
{
    platform::RichDocument &text = RV_F2->content();
    text.clear();
    text.addParagraph(QStringLiteral(" СПРАВКА"), 1, 1);
    text.addParagraph(QStringLiteral(" "), 1, 1);
    const struct {
        const char *category;
        const char *definition;
    } categories[] = {
        {" I категории ", "относятся магистральные автомобильные дороги общегосударственного значения (в том числе для "
                          "международного сообщеня)."},
        {" II категории ", "относятся автомобильные дороги общегосударственного значения (не  отнесенные к I категории), "
                           "республиканского, областного (краевого) значения."},
        {" III категории ", "относятся  автомобильные   дороги  общегосударственного, республиканского,  областного "
                            "(краевого)  значения  (не отнесенные  к  I  и  II  категориям), дороги местного значения."},
        {" IV категории ", "относятся автомобильные дороги республиканского,  областного (краевого) и местного значения (не "
                           "отнесенные к I, II и III категориям)."},
    };
    for (const auto &c : categories) {
        text.addParagraph(QStringLiteral("   К дорогам"), 0, 0);
        text.addText(QString::fromUtf8(c.category), 2);
        text.addText(QString::fromUtf8(c.definition), 0);
        // A blank paragraph goes between the four definitions but not after the last one, so there
        // are three separators.
        if (&c != &categories[std::size(categories) - 1])
            text.addParagraph(QStringLiteral(" "), 1, 1);
    }
    text.format();
}

void TF_2::Hand_leftClick()
{
    hide();
    F_1->show();
}

void TF_2::Hand_rigthClick()
{
    // Choice 1 means roads IV–V, and anything else roads I–III. The rules run before the window is
    // hidden.
    applyRules(kStep2Rules, road4_5->isChecked() ? 1 : 0);
    hide();
    F_3->show();
}

// --- step 3 --------------------------------------------------------------------------

void TF_3::ch_Kondits_stoiankaClick()
{
    // Hiding the hours panel leaves its text as it is; `checkHours` ignores that text while the
    // box is unticked.
    Kondits_stoianka_time_Panel->setVisible(ch_Kondits_stoianka->isChecked());
}

void TF_3::ch_ObkatkaClick()
{
    // Run-in and transfer of cars exclude each other.
    if (ch_Obkatka->isChecked()) {
        Peregon_Panel->hide();
        // Resets the transfer list to "no transfer", so a hidden transfer answer cannot be
        // collected.
        Peregon_avto->setCurrentIndex(0);
    } else {
        Peregon_Panel->show();
    }
}

void TF_3::bsSkinButton2Click()
{
    Find_Gorod->ShowModal();
}

void TF_3::Hand_leftClick()
{
    hide();
    // Back follows the way forward: outside towns came through step 2, the other places straight
    // from step 1.
    if (F_1->za_gorodom->isChecked())
        F_2->show();
    else
        F_1->show();
}

void TF_3::Hand_rigthClick()
{
    // Plain terrain counts only below 300 m, outside towns, on roads I-III.
    F_4->Snizen->setVisible(Visota_nad_morem->currentIndex() == 1 && F_1->za_gorodom->isChecked()
                            && F_2->road1_3->isChecked());
    hide();
    F_4->show();
}

// --- step 4 --------------------------------------------------------------------------

void TF_4::ZimaClick()
{
    zima_progrev_Panel->setVisible(Zima->isChecked());
}

void TF_4::Look_for_ZimaClick()
{
    Find_Zima->ShowModal();
}

void TF_4::Hand_leftClick()
{
    hide();
    F_3->show();
}

void TF_4::Hand_rigthClick()
{
    // Invalid hours stop the finish before anything is read or written.
    if (!checkHours())
        return;
    TPrintPoprRich answers;
    // The car's age counts from its manufacture date; the mileage is left at 0.
    const QString car = questionnaire::carRegistration();
    platform::Dataset &cars = data::DM->clCars;
    // The registration is matched case-insensitively. A missing car, an empty registration or a
    // null date leaves the manufacture date unset.
    if (!car.isEmpty() && cars.locate(QStringLiteral("Gos_N"), car, platform::LocateCaseInsensitive)) {
        const platform::Field *made = cars.fieldByName(QStringLiteral("date_izgot"));
        if (!made->isNull())
            answers.setManufactureDate(made->asDate());
    }
    platform::Dataset &journal = data::DM->clPutevki;
    // An empty journal gives a null date.
    answers.setWaybillDate(journal.isEmpty() ? QDate() : journal.fieldByName(QStringLiteral("Date_Car_List"))->asDate());
    questionnaire::collectAnswers(answers);

    // The journal record is put into edit mode, given the vector and the total percent, and posted
    // in that order.
    journal.edit();
    journal.fieldByName(QStringLiteral("Calc_kf"))->setAsString(storedVector(answers.BuildVector()));
    journal.fieldByName(QStringLiteral("Poprav_kf"))->setAsFloat(answers.TotalPercent());
    journal.post();

    // The step is hidden and every answer reset before returning to the host's page.
    hide();
    ResetAnswers();
    questionnaire::showPage();
}

void TF_4::ResetAnswers()
{
    questionnaire::resetAnswers();
}

namespace {

// A control of the column of operating modes: its top at its fixed place (unused when
// stacked) and its height.
struct OptionPlace {
    QWidget *control;
    int top;
    int height; // 0: its own
};

} // namespace

void TF_4::StackOptions(bool outsideTowns)
{
    // Tops are unused here. For outside towns, the low-speed list is 20 pixels and the
    // driving-school caption 32; otherwise the list keeps its own height and the caption is 27.
    const OptionPlace order[] = {
        {lbPerevoz, 0, 32},      {combPerevoz, 0, outsideTowns ? 20 : 0},
        {lbUch_ezda, 0, outsideTowns ? 32 : 27}, {CombUch_ezda, 0, 0},
        {SpetsRezim, 0, 44},     {Tex_stop, 0, 44},
        {Snizen, 0, 51},
    };
    // A widget holds only one layout, so the old one is deleted first; deleting a layout leaves
    // its widgets where they are.
    delete Option_Panel->layout();
    auto *column = new QVBoxLayout(Option_Panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const OptionPlace &o : order) {
        if (o.height > 0)
            o.control->setFixedHeight(o.height);
        else
            o.control->setFixedHeight(o.control->sizeHint().height());
        column->addWidget(o.control);
    }
    column->addStretch();
    // `optionsStacked` reads this flag, so step 1 restores the fixed places only when they were
    // replaced.
    m_optionsStacked = true;
}

void TF_4::PlaceOptions()
{
    // Each control takes the full column width at its top. For example, `Snizen` runs from 183 to
    // 234, the panel's minimum height.
    const OptionPlace places[] = {
        {lbPerevoz, 14, 16}, {combPerevoz, 33, 0}, {lbUch_ezda, 56, 27}, {CombUch_ezda, 82, 0},
        {SpetsRezim, 106, 24}, {Tex_stop, 144, 24}, {Snizen, 183, 51},
    };
    // Without a layout, nothing moves the controls from the geometry set below.
    delete Option_Panel->layout();
    for (const OptionPlace &o : places) {
        const int height = o.height > 0 ? o.height : o.control->sizeHint().height();
        o.control->setFixedHeight(height);
        o.control->setGeometry(0, o.top, questionnaire::kOptionsWidth, height);
    }
    m_optionsStacked = false;
}

} // namespace fuel
