/*
 * Tests the colour contrast helpers and how a loaded colour scheme reaches widgets. contrastRatio
 * gives 1 for equal colours and 21 for black against white. readableOn moves a colour's lightness,
 * keeping its hue, until it reaches the ratio against every given background, and otherwise
 * returns the extreme with more contrast. The DarkScheme fixture writes an ini scheme into a
 * temporary directory, and loadDark loads it into a SkinData. The tests show that loading changes
 * the running application, so TearDown reloads the built-in scheme for later tests. The tests
 * cover calendar weekends, scheme icons, focus marks and shared standard pictures.
 */
#include "platform/skin/contrast.h"
#include "platform/skin/schemestyle.h"
#include "platform/skin/skindata.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

TEST(ContrastTest, RatiosAndReadableShades)
{
    // The ratio does not depend on argument order.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    // Grey 0x77 on white falls just short of 4.5.
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::red, QColor(0x2c, 0x2f, 0x33)), 3.36, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::red, Qt::red), 1.0, 1e-9);

    // Already readable: kept.
    EXPECT_EQ(readableOn(Qt::black, {Qt::white}, 4.5), QColor(Qt::black));
    // Red on dark grey turns lighter, on white darker; it stays red.
    const QColor dark(0x2c, 0x2f, 0x33);
    // The result must pass on both backgrounds; it is checked against the lighter of the two, the
    // harder one for a lightened red.
    const QColor lighter = readableOn(Qt::red, {dark, QColor(0x35, 0x39, 0x3e)}, 4.5);
    EXPECT_GE(contrastRatio(lighter, QColor(0x35, 0x39, 0x3e)), 4.5);
    EXPECT_GT(lighter.lightness(), QColor(Qt::red).lightness());
    EXPECT_EQ(lighter.hslHue(), 0);
    const QColor darker = readableOn(Qt::red, {Qt::white}, 4.5);
    EXPECT_GE(contrastRatio(darker, Qt::white), 4.5);
    EXPECT_LT(darker.lightness(), QColor(Qt::red).lightness());
    EXPECT_EQ(darker.hslHue(), 0);
    // Unreachable on mid grey: black, the side with the more contrast.
    EXPECT_EQ(readableOn(Qt::red, {QColor(0x77, 0x77, 0x77)}, 7.0), QColor(Qt::black));
}

// A scheme of light text on dark grey buttons and fields, in a file of its own.
class DarkScheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Edit's base is the same dark grey as in the contrast test, with a slightly lighter
        // alternate base.
        f.write("[Window]\nColor=#3a3d42\nText=#e4e6e9\n[Button]\nFace=#4a4e54\nText=#eceef1\n"
                "[Highlight]\nColor=#d08a2e\nText=#1d1d1d\n[Edit]\nBase=#2c2f33\nAlternateBase=#35393e\n"
                "[Title]\nColor=#202226\nText=#f0c27a\n");
    }
    // Schemes change the whole application, so the built-in one is restored after every test.
    void TearDown() override { skin.loadBuiltin(); }
    QString file() const { return dir.filePath(QStringLiteral("skin.ini")); }
    const SkinColors &loadDark()
    {
        EXPECT_TRUE(skin.loadFromFile(file()));
        return skin.colors();
    }

    QTemporaryDir dir;
    SkinData skin;
};

QImage image(const QIcon &icon)
{
    // Converting to ARGB32 lets images and pixels be compared by value whatever the pixmap's
    // native format.
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(DarkScheme, CalendarWeekendsStayRedAndReadableUnderEveryScheme)
{
    skin.loadBuiltin();
    QCalendarWidget calendar;
    calendar.show();
    const auto check = [&](const SkinColors &c) {
        for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
            // Saturday and Sunday must read at 4.5 on both the base and the alternate base, and
            // keep hue 0, red.
            const QColor weekend = calendar.weekdayTextFormat(day).foreground().color();
            EXPECT_GE(contrastRatio(weekend, c.base), 4.5) << weekend.name().toStdString();
            EXPECT_GE(contrastRatio(weekend, c.alternateBase), 4.5) << weekend.name().toStdString();
            EXPECT_EQ(weekend.hslHue(), 0);
        }
        // Other days keep no foreground of their own and follow the palette.
        EXPECT_FALSE(calendar.weekdayTextFormat(Qt::Monday).hasProperty(QTextFormat::ForegroundBrush));
    };
    // Built-in, dark, then built-in again, so switching back must undo the dark scheme's changes.
    check(SkinData::builtinColors());
    check(loadDark());
    skin.loadBuiltin();
    check(SkinData::builtinColors());
}

