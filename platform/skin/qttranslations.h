#pragma once

#include <QFileDialog>

namespace platform {

// Called before the application object is made. Qt takes the system's locale from the
// environment once, and its file dialogs write sizes, dates and file types by it: where
// the environment names another locale or none ("C"), it is made to name the Russian one.
void useRussianSystemLocale();

// Called after it: Qt's default locale is Russian, and the C library keeps reading and
// writing numbers with a dot whatever the locale.
void useRussianLocale();

// Installs Qt's own Russian catalogues (standard buttons, dialogs, system error texts)
// from Qt's translations folder, whatever the system's language, and the Russian of the
// few texts of Qt's dialogs that the catalogues lack. Returns false when Qt's base
// catalogue is not installed; Qt's texts then stay English.
bool installQtTranslations();

// The options of the program's file dialogs: the desktop's own dialog translates by the
// C library's locale, so where the system has no Russian locale Qt's dialog is shown.
QFileDialog::Options fileDialogOptions();

} // namespace platform
