#include <QCoreApplication>
#ifdef HALVOREN_TEST_GUI
#include <QGuiApplication>
#endif
#include <gtest/gtest.h>

#include "platform/DataLocation.h"
#include "support/TestHome.h"

int main(int argc, char** argv)
{
    Halvoren::Test::SetUpTestHome();
    // Fixed at start, as the application does; the log files go under it from the first line on.
    Halvoren::DataLocation::Get();
    testing::InitGoogleTest(&argc, argv);
#ifdef HALVOREN_TEST_GUI
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
