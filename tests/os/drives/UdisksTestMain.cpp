#include <QCoreApplication>

#include <gtest/gtest.h>

// Qt's D-Bus connections answer only where an application object exists.
int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
