// The screen-share modal in the real main window (lavapipe, Xvfb with openbox) over a room of the
// service on Janus in the test's network namespace: its defaults and bit-rate rules, what START hands
// the room and saves, a second share beside the first, the audio choice across device changes, and
// a window and the screen shared from the modal as the second participant receives them: the window at
// the chosen size without the sharing frame, the screen with it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "capture/StreamIdentifier.h"
#include "capture/screen/ScreenCapture.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/PersistenceEntity.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/StreamModals/Screenshare/ScreenshareModalController.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewListModel.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "modules/ToolBar/ToolBarController.h"
#include "rtc/video/I420Buffer.h"
#include "support/LogTail.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"
#include "windows/ScreenshareOverlay/ScreenshareOverlayView.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

using Entity = Configuration::ScreenshareSettingsEntity;
using Model = ScreensharePreviewListModel;

// The last picture the second participant received of a stream, and how many came.
struct LastPicture : RTC::VideoSinkInterface<RTC::VideoFrame> {
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        last = frame.video_frame_buffer()->ToI420();
        ++count;
    }
    int Count()
    {
        std::lock_guard lock(mutex);
        return count;
    }
    QSize Size()
    {
        std::lock_guard lock(mutex);
        return last ? QSize(last->width(), last->height()) : QSize();
    }
    // Y, U and V at a point of the picture.
    std::array<int, 3> At(int x, int y)
    {
        std::lock_guard lock(mutex);
        return {last->DataY()[y * last->StrideY() + x], last->DataU()[(y / 2) * last->StrideU() + x / 2],
                last->DataV()[(y / 2) * last->StrideV() + x / 2]};
    }
    // The picture as RGB (BT.709, limited range), to be looked at.
    QImage Image()
    {
        std::lock_guard lock(mutex);
        if (!last)
            return {};
        QImage image(last->width(), last->height(), QImage::Format_RGB32);
        for (int y = 0; y < last->height(); ++y) {
            for (int x = 0; x < last->width(); ++x) {
                const double l = 1.164 * (last->DataY()[y * last->StrideY() + x] - 16);
                const double u = last->DataU()[(y / 2) * last->StrideU() + x / 2] - 128;
                const double v = last->DataV()[(y / 2) * last->StrideV() + x / 2] - 128;
                const auto c = [](double value) { return std::clamp(int(value + 0.5), 0, 255); };
                image.setPixel(x, y, qRgb(c(l + 1.793 * v), c(l - 0.213 * u - 0.533 * v), c(l + 2.112 * u)));
            }
        }
        return image;
    }
    std::mutex mutex;
    RTC::scoped_refptr<RTC::I420BufferInterface> last;
    int count = 0;
};

class Watch {
public:
    Watch(RTC::scoped_refptr<RTC::MediaStreamInterface> stream, RTC::VideoSinkInterface<RTC::VideoFrame>* sink)
        : stream_(std::move(stream)), sink_(sink)
    {
        stream_->GetVideoTracks().front()->AddOrUpdateSink(sink_, RTC::VideoSinkWants());
    }
    ~Watch() { stream_->GetVideoTracks().front()->RemoveSink(sink_); }

private:
    RTC::scoped_refptr<RTC::MediaStreamInterface> stream_;
    RTC::VideoSinkInterface<RTC::VideoFrame>* sink_;
};

// The overlay's frame colour #1975d2 and a window's red as BT.709 limited-range Y, U, V.
constexpr std::array<int, 3> kFrameBlue{105, 178, 84};
constexpr std::array<int, 3> kWindowRed{63, 102, 240};

bool Near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance = 24)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return false;
    return true;
}

std::string Yuv(const std::array<int, 3>& v)
{
    return std::to_string(v[0]) + "/" + std::to_string(v[1]) + "/" + std::to_string(v[2]);
}

