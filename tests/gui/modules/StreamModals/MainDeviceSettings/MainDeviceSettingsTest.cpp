// The lobby's camera and microphone choice: the device lists and their names, the stored choice it
// starts from, and the choice stored on entering, which the room's first join then uses. Cameras
// from a device list of the test's own behind the camera interface, microphones from the test's
// PulseAudio server.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <optional>

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "Utils.h"
#include "support/WaitFor.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/StreamModals/MainDeviceSettings/DeviceChangeWatcher.h"
#include "support/PulseAudioTestServer.h"
#include <QSignalSpy>
#include <QPointer>
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "room/stream/StreamSourceUtils.h"
#include "support/TwoCameras.h"
#include "modules/RoomDialogs/RoomDialogs.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Halvoren::Test::PulseAudio::ScopedSink;
namespace Config = Halvoren::Configuration;

namespace {

// Google Test builds a new fixture for each test, so every test begins with its own room. The
// stored configuration is outside the fixture and outlives it, which is why SetUp clears keys.
// Tests that need the empty state a second time call SetUp() again in the middle of their body;
// that clears the configuration but keeps the same room.
class MainDeviceSettingsTest : public TwoCamerasTest {
protected:
    // One string per entry, "ID name", such as "-1 None", so that a single comparison covers the
    // IDs, the names and their order, and a failure prints the whole list.
    static QStringList Names(const QList<DeviceInfo*>& list)
    {
        QStringList names;
        for (const DeviceInfo* device : list)
            names.append(QString::number(device->id) + u' ' + device->name);
        return names;
    }

    // The speakers are the playback manager's; it lists outputs once started.
    static void SetUpTestSuite() { ASSERT_TRUE(Stream::AudioPlaybackDeviceManager::Instance()->Init()); }
    // Ends what SetUpTestSuite started. A test that stops the manager itself has to start it again
    // before it returns, or the tests after it run without outputs.
    static void TearDownTestSuite() { Stream::AudioPlaybackDeviceManager::Instance()->Deinit(); }
    void SetUp() override
    {
        // The base fixture goes first; the loop below then removes further keys that the tests
        // here write.
        TwoCamerasTest::SetUp();
        // Values stored by one test would otherwise be what the next one starts from:
        // StoredKeysTable stores a blur of 40, while DefaultsFromAnEmptyConfig expects 0.
        for (const char* key : {Config::SpeakerNameConfigKey, Config::SpeakerEnabledConfigKey,
                                Config::CameraBackgroundBlurConfigKey, Config::NoiseSuppressionConfigKey,
                                Config::IsSpeakerSurroundSoundEnabledConfigKey, Config::PushToTalkConfigKey})
            Config::RemoveProperty(key);
    }

