// The main of a Qt Quick Test program (see halvoren_add_quick_test), named by the build.
#include <QtQuickTest>

#include "support/QuickTestMain.h"

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    HalvorenQuickTestSetup setup;
    return quick_test_main_with_setup(argc, argv, HALVOREN_QUICK_TEST_NAME, nullptr, &setup);
}
