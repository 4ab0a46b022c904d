#include <algorithm>
#include <climits>
#include <sstream>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/EditorPluginPattern.h"
#include "support/EditorPluginProcess.h"
#include "EditorTestIds.h"
#include "capture/editor/TessalineSyncSharedMemory.h"

using namespace TessalineSync;
using Halvoren::Test::EditorPluginProcess;
using Halvoren::Test::EditorTestSource;

namespace {

struct ObjectState {
    bool exists = false;
    long long size = 0;
    mode_t mode = 0;
};

ObjectState Stat(const std::string& name)
{
    ObjectState state;
    const int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return state;
    struct stat status {};
    fstat(fd, &status);
    close(fd);
    return {true, static_cast<long long>(status.st_size), static_cast<mode_t>(status.st_mode & 0777)};
}

void MakeObject(const std::string& name, size_t size, unsigned char fill)
{
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    if (size) {
        std::vector<unsigned char> bytes(size, fill);
        ASSERT_EQ(write(fd, bytes.data(), size), ssize_t(size));
    }
    close(fd);
}

bool MatchesPattern(const std::vector<unsigned char>& bytes, int seed)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != Halvoren::Test::EditorPatternByte(i, seed))
            return false;
    return true;
}

} // namespace

TEST(EditorChannels, NamesFollowTheSourceIdentifier)
{
    EditorTestSource source("OVL-Test");
    SharedStreamMetadata metadata;
    SharedStreamControl control;
    SharedVideoFrame video;
    SharedAudioSegment audio;
    // Created by this side here only so that each name can be seen.
    ASSERT_EQ(metadata.Open(source.id, true, true, true), kSuccess);
    ASSERT_EQ(control.Open(source.id, true, true, true), kSuccess);
    ASSERT_EQ(video.Open(source.id, true, true, true), kSuccess);
    ASSERT_EQ(audio.Open(source.id, true, true, true), kSuccess);
    const std::vector<std::pair<SharedChannel*, const char*>> channels = {
        {&metadata, "_metadata"}, {&control, "_control"}, {&video, "_video"}, {&audio, "_audio"}};
    for (const auto& [channel, suffix] : channels) {
        EXPECT_EQ(channel->ObjectName(), source.Object(suffix));
        EXPECT_TRUE(Stat(source.Object(suffix)).exists);
    }
    EXPECT_EQ(Stat(source.Object("_video")).size, 104857600);
    EXPECT_EQ(Stat(source.Object("_audio")).size, 10485760);
    EXPECT_EQ(SharedMemory("x", 1, true).Name(), "/x");
}

