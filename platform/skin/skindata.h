#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringView>

namespace platform {

// The value of the colour-scheme setting that stands for the built-in scheme.
inline constexpr QStringView kBuiltinSkin = u"imetal";

// Colours of a scheme. A scheme file ("skin.ini") holds them as "#rrggbb" (or a colour
// name) in these sections and keys, all required:
//   [Window]    Color, Text
//   [Button]    Face, Text
//   [Highlight] Color, Text
//   [Edit]      Base, AlternateBase
//   [Title]     Color, Text
// and optionally [Skin] Name, the scheme's own name.
struct SkinColors {
    QColor window;
    QColor windowText;
    QColor buttonFace;
    QColor buttonText;
    QColor highlight;
    QColor highlightText;
    QColor base;
    QColor alternateBase;
    QColor titleBar;
    QColor titleText;

    bool operator==(const SkinColors &) const = default;
};

// Holds back the application's style sheet while windows are built: a widget given its
// parent under a style sheet has its whole subtree styled again. The sheet of the last
// apply() made meanwhile is set when the outermost hold ends.
class StyleSheetHold {
public:
    StyleSheetHold();
    ~StyleSheetHold();
    StyleSheetHold(const StyleSheetHold &) = delete;
    StyleSheetHold &operator=(const StyleSheetHold &) = delete;
};

// Colour scheme component of the skinned windows: the built-in "imetal" scheme, or one
// loaded from a scheme file. Applying a scheme sets the application palette and style
// sheet and raises skinChanged(), which windows follow for what the palette does not
// reach (the journal grid's colours).
class SkinData : public QObject {
    Q_OBJECT
public:
    explicit SkinData(QObject *parent = nullptr);
    SkinData(const SkinData &) = delete;
    SkinData &operator=(const SkinData &) = delete;
    ~SkinData() override;

    // The colours of the built-in scheme.
    static SkinColors builtinColors();

    // Reads a scheme file; a relative path is taken under the program folder, in the
    // settings' form ("Skins\Steel\skin.ini") or with '/'. A missing, unreadable or
    // incomplete file returns false and changes nothing; otherwise the scheme becomes
    // current and is applied.
    bool loadFromFile(const QString &path);
    // Makes the built-in scheme current and applies it.
    void loadBuiltin();
    // Applies the current scheme again: palette, style sheet, skinChanged().
    void apply();

    // Reads the colours of a scheme file without applying them.
    static bool readSchemeFile(const QString &path, SkinColors *colors, QString *name = nullptr);

    const SkinColors &colors() const { return m_colors; }
    // Name of the current scheme: the file's [Skin] Name, its folder's name, or "imetal".
    const QString &name() const { return m_name; }
    // Full path of the loaded file; empty for the built-in scheme.
    const QString &fileName() const { return m_fileName; }
    bool isBuiltin() const { return m_fileName.isEmpty(); }

    // Colours of a data grid under the scheme.
    QColor gridFixedColor() const { return m_colors.buttonFace; }  // fixed cells
    QColor gridColor() const { return m_colors.window; }           // the grid
    QColor gridTextColor() const { return m_colors.windowText; }   // cell text
    QColor gridTitleTextColor() const { return m_colors.buttonText; } // titles

    static QPalette paletteOf(const SkinColors &colors);
    static QString styleSheetOf(const SkinColors &colors);

signals:
    void skinChanged();

private:
    SkinColors m_colors;
    QString m_name;
    QString m_fileName;
};

} // namespace platform
