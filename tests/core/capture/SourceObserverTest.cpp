// The outgoing stream manager's source discovery and metadata observers, and its start of editor and
// network captures; the camera capture's metadata reports.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "EditorTestIds.h"
#include "NDITestDriverControl.h"
#include "capture/device/CameraBackend.h"
#include "capture/device/DeviceCapture.h"
#include "capture/editor/OVLCapture.h"
#include "capture/editor/OVLSourceManager.h"
#include "capture/ndi/NDICapture.h"
#include "capture/ndi/NDISourceManager.h"
#include "room/OutgoingStreamManager.h"
#include "support/EditorPluginProcess.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"
#include "video/VideoFrameTransformer.h"

using namespace Halvoren;

namespace {

// Atomic because captures may report from their own threads while the test polls.
struct Heard {
    std::atomic<int> ovlSource{0}, ovlFrame{0}, ndi{0}, device{0};
};

// One running stream of each kind the observers know (the camera on the synthetic camera), and a
// participant stream whose capture is not a camera capture.
struct Streams {
    // Each source is made available before its capture starts: the editor plug-in sends metadata
    // and a frame, the NDI driver gets a source with video, and the synthetic camera replaces the
    // current backend. Only then does Init look for them.
    Streams()
    {
        VideoFrameTransformer::CreateThreadPool();
        for (const char* channel : {"metadata 1024", "video 104857600", "audio 10485760"})
            plugin.Send("open " + source.id + " " + channel);
        plugin.Send("metadata 1 64 36 BGRA 25 1 0 48000 2 1 1 1 0");
        plugin.Send("video 1 BGRA 64 36 256 1");
        // Called by hand so that the manager has looked for the plug-in's source before Init needs
        // it.
        editorManager->UpdateSources();

        OVLStreamSettings editorSettings;
        editorSettings.sourceID = source.id;
        editorSettings.video.frameRate = 25;
        editorSettings.video.pixelFormat = kStreamPixelFormat8Bit420;
        editorSettings.video.colorCharacteristics = VideoColorCharacteristics::BT709();
        editor = std::make_shared<Stream::OVLCapture>();
        editor->SetSourceManager(editorManager);
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed start is
        // recorded here and the setup goes on.
        EXPECT_TRUE(editor->Init(editorSettings));
        Add("ovl", editorSettings, editor);

        control.Sources({{"Studio", "10.0.0.7:5961"}});
        control.setVideo("Studio", NDIUtils::FourCC::kUYVY, 64, 36, 0, 30, 1, true);
        ndiManager = std::make_shared<NDISourceManager>(control.driver);
        // The listener does nothing with the lists, but discovery needs one: without it
        // GetSourceWithName finds nothing. It stays registered until the destructor.
        ndiListener = ndiManager->AddSourcesListener(listener);
        // Discovery runs on its own time, so the name must be resolvable before the capture is
        // started with it.
        Halvoren::Test::WaitFor([&] { return ndiManager->GetSourceWithName("Studio").has_value(); });
        NDIStreamSettings ndiSettings;
        ndiSettings.sourceName = "Studio";
        ndiSettings.video.frameRate = 30;
        network = std::make_shared<Stream::NDICapture>();
        network->SetSourceManager(ndiManager);
        EXPECT_TRUE(network->Init(ndiSettings));
        Add("ndi", ndiSettings, network);

        // Must come before the devices are listed, so that the first device taken below is the
        // synthetic camera and not one of the machine's own.
        CameraBackend::SetCurrent(CreateSyntheticCameraBackend());
        DeviceStreamSettings cameraSettings;
        cameraSettings.deviceKind = 1;
        cameraSettings.video.sourceID = Stream::DeviceCapture::GetAvailableVideoDevices().at(0).index;
        // The height limit of 480 and the rate of 15 that CameraReportsItsFrames expects come from
        // these two settings.
        cameraSettings.video.resolution = k480p;
        cameraSettings.video.frameRate = 15;
        camera = std::make_shared<Stream::DeviceCapture>();
        EXPECT_TRUE(camera->Init(cameraSettings, false));
        EXPECT_TRUE(camera->IsCapturing());
        Add("device", cameraSettings, camera);

        // The stream called "camera" holds a TestCapture, which reports no device metadata. The
        // dispatch test expects all four observers to stay silent on it.
        auto notCamera = std::make_shared<Halvoren::Test::TestCapture>();
        Add("camera", notCamera->settings, notCamera);
    }
    // The camera is shut down before its backend is taken away, and the NDI capture before the
    // listener that keeps discovery going is removed.
    ~Streams()
    {
        camera->ShutDownCapture();
        CameraBackend::SetCurrent(nullptr);
        editor->ShutDownCapture();
        network->ShutDownCapture();
        ndiManager->RemoveSourcesListener(ndiListener);
    }
    // The settings are cloned because the stream outlives the constructor's local settings objects
    // that are passed in.
    void Add(const std::string& id, const StreamSettings& settings, std::shared_ptr<StreamCapture> capture)
    {
        auto stream = std::make_shared<OutgoingStreamManager::OutgoingStream>();
        stream->streamId = id;
        stream->settings = settings.Clone();
        stream->capture = std::move(capture);
        manager.SetStream(id, stream);
    }