class ScreenshareModalTest : public DrawnServiceRoomSuite<ScreenshareModalTest> {
protected:
    void SetUp() override
    {
        x.WarpPointer(1, 1);
        DrawnServiceRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        // Screens and windows are captured for real, as the room's own captures would; the cameras are
        // generated.
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [generated = GeneratedCapture::Factory(160, 120), delegate = std::weak_ptr<CaptureRoomDelegate>(room)](
                const std::string& id, const StreamSettings& settings) {
                if (const auto* share = dynamic_cast<const ScreenshareSettings*>(&settings)) {
                    auto capture = std::make_shared<Stream::ScreenCapture>(delegate, id);
                    if (!capture->Init(*share))
                        return std::shared_ptr<StreamCapture>();
                    return std::static_pointer_cast<StreamCapture>(capture);
                }
                return generated(id, settings);
            });
        QFile::remove(QString::fromStdString(Configuration::GetInternalFilePath(Entity::DefaultFileName)));
        window = MainWindow::Create(0ULL);
        window->resize(1260, 710);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        window->AdoptLiveRoom(room);
        room->CreateLiveRoomView(window);
    }
    void TearDown() override
    {
        if (room) {
            room->GetRoomDialogs()->CloseScreenshareModal();
            room->CloseAllScreenshareOverlays();
        }
        QCoreApplication::processEvents();
        if (window) {
            window->AdoptLiveRoom(nullptr);
            window->close();
        }
        window.reset();
        DrawnServiceRoomSuite::TearDown();
        for (const xcb_window_t w : windows)
            x.Destroy(w);
    }

    ScreenshareModalController* Open()
    {
        room->GetRoomDialogs()->ShowScreenshareModal();
        return qobject_cast<ScreenshareModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::Screenshare));
    }
    // A window of the test, painted one colour and named, as the list would show it.
    xcb_window_t NamedWindow(const char* name, int left, int top, int width, int height, uint32_t rgb)
    {
        const xcb_window_t w = x.Window(left, top, width, height, rgb);
        x.SetProperty(w, "_NET_WM_NAME", x.Atom("UTF8_STRING"), 8, name, int(strlen(name)));
        x.SetProperty(w, "WM_NAME", XCB_ATOM_STRING, 8, name, int(strlen(name)));
        windows.push_back(w);
        return w;
    }
    static ScreensharePreviewItemController* Tile(ScreenshareModalController* modal, const QString& name, bool isWindow)
    {
        for (auto* tile : modal->GetPreviews())
            if (tile->GetIsWindow() == isWindow && (name.isEmpty() || tile->GetName() == name))
                return tile;
        return nullptr;
    }
    void Screenshot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        QImage image;
        WaitFor([&] {
            image = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            return !image.isNull();
        });
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name);
    }
    // The shares this client publishes; the tiles' thumbnails are screen captures of their own.
    std::vector<std::shared_ptr<OutgoingStreamManager::OutgoingStream>> Shares()
    {
        auto shares = VideoRoom::Instance()->GetOutgoingStreamManager()->GetStreamsWithTypes({StreamType::Screenshare});
        std::erase_if(shares, [](const auto& share) {
            return StreamIdentifier(share->streamId, true).ownerID.rfind("Preview", 0) == 0;
        });
        return shares;
    }
    // Bob's picture of the stream, once it is coming.
    bool Receive(const std::shared_ptr<OtherClient>& bob, const std::string& streamId, LastPicture& pictures,
                 std::unique_ptr<Watch>& watch)
    {
        return WaitFor(
            [&] {
                const auto stream = bob->streams.incoming->GetIncomingMediaStream(streamId);
                if (!stream || stream->GetVideoTracks().empty())
                    return false;
                watch = std::make_unique<Watch>(stream, &pictures);
                return true;
            },
            30000);
    }
    void JoinBob()
    {
        TokenConnectionParameters token;
        token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
        JoinOther("bob", 0, token);
    }

    XWindowClient x;
    std::vector<xcb_window_t> windows;
    std::shared_ptr<MainWindow> window;
};

