#pragma once

#include "fuel/printpopravka.h"

namespace platform {
class RichDocument;
}

namespace fuel {

// The catalogue that also writes the explanation of its answers: one line per applied
// coefficient, the total change of the norm and the extra fuel of the idling hours.
// Text styles of the waybill page: 0 plain, 1 green bold, 2 blue bold, 3 red bold,
// 6 big red bold, 9 big green bold.
class TPrintPoprRich : public TPrintPopravka {
public:
    // Appends the explanation to the view and formats it.
    void ExplainToRichView(platform::RichDocument &view);

    // One catalogue paragraph as one line: the part before the percentage in plain
    // text, the percentage in colour.
    void AddPercentLine(const QString &text, platform::RichDocument &view);
    void AddHoursLine(const QString &text, platform::RichDocument &view);
    void AddReductionLine(const QString &text, platform::RichDocument &view);
};

} // namespace fuel
