#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The colour-scheme chooser: offers the sub-folders of "Skins" under the program folder
// that hold a "skin.ini" and remembers, for its lifetime, the folder chosen last, which
// it preselects the next time.
class SkinFolderDialog {
public:
    SkinFolderDialog() = default;

    void setTitle(const QString &title) { m_title = title; }
    const QString &title() const { return m_title; }

    // Asks through the UI seam. Returns the chosen scheme file in the settings' form,
    // "Skins\<folder>\skin.ini", or empty when the user cancelled, chose nothing or no
    // scheme folder exists.
    QString execute();

    // The folder chosen last; empty before any choice.
    const QString &selectedFolder() const { return m_selected; }

    // Names of the scheme folders, sorted.
    static QStringList schemeFolders();
    // "Skins\<folder>\skin.ini".
    static QString schemeFilePath(const QString &folder);

private:
    QString m_title = QStringLiteral("Select skin");
    QString m_selected;
};

} // namespace platform
