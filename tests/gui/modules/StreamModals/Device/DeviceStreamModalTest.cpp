// The device modal in the real main window (lavapipe, Xvfb) over a room of the service on Janus in the
// test's network namespace: which devices each kind offers, the bit-rate and frame-rate rules, saved
// settings with their colour, hot-plug of the previewed camera and of a microphone (a real source of the
// sound server), and the live preview of a camera of generated pictures.
#include <gtest/gtest.h>

#include <mutex>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "capture/device/CameraBackend.h"
#include "capture/device/DeviceCapture.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/StreamModals/Device/DeviceStreamModalController.h"
#include "modules/StreamModals/MainDeviceSettings/DeviceChangeWatcher.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/ToolBar/ToolBarController.h"
#include "support/LogTail.h"
#include "support/PulseAudioTestServer.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

// Cameras of generated pictures whose list the test changes: a game-capture device unplugged is taken
// out of the list, and the change announced as Qt would.
class DeviceModalCameras : public CameraBackend {
public:
    // Built afresh from names at each call, so a removal shows in the next listing. The first
    // field is "0" for every camera; they differ only by name and by the "bus:" string made from
    // it, so two equal names could not be told apart.
    std::vector<CameraDeviceInfo> ListDevices() override
    {
        // Unplug takes the same lock, so a listing sees the cameras before or after a removal, not
        // halfway through one.
        std::lock_guard lock(mutex);
        std::vector<CameraDeviceInfo> devices;
        for (const std::string& name : names)
            devices.push_back({"0", "bus:" + name, name, {{CameraFormats::kNV12, 640, 360, {{1, 30, {1, 30}, {1, 1}}}}}});
        return devices;
    }
    // The device and the frame interval are ignored: all cameras give the same moving test
    // pattern, and only the size follows the format. For 640 by 360 the source reads
    // "testsrc2=size=640x360:rate=30,format=nv12,realtime".
    Input InputFor(const CameraDeviceInfo&, const CameraFormats::Format& format, CameraFormats::FrameInterval) override
    {
        // The realtime filter paces the pictures by the clock; without it a generated source is
        // read as fast as it can be decoded, unlike a camera.
        return {"lavfi",
                "testsrc2=size=" + std::to_string(format.width) + "x" + std::to_string(format.height) +
                    ":rate=30,format=nv12,realtime",
                {}};
    }
    // Changes the list only. The caller must announce the change afterwards through
    // DeviceChangeWatcher, and a name that is not in the list is silently ignored.
    void Unplug(const std::string& name)
    {
        std::lock_guard lock(mutex);
        std::erase(names, name);
    }

    std::mutex mutex;
    // The order matters, as the tests compare the modal's entries with it. The first three names
    // pass the capture-device pattern and the last does not, which makes it the example of a
    // camera that is filtered out.
    std::vector<std::string> names{"Elgato HD60 X", "Game Capture 4K60 Pro", "EL GATO CamLink", "Built-in Camera"};
};

QStringList EntryNames(const QList<OptionItem*>& list)
{
    QStringList names;
    for (const OptionItem* item : list)
        names << item->GetName();
    return names;
}

// Looks an entry's value up by its shown name; the first match wins. A missing name gives -2 and
// not -1, because -1 is the value of "None" and would pass for a real choice.
int EntryValue(const QList<OptionItem*>& list, const QString& name)
{
    for (const OptionItem* item : list)
        if (item->GetName() == name)
            return item->GetValue();
    return -2;
}

