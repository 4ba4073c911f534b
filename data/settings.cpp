/*
 * Reads and writes text, integer and boolean settings in an ini file. Each setting gives its
 * section and key, and a read also uses the setting's default. The archive folder has a
 * per-platform default, which also replaces a folder that is not stored or, off Windows, one that
 * starts with a drive letter.
 */
#include "data/settings.h"

#include "platform/system/inifile.h"

#include <QDir>
#include <QRegularExpression>

// The global pointer starts null, and nothing here assigns it.
platform::IniFile *AppIni = nullptr;

namespace data {

QString readSetting(const platform::IniFile &ini, const TextSetting &s)
{
    return ini.readString(s.section.toString(), s.key.toString(), s.def.toString());
}

int readSetting(const platform::IniFile &ini, const IntSetting &s)
{
    return ini.readInteger(s.section.toString(), s.key.toString(), s.def);
}

bool readSetting(const platform::IniFile &ini, const BoolSetting &s)
{
    return ini.readBool(s.section.toString(), s.key.toString(), s.def);
}

void writeSetting(platform::IniFile &ini, const TextSetting &s, const QString &value)
{
    ini.writeString(s.section.toString(), s.key.toString(), value);
}

void writeSetting(platform::IniFile &ini, const IntSetting &s, int value)
{
    ini.writeInteger(s.section.toString(), s.key.toString(), value);
}

void writeSetting(platform::IniFile &ini, const BoolSetting &s, bool value)
{
    ini.writeBool(s.section.toString(), s.key.toString(), value);
}

QString defaultArchiveFolder()
{
#ifdef Q_OS_WIN
    // On Windows, the default is the ZipPath setting's own default.
    return settings::ZipPath.def.toString();
#else
    // Elsewhere, the default is a BackUp folder in the user's home, with a trailing slash.
    return QDir::homePath() + QStringLiteral("/BackUp/");
#endif
}

QString readArchiveFolder(const platform::IniFile &ini, const TextSetting &s)
{
    const QString folder = readSetting(ini, s);
#ifndef Q_OS_WIN
    // Off Windows, a value that starts with a drive letter and a colon, e.g. D:\Arc, gives the
    // default folder.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(folder).hasMatch())
        return defaultArchiveFolder();
#endif
    // A key that is absent gives defaultArchiveFolder rather than the default of setting s.
    return ini.valueExists(s.section.toString(), s.key.toString()) ? folder : defaultArchiveFolder();
}

} // namespace data
