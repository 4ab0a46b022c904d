// A program that starts crash reporting and then ends as its argument says: "segv" (a write
// through a null pointer), "abort", or "clean" (closes reporting and exits).
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

#include "telemetry/Telemetry.h"

// Kept out of the undefined-behaviour checks, which would otherwise end the sanitizer build's child
// with their own report before the write faults.
__attribute__((no_sanitize("undefined"))) static void WriteThroughNull()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    Halvoren::Telemetry::Init();
    if (std::strcmp(argv[1], "segv") == 0) {
        WriteThroughNull();
    } else if (std::strcmp(argv[1], "abort") == 0) {
        std::abort();
    }
    Halvoren::Telemetry::Close();
    return std::strcmp(argv[1], "clean") == 0 ? 0 : 3;
}
