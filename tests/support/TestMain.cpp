#include <QCoreApplication>
#ifdef HALVOREN_TEST_GUI
#include <QGuiApplication>
#endif
#ifdef HALVOREN_TEST_WIDGETS
#include <QApplication>
#endif
#include <gtest/gtest.h>

// GCC tells of AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define HALVOREN_TEST_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVOREN_TEST_ADDRESS_SANITIZER
#endif
#endif

#if defined(HALVOREN_TEST_ADDRESS_SANITIZER)
#include <dlfcn.h>
#endif

#include "platform/DataLocation.h"
#include "platform/ProcessExit.h"
#include "support/SourceSelection.h"
#include "support/TestHome.h"

int main(int argc, char** argv)
{
#if defined(HALVOREN_TEST_ADDRESS_SANITIZER)
    // The Vulkan loader unloads the drivers it tried and the layers with the last instance, and GLX its
    // driver with the display; what they set up once for the process would then look leaked, under no
    // name, to the leak checker: they stay mapped instead.
    for (const char* library : {"libvulkan_lvp.so", "libvulkan_radeon.so", "libvulkan_intel.so", "libvulkan_intel_hasvk.so",
                                "libVkLayer_MESA_device_select.so", "libVkLayer_khronos_validation.so",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
#endif
    Halvoren::Test::SetUpTestHome();
    // Fixed at start, as the application does; the log files go under it from the first line on.
    Halvoren::DataLocation::Get();
    Halvoren::Test::TakeSourceSelection(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (!Halvoren::Test::ApplySourceSelection())
        return 1;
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
