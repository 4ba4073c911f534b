/*
 * Keeps the current colour scheme and pushes it into the application. A scheme file is read whole
 * into SkinColors by walking kColorKeys, or the built-in colours are taken. apply() then turns
 * those colours into a palette and a style sheet, installs SchemeStyle once and emits
 * skinChanged(). Style sheets go through setApplicationStyleSheet, which shares two file-level
 * values with StyleSheetHold: while any hold lives, the sheet is parked, and the last parked sheet
 * is set when the outermost hold ends.
 */
#include "platform/skin/skindata.h"
#include "platform/skin/schemestyle.h"

#include "platform/system/inifile.h"
#include "platform/system/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <optional>

namespace platform {
namespace {

// Blends channel by channel, share 0 giving a and 1 giving b, rounded to nearest; the result is
// opaque whatever the inputs' alpha. For example, share 0.5 of 31 and 243 gives 137.
QColor mix(const QColor &a, const QColor &b, double share)
{
    const auto part = [share](int x, int y) { return int(x * (1.0 - share) + y * share + 0.5); };
    return QColor(part(a.red(), b.red()), part(a.green(), b.green()), part(a.blue(), b.blue()));
}

// One required scheme-file entry and the SkinColors field it fills, through a pointer to member,
// so a single loop reads every colour.
struct ColorKey {
    const char16_t *section;
    const char16_t *key;
    QColor SkinColors::*member;
};

const ColorKey kColorKeys[] = {
    {u"Window", u"Color", &SkinColors::window},
    {u"Window", u"Text", &SkinColors::windowText},
    {u"Button", u"Face", &SkinColors::buttonFace},
    {u"Button", u"Text", &SkinColors::buttonText},
    {u"Highlight", u"Color", &SkinColors::highlight},
    {u"Highlight", u"Text", &SkinColors::highlightText},
    {u"Edit", u"Base", &SkinColors::base},
    {u"Edit", u"AlternateBase", &SkinColors::alternateBase},
    {u"Title", u"Color", &SkinColors::titleBar},
    {u"Title", u"Text", &SkinColors::titleText},
};

// An empty path stays empty so callers can reject it. Backslashes become '/' first, so
// Skins\Steel\skin.ini resolves to Skins/Steel/skin.ini under the program folder; an absolute path
// is only cleaned.
QString resolve(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::isAbsolutePath(p) ? QDir::cleanPath(p) : QDir::cleanPath(programPath(p));
}

// Number of StyleSheetHold objects alive, and the sheet last asked for while that number was above
// zero; only the latest request is kept.
int heldSheets = 0;
std::optional<QString> pendingSheet;

void setApplicationStyleSheet(const QString &sheet)
{
    // While held, a newer sheet overwrites any parked one and nothing is set until the outermost
    // hold ends.
    if (heldSheets > 0) {
        pendingSheet = sheet;
        return;
    }
    // Without a QApplication instance the sheet is dropped, not parked.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(sheet);
}

} // namespace

StyleSheetHold::StyleSheetHold()
{
    ++heldSheets;
}

StyleSheetHold::~StyleSheetHold()
{
    // Only the outermost hold goes on, and only when a sheet was parked; inner holds just count
    // down.
    if (--heldSheets > 0 || !pendingSheet)
        return;
    const QString sheet = *pendingSheet;
    // Cleared before setting so a later hold starts with nothing pending; with the count now zero,
    // the call below sets the sheet at once.
    pendingSheet.reset();
    // The sheet in force already styles every widget as this one would.
    const auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app && sheet == app->styleSheet())
        return;
    setApplicationStyleSheet(sheet);
}

SkinData::SkinData(QObject *parent)
    : QObject(parent), m_colors(builtinColors()), m_name(kBuiltinSkin.toString())
{
}

SkinData::~SkinData() = default;

SkinColors SkinData::builtinColors()
{
    // Calm metal grey with a slate-blue selection.
    SkinColors c;
    c.window = QColor(0xd5, 0xd9, 0xde);
    c.windowText = QColor(0x1f, 0x25, 0x2c);
    c.buttonFace = QColor(0xc2, 0xc8, 0xd0);
    c.buttonText = QColor(0x1b, 0x21, 0x29);
    c.highlight = QColor(0x5d, 0x78, 0x92);
    c.highlightText = QColor(0xff, 0xff, 0xff);
    c.base = QColor(0xf3, 0xf5, 0xf7);
    c.alternateBase = QColor(0xe4, 0xe8, 0xec);
    c.titleBar = QColor(0x4b, 0x57, 0x66);
    c.titleText = QColor(0xee, 0xf1, 0xf4);
    return c;
}

