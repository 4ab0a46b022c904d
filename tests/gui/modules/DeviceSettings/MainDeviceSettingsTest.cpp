// The lobby's camera and microphone choice: the device lists and their names, the stored choice it
// starts from, and the choice stored on entering, which the room's first join then uses. Cameras
// from a device list of the test's own behind the camera interface, microphones from the test's
// PulseAudio server.
#include <gtest/gtest.h>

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
#include "modules/DeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/ParticipantDeviceSettings.h"
#include "room/stream/StreamSourceUtils.h"
#include "support/TwoCameras.h"

using namespace Halvoren;
using namespace Halvoren::Test;
namespace Config = Halvoren::Configuration;

namespace {

// Drives the lobby's device controller through the whole life of a choice: select, store, join,
// and open the next lobby. Devices are chosen by list ID, where -1 is no device, -2 is the default
// and other values are device indexes, while the configuration keeps names. A controller takes its
// starting selection from the configuration, and activateSettingsAndTerminate writes it back under
// the keys LoadParticipantStreamSettings reads. Tests needing a fresh configuration midway call
// SetUp again.
class MainDeviceSettingsTest : public TwoCamerasTest {
protected:
    // Joins ID and name into one string per entry, such as "-1 None", so a single comparison
    // covers IDs, names and order.
    static QStringList Names(const QList<DeviceInfo*>& list)
    {
        QStringList names;
        for (const DeviceInfo* device : list)
            names.append(QString::number(device->id) + u' ' + device->name);
        return names;
    }

