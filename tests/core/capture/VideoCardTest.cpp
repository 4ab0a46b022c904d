// The card layer against the loopback driver, loaded by path as a vendor driver would be.

#include "capture/decklink/DeckLinkManager.h"
#include "capture/decklink/DeckLinkVideoFrame.h"
#include "config/Configuration.h"
#include "support/videocard/LoopbackCardControl.h"
#include "threading/ThreadPool.h"
#include "video/PackedPixels.h"
#include "video/Tessaline.h"
#include "video/TessalineTesting.h"
#include "video/VideoFrameBuffer.h"
#include "video/VideoFrameTransformer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

using namespace Halvoren;
using Halvoren::Test::WaitFor;

namespace {

Loopback::Control* Control()
{
    // One load serves the whole run, so the driver's state carries over from test to test; that is
    // why the fixture resets it. The pointer is null when the library cannot be loaded, which
    // SetUp checks before anything else uses it.
    static void* handle = dlopen(HALVOREN_LOOPBACK_CARD_DRIVER, RTLD_NOW);
    static auto* control =
        handle ? reinterpret_cast<Loopback::Control* (*)()>(dlsym(handle, "HalvorenLoopbackCardControl"))() : nullptr;
    return control;
}

// Clears the environment variable first, so that the configuration property alone names the
// driver, whatever the shell that runs the tests has set. An empty path removes the property
// rather than storing an empty value.
void UseDriver(const std::string& path)
{
    unsetenv("HALVOREN_VIDEO_CARD_DRIVER");
    if (path.empty())
        Configuration::RemoveProperty(Configuration::VideoCardDriverPathConfigKey);
    else
        Configuration::SetPropertyString(Configuration::VideoCardDriverPathConfigKey, path);
}

// Lives on the test's stack, so the reference counts are constants and Release deletes nothing. It
// accepts each call without looking at it: the status tests need a callback to register, not its
// frames.
class InputCallback final : public IDeckLinkInputCallback {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT VideoInputFormatChanged(uint32_t, IDeckLinkDisplayMode*, uint32_t) override { return S_OK; }
    HRESULT VideoInputFrameArrived(IDeckLinkVideoInputFrame*, IDeckLinkAudioInputPacket*) override { return S_OK; }
};

// A black 16-bit frame with its buffers allocated. The primaries are a parameter because the
// choice of the card's pixel format depends on them; see OutputFormatAndHDRDecisions.
std::shared_ptr<YUV16FrameBuffer> Frame16(int width, int height, ChromaSubsampling subsampling,
                                          ColorSpacePrimaries primaries = ColorSpacePrimaries::BT709)
{
    auto frame = std::make_shared<YUV16FrameBuffer>(width, height, subsampling);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    frame->colorCharacteristics.colorSpacePrimaries = primaries;
    return frame;
}

std::shared_ptr<YUV8FrameBuffer> Frame8(int width, int height, ChromaSubsampling subsampling)
{
    auto frame = std::make_shared<YUV8FrameBuffer>(width, height, subsampling);
    frame->AllocateBuffers();
    frame->SetBlackFrame();
    return frame;
}

// Gives each test a manager of its own instead of the shared instance, and a driver without cards.
// The manager is not initialised here, so a test can look at the time before Init or add cards
// ahead of it.
class VideoCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Control(), nullptr) << "loopback driver not loaded from " << HALVOREN_LOOPBACK_CARD_DRIVER;
        Control()->Reset();
        UseDriver(HALVOREN_LOOPBACK_CARD_DRIVER);
        VideoFrameTransformer::CreateThreadPool();
        manager = std::make_shared<DeckLinkManager>();
    }
    void TearDown() override
    {
        // The manager and its devices go before the driver is reset, so the cards are still there
        // while the devices let go of them. Device pointers held by a test body are gone by now,
        // as its locals end with it.
        manager->ShutDown();
        manager.reset();
        Control()->Reset();
    }

    // A card with input and output, reported to a running manager; its card id.
    uint64_t AddCard(const Loopback::CardSpec& spec = {})
    {
        // Init may be called again on a running manager and answers 0, so a test can add several
        // cards this way. The id returned is the manager's; calls to the loopback control take the
        // driver's own card number instead, which is 0 for the first card after a reset.
        EXPECT_EQ(manager->Init(), 0);
        Control()->AddCard(spec);
        return manager->GetDeviceList().back()->GetID();
    }

    std::shared_ptr<DeckLinkManager> manager;
};

} // namespace

