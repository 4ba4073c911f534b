// The answer map of the questionnaire: every answer control of the four steps with the
// answer of the answer set it stands for and its default, defined once for loading,
// collecting at the finish and resetting.
#include "fuel/questionnaire_p.h"

#include "fuel/printpopravka.h"

#include "data/dm.h"
#include "platform/system/numfmt.h"
#include "platform/widgets/wrapcheckbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <iterator>

namespace fuel::questionnaire {
namespace {

using P = TPrintPopravka;

// One answer control. A box (radio or check box) stands for a Boolean answer, a list for
// an item answer by item index, an edit for a text answer.
struct AnswerControl {
    QWidget *(*control)();
    bool (P::*flag)() const = nullptr;
    void (P::*setFlag)(bool) = nullptr;
    const QString &(P::*text)() const = nullptr;
    void (P::*setText)(const QString &) = nullptr;
    bool checked = false; // default of a box; lists default to item 0, edits to empty
};

// In the order of loading and of the finish.
const AnswerControl kAnswerMap[] = {
    {.control = [] () -> QWidget * { return F_1->v_gorode; }, .flag = &P::InCity, .setFlag = &P::setInCity,
     .checked = true},
    {.control = [] () -> QWidget * { return F_1->v_prigorode; }, .flag = &P::InSuburb, .setFlag = &P::setInSuburb},
    {.control = [] () -> QWidget * { return F_1->za_gorodom; }, .flag = &P::OutsideTowns,
     .setFlag = &P::setOutsideTowns},
    {.control = [] () -> QWidget * { return F_2->road1_3; }, .flag = &P::Roads1_3, .setFlag = &P::setRoads1_3,
     .checked = true},
    {.control = [] () -> QWidget * { return F_2->road4_5; }, .flag = &P::Roads4_5, .setFlag = &P::setRoads4_5},
    {.control = [] () -> QWidget * { return F_3->Ch_Kondits_dvizen; }, .flag = &P::MovingAirCon,
     .setFlag = &P::setMovingAirCon},
    {.control = [] () -> QWidget * { return F_3->ch_Kondits_stoianka; }, .flag = &P::ParkedAirCon,
     .setFlag = &P::setParkedAirCon},
    {.control = [] () -> QWidget * { return F_3->Kondits_stoianka_time; }, .text = &P::ParkedAirConHours,
     .setText = &P::setParkedAirConHours},
    {.control = [] () -> QWidget * { return F_3->ch_Obkatka; }, .flag = &P::RunIn, .setFlag = &P::setRunIn},
    {.control = [] () -> QWidget * { return F_3->Peregon_avto; }, .text = &P::CarTransfer, .setText = &P::setCarTransfer},
    {.control = [] () -> QWidget * { return F_3->Urban; }, .text = &P::CitySize, .setText = &P::setCitySize},
    {.control = [] () -> QWidget * { return F_3->Visota_nad_morem; }, .text = &P::Altitude, .setText = &P::setAltitude},
    {.control = [] () -> QWidget * { return F_3->povorot; }, .flag = &P::WindingRoads, .setFlag = &P::setWindingRoads},
    {.control = [] () -> QWidget * { return F_4->combPerevoz; }, .text = &P::LowSpeedMode,
     .setText = &P::setLowSpeedMode},
    {.control = [] () -> QWidget * { return F_4->SpetsRezim; }, .flag = &P::SpecialVehicle,
     .setFlag = &P::setSpecialVehicle},
    {.control = [] () -> QWidget * { return F_4->Tex_stop; }, .flag = &P::FrequentStops, .setFlag = &P::setFrequentStops},
    {.control = [] () -> QWidget * { return F_4->CombUch_ezda; }, .text = &P::TrainingDrive,
     .setText = &P::setTrainingDrive},
    {.control = [] () -> QWidget * { return F_4->Snizen; }, .flag = &P::PlainTerrain, .setFlag = &P::setPlainTerrain},
    {.control = [] () -> QWidget * { return F_4->bad_usl1_3; }, .text = &P::Extreme1_3, .setText = &P::setExtreme1_3},
    {.control = [] () -> QWidget * { return F_4->bad_usl4_5; }, .text = &P::Extreme4_5, .setText = &P::setExtreme4_5},
    {.control = [] () -> QWidget * { return F_4->snar; }, .text = &P::EmptyOffRoad, .setText = &P::setEmptyOffRoad},
    {.control = [] () -> QWidget * { return F_4->zagruz; }, .text = &P::LoadedOffRoad, .setText = &P::setLoadedOffRoad},
    {.control = [] () -> QWidget * { return F_4->Zima; }, .flag = &P::Winter, .setFlag = &P::setWinter},
    {.control = [] () -> QWidget * { return F_4->Nadbavka; }, .text = &P::WinterSurcharge,
     .setText = &P::setWinterSurcharge},
    {.control = [] () -> QWidget * { return F_4->Pogruzka_4asov; }, .text = &P::LoadingHours,
     .setText = &P::setLoadingHours},
    {.control = [] () -> QWidget * { return F_4->progrev; }, .text = &P::WarmUpHours, .setText = &P::setWarmUpHours},
};
static_assert(std::size(kAnswerMap) == 26);

// Codes whose value is read as a whole number; the hours (А3, З4, З2) are texts and А5
// is never read.
constexpr QStringView kWholeNumberCodes[] = {
    code::E,  code::D,  code::A1, code::R1, code::A2, code::A4, code::M2, code::M3, code::M4, code::R2,
    code::R0, code::R4, code::R5, code::M5, code::R6, code::R7, code::R8, code::R9, code::Z0, code::Z1,
};

bool isWholeNumberCode(QStringView c)
{
    return std::find(std::begin(kWholeNumberCodes), std::end(kWholeNumberCodes), c) != std::end(kWholeNumberCodes);
}

// The value as it may be read; "0" when it is not a whole number (or a surcharge the
// two-digit edit cannot hold).
QString readableValue(QStringView c, const QString &value)
{
    if (!isWholeNumberCode(c))
        return value;
    int n = 0;
    if (!platform::tryStrToInt(value, &n) || (c == code::Z1 && (n < 0 || n > 99)))
        return QStringLiteral("0");
    return QString::number(n);
}

QString storedVector()
{
    platform::Dataset &journal = data::DM->clPutevki;
    if (journal.isEmpty())
        return QString();
    return journal.fieldByName(QStringLiteral("Calc_kf"))->asString();
}

void setItem(QComboBox *list, const QString &answer)
{
    int item = 0;
    platform::tryStrToInt(answer, &item);
    list->setCurrentIndex(item); // an index beyond the items leaves no item chosen
}

} // namespace

void setBox(QAbstractButton *box, bool checked)
{
    if (qobject_cast<QRadioButton *>(box)) {
        if (checked) {
            box->setChecked(true);
            emit box->clicked(true);
        } else {
            // A radio box of a group can be left unchecked only outside its group.
            box->setAutoExclusive(false);
            box->setChecked(false);
            box->setAutoExclusive(true);
        }
        return;
    }
    box->setChecked(checked);
    emit box->clicked(checked);
}

QString readableVector(const QString &stored)
{
    // Rebuilt from the value of every code the reading asks for, so that each one is
    // read as before; a value that reads as 0 drops its entry.
    QString vector;
    for (const QStringView c : kCorrectionCodes) {
        if (c == code::A5)
            continue;
        const QString value = readableValue(c, TPrintPopravka::VectorValue(c, stored));
        if (value != QLatin1String("0"))
            vector += c.toString() + QLatin1Char('=') + value + QLatin1Char(';');
    }
    return vector;
}

void loadStoredAnswers()
{
    TPrintPopravka answers;
    answers.ParseVector(readableVector(storedVector()));
    for (const AnswerControl &a : kAnswerMap) {
        QWidget *w = a.control();
        if (auto *box = qobject_cast<QAbstractButton *>(w))
            setBox(box, (answers.*a.flag)());
        else if (auto *list = qobject_cast<QComboBox *>(w))
            setItem(list, (answers.*a.text)());
        else
            static_cast<QLineEdit *>(w)->setText((answers.*a.text)());
    }
    if (!F_1->v_gorode->isChecked() && !F_1->v_prigorode->isChecked() && !F_1->za_gorodom->isChecked())
        setBox(F_1->v_gorode, true);
}

void collectAnswers(TPrintPopravka &answers)
{
    // Unchecked boxes set nothing: the fresh answer set has every flag off.
    for (const AnswerControl &a : kAnswerMap) {
        QWidget *w = a.control();
        if (auto *box = qobject_cast<QAbstractButton *>(w)) {
            if (box->isChecked())
                (answers.*a.setFlag)(true);
        } else if (auto *list = qobject_cast<QComboBox *>(w)) {
            (answers.*a.setText)(QString::number(list->currentIndex()));
        } else {
            (answers.*a.setText)(static_cast<QLineEdit *>(w)->text());
        }
    }
}

void resetAnswers()
{
    for (const AnswerControl &a : kAnswerMap) {
        QWidget *w = a.control();
        if (auto *box = qobject_cast<QAbstractButton *>(w))
            setBox(box, a.checked);
        else if (auto *list = qobject_cast<QComboBox *>(w))
            list->setCurrentIndex(0);
        else
            static_cast<QLineEdit *>(w)->clear();
    }
}

} // namespace fuel::questionnaire