// Puts the modal in a drawn main window over a joined room. SetUp installs the fake cameras and
// the capture factory before the window exists; TearDown undoes this in reverse, closing the modal
// and the window before the cameras are taken away.
class DeviceStreamModalTest : public DrawnServiceRoomSuite<DeviceStreamModalTest> {
protected:
    void SetUp() override
    {
        DrawnServiceRoomSuite::SetUp();
        // A failed ASSERT in the base only returns from the base's own SetUp, so it has to be
        // checked here before anything is built on the room.
        if (HasFatalFailure())
            return;
        devices = std::make_shared<DeviceModalCameras>();
        // Installed before a window or modal exists, so the first listing already gives the
        // generated cameras and not those of the machine.
        CameraBackend::SetCurrent(devices);
        // The modal's captures are real cameras; the host's own camera is generated.
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [generated = GeneratedCapture::Factory(160, 120)](const std::string& id, const StreamSettings& settings) {
                // Device settings of any kind but 1 get a real DeviceCapture, which reads the fake
                // cameras; kind 1 and settings that are not for a device fall through to the
                // generated capture.
                if (const auto* device = dynamic_cast<const DeviceStreamSettings*>(&settings);
                    device && device->deviceKind != 1) {
                    auto capture = std::make_shared<Stream::DeviceCapture>();
                    capture->Init(*device, false);
                    // The cast is needed because both returns of the lambda must have the same
                    // type for its return type to be deduced.
                    return std::static_pointer_cast<StreamCapture>(capture);
                }
                return generated(id, settings);
            });
        // A fresh data folder: no settings saved by an earlier test.
        QDir data(QString::fromStdString(Configuration::GetFileLocation()));
        // Both kinds' files go, since each kind loads its own when opened. A file left behind
        // would replace the defaults the tests expect, such as 720 lines and 3000 kbit/s.
        data.remove("device-config.json");
        data.remove("elgato-config.json");
        window = MainWindow::Create(0ULL);
        window->resize(1260, 800);
        window->show();
        // The room's view is put into the window next, so the QML must have finished loading
        // first.
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        window->AdoptLiveRoom(room);
        room->CreateLiveRoomView(window);
    }
    void TearDown() override
    {
        // The dialogs set by the tests capture locals of the test body by reference. Those are
        // gone by now, so the dialog is dropped before anything could call it.
        DeviceStreamModalController::SetPathDialog({});
        if (room)
            room->GetRoomDialogs()->CloseSourceModal(RoomDialogs::SourceModal::DeviceStream);
        // Lets events posted by the closing modal run while the window and the cameras still
        // exist.
        QCoreApplication::processEvents();
        // The window is null when SetUp stopped early. Otherwise the room is detached before the
        // window closes.
        if (window) {
            window->AdoptLiveRoom(nullptr);
            window->close();
        }
        window.reset();
        CameraBackend::SetCurrent(nullptr);
        DrawnServiceRoomSuite::TearDown();
    }

    // Opens the modal as the room does and looks it up again. The result is null if no device
    // modal is there. The room's dialogs hold the modal, so the pointer must not be used after
    // START or CANCEL.
    DeviceStreamModalController* Open(DeviceStreamModalController::DeviceStreamSpecialization kind)
    {
        room->GetRoomDialogs()->ShowDeviceStreamModal(kind);
        return qobject_cast<DeviceStreamModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::DeviceStream));
    }
    // The modal as START leaves it: closed, then its stream started.
    void Start(DeviceStreamModalController* modal)
    {
        // Called by name on the QML dialog, so the test takes the form's own path to START instead
        // of calling the controller directly.
        QMetaObject::invokeMethod(modal->findChild<QObject*>("deviceStreamModal"), "confirm");
    }
    QImage Screenshot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        QImage image;
        // A window that has just been shown may not be readable yet, so the read is repeated until
        // it gives a picture. If the wait runs out, the image returned is null.
        WaitFor([&] {
            image = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            return !image.isNull();
        });
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name);
        return image;
    }

    // Kept beside the backend's own reference so that a test can unplug a camera while the modal
    // is open.
    std::shared_ptr<DeviceModalCameras> devices;
    std::shared_ptr<MainWindow> window;
};

