// Audio tracks made and dropped while their source delivers on its own thread: the source calls the
// track from the moment the track registers until it unregisters, so neither end may overlap the
// track being built or torn down (the sanitizer build reports such an overlap as a race on the track's
// vtable pointers).
#include "rtc/pc/MediaTracks.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

using namespace Halvoren::RTC;

TEST(RtcMediaTracks, TracksMadeAndDroppedWhileTheSourceDeliversEachHearIt)
{
    const auto source = AudioSource::Create(false);
    std::atomic<bool> delivering {true};
    std::thread audioThread([&] {
        std::array<int16_t, 480> block;
        block.fill(1000);
        while (delivering)
            source->OnData(block.data(), 16, 48000, 1, block.size());
    });
    for (int round = 0; round < 200; ++round) {
        auto track = AudioTrack::Create("audio", source);
        int level = 0;
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return track->GetSignalLevel(&level) && level == 1000; })) << round;
    }
    delivering = false;
    audioThread.join();
}
