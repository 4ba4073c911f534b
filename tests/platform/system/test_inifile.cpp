/*
 * Tests an INI reader and writer whose file is stored in code page 1251 with CRLF line ends. It
 * covers defaults for a missing file or key, the integer, boolean and string rules, and names
 * matched without letter case. It also checks rewrites that keep other lines in place and the code
 * page conversion itself. The fixture writes and reads the raw file through the same conversion
 * functions, so expected contents are compared as decoded text. Two IniFile objects on one path
 * see each other's writes, and no reload call is made between them.
 */
#include "platform/system/cp1251.h"
#include "platform/system/errors.h"
#include "platform/system/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::IniFile;

namespace {

// Each test gets a fresh temporary folder, so the INI file starts out absent.
struct IniFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath("Kelvoran.INI"); }
    // ASSERT_TRUE in a void helper returns only from the helper, and the test goes on after it.
    void writeRaw(const QString &text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(platform::toCp1251(text));
    }
    QString readRaw() const
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return platform::fromCp1251(f.readAll());
    }
};

TEST_F(IniFixture, MissingFileReadsDefaultsAndFirstWriteCreatesIt)
{
    IniFile ini(path());
    EXPECT_EQ(ini.readString("Архивация", "Дата", "19.02.2008"), "19.02.2008");
    EXPECT_EQ(ini.readInteger("Архивация", "Период архивации", 10), 10);
    EXPECT_TRUE(ini.readBool("Печать", "Печать пояснений", true));
    // The three reads left no file behind. The first write creates it with just that section and
    // key.
    EXPECT_FALSE(QFile::exists(path()));
    ini.writeString("Архивация", "Дата", "12.12.2026");
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(readRaw(), "[Архивация]\r\nДата=12.12.2026\r\n");
}

TEST_F(IniFixture, ValueRules)
{
    writeRaw("[Печать]\r\nБланк А4=yes\r\nТочность=\r\n[ShowTip]\r\nПодсказки при загрузке программы=TRUE\r\n"
             "[Arxiv_Path]\r\nPath_to_zip=\r\n[X]\r\nTwo=2\r\nNeg=-3\r\nZero=0\r\n");
    IniFile ini(path());
    // def is the default passed to readBool, and expected is what it must return. Booleans are
    // read as integers, so "yes" gives the default either way.
    struct Case { const char *section, *key; bool def, expected; };
    const Case bools[] = {
        {"Печать", "Бланк А4", false, false}, // not an integer: default
        {"Печать", "Бланк А4", true, true},
        {"X", "Two", false, true},            // any non-zero integer is true
        {"X", "Neg", false, true},
        {"X", "Zero", true, false},
        {"Печать", "Точность", true, true},   // empty: default
        {"Печать", "нет такого", true, true},
    };
    for (const auto &c : bools)
        EXPECT_EQ(ini.readBool(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key << " def " << c.def;
    // An empty value is no integer, so the default 2 comes back.
    EXPECT_EQ(ini.readInteger("Печать", "Точность", 2), 2);
    // Strings come back exactly as stored, with no change of letter case.
    EXPECT_EQ(ini.readString("ShowTip", "Подсказки при загрузке программы", "true"), "TRUE");
    // Unlike readInteger and readBool, a key that is present with an empty value gives the empty
    // string, not the default.
    EXPECT_EQ(ini.readString("Arxiv_Path", "Path_to_zip", "C:\\BackUp\\"), ""); // present but empty
    EXPECT_EQ(ini.readString("Arxiv_Path", "Path_to_unzip", "C:\\BackUp\\"), "C:\\BackUp\\");
}

TEST_F(IniFixture, NamesMatchWithoutLetterCase)
{
    writeRaw("[печать]\r\nбланк а4=1\r\n");
    IniFile ini(path());
    EXPECT_TRUE(ini.readBool("ПЕЧАТЬ", "БЛАНК А4", false));
    ini.writeBool("Печать", "Бланк А4", false);
    EXPECT_EQ(readRaw(), "[печать]\r\nбланк а4=0\r\n"); // replaced in place, no duplicate
}

TEST_F(IniFixture, WritesKeepOtherLinesAndTwoObjectsAgree)
{
    writeRaw("; comment\r\n[Режим работы]\r\nНачало=09:00\r\n\r\n[Обед]\r\nНачало=12:00\r\n");
    // a and b are separate objects on one file. Each read below sees the other object's last
    // write.
    IniFile a(path()), b(path());
    a.writeString("Режим работы", "Конец", "18:00");
    EXPECT_EQ(b.readString("Режим работы", "Конец", "x"), "18:00");
    b.writeString("Режим работы", "Начало", "08:30");
    EXPECT_EQ(a.readString("Режим работы", "Начало", "x"), "08:30");
    a.writeInteger("Архивация", "Период архивации", 20);
    // A new key goes at the end of its section, before the blank line. An unknown section is added
    // at the end after a blank line, and the comment line stays.
    EXPECT_EQ(readRaw(), "; comment\r\n[Режим работы]\r\nНачало=08:30\r\nКонец=18:00\r\n\r\n[Обед]\r\nНачало=12:00\r\n"
                         "\r\n[Архивация]\r\nПериод архивации=20\r\n");
}

TEST_F(IniFixture, FileIsCp1251)
{
    IniFile ini(path());
    ini.writeString("Расцветка", "Skin", "Ёлка");
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(QByteArray("\xD0\xE0\xF1\xF6\xE2\xE5\xF2\xEA\xE0"))); // "Расцветка"
    EXPECT_TRUE(bytes.contains(QByteArray("\xA8\xEB\xEA\xE0")));                     // "Ёлка"
}

TEST_F(IniFixture, FailedWriteThrows)
{
    // The folder does not exist, so the write cannot create the file and throws FileError.
    IniFile ini(dir.filePath("no/such/folder/x.INI"));
    EXPECT_THROW(ini.writeString("A", "B", "C"), platform::FileError);
}

TEST(Cp1251, RoundTripOfTheWholeCodePage)
{
    QByteArray all;
    // All 256 byte values, so every code page position is decoded once.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = platform::fromCp1251(all);
    EXPECT_EQ(text.at(0xC0), QChar(0x0410));
    EXPECT_EQ(text.at(0xFF), QChar(0x044F));
    EXPECT_EQ(text.at(0xB9), QChar(0x2116)); // №
    // Encoding the decoded text gives back every byte, so no position decodes to a character that
    // encodes to another byte.
    EXPECT_EQ(platform::toCp1251(text), all);
    // Characters outside the code page become '?', while the euro sign has a byte of its own.
    EXPECT_EQ(platform::toCp1251(QString::fromUtf8("a€\u4e2d")), QByteArray("a\x88?"));
}

} // namespace
