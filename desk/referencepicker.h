#pragma once

#include <functional>

namespace platform {
class Dataset;
}

namespace desk {

// The reference books opened to pick a row for another window. The mode says which page
// opens and where the chosen row goes when the books close; pick() returns after that.
class ReferencePicker {
public:
    enum Mode {
        // The waybill page.
        PickCar = 1,
        PickDriver = 6,
        PickDispatcher = 9,
        PickMechanic = 12,
        PickTariffClerk = 14,
        PickFuel = 15,
        PickClient = 18,
        PickDeparture = 21,
        PickDestination = 24,
        // The service log.
        PickServiceCar = 2,
        // The batch issue.
        PickBatchCar = 3,
        PickBatchDriver = 7,
        PickBatchDispatcher = 10,
        PickBatchMechanic = 13,
    };

    // Takes the choice when the books close after a pick in its mode: the table of the
    // mode's page, whose current row is the choice (none when the table is empty). It
    // writes the row where it goes and shows its window.
    using Receiver = std::function<void(platform::Dataset &table)>;

    virtual ~ReferencePicker() = default;
    // The window that picks in this mode registers where the choice goes (once, for the
    // whole run); an empty function removes it.
    virtual void setPickReceiver(int mode, Receiver receiver) = 0;
    virtual void pick(int mode) = 0;
};

} // namespace desk
