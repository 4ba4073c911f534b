#include "data/settings.h"

#include "platform/system/inifile.h"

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

} // namespace data