    std::shared_ptr<LiveRoom> room = LiveRoom::Create();
};

// Goes both ways between a stored name and a list ID. The functions are static, so no controller
// and no room are needed here.
TEST_F(MainDeviceSettingsTest, NamesAndListIdsTable)
{
    using C = MainDeviceSettingsController;
    const int desk = Camera("Desk Cam");
    struct Case {
        QString name;
        int id;
    };
    // The reserved words are matched without regard to case, and so are camera names. Anything
    // beginning with "default:" means the default device, whatever follows: "DEFAULT: Front Cam"
    // gives the default's ID and not Front Cam's own. A camera has to match by its full name, so
    // "Desk" finds nothing although "Desk Cam" is listed, and an unknown name falls to "None" and
    // not to the default.
    for (const Case& c : std::vector<Case>{{"", C::kDefaultDevice},
                                           {"default", C::kDefaultDevice},
                                           {"DEFAULT: Front Cam", C::kDefaultDevice},
                                           {"None", C::kNoDevice},
                                           {"NONE", C::kNoDevice},
                                           {"Desk Cam", desk},
                                           {"desk cam", desk},
                                           {"Gone Cam", C::kNoDevice},
                                           {"Desk", C::kNoDevice}}) {
        EXPECT_EQ(C::GetVideoCaptureDeviceIndexWithName(c.name), c.id) << c.name.toStdString();
    }
    // Asked for at run time, so the expected label does not depend on which of the cameras is the
    // default.
    const QString defaultCamera = QString::fromStdString(StreamSourceUtils::GetVideoCaptureDeviceDefault()->name);
    EXPECT_EQ(C::GetVideoCaptureDeviceNameWithIndex(C::kDefaultDevice), u"Default: "_qs + defaultCamera);
    EXPECT_EQ(C::GetVideoCaptureDeviceNameWithIndex(C::kNoDevice), u"None"_qs);
    EXPECT_EQ(C::GetVideoCaptureDeviceNameWithIndex(desk), u"Desk Cam"_qs);
    EXPECT_EQ(C::GetVideoCaptureDeviceNameWithIndex(99), u"None"_qs) << "a device that is not there";
    // Microphones follow the cameras' rule for a name that is not listed.
    EXPECT_EQ(C::GetAudioCaptureDeviceIndexWithName(u"Gone Mic"_qs), C::kNoDevice);
}

// The two fixed entries come before the real devices and have negative IDs, -1 for "None" and -2
// for the default, so they cannot collide with a device's own index.
TEST_F(MainDeviceSettingsTest, ListsStartWithNoneAndTheDefault)
{
    // The lists are filled by the time the constructor returns; nothing here asks for an update.
    MainDeviceSettingsController settings(room->GetRoomDialogs());
    const QString front = QString::number(Camera("Front Cam"));
    const QString desk = QString::number(Camera("Desk Cam"));
    // The default's label is taken from the controller's own function, as it contains the name of
    // whichever camera is the default.
    EXPECT_EQ(Names(settings.GetCameras()),
              (QStringList{u"-1 None"_qs, u"-2 "_qs + MainDeviceSettingsController::GetVideoCaptureDeviceNameWithIndex(-2),
                           front + u" Front Cam"_qs, desk + u" Desk Cam"_qs}));
    const auto mics = settings.GetMics();
    // An assertion and not an expectation, because the lines below index into the list.
    ASSERT_GE(mics.size(), 3) << "None, the default and the test's microphone";
    EXPECT_EQ(mics[0]->id, -1);
    EXPECT_EQ(mics[1]->id, -2);
    EXPECT_TRUE(mics[1]->name.startsWith(u"Default: "_qs));
    // Nothing stored: the default devices, both switched on.
    EXPECT_EQ(settings.GetSelectedCameraID(), -2);
    EXPECT_EQ(settings.GetSelectedMicID(), -2);
    EXPECT_TRUE(settings.IsCameraEnabled());
    EXPECT_TRUE(settings.IsMicEnabled());

    // An empty weak_ptr locks to null, which is how a missing room looks to the controller. Not
    // even the "None" entry is listed then.
    MainDeviceSettingsController roomless(std::weak_ptr<RoomModalHost>{});
    EXPECT_TRUE(roomless.GetCameras().isEmpty()) << "without a room the controller stays empty";
}

// What the user picks in the lobby is what the room's first join starts: the stored keys are the ones
// the join reads.
TEST_F(MainDeviceSettingsTest, TheChoiceIsStoredOnEnteringAndTheJoinUsesIt)
{
    // The microphone comes from the sound server, so its index and name are read here and put into
    // the table, not written out as constants.
    const auto microphone = StreamSourceUtils::GetAudioCaptureDeviceDefault();
    ASSERT_TRUE(microphone);
    const int desk = Camera("Desk Cam");
    // Joining resolves "default" to a real device: the list ID -2 must turn into this index in the
    // join's settings.
    const int defaultCamera = StreamSourceUtils::GetVideoCaptureDeviceDefault()->index;
    // One row is a choice made in the lobby followed by its two results: the names stored in the
    // configuration and the source IDs the join gets from them.
    struct Case {
        const char* name;
        int camera; // list IDs, written as the lobby's documents write them
        bool cameraOn;
        int mic;
        bool micOn;
        std::string storedCamera;
        std::string storedMic;
        int joinCamera; // the participant stream's devices
        int joinMic;
    };
    // A device's name and its switch are stored separately. In the third row the camera is off,
    // yet "Desk Cam" is still stored, so the choice survives; the join gets -1 because of the
    // switch. In the fourth row both switches are on, and the join still gets -1 because the name
    // is "None".
    const std::vector<Case> cases{
        {"a chosen camera, microphone off", desk, true, -2, false, "Desk Cam", "default", desk, -1},
        {"the default camera stored as default", -2, true, -2, true, "default", "default", defaultCamera, microphone->index},
        {"the camera switched off", desk, false, -2, true, "Desk Cam", "default", -1, microphone->index},
        {"no camera, no microphone", -1, true, -1, true, "None", "None", -1, -1},
        {"the microphone by name", -1, false, microphone->index, true, "None", microphone->name, -1, microphone->index},
    };
    for (const Case& c : cases) {
        // The whole table runs inside one test, so the fixture does not clear the keys between
        // rows by itself. Without this call a row could pass on values left by the one before.
        SetUp();
        MainDeviceSettingsController settings(room->GetRoomDialogs());
        // The Qt properties are written by name, as a QML document writes them, so the property
        // declarations are tested along with the setters.
        settings.setProperty("selectedCameraId", c.camera);
        settings.setProperty("isCameraEnabled", c.cameraOn);
        settings.setProperty("selectedMicId", c.mic);
        settings.setProperty("isMicEnabled", c.micOn);
        settings.activateSettingsAndTerminate();
        EXPECT_TRUE(settings.IsTerminated()) << c.name;
        // The fallback "(unset)" is no device's name, so a key that was not written shows up as a
        // mismatch.
        EXPECT_EQ(Config::GetPropertyString(Config::CameraNameConfigKey, "(unset)"), c.storedCamera) << c.name;
        // The fallback is the opposite of the expected value. With cameraOn true, a missing key
        // would read as false and fail, where a fixed fallback of true would hide it.
        EXPECT_EQ(Config::GetPropertyBool(Config::CameraEnabledConfigKey, !c.cameraOn), c.cameraOn) << c.name;
        EXPECT_EQ(Config::GetPropertyString(Config::MicNameConfigKey, "(unset)"), c.storedMic) << c.name;
        EXPECT_EQ(Config::GetPropertyBool(Config::MicEnabledConfigKey, !c.micOn), c.micOn) << c.name;

        // A static function with no access to the controller above: whatever it returns has come
        // through the stored keys.
        const DeviceStreamSettings join = MainDeviceSettingsController::LoadStreamSettingsFromConfig();
        EXPECT_EQ(join.video.sourceID, c.joinCamera) << c.name;
        EXPECT_EQ(join.audio.sourceID, c.joinMic) << c.name;

        // The next lobby starts from it.
        MainDeviceSettingsController next(room->GetRoomDialogs());
        // Here the list ID must come back and not the resolved one: the default is -2 again,
        // although the join was given the real camera's index.
        EXPECT_EQ(next.GetSelectedCameraID(), c.camera) << c.name;
        EXPECT_EQ(next.IsCameraEnabled(), c.cameraOn) << c.name;
        // In the last row the microphone was stored by name, so its ID has to be found again from
        // that name.
        EXPECT_EQ(next.GetSelectedMicID(), c.mic) << c.name;
        EXPECT_EQ(next.IsMicEnabled(), c.micOn) << c.name;
    }
}

// Covers the ways a lobby can end: left and then entered, left for good, and entered without a
// room.
TEST_F(MainDeviceSettingsTest, LeavingOtherwiseStoresNothing)
{
    {
        // The inner scope destroys the controller before the configuration is read, so anything
        // its destructor might store would be seen too.
        MainDeviceSettingsController settings(room->GetRoomDialogs());
        settings.SetSelectedCameraID(Camera("Desk Cam"));
        settings.terminate();
        settings.activateSettingsAndTerminate(); // entering after all still stores
    }
    EXPECT_EQ(Config::GetPropertyString(Config::CameraNameConfigKey, "(unset)"), "Desk Cam");
    // Removes the "Desk Cam" stored by the first half; the absence checked below would otherwise
    // fail.
    SetUp();
    {
        MainDeviceSettingsController settings(room->GetRoomDialogs());
        settings.SetSelectedCameraID(Camera("Desk Cam"));
        settings.terminate();
    }
    // The optional getter tells an absent key from one holding an empty string, which a getter
    // with a fallback value cannot do as plainly.
    EXPECT_FALSE(Config::GetPropertyMaybeString(Config::CameraNameConfigKey));
    MainDeviceSettingsController roomless(std::weak_ptr<RoomModalHost>{});
    roomless.activateSettingsAndTerminate();
    EXPECT_FALSE(Config::GetPropertyMaybeString(Config::CameraNameConfigKey)) << "without a room nothing is applied";
}

// The lobby's document: the pickers show the controller's selection and write the user's back; the
// preview's buttons switch the devices.
TEST_F(MainDeviceSettingsTest, TheDocumentShowsAndWritesTheChoice)
{
    // The selection is made before the document is loaded, so what the pickers show at first comes
    // from their bindings and not from a later change signal.
    MainDeviceSettingsController settings(room->GetRoomDialogs());
    settings.SetSelectedCameraID(Camera("Desk Cam"));
    settings.SetMicEnabled(false);
    // Declared after the controller and so destroyed before it. The context property is a plain
    // pointer that the view does not own, and the document's bindings must not outlive what it
    // points to.
    QQuickView view;
    GUI::PrepareQmlEngine(*view.engine());
    // Has to be set before setSource(), since the scene looks up settingsHandler while it is being
    // created.
    view.rootContext()->setContextProperty(QStringLiteral("settingsHandler"), &settings);
    // The view loads its scene from a file, so a small one is written to the temporary directory,
    // replacing any that an earlier run left there.
    QFile scene(QDir::temp().filePath(QStringLiteral("MainDeviceSettingsScene.qml")));
    ASSERT_TRUE(scene.open(QIODevice::WriteOnly | QIODevice::Truncate));
    scene.write(R"(
import QtQuick
import gui
Rectangle {
    width: 1100
    height: 320
    color: Colors.background_dark_100
    MainDeviceSettings {
        objectName: "settings"
        anchors.centerIn: parent
        handler: settingsHandler
    }
}
)");
    // Closing flushes the buffered text; the engine opens the same file by its path on the next
    // line.
    scene.close();
    view.setSource(QUrl::fromLocalFile(scene.fileName()));
    // Loading errors do not throw. The first one is printed here, since without it a broken import
    // would show up merely as a missing root object.
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    // The window must be exposed before it can be grabbed, and waiting also runs the event loop
    // that finishes the layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto* root = view.rootObject();
    // The items are found by objectName anywhere below the root, so renaming one in the QML breaks
    // this test through the null check below.
    auto* camera = root->findChild<QObject*>(QStringLiteral("cameraComboBox"));
    auto* speaker = root->findChild<QObject*>(QStringLiteral("speakerComboBox"));
    auto* micButton = root->findChild<QObject*>(QStringLiteral("previewMicButton"));
    ASSERT_TRUE(camera && speaker && micButton);
    EXPECT_EQ(camera->property("displayText").toString(), u"Desk Cam"_qs);
    EXPECT_TRUE(micButton->property("buttonDown").toBool()) << "the microphone is off";

    const QImage image = view.grabWindow();
    ASSERT_FALSE(image.isNull());
    // QImage::save does not create missing directories.
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/lobby-device-choice.png")));

    // The user picks the front camera and switches the microphone on from the preview.
    int frontIndex = -1;
    // The picker is asked for the row of this camera ID. A row is not an ID: the list opens with
    // "None" and the default. The result is -1 when the value is not in the model.
    QMetaObject::invokeMethod(camera, "indexOfValue", Q_RETURN_ARG(int, frontIndex), Q_ARG(QVariant, Camera("Front Cam")));
    ASSERT_GE(frontIndex, 0);
    // Setting currentIndex from code would not emit activated, which a combo box emits when the
    // user picks a row. Invoking the signal itself runs the handler that writes to the controller.
    QMetaObject::invokeMethod(camera, "activated", Q_ARG(int, frontIndex));
    EXPECT_EQ(settings.GetSelectedCameraID(), Camera("Front Cam"));
    // Likewise the button's own signal. The two checks below cover the write to the controller and
    // the binding that brings the new state back to the button.
    QMetaObject::invokeMethod(micButton, "clicked");
    EXPECT_TRUE(settings.IsMicEnabled());
    EXPECT_FALSE(micButton->property("buttonDown").toBool());
}

// Speakers: "None", then the outputs as the playback manager lists them, 0 the system default.
TEST_F(MainDeviceSettingsTest, SpeakersByNameAndListId)
{
    using C = MainDeviceSettingsController;
    // Loaded before the devices are listed, so that there is a named output besides the default.
    ScopedSink second("second", 2);
    MainDeviceSettingsController settings(room->GetRoomDialogs());
    // A copy held for the whole test; the reference taken from it below stays valid even if the
    // manager lists its devices again.
    const auto outputs = Stream::AudioPlaybackDeviceManager::Instance()->GetDevices();
    ASSERT_GE(outputs.size(), 2u) << "the default and the test's sinks";
    // With at least two entries the last one cannot be entry 0, the system default, so it has a
    // name of its own to look up.
    const Halvoren::AudioPlaybackDeviceInfo& named = outputs.back();
    struct Case {
        QString name;
        int id;
    };
    // The same naming rules as for cameras, but with a different default ID: 0 for speakers, where
    // cameras and microphones use -2.
    for (const Case& c : std::vector<Case>{{"", C::kDefaultSpeaker},
                                           {"default", C::kDefaultSpeaker},
                                           {"Default: whatever", C::kDefaultSpeaker},
                                           {"None", C::kNoDevice},
                                           {"NONE", C::kNoDevice},
                                           {QString::fromStdString(named.name), named.index},
                                           {"Gone Speaker", C::kNoDevice}}) {
        EXPECT_EQ(C::GetAudioPlaybackDeviceIndexWithName(c.name), c.id) << c.name.toStdString();
    }
    EXPECT_TRUE(C::GetAudioPlaybackDeviceNameWithIndex(0).startsWith(u"Default: "_qs));
    EXPECT_EQ(C::GetAudioPlaybackDeviceNameWithIndex(-1), u"None"_qs);
    EXPECT_EQ(C::GetAudioPlaybackDeviceNameWithIndex(named.index), QString::fromStdString(named.name));
    // Another difference from the cameras: an unknown speaker ID gives an empty name and not
    // "None".
    EXPECT_EQ(C::GetAudioPlaybackDeviceNameWithIndex(999), QString()) << "a speaker that is not there";

    const auto speakers = settings.GetSpeakers();
    // One more than the manager's list, for the "None" entry put in front.
    ASSERT_EQ(speakers.size(), static_cast<qsizetype>(outputs.size() + 1));
    EXPECT_EQ(speakers[0]->id, -1);
    EXPECT_EQ(speakers[1]->id, 0);
    EXPECT_EQ(settings.GetSelectedSpeakerID(), 0) << "nothing stored: the default output";
    EXPECT_EQ(C::GetConfigSpeakerID(), 0);

    // Selecting alone is not enough; StoreSettings() writes the name, and GetConfigSpeakerID()
    // then turns that name back into the ID.
    settings.SetSelectedSpeakerID(named.index);
    settings.StoreSettings();
    EXPECT_EQ(Config::GetPropertyString(Config::SpeakerNameConfigKey, {}), named.name);
    EXPECT_EQ(C::GetConfigSpeakerID(), named.index);
    // The test sound needs a speaker with a device ID: none selected plays nothing.
    settings.SetSelectedSpeakerID(C::kNoDevice);
    EXPECT_EQ(settings.playAudioTest(), 0);
}

// No output at all (the playback manager not running): the row still shows the default entry, as the
// cameras' and microphones' rows do, and not an empty box.
TEST_F(MainDeviceSettingsTest, WithoutAnyOutputTheSpeakerIsTheDefaultOfNone)
{
    // The manager is one instance shared by the whole suite, so this stops it for every later test
    // as well, until Init() below.
    Stream::AudioPlaybackDeviceManager::Instance()->Deinit();
    {
        // In a scope of its own, so the controller that saw no outputs is gone before the manager
        // starts again.
        MainDeviceSettingsController settings(room->GetRoomDialogs());
        EXPECT_EQ(Names(settings.GetSpeakers()), QStringList({"-1 None", "0 Default: None"}));
        EXPECT_EQ(settings.GetSelectedSpeakerID(), MainDeviceSettingsController::kDefaultSpeaker);
        EXPECT_EQ(settings.GetSelectedSpeakerName(), u"Default: None"_qs);
    }
    ASSERT_TRUE(Stream::AudioPlaybackDeviceManager::Instance()->Init());
}

// A camera of the test's own list that can be unplugged and plugged in again.
class PluggableCameras : public TwoCameras {
public:
    // Takes effect the next time the devices are listed. Changing it announces nothing, so the
    // test has to make the announcement itself.
    bool deskPlugged = true;
    std::vector<CameraDeviceInfo> ListDevices() override
    {
        // The base list ends with the desk camera, so dropping the last entry unplugs that one and
        // leaves the front camera's place unchanged.
        auto all = TwoCameras::ListDevices();
        if (!deskPlugged)
            all.pop_back();
        return all;
    }
};

// Devices coming and going re-list at once: a selected device that went becomes "None" and stays so
// when it comes back; the preview is restarted once for each change. Writing the selected ID again
// changes nothing, while the watcher's path re-applies it.
TEST_F(MainDeviceSettingsTest, DevicesComingAndGoing)
{
    // The test keeps its own pointer to the backend, to change the flag while the controller is
    // using it.
    auto cameras = std::make_shared<PluggableCameras>();
    // Must come before the controller is made, because the constructor already lists the cameras.
    CameraBackend::SetCurrent(cameras);
    MainDeviceSettingsController settings(room->GetRoomDialogs());
    VideoFrameController preview;
    // The preview is declared after the controller and is destroyed first; terminate() at the end
    // of the test runs while both still exist.
    settings.SetVideoFrameController(&preview);
    settings.setProperty("selectedCameraId", Camera("Desk Cam"));
    settings.UpdateCaptureState(RoomMode::Conference);
    // Selecting a camera and starting the preview may count as restarts themselves, so the checks
    // below compare with the count from here on.
    const int before = settings.GetPreviewRestarts();

    QSignalSpy idChanges(&settings, &MainDeviceSettingsController::SelectedCameraIDChanged);
    settings.setProperty("selectedCameraId", Camera("Desk Cam"));
    EXPECT_EQ(idChanges.count(), 0) << "the same ID again is no change";
    EXPECT_EQ(settings.GetPreviewRestarts(), before);
    DeviceChangeWatcher::AnnounceVideoInputsChanged();
    // The announcement is not assumed to be delivered at once, so its effect is waited for. The
    // signal comes although the ID stays the same, which sets this path apart from the property
    // write above.
    ASSERT_TRUE(WaitFor([&] { return idChanges.count() == 1; }));
    EXPECT_EQ(settings.GetSelectedCameraID(), Camera("Desk Cam")) << "re-applied, not changed";
    EXPECT_EQ(settings.GetPreviewRestarts(), before + 1);

    // A rebuilt list's old items outlive the change that QML may still be reading, and go after it.
    QPointer<DeviceInfo> oldEntry = settings.GetCameras().back();
    settings.UpdateCameras();
    // A QPointer turns null when its object is destroyed, so this proves that the old entry is
    // still alive right after the rebuild. Deleting it at once would leave QML delegates with a
    // dangling item.
    EXPECT_TRUE(oldEntry);
    ASSERT_TRUE(WaitFor([&] { return oldEntry.isNull(); }));

    cameras->deskPlugged = false;
    // Counted afresh, as the rebuild above came after the last check.
    const int beforeUnplug = settings.GetPreviewRestarts();
    DeviceChangeWatcher::AnnounceVideoInputsChanged();
    ASSERT_TRUE(WaitFor([&] { return settings.GetSelectedCameraID() == MainDeviceSettingsController::kNoDevice; }));
    EXPECT_EQ(settings.GetCameras().size(), 3) << "None, the default and the front camera";
    EXPECT_EQ(settings.GetPreviewRestarts(), beforeUnplug + 1);

    cameras->deskPlugged = true;
    DeviceChangeWatcher::AnnounceVideoInputsChanged();
    // Waits for the list and not for the selection: the selected ID is already "None" and must
    // stay so, which makes it useless as a sign that the change has arrived.
    ASSERT_TRUE(WaitFor([&] { return settings.GetCameras().size() == 4; }));
    EXPECT_EQ(settings.GetSelectedCameraID(), MainDeviceSettingsController::kNoDevice) << "plugged in again, still none";
    // The second restart comes even though no camera is selected: a change in the devices restarts
    // the preview by itself.
    EXPECT_EQ(settings.GetPreviewRestarts(), beforeUnplug + 2);

    // A microphone chosen by name stays chosen while another input appears.
    const auto mics = settings.GetMics();
    ASSERT_GE(mics.size(), 3);
    // Entries 0 and 1 are "None" and the default, so this is the first real microphone.
    const QString chosen = mics[2]->name;
    settings.setProperty("selectedMicId", mics[2]->id);
    // Made before the new sink is loaded. The controller also hears of changes from the sound
    // server itself, and a spy created later could miss that signal; for the same reason the wait
    // accepts more than one.
    QSignalSpy micLists(&settings, &MainDeviceSettingsController::MicsChanged);
    ScopedSink extra("extra", 2);
    DeviceChangeWatcher::AnnounceAudioInputsChanged();
    ASSERT_TRUE(WaitFor([&] { return micLists.count() > 0; }));
    EXPECT_EQ(settings.GetSelectedMicName(), chosen);
    // The ID is looked up again from the name: a new input may shift the indexes, and the choice
    // has to follow the name.
    EXPECT_EQ(settings.GetSelectedMicID(), MainDeviceSettingsController::GetAudioCaptureDeviceIndexWithName(chosen));
    settings.terminate();
}

// Nothing stored: 720 lines at 30 fps, no blur, no suppression, downmix on, every device on, the
// default devices and no push-to-talk key.
TEST_F(MainDeviceSettingsTest, DefaultsFromAnEmptyConfig)
{
    // Relies on SetUp having removed the stored keys; each value checked below is a fallback.
    MainDeviceSettingsController settings(room->GetRoomDialogs());
    EXPECT_EQ(settings.GetPreviewSettings().video.resolution, k720p);
    EXPECT_EQ(settings.GetPreviewSettings().video.frameRate, 30);
    EXPECT_EQ(settings.GetBackgroundBlur(), 0);
    // Off is -1 and not 0, because 0 is a suppression level that can be chosen.
    EXPECT_EQ(settings.GetNoiseSuppression(), -1);
    EXPECT_TRUE(settings.IsDownmixMultichannelEnabled());
    EXPECT_TRUE(settings.IsCameraEnabled());
    EXPECT_TRUE(settings.IsMicEnabled());
    EXPECT_TRUE(settings.IsSpeakerEnabled());
    EXPECT_EQ(settings.GetSelectedCameraID(), MainDeviceSettingsController::kDefaultDevice);
    EXPECT_EQ(settings.GetSelectedMicID(), MainDeviceSettingsController::kDefaultDevice);
    EXPECT_EQ(settings.GetSelectedSpeakerID(), MainDeviceSettingsController::kDefaultSpeaker);
    EXPECT_TRUE(settings.GetPushToTalkKey().isEmpty());
    EXPECT_FALSE(settings.IsModalLayout()) << "the lobby's";
}

// What StoreSettings writes, key by key, and what the next controller reads back.
TEST_F(MainDeviceSettingsTest, StoredKeysTable)
{
    {
        // Each setting is moved away from its default where it is set at all; the microphone and
        // the speaker are left unselected to see what is stored for them. The scope ends the
        // controller before the keys are read.
        MainDeviceSettingsController settings(room->GetRoomDialogs());
        settings.SetSelectedCameraID(Camera("Desk Cam"));
        settings.SetCameraEnabled(false);
        settings.SetCameraResolution(1080, false);
        settings.SetBackgroundBlur(40, false);
        settings.SetMicEnabled(false);
        settings.SetNoiseSuppression(2);
        settings.SetSpeakerEnabled(false);
        // Stored the other way round: the key holds whether surround sound is on, so switching the
        // downmix off must store "true".
        settings.SetDownmixMultichannelEnabled(false);
        settings.SetPushToTalkKey(QString::number(Qt::Key_Shift));
        settings.StoreSettings();
    }
    struct Case {
        const char* key;
        std::string value;
    };
    // All expected values are written as text, so that one table can hold names, switches and
    // numbers. The two devices left alone are stored as "default".
    for (const Case& c : std::vector<Case>{{Config::CameraNameConfigKey, "Desk Cam"},
                                           {Config::CameraEnabledConfigKey, "false"},
                                           {Config::CameraQualityPresetConfigKey, "2"},
                                           {Config::CameraBackgroundBlurConfigKey, "40"},
                                           {Config::MicNameConfigKey, "default"},
                                           {Config::MicEnabledConfigKey, "false"},
                                           {Config::NoiseSuppressionConfigKey, "2"},
                                           {Config::SpeakerNameConfigKey, "default"},
                                           {Config::SpeakerEnabledConfigKey, "false"},
                                           {Config::IsSpeakerSurroundSoundEnabledConfigKey, "true"},
                                           {Config::PushToTalkConfigKey, std::to_string(Qt::Key_Shift)}}) {
        // Picks the getter that fits the key. The push-to-talk key has to be named here, as its
        // value is all digits and would otherwise be read as a number. Switches use the opposite
        // as fallback: for "false" the fallback is true, so an unset key gives "true" and fails.
        // Numbers fall back to -100, which no row expects.
        const std::string stored = std::string(c.key) == Config::CameraNameConfigKey ||
                                           std::string(c.key) == Config::MicNameConfigKey ||
                                           std::string(c.key) == Config::SpeakerNameConfigKey ||
                                           std::string(c.key) == Config::PushToTalkConfigKey
                                       ? Config::GetPropertyString(c.key, "(unset)")
                                   : c.value == "true" || c.value == "false"
                                       ? (Config::GetPropertyBool(c.key, c.value != "true") ? "true" : "false")
                                       : std::to_string(Config::GetPropertyInt(c.key, -100));
        EXPECT_EQ(stored, c.value) << c.key;
    }
    // Reads the same keys back; the surround key's "true" must turn into a downmix that is off
    // again.
    MainDeviceSettingsController next(room->GetRoomDialogs());
    EXPECT_EQ(next.GetPreviewSettings().video.resolution, k1080p);
    EXPECT_EQ(next.GetBackgroundBlur(), 40);
    EXPECT_EQ(next.GetNoiseSuppression(), 2);
    EXPECT_FALSE(next.IsDownmixMultichannelEnabled());
    EXPECT_FALSE(next.IsSpeakerEnabled());
    EXPECT_EQ(next.GetPushToTalkKey(), QString::number(Qt::Key_Shift));
}

// Choosing the active suppression level again switches suppression off; key names for the push-to-talk
// pill.
TEST_F(MainDeviceSettingsTest, NoiseSuppressionAndKeyNames)
{
    MainDeviceSettingsController settings(room->GetRoomDialogs());
    struct Step {
        int choose;
        int expect;
    };
    // One controller goes through all the steps, so each depends on the one before: the first 2
    // switches the level on, the second 2 switches it off to -1, and the third switches it on
    // again. Going from 2 to 3 changes the level directly, without passing through off.
    for (const Step& s : std::vector<Step>{{0, 0}, {2, 2}, {2, -1}, {2, 2}, {3, 3}, {3, -1}}) {
        settings.setProperty("noiseSuppression", s.choose);
        EXPECT_EQ(settings.GetNoiseSuppression(), s.expect) << "after choosing " << s.choose;
    }
    // 0 means that no key is set.
    EXPECT_EQ(settings.getKeyName(0), u"None"_qs);
    EXPECT_EQ(settings.getKeyName(Qt::Key_Shift), u"Shift"_qs);
    EXPECT_EQ(settings.getKeyName(Qt::Key_F5), u"F5"_qs);
}

// In the modal, the quality waits for SAVE; CANCEL ends the settings without storing, once.
TEST_F(MainDeviceSettingsTest, TheModalsQualityWaitsForSaveAndCancelStoresNothing)
{
    // Counts both opening and closing, as the one signal announces either.
    QSignalSpy opened(room->GetRoomDialogs().get(), &RoomDialogs::MainDeviceSettingsOpenedChanged);
    room->GetRoomDialogs()->CreateMainDeviceSettingsController(true);
    auto settings = room->GetRoomDialogs()->GetMainDeviceSettingsController();
    ASSERT_TRUE(settings && settings->IsModalLayout());
    EXPECT_EQ(opened.count(), 1);
    // The chosen quality and the preview's quality are held apart: the picker shows 1080 at once,
    // while the preview stays at 720 lines until SAVE.
    settings->SetCameraResolution(1080, true);
    EXPECT_EQ(settings->GetCameraResolution(), 1080);
    EXPECT_EQ(settings->GetPreviewSettings().video.resolution, k720p) << "the preview keeps its quality";
    settings->terminate();
    // A second call must be harmless; the count of 2 below is one opening and one closing.
    settings->terminate();
    EXPECT_FALSE(settings->IsModalLayout());
    EXPECT_EQ(opened.count(), 2) << "closed once";
    EXPECT_FALSE(Config::GetPropertyMaybeString(Config::CameraQualityPresetConfigKey));

    // A terminated controller is not reused: the room makes a new one for the second opening.
    room->GetRoomDialogs()->CreateMainDeviceSettingsController(true);
    settings = room->GetRoomDialogs()->GetMainDeviceSettingsController();
    settings->SetCameraResolution(1080, true);
    settings->activateSettingsAndTerminate();
    EXPECT_EQ(Config::GetPropertyInt(Config::CameraQualityPresetConfigKey, -1), 2) << "SAVE stores the new quality";
    EXPECT_EQ(settings->GetPreviewSettings().video.resolution, k1080p);
    EXPECT_FALSE(settings->IsModalLayout());
}

// Microphones and speakers plugged in and out for real, sources and sinks of the test's sound server
// loaded and unloaded, with no announcement: the lists follow, the microphone chosen by name stays
// chosen while another comes and goes, and "None" is left when the chosen one is unplugged.
TEST_F(MainDeviceSettingsTest, AudioDevicesPluggedInAndOutOfTheSoundServer)
{
    MainDeviceSettingsController settings(room->GetRoomDialogs());
    // Fetches the list anew on each call, because a change replaces its entries; pointers kept
    // from an earlier call could dangle while waiting.
    const auto listed = [&](const QString& name) {
        const auto mics = settings.GetMics();
        return std::any_of(mics.begin(), mics.end(), [&](const DeviceInfo* mic) { return mic->name == name; });
    };
    // Returns the module's number, which is needed for unloading it, or a negative number on
    // failure.
    const int desk = PulseAudio::LoadNullSource("desk_mic", "DeskMic");
    ASSERT_GE(desk, 0);
    // The news has to travel from the sound server to the controller, so this wait has a longer
    // limit than the default. On failure the names listed so far are printed.
    ASSERT_TRUE(WaitFor([&] { return listed(u"DeskMic"_qs); }, 10000)) << Names(settings.GetMics()).join(u", "_qs).toStdString();
    const int deskId = MainDeviceSettingsController::GetAudioCaptureDeviceIndexWithName(u"DeskMic"_qs);
    ASSERT_GE(deskId, 0);
    settings.setProperty("selectedMicId", deskId);
    ASSERT_EQ(settings.GetSelectedMicName(), u"DeskMic"_qs);

    const int other = PulseAudio::LoadNullSource("other_mic", "OtherMic");
    ASSERT_GE(other, 0);
    EXPECT_TRUE(WaitFor([&] { return listed(u"OtherMic"_qs); }, 10000));
    EXPECT_EQ(settings.GetSelectedMicName(), u"DeskMic"_qs);
    // Compared with a fresh lookup and not with deskId, as the index may have changed with the new
    // microphone.
    EXPECT_EQ(settings.GetSelectedMicID(), MainDeviceSettingsController::GetAudioCaptureDeviceIndexWithName(u"DeskMic"_qs));
    EXPECT_TRUE(PulseAudio::UnloadModule(other));
    EXPECT_TRUE(WaitFor([&] { return !listed(u"OtherMic"_qs); }, 10000));
    EXPECT_EQ(settings.GetSelectedMicName(), u"DeskMic"_qs) << "another microphone going";

    EXPECT_TRUE(PulseAudio::UnloadModule(desk));
    EXPECT_TRUE(WaitFor([&] { return !listed(u"DeskMic"_qs); }, 10000));
    // Waited for separately, so the test does not depend on the list and the selection changing in
    // the same step.
    EXPECT_TRUE(WaitFor([&] { return settings.GetSelectedMicID() == MainDeviceSettingsController::kNoDevice; }))
        << "the chosen microphone unplugged";

    const auto speakerListed = [&](const QString& name) {
        const auto speakers = settings.GetSpeakers();
        return std::any_of(speakers.begin(), speakers.end(), [&](const DeviceInfo* speaker) { return speaker->name == name; });
    };
    // Held by pointer so that the sink can be unloaded in the middle of the test; a plain local
    // would stay until the end.
    auto headphones = std::make_unique<ScopedSink>("phones", 2);
    EXPECT_TRUE(WaitFor([&] { return speakerListed(u"phonesSink"_qs); }, 10000));
    headphones.reset();
    EXPECT_TRUE(WaitFor([&] { return !speakerListed(u"phonesSink"_qs); }, 10000));
    settings.terminate();
}

// PLAY SOUND plays the test sound on the chosen speaker: its chime is heard on that sink's monitor,
// and nothing on the default output. Read as one recording: the chime
// fades within a second, too soon for two loud recordings in a row.
TEST_F(MainDeviceSettingsTest, TheTestSoundPlaysOnTheChosenSpeaker)
{
    // Declared first and so destroyed last. The futures below wait in their destructors for their
    // recordings, so the sink is still there even when an assertion returns early.
    ScopedSink bell("bell", 2);
    MainDeviceSettingsController settings(room->GetRoomDialogs());
    int bellId = MainDeviceSettingsController::kNoDevice;
    ASSERT_TRUE(WaitFor([&] {
        bellId = MainDeviceSettingsController::GetAudioPlaybackDeviceIndexWithName(u"bellSink"_qs);
        // Both 0, the default output, and -1, not found, mean that the sink is not listed yet.
        return bellId > 0;
    }, 10000));
    settings.SetSelectedSpeakerID(bellId);
    // Each recording gets a thread of its own, so both run at the same time as the playback. The
    // source name is captured by value, since the thread may still need it after this call has
    // returned.
    const auto record = [](const std::string& source) {
        return std::async(std::launch::async, [source] { return PulseAudio::Record(source, 48000, 2, 3000); });
    };
    auto heard = record(bell.Monitor());
    auto elsewhere = record(std::string(PulseAudio::kNullSink) + ".monitor");
    // The recordings under way before the sound starts.
    QTest::qWait(200);
    settings.playAudioTest();
    // Asks with a zero timeout whether the recording is done, so this thread is not blocked as it
    // would be by get().
    ASSERT_TRUE(WaitFor([&] { return elsewhere.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    ASSERT_TRUE(WaitFor([&] { return heard.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    EXPECT_LT(PulseAudio::ChannelLevel(elsewhere.get(), 2, 0), 0.005) << "the default output played the sound";
    const std::vector<int16_t> samples = heard.get();
    size_t onset = 0;
    // Stereo samples alternate between the channels, so steps of 2 stay on channel 0. Whatever
    // silence precedes the sound is skipped; if no sample reaches 1000, onset runs to the end and
    // the assertion below fails.
    while (onset < samples.size() && std::abs(samples[onset]) < 1000)
        onset += 2;
    // A fifth of a second: 48000 / 5 = 9600 frames, times 2 channels = 19200 samples.
    constexpr size_t kWindow = 48000 / 5 * 2;
    ASSERT_LE(onset + kWindow, samples.size()) << "the test sound never reached the chosen speaker";
    const std::vector<int16_t> chime(samples.begin() + long(onset), samples.begin() + long(onset + kWindow));
    // Measured over the window after the onset, so that the silence around a short sound does not
    // pull the level down.
    EXPECT_GT(PulseAudio::ChannelLevel(chime, 2, 0), 0.05);
    // One of the chime's two notes (880 and 1319 Hz): a loaded machine may drop the start of a stream.
    EXPECT_NEAR(PulseAudio::ChannelFrequency(chime, 2, 0, 48000), 1100.0, 300.0);
}

} // namespace