TEST_F(VideoCardTest, InitAnswersTwoWithoutADriverAndZeroOnceLoaded)
{
    struct Case {
        std::string driver;
        int result;
    };
    for (const auto& c : {Case{"", 2}, Case{"/nonexistent/card-driver.so", 2}}) {
        UseDriver(c.driver);
        DeckLinkManager bare;
        // A failed Init must leave the manager usable: the list is empty and asking for a device
        // gives null rather than touching a driver that is not there.
        EXPECT_EQ(bare.Init(), c.result) << c.driver;
        EXPECT_FALSE(bare.IsInitialized());
        EXPECT_TRUE(bare.GetDeviceList().empty());
        EXPECT_FALSE(bare.GetOrCreateInputDevice(0));
    }
    UseDriver(HALVOREN_LOOPBACK_CARD_DRIVER);
    // This card is there before discovery starts and must still be listed. The second Init answers
    // 0 as well but installs no second discovery, which would report the card twice.
    Control()->AddCard({});
    EXPECT_EQ(manager->Init(), 0);
    EXPECT_EQ(manager->Init(), 0);
    EXPECT_EQ(Control()->DiscoveryInstalls(), 1);
    ASSERT_EQ(manager->GetDeviceList().size(), 1u);
    EXPECT_EQ(manager->GetDeviceList()[0]->GetName(), "Loopback Card");
    EXPECT_EQ(manager->GetDeviceList()[0]->GetModelName(), "Loopback 8K");
}

// Ids follow arrival and are never reused; subscribers get every list, a new one at once.
TEST_F(VideoCardTest, DiscoveryNeverReusesIDs)
{
    ASSERT_EQ(manager->Init(), 0);
    std::vector<std::vector<uint64_t>> seen;
    // The callback runs within the calls that cause it, so the lists can be compared without
    // waiting. Only ids are kept, as holding the devices would keep them alive past their removal.
    const uint64_t subscription = manager->Subscribe([&](const DeckLinkDeviceList& list) {
        std::vector<uint64_t> ids;
        for (const auto& device : list)
            ids.push_back(device->GetID());
        seen.push_back(ids);
    });
    EXPECT_EQ(subscription, 1u);
    const int first = Control()->AddCard({});
    Control()->RemoveCard(first);
    Control()->AddCard({});
    Control()->AddCard({});
    // In order: the empty list on subscribing, the first card as 0, its removal, then the next two
    // as 1 and 2. Number 0 does not come back although its card is gone.
    const std::vector<std::vector<uint64_t>> expected = {{}, {0}, {}, {1}, {1, 2}};
    EXPECT_EQ(seen, expected);
    manager->Unsubscribe(subscription);
    Control()->AddCard({});
    EXPECT_EQ(seen.size(), expected.size());
    // Subscription numbers start at 1 and are not reused either: the second is 2 although the
    // first has ended. The card added after Unsubscribe was given id 3 without the old subscriber
    // hearing of it.
    EXPECT_EQ(manager->Subscribe({}), 2u);
    EXPECT_FALSE(manager->GetDeviceFromId(0));
    EXPECT_TRUE(manager->GetDeviceFromId(3));
}

