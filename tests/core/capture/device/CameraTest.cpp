// Cameras: the format, rate and size choices over what a device offers, the device registry, and
// capture from the synthetic camera (lavfi frames behind the same interface as V4L2 nodes).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/device/CameraCaptureSession.h"
#include "capture/device/CameraFormats.h"
#include "config/Configuration.h"
#include "capture/device/VideoCaptureDevices.h"
#include "capture/device/VideoCaptureImpl.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

using namespace CameraFormats;

// The arguments are whole rates, the stored intervals their reciprocals, so the shortest interval
// belongs to the highest rate. Span(1, 30) gives rates 1.0 to 30.0 with the intervals 1/30 and
// 1/1, in that order.
FrameRateRange Span(int minRate, int maxRate)
{
    return {double(minRate), double(maxRate), {1, maxRate}, {1, minRate}};
}

TEST(CameraFormats, FormatChoiceFitsTheTargetWithoutExceedingItsArea)
{
    // The sizes are listed in the order the device would offer them, and chosen is an index into
    // that order.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> sizes;
        int targetWidth, targetHeight;
        size_t chosen;
    };
    // For 854x480 the larger 640x480 loses to 640x360: its ratio of 1.33 is far from the target's
    // 1.78, while 640x360 matches it almost exactly. With two equal candidates the later index is
    // expected, so a strict comparison in the choice would change the result.
    const std::vector<Case> cases = {
        {"exact size wins after a smaller one", {{640, 480}, {1280, 720}, {1920, 1080}}, 1280, 720, 1},
        {"nothing fits: the first", {{1920, 1080}, {3840, 2160}}, 1280, 720, 0},
        {"closest aspect and area", {{320, 240}, {640, 360}, {640, 480}}, 854, 480, 1},
        {"a later equal candidate wins", {{640, 360}, {640, 360}}, 1280, 720, 1},
        {"area beats a worse aspect", {{1280, 720}, {960, 720}}, 1280, 720, 0},
    };
    for (const auto& c : cases) {
        std::vector<Format> formats;
        for (auto [w, h] : c.sizes)
            formats.push_back({kNV12, w, h, {}});
        EXPECT_EQ(ChooseFormat(formats, c.targetWidth, c.targetHeight), c.chosen) << c.what;
    }
    // An empty list has no index to give, so the result tests as false. That differs from a list
    // in which nothing fits, where the first format is still used.
    EXPECT_FALSE(ChooseFormat({}, 1280, 720));

    // NV12 formats need no decoding: they are the candidates when there are any.
    const std::vector<Format> mixed = {{kMJPEG, 1280, 720, {}}, {kNV12, 640, 480, {}}, {kYUYV, 640, 480, {}}};
    // A hard assertion, because the next check reads element 0.
    ASSERT_EQ(Candidates(mixed).size(), 1u);
    EXPECT_EQ(Candidates(mixed)[0].pixelFormat, kNV12);
    const std::vector<Format> noNV12 = {{kMJPEG, 1280, 720, {}}, {kYUYV, 640, 480, {}}};
    // Without any NV12 format the filter lets the whole list through, so a camera that offers only
    // MJPEG and YUYV still has something to choose from.
    EXPECT_EQ(Candidates(noNV12).size(), 2u);
}

TEST(CameraFormats, FrameIntervalFromTheRangesOnOffer)
{
    // The fallback when no range serves the rate. At 1/24 it equals none of the other expected
    // intervals, so getting it back proves that nothing was chosen.
    const FrameInterval current {1, 24};
    struct Case {
        const char* what;
        std::vector<FrameRateRange> ranges;
        double rate;
        FrameInterval expected;
    };
    // Inside a range the rate is cut to a whole number: 29.97 becomes 1/29. Otherwise a fixed rate
    // at or above the request serves: 25 takes 30, while 60 finds only 30 and keeps the current
    // interval. A range that contains the rate wins over a fixed one listed earlier, and among
    // fixed ones the last that qualifies wins.
    const std::vector<Case> cases = {
        {"29.97 inside 1 to 30", {Span(1, 30)}, 29.97, {1, 29}},
        {"25 with a fixed 30", {Span(30, 30)}, 25, {1, 30}},
        {"60 with a fixed 30", {Span(30, 30)}, 60, current},
        {"a range after a fixed one", {Span(60, 60), Span(1, 30)}, 25, {1, 25}},
        {"the last fixed one at or above", {Span(60, 60), Span(30, 30)}, 25, {1, 30}},
        {"nothing offered", {}, 30, current},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFrameInterval(c.ranges, c.rate, current), c.expected) << c.what;
}