// What Open answers and leaves behind, for each state of the object beforehand.
TEST(EditorChannels, OpenCodesAndObjects)
{
    struct Case {
        const char* name;
        long long existingSize; // -1: no object
        bool create;
        int expected;
        long long sizeAfter; // -1: no object afterwards
        bool recordWritten;
    };
    const std::vector<Case> cases = {
        {"missing, read only", -1, false, kOpenFailed, -1, false},
        {"missing, created", -1, true, kSuccess, 1024, true},
        {"short object, created anew", 512, true, kSuccess, 1024, true},
        {"empty object, sized", 0, true, kSuccess, 1024, true},
        {"large object, kept", 2048, true, kSuccess, 2048, true},
        {"short object, never mapped past its end", 512, false, kOpenFailed, 512, false},
        {"exact object, read only", 1024, false, kSuccess, 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTestSource source("OVL-Open");
        if (c.existingSize >= 0) {
            MakeObject(source.Object("_control"), size_t(c.existingSize), 0xAB);
        }
        SharedStreamControl control;
        EXPECT_EQ(control.Open(source.id, c.create, c.create, true), c.expected);
        EXPECT_EQ(control.IsOpen(), c.expected == kSuccess);
        const auto state = Stat(source.Object("_control"));
        EXPECT_EQ(state.exists ? state.size : -1, c.sizeAfter);
        if (c.create && c.existingSize != 1024 && c.existingSize != 2048) {
            EXPECT_EQ(state.mode, 0600u) << "objects this side creates are for this user only";
        }
        if (c.recordWritten) {
            ASSERT_NE(control.Mapping(), nullptr);
            EXPECT_EQ(std::vector<unsigned char>(control.Mapping(), control.Mapping() + kControlBytes),
                      std::vector<unsigned char>(kControlBytes, 0));
        }
    }
}

TEST(EditorChannels, SecondOpenKeepsTheFirstMapping)
{
    EditorTestSource source("OVL-Twice");
    SharedStreamControl control;
    ASSERT_EQ(control.Open(source.id, true, true, true), kSuccess);
    unsigned char* first = control.Mapping();
    EXPECT_EQ(control.Open(source.id, true, true, true), kAlreadyOpen);
    EXPECT_EQ(control.Mapping(), first);
}

// The plug-in writes each record; the reader must see every field where the other side put it,
// and the control record the reader writes must reach the plug-in byte for byte.
TEST(EditorChannels, RecordsCrossTheProcessBoundaryByteForByte)
{
    EditorTestSource source("OVL-Layout");
    EditorPluginProcess plugin;
    ASSERT_EQ(plugin.Send("open " + source.id + " metadata 1024"), "ok");
    ASSERT_EQ(plugin.Send("metadata 5 3840 2160 V210 29.97 1 1 48000 6 9 16 9 1"), "ok");
    SharedStreamMetadata metadata;
    ASSERT_EQ(metadata.Open(source.id, false, false, true), kSuccess);
    int64_t stamp = 0;
    ASSERT_TRUE(metadata.Take(stamp));
    const auto& m = metadata.Record();
    EXPECT_EQ(stamp, 5);
    EXPECT_EQ(m.contentID, 7);
    EXPECT_EQ(m.width, 3840);
    EXPECT_EQ(m.height, 2160);
    EXPECT_EQ(m.pixelFormat, kPixelFormatV210);
    EXPECT_FLOAT_EQ(m.frameRate, 29.97f);
    EXPECT_EQ(m.hasVideo, 1);
    EXPECT_EQ(m.hasAudio, 1);
    EXPECT_EQ(m.sampleRate, 48000);
    EXPECT_EQ(m.channelCount, 6);
    EXPECT_EQ((std::vector<int>{m.primaries, m.transfer, m.matrix, m.fullRange}), (std::vector<int>{9, 16, 9, 1}));
    EXPECT_FALSE(metadata.Take(stamp)) << "the same record is taken once";

    SharedStreamControl control;
    ASSERT_EQ(control.Open(source.id, true, true, true), kSuccess);
    ASSERT_EQ(plugin.Send("open " + source.id + " control 1024"), "ok");
    StreamControlParams params{};
    params.header.marker = 1;
    params.header.stamp = 0x0102030405060708;
    params.hasVideo = 1;
    params.height = 1080;
    params.width = 1920;
    params.pixelFormat = kPixelFormatUYVY;
    params.frameRate = 25.0f;
    params.primaries = 1;
    params.transfer = 1;
    params.matrix = 1;
    params.fullRange = 0;
    params.hasAudio = 1;
    params.sampleRate = 48000;
    params.channelCount = 2;
    params.channelLabels[0] = 1;
    params.channelLabels[1] = 2;
    ASSERT_TRUE(control.Write(params));
    // marker, 7 zero bytes, stamp; hasVideo; height, width, "UYVY", 25.0f; reserved; colour 1 1 1 0;
    // hasAudio; 48000; 2 channels; labels 1 2; zeros to 136 bytes.
    const std::string golden = "0100000000000000" "0807060504030201" "01000000" "38040000" "80070000"
                               "55595659" "0000c841" "00000000" "01010100" "01000000" "80bb0000" "02000000"
                               "010200000000" + std::string(70 * 2, '0') + "00000000";
    EXPECT_EQ(plugin.Send("control"), "ok " + golden);
}

// Receive results as the plug-in publishes, holds, tears and stops.
TEST(EditorChannels, ReceiveCodesAndRetries)
{
    EditorTestSource source("OVL-Receive");
    EditorPluginProcess plugin;
    ASSERT_EQ(plugin.Send("open " + source.id + " video 104857600"), "ok");
    SharedVideoFrame video;
    ASSERT_EQ(video.Open(source.id, false, false, true), kSuccess);
    int64_t last = 0;
    std::vector<unsigned char> buffer(1920 * 1080 * 4);

    struct Step {
        const char* command; // empty: nothing sent
        bool sized;          // a buffer of the frame's size; otherwise none
        int timeoutUs;
        int expected;
        int64_t lastAfter;
    };
    const std::vector<Step> steps = {
        {"", true, 0, kNothingNewer, 0},
        {"video 0 BGRA 1920 1080 7680 1", true, 0, kNothingNewer, 0}, // stamp 0 is never taken
        {"video 3 BGRA 1920 1080 7680 1", false, 0, kBufferMismatch, 0},
        {"", true, 0, kSuccess, 3},
        {"", true, 0, kNothingNewer, 3},
        {"", true, 2000, kTimedOut, 3},
        {"video 4 BGRA 1920 -1080 7680 2", true, 0, kSuccess, 4}, // bottom-up rows need |height| × rowBytes
        {"hold video", true, 0, kNothingNewer, 4},
        {"torn video 9", true, 0, kBeingWritten, 4},
        {"", true, 2000, kBeingWritten, 4}, // also with a time-out
        {"video 10 BGRA 1920 1080 7680 3", true, 0, kSuccess, 10},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + " " + s.command);
        if (*s.command) {
            ASSERT_EQ(plugin.Send(s.command), "ok");
        }
        EXPECT_EQ(video.Receive(s.sized ? buffer.data() : nullptr, s.sized ? buffer.size() : 0, s.timeoutUs, last),
                  s.expected);
        EXPECT_EQ(last, s.lastAfter);
    }
    EXPECT_EQ(video.Current().metadata.rowBytes, 7680);
    EXPECT_EQ(video.Current().metadata.height, 1080);
    EXPECT_TRUE(MatchesPattern(buffer, 3));

    ASSERT_EQ(plugin.Send("open " + source.id + " audio 10485760"), "ok");
    SharedAudioSegment audio;
    ASSERT_EQ(audio.Open(source.id, false, false, true), kSuccess);
    int64_t lastAudio = 0;
    struct Segment {
        int format;
        size_t bytes;
    };
    // 2 channels of 480 frames: 2 bytes a sample for the 16-bit formats, 4 for the others.
    const std::vector<Segment> segments = {{1, 1920}, {2, 3840}, {3, 3840}, {4, 1920}, {5, 3840}, {6, 3840}};
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto stamp = std::to_string(i + 1);
        ASSERT_EQ(plugin.Send("audio " + stamp + " " + std::to_string(segments[i].format) + " 2 480 48000 " + stamp),
                  "ok");
        EXPECT_EQ(audio.Receive(nullptr, 0, 0, lastAudio), kBufferMismatch);
        std::vector<unsigned char> samples(segments[i].bytes);
        EXPECT_EQ(audio.Receive(samples.data(), samples.size(), 0, lastAudio), kSuccess)
            << "format " << segments[i].format;
        EXPECT_TRUE(MatchesPattern(samples, int(i + 1)));
    }
}

