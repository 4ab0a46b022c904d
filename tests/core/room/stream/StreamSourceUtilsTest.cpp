// Finding cameras and microphones by index and name: cameras from a device list of the test's own
// behind the camera interface, microphones from the test's PulseAudio server.
#include <gtest/gtest.h>

#include <QString>

#include "capture/device/CameraBackend.h"
#include "room/stream/StreamSourceUtils.h"
#include "support/PulseAudioTestServer.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// Cameras with the names a test needs; the list can change between calls, like plugging.
class NamedCameras : public CameraBackend {
public:
    std::vector<CameraDeviceInfo> ListDevices() override
    {
        // Built anew from names on every call, so a changed list shows at the next lookup. All
        // cameras share the path /dev/null and differ only in the name and the bus text made from
        // it.
        std::vector<CameraDeviceInfo> devices;
        for (const auto& name : names)
            devices.push_back({"/dev/null", "bus:" + name, name, {{CameraFormats::kNV12, 1280, 720, {}}}});
        return devices;
    }
    Input InputFor(const CameraDeviceInfo&, const CameraFormats::Format&, CameraFormats::FrameInterval) override
    {
        return {};
    }
    std::vector<std::string> names;
};

class SourceLookups : public testing::Test {
protected:
    void SetUp() override { CameraBackend::SetCurrent(cameras); }
    // The current backend is shared by the whole process; without this the named cameras would
    // still be installed for the next test.
    void TearDown() override { CameraBackend::SetCurrent(nullptr); }
    std::shared_ptr<NamedCameras> cameras = std::make_shared<NamedCameras>();
};

TEST_F(SourceLookups, CameraNamesCompareWholeAndIgnoringCase)
{
    // The first two names differ in case alone, so a lookup that ignores case matches both. The
    // first in the list wins: "caméra été" is expected at position 0 although the entry at
    // position 1 matches it exactly.
    cameras->names = {"Caméra Été", "caméra été", "Desk Cam"};
    const auto list = StreamSourceUtils::GetVideoCaptureDevices();
    ASSERT_EQ(list.size(), 3u);
    struct Case {
        std::string name;
        std::optional<size_t> found; // position in the list
    };
    // Accented letters have to fold too, so lower-casing ASCII letters alone would fail on "CAMÉRA
    // ÉTÉ". "Desk" and "Desk Cam " with its trailing space find nothing, as neither a prefix nor
    // untrimmed text is the whole name.
    for (const auto& c : std::vector<Case> {{"Caméra Été", 0},
                                            {"CAMÉRA ÉTÉ", 0},
                                            {"caméra été", 0},
                                            {"desk cam", 2},
                                            {"Desk", std::nullopt},
                                            {"Desk Cam ", std::nullopt},
                                            {"", std::nullopt}}) {
        const auto device = StreamSourceUtils::GetVideoCaptureDeviceWithName(c.name);
        // Past this check both sides agree, so *c.found is read only when it holds a position.
        ASSERT_EQ(device.has_value(), c.found.has_value()) << c.name;
        if (device) {
            EXPECT_EQ(device->index, list[*c.found].index) << c.name;
        }
    }
    // Index 0 finds nothing although three cameras are listed: a camera's index is not its
    // position, and has to be taken from a listed device.
    for (int index : {-1, 0, 12345})
        EXPECT_FALSE(StreamSourceUtils::GetVideoCaptureDeviceWithIndex(index)) << index;
    ASSERT_TRUE(StreamSourceUtils::GetVideoCaptureDeviceWithIndex(list[2].index));
    EXPECT_EQ(StreamSourceUtils::GetVideoCaptureDeviceWithIndex(list[2].index)->name, "Desk Cam");

    // Unplugged between two calls: the second does not find it; no camera at all finds nothing.
    cameras->names = {"Caméra Été"};
    // The index comes from the earlier list, so this fails if the lookup answers from remembered
    // devices instead of listing again.
    EXPECT_FALSE(StreamSourceUtils::GetVideoCaptureDeviceWithIndex(list[2].index));
    cameras->names.clear();
    EXPECT_FALSE(StreamSourceUtils::GetVideoCaptureDeviceWithName("Caméra Été"));
    EXPECT_FALSE(StreamSourceUtils::GetVideoCaptureDeviceDefault());
    EXPECT_TRUE(StreamSourceUtils::GetVideoCaptureDevices().empty());
}