// The colour mode, resolution and clamps decide the bit rate as steps from the defaults: a rate set
// by hand survives the frame rate and the audio, the colour and resolution replace it; RESET takes the
// choice of source and the form back, and leaves the colour mode.
TEST_F(ScreenshareModalTest, DefaultsBitRatesClampsAndReset)
{
    ScreenshareModalController* modal = Open();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->GetResolution(), 1080);
    EXPECT_EQ(modal->GetFrameRate(), 60.0);
    EXPECT_TRUE(modal->IsTessalineEnabled());
    EXPECT_TRUE(modal->IsQualityEnhancementEnabled());
    EXPECT_FALSE(modal->IsWideColorEnabled());
    EXPECT_FALSE(modal->IsHDREnabled());
    EXPECT_EQ(modal->GetSelectedAudioSourceIndex(), -1);
    EXPECT_EQ(modal->GetAudioChannelLayout(), -1);
    EXPECT_EQ(modal->GetBitRate(), 6000);
    EXPECT_FALSE(modal->IsStartStreamEnabled());
    EXPECT_FALSE(modal->IsWideColorAvailable()) << "no wide colour on X11";
    EXPECT_FALSE(modal->IsHDRAvailable());

    struct Step {
        const char* what;
        std::function<void(ScreenshareModalController*)> act;
        int bitRate;
        double frameRate;
    };
    const Step steps[] = {
        {"HDR on at 1080", [](auto* m) { m->SetHDREnabled(true); }, 12000, 60},
        {"HDR off again", [](auto* m) { m->SetHDREnabled(false); }, 6000, 60},
        {"wide colour alone", [](auto* m) { m->SetWideColorEnabled(true); }, 12000, 60},
        {"wide colour off, HDR on, 4K", [](auto* m) { m->SetWideColorEnabled(false), m->SetHDREnabled(true), m->SetResolution(2160); }, 18000, 60},
        {"HDR off at 4K", [](auto* m) { m->SetHDREnabled(false); }, 9000, 60},
        {"720p", [](auto* m) { m->SetResolution(720); }, 3000, 60},
        {"480p", [](auto* m) { m->SetResolution(480); }, 1000, 60},
        {"typed 20000", [](auto* m) { m->SetBitRate(20000); }, 20000, 60},
        {"frame rate 30 keeps it", [](auto* m) { m->SetFrameRate(30); }, 20000, 30},
        {"audio and layout keep it", [](auto* m) { m->SetSelectedAudioSourceIndex(-2), m->SetAudioChannelLayout(2); }, 20000, 30},
        {"Tessaline and quality keep it", [](auto* m) { m->SetTessalineEnabled(false), m->SetQualityEnhancementEnabled(false); }, 20000, 30},
        {"typed 500", [](auto* m) { m->SetBitRate(500); }, 1000, 30},
        {"typed 50000", [](auto* m) { m->SetBitRate(50000); }, 36000, 30},
        {"frame rate 0.5", [](auto* m) { m->SetFrameRate(0.5); }, 36000, 1},
        {"frame rate 75", [](auto* m) { m->SetFrameRate(75); }, 36000, 60},
        {"1080 again", [](auto* m) { m->SetResolution(1080); }, 6000, 60},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(modal);
        EXPECT_EQ(modal->GetBitRate(), step.bitRate);
        EXPECT_EQ(modal->GetFrameRate(), step.frameRate);
    }

    // The frame-rate field: a number is clamped, text that is none gives 60.
    auto* field = modal->findChild<QQuickItem*>("frameRateTextInput");
    ASSERT_NE(field, nullptr);
    for (const auto& [typed, rate] : std::vector<std::pair<QString, double>>{{"24", 24}, {"0.5", 1}, {"abc", 60}, {"75", 60}}) {
        SCOPED_TRACE(typed.toStdString());
        field->setProperty("text", typed);
        QMetaObject::invokeMethod(field, "editingFinished");
        EXPECT_EQ(modal->GetFrameRate(), rate);
    }
    // Only 5.1 and 7.1 bring the note on the channel order.
    auto* note = modal->findChild<QQuickItem*>("smpteNotice");
    ASSERT_NE(note, nullptr);
    for (const auto& [layout, shown] : std::vector<std::pair<int, bool>>{{-1, false}, {1, false}, {2, false}, {6, true}, {8, true}}) {
        modal->SetAudioChannelLayout(layout);
        EXPECT_TRUE(WaitFor([&, shown = shown] { return note->isVisible() == shown; })) << layout;
    }

    // RESET: no source chosen, the form back, HDR as it was.
    const xcb_window_t w = NamedWindow("Reset me", 40, 40, 200, 150, 0x3040a0);
    (void)w;
    ASSERT_TRUE(WaitFor([&] { return Tile(modal, "Reset me", true) != nullptr; }, 15000));
    Tile(modal, "Reset me", true)->SetIsSelected(true);
    EXPECT_TRUE(modal->IsStartStreamEnabled());
    modal->SetHDREnabled(true);
    modal->SetResolution(720);
    modal->SetFrameRate(24);
    modal->SetSelectedAudioSourceIndex(-2);
    modal->resetSettings();
    EXPECT_FALSE(modal->IsStartStreamEnabled());
    EXPECT_EQ(modal->GetResolution(), 1080);
    EXPECT_EQ(modal->GetFrameRate(), 60);
    EXPECT_EQ(modal->GetSelectedAudioSourceIndex(), -1);
    EXPECT_EQ(modal->GetAudioChannelLayout(), -1);
    EXPECT_TRUE(modal->IsHDREnabled());
    EXPECT_FALSE(modal->IsTessalineEnabled()) << "the toggles keep their values";
    EXPECT_EQ(modal->GetBitRate(), 12000);
}

