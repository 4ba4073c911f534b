/*
 * Checks how SkinData loads colour schemes from ini files under the program folder and puts them
 * into the application palette and style sheet. It also covers the chooser that lists scheme
 * folders and the hold that delays style sheet changes. SkinFixture points the program folder at a
 * temporary directory for each test and writes scheme files in cp1251. Relative paths with
 * backslashes are resolved against that folder. A file that does not give every expected key a
 * valid colour changes nothing, and no signal is sent. SkinFolderDialog is answered through
 * ScriptedUi and returns a relative path that loadFromFile accepts.
 */
#include "platform/skin/skindata.h"
#include "platform/skin/skinfolderdialog.h"
#include "platform/skin/testing/scriptedui.h"
#include "platform/system/cp1251.h"
#include "platform/system/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;
using platform::testing::ScriptedUi;

namespace {

// A complete scheme with six sections. The title colour is given by name, not as hex, to show that
// named colours are accepted as well.
const char *const kGoodScheme = "[Skin]\nName=Морская\n"
                                "[Window]\nColor=#102030\nText=#f0f0f0\n"
                                "[Button]\nFace=#203040\nText=#e0e0e0\n"
                                "[Highlight]\nColor=#aa5500\nText=#000000\n"
                                "[Edit]\nBase=#0a0a0a\nAlternateBase=#151515\n"
                                "[Title]\nColor=navy\nText=#ffffff\n";

// A program folder of its own with a "Skins" folder.
struct SkinFixture : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override { setProgramFolder(dir.path()); }
    // The folder is cleared after each test, so that later code does not resolve paths against a
    // deleted directory.
    void TearDown() override { setProgramFolder(QString()); }

    // Creates Skins/<folder>/skin.ini under the fixture's folder and returns its absolute path.
    QString writeScheme(const QString &folder, const QByteArray &text)
    {
        QDir(dir.path()).mkpath("Skins/" + folder);
        const QString path = dir.filePath("Skins/" + folder + "/skin.ini");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toCp1251(QString::fromUtf8(text))); // scheme files are cp1251, like the settings
        return path;
    }
};

TEST_F(SkinFixture, GoodSchemeBecomesCurrentAndIsApplied)
{
    writeScheme("Sea", kGoodScheme);
    SkinData skin;
    // A fresh SkinData starts with the built-in scheme.
    EXPECT_TRUE(skin.isBuiltin());
    EXPECT_EQ(skin.name(), "imetal");
    // Windows that follow the notification find the new palette already in force.
    QList<QColor> windowColours;
    QObject::connect(&skin, &SkinData::skinChanged,
                     [&] { windowColours << QApplication::palette().color(QPalette::Window); });

    // The settings keep the path in this form, relative to the program folder.
    ASSERT_TRUE(skin.loadFromFile("Skins\\Sea\\skin.ini"));
    // One emission for the load, and by that time the Window colour of the palette is already the
    // scheme's.
    EXPECT_EQ(windowColours, QList<QColor>({QColor("#102030")}));
    EXPECT_FALSE(skin.isBuiltin());
    EXPECT_EQ(skin.name(), "Морская");
    // fileName keeps the resolved absolute path, not the form that was passed in.
    EXPECT_EQ(skin.fileName(), dir.filePath("Skins/Sea/skin.ini"));

    const SkinColors &c = skin.colors();
    EXPECT_EQ(c.window, QColor("#102030"));
    EXPECT_EQ(c.windowText, QColor("#f0f0f0"));
    EXPECT_EQ(c.buttonFace, QColor("#203040"));
    EXPECT_EQ(c.buttonText, QColor("#e0e0e0"));
    EXPECT_EQ(c.highlight, QColor("#aa5500"));
    EXPECT_EQ(c.highlightText, QColor("#000000"));
    EXPECT_EQ(c.base, QColor("#0a0a0a"));
    EXPECT_EQ(c.alternateBase, QColor("#151515"));
    // The name navy is read as 0, 0, 128.
    EXPECT_EQ(c.titleBar, QColor(0, 0, 128));
    EXPECT_EQ(c.titleText, QColor("#ffffff"));

    // The journal grid: fixed cells, grid, text, titles.
    EXPECT_EQ(skin.gridFixedColor(), c.buttonFace);
    EXPECT_EQ(skin.gridColor(), c.window);
    EXPECT_EQ(skin.gridTextColor(), c.windowText);
    EXPECT_EQ(skin.gridTitleTextColor(), c.buttonText);

    const QPalette p = QApplication::palette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), c.windowText);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Button), c.buttonFace);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::ButtonText), c.buttonText);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Highlight), c.highlight);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::HighlightedText), c.highlightText);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Base), c.base);
    EXPECT_EQ(p.color(QPalette::Active, QPalette::AlternateBase), c.alternateBase);
    // The title colour appears in the style sheet in hex form.
    EXPECT_TRUE(qApp->styleSheet().contains("#000080"));

    // Back to the built-in scheme.
    skin.loadBuiltin();
    // Returning to the built-in scheme also emits skinChanged, which records a second colour.
    EXPECT_EQ(windowColours, QList<QColor>({QColor("#102030"), SkinData::builtinColors().window}));
    EXPECT_TRUE(skin.isBuiltin());
    EXPECT_EQ(skin.colors(), SkinData::builtinColors());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), SkinData::builtinColors().window);
}