TEST_F(VideoCardTest, InputStatusMachine)
{
    const uint64_t id = AddCard();
    const auto device = manager->GetDeviceFromId(id);
    int changes = 0;
    // Connected without a receiver object, so the lambda runs directly in the emitting call and
    // needs no event loop.
    QObject::connect(device.get(), &DeckLinkDevice::InputStatusChanged, [&] { ++changes; });
    InputCallback callback;
    const BMDDisplayMode mode = FourCC("Hp25");

    EXPECT_FALSE(device->StartInputCapture(mode, bmdFormat10BitYUV, 48000, 16, 2)); // before InitInput
    EXPECT_EQ(device->GetInputStatus(), DeckLinkInputDeviceStatusUninitialized);
    ASSERT_TRUE(device->InitInput(&callback));
    EXPECT_EQ(device->GetInputStatus(), DeckLinkInputDeviceStatusInitialized);
    ASSERT_TRUE(device->StartInputCapture(mode, bmdFormat10BitYUV, 48000, 16, 2));
    EXPECT_EQ(device->GetInputStatus(), DeckLinkInputDeviceStatusCapturing);
    EXPECT_FALSE(device->StartInputCapture(mode, bmdFormat10BitYUV, 48000, 16, 2)); // while capturing
    EXPECT_EQ(device->GetInputStatus(), DeckLinkInputDeviceStatusCapturing);
    EXPECT_TRUE(device->RestartInputVideoCapture(mode, bmdFormat10BitRGB));
    EXPECT_EQ(device->GetInputStatus(), DeckLinkInputDeviceStatusCapturing);
    device->StopInput();
    EXPECT_EQ(device->GetInputStatus(), DeckLinkInputDeviceStatusInitialized);
    // Uninitialised to initialised, to capturing, and back to initialised make three. The two
    // refused starts and the restart, which stays in capturing, must not signal.
    EXPECT_EQ(changes, 3);

    // A refused audio input ends in Error without starting the streams.
    Control()->FailCall(0, "EnableAudioInput", E_FAIL);
    // The count runs on from the successful start above, so it is compared with its value from
    // before the attempt, not with zero.
    const int starts = Control()->CallCount(0, "StartStreams");
    EXPECT_FALSE(device->StartInputCapture(mode, bmdFormat10BitYUV, 48000, 16, 2));
    EXPECT_EQ(device->GetInputStatus(), DeckLinkInputDeviceStatusError);
    EXPECT_EQ(Control()->CallCount(0, "StartStreams"), starts);
    EXPECT_FALSE(device->StartInputCapture(mode, bmdFormat10BitYUV, 48000, 16, 2));
    // A result of 0 is S_OK and lifts the failure set earlier; without this the start at the end
    // of the test would be refused too.
    Control()->FailCall(0, "EnableAudioInput", 0);
    // Only a new InitInput leads back; a refused callback leaves it uninitialised.
    Control()->FailCall(0, "SetCallback", E_FAIL);
    EXPECT_FALSE(device->InitInput(&callback));
    EXPECT_EQ(device->GetInputStatus(), DeckLinkInputDeviceStatusUninitialized);
    Control()->FailCall(0, "SetCallback", 0);
    EXPECT_TRUE(device->InitInput(&callback));
    EXPECT_TRUE(device->StartInputCapture(mode, bmdFormat10BitYUV, 48000, 16, 2));
    device->StopInput();
}

// Display times follow the caller's clock from the card's stream time; the first duration is one
// frame of the mode, later ones the spacing. A mode the card cannot play is replaced by its own.
TEST_F(VideoCardTest, OutputScheduleTiming)
{
    const uint64_t id = AddCard();
    const auto device = manager->GetDeviceFromId(id);
    ASSERT_TRUE(device->InitOutput(nullptr, nullptr));
    // Not const, because the call takes the mode by reference and may write back another one, as
    // the last part of the test shows.
    BMDDisplayMode mode = FourCC("Hp25");
    ASSERT_TRUE(device->StartOutputVideoCapture(bmdVideoConnectionSDI, bmdLinkConfigurationSingleLink, mode,
                                                bmdFormat10BitYUV));
    EXPECT_EQ(device->GetOutputStatus(), DeckLinkOutputDeviceStatusPlaying);
    // The card's clock stands at 500 when the first frame comes, so timestamp 1000000 maps to 500
    // and later frames keep their distance from it: 1040000 gives 500 + 40000 = 40500.
    Control()->SetStreamTime(0, 500);
    for (const int64_t timestamp : {1000000, 1040000, 1080000}) {
        auto* frame = new DeckLinkVideoFrame(1920, 1080, bmdFormat10BitYUV, bmdColorspaceRec709, 0);
        device->ScheduleVideoFrame(frame, timestamp);
        // Gives up the test's own reference. Scheduling does not take it over, so leaving this out
        // would leak each frame.
        frame->Release();
    }
    const auto scheduled = Control()->Scheduled(0);
    ASSERT_EQ(scheduled.size(), 3u);
    const int64_t times[] = {500, 40500, 80500};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scheduled[i].displayTime, times[i]);
        // In units of 1/1000000 s, one frame at 25 per second lasts 40000. The first frame has no
        // predecessor to measure from and takes this from the mode; the others get it from the
        // spacing of their timestamps, which is the same here.
        EXPECT_EQ(scheduled[i].duration, 40000);
        EXPECT_EQ(scheduled[i].timeScale, 1000000);
    }
    const int audioBefore = Control()->CallCount(0, "EnableAudioOutput");
    int16_t samples[96] = {};
    // The enable count is the sign that the samples were dropped: audio that is let through would
    // first have to switch the card's audio output on.
    device->ScheduleAudioSamples(samples, 16, 44100, 48, 0); // not 48 kHz: dropped
    EXPECT_EQ(Control()->CallCount(0, "EnableAudioOutput"), audioBefore);

    BMDDisplayMode unknown = FourCC("4d60");
    ASSERT_TRUE(device->StartOutputVideoCapture(bmdVideoConnectionSDI, bmdLinkConfigurationSingleLink, unknown,
                                                bmdFormat8BitYUV));
    EXPECT_EQ(unknown, FourCC("hp50"));
    device->StopOutput();
    EXPECT_EQ(device->GetOutputStatus(), DeckLinkOutputDeviceStatusInitialized);
}

