#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/skin/testing/scriptedui.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The single-instance guard is per user: a home of this process's own keeps tests that
    // run in parallel from taking each other for a running copy.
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
