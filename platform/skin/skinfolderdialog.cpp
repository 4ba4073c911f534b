/*
 * Lists the scheme folders under the program's Skins folder and asks the user to pick one through
 * askUser. A pick counts only if it is one of the listed names; it is then remembered in
 * m_selected and turned into a relative path with backslashes, which SkinData resolves under the
 * program folder.
 */
#include "platform/skin/skinfolderdialog.h"

#include "platform/skin/uiseam.h"

#include "platform/system/programfolder.h"

#include <QDir>
#include <QFileInfo>

namespace platform {
namespace {

const QString kSkinsFolder = QStringLiteral("Skins");
const QString kSkinFile = QStringLiteral("skin.ini");

} // namespace

QStringList SkinFolderDialog::schemeFolders()
{
    const QDir skins(programPath(kSkinsFolder));
    QStringList out;
    const QStringList folders =
        skins.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &folder : folders) {
        // A folder without a skin.ini file is left out; entries come sorted by name, ignoring
        // case.
        if (QFileInfo(skins.filePath(folder + QLatin1Char('/') + kSkinFile)).isFile())
            out << folder;
    }
    return out;
}

QString SkinFolderDialog::schemeFilePath(const QString &folder)
{
    return kSkinsFolder + QLatin1Char('\\') + folder + QLatin1Char('\\') + kSkinFile;
}

QString SkinFolderDialog::execute()
{
    UiRequest request;
    request.kind = UiRequestKind::SkinFolder;
    request.caption = m_title;
    request.directory = QDir::toNativeSeparators(programPath(kSkinsFolder));
    request.items = schemeFolders();
    request.selectedItem = m_selected;
    const QString chosen = askUser(request).path;
    // Only an offered folder counts.
    if (chosen.isEmpty() || !request.items.contains(chosen))
        return QString();
    // Only a valid choice updates the remembered folder; a cancel keeps the previous preselection.
    m_selected = chosen;
    return schemeFilePath(chosen);
}

} // namespace platform