// A status notification of any kind refreshes both flags; a signal only for a flag that changed.
TEST_F(VideoCardTest, InUseSignals)
{
    const uint64_t id = AddCard();
    const auto device = manager->GetDeviceFromId(id);
    EXPECT_EQ(Control()->NotificationSubscribers(0), 1);
    int input = 0, output = 0;
    QObject::connect(device.get(), &DeckLinkDevice::InputInUseChanged, [&] { ++input; });
    QObject::connect(device.get(), &DeckLinkDevice::OutputInUseChanged, [&] { ++output; });
    struct Step {
        int64_t busy;
        bool inputInUse, outputInUse;
        int inputSignals, outputSignals;
    };
    // Bit 1 of the busy value means capture and bit 2 playback, so 3 is both. The signal counts
    // are running totals: the repeated 1 adds nothing, and going from 3 to 2 signals only for the
    // input, since the output stays in use.
    const Step steps[] = {{1, true, false, 1, 0}, {1, true, false, 1, 0}, {3, true, true, 1, 1}, {2, false, true, 2, 1},
                          {0, false, false, 2, 2}};
    for (const auto& step : steps) {
        Control()->SetBusy(0, step.busy);
        EXPECT_EQ(device->IsInputDeviceInUse(), step.inputInUse) << step.busy;
        EXPECT_EQ(device->IsOutputDeviceInUse(), step.outputInUse) << step.busy;
        EXPECT_EQ(input, step.inputSignals) << step.busy;
        EXPECT_EQ(output, step.outputSignals) << step.busy;
    }
}

TEST_F(VideoCardTest, ManagerAnswersTheModals)
{
    Loopback::CardSpec spec;
    spec.dualLink = true;
    const uint64_t id = AddCard(spec);
    Loopback::CardSpec bare;
    // A card that offers no attributes cannot be asked for its connections. The query must then
    // answer false and leave the list as it was.
    bare.hasAttributes = false;
    Control()->AddCard(bare);
    const uint64_t bareID = manager->GetDeviceList().back()->GetID();

    // Starts with an entry already in it to show that the query appends to the caller's list and
    // does not clear it.
    std::vector<DeckLinkConnectionType> connections = {DeckLinkConnectionType::Component};
    EXPECT_TRUE(manager->GetDeviceSupportedConnectionTypes(id, DeckLinkDeviceMode::Input, connections));
    EXPECT_EQ(connections, (std::vector<DeckLinkConnectionType>{DeckLinkConnectionType::Component,
                                                                DeckLinkConnectionType::SDI,
                                                                DeckLinkConnectionType::HDMI}));
    connections.clear();
    EXPECT_FALSE(manager->GetDeviceSupportedConnectionTypes(bareID, DeckLinkDeviceMode::Input, connections));
    EXPECT_TRUE(connections.empty());
    std::vector<DeckLinkSDILinkConfig> links;
    EXPECT_TRUE(manager->GetDeviceSupportedSDILinkConfigs(id, DeckLinkDeviceMode::Output, links));
    EXPECT_EQ(links, (std::vector<DeckLinkSDILinkConfig>{DeckLinkSDILinkConfig::Single, DeckLinkSDILinkConfig::Dual}));

    // '4k23' and '8k23' both list as 4K 23.98 once.
    std::vector<DeckLinkDisplayMode> modes;
    ASSERT_TRUE(manager->GetDeviceSupportedDisplayModes(id, DeckLinkDeviceMode::Output, modes));
    std::vector<std::string> names;
    for (const auto mode : modes)
        names.push_back(DeckLinkUtils::GetDisplayModeName(mode));
    EXPECT_EQ(std::count(names.begin(), names.end(), "4K (2160p) 23.98 fps"), 1);
    // The modes come back in the order of their enum values, not in the order the card reports
    // them, so a list shown to the user does not depend on the driver.
    EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end()));
    EXPECT_FALSE(manager->GetDeviceSupportedDisplayModes(99, DeckLinkDeviceMode::Output, modes));

    struct ModeCase {
        int width, height;
        float rate;
        bool found;
        uint32_t mode;
    };
    // Rates are matched exactly: 60000 / 1001 is about 59.94006, which as a float differs from
    // 59.94f, so the rounded value finds nothing. In the rows without a match the last column is a
    // filler and is not compared.
    const ModeCase cases[] = {
        {1280, 720, float(60000.0 / 1001.0), true, 24}, // 720p 59.94 only at the card's exact rate
        {1280, 720, 59.94f, false, 0},
        {1920, 1080, 25.0f, true, 7}, // 1080p 25 before 1080i 50
        {1920, 1080, 24.0f, false, 0},
    };
    for (const auto& c : cases) {
        DeckLinkDisplayMode found = DeckLinkDisplayMode::Unknown;
        EXPECT_EQ(manager->GetDisplayModeForOutput(id, c.width, c.height, c.rate, found), c.found) << c.width << " " << c.rate;
        if (c.found) {
            EXPECT_EQ(uint32_t(found), c.mode);
        }
    }
    int width = 0, height = 0;
    EXPECT_TRUE(DeckLinkUtils::GetDisplayModeResolution(manager, id, DeckLinkDeviceMode::Input, DeckLinkDisplayMode(0),
                                                        width, height));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 486);
    double rate = 0;
    EXPECT_TRUE(DeckLinkUtils::GetInputDisplayModeFrameRate(manager, id, DeckLinkDisplayMode(7), rate));
    EXPECT_EQ(rate, 25.0);

    // An HDMI input reports no SDI link; an SDI one does.
    for (const auto connection : {DeckLinkConnectionType::HDMI, DeckLinkConnectionType::SDI}) {
        ASSERT_TRUE(manager->GetOrCreateInputDevice(id)->SetConnectionType(connection));
        // Declared inside the loop so that each starts empty; a link left over from the SDI pass
        // could otherwise pass for one reported with HDMI. A null argument stands for a value the
        // caller does not want.
        std::optional<DeckLinkConnectionType> reported;
        std::optional<DeckLinkSDILinkConfig> link;
        std::optional<VideoColorCharacteristics> color;
        manager->GetInputDeviceConfiguration(id, &reported, &link, nullptr, nullptr, &color);
        EXPECT_EQ(reported, connection);
        EXPECT_EQ(link.has_value(), connection == DeckLinkConnectionType::SDI);
        ASSERT_TRUE(color);
        EXPECT_EQ(color->colorSpacePrimaries, ColorSpacePrimaries::BT709);
    }
}