    struct Listener : NDISourceListenerInterface {
        void OnSourcesUpdated(const std::vector<NDISource>&) override {}
    };
    // Members are built in the order they are declared, and the initialiser of editorManager reads
    // source.id, so source has to stay above it.
    Halvoren::Test::EditorTestSource source{"OVL-Observers"};
    Halvoren::Test::EditorPluginProcess plugin;
    std::shared_ptr<OVLSourceManager> editorManager = std::make_shared<OVLSourceManager>(
        std::vector<OVLSourceInfo>{{source.id, kOVLSourceTest, "Editor", {}}});
    Halvoren::Test::NDITestDriverControl control;
    std::shared_ptr<NDISourceManager> ndiManager;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    uint64_t ndiListener = 0;
    std::shared_ptr<Stream::OVLCapture> editor;
    std::shared_ptr<Stream::NDICapture> network;
    std::shared_ptr<Stream::DeviceCapture> camera;
    // Declared last and so destroyed first: it lets go of its streams while the source managers
    // and the driver control still exist.
    OutgoingStreamManager manager;
};

} // namespace

// Each observer reaches only the capture of its own kind of stream.
TEST(SourceObservers, DispatchByStreamType)
{
    Streams streams;
    struct Case {
        const char* stream;
        bool editorHears;
        bool networkHears;
        bool deviceHears;
    };
    // The last two rows must hear nothing for different reasons: "camera" exists but has another
    // kind of capture, while "nowhere" names no stream at all. Starting and stopping observers on
    // either must still be possible.
    const std::vector<Case> cases = {{"ovl", true, false, false},
                                     {"ndi", false, true, false},
                                     {"device", false, false, true},
                                     {"camera", false, false, false},
                                     {"nowhere", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        Heard heard;
        streams.manager.StartOVLSourceMetadataObserver(c.stream, [&](OVLMetadata) { ++heard.ovlSource; });
        streams.manager.StartOVLFrameMetadataObserver(c.stream, [&](OVLMetadata) { ++heard.ovlFrame; });
        streams.manager.StartNDIMetadataObserver(c.stream, [&](NDIMetadata) { ++heard.ndi; });
        streams.manager.StartDeviceMetadataObserver(c.stream, [&](DeviceMetadata) { ++heard.device; });
        // Only the expected reports are waited for. The "ndi" row, for example, waits until ndi is
        // above zero, and the checks after the stops then require ovlSource, ovlFrame and device
        // to be still zero.
        if (c.editorHears) {
            EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return heard.ovlSource > 0 && heard.ovlFrame > 0; }));
        }
        if (c.networkHears) {
            EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return heard.ndi > 0; }));
        }
        if (c.deviceHears) {
            EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return heard.device > 0; }));
        }
        // The observers hold references to heard, which ends with this pass of the loop, so they
        // are stopped first. It takes two calls, because the stream stop leaves the editor's
        // per-frame observer running.
        streams.manager.StopStreamMetadataObserver(c.stream);
        streams.manager.StopOVLFrameMetadataObserver(c.stream);
        EXPECT_EQ(heard.ovlSource > 0, c.editorHears);
        EXPECT_EQ(heard.ovlFrame > 0, c.editorHears);
        EXPECT_EQ(heard.ndi > 0, c.networkHears);
        EXPECT_EQ(heard.device > 0, c.deviceHears);
    }
}