TEST_F(SourceLookups, MicrophonesByPositionAndNameWithTheDefaultMarked)
{
    // A second microphone named "Micro Été", hearing a sink of its own (monitors are not listed as
    // microphones).
    PulseAudio::ScopedSink sink("halvoren_ete", 2);
    // The load prints the module's number, which is needed to unload it at the end. atoi gives 0
    // for text that is no number, so the check below also catches a load that failed.
    const int module = std::atoi(PulseAudio::Pactl("load-module module-remap-source master=halvoren_ete.monitor "
                                                   "source_name=halvoren_ete_mic source_properties=device.description=Micro_Été")
                                     .c_str());
    ASSERT_GT(module, 0);
    std::optional<DeviceCaptureSource> monitor;
    // The new microphone may take a moment to be listed, so the listing is polled. Searching for
    // "Été" alone leaves open how the rest of the name is spelled.
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& device : StreamSourceUtils::GetAudioCaptureDevices())
            if (device.name.find("Été") != std::string::npos)
                monitor = device;
        return monitor.has_value();
    }));
    const auto list = StreamSourceUtils::GetAudioCaptureDevices();
    for (size_t i = 0; i < list.size(); ++i) {
        // Microphones, unlike the cameras above, are numbered by position. That makes -1 and the
        // list's size the nearest values outside the range, and both are tried below.
        EXPECT_EQ(list[i].index, int(i));
        EXPECT_EQ(list[i].type, DeviceCaptureType::Audio);
        // The default is told by isDefault alone; a marker inside the name would get in the way of
        // finding the device by name.
        EXPECT_EQ(list[i].name.find("(default)"), std::string::npos);
    }
    // QString folds the accented letters as well. É is two bytes in UTF-8, so lower-casing byte by
    // byte would not do.
    const auto byFoldedName = StreamSourceUtils::GetAudioCaptureDeviceWithName(QString::fromStdString(monitor->name).toLower().toStdString());
    ASSERT_TRUE(byFoldedName);
    EXPECT_EQ(byFoldedName->uniqueID, monitor->uniqueID);
    // The first five bytes are only a prefix of the name, which must not match here any more than
    // it does for cameras.
    EXPECT_FALSE(StreamSourceUtils::GetAudioCaptureDeviceWithName(monitor->name.substr(0, 5)));
    EXPECT_EQ(StreamSourceUtils::GetAudioCaptureDeviceWithIndex(monitor->index)->uniqueID, monitor->uniqueID);
    EXPECT_FALSE(StreamSourceUtils::GetAudioCaptureDeviceWithIndex(-1));
    EXPECT_FALSE(StreamSourceUtils::GetAudioCaptureDeviceWithIndex(int(list.size())));

    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const DeviceCaptureSource& d) { return d.isDefault; }), 1);
    const auto byDefault = StreamSourceUtils::GetAudioCaptureDeviceDefault();
    ASSERT_TRUE(byDefault);
    EXPECT_TRUE(byDefault->isDefault);
    // This name is not the one of the microphone loaded above, so a newly added device must not
    // have become the default.
    EXPECT_EQ(byDefault->name, "HalvorenMic");

    ASSERT_TRUE(PulseAudio::UnloadModule(module));
    // Removal is polled like arrival, since the device may stay listed for a moment after the
    // module is unloaded.
    EXPECT_TRUE(WaitFor([&] { return !StreamSourceUtils::GetAudioCaptureDeviceWithName(monitor->name); }));
}

} // namespace
} // namespace Halvoren::Test