// Which card layout a room frame is played out in, and which frame carries HDR.
TEST_F(VideoCardTest, OutputFormatAndHDRDecisions)
{
    Loopback::CardSpec sdr;
    sdr.hdrMetadata = false;
    const uint64_t hdrCard = AddCard();
    Control()->AddCard(sdr);
    const uint64_t sdrCard = manager->GetDeviceList().back()->GetID();

    std::shared_ptr<DeckLinkOutputDevice> output;
    // BT709 with only the transfer changed to PQ, so frames with BT709 primaries still match the
    // output's primaries in the table below.
    VideoColorCharacteristics pq = VideoColorCharacteristics::BT709();
    pq.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
    ASSERT_TRUE(manager->StartOutput("stream", hdrCard, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                                     DeckLinkDisplayMode(23), pq, false, true, output)); // 720p 50
    ASSERT_TRUE(output->IsTessalineEnabled());
    // Playback starts with the first frame and on another thread, so the test waits for it before
    // asking for formats.
    output->SendVideoFrame(Frame16(1280, 720, ChromaSubsampling::Subsampling422));
    ASSERT_TRUE(WaitFor([&] { return output->IsCapturing(); }));

    struct Case {
        std::shared_ptr<VideoFrameBuffer> frame;
        BMDPixelFormat format;
    };
    // With the GPU converter on, 10-bit 4:2:2 goes out as RGB when the shape and primaries fit the
    // output. The size need not: 1920x1080 is 16:9 like the 720p mode. The 4:3 frame stays YUV,
    // and so does the BT2020 one, which also differs in subsampling. A buffer type the card path
    // does not take, or no frame, gives an unspecified format.
    const Case cases[] = {
        {Frame8(64, 36, ChromaSubsampling::Subsampling420), bmdFormat8BitYUV},
        {Frame8(64, 36, ChromaSubsampling::Subsampling422), bmdFormat8BitYUV},
        {Frame8(64, 36, ChromaSubsampling::Subsampling444), bmdFormat8BitBGRA},
        {Frame16(64, 36, ChromaSubsampling::Subsampling444), bmdFormat10BitRGB},
        {Frame16(1920, 1080, ChromaSubsampling::Subsampling422), bmdFormat10BitRGB}, // 16:9, same primaries
        {Frame16(64, 48, ChromaSubsampling::Subsampling422), bmdFormat10BitYUV},     // 4:3
        {Frame16(64, 36, ChromaSubsampling::Subsampling420, ColorSpacePrimaries::BT2020), bmdFormat10BitYUV},
        {std::make_shared<RGBFrameBuffer>(64, 36), bmdFormatUnspecified},
        {nullptr, bmdFormatUnspecified},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(output->GetDeckLinkOutputPixelFormat(cases[i].frame), cases[i].format) << "case " << i;

    // PQ on a card with HDR metadata: an HDR frame with the source's mastering values.
    auto source = Frame16(1280, 720, ChromaSubsampling::Subsampling422);
    // The mastering values travel with the frame, while PQ was given to StartOutput. The converted
    // frame has to carry both, so they are read back through the metadata interface a driver would
    // use.
    HDRMetadata mastering;
    mastering.masteringDisplay.maxLuminance = 1000;
    mastering.masteringDisplay.chromaticities.red = {0.708f, 0.292f};
    mastering.maxCLL = 800;
    source->colorCharacteristics.hdrMetadata = mastering;
    DeckLinkVideoFrame* frame = output->ConvertVideoFrame(source);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFlags(), bmdFrameContainsHDRMetadata);
    int64_t eotf = 0;
    double value = 0;
    EXPECT_EQ(frame->GetInt(bmdDeckLinkFrameMetadataHDRElectroOpticalTransferFunc, &eotf), S_OK);
    EXPECT_EQ(eotf, DeckLinkEOTFPQ);
    EXPECT_EQ(frame->GetFloat(bmdDeckLinkFrameMetadataHDRMaxDisplayMasteringLuminance, &value), S_OK);
    EXPECT_EQ(value, 1000);
    EXPECT_EQ(frame->GetFloat(bmdDeckLinkFrameMetadataHDRMaximumContentLightLevel, &value), S_OK);
    EXPECT_EQ(value, 800);
    EXPECT_EQ(frame->GetWidth(), 1280);
    frame->Release();

    // HLG on a card without HDR metadata: a plain frame.
    std::shared_ptr<DeckLinkOutputDevice> plain;
    VideoColorCharacteristics hlg = VideoColorCharacteristics::BT709();
    hlg.transferCharacteristic = TransferCharacteristic::ARIB_STD_B67;
    ASSERT_TRUE(manager->StartOutput("stream", sdrCard, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                                     DeckLinkDisplayMode(23), hlg, false, false, plain));
    plain->SendVideoFrame(Frame16(1280, 720, ChromaSubsampling::Subsampling422));
    ASSERT_TRUE(WaitFor([&] { return plain->IsCapturing(); }));
    // The same kind of 16:9 BT709 frame that went out as RGB above. With the converter off it
    // stays v210, and HLG alone sets no HDR flag on a card that lacks the metadata.
    frame = plain->ConvertVideoFrame(Frame16(1280, 720, ChromaSubsampling::Subsampling422));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFlags(), 0u);
    EXPECT_EQ(frame->GetPixelFormat(), bmdFormat10BitYUV); // no converter: v210
    frame->Release();
}

