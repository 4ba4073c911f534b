#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include "platform/skin/testing/scriptedui.h"

int main(int argc, char **argv)
{
    // Windows are never shown; the test list is also read without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Путевой лист ф.3"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ::testing::InitGoogleTest(&argc, argv);
    platform::testing::failOnUnexpectedUi();
    return RUN_ALL_TESTS();
}
