// Linked into every test executable of the ThreadSanitizer build only.
//
// QProcess starts its children with clone(CLONE_VM | CLONE_VFORK): the child borrows the parent's
// memory, and the calling thread's TLS, until it execs. The sanitizer intercepts clone() and runs its
// fork-child hooks in that child, and with the memory shared they land on the parent: the whole
// process is marked "after a multi-threaded fork" (its next new thread kills it), the registry
// forgets the other threads, and the thread that started the child ignores its own locks and
// accesses from then on (a lock it takes looks missing on its side of a later report).
//
// This definition, in the executable, comes before the sanitizer's: a vfork-style clone goes straight
// to the C library, which is what the child needs (it only sets up descriptors and execs); any other
// clone still goes through the sanitizer.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

CloneFunction LibcClone()
{
    static const auto function = reinterpret_cast<CloneFunction>(
        dlsym(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD), "clone"));
    return function;
}

CloneFunction SanitizerClone()
{
    static const auto function = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    return function;
}

} // namespace

extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    // The C library reads these three only when the flags ask for them; passing them on is harmless.
    va_list more;
    va_start(more, argument);
    auto* parentTid = va_arg(more, pid_t*);
    auto* tls = va_arg(more, void*);
    auto* childTid = va_arg(more, pid_t*);
    va_end(more);
    constexpr int kVforkLike = CLONE_VM | CLONE_VFORK;
    const auto target = (flags & kVforkLike) == kVforkLike ? LibcClone() : SanitizerClone();
    return target(function, stack, flags, argument, parentTid, tls, childTid);
}