TEST_F(SkinFixture, WhatIsNotASchemeChangesNothing)
{
    writeScheme("Sea", kGoodScheme);
    // Variants of the good scheme: cut before the Title section, one key removed, a colour that
    // does not parse, an empty value, and a folder that bears the file's name.
    QByteArray noTitle = kGoodScheme;
    noTitle.truncate(noTitle.indexOf("[Title]"));
    writeScheme("NoTitle", noTitle);
    QByteArray noKey = kGoodScheme;
    noKey.replace("AlternateBase=#151515\n", "");
    writeScheme("NoKey", noKey);
    QByteArray badColour = kGoodScheme;
    badColour.replace("Face=#203040", "Face=серый");
    writeScheme("BadColour", badColour);
    QByteArray emptyColour = kGoodScheme;
    emptyColour.replace("Face=#203040", "Face=");
    writeScheme("EmptyColour", emptyColour);
    QDir(dir.path()).mkpath("Skins/Folder/skin.ini");

    // An empty path and the built-in scheme's name fail as well; the built-in scheme is not a
    // loadable file.
    const QString notSchemes[] = {
        "Skins\\Missing\\skin.ini", "Skins\\NoTitle\\skin.ini", "Skins\\NoKey\\skin.ini",
        "Skins\\BadColour\\skin.ini", "Skins\\EmptyColour\\skin.ini", "Skins\\Folder\\skin.ini",
        "", "IMETAL",
    };
    SkinData skin;
    // A valid scheme is loaded first, so the test can show that each failure leaves it in place.
    ASSERT_TRUE(skin.loadFromFile(dir.filePath("Skins/Sea/skin.ini"))); // an absolute path serves too
    const SkinColors before = skin.colors();
    const QPalette paletteBefore = QApplication::palette();
    int changes = 0;
    QObject::connect(&skin, &SkinData::skinChanged, [&] { ++changes; });
    for (const QString &path : notSchemes) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(skin.loadFromFile(path));
        EXPECT_EQ(skin.colors(), before);
        EXPECT_EQ(skin.name(), "Морская");
        EXPECT_EQ(skin.fileName(), dir.filePath("Skins/Sea/skin.ini"));
    }
    // No signal for any of the failed loads, and the palette is untouched.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(QApplication::palette(), paletteBefore);
}

TEST_F(SkinFixture, SchemeFileIsFoundUnderTheProgramFolderNotTheCurrentOne)
{
    writeScheme("Sea", kGoodScheme);
    QTemporaryDir other;
    const QString saved = QDir::currentPath();
    // The current directory is moved on purpose; the first load below still succeeds because
    // resolution uses the program folder.
    ASSERT_TRUE(QDir::setCurrent(other.path()));
    SkinData skin;
    EXPECT_TRUE(skin.loadFromFile("Skins\\Sea\\skin.ini"));
    setProgramFolder(other.path());
    // readSchemeFile is static and takes a null output pointer. Once the program folder points
    // elsewhere, the same relative path no longer finds the file.
    EXPECT_FALSE(SkinData::readSchemeFile("Skins\\Sea\\skin.ini", nullptr));
    QDir::setCurrent(saved);
}

TEST(ShippedSkinsTest, EveryShippedSchemeIsComplete)
{
    // The schemes shipped in the source tree's resources; there must be at least three of them.
    const QDir skins(QStringLiteral(KELVORAN_SOURCE_DIR "/resources/Skins"));
    const QStringList folders = skins.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_GE(folders.size(), 3);
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        SkinColors colors;
        QString name;
        // Each folder must hold a complete skin.ini with a name, and its text colours must differ
        // from their backgrounds.
        EXPECT_TRUE(SkinData::readSchemeFile(skins.filePath(folder + "/skin.ini"), &colors, &name));
        EXPECT_FALSE(name.isEmpty());
        EXPECT_NE(colors.window, colors.windowText);
        EXPECT_NE(colors.highlight, colors.highlightText);
    }
}