// Both kinds' lists; the capture-device kind keeps the names of its pattern only. START needs a source;
// an index QML writes that is no entry is refused.
TEST_F(DeviceStreamModalTest, EachKindOffersItsDevicesAfterNone)
{
    struct NameCase {
        const char* name;
        bool matches;
    };
    // Letter case does not matter, and one whitespace character between the two halves of the name
    // is accepted, a tab included, but not two. "ELGAMES" counts as well, so the match does not
    // ask for the whole brand name.
    for (const NameCase& c : std::initializer_list<NameCase>{{"Elgato HD60 X", true},
                                                              {"Game Capture 4K60 Pro", true},
                                                              {"EL GATO CamLink", true},
                                                              {"el\tgato", true},
                                                              {"el  gato", false},
                                                              {"ELGAMES", true},
                                                              {"Built-in Camera", false},
                                                              {"", false}}) {
        EXPECT_EQ(DeviceStreamModalController::MatchesElgatoName(QString::fromUtf8(c.name)), c.matches) << c.name;
    }

    DeviceStreamModalController* generic = Open(DeviceStreamModalController::Generic);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(EntryNames(generic->GetVideoSources()), (QStringList{"None", "Elgato HD60 X", "Game Capture 4K60 Pro",
                                                             "EL GATO CamLink", "Built-in Camera"}));
    // The microphones depend on the sound server, so only the leading "None" is fixed; the list is
    // kept to compare with the other kind's.
    const QStringList microphones = EntryNames(generic->GetAudioSources());
    ASSERT_FALSE(microphones.isEmpty());
    EXPECT_EQ(microphones.front(), "None");
    EXPECT_EQ(generic->findChild<QObject*>("deviceStreamModal")->property("title").toString(), "Stream Device");
    EXPECT_FALSE(generic->findChild<QQuickItem*>("sourceColorBox")->isVisible());

    DeviceStreamModalController* elgato = Open(DeviceStreamModalController::Elgato);
    ASSERT_NE(elgato, nullptr);
    EXPECT_EQ(EntryNames(elgato->GetVideoSources()),
              (QStringList{"None", "Elgato HD60 X", "Game Capture 4K60 Pro", "EL GATO CamLink"}));
    EXPECT_EQ(EntryNames(elgato->GetAudioSources()), microphones) << "microphones are never filtered";
    EXPECT_EQ(elgato->findChild<QObject*>("deviceStreamModal")->property("title").toString(), "Stream Elgato");

    EXPECT_EQ(elgato->GetVideoSourceSelected(), -1);
    EXPECT_EQ(elgato->GetAudioSourceSelected(), -1);
    EXPECT_FALSE(elgato->IsStartStreamEnabled());
    const int builtIn = EntryValue(generic->GetVideoSources(), "Built-in Camera");
    // Three sorts of wrong value: a camera that exists but that this kind filters out, a number
    // too large for the list, and a negative one other than the -1 of "None". Each must leave the
    // selection as it was.
    for (const int refused : {builtIn, 999, -7}) {
        elgato->setProperty("videoSourceSelected", refused);
        EXPECT_EQ(elgato->GetVideoSourceSelected(), -1) << refused;
    }
    elgato->setProperty("audioSourceSelected", 12345);
    EXPECT_EQ(elgato->GetAudioSourceSelected(), -1);
    EXPECT_FALSE(elgato->IsStartStreamEnabled());
    // A camera without a microphone is enough for START.
    elgato->setProperty("videoSourceSelected", EntryValue(elgato->GetVideoSources(), "EL GATO CamLink"));
    EXPECT_TRUE(elgato->IsStartStreamEnabled());
    elgato->setProperty("videoSourceSelected", -1);
    // A microphone without a camera is enough too. This needs a sound server with at least one
    // source, as the last entry would otherwise be "None" itself.
    elgato->setProperty("audioSourceSelected", elgato->GetAudioSources().back()->GetValue());
    EXPECT_TRUE(elgato->IsStartStreamEnabled());
}