// At most three frames wait: a fourth drops the oldest.
TEST_F(VideoCardTest, OutputQueueOfThree)
{
    const uint64_t id = AddCard();
    std::shared_ptr<DeckLinkOutputDevice> output;
    ASSERT_TRUE(manager->StartOutput("stream", id, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                                     DeckLinkDisplayMode(23), VideoColorCharacteristics::BT709(), false, false, output));
    // Holds the output thread inside its schedule call, so the queue behind it can fill without
    // racing against playback.
    Control()->HoldScheduling(0, true);
    std::vector<std::shared_ptr<YUV8FrameBuffer>> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(Frame8(1280, 720, ChromaSubsampling::Subsampling420));
        frames.back()->timestamp = i;
    }
    output->SendVideoFrame(frames[0]);
    // Without this wait frame 0 could still be in the queue when the others arrive. It would then
    // be dropped along with frame 1, and only three frames would be scheduled in the end.
    ASSERT_TRUE(WaitFor([&] { return Control()->SchedulesWaiting(0) == 1; })); // the thread holds frame 0
    for (int i = 1; i < 5; ++i)
        output->SendVideoFrame(frames[size_t(i)]);
    EXPECT_EQ(output->QueuedFrames(), 3u);
    // A count of 1 is the test's own vector, so the output has let go of the frame. Frame 2 is
    // still queued and has a further owner.
    EXPECT_EQ(frames[1].use_count(), 1); // dropped
    EXPECT_GT(frames[2].use_count(), 1);
    // Lets the thread go on before ShutDown. Frame 0 and the queued 2, 3 and 4 make the four
    // scheduled frames.
    Control()->HoldScheduling(0, false);
    ASSERT_TRUE(WaitFor([&] { return Control()->Scheduled(0).size() == 4; }));
    output->ShutDown();
}