// Headers written by the other process are outside input: each hostile one is logged and dropped
// before anything is sized or copied from it, and the next sound record is taken.
TEST(EditorChannels, HostileHeadersAreDropped)
{
    EditorTestSource source("OVL-Hostile");
    EditorPluginProcess plugin;
    ASSERT_EQ(plugin.Send("open " + source.id + " video 104857600"), "ok");
    ASSERT_EQ(plugin.Send("open " + source.id + " audio 10485760"), "ok");
    SharedVideoFrame video;
    SharedAudioSegment audio;
    ASSERT_EQ(video.Open(source.id, false, false, true), kSuccess);
    ASSERT_EQ(audio.Open(source.id, false, false, true), kSuccess);
    const std::vector<std::string> videoHeaders = {
        "BGRA 1920 " + std::to_string(INT_MIN) + " 7680", // |INT_MIN| does not exist
        "BGRA 1920 1080 -7680",
        "BGRA 1920 1080 0",
        "BGRA 0 1080 7680",
        "BGRA 1920 0 7680",
        "BGRA 65536 65536 262144",       // 16 GiB
        "BGRA 1920 2147483647 2147483647", // overflows 32 bits and the channel
        "V210 8192 8192 21856",          // just past the 100 MiB channel
    };
    int64_t last = 0;
    int64_t stamp = 0;
    for (const auto& header : videoHeaders) {
        SCOPED_TRACE(header);
        std::istringstream in(header);
        std::string fourcc;
        long long width = 0, height = 0, rowBytes = 0;
        in >> fourcc >> width >> height >> rowBytes;
        // The plug-in writes the header only: poke its fields raw, then a stamp.
        auto hex32 = [](long long value) {
            char text[9];
            const auto v = static_cast<uint32_t>(value);
            std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >> 24);
            return std::string(text);
        };
        ASSERT_EQ(plugin.Send("poke video 24 " + hex32(height) + hex32(width) + hex32(rowBytes)), "ok");
        ++stamp;
        ASSERT_EQ(plugin.Send("poke video 8 " + hex32(stamp) + "00000000"), "ok");
        std::vector<unsigned char> small(16);
        EXPECT_EQ(video.Receive(small.data(), small.size(), 0, last), kBadHeader);
        EXPECT_EQ(last, stamp) << "a bad record is dropped, not retried";
        EXPECT_EQ(video.Receive(small.data(), small.size(), 0, last), kNothingNewer);
        EXPECT_EQ(video.Current().metadata.width, 0) << "a bad header never becomes the current frame";
    }
    ASSERT_EQ(plugin.Send("video 100 BGRA 4 2 16 5"), "ok");
    std::vector<unsigned char> frame(32);
    EXPECT_EQ(video.Receive(frame.data(), frame.size(), 0, last), kSuccess);
    EXPECT_TRUE(MatchesPattern(frame, 5));

    const std::vector<std::string> audioHeaders = {
        "3 0 480 48000",     // no channels
        "3 2 -480 48000",    // negative frames
        "3 2 0 48000",       // no frames
        "3 2 480 0",         // no rate
        "3 255 2147483647 48000", // far past the channel
        "1 8 1310720 48000", // just past the 10 MiB channel
    };
    int64_t lastAudio = 0;
    for (size_t i = 0; i < audioHeaders.size(); ++i) {
        SCOPED_TRACE(audioHeaders[i]);
        std::istringstream in(audioHeaders[i]);
        long long format = 0, channels = 0, frames = 0, hz = 0;
        in >> format >> channels >> frames >> hz;
        char fields[64];
        std::snprintf(fields, sizeof fields, "%08x%08x", __builtin_bswap32(uint32_t(hz)),
                      __builtin_bswap32(uint32_t(frames)));
        char counts[8];
        std::snprintf(counts, sizeof counts, "%02x%02x", unsigned(channels), unsigned(format));
        ASSERT_EQ(plugin.Send(std::string("poke audio 24 ") + fields + counts), "ok");
        char stampHex[17];
        std::snprintf(stampHex, sizeof stampHex, "%016llx", (unsigned long long)__builtin_bswap64(i + 1));
        ASSERT_EQ(plugin.Send(std::string("poke audio 8 ") + stampHex), "ok");
        std::vector<unsigned char> small(16);
        EXPECT_EQ(audio.Receive(small.data(), small.size(), 0, lastAudio), kBadHeader);
        EXPECT_EQ(lastAudio, int64_t(i + 1));
    }
}