// The bit rate's bounds and its proposals, and the frame rate typed in the form.
TEST_F(DeviceStreamModalTest, BitRateAndFrameRateFollowTheirRules)
{
    DeviceStreamModalController* modal = Open(DeviceStreamModalController::Generic);
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->GetResolutionInt(), 720);
    EXPECT_EQ(modal->GetFrameRate(), 30.0);
    EXPECT_EQ(modal->GetBitRate(), 3000);

    // No saved file, no user choice: the format proposes.
    modal->setProperty("resolutionSelected", 1080);
    // With 30 frames per second, 720 lines propose 3000 kbit/s, 1080 propose 6000 and 480 propose
    // 1000.
    EXPECT_EQ(modal->GetBitRate(), 6000);
    modal->setProperty("resolutionSelected", 480);
    EXPECT_EQ(modal->GetBitRate(), 1000);
    // Typed values are held between 1000 and 36000: 50000 becomes 36000, 100 becomes 1000, and
    // 4500 stays. The last one also leaves a choice of the person's own for the next step.
    for (const auto& [typed, held] : std::initializer_list<std::pair<int, int>>{{50000, 36000}, {100, 1000}, {4500, 4500}}) {
        modal->setProperty("bitRate", typed);
        EXPECT_EQ(modal->GetBitRate(), held) << typed;
    }
    modal->setProperty("resolutionSelected", 2160);
    EXPECT_EQ(modal->GetBitRate(), 4500) << "after the person's own choice the format proposes nothing";
    modal->resetSettings();
    EXPECT_EQ(modal->GetResolutionInt(), 720);
    EXPECT_EQ(modal->GetBitRate(), 3000);
    modal->setProperty("resolutionSelected", 1080);
    EXPECT_EQ(modal->GetBitRate(), 6000) << "RESET forgets the person's bit rate";

    auto* input = modal->findChild<QQuickItem*>("frameRateTextInput");
    ASSERT_NE(input, nullptr);
    struct Typed {
        const char* text;
        double rate;
        const char* shown;
    };
    // Text that is no number and rates above the limit both give 60, and negative ones give 0. The
    // field shows about four significant digits, so 23.976 reads "23.98" while the rate itself
    // keeps its full value; 9.999 fits and is shown whole.
    for (const Typed& t : {Typed{"abc", 60, "60"}, Typed{"75", 60, "60"}, Typed{"-1", 0, "0"},
                           Typed{"23.976", 23.976, "23.98"}, Typed{"29.97", 29.97, "29.97"}, Typed{"9.999", 9.999, "9.999"}}) {
        input->setProperty("text", QString::fromUtf8(t.text));
        // Setting the text from code does not end the editing as Enter or a loss of focus would,
        // so the signal is raised by hand.
        QMetaObject::invokeMethod(input, "editingFinished");
        EXPECT_DOUBLE_EQ(modal->GetFrameRate(), t.rate) << t.text;
        EXPECT_EQ(input->property("text").toString(), QString::fromUtf8(t.shown)) << t.text;
    }
}