// Audio output is re-enabled when the channel count changes, and only then: a refused enable is
// not tried again with the next segment of the same count.
TEST_F(VideoCardTest, OutputAudioFollowsTheChannelCount)
{
    const uint64_t id = AddCard();
    std::shared_ptr<DeckLinkOutputDevice> output;
    ASSERT_TRUE(manager->StartOutput("stream", id, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                                     DeckLinkDisplayMode(23), VideoColorCharacteristics::BT709(), false, false, output));
    output->SendVideoFrame(Frame8(1280, 720, ChromaSubsampling::Subsampling420));
    // Room for 480 samples of eight channels, the widest step, so the one buffer serves them all.
    std::vector<int16_t> samples(480 * 8);
    struct Step {
        unsigned long channels;
        bool refuse;
        int enables;
        uint32_t enabled;
    };
    // The enables are a running total. The refused change to 2 counts as the third and leaves no
    // channels enabled, not the former 8. The next two segments of 2 do not ask again, even once
    // the card would accept: the output remembers the count it asked for, not the one it got. Only
    // the change to 8 makes the fourth.
    const Step steps[] = {{2, false, 1, 2}, {2, false, 1, 2}, {8, false, 2, 8}, {8, false, 2, 8}, {2, true, 3, 0},
                          {2, true, 3, 0},  {2, false, 3, 0}, {8, false, 4, 8}, {8, false, 4, 8}};
    for (const auto& step : steps) {
        Control()->FailCall(0, "EnableAudioOutput", step.refuse ? E_FAIL : 0);
        output->SendAudioSegment(samples.data(), 16, 48000, step.channels, 480, 0);
        EXPECT_EQ(Control()->CallCount(0, "EnableAudioOutput"), step.enables) << step.channels << step.refuse;
        EXPECT_EQ(Control()->EnabledAudioChannels(0), step.enabled);
    }
    output->ShutDown();
}

