// Preloaded into every process of the AddressSanitizer test run (scripts/asan.sh), sanitizer or not.
//
// The sanitizer takes a stack of every allocation with libgcc's unwinder. Once anything has
// registered unwind tables at run time (the LLVM JIT behind Mesa's software Vulkan and GL drivers
// does, for each shader it compiles), the unwinder sorts them on the next lookup while holding its
// lock, and allocates for the sort: that allocation's stack asks the unwinder again, which waits for
// the lock its own thread holds. The JIT's code never throws and is never unwound through on purpose,
// so its tables are simply not registered here, and every allocation keeps its whole stack.
//
// Built without the sanitizer: programs that are not instrumented (the X server, the media server)
// get this library too and must not pull the sanitizer's runtime in with it.

void __register_frame(void* begin)
{
    (void)begin;
}

void __deregister_frame(void* begin)
{
    (void)begin;
}