// What START would hand the room for the chosen source: the kind, both bit-rate fields in bit/s, the
// desktop's sound only for its own entry, and the colour rows.
TEST_F(ScreenshareModalTest, TheSettingsOfTheChosenSource)
{
    ScreenshareModalController* modal = Open();
    ASSERT_NE(modal, nullptr);
    ScreenshareSettings none;
    EXPECT_FALSE(modal->BuildSettings(none)) << "nothing chosen, nothing to start";
    modal->execute();
    EXPECT_TRUE(Shares().empty());

    // The first listing lands before the list the test gives, which the refresh keeps for 5 s.
    ASSERT_TRUE(WaitFor([&] { return !modal->GetPreviews().isEmpty(); }, 15000));
    modal->GetModel()->UpdateSources({{3, "Screen"}}, {{3, "Window three"}});
    modal->GetModel()->SelectItem(3, true);
    struct Case {
        const char* what;
        bool wideColour, hdr;
        int audio;
        bool desktopAudio;
        StreamPixelFormat format;
        ColorSpacePrimaries primaries;
        TransferCharacteristic transfer;
        LumaChromaMatrix matrix;
    };
    const Case cases[] = {
        {"SDR, no audio", false, false, -1, false, kStreamPixelFormat8Bit420, ColorSpacePrimaries::BT709,
         TransferCharacteristic::BT709, LumaChromaMatrix::BT709},
        {"wide colour, desktop audio", true, false, -2, true, kStreamPixelFormat10Bit420, ColorSpacePrimaries::BT2020,
         TransferCharacteristic::BT709, LumaChromaMatrix::BT2020_NCL},
        {"HDR, a microphone", false, true, 0, false, kStreamPixelFormat10Bit420, ColorSpacePrimaries::BT2020,
         TransferCharacteristic::SMPTE_ST2084, LumaChromaMatrix::BT2020_NCL},
        {"both: HDR's row", true, true, -1, false, kStreamPixelFormat10Bit420, ColorSpacePrimaries::BT2020,
         TransferCharacteristic::SMPTE_ST2084, LumaChromaMatrix::BT2020_NCL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modal->SetWideColorEnabled(c.wideColour);
        modal->SetHDREnabled(c.hdr);
        modal->SetSelectedAudioSourceIndex(c.audio);
        modal->SetBitRate(6000);
        ScreenshareSettings s;
        ASSERT_TRUE(modal->BuildSettings(s));
        EXPECT_EQ(s.params.sourceType, 1);
        EXPECT_EQ(s.params.video.sourceID, 3);
        EXPECT_TRUE(s.params.focusOnSelectedSource);
        EXPECT_FALSE(s.params.hideCursor);
        EXPECT_EQ(s.params.captureDesktopAudio, c.desktopAudio);
        EXPECT_EQ(s.params.audio.sourceID, c.audio);
        EXPECT_EQ(s.params.minBitRate, 6000000);
        EXPECT_EQ(s.params.maxBitRate, 6000000);
        EXPECT_EQ(s.params.video.pixelFormat, c.format);
        EXPECT_EQ(s.params.video.colorCharacteristics.colorSpacePrimaries, c.primaries);
        EXPECT_EQ(s.params.video.colorCharacteristics.transferCharacteristic, c.transfer);
        EXPECT_EQ(s.params.video.colorCharacteristics.lumaChromaMatrix, c.matrix);
        EXPECT_EQ(s.params.video.colorCharacteristics.videoRange, VideoRange::Limited);
        EXPECT_FALSE(s.params.video.colorCharacteristics.hdrMetadata.has_value());
    }
    // The screen with the same number is another source.
    modal->GetModel()->SelectItem(3, false);
    ScreenshareSettings screen;
    ASSERT_TRUE(modal->BuildSettings(screen));
    EXPECT_EQ(screen.params.sourceType, 0);
}

// Nine tiles in four columns: three rows of 168, and only the tiles whose upper half is in view
// capture, as the list scrolls.
TEST_F(ScreenshareModalTest, OnlyTilesWhoseUpperHalfIsInViewCapture)
{
    ScreenshareModalController* modal = Open();
    ASSERT_NE(modal, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !modal->GetPreviews().isEmpty(); }, 15000));
    Model::Sources nine;
    for (int i = 0; i < 9; ++i)
        nine.emplace_back(0x7000000 + i, "Window " + std::to_string(i));
    modal->GetModel()->UpdateSources({}, nine);
    auto* grid = modal->findChild<QQuickItem*>("gridLayout");
    auto* area = modal->findChild<QQuickItem*>("tileArea");
    ASSERT_TRUE(grid && area);
    EXPECT_EQ(grid->property("contentHeight").toInt(), 3 * 168);
    ASSERT_TRUE(WaitFor([&] { return area->height() > 250; }));
    ASSERT_LT(area->height(), 336 + 1) << "the rows below the area's height are the cases' premise";
    // Which rows capture at a scroll offset; the 5 s refresh may bring the real list back meanwhile,
    // which the nine then replace again.
    const auto capturingRows = [&]() -> std::optional<std::set<int>> {
        const auto tiles = modal->GetPreviews();
        if (tiles.size() != 9) {
            modal->GetModel()->UpdateSources({}, nine);
            return std::nullopt;
        }
        std::set<int> rows;
        for (int i = 0; i < tiles.size(); ++i) {
            if (tiles[i]->position() != QPointF((i % 4) * 208, (i / 4) * 168))
                return std::nullopt;
            if (tiles[i]->GetIsCaptureEnabled())
                rows.insert(i / 4);
        }
        return rows;
    };
    struct Case {
        double offset;
        std::set<int> rows;
    };
    const double end = area->property("contentHeight").toDouble() - area->height();
    for (const Case& c : {Case{0, {0, 1}}, Case{100, {1, 2}}, Case{end, {1, 2}}, Case{0, {0, 1}}}) {
        SCOPED_TRACE(c.offset);
        area->setProperty("contentY", c.offset);
        EXPECT_TRUE(WaitFor([&] { return capturingRows() == c.rows; }, 5000));
    }
}

