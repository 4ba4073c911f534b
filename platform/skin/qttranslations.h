#pragma once

namespace platform {

// Installs Qt's own Russian catalogues (standard buttons, dialogs, system error texts)
// from Qt's translations folder, whatever the system's language. Returns false when
// Qt's base catalogue is not installed; the texts then stay English.
bool installQtTranslations();

} // namespace platform
