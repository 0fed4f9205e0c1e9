#include "gui/MainWindow.h"

#include <QApplication>

#include <gtest/gtest.h>

// One application object for every GUI test; the windows are drawn offscreen.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    prepareApplication();
    return RUN_ALL_TESTS();
}
