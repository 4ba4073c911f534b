#pragma once

namespace platform {
class IniFile;
}

// The program-wide settings object on the settings file: created when the journal window
// is created, freed when it is destroyed; null outside that time.
extern platform::IniFile *AppIni;