// Every enable of audio output stops and restarts the card's playback. Audio of a channel count the
// card refuses (the loopback card takes 2, 8 and 16) is asked for once, like any other, so the
// picture keeps playing while the stream's segments keep coming; and the card plays on either way.
TEST_F(VideoCardTest, OutputAudioIsEnabledOncePerChannelCount)
{
    ASSERT_EQ(manager->Init(), 0);
    std::vector<int16_t> samples(480 * 8);
    for (const unsigned long channels : {2ul, 6ul, 8ul}) {
        SCOPED_TRACE(channels);
        // All three passes share one manager, so each adds a card and uses the number returned for
        // it; the call counts then start afresh per card.
        const int card = Control()->AddCard({});
        const auto device = manager->GetDeviceList().back();
        std::shared_ptr<DeckLinkOutputDevice> output;
        ASSERT_TRUE(manager->StartOutput("stream", device->GetID(), DeckLinkConnectionType::SDI,
                                         DeckLinkSDILinkConfig::Single, DeckLinkDisplayMode(23),
                                         VideoColorCharacteristics::BT709(), false, false, output));
        const auto sendFrame = [&] {
            auto frame = Frame8(1280, 720, ChromaSubsampling::Subsampling420);
            frame->timestamp = -1; // shown at the time it is scheduled
            output->SendVideoFrame(frame);
        };
        sendFrame();
        ASSERT_TRUE(WaitFor([&] { return Control()->DisplayedFrames(card) > 0; }));
        const int displayedBefore = Control()->DisplayedFrames(card);
        // 480 samples at 48000 per second last 10 ms, the length of the sleep, so audio comes at
        // about its real rate for half a second. Asking again with each segment would show up as
        // some fifty enables and restarts.
        for (int i = 0; i < 50; ++i) {
            sendFrame();
            output->SendAudioSegment(samples.data(), 16, 48000, channels, 480, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(Control()->CallCount(card, "EnableAudioOutput"), 1);
        EXPECT_LE(Control()->CallCount(card, "StartScheduledPlayback"), 2); // the picture's start, the audio's
        EXPECT_GT(Control()->DisplayedFrames(card), displayedBefore);
        const int displayedAfter = Control()->DisplayedFrames(card);
        EXPECT_TRUE(WaitFor([&] {
            // Sends a new frame on each poll, because the displayed count can only grow while
            // there are frames left to show.
            sendFrame();
            return Control()->DisplayedFrames(card) > displayedAfter;
        }));
        output->ShutDown();
        // Expected to be true for 6 channels as well, which the card refuses, so the result does
        // not tell whether the card took the audio.
        EXPECT_TRUE(device->StartOutputAudioCapture(uint32_t(channels)));
        device->StopOutput();
    }
}

// Removing a card unsubscribes its device from the card's status changes, also from a driver that
// holds a reference on its subscribers: a status change after the removal reaches no destroyed device.
TEST_F(VideoCardTest, RemovedCardKeepsNoStatusSubscriber)
{
    ASSERT_EQ(manager->Init(), 0);
    for (const bool takesReference : {false, true}) {
        SCOPED_TRACE(takesReference);
        Loopback::CardSpec spec;
        spec.subscribeTakesReference = takesReference;
        const int card = Control()->AddCard(spec);
        ASSERT_EQ(Control()->NotificationSubscribers(card), 1);
        Control()->RemoveCard(card);
        ASSERT_EQ(Control()->NotificationSubscribers(card), 0);
        // Nothing is asserted after this call. Both bits are set so that either flag would change;
        // a subscriber left behind would be called here on a device that no longer exists, which
        // ends in a crash or a memory checker's report.
        Control()->SetBusy(card, bmdDeviceCaptureBusy | bmdDevicePlaybackBusy);
    }
}

// A 10-bit 4:2:2 frame made as 'r210' for the GPU whose GPU conversion fails is packed by the CPU
// in the CPU's layout, v210, in a frame made again as 'v210'.
TEST_F(VideoCardTest, FailedGPUConversionFallsBackToV210)
{
    const uint64_t id = AddCard();
    std::shared_ptr<DeckLinkOutputDevice> output;
    ASSERT_TRUE(manager->StartOutput("stream", id, DeckLinkConnectionType::SDI, DeckLinkSDILinkConfig::Single,
                                     DeckLinkDisplayMode(23), VideoColorCharacteristics::BT709(), false, true, output));
    auto frame = Frame16(1280, 720, ChromaSubsampling::Subsampling422);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            frame->GetDataY()[y * frame->GetStrideY() + x] = uint16_t(64 + (x % 800));
    output->SendVideoFrame(frame);
    ASSERT_TRUE(WaitFor([&] { return output->IsCapturing(); }));
    // Confirms that the frame is first made for the GPU. The failure is set up only after this, so
    // that it hits the conversion and not the start of the output.
    ASSERT_EQ(output->GetDeckLinkOutputPixelFormat(frame), bmdFormat10BitRGB);
    Tessaline::Testing::ScopedFailure failure(Tessaline::kSuccess, Tessaline::kErrorConversionFailed);
    DeckLinkVideoFrame* converted = output->ConvertVideoFrame(frame);
    ASSERT_NE(converted, nullptr);
    // Shows that the GPU was really tried; the v210 result below would look the same if the CPU
    // had been chosen from the start.
    EXPECT_GE(failure.ConversionCalls(), 1);
    EXPECT_EQ(converted->GetPixelFormat(), bmdFormat10BitYUV);
    // v210 stores 48 pixels in 128 bytes and rounds rows up to whole groups: 1280 pixels need 27
    // groups, 27 * 128 = 3456. A frame left as r210 would have 5120.
    EXPECT_EQ(converted->GetRowBytes(), 3456);
    void* bytes = nullptr;
    converted->GetBytes(&bytes);
    std::vector<uint16_t> y(1280 * 720), u(640 * 720), v(640 * 720);
    ASSERT_TRUE(PackedPixels::UnpackV210(static_cast<uint8_t*>(bytes), 3456, 1280, 720,
                                         {{y.data(), u.data(), v.data()}, {1280, 640, 640}}, nullptr));
    // Samples one row in the middle. v210 packs six pixels to a block and 97 is one more than a
    // multiple of six, so the steps pass through all six positions. At x = 873 the expected value
    // is 64 + 73 = 137; the tolerance of 2 leaves room for rounding.
    for (int x = 0; x < 1280; x += 97)
        EXPECT_NEAR(y[size_t(359 * 1280 + x)], 64 + (x % 800), 2) << x;
    converted->Release();
    output->ShutDown();
}