    // The fixture holds the room for the whole test, including the cases that run SetUp again, so
    // it outlives every controller built on it.
    std::shared_ptr<LiveRoom> room = LiveRoom::Create();
};

TEST_F(MainDeviceSettingsTest, NamesAndListIdsTable)
{
    using C = MainDeviceSettingsController;
    const int desk = Camera("Desk Cam");
    struct Case {
        QString name;
        int id;
    };
    // Names match whole and regardless of case: "desk cam" finds the camera, "Desk" does not. A
    // name starting with "default" means the default device whatever follows, so "DEFAULT: Front
    // Cam" does not give the Front Cam's own ID. An unknown name gives no device rather than
    // falling back to the default.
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
    const QString defaultCamera = QString::fromStdString(StreamSourceUtils::GetVideoCaptureDeviceDefault()->name);
    // The label shown for the default also carries the current device's name; the prefix rule
    // above is what lets such a label be read back as the default.
    EXPECT_EQ(C::GetVideoCaptureDeviceNameWithIndex(C::kDefaultDevice), u"Default: "_qs + defaultCamera);
    EXPECT_EQ(C::GetVideoCaptureDeviceNameWithIndex(C::kNoDevice), u"None"_qs);
    EXPECT_EQ(C::GetVideoCaptureDeviceNameWithIndex(desk), u"Desk Cam"_qs);
    EXPECT_EQ(C::GetVideoCaptureDeviceNameWithIndex(99), u"None"_qs) << "a device that is not there";
    EXPECT_EQ(C::GetAudioCaptureDeviceIndexWithName(u"Gone Mic"_qs), C::kNoDevice);
}

TEST_F(MainDeviceSettingsTest, ListsStartWithNoneAndTheDefault)
{
    MainDeviceSettingsController settings(room);
    const QString front = QString::number(Camera("Front Cam"));
    const QString desk = QString::number(Camera("Desk Cam"));
    // The order matters as well as the content: None, the default, then the cameras. The document
    // test below picks by position and relies on the front camera being third.
    EXPECT_EQ(Names(settings.GetCameras()),
              (QStringList{u"-1 None"_qs, u"-2 "_qs + MainDeviceSettingsController::GetVideoCaptureDeviceNameWithIndex(-2),
                           front + u" Front Cam"_qs, desk + u" Desk Cam"_qs}));
    const auto mics = settings.GetMics();
    // Only a lower bound, as the server may offer further sources. It has to be an ASSERT because
    // the entries are indexed next.
    ASSERT_GE(mics.size(), 3) << "None, the default and the test's microphone";
    EXPECT_EQ(mics[0]->id, -1);
    EXPECT_EQ(mics[1]->id, -2);
    EXPECT_TRUE(mics[1]->name.startsWith(u"Default: "_qs));
    // Nothing stored: the default devices, both switched on.
    EXPECT_EQ(settings.GetSelectedCameraID(), -2);
    EXPECT_EQ(settings.GetSelectedMicID(), -2);
    EXPECT_TRUE(settings.IsCameraEnabled());
    EXPECT_TRUE(settings.IsMicEnabled());

    // An empty weak pointer stands for a room that is already gone.
    MainDeviceSettingsController roomless(std::weak_ptr<LiveRoom>{});
    EXPECT_TRUE(roomless.GetCameras().isEmpty()) << "without a room the controller stays empty";
}

// What the user picks in the lobby is what the room's first join starts: the stored keys are the ones
// the join reads.
TEST_F(MainDeviceSettingsTest, TheChoiceIsStoredOnEnteringAndTheJoinUsesIt)
{
    const auto microphone = StreamSourceUtils::GetAudioCaptureDeviceDefault();
    // The cases below read the microphone's index and name, so the test cannot go on without one.
    ASSERT_TRUE(microphone);
    const int desk = Camera("Desk Cam");
    const int defaultCamera = StreamSourceUtils::GetVideoCaptureDeviceDefault()->index;
    struct Case {
        const char* name;
        int camera; // list IDs, written as the lobby's documents write them
        bool cameraOn;
        int mic;
        bool micOn;
        // The configuration holds names, with the words "default" and "None" for the two special
        // IDs.
        std::string storedCamera;
        std::string storedMic;
        // Real device indexes, with -1 for a stream that should not start; the list ID -2 must
        // already be resolved to a device here.
        int joinCamera; // the participant stream's devices
        int joinMic;
    };
    // The name and the on/off switch are stored apart. With the camera switched off, "Desk Cam"
    // stays stored while the join gets -1, so the next lobby can still show the desk camera. With
    // ID -1 the join gets -1 even though the switch is on. In the last case the microphone is the
    // default one, but picked by its own index, so its name is stored instead of "default" and the
    // next lobby selects that index, not -2.
    const std::vector<Case> cases{
        {"a chosen camera, microphone off", desk, true, -2, false, "Desk Cam", "default", desk, -1},
        {"the default camera stored as default", -2, true, -2, true, "default", "default", defaultCamera, microphone->index},
        {"the camera switched off", desk, false, -2, true, "Desk Cam", "default", -1, microphone->index},
        {"no camera, no microphone", -1, true, -1, true, "None", "None", -1, -1},
        {"the microphone by name", -1, false, microphone->index, true, "None", microphone->name, -1, microphone->index},
    };
    for (const Case& c : cases) {
        // Clears what the previous case stored; otherwise a value left over could satisfy the
        // checks of this one.
        SetUp();
        MainDeviceSettingsController settings(room);
        // Set by property name, the way a QML document writes them. A misspelt name would only
        // create a dynamic property, which the checks on the stored values would then expose.
        settings.setProperty("selectedCameraId", c.camera);
        settings.setProperty("isCameraEnabled", c.cameraOn);
        settings.setProperty("selectedMicId", c.mic);
        settings.setProperty("isMicEnabled", c.micOn);
        settings.activateSettingsAndTerminate();
        EXPECT_TRUE(settings.IsTerminated()) << c.name;
        EXPECT_EQ(Config::GetPropertyString(Config::CameraNameConfigKey, "(unset)"), c.storedCamera) << c.name;
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails the check instead of passing by chance.
        EXPECT_EQ(Config::GetPropertyBool(Config::CameraEnabledConfigKey, !c.cameraOn), c.cameraOn) << c.name;
        EXPECT_EQ(Config::GetPropertyString(Config::MicNameConfigKey, "(unset)"), c.storedMic) << c.name;
        EXPECT_EQ(Config::GetPropertyBool(Config::MicEnabledConfigKey, !c.micOn), c.micOn) << c.name;

        // Takes no argument from the controller: the configuration is the only link between the
        // lobby and the join.
        const DeviceStreamSettings join = LoadParticipantStreamSettings();
        EXPECT_EQ(join.video.sourceID, c.joinCamera) << c.name;
        EXPECT_EQ(join.audio.sourceID, c.joinMic) << c.name;

        // The next lobby starts from it.
        MainDeviceSettingsController next(room);
        // The list ID has to survive the trip through the stored name, for example -2 to "default"
        // and back to -2.
        EXPECT_EQ(next.GetSelectedCameraID(), c.camera) << c.name;
        EXPECT_EQ(next.IsCameraEnabled(), c.cameraOn) << c.name;
        EXPECT_EQ(next.GetSelectedMicID(), c.mic) << c.name;
        EXPECT_EQ(next.IsMicEnabled(), c.micOn) << c.name;
    }
}

TEST_F(MainDeviceSettingsTest, LeavingOtherwiseStoresNothing)
{
    {
        // The inner scope destroys the controller before the configuration is checked, so the
        // check also covers whatever its destructor does.
        MainDeviceSettingsController settings(room);
        settings.SetSelectedCameraID(Camera("Desk Cam"));
        settings.terminate();
        settings.activateSettingsAndTerminate(); // entering after all still stores
    }
    EXPECT_EQ(Config::GetPropertyString(Config::CameraNameConfigKey, "(unset)"), "Desk Cam");
    // Drops the "Desk Cam" stored by the first half, without which the next check could not tell
    // that terminate() stores nothing.
    SetUp();
    {
        MainDeviceSettingsController settings(room);
        settings.SetSelectedCameraID(Camera("Desk Cam"));
        settings.terminate();
    }
    // The optional result tells a key that was never written from one written with an empty value.
    EXPECT_FALSE(Config::GetPropertyMaybeString(Config::CameraNameConfigKey));
    MainDeviceSettingsController roomless(std::weak_ptr<LiveRoom>{});
    roomless.activateSettingsAndTerminate();
    EXPECT_FALSE(Config::GetPropertyMaybeString(Config::CameraNameConfigKey)) << "without a room nothing is applied";
}

// The lobby's document: the choices show the controller's selection and write the user's back.
TEST_F(MainDeviceSettingsTest, TheDocumentShowsAndWritesTheChoice)
{
    MainDeviceSettingsController settings(room);
    // Both values differ from the starting state of default camera and microphone on, so the
    // document can only show them by reading the controller.
    settings.SetSelectedCameraID(Camera("Desk Cam"));
    settings.SetMicEnabled(false);
    QQuickView view;
    GUI::PrepareQmlEngine(*view.engine());
    // Must come before setSource, because the scene's handler binding looks up deviceSettings
    // while loading. The context does not own the controller, which is declared before the view
    // and so outlives it.
    view.rootContext()->setContextProperty(QStringLiteral("deviceSettings"), &settings);
    QFile scene(QDir::temp().filePath(QStringLiteral("MainDeviceSettingsScene.qml")));
    ASSERT_TRUE(scene.open(QIODevice::WriteOnly | QIODevice::Truncate));
    scene.write(R"(
import QtQuick
import gui
Rectangle {
    width: 760
    height: 160
    color: Colors.background_dark_100
    MainDeviceSettings {
        objectName: "settings"
        anchors.centerIn: parent
        handler: deviceSettings
    }
}
)");
    // Closing flushes the text to disk before the view reads the file.
    scene.close();
    view.setSource(QUrl::fromLocalFile(scene.fileName()));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    // The window has to be exposed before its contents can be grabbed below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    auto* root = view.rootObject();
    auto* camera = root->findChild<QQuickItem*>(QStringLiteral("cameraChoice"))->findChild<QObject*>(QStringLiteral("deviceBox"));
    auto* micSwitch = root->findChild<QQuickItem*>(QStringLiteral("micChoice"))->findChild<QObject*>(QStringLiteral("deviceSwitch"));
    ASSERT_TRUE(camera && micSwitch);
    auto* cameraBox = camera->property("comboBox").value<QObject*>();
    ASSERT_TRUE(cameraBox);
    EXPECT_EQ(cameraBox->property("displayText").toString(), u"Desk Cam"_qs);
    EXPECT_FALSE(micSwitch->property("checked").toBool());
    auto* cameraSwitch = root->findChild<QQuickItem*>(QStringLiteral("cameraChoice"))->findChild<QObject*>(QStringLiteral("deviceSwitch"));
    ASSERT_TRUE(cameraSwitch);
    // Never set in this test, so this is the starting state, on, as shown by the document.
    EXPECT_TRUE(cameraSwitch->property("checked").toBool());

    const QImage image = view.grabWindow();
    ASSERT_FALSE(image.isNull());
    // QImage::save does not create missing directories.
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/lobby-device-choice.png")));

    // The user picks the front camera and switches the microphone on.
    QMetaObject::invokeMethod(camera, "activated", Q_ARG(int, 2));
    EXPECT_EQ(settings.GetSelectedCameraID(), Camera("Front Cam"));
    // A click is played in two steps: the switch flips first, then clicked is raised, so a handler
    // that reads the checked state finds the new value. The microphone was off before, so
    // IsMicEnabled turning true shows the write back.
    QMetaObject::invokeMethod(micSwitch, "toggle");
    QMetaObject::invokeMethod(micSwitch, "clicked");
    EXPECT_TRUE(settings.IsMicEnabled());
}

} // namespace
