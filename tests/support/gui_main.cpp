// Main of the test programs with windows: offscreen (the test list is also read at build
// time without a display), the application's title, the ru_RU locale, a home of this
// process's own (the single-instance guard is per user, and test programs run in
// parallel), and a box that no test expects fails the test instead of waiting.
#include "platform/skin/testing/scriptedui.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Путевой лист ф.3"));
    QApplication::setApplicationDisplayName(QStringLiteral("Путевой лист ф.3"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ::testing::InitGoogleTest(&argc, argv);
    platform::testing::failOnUnexpectedUi();
    return RUN_ALL_TESTS();
}