// START keeps the choice, colour included, for the next opening of the kind; files read back through
// Import apply what they may, and a camera the kind does not offer is not chosen.
TEST_F(DeviceStreamModalTest, SettingsComeBackWithTheirColour)
{
    // START publishes a stream, which needs a joined room. The macro stops the test if an ASSERT
    // inside the helper failed.
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    DeviceStreamModalController* modal = Open(DeviceStreamModalController::Elgato);
    ASSERT_NE(modal, nullptr);
    modal->setProperty("videoSourceSelected", EntryValue(modal->GetVideoSources(), "Game Capture 4K60 Pro"));
    modal->setProperty("resolutionSelected", 1080);
    modal->setProperty("frameRateSelected", 50.0);
    // The preset sets several fields at once; here it gives primaries 9 and transfer 16, which the
    // custom fields show below.
    modal->setProperty("predefinedColorCodePointsSelected", 6); // Rec. 2020 / PQ
    modal->setProperty("videoRangeSelected", 2);
    modal->setProperty("bitRate", 7000);
    // Custom keeps what the preset chose, in the fields it opens.
    modal->setProperty("predefinedColorCodePointsSelected", 0);
    EXPECT_EQ(modal->property("colorSpacePrimariesSelected").toInt(), 9);
    EXPECT_EQ(modal->property("transferCharacteristicSelected").toInt(), 16);
    EXPECT_TRUE(WaitFor([&] { return modal->findChild<QQuickItem*>("customColorRow")->isVisible(); }))
        << modal->findChild<QQuickItem*>("sourceColorBox")->isVisible() << " "
        << modal->findChild<QQuickItem*>("sourceColorBox")->property("currentText").toString().toStdString() << " "
        << modal->findChild<QQuickItem*>("sourceColorBox")->property("currentIndex").toInt();
    // Only the low byte of a code point counts, and only known ones.
    modal->setProperty("colorSpacePrimariesSelected", 300);
    // 300 is 256 + 44, so the low byte is 44, which is no known code point, and the earlier 9
    // stays.
    EXPECT_EQ(modal->property("colorSpacePrimariesSelected").toInt(), 9);
    modal->setProperty("colorSpacePrimariesSelected", 3);
    EXPECT_EQ(modal->property("colorSpacePrimariesSelected").toInt(), 9);
    modal->setProperty("colorSpacePrimariesSelected", 257);
    // 257 is 256 + 1, so the low byte is 1, a known code point, and it is taken.
    EXPECT_EQ(modal->property("colorSpacePrimariesSelected").toInt(), 1);
    // Put back, as the stream and the saved file are later checked for 9.
    modal->setProperty("colorSpacePrimariesSelected", 9);

    Start(modal);
    EXPECT_EQ(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::DeviceStream), nullptr);
    std::shared_ptr<OutgoingStreamManager::OutgoingStream> started;
    // The modal is gone as soon as START returns, but the stream appears later and has to be
    // waited for.
    ASSERT_TRUE(WaitFor([&] {
        const auto streams = outgoing->GetStreamsWithTypes({StreamType::Elgato});
        started = streams.empty() ? nullptr : streams.front();
        return started != nullptr;
    }));
    // Points into the settings of the stream, which started keeps alive for the checks that
    // follow.
    const auto* sent = dynamic_cast<const DeviceStreamSettings*>(started->settings.get());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->video.resolution, k1080p);
    EXPECT_EQ(sent->video.frameRate, 50.0);
    // The form counts in kbit/s and the stream in bit/s, so 7000 becomes 7000000. The minimum sent
    // is the form's lower bound, 1000 kbit/s.
    EXPECT_EQ(sent->maxBitRate, 7000 * 1000);
    EXPECT_EQ(sent->minBitRate, 1000 * 1000);
    EXPECT_EQ(sent->video.colorCharacteristics.colorSpacePrimaries, ColorSpacePrimaries::BT2020);
    EXPECT_EQ(sent->video.colorCharacteristics.transferCharacteristic, TransferCharacteristic::SMPTE_ST2084);
    EXPECT_EQ(sent->video.colorCharacteristics.videoRange, VideoRange::Full);
    VideoRoom::Instance()->StopOutgoingStream(started->streamId);

    // Opened again: the kind's file, with its colour (the preview that holds it is bound first).
    modal = Open(DeviceStreamModalController::Elgato);
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->GetVideoSourceName(), "Game Capture 4K60 Pro");
    EXPECT_EQ(modal->GetResolutionInt(), 1080);
    EXPECT_EQ(modal->GetFrameRate(), 50.0);
    EXPECT_EQ(modal->GetBitRate(), 7000);
    EXPECT_EQ(modal->GetPredefinedColorCodePointsSelectedInt(), 6);
    EXPECT_EQ(modal->GetColorSpacePrimariesSelectedInt(), 9);
    EXPECT_EQ(modal->GetTransferCharacteristicSelectedInt(), 16);
    EXPECT_EQ(modal->GetVideoRangeSelectedInt(), 2);
    EXPECT_EQ(modal->GetPixelFormatInt(), 1) << "the pixel format is not kept";

    // Export through the dialog's seam; a cancelled dialog writes nothing.
    QTemporaryDir folder;
    // Captured by reference in the dialog below, so assigning it decides what the next dialog
    // returns. While it is empty, the dialog counts as cancelled.
    QString answer;
    QString filterAsked;
    DeviceStreamModalController::SetPathDialog([&](bool, const QString&, const QString&, const QString& filter) {
        filterAsked = filter;
        return answer;
    });
    modal->exportSettings();
    EXPECT_EQ(filterAsked, "*.hvc-elgato");
    answer = folder.filePath("exported.hvc-elgato");
    modal->exportSettings();
    const auto exported = Configuration::ReadFromDisk<Configuration::ElgatoSettingsEntity>(answer.toStdString());
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->videoSourceName, "Game Capture 4K60 Pro");
    EXPECT_EQ(exported->colorSpacePrimaries, ColorSpacePrimaries::BT2020);
    EXPECT_EQ(exported->videoRange, VideoRange::Full);

    // Files made by hand, imported.
    Configuration::ElgatoSettingsEntity foreign;
    // This camera is in the machine's list but not in this kind's, so the import must take the
    // resolution and leave the camera at "None".
    foreign.videoSourceName = "Built-in Camera";
    foreign.resolution = k480p;
    foreign.bitRate = 50000;
    answer = folder.filePath("foreign.hvc-elgato");
    ASSERT_TRUE(Configuration::WriteToDisk(foreign, answer.toStdString()));
    modal->importSettings();
    EXPECT_EQ(modal->GetVideoSourceSelected(), -1) << "a camera this kind does not offer";
    EXPECT_EQ(modal->GetVideoSourceName(), "None");
    EXPECT_EQ(modal->GetResolutionInt(), 480);
    EXPECT_EQ(modal->GetPredefinedColorCodePointsSelectedInt(), 1);
    // Saving after the import shows that the refused camera's name is not carried along: the new
    // file says "None".
    modal->SaveConfiguration(folder.filePath("after.hvc-elgato").toStdString());
    EXPECT_EQ(Configuration::ReadFromDisk<Configuration::ElgatoSettingsEntity>(
                  folder.filePath("after.hvc-elgato").toStdString())
                  ->videoSourceName,
              "None");

    // The generic kind: an Elgato file applies nothing; bit rates outside the bounds and unlisted
    // qualities are not taken.
    DeviceStreamModalController* generic = Open(DeviceStreamModalController::Generic);
    ASSERT_NE(generic, nullptr);
    modal = nullptr;
    DeviceStreamModalController::SetPathDialog([&](bool, const QString&, const QString&, const QString&) { return answer; });
    answer = folder.filePath("exported.hvc-elgato");
    // Moved away from the default so that the fall back to 720 after the import can be seen.
    generic->setProperty("resolutionSelected", 1080);
    generic->importSettings();
    EXPECT_EQ(generic->GetResolutionInt(), 720) << "only the reset of a load";
    EXPECT_EQ(generic->GetVideoSourceSelected(), -1);
    struct FileCase {
        int bitRate;
        int quality;
        int bitRateTaken;
        int resolutionTaken;
    };
    // Bit rate and quality are judged separately. In the first file 0 is refused but 1080 is
    // taken, and the rate stays at 3000 instead of the 6000 that 1080 would propose; in the second
    // both are refused; in the third both are taken.
    for (const FileCase& c : {FileCase{0, 1080, 3000, 1080}, FileCase{50000, 900, 3000, 720},
                              FileCase{20000, 2160, 20000, 2160}}) {
        SCOPED_TRACE(c.bitRate);
        generic = Open(DeviceStreamModalController::Generic); // fresh marks
        ASSERT_NE(generic, nullptr);
        Configuration::DeviceSettingsEntity entity;
        entity.videoSourceName = "elgato hd60 x"; // names are compared case folded
        // The cast lets 900 through, a quality the form does not list, as a file edited by hand
        // could hold it.
        entity.resolution = static_cast<StreamVideoResolution>(c.quality);
        entity.bitRate = c.bitRate;
        answer = folder.filePath("device.hvc-device");
        ASSERT_TRUE(Configuration::WriteToDisk(entity, answer.toStdString()));
        generic->importSettings();
        EXPECT_EQ(generic->GetVideoSourceName(), "Elgato HD60 X");
        EXPECT_EQ(generic->GetBitRate(), c.bitRateTaken);
        EXPECT_EQ(generic->GetResolutionInt(), c.resolutionTaken);
    }
    // A file whose camera name is empty applies nothing.
    Configuration::DeviceSettingsEntity empty;
    empty.resolution = k2160p;
    answer = folder.filePath("empty.hvc-device");
    ASSERT_TRUE(Configuration::WriteToDisk(empty, answer.toStdString()));
    generic->importSettings();
    // The last case left 2160 selected, so 720 shows that the load reset the form and then took
    // nothing from the file, not even its 2160.
    EXPECT_EQ(generic->GetResolutionInt(), 720);
    EXPECT_EQ(generic->GetVideoSourceSelected(), -1);
}

