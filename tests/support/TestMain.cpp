/*
 * Runs a GoogleTest program in a temporary home. The home must exist before the data location is
 * fixed, and the source option must be taken out before GoogleTest parses the arguments and
 * narrowed to cases after.
 */
#include <QCoreApplication>
#ifdef HALVOREN_TEST_GUI
#include <QGuiApplication>
#endif
#ifdef HALVOREN_TEST_WIDGETS
#include <QApplication>
#endif
#include <gtest/gtest.h>

#include "platform/DataLocation.h"
#include "platform/ProcessExit.h"
#include "support/HangReport.h"
#include "support/SourceSelection.h"
#include "support/TestHome.h"

int main(int argc, char** argv)
{
    Halvoren::Test::ReportStacksBeforeTimeOut();
    Halvoren::Test::SetUpTestHome();
    // Fixed at start, as the application does; the log files go under it from the first line on.
    Halvoren::DataLocation::Get();
    Halvoren::Test::TakeSourceSelection(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (!Halvoren::Test::ApplySourceSelection())
        return 1;
    // The inner block destroys the application object before the home folder is removed and the
    // process ends.
    int result = 0;
    {
#if defined(HALVOREN_TEST_GUI)
        QGuiApplication app(argc, argv);
#elif defined(HALVOREN_TEST_WIDGETS)
        QApplication app(argc, argv);
#elif !defined(HALVOREN_TEST_OWN_APPLICATION)
        QCoreApplication app(argc, argv);
#endif
        result = RUN_ALL_TESTS();
    }
    Halvoren::Test::RemoveTestHome();
    Halvoren::ExitWithoutLibraryTeardown(result);
}