bool SkinData::readSchemeFile(const QString &path, SkinColors *colors, QString *name)
{
    const QString file = resolve(path);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    const IniFile ini(file);
    // Filled locally and copied out only after all ten entries passed, so a file missing one key
    // or holding an unparsable colour leaves *colors and *name untouched.
    SkinColors read;
    for (const ColorKey &k : kColorKeys) {
        const QString section = QString::fromUtf16(k.section);
        const QString key = QString::fromUtf16(k.key);
        if (!ini.valueExists(section, key))
            return false;
        // Takes whatever QColor::fromString parses, such as #rrggbb or a colour name, after
        // surrounding spaces are trimmed.
        const QColor color = QColor::fromString(ini.readString(section, key, QString()).trimmed());
        if (!color.isValid())
            return false;
        read.*k.member = color;
    }
    if (colors)
        *colors = read;
    if (name) {
        *name = ini.readString(QStringLiteral("Skin"), QStringLiteral("Name"), QString()).trimmed();
        if (name->isEmpty())
            *name = QFileInfo(file).dir().dirName();
    }
    return true;
}

bool SkinData::loadFromFile(const QString &path)
{
    SkinColors colors;
    QString name;
    if (!readSchemeFile(path, &colors, &name))
        return false;
    // Members change only after a successful read; m_fileName holds the resolved full path, and
    // its being non-empty marks the scheme as not built in.
    m_colors = colors;
    m_name = name;
    m_fileName = resolve(path);
    apply();
    return true;
}

void SkinData::loadBuiltin()
{
    m_colors = builtinColors();
    m_name = kBuiltinSkin.toString();
    m_fileName.clear();
    apply();
}

void SkinData::apply()
{
    // Only a widget application has a palette and style sheet to set; the notification
    // goes out in any case.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Installed once; the application owns it.
        static QPointer<SchemeStyle> style;
        // The pointer turns null only if that style object is destroyed; then a fresh SchemeStyle
        // is installed, otherwise repeated applies reuse it.
        if (!style) {
            style = new SchemeStyle;
            QApplication::setStyle(style);
        }
        // Under a StyleSheetHold the palette takes effect now while the sheet waits for the hold
        // to end.
        QApplication::setPalette(paletteOf(m_colors));
        setApplicationStyleSheet(styleSheetOf(m_colors));
    }
    emit skinChanged();
}

QPalette SkinData::paletteOf(const SkinColors &c)
{
    // Light, midlight, dark, mid and shadow follow from the button face.
    QPalette p(c.buttonFace, c.window);
    // Active and Inactive get the same colours, so an unfocused window looks the same; the scheme
    // has no text colour of its own, so Text uses windowText.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, c.window);
        p.setColor(g, QPalette::WindowText, c.windowText);
        p.setColor(g, QPalette::Text, c.windowText);
        p.setColor(g, QPalette::Button, c.buttonFace);
        p.setColor(g, QPalette::ButtonText, c.buttonText);
        p.setColor(g, QPalette::Base, c.base);
        p.setColor(g, QPalette::AlternateBase, c.alternateBase);
        p.setColor(g, QPalette::Highlight, c.highlight);
        p.setColor(g, QPalette::HighlightedText, c.highlightText);
        p.setColor(g, QPalette::ToolTipBase, c.base);
        p.setColor(g, QPalette::ToolTipText, c.windowText);
        p.setColor(g, QPalette::PlaceholderText, mix(c.windowText, c.base, 0.5));
        p.setColor(g, QPalette::Link, c.highlight);
        p.setColor(g, QPalette::BrightText, c.highlightText);
    }
    // Disabled text is pulled 55% toward its background: built-in windowText (31,37,44) on window
    // (213,217,222) gives (131,136,142).
    const QColor muted = mix(c.windowText, c.window, 0.55);
    p.setColor(QPalette::Disabled, QPalette::Window, c.window);
    p.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    p.setColor(QPalette::Disabled, QPalette::Text, muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, mix(c.buttonText, c.buttonFace, 0.55));
    p.setColor(QPalette::Disabled, QPalette::Button, c.buttonFace);
    // Disabled edit fields take the window colour instead of the base colour.
    p.setColor(QPalette::Disabled, QPalette::Base, c.window);
    p.setColor(QPalette::Disabled, QPalette::AlternateBase, c.window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, mix(c.highlight, c.window, 0.5));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.highlightText);
    return p;
}

// %1 occurs twice and arg fills both, so the tooltip border matches the menu bar; name() writes
// #rrggbb, dropping any alpha.
QString SkinData::styleSheetOf(const SkinColors &c)
{
    // The palette reaches everything else; the menu bar takes the title colours.
    return QStringLiteral("QMenuBar { background-color: %1; color: %2; }\n"
                          "QMenuBar::item { background: transparent; padding: 3px 8px; }\n"
                          "QMenuBar::item:selected, QMenuBar::item:pressed { background-color: %3; color: %4; }\n"
                          "QToolTip { color: %5; background-color: %6; border: 1px solid %1; }\n")
        .arg(c.titleBar.name(), c.titleText.name(), c.highlight.name(), c.highlightText.name(),
             c.windowText.name(), c.base.name());
}

} // namespace platform