// The camera reports what its frames are: their size, the rate it runs at, I420 and their colour.
TEST(SourceObservers, CameraReportsItsFrames)
{
    Streams streams;
    std::mutex mutex;
    std::vector<DeviceMetadata> heard;
    streams.manager.StartDeviceMetadataObserver("device", [&](DeviceMetadata metadata) {
        std::lock_guard lock(mutex);
        heard.push_back(metadata);
    });
    // The lock is taken anew for each poll and released in between, otherwise the observer could
    // never add its report.
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] {
        std::lock_guard lock(mutex);
        return !heard.empty();
    }));
    // Stopped before the test takes the mutex for good: with the mutex held, a report in progress
    // could not finish.
    streams.manager.StopStreamMetadataObserver("device");
    std::lock_guard lock(mutex);
    ASSERT_EQ(heard.size(), 1u) << "steady frames are reported once";
    // The exact size is left to the camera; it must only be positive and no taller than the 480
    // lines asked for.
    EXPECT_GT(heard[0].width, 0);
    EXPECT_GT(heard[0].height, 0);
    EXPECT_LE(heard[0].height, 480);
    EXPECT_DOUBLE_EQ(heard[0].frameRate, 15);
    EXPECT_EQ(heard[0].pixelFormat, kStreamPixelFormat8Bit420);
    EXPECT_TRUE(heard[0].colorCharacteristics == VideoColorCharacteristics::BT709());
}

// Every kind of camera stream reaches its capture's observer; the stream stop ends it. Reports go out
// when forced, first, or changed, a frame rate only by 0.01 or more.
TEST(SourceObservers, DeviceObserverByKindAndItsChanges)
{
    DeviceMetadata base;
    base.width = 1280;
    base.height = 720;
    base.frameRate = 30;
    base.pixelFormat = kStreamPixelFormat8Bit420;
    base.colorCharacteristics = VideoColorCharacteristics::BT709();
    // Copies base and changes only the rate, so that a delivery can be put down to the rate alone.
    auto rate = [&](double value) {
        auto metadata = base;
        metadata.frameRate = value;
        return metadata;
    };
    auto wider = base;
    wider.width = 1920;
    auto format = base;
    format.pixelFormat = kStreamPixelFormat10Bit420;
    auto colour = base;
    colour.colorCharacteristics.videoRange = VideoRange::Full;
    struct Report {
        DeviceMetadata metadata;
        bool force;
        bool delivered;
    };
    // Read each row against the report delivered before it. The first base goes out as the first
    // report, and its repeat is held back. 30.005 is only 0.005 away from 30, so it goes out just
    // when forced; 30.02 is then 0.015 away from 30.005 and goes out by itself. The next three
    // rows each change at least one other field, and the repeated colour is held back. That makes
    // six deliveries out of nine.
    const std::vector<Report> reports = {{base, false, true},          {base, false, false},
                                         {rate(30.005), false, false}, {rate(30.005), true, true},
                                         {rate(30.02), false, true},   {wider, false, true},
                                         {format, false, true},        {colour, false, true},
                                         {colour, false, false}};
    // Each kind gets a new manager and capture, so that its first row really is a first report.
    for (const int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        OutgoingStreamManager manager;
        DeviceStreamSettings settings;
        settings.deviceKind = kind;
        // Never initialised, so no camera frames add reports of their own. The test calls
        // NotifyMetadataChanges itself, which is why heard needs no mutex here.
        auto capture = std::make_shared<Stream::DeviceCapture>();
        auto stream = std::make_shared<OutgoingStreamManager::OutgoingStream>();
        stream->streamId = "device";
        stream->settings = settings.Clone();
        stream->capture = capture;
        manager.SetStream("device", stream);

        std::vector<DeviceMetadata> heard;
        manager.StartDeviceMetadataObserver("device", [&](DeviceMetadata metadata) { heard.push_back(metadata); });
        for (size_t i = 0; i < reports.size(); ++i) {
            SCOPED_TRACE(i);
            const size_t before = heard.size();
            capture->NotifyMetadataChanges(reports[i].metadata, reports[i].force);
            // Checked straight after the call, so delivery must happen within
            // NotifyMetadataChanges. A mismatch ends the test here, before back() could be read
            // from an empty vector.
            ASSERT_EQ(heard.size(), before + (reports[i].delivered ? 1 : 0));
            if (reports[i].delivered) {
                EXPECT_EQ(heard.back(), reports[i].metadata);
            }
        }
        manager.StopStreamMetadataObserver("device");
        // Forced and with a changed width, this report would go out if the observer were still
        // there; the count must stay at the six delivered rows.
        capture->NotifyMetadataChanges(wider, true);
        EXPECT_EQ(heard.size(), 6u) << "nothing after the stop";
    }
}

