#pragma once

#include "fuel/koeff.h"

namespace platform {
class RichDocument;
}

namespace fuel {

// Writes the explanation of a trip's fuel computation into a rich-text view with the
// waybill page's styles.
class TKoeffRichV : public TKoeff {
public:
    // The full norm computation; leaves the remaining fuel in FuelAtReturn when the
    // trip data are valid. The caller clears the view; the view is formatted at the end.
    void ExplainNorm(platform::RichDocument &view);
    // The actual average consumption from FuelAtReturn as typed by the user.
    void ExplainActual(platform::RichDocument &view);

private:
    // Validates the trip; on a problem writes its message as one red paragraph.
    bool explainInvalid(platform::RichDocument &view);
};

} // namespace fuel
