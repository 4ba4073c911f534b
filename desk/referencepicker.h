#pragma once

namespace desk {

// The reference books opened to pick a row for another window. The mode says which page
// opens and where the chosen row goes when the books close; pick() returns after that.
class ReferencePicker {
public:
    // Modes of the waybill page.
    enum Mode {
        PickCar = 1,
        PickDriver = 6,
        PickDispatcher = 9,
        PickMechanic = 12,
        PickTariffClerk = 14,
        PickFuel = 15,
        PickClient = 18,
        PickDeparture = 21,
        PickDestination = 24,
    };

    virtual ~ReferencePicker() = default;
    virtual void pick(int mode) = 0;
};

} // namespace desk