TEST(CameraFormats, DeliveredSizeMaxResolutionAndIdentifier)
{
    struct SizeCase {
        Size source;
        Size expected;
    };
    // The ratio is kept when shrinking: 1080x1920 is limited by its height, 720/1920 is 0.375, and
    // 1080 times 0.375 gives 405. 1440x400 covers 576,000 pixels against 921,600 in the target, so
    // it stays as it is although it is wider than 1280.
    for (const auto& c : std::vector<SizeCase> {{{1920, 1080}, {1280, 720}},
                                                 {{1080, 1920}, {405, 720}},
                                                 {{640, 480}, {640, 480}},
                                                 {{1280, 720}, {1280, 720}},
                                                 {{1440, 400}, {1440, 400}}})  // fitted by area only: a smaller area passes as it is
        EXPECT_EQ(TargetSize({1280, 720}, c.source), c.expected) << c.source.width << "x" << c.source.height;

    struct HeightsCase {
        std::vector<int> heights;
        int expected;
    };
    // The result is one of a set of known heights, not simply the tallest: 1440 alone yields 1080.
    // The floor is 480, which also answers for 360 and for an empty list. The order of the heights
    // does not matter, as 2160 before 480 shows.
    for (const auto& c : std::vector<HeightsCase> {{{480, 720, 1080}, 1080},
                                                    {{1440}, 1080},
                                                    {{360}, 480},
                                                    {{}, 480},
                                                    {{720}, 720},
                                                    {{2160, 480}, 2160}})
        EXPECT_EQ(MaxResolution(c.heights), c.expected);

    // Stable, non-negative, and different for different buses.
    EXPECT_EQ(DeviceIdentifier("usb-0000:00:14.0-1"), DeviceIdentifier("usb-0000:00:14.0-1"));
    EXPECT_NE(DeviceIdentifier("usb-0000:00:14.0-1"), DeviceIdentifier("usb-0000:00:14.0-2"));
    // The identifier must not be negative because -1 means no device in the stream settings.
    for (const char* bus : {"", "a", "usb-0000:00:14.0-1", "platform:vivid-000"})
        EXPECT_GE(DeviceIdentifier(bus), 0);
    // The remainder by 0x7FFFFFFF is at most 0x7FFFFFFE, so it fits a 32-bit int and the cast
    // cannot make it negative.
    EXPECT_EQ(DeviceIdentifier(""), int(14695981039346656037ull % 0x7FFFFFFFull));
}

// The camera backend is shared by the whole process, so each test puts its own in place and clears
// it afterwards. Once cleared, the next call to Current chooses a backend from the configuration
// again.
class Cameras : public testing::Test {
protected:
    // Two cameras, so that tests can address one that is not the first and a mix-up of devices
    // would show.
    void SetUp() override { CameraBackend::SetCurrent(CreateSyntheticCameraBackend(2)); }
    void TearDown() override { CameraBackend::SetCurrent(nullptr); }
};