// ---- the skin-folder chooser ----

TEST_F(SkinFixture, ChooserOffersSchemeFoldersAndPreselectsTheLastChoice)
{
    writeScheme("Steel", kGoodScheme);
    writeScheme("amber", kGoodScheme);
    writeScheme("Pine", kGoodScheme);
    // Empty has no skin.ini, so it is not offered.
    QDir(dir.path()).mkpath("Skins/Empty");

    SkinFolderDialog dialog;
    ScriptedUi ui;
    ui.choose(UiRequestKind::SkinFolder, "Steel")
        .choose(UiRequestKind::SkinFolder, QString())
        .choose(UiRequestKind::SkinFolder, "Empty");

    // The chooser answers with the relative backslash path of the chosen folder's scheme.
    EXPECT_EQ(dialog.execute(), "Skins\\Steel\\skin.ini");
    const UiRequest &first = ui.requests()[0];
    EXPECT_EQ(first.caption, "Select skin");
    // Sorted regardless of letter case, with the folder that has no scheme left out. Nothing is
    // preselected the first time.
    EXPECT_EQ(first.items, QStringList({"amber", "Pine", "Steel"}));
    EXPECT_TRUE(first.selectedItem.isEmpty());
    EXPECT_EQ(first.directory, QDir::toNativeSeparators(dir.filePath("Skins")));

    // Cancelled: nothing chosen, the earlier choice is still preselected next time.
    EXPECT_EQ(dialog.execute(), QString());
    EXPECT_EQ(ui.requests()[1].selectedItem, "Steel");

    // Only an offered folder counts.
    EXPECT_EQ(dialog.execute(), QString());
    EXPECT_EQ(dialog.selectedFolder(), "Steel");

    // What the chooser returns loads as it stands.
    SkinData skin;
    // schemeFilePath builds the same relative path from a folder name.
    EXPECT_TRUE(skin.loadFromFile(SkinFolderDialog::schemeFilePath(dialog.selectedFolder())));
}

TEST_F(SkinFixture, ChooserWithoutSkinsFolderOffersNothing)
{
    // The fresh temporary folder has no Skins folder, yet one request is still made, with no
    // items.
    SkinFolderDialog dialog;
    ScriptedUi ui;
    ui.choose(UiRequestKind::SkinFolder, QString());
    EXPECT_EQ(dialog.execute(), QString());
    EXPECT_TRUE(ui.last().items.isEmpty());
}

} // namespace

namespace {

// While windows are built under a hold, the application's style sheet stays as it was;
// the sheet of the last scheme applied meanwhile is set when the outermost hold ends, and
// a menu bar built in the hold then takes the scheme's title colours.
TEST_F(SkinFixture, StyleSheetHeldWhileWindowsAreBuilt)
{
    writeScheme("Sea", kGoodScheme);
    SkinData skin;
    // Loading the built-in scheme gives a known, non-empty sheet to compare against.
    skin.loadBuiltin();
    const QString builtin = qApp->styleSheet();
    ASSERT_FALSE(builtin.isEmpty());
    QMenuBar bar;
    {
        // Holds nest: only the end of the outermost hold sets the sheet.
        StyleSheetHold outer;
        {
            StyleSheetHold inner;
            ASSERT_TRUE(skin.loadFromFile("Skins\\Sea\\skin.ini"));
            // The palette is in force at once; only the sheet waits.
            EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#102030"));
            bar.addMenu(QStringLiteral("Файл"));
        }
        // The inner hold has ended but the outer one still runs, so the sheet is unchanged.
        EXPECT_EQ(qApp->styleSheet(), builtin);
    }
    EXPECT_EQ(qApp->styleSheet(), SkinData::styleSheetOf(skin.colors()));
    bar.resize(200, 30);
    const QImage shown = bar.grab().toImage();
    // A point near the right end of the 200-by-30 bar is expected in the scheme's navy title
    // colour.
    EXPECT_EQ(QColor(shown.pixel(190, 15)), QColor(0, 0, 128));

    // A hold in which no scheme is applied leaves the sheet alone.
    { StyleSheetHold idle; }
    EXPECT_EQ(qApp->styleSheet(), SkinData::styleSheetOf(skin.colors()));
    // Outside any hold, the built-in sheet is set at once.
    skin.loadBuiltin();
    EXPECT_EQ(qApp->styleSheet(), builtin);
}

} // namespace
