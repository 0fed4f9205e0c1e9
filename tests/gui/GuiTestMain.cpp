#include "gui/MainWindow.h"

#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

// One application object for every GUI test; the windows are drawn offscreen.
int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    prepareApplication();
    return RUN_ALL_TESTS();
}
