// Preloaded with NoJitUnwindTables.c (scripts/asan.sh).
//
// The Vulkan loader unloads the drivers it tried and the layers with the last instance, and GLX its
// driver (Mesa's swrast_dri.so) with the display. What they set up once for the process (under
// pthread_once) is then held by the memory of a library that is gone, and the leak check at exit
// takes it for leaked under no name. Kept mapped, that memory stays reachable. Done in every process
// of the sanitizer build, whatever its main (the tests', Qt Quick Test's, the program's own).

#include <dlfcn.h>
#include <stddef.h>

// Present only where the sanitizer's runtime is: the programs that are not instrumented get nothing.
extern void __lsan_do_leak_check(void) __attribute__((weak));

__attribute__((constructor)) static void KeepDriversMapped(void)
{
    static const char* const libraries[] = {
        "libvulkan_lvp.so",
        "libvulkan_radeon.so",
        "libvulkan_intel.so",
        "libvulkan_intel_hasvk.so",
        "libVkLayer_MESA_device_select.so",
        "libVkLayer_khronos_validation.so",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
    };
    if (!__lsan_do_leak_check)
        return;
    for (size_t i = 0; i < sizeof libraries / sizeof libraries[0]; ++i)
        dlopen(libraries[i], RTLD_LAZY | RTLD_NODELETE);
}