TEST_F(Cameras, TheSyntheticCameraIsListedAndDeliversFramesFittedToTheRequest)
{
    const auto devices = VideoCaptureDevices::GetAvailableDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Synthetic Camera");
    EXPECT_EQ(devices[0].type, DeviceCaptureType::Video);
    EXPECT_EQ(devices[0].maxResolution, k1080p);
    // No entry is flagged as the default, yet a default device exists: the lookup below falls to
    // the first in the list.
    EXPECT_FALSE(devices[0].isDefault);
    // The index is not a position in the list but a number derived from the unique ID, and it is
    // what StartCapture expects.
    EXPECT_EQ(devices[0].index, DeviceIdentifier(devices[0].uniqueID));
    ASSERT_TRUE(VideoCaptureDevices::GetDefaultDevice());
    EXPECT_EQ(VideoCaptureDevices::GetDefaultDevice()->index, devices[0].index);

    struct Case {
        int width, height;
        double rate;
        int expectedWidth, expectedHeight;
    };
    // Only the NV12 formats are candidates: 854x480 gets 640x360 as it is; 320x180 fits none, so the first
    // (640x360) is captured and scaled down.
    for (const auto& c : std::vector<Case> {{854, 480, 30, 640, 360}, {1280, 720, 30, 1280, 720}, {320, 180, 15, 320, 180}}) {
        // Each case has a capture of its own, so no size or rate carries over from the case
        // before.
        VideoCaptureImpl camera;
        std::mutex mutex;
        int frames = 0;
        int width = 0, height = 0;
        std::optional<RTC::ColorSpace> colour;
        // The callback can run while the test is waiting, so the counter, size and colour space
        // are written under one mutex and read under the same one.
        ASSERT_TRUE(camera.StartCapture(c.width, c.height, c.rate, devices[1].index, [&](const RTC::VideoFrame& frame) {
            std::lock_guard lock(mutex);
            ++frames;
            width = frame.width();
            height = frame.height();
            colour = frame.color_space();
        }));
        EXPECT_TRUE(camera.CaptureStarted());
        // The condition takes the lock by itself, so the mutex must not be held around this wait.
        // Three frames show a running stream, not just a first picture.
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard lock(mutex);
            return frames >= 3;
        }, 10000));
        // Stopping comes before the lock: were the mutex held here, a callback blocked on it could
        // keep a stop that waits for that callback from finishing.
        camera.StopCapture();
        std::lock_guard lock(mutex);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
        // The optional is still empty if the last frame carried no colour space, and the next line
        // dereferences it.
        ASSERT_TRUE(colour);
        EXPECT_EQ(colour->primaries(), RTC::ColorSpace::PrimaryID::kBT709);
    }
}

TEST_F(Cameras, AnUnknownIdentifierStartsNothingAndAQuickStopNeverOpensTheDevice)
{
    // The log has to be watched before the first start, or the message about the missing index
    // would be lost.
    LogTail log;
    VideoCaptureImpl camera;
    // 12345 belongs to no listed camera. The failed start must leave the object usable, since the
    // same one is started again below.
    EXPECT_FALSE(camera.StartCapture(1280, 720, 30, 12345, [](const RTC::VideoFrame&) {}));
    EXPECT_FALSE(camera.CaptureStarted());
    EXPECT_TRUE(log.Contains("Failed to start capture: no such index"));

    const int id = VideoCaptureDevices::GetAvailableDevices().front().index;
    std::atomic<int> frames {0};
    // Starting reports success before the device is open; the setup follows later. The stop right
    // behind it has to cancel that setup, which shows in the missing "ActiveDeviceFormat" line and
    // in a frame count of 0.
    ASSERT_TRUE(camera.StartCapture(640, 360, 30, id, [&](const RTC::VideoFrame&) { ++frames; }));
    camera.StopCapture();
    EXPECT_FALSE(camera.CaptureStarted());
    EXPECT_FALSE(log.Contains("ActiveDeviceFormat"));
    EXPECT_EQ(frames, 0);
}

