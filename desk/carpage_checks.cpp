// Small checks of the waybill page: the waybill number against the journal, the kind of
// tariff, emptied times, and the return odometer the tasks lead to expect.
#include "desk/carpage.h"
#include "desk/carpage_p.h"

#include "data/dm.h"
#include "data/recordhelpers.h"
#include "platform/richtext/richview.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/numfmt.h"
#include "platform/widgets/dbcontrols.h"

#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

using desk::fieldOf;

namespace {

// The journal, narrowed by the finder, shows a waybill other than the one with the key.
bool otherWaybillShown(platform::Dataset &journal, int key)
{
    const int keyField = fieldOf(journal, "Poradk_N")->index();
    for (int row = 0; row < journal.recordCount(); ++row)
        if (journal.valueAt(row, keyField).toInt() != key)
            return true;
    return false;
}

void zeroTimeWhenEmpty(platform::DBLookupCombo *time)
{
    if (time->text().isEmpty())
        time->setText(QStringLiteral("00:00"));
}

} // namespace

void TCarPage::N_put_listExit()
{
    // Only a whole number is looked for; the edit itself reports any other text.
    const QString text = N_put_list->text().trimmed();
    int number = 0;
    if (!text.isEmpty() && !platform::tryStrToInt(text, &number))
        return;
    if (!numberTaken(text.isEmpty() ? QString() : QString::number(number)))
        return;
    m_dm->bsSkinMessage1.messageDlg(QStringLiteral("Путевой лист с таким номером уже есть в БД."),
                                    QStringLiteral("Ошибка"), platform::MessageKind::Error,
                                    platform::MessageButtons::Ok);
    N_put_list->setFocus();
}

bool TCarPage::numberTaken(const QString &number)
{
    platform::Dataset &journal = m_dm->clPutevki;
    const int key = fieldOf(journal, "Poradk_N")->asInteger();
    data::T_FindAvto finder;
    finder.setDataSource(&m_dm->dsPutevki);
    finder.setSkinMessage(&m_dm->bsSkinMessage1);
    finder.setSkinData(&m_dm->bsSkinData1);
    finder.setField_For_Indexing(QStringLiteral("Poradk_N"));
    finder.setField_For_Filtering(QStringLiteral("N_Car_List"));
    finder.setWhat_to_Filter(number);
    finder.setKey_Field(QStringLiteral("Poradk_N"));
    finder.setZna4_Key(key);
    // The page's controls keep showing the waybill while the journal is searched, and
    // the journal gets its order, filter and row back whatever happens. A setup error
    // was reported by the finder, which then searched nothing.
    journal.disableControls();
    const auto enable = qScopeGuard([&journal] { journal.enableControls(); });
    bool taken = false;
    try {
        finder.FindPrevious();
        taken = journal.indexName() == QLatin1String("My_Index3") && otherWaybillShown(journal, key);
    } catch (...) {
        finder.RestoreFind();
        throw;
    }
    finder.RestoreFind();
    return taken;
}

void TCarPage::setTariffKind(int kind)
{
    const bool tariff = !chTarif_No->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edTarif, lbTarif, Taksir_Combo, lbTaksir, btTaksir})
        w->setVisible(tariff);
    platform::Dataset &waybill = m_dm->clPutevki;
    waybill.edit();
    fieldOf(waybill, "Vid_Tarifa")->setAsInteger(kind);
    waybill.post();
}

void TCarPage::chTarif_NoClick()
{
    setTariffKind(0);
}

void TCarPage::chTarif_4asClick()
{
    setTariffKind(1);
}

void TCarPage::chTarif_kmClick()
{
    setTariffKind(2);
}

void TCarPage::TimeViezdExit()
{
    zeroTimeWhenEmpty(TimeViezd);
}

void TCarPage::TimeVozvratExit()
{
    zeroTimeWhenEmpty(TimeVozvrat);
}

void TCarPage::Begin_supperExit()
{
    zeroTimeWhenEmpty(Begin_supper);
}

void TCarPage::End_supperExit()
{
    zeroTimeWhenEmpty(End_supper);
}

void TCarPage::Sheet_VozvratShow()
{
    // The distances of the tasks, as the tasks grid sums them.
    platform::Dataset &tasks = m_dm->clRez_Car;
    const int distance = fieldOf(tasks, "Rasstoyanie")->index();
    double km = 0;
    for (int row = 0; row < tasks.recordCount(); ++row)
        km += tasks.valueAt(row, distance).toDouble();
    if (km != 0) {
        const double expected = fieldOf(m_dm->clPutevki, "Spidometr_viezd")->asFloat() + km;
        SummSpidVozvr1->setText((platform::formatGeneral(expected) + QStringLiteral(" км.")).trimmed());
        Ozidaem_pokaz_spidom->show();
    } else {
        Ozidaem_pokaz_spidom->hide();
    }
    RichView1->content().clear();
    RichView1->content().format();
    dbSpidVozvr->setFocus();
}
