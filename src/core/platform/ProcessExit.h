#pragma once

namespace Halvoren {

// Ends the process with status once everything of ours is torn down, without running the exit
// handlers of the libraries loaded into it.
//
// Qt Multimedia keeps its PulseAudio connection in a global that its exit handler closes without
// taking that connection's loop lock, while the loop's thread still reads from the sound server.
// The server speaks up right after the last stream of a process stops (its devices go idle), which is
// just when a process ends, and a message read in that moment is dispatched into freed state: an
// abort at exit. Nothing that library frees there outlives the process anyway.
//
// Under a sanitizer the process ends normally: their findings become the exit status in their own
// exit handlers.
[[noreturn]] void ExitWithoutLibraryTeardown(int status);

} // namespace Halvoren