TEST_F(Cameras, ASessionThatRanTellsItsStartAndStopWithTheDeviceAndOneThatNeverRanTellsNothing)
{
    const auto devices = CameraBackend::Current()->ListDevices();
    ASSERT_EQ(devices.size(), 2u);
    struct Case {
        const char* what;
        bool start;
        bool waitForFrames;
        std::vector<std::string> expected;
    };
    const std::string name = devices[1].name;
    // The middle case starts and stops without waiting, so the stop overtakes the setup and none
    // of the three messages may appear, not even the one announcing the start.
    for (const auto& c : std::vector<Case> {
             {"ran", true, true, {"will start " + name, "did start " + name, "did stop " + name}},
             {"stopped before its setup", true, false, {}},
             {"never started", false, false, {}},
         }) {
        std::mutex mutex;
        std::vector<std::string> posted;
        const auto record = [&](const char* what) {
            // The label is captured by value because record's parameter is gone by the time a
            // notification arrives; the mutex and the list outlive the connections and are taken
            // by reference.
            return [&, what](const CameraDeviceInfo& device) {
                std::lock_guard lock(mutex);
                posted.push_back(std::string(what) + " " + device.name);
            };
        };
        auto* notifications = CaptureSessionNotifications::Default();
        // The sender is a shared object that outlives the case, so the connections are kept and
        // cut below. Left in place they would write into a list that no longer exists. With no
        // receiver object given, the functions run in the thread that emits, hence the lock in
        // them.
        const QMetaObject::Connection connections[] = {
            QObject::connect(notifications, &CaptureSessionNotifications::WillStartRunning, record("will start")),
            QObject::connect(notifications, &CaptureSessionNotifications::DidStartRunning, record("did start")),
            QObject::connect(notifications, &CaptureSessionNotifications::DidStopRunning, record("did stop")),
        };
        {
            // The session lives in an inner scope, so it is destroyed while the connections still
            // stand, and anything it posted on its way out would be recorded too.
            CameraCaptureSession session;
            std::atomic<int> frames {0};
            if (c.start)
                session.StartCapture(CameraBackend::Current(), devices[1], 640, 360, 30,
                                     [&](const RTC::VideoFrame&) { ++frames; });
            if (c.waitForFrames) {
                ASSERT_TRUE(WaitFor([&] { return frames >= 3; }, 10000)) << c.what;
            }
            session.StopCapture();
            // A second stop must be harmless and silent: the expected list holds "did stop" once.
            session.StopCapture();
        }
        for (const auto& connection : connections)
            QObject::disconnect(connection);
        std::lock_guard lock(mutex);
        // Comparing whole lists checks the order, the number and the device name of the messages
        // together.
        EXPECT_EQ(posted, c.expected) << c.what;
    }
}

TEST_F(Cameras, TheRegistryStandsConcurrentListingsAndLookUps)
{
    // The identifier is read before the threads start, so the lookups depend on nothing but the
    // registry.
    const int id = VideoCaptureDevices::GetAvailableDevices().front().index;
    std::atomic<bool> running {true};
    std::atomic<int> found {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            // These three threads list without pause until the lookup thread clears the flag, so
            // listings overlap the lookups for the whole run.
            while (running)
                VideoCaptureDevices::GetAvailableDevices();
        });
    threads.emplace_back([&] {
        // The flag is cleared only after the last lookup; without that the listing threads would
        // never end and the joins below would hang.
        for (int i = 0; i < 2000; ++i)
            found += VideoCaptureDevices::GetDevice(id) ? 1 : 0;
        running = false;
    });
    for (auto& thread : threads)
        thread.join();
    // Every one of the 2000 lookups must succeed: a registry that is briefly empty during a
    // listing would lower the count.
    EXPECT_EQ(found, 2000);
}

TEST(CameraBackendChoice, TheDevelopmentSettingAloneSelectsTheSyntheticCamera)
{
    struct Case {
        // Three states matter, not two: an absent property must behave like one set to false.
        std::optional<bool> setting;
        bool synthetic;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, false}, {false, false}, {true, true}}) {
        SCOPED_TRACE(c.setting ? (*c.setting ? "true" : "false") : "absent");
        if (c.setting)
            Configuration::SetPropertyBool(SyntheticCameraConfigKey, *c.setting);
        else
            Configuration::RemoveProperty(SyntheticCameraConfigKey);
        // Clearing comes after the property is written, so that the call to Current below chooses
        // under the new setting instead of keeping the backend of the previous case.
        CameraBackend::SetCurrent(nullptr);
        bool listed = false;
        // The list is searched by name because a machine may have real cameras; their presence
        // alone must not count as the synthetic one.
        for (const auto& device : CameraBackend::Current()->ListDevices())
            listed = listed || device.name == "Synthetic Camera";
        EXPECT_EQ(listed, c.synthetic);
    }
    // The property and the backend are shared with the other tests of the process, so both are put
    // back to their unset state.
    Configuration::RemoveProperty(SyntheticCameraConfigKey);
    CameraBackend::SetCurrent(nullptr);
}

TEST(V4L2Cameras, ListingCaptureNodesNeverFails)
{
    // No machine here has a capture node; the listing still runs over whatever /dev holds.
    for (const auto& device : CreateV4L2CameraBackend()->ListDevices()) {
        // With no nodes the loop body does not run, and the test then shows just that the listing
        // returns. Where there are nodes, each needs a bus and a path.
        EXPECT_FALSE(device.busInfo.empty());
        EXPECT_FALSE(device.path.empty());
    }
}

} // namespace
} // namespace Halvoren::Test
