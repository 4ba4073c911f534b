/*
 * Starts KelvoranEdit: sets the Russian locales, creates the application, installs Qt translations
 * and accessibility, shows the single firm-editor window and returns the exit code of the event
 * loop.
 */
#include "firm_editor/editorstart.h"
#include "firm_editor/firmeditor.h"

#include "platform/skin/qttranslations.h"
#include "platform/widgets/accessibility.h"

#include <QApplication>

int EditorStart(int &argc, char **argv)
{
    platform::useRussianSystemLocale();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KelvoranEdit"));
    platform::useRussianLocale();
    platform::installQtTranslations();
    platform::installAccessibility();
    TForm1 form;
    form.show();
    return QApplication::exec();
}
