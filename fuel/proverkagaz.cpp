/*
 * Chooses gas or petrol for a trip: gas when there is gas stock or no petrol either, and otherwise
 * a remembered setting or the user's answer.
 */
#include "fuel/proverkagaz.h"

#include "data/settings.h"
#include "platform/skin/messageboxes.h"
#include "platform/skin/skinmessage.h"
#include "platform/system/inifile.h"
#include "platform/system/numfmt.h"
#include "platform/system/programfolder.h"

namespace fuel {
int TProverka_Gaz::DecideUseGaz()
{
    if (m_gazIssued + m_gazAtDeparture > 0)
        return 1;
    const double benzin = m_benzinAtDeparture + m_benzinIssued;
    // With no gas and no petrol either, gas is kept without asking.
    if (benzin <= 0)
        return 1;

    const QString question = QStringLiteral("Остаток газа в баллонах <= 0 л., остаток бензина = ")
        + platform::formatGeneral(benzin) + QStringLiteral(" л.") + QStringLiteral("\r\n")
        + QStringLiteral("вычислить расход топлива не для газа, а для бензина?");

    platform::MessageButton answer = platform::MessageButton::None;
    if (m_application && m_messages.skinned()) {
        platform::IniFile ini(platform::settingsFilePath());
        // When asking is switched off, the remembered choice is returned and no box is shown.
        if (!data::readSetting(ini, data::settings::AskPetrolOrGas))
            return data::readSetting(ini, data::settings::GasByDefault) ? 1 : 0;

        platform::SkinMessage *box = m_messages.skinMessage();
        box->setShowCheckBox(true);
        answer = m_messages.ask(question, platform::kCaptionWarning.toString(), platform::MessageKind::Confirmation,
                                platform::MessageButtons::YesNo);
        box->setShowCheckBox(false);
        // A ticked box turns asking off; No is remembered as gas and Yes as petrol, while any
        // other answer leaves the remembered choice unchanged.
        if (box->checkBoxChecked()) {
            data::writeSetting(ini, data::settings::AskPetrolOrGas, false);
            if (answer == platform::MessageButton::No)
                data::writeSetting(ini, data::settings::GasByDefault, true);
            else if (answer == platform::MessageButton::Yes)
                data::writeSetting(ini, data::settings::GasByDefault, false);
        }
    } else {
        answer = platform::confirm(question, platform::MessageButtons::YesNo);
    }
    // Yes, meaning compute for petrol, gives 0; any other answer gives 1, which is gas.
    return answer == platform::MessageButton::Yes ? 0 : 1;
}

} // namespace fuel
