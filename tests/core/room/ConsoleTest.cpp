/*
 * Checks what ListDevices prints, and in what order it calls its device sources, using fakes
 * instead of real hardware. A Listing holds both the lists that the fakes return and the text
 * expected on each stream. Fake turns it into a DeviceSources whose functions log their names in a
 * shared vector, so one run checks both output and call order. Screens and Failing build futures
 * that are already finished, while the later test holds its promise open to see what is printed
 * before the screens arrive.
 */
#include <sstream>
#include <stdexcept>
#include <thread>

#include <QPromise>

#include <gtest/gtest.h>

#include "room/Console.h"

using namespace Halvoren::Console;

namespace {

// Compared as exact text. When access is refused it directly follows the audio outputs, with no
// blank line and no Displays heading.
constexpr char kPermission[] =
    "This application does not have permission to record the screen. Please enable access for Terminal in "
    "Settings under Privacy & Security > Screen Recording.\n";

// Filled by position in the tests, so a field added or moved here shifts the initializers of every
// row.
struct Listing {
    DeviceList videos;
    DeviceList microphones;
    DeviceList outputs;
    bool allowed = true;
    bool granted = false;
    // May be null when neither allowed nor granted is true: the source is then not called, and
    // calling an empty std::function would throw.
    std::function<QFuture<DeviceList>()> screens;
    std::string out;
    std::string err;
};

QFuture<DeviceList> Screens(DeviceList list)
{
    return QtFuture::makeReadyFuture(std::move(list));
}

// The exception keeps the static type Error, so Failing(42) stores an int. finish() comes before
// the promise is destroyed, since a QPromise destroyed unfinished cancels its future.
template<typename Error>
QFuture<DeviceList> Failing(Error error)
{
    QPromise<DeviceList> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
    return promise.future();
}

// The lambdas hold references to listing and calls, so both must outlive the returned sources and
// any use of them.
DeviceSources Fake(const Listing& listing, std::vector<std::string>& calls)
{
    DeviceSources sources;
    sources.prepare = [&calls] { calls.push_back("prepare"); };
    sources.videoInputs = [&] { calls.push_back("videos"); return listing.videos; };
    sources.audioInputs = [&] { calls.push_back("microphones"); return listing.microphones; };
    sources.audioOutputs = [&] { calls.push_back("outputs"); return listing.outputs; };
    sources.release = [&calls] { calls.push_back("release"); };
    sources.screenRecordingAllowed = [&] { calls.push_back("allowed?"); return listing.allowed; };
    sources.requestScreenRecording = [&] { calls.push_back("request"); return listing.granted; };
    sources.screens = [&] { calls.push_back("screens"); return listing.screens(); };
    return sources;
}

} // namespace

TEST(Console, OutputOfFakeLists)
{
    // The accented name is split into two literals because a hex escape takes every hex digit
    // after it, and the c of "cran" is one.
    const Listing cases[] = {
        {{{0, "FaceTime HD"}, {1, "Synthetic Camera 2"}}, {{3, "HalvorenMic"}}, {}, true, false,
         [] { return Screens({{69, "Built-in \xC3\xA9" "cran"}}); },
         "Video inputs:\n0 | FaceTime HD\n1 | Synthetic Camera 2\n\nAudio inputs:\n3 | HalvorenMic\n\nAudio outputs:\n"
         "\nDisplays:\n69 | Built-in \xC3\xA9" "cran\n\n",
         ""},
        // Nothing at all, and no screen recording even when asked.
        {{}, {}, {}, false, false, nullptr,
         std::string("Video inputs:\n\nAudio inputs:\n\nAudio outputs:\n") + kPermission, ""},
        // Granted when asked; two screens; outputs by position.
        {{}, {}, {{0, "HalvorenNull"}, {1, "Speakers"}}, false, true, [] { return Screens({{1, "A"}, {2, "B"}}); },
         "Video inputs:\n\nAudio inputs:\n\nAudio outputs:\n0 | HalvorenNull\n1 | Speakers\n\nDisplays:\n1 | A\n2 | B\n\n",
         ""},
        {{{0, "Cam"}}, {}, {}, true, false, [] { return Failing(std::runtime_error("no X server")); },
         "Video inputs:\n0 | Cam\n\nAudio inputs:\n\nAudio outputs:\n\nDisplays:\n",
         "Failed to list displays: no X server\n"},
        {{}, {}, {}, true, false, [] { return Screens({}); },
         "Video inputs:\n\nAudio inputs:\n\nAudio outputs:\n\nDisplays:\n\n", ""},
    };
    int row = 0;
    for (const Listing& listing : cases) {
        std::vector<std::string> calls;
        std::ostringstream out, err;
        QFuture<void> done = ListDevices(Fake(listing, calls), out, err);
        done.waitForFinished();
        EXPECT_EQ(out.str(), listing.out) << "row " << row;
        EXPECT_EQ(err.str(), listing.err) << "row " << row;
        // The services are released before the screens are asked for.
        std::vector<std::string> expected = {"prepare", "videos", "microphones", "outputs", "release", "allowed?"};
        // A row with allowed false and granted true expects both "request" and "screens", eight
        // calls in all; with both false the list ends at "request", seven calls.
        if (!listing.allowed)
            expected.push_back("request");
        if (listing.allowed || listing.granted)
            expected.push_back("screens");
        EXPECT_EQ(calls, expected) << "row " << row;
        ++row;
    }
}

TEST(Console, ScreensPrintWhenTheirListArrives)
{
    QPromise<DeviceList> promise;
    Listing listing {{}, {}, {}, true, false, [&promise] { return promise.future(); }, "", ""};
    std::vector<std::string> calls;
    std::ostringstream out, err;
    promise.start();
    QFuture<void> done = ListDevices(Fake(listing, calls), out, err);
    // The heading is out before the screens are known, and the future stays unfinished until they
    // are.
    EXPECT_EQ(out.str(), "Video inputs:\n\nAudio inputs:\n\nAudio outputs:\n\nDisplays:\n");
    EXPECT_FALSE(done.isFinished());
    std::thread([&promise] {
        promise.addResult(DeviceList {{7, "Late"}});
        promise.finish();
    }).join();
    done.waitForFinished();
    EXPECT_EQ(out.str(), "Video inputs:\n\nAudio inputs:\n\nAudio outputs:\n\nDisplays:\n7 | Late\n\n");
}

TEST(Console, OtherExceptionsAreNotHandled)
{
    // An int does not derive from std::exception, so it passes through the returned future to the
    // waiter and nothing is written to err.
    Listing listing {{}, {}, {}, true, false, [] { return Failing(42); }, "", ""};
    std::vector<std::string> calls;
    std::ostringstream out, err;
    QFuture<void> done = ListDevices(Fake(listing, calls), out, err);
    EXPECT_THROW(done.waitForFinished(), int);
    EXPECT_EQ(err.str(), "");
}