TEST_F(DarkScheme, BlackPictogramsTakeTheButtonTextOnDarkButtons)
{
    skin.loadBuiltin();
    const QIcon close = schemeIcon(QStyle::SP_DialogCloseButton);
    const QIcon info = schemeIcon(QStyle::SP_MessageBoxInformation);
    const QImage plainClose = image(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    const QImage plainInfo = image(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // Dark pictures on light buttons stay as they are.
    EXPECT_EQ(image(close), plainClose);

    const SkinColors dark = loadDark();
    const QImage light = image(close);
    int opaque = 0;
    for (int y = 0; y < light.height(); ++y)
        for (int x = 0; x < light.width(); ++x) {
            const QRgb p = light.pixel(x, y);
            // Transparency is unchanged: only colour is recoloured, the shape stays.
            EXPECT_EQ(qAlpha(p), qAlpha(plainClose.pixel(x, y)));
            // Partly transparent edge pixels are blended with the background, so only fully opaque
            // ones are held to the ratio.
            if (qAlpha(p) < 255)
                continue;
            ++opaque;
            EXPECT_GE(contrastRatio(QColor(p), dark.buttonFace), 3.0) << x << "," << y;
        }
    // At least 50 opaque pixels, so the loop did check a real drawing.
    EXPECT_GT(opaque, 50);
    // Coloured pictures keep their colours.
    EXPECT_EQ(image(info), plainInfo);

    skin.loadBuiltin();
    EXPECT_EQ(image(close), plainClose);
}

} // namespace

// Every focusable kind of control draws differently when it has the focus, under the
// built-in scheme and each shipped one, also when the focus came from the program
// (Enter leading on) rather than from Tab.
TEST(FocusMark, EveryControlShowsItsFocusUnderEveryScheme)
{
    // The empty entry stands for the built-in scheme.
    QStringList schemes{QString()};
    for (const char *name : {"Graphite", "Pine", "Sand", "Steel"})
        schemes << QStringLiteral(KELVORAN_SOURCE_DIR "/resources/Skins/%1/skin.ini").arg(QLatin1String(name));
    SkinData skin;
    QStandardItemModel rows(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            rows.setItem(r, c, new QStandardItem(QStringLiteral("%1.%2").arg(r).arg(c)));

    // Each factory makes a fresh control for every scheme; the table comes both with rows and a
    // current row, and empty.
    const std::function<QWidget *()> kinds[] = {
        [] {
            auto *combo = new QComboBox;
            combo->addItems({QStringLiteral("Иванов И.И."), QStringLiteral("Петров П.П.")});
            return combo;
        },
        [] {
            auto *combo = new QComboBox;
            combo->setEditable(true);
            combo->addItems({QStringLiteral("09:00"), QStringLiteral("10:00")});
            return combo;
        },
        [] { return new QLineEdit(QStringLiteral("57")); },
        [] { return new QDateEdit(QDate(2026, 12, 13)); },
        [] { return new QSpinBox; },
        [] { return new QCheckBox(QStringLiteral("ОБЕД")); },
        [] { return new QRadioButton(QStringLiteral("на 1 день")); },
        [] { return new QPushButton(QStringLiteral("Печать путевки")); },
        [] {
            auto *b = new QToolButton;
            b->setText(QStringLiteral("ДОБАВИТЬ"));
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            return b;
        },
        [&rows] {
            auto *view = new QTableView;
            view->setModel(&rows);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->setCurrentIndex(rows.index(1, 0));
            return view;
        },
        [] { return new QTableView; }, // no rows
        [] { return new QPlainTextEdit(QStringLiteral("Опоздание")); },
    };
    for (const QString &scheme : schemes) {
        if (scheme.isEmpty())
            skin.loadBuiltin();
        else
            ASSERT_TRUE(skin.loadFromFile(scheme)) << scheme.toStdString();
        for (const auto &make : kinds) {
            QWidget window;
            // The layout belongs to the window, so control and other are reparented and deleted
            // with it at the end of each pass.
            auto *layout = new QVBoxLayout(&window);
            QWidget *control = make();
            auto *other = new QLineEdit;
            layout->addWidget(control);
            layout->addWidget(other);
            window.show();
            // Focus takes effect only in the active window, so the window is activated first.
            QApplication::setActiveWindow(&window);
            // Focus goes to the other field first, so the first grab shows the control unfocused;
            // then setFocus is called directly, not by Tab.
            other->setFocus();
            QCoreApplication::processEvents();
            const QImage unfocused = control->grab().toImage();
            control->setFocus();
            QCoreApplication::processEvents();
            ASSERT_TRUE(control->hasFocus());
            const QImage focused = control->grab().toImage();
            // Whole images are compared: any pixel that differs counts as a visible focus mark.
            EXPECT_NE(focused, unfocused) << control->metaObject()->className() << " under "
                                          << skin.name().toStdString();
        }
    }
    skin.loadBuiltin();
}

// A view filled with a dark colour (the pages of a report preview): its focus frame
// stands out from that fill as from the window, under every scheme.
TEST(FocusMark, AFrameStandsOutFromADarkView)
{
    QStringList schemes{QString()};
    for (const char *name : {"Graphite", "Pine", "Sand", "Steel"})
        schemes << QStringLiteral(KELVORAN_SOURCE_DIR "/resources/Skins/%1/skin.ini").arg(QLatin1String(name));
    SkinData skin;
    for (const QString &scheme : schemes) {
        if (scheme.isEmpty())
            skin.loadBuiltin();
        else
            ASSERT_TRUE(skin.loadFromFile(scheme)) << scheme.toStdString();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        struct PagesArea : QScrollArea {
            PagesArea() { setViewportMargins(1, 1, 1, 1); } // room for the frame's inner line
        };
        auto *area = new PagesArea;
        area->setBackgroundRole(QPalette::Dark);
        area->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(area);
        window.show();
        QApplication::setActiveWindow(&window);
        area->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(area->hasFocus());
        const QImage image = area->grab().toImage();
        // Sampled in the second column, half way down, where the 1-pixel viewport margin leaves
        // the frame's inner line.
        const QColor frame = image.pixelColor(1, image.height() / 2);
        const QColor fill = area->palette().color(QPalette::Dark);
        const QColor around = window.palette().color(QPalette::Window);
        // The frame must reach 3.0 against both the Dark fill inside and the window colour
        // outside.
        EXPECT_GE(contrastRatio(frame, fill), 3.0) << skin.name().toStdString() << " " << frame.name().toStdString();
        EXPECT_GE(contrastRatio(frame, around), 3.0) << skin.name().toStdString() << " " << frame.name().toStdString();
    }
    skin.loadBuiltin();
}

namespace {

// The shared standard pictures draw what the style draws, at every size and also after the
// application's style has changed (a style sheet wraps the style in one of its own).
TEST_F(DarkScheme, SharedStandardPicturesDrawAsTheStyle)
{
    skin.loadBuiltin();
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_DialogCloseButton, QStyle::SP_FileDialogContentsView,
                                               QStyle::SP_MessageBoxInformation};
    const auto check = [&] {
        for (const QStyle::StandardPixmap which : pictures) {
            // standardIcon is the shared picture; it must match the current style's own icon in
            // sizes and pixels.
            const QIcon shared = standardIcon(which);
            const QIcon own = QApplication::style()->standardIcon(which);
            ASSERT_FALSE(shared.isNull());
            EXPECT_EQ(shared.availableSizes(), own.availableSizes());
            for (const int size : {16, 24, 32, 48})
                EXPECT_EQ(shared.pixmap(size, size).toImage(), own.pixmap(size, size).toImage()) << which << " " << size;
            // A button painted with it shows the same picture as with the style's own.
            EXPECT_EQ(image(schemeIcon(which)), image(own));
        }
    };
    check();
    // Clearing and then restoring the style sheet changes the application's style each time;
    // checking after both shows the shared pictures follow the current style, and the saved sheet
    // is put back for later tests.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    check();
    qApp->setStyleSheet(sheet);
    check();
}

} // namespace
