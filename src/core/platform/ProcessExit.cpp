#include "platform/ProcessExit.h"

#include <cstdio>
#include <cstdlib>

// GCC tells of a sanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALVOREN_SANITIZED_EXIT
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HALVOREN_SANITIZED_EXIT
#endif
#endif

namespace Halvoren {

void ExitWithoutLibraryTeardown(int status)
{
#if defined(HALVOREN_SANITIZED_EXIT)
    std::exit(status);
#else
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}

} // namespace Halvoren