// Stopping the editor stream's observer ends its source observer, not its per-frame one.
TEST(SourceObservers, StreamObserverStopLeavesTheFrameObserver)
{
    Streams streams;
    std::atomic<int> frames{0};
    std::atomic<int> widths{0};
    streams.manager.StartOVLFrameMetadataObserver("ovl", [&](OVLMetadata metadata) {
        ++frames;
        widths = metadata.video.width;
    });
    // Makes sure the frame observer is already hearing frames before the stream observer is
    // stopped.
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return frames > 0; }));
    streams.manager.StopStreamMetadataObserver("ovl");
    // The setup sent frames 64 wide. A width of 32 can therefore come only from this frame, sent
    // after the stop.
    ASSERT_EQ(streams.plugin.Send("video 2 BGRA 32 18 128 1"), "ok");
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return widths == 32; })) << "the frame observer still hears";
}

TEST(SourceObservers, DiscoveryListeners)
{
    OutgoingStreamManager manager;
    std::atomic<int> heard{0};
    const auto listening = manager.StartOVLSourceDiscovery([&](const std::vector<OVLSourceInfo>&) { ++heard; });
    // A listener without a callback still gets an id, which is handed back below like the other
    // one.
    const auto empty = manager.StartOVLSourceDiscovery({}); // ignores the lists
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return heard > 0; }));
    manager.StopOVLSourceDiscovery(0xDEAD); // never given: the others stay
    // The editor sources do not change here, so a rising count means that each pass hands out its
    // list even when it is the same.
    const int before = heard;
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return heard > before; })) << "passes go on";
    manager.StopOVLSourceDiscovery(empty);
    manager.StopOVLSourceDiscovery(listening);
    // An id that no source has gives an empty result, not an error.
    EXPECT_FALSE(manager.GetOVLSourceWithID("OVL-Nowhere"));

    // Set up before NDI discovery starts, so that discovery finds the test driver and its one
    // source.
    Halvoren::Test::NDITestDriverControl control;
    control.Sources({{"Studio", "10.0.0.7:5961"}});
    std::mutex mutex;
    std::vector<NDISource> sources;
    // The list is copied under the mutex because the callback may run while the wait below reads
    // sources.
    const auto ndi = manager.StartNDISourceDiscovery([&](const std::vector<NDISource>& list) {
        std::lock_guard lock(mutex);
        sources = list;
    });
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] {
        std::lock_guard lock(mutex);
        return sources.size() == 1 && sources[0].name == "Studio";
    }));
    manager.StopNDISourceDiscovery(ndi);
    // Ends the shared NDI instance, so that a later test starts with a new one.
    NDIInstance::Destroy();
}

// An editor or network source that is not there does not fail the stream's start: its capture is
// kept (and a later start of it answers at once), so the stream is published, without pictures.
TEST(SourceObservers, StartsThatFindNoSourceKeepTheirCapture)
{
    Halvoren::Test::NDITestDriverControl control;
    // Clears sources an earlier test may have left in the driver, so that the lookup cannot
    // succeed.
    control.Sources({});
    OutgoingStreamManager manager;
    OVLStreamSettings editor;
    editor.sourceID = "OVL-Nowhere";
    NDIStreamSettings network;
    network.sourceName = "Nowhere";
    // Holds a pointer to the base type so that both kinds of settings fit one table without being
    // sliced.
    struct Case {
        const char* id;
        const StreamSettings* settings;
    };
    for (const auto& c : std::vector<Case>{{"ovl", &editor}, {"ndi", &network}}) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(manager.StartCapture(c.id, *c.settings, false));
        const auto capture = manager.GetCapture(c.id);
        ASSERT_TRUE(capture);
        // This overload takes no settings and works on the capture already held; the comparison
        // below shows that it is kept and not replaced by a new one.
        EXPECT_TRUE(manager.StartCapture(c.id, false));
        EXPECT_EQ(manager.GetCapture(c.id), capture);
        // Only ending the capture, here with true, makes the manager let go of it; a start without
        // a source does not.
        manager.EndCapture(c.id, true);
        EXPECT_FALSE(manager.GetCapture(c.id));
    }
    NDIInstance::Destroy();
}
