#include "platform/skin/modalwindow.h"

#include <QDialog>

#include <utility>

namespace platform {

namespace {

ModalDriver &driverSlot()
{
    static ModalDriver driver;
    return driver;
}

} // namespace

void execModal(QDialog &dialog)
{
    // A copy: the driver may install another one while it works.
    const ModalDriver driver = driverSlot();
    if (!driver) {
        dialog.exec();
        return;
    }
    dialog.show();
    driver(dialog);
}

ModalDriver setModalDriver(ModalDriver driver)
{
    return std::exchange(driverSlot(), std::move(driver));
}

} // namespace platform
