#include "proverkagaz.h"

#include "platform/skin/messageboxes.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"

namespace fuel {
namespace {

const QString kSection = QStringLiteral("Режим работы");
const QString kAskKey = QStringLiteral("Выдать запрос Бензин/Газ");
const QString kGasKey = QStringLiteral("Газ по умолчанию");

} // namespace

int TProverka_Gaz::DecideUseGaz()
{
    if (m_gazIssued + m_gazAtDeparture > 0)
        return 1;
    const double benzin = m_benzinAtDeparture + m_benzinIssued;
    if (benzin <= 0)
        return 1;

    const QString question = QStringLiteral("Остаток газа в баллонах <= 0 л., остаток бензина = ")
        + platform::formatGeneral(benzin) + QStringLiteral(" л.") + QStringLiteral("\r\n")
        + QStringLiteral("вычислить расход топлива не для газа, а для бензина?");

    platform::MessageButton answer = platform::MessageButton::None;
    if (m_application && m_skinMessage && m_skinData) {
        platform::IniFile ini(platform::settingsFilePath());
        const bool ask = ini.readBool(kSection, kAskKey, true);
        const bool gasByDefault = ini.readBool(kSection, kGasKey, true);
        if (!ask)
            return gasByDefault ? 1 : 0;

        m_skinMessage->setShowCheckBox(true);
        answer = m_skinMessage->messageDlg(question, platform::kCaptionWarning.toString(), platform::MessageKind::Confirmation,
                                           platform::MessageButtons::YesNo);
        m_skinMessage->setShowCheckBox(false);
        if (m_skinMessage->checkBoxChecked()) {
            ini.writeBool(kSection, kAskKey, false);
            if (answer == platform::MessageButton::No)
                ini.writeBool(kSection, kGasKey, true);
            else if (answer == platform::MessageButton::Yes)
                ini.writeBool(kSection, kGasKey, false);
        }
    } else {
        answer = platform::confirm(question, platform::MessageButtons::YesNo);
    }
    return answer == platform::MessageButton::Yes ? 0 : 1;
}

} // namespace fuel