// The audio choice across device changes on the sound server: a microphone stays chosen by its name
// while the list around it changes, and the desktop's sound stays chosen (it is no device). A saved
// source no device answers to is not taken, and a saved bit rate is clamped.
TEST_F(ScreenshareModalTest, TheAudioChoiceAcrossDeviceChangesAndFromTheSavedSettings)
{
    ScreenshareModalController* modal = Open();
    ASSERT_NE(modal, nullptr);
    auto names = [&] {
        QStringList list;
        for (const OptionItem* item : modal->GetAudioSources())
            list << item->GetName();
        return list;
    };
    auto valueOf = [&](const QString& name) {
        for (const OptionItem* item : modal->GetAudioSources())
            if (item->GetName() == name)
                return item->GetValue();
        return -100;
    };
    ASSERT_GE(names().size(), 3) << names().join(", ").toStdString();
    EXPECT_EQ(names().mid(0, 2), (QStringList{"None", "Desktop Audio"}));
    ASSERT_TRUE(names().contains("HalvorenMic")) << names().join(", ").toStdString();

    modal->SetSelectedAudioSourceIndex(valueOf("HalvorenMic"));
    // A new input listed before it (sorted by the server): the choice follows the name.
    QProcess pactl;
    pactl.start("pactl", {"load-module", "module-remap-source", "master=halvoren_null.monitor",
                          "source_name=aaa_second", "source_properties=device.description=AaaSecond"});
    ASSERT_TRUE(pactl.waitForFinished(10000));
    const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty()) << pactl.readAllStandardError().toStdString();
    ASSERT_TRUE(WaitFor([&] { return names().join(",").contains("AaaSecond"); }, 10000)) << names().join(", ").toStdString();
    EXPECT_EQ(modal->GetSelectedAudioSourceIndex(), valueOf("HalvorenMic"));

    // The desktop's sound stays chosen when a device goes.
    modal->SetSelectedAudioSourceIndex(ScreenshareModalController::kDesktopAudio);
    QProcess::execute("pactl", {"unload-module", module});
    ASSERT_TRUE(WaitFor([&] { return !names().join(",").contains("AaaSecond"); }, 10000));
    EXPECT_EQ(modal->GetSelectedAudioSourceIndex(), ScreenshareModalController::kDesktopAudio);
    room->GetRoomDialogs()->CloseScreenshareModal();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Saved settings: taken as they are, but a device that is not there is none, and the rate clamped.
    struct Saved {
        int audio;
        int bitRate;
        int wantAudio;
        int wantBitRate;
    };
    for (const Saved& s : {Saved{99, 50000, -1, 36000}, Saved{-2, 500, -2, 1000}, Saved{-1, 4321, -1, 4321}}) {
        SCOPED_TRACE(s.audio);
        Entity entity;
        entity.resolution = k720p;
        entity.frameRate = 90;
        entity.tessalineScaling = false;
        entity.audioSource = s.audio;
        entity.audioChannelLayout = StreamAudioChannelLayout5_1;
        entity.maxBitRate = s.bitRate;
        ASSERT_TRUE(Configuration::WriteToDisk(entity, {}));
        ScreenshareModalController* reopened = Open();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetResolution(), 720);
        EXPECT_EQ(reopened->GetFrameRate(), 60);
        EXPECT_FALSE(reopened->IsTessalineEnabled());
        EXPECT_EQ(reopened->GetAudioChannelLayout(), 6);
        EXPECT_EQ(reopened->GetSelectedAudioSourceIndex(), s.wantAudio);
        EXPECT_EQ(reopened->GetBitRate(), s.wantBitRate) << "the saved rate, whatever the resolution";
        room->GetRoomDialogs()->CloseScreenshareModal();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// From the tool bar to the second participant: a window chosen in the modal and started at 480 lines
