#pragma once

#include <QString>
#include <QStringView>

namespace platform {
class IniFile;
}

namespace data {

// A key of the settings file with its section and the default a reader gets when the
// key is absent (for integers and Booleans also when the value is empty or not a number).
struct TextSetting {
    QStringView section;
    QStringView key;
    QStringView def;
};
struct IntSetting {
    QStringView section;
    QStringView key;
    int def;
};
// Stored as "1" / "0"; read as an integer, any value but 0 is true.
struct BoolSetting {
    QStringView section;
    QStringView key;
    bool def;
};

// Every key of the settings file, declared once.
namespace settings {

// [Печать]: the explanation block of reports, the A4 blank, decimals of printed numbers.
inline constexpr BoolSetting PrintExplanations{u"Печать", u"Печать пояснений", true};
inline constexpr BoolSetting BlankA4{u"Печать", u"Бланк А4", false};
inline constexpr IntSetting Precision{u"Печать", u"Точность", 2};

// [ShowTip]: the tip of the day at start (kept as "true" / "false", shown only on
// exactly "true") and the pop-up hints.
inline constexpr TextSetting TipAtStart{u"ShowTip", u"Подсказки при загрузке программы", u"true"};
inline constexpr BoolSetting Hints{u"ShowTip", u"Подсказки в программе", true};

// [Расцветка]: "imetal" keeps the built-in scheme, anything else is a skin.ini path.
inline constexpr TextSetting Skin{u"Расцветка", u"Skin", u"imetal"};

// [Архивация]: days between automatic archives and the date of the last one;
// "19.02.2008" means never archived.
inline constexpr IntSetting ArchivePeriod{u"Архивация", u"Период архивации", 10};
inline constexpr TextSetting ArchiveDate{u"Архивация", u"Дата", u"19.02.2008"};

// [Arxiv_Path]: folders archives are written to and restored from. The declared default
// holds on Windows; readArchiveFolder() gives this platform's.
inline constexpr TextSetting ZipPath{u"Arxiv_Path", u"Path_to_zip", u"C:\\BackUp\\"};
inline constexpr TextSetting UnzipPath{u"Arxiv_Path", u"Path_to_unzip", u"C:\\BackUp\\"};

// [Режим работы]: working hours of new waybills and the petrol-or-gas question.
inline constexpr TextSetting WorkStart{u"Режим работы", u"Начало", u"09:00"};
inline constexpr TextSetting WorkEnd{u"Режим работы", u"Конец", u"18:00"};
inline constexpr BoolSetting AskPetrolOrGas{u"Режим работы", u"Выдать запрос Бензин/Газ", true};
inline constexpr BoolSetting GasByDefault{u"Режим работы", u"Газ по умолчанию", true};

// [Обед]: the lunch break of new waybills.
inline constexpr TextSetting LunchStart{u"Обед", u"Начало", u"12:00"};
inline constexpr TextSetting LunchEnd{u"Обед", u"Конец", u"13:00"};
inline constexpr BoolSetting LunchDeducted{u"Обед", u"Учесть обед", true};

} // namespace settings

// The archive folders' default: "C:\BackUp\" on Windows, elsewhere the folder BackUp in the
// user's home, with a final separator.
QString defaultArchiveFolder();
// An archive folder of [Arxiv_Path]: the default when the key is absent or, off Windows,
// holds a drive path ("C:\BackUp\"); a value present but empty stays empty.
QString readArchiveFolder(const platform::IniFile &ini, const TextSetting &s);

QString readSetting(const platform::IniFile &ini, const TextSetting &s);
int readSetting(const platform::IniFile &ini, const IntSetting &s);
bool readSetting(const platform::IniFile &ini, const BoolSetting &s);
// Each write reaches the file at once; a failed write throws platform::FileError.
void writeSetting(platform::IniFile &ini, const TextSetting &s, const QString &value);
void writeSetting(platform::IniFile &ini, const IntSetting &s, int value);
void writeSetting(platform::IniFile &ini, const BoolSetting &s, bool value);

} // namespace data

// The program-wide settings object on the settings file: created when the journal window
// is created, freed when it is destroyed; null outside that time.
extern platform::IniFile *AppIni;
