#pragma once

class QTabWidget;
class QWidget;

namespace platform {

// Ctrl+Tab and Ctrl+PageDown turn a tab widget to its next page, Ctrl+Shift+Tab and
// Ctrl+PageUp to the previous one (round the ends, over the enabled pages), from
// whatever control of `scope` has the focus. The keys are taken before the control sees
// them, so no combo box, date or text steps its value on them. The focus goes into the
// page shown (where it was last there, else to its first control), so that a screen
// reader tells the page with the control. While a message box of the program is up they
// do nothing.
void installPageKeys(QTabWidget *pages, QWidget *scope);

} // namespace platform