// reaches Bob at that size in its own colours, without the sharing frame (the window's own picture is
// taken); the overlay the room made for it frames the window on this screen; START saved the six
// fields; a second share starts without the room's right to parallel streams, which the modal does not
// ask. Then the screen, shared once the window's shares ended, shows Bob the blue frame at its edge.
TEST_F(ScreenshareModalTest, AWindowAndTheScreenReachTheOtherParticipant)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    JoinBob();
    const auto bob = otherClients.back();
    ASSERT_FALSE(room->GetRoomAccess()->IsParallelStreamsEnabled());
    const xcb_window_t shared = NamedWindow("Shared window", 700, 120, 480, 360, 0xff0000);

    auto* toolBar = room->GetLiveRoomView()->findChild<ToolBarController*>("toolBarController");
    ASSERT_NE(toolBar, nullptr);
    toolBar->showScreenShareModal();
    QPointer<ScreenshareModalController> modal =
        qobject_cast<ScreenshareModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::Screenshare));
    ASSERT_TRUE(modal);
    ASSERT_TRUE(WaitFor([&] { return Tile(modal, "Shared window", true) != nullptr; }, 15000));
    ScreensharePreviewItemController* tile = Tile(modal, "Shared window", true);
    EXPECT_EQ(tile->GetSourceID(), int(shared));
    tile->SetIsSelected(true);
    modal->SetResolution(480);
    modal->SetFrameRate(15);
    modal->SetBitRate(2500);
    // The chosen tile shows the window's picture before the screenshot.
    EXPECT_TRUE(WaitFor([&] {
        const QPoint centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2 + 20)).toPoint();
        const QImage seen = ReadWindowImage(window->winId(), QRect(centre, QSize(1, 1)));
        return !seen.isNull() && seen.pixelColor(0, 0).red() > 200 && seen.pixelColor(0, 0).green() < 60;
    }, 15000)) << "the tile's thumbnail";
    // A toast of the room's start (the fake service's chat) would cover the form.
    WaitFor([&] { return window->GetToastHandler()->GetCurrentToast() == nullptr; }, 10000);
    Screenshot("ScreenshareModal.png");

    QMetaObject::invokeMethod(modal->findChild<QObject*>("screenshareStreamModal"), "confirm");
    EXPECT_EQ(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::Screenshare), nullptr);
    std::string windowShare;
    ASSERT_TRUE(WaitFor([&] {
        const auto shares = Shares();
        if (!shares.empty())
            windowShare = shares.front()->streamId;
        return !windowShare.empty();
    }));
    const auto* settings =
        dynamic_cast<const ScreenshareSettings*>(VideoRoom::Instance()->GetOutgoingStreamManager()->GetStreamSettings(windowShare));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->params.maxBitRate, 2500000);
    EXPECT_EQ(settings->params.minBitRate, 2500000);
    const auto saved = Configuration::ReadFromDisk<Entity>({});
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->resolution, k480p);
    EXPECT_EQ(saved->frameRate, 15);
    EXPECT_TRUE(saved->tessalineScaling);
    EXPECT_EQ(saved->audioSource, -1);
    EXPECT_EQ(saved->audioChannelLayout, StreamAudioChannelLayoutUnset);
    EXPECT_EQ(saved->maxBitRate, 2500);

    // The room made the overlay when the stream was added.
    ASSERT_TRUE(WaitFor([&] { return room->GetScreenshareOverlay(windowShare) != nullptr; }, 15000)) << log.Text();
    const auto overlay = room->GetScreenshareOverlay(windowShare);
    ASSERT_TRUE(WaitFor([&] {
        const auto place = x.PlaceOnScreen(shared);
        return overlay->isVisible() && overlay->geometry() == QRect(place.x, place.y, place.width, place.height);
    }, 10000));
    {
        const QImage screen = ReadWindowImage(x.Root(), QRect(0, 0, 1280, 720));
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        screen.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/ScreenshareOverlayOverWindow.png"));
    }

    LastPicture pictures;
    std::unique_ptr<Watch> watch;
    ASSERT_TRUE(Receive(bob, windowShare, pictures, watch)) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return pictures.Count() > 20; }, 30000)) << log.Text();
    EXPECT_EQ(pictures.Size().height(), 480) << "the chosen size";
    pictures.Image().save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/ScreenshareWindowAsReceived.png"));
    // The window's own red up to its edge: the frame over it is not part of its picture.
    const QSize size = pictures.Size();
    for (const QPoint p : {QPoint(1, size.height() / 2), QPoint(size.width() / 2, size.height() / 2)})
        EXPECT_TRUE(Near(pictures.At(p.x(), p.y()), kWindowRed)) << p.x() << "," << p.y() << ": " << Yuv(pictures.At(p.x(), p.y()));
    watch.reset();

    // A second share, though the room has no right to parallel streams: the modal does not ask it, so
    // the share starts beside the first, with no refusal said.
    ScreenshareModalController* second = Open();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Tile(second, "Shared window", true) != nullptr; }, 15000));
    Tile(second, "Shared window", true)->SetIsSelected(true);
    LogTail asked;
    const size_t toasts = window->GetToastHandler()->GetShown().size();
    second->closeModal();
    second->execute();
    std::string secondShare;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& share : Shares())
            if (share->streamId != windowShare)
                secondShare = share->streamId;
        return !secondShare.empty();
    }));
    EXPECT_EQ(Shares().size(), 2u);
    // The room took it in: it made the share's overlay.
    EXPECT_TRUE(WaitFor([&] { return room->GetScreenshareOverlay(secondShare) != nullptr; }, 15000)) << log.Text();
    EXPECT_FALSE(asked.Contains("Attempt to start stream disallowed"));
    const auto& shown = window->GetToastHandler()->GetShown();
    EXPECT_TRUE(std::none_of(shown.begin() + toasts, shown.end(),
                             [](const auto& toast) { return toast.type == Toast::Type::Error; }));

    // Both window shares end; their overlays go with them.
    VideoRoom::Instance()->StopOutgoingStream(windowShare);
    VideoRoom::Instance()->StopOutgoingStream(secondShare);
    ASSERT_TRUE(WaitFor([&] {
        return Shares().empty() && !room->GetScreenshareOverlay(windowShare) && !room->GetScreenshareOverlay(secondShare);
    }, 15000)) << Shares().size() << " shares left";

    // The screen: the frame is on it, so Bob sees it along the edge.
    ScreenshareModalController* screenModal = Open();
    ASSERT_NE(screenModal, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Tile(screenModal, {}, false) != nullptr; }, 15000));
    Tile(screenModal, {}, false)->SetIsSelected(true);
    screenModal->SetResolution(720);
    screenModal->SetFrameRate(15);
    screenModal->closeModal();
    screenModal->execute();
    std::string screenShare;
    ASSERT_TRUE(WaitFor([&] {
        const auto shares = Shares();
        if (!shares.empty())
            screenShare = shares.front()->streamId;
        return !screenShare.empty();
    }));
    ASSERT_TRUE(WaitFor([&] { return room->GetScreenshareOverlay(screenShare) != nullptr; }, 15000));
    LastPicture screenPictures;
    ASSERT_TRUE(Receive(bob, screenShare, screenPictures, watch)) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return screenPictures.Count() > 20; }, 30000)) << log.Text();
    const QSize screenSize = screenPictures.Size();
    EXPECT_EQ(screenSize, QSize(1280, 720));
    screenPictures.Image().save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/ScreenshareScreenAsReceived.png"));
    for (const QPoint p : {QPoint(1, screenSize.height() / 2), QPoint(screenSize.width() - 2, screenSize.height() / 2),
                           QPoint(screenSize.width() / 4, screenSize.height() - 2)})
        EXPECT_TRUE(Near(screenPictures.At(p.x(), p.y()), kFrameBlue))
            << p.x() << "," << p.y() << ": " << Yuv(screenPictures.At(p.x(), p.y()));
    watch.reset();
}

} // namespace
} // namespace Halvoren::Test
