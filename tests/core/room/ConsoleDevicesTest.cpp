#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "room/Console.h"
#include "support/WaitFor.h"

using namespace Halvoren::Console;

// The real services: the synthetic camera, the PulseAudio null sink with the microphone on its
// monitor, and the Xvfb screen.
TEST(ConsoleDevices, RealListsWithAndWithoutADisplay)
{
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ASSERT_FALSE(display.empty());
    // A camera's index is its stable identifier (from its bus information), an output's its position:
    // the system's default comes first, then every output. The sink's monitor is no microphone.
    const std::string devices = "Video inputs:\n1453492537 | Synthetic Camera\n\n"
                                "Audio inputs:\n0 | HalvorenMic\n\n"
                                "Audio outputs:\n0 | Default: HalvorenNull\n1 | HalvorenNull\n";
    {
        std::ostringstream out, err;
        // The screen list may need this thread's events: wait by running them.
        const QFuture<void> done = ListDevices(SystemDevices(), out, err);
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return done.isFinished(); }));
        EXPECT_EQ(out.str(), devices + "\nDisplays:\n60 | Screen 1\n\n");
        EXPECT_EQ(err.str(), "");
    }
    // Without an X server the screen may not be recorded: the permission line ends the output.
    unsetenv("DISPLAY");
    {
        std::ostringstream out, err;
        const QFuture<void> done = ListDevices(SystemDevices(), out, err);
        ASSERT_TRUE(done.isFinished());
        EXPECT_EQ(out.str(), devices
                                 + "This application does not have permission to record the screen. Please enable "
                                   "access for Terminal in Settings under Privacy & Security > Screen Recording.\n");
        EXPECT_EQ(err.str(), "");
    }
    setenv("DISPLAY", display.c_str(), 1);
}
