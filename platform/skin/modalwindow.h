#pragma once

#include <functional>

class QDialog;

namespace platform {

// Runs a dialog modally and returns when it has closed. While a driver is installed
// (tests), the dialog is shown without a loop of its own and handed to the driver, which
// works it as the user would and closes it.
void execModal(QDialog &dialog);

using ModalDriver = std::function<void(QDialog &dialog)>;
// Process-wide; an empty function removes it. Returns the driver it replaces.
ModalDriver setModalDriver(ModalDriver driver);

} // namespace platform