// The preview shows the chosen camera; unplugged, the selection falls to "None". A microphone of the
// sound server comes and goes in the list. The picture is taken with the preview live.
TEST_F(DeviceStreamModalTest, ThePreviewFollowsItsDevices)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    auto* toolBar = room->GetLiveRoomView()->findChild<ToolBarController*>("toolBarController");
    ASSERT_NE(toolBar, nullptr);
    // Opened through the tool bar, so this test also covers the way a person gets to the modal.
    toolBar->showElgatoStreamModal();
    // A QPointer turns null when the modal is destroyed, which the end of the test waits for.
    QPointer<DeviceStreamModalController> modal =
        qobject_cast<DeviceStreamModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::DeviceStream));
    ASSERT_TRUE(modal);
    SourcePreview* preview = modal->GetSourcePreview();
    ASSERT_NE(preview, nullptr);

    modal->setProperty("videoSourceSelected", EntryValue(modal->GetVideoSources(), "Elgato HD60 X"));
    ASSERT_FALSE(modal->GetPreviewStreamID().empty());
    EXPECT_EQ(preview->GetStreamID(), modal->GetPreviewStreamID());
    const int before = preview->GetFrameCount();
    // Counted from the value read just before, so pictures already shown do not pass for a running
    // preview.
    ASSERT_TRUE(WaitFor([&] { return preview->GetFrameCount() > before + 10; }, 20000)) << "no pictures in the preview";
    EXPECT_TRUE(preview->IsVideoEnabled());
    // The size is that of the form's default quality, not the 640 by 360 of the camera.
    EXPECT_EQ(preview->GetResolutionName(), u"1280 \u00d7 720"_qs);
    const QImage shown = Screenshot("DeviceStreamModal.png");
    EXPECT_FALSE(shown.isNull());

    // A microphone plugged in, chosen, unplugged.
    const int mic = PulseAudio::LoadNullSource("modal_mic", "ModalMic");
    ASSERT_GE(mic, 0);
    ASSERT_TRUE(WaitFor([&] { return EntryNames(modal->GetAudioSources()).contains("ModalMic"); }, 10000));
    modal->setProperty("audioSourceSelected", EntryValue(modal->GetAudioSources(), "ModalMic"));
    EXPECT_EQ(modal->GetAudioSourceName(), "ModalMic");
    EXPECT_EQ(modal->GetVideoSourceName(), "Elgato HD60 X") << "a restart keeps the camera";
    ASSERT_TRUE(PulseAudio::UnloadModule(mic));
    // The entry's removal and the fall of the selection to "None" are waited for separately, as
    // they need not become visible together.
    EXPECT_TRUE(WaitFor([&] { return !EntryNames(modal->GetAudioSources()).contains("ModalMic"); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return modal->GetAudioSourceSelected() == -1; }));
    EXPECT_EQ(modal->GetVideoSourceName(), "Elgato HD60 X");

    // The previewed camera unplugged: Qt cannot see these, so the change is announced.
    devices->Unplug("Elgato HD60 X");
    // Must come after the removal: the modal lists the cameras again on this announcement and
    // would otherwise still find the old one.
    DeviceChangeWatcher::AnnounceVideoInputsChanged();
    EXPECT_TRUE(WaitFor([&] { return modal->GetVideoSourceSelected() == -1; }));
    EXPECT_EQ(modal->GetVideoSourceName(), "None");
    EXPECT_EQ(EntryNames(modal->GetVideoSources()), (QStringList{"None", "Game Capture 4K60 Pro", "EL GATO CamLink"}));
    // The microphone went earlier and the camera has gone now, so no source is left to start.
    EXPECT_FALSE(modal->IsStartStreamEnabled());

    // CANCEL ends the preview's capture.
    const std::string previewId = modal->GetPreviewStreamID();
    QMetaObject::invokeMethod(modal->findChild<QObject*>("deviceStreamModal"), "cancel");
    EXPECT_TRUE(WaitFor([&] { return modal.isNull(); }));
    // Looked up by the saved id: the capture must be gone from the stream manager, not just hidden
    // along with the modal.
    EXPECT_EQ(VideoRoom::Instance()->GetOutgoingStreamManager()->GetCapture(previewId), nullptr);
}

} // namespace
} // namespace Halvoren::Test
