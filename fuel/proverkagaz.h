#pragma once

#include "platform/skin/messagehandler.h"

class QCoreApplication;

namespace fuel {

// Decides whether the trip of a gas car is computed for gas or for petrol: gas whenever
// gas was available; with no gas but some petrol, by the user's answer or by the
// remembered answer of the settings file.
class TProverka_Gaz {
public:
    void setGazIssued(double v) { m_gazIssued = v; }
    void setGazAtDeparture(double v) { m_gazAtDeparture = v; }
    void setBenzinAtDeparture(double v) { m_benzinAtDeparture = v; }
    void setBenzinIssued(double v) { m_benzinIssued = v; }
    void setSkinMessage(platform::SkinMessage *box) { m_messages.setSkinMessage(box); }
    void setSkinData(platform::SkinData *data) { m_messages.setSkinData(data); }
    void setApplication(QCoreApplication *app) { m_application = app; }

    // 1 = gas, 0 = petrol. May ask the user and write the two settings of the question.
    int DecideUseGaz();

private:
    double m_gazIssued = 0;
    double m_gazAtDeparture = 0;
    double m_benzinAtDeparture = 0;
    double m_benzinIssued = 0;
    platform::MessageHandler m_messages;
    QCoreApplication *m_application = nullptr;
};

} // namespace fuel