// A writer that publishes frame after frame while the reader copies: every frame the reader
// accepts must be one whole frame, never the start of one and the end of the next.
TEST(EditorChannels, FramesChangedDuringTheCopyAreDropped)
{
    EditorTestSource source("OVL-Churn");
    EditorPluginProcess plugin;
    ASSERT_EQ(plugin.Send("open " + source.id + " video 104857600"), "ok");
    ASSERT_EQ(plugin.Send("video 1 BGRA 1920 1080 7680 1"), "ok");
    SharedVideoFrame video;
    ASSERT_EQ(video.Open(source.id, false, false, true), kSuccess);
    int64_t last = 0;
    std::vector<unsigned char> frame(1920 * 1080 * 4);
    // The first frame carries the pattern: taken before the churn, so only churned frames are checked.
    ASSERT_EQ(video.Receive(frame.data(), frame.size(), 0, last), kSuccess);
    plugin.SendWithoutAnswer("churn 2 400 BGRA 1920 1080 7680");
    int taken = 0;
    int dropped = 0;
    while (last < 400) {
        const int result = video.Receive(frame.data(), frame.size(), 100000, last);
        if (result == kTimedOut)
            break;
        if (result == kBeingWritten) {
            ++dropped;
            continue;
        }
        ASSERT_EQ(result, kSuccess);
        ++taken;
        // The churning writer fills a frame with its stamp's value.
        const unsigned char value = static_cast<unsigned char>(last);
        ASSERT_EQ(std::count(frame.begin(), frame.end(), value), std::ptrdiff_t(frame.size()))
            << "frame " << last << " mixes two frames";
    }
    EXPECT_EQ(plugin.Answer(), "ok");
    EXPECT_GT(taken, 0);
    RecordProperty("dropped", dropped);
}
