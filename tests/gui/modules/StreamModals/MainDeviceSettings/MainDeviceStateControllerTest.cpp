// The tool bar's view of the user's own devices: which of the participant stream's signals announce
// which device states, the state without a stream, and the settings modal's open state following the
// room's settings controller.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "capture/StreamIdentifier.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/StreamItem.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/RoomDialogs/RoomDialogs.h"

using namespace Halvoren;

namespace {

using C = MainDeviceStateController;
using S = StreamItem;

// Six spies that start counting when the object is made, so a new Spies opens a new period of
// observation on the same controller.
struct Spies {
    explicit Spies(C& controller)
        : micNone(&controller, &C::IsMicNoneChanged), micOn(&controller, &C::IsMicEnabledChanged),
          camNone(&controller, &C::IsCamNoneChanged), camOn(&controller, &C::IsCamEnabledChanged),
          speakerNone(&controller, &C::IsSpeakerNoneChanged), speakerOn(&controller, &C::IsSpeakerEnabledChanged)
    {
    }
    // Which of the six announced, as "micNone micOn camNone camOn speakerNone speakerOn" flags.
    std::string Fired() const
    {
        // Several announcements of one signal still give a single '1': the string tells which
        // signals came, not how often.
        std::string fired;
        for (const QSignalSpy* spy : {&micNone, &micOn, &camNone, &camOn, &speakerNone, &speakerOn})
            fired += spy->count() ? '1' : '0';
        return fired;
    }
    QSignalSpy micNone, micOn, camNone, camOn, speakerNone, speakerOn;
};

class MainDeviceStateControllerTest : public testing::Test {
protected:
    // Makes a new item on each call. A test that sets the same stream twice or emits from it later
    // has to keep the returned pointer.
    std::shared_ptr<StreamItem> OwnStream()
    {
        const auto id = StreamIdentifier(StreamType::Participant, "me", "me", {}).ToString(true);
        return StreamItem::Create(room, id, StreamType::Participant, StreamDirection::Outgoing, "me", true, nullptr);
    }

    std::shared_ptr<LiveRoom> room = LiveRoom::Create();
};

TEST_F(MainDeviceStateControllerTest, EachStreamSignalAnnouncesItsDevice)
{
    C controller;
    controller.SetStream(OwnStream());
    // The signal is a member pointer, so one loop can emit each of the stream's signals in turn.
    struct Case {
        const char* name;
        void (S::*signal)();
        std::string fired;
    };
    // A change of source can alter both whether there is a device and whether it is on, so it
    // announces two states: "110000" is micNone and micOn. The capture and playback switches
    // announce just the "on" state of their device.
    for (const Case& c : std::vector<Case>{{"audio source", &S::HasAudioSourceChanged, "110000"},
                                           {"audio capture", &S::IsAudioCaptureEnabledChanged, "010000"},
                                           {"video source", &S::HasVideoSourceChanged, "001100"},
                                           {"video capture", &S::IsVideoCaptureEnabledChanged, "000100"},
                                           {"playback device", &S::HasAudioPlaybackDeviceChanged, "000011"},
                                           {"playback", &S::IsAudioPlaybackEnabledChanged, "000001"}}) {
        // Made after SetStream(), which announces all six by itself, and anew for each row, so
        // that earlier signals are not counted.
        Spies spies(controller);
        // Only the signal is sent; the stream's state has not changed. The controller therefore
        // has to pass the news on without comparing values first.
        Q_EMIT(controller.GetStream()->*c.signal)();
        EXPECT_EQ(spies.Fired(), c.fired) << c.name;
    }
}

TEST_F(MainDeviceStateControllerTest, WithoutAStreamEveryDeviceIsNoneAndOff)
{
    C controller;
    for (bool none : {controller.IsMicNone(), controller.IsCamNone(), controller.IsSpeakerNone()})
        EXPECT_TRUE(none);
    for (bool on : {controller.IsMicEnabled(), controller.IsCamEnabled(), controller.IsSpeakerEnabled()})
        EXPECT_FALSE(on);
    // The write goes through the property as the tool bar's would, and must neither crash nor be
    // remembered.
    controller.setProperty("isMicEnabled", true); // nothing to switch
    EXPECT_FALSE(controller.IsMicEnabled());
    EXPECT_FALSE(controller.IsDeviceSettingsOpened()) << "no room";
    EXPECT_FALSE(controller.IsViewOnlyMode());
    controller.showDeviceSettingsModal(); // no room: nothing

    // A stream, then the same one again: announced once; taken away, announced again.
    Spies first(controller);
    // Kept in a local, so the stream stays alive after the controller has let go of it and can
    // still emit below.
    const auto stream = OwnStream();
    controller.SetStream(stream);
    EXPECT_EQ(first.Fired(), "111111");
    Spies second(controller);
    controller.SetStream(stream);
    // Setting the same stream again must not make the bindings evaluate again.
    EXPECT_EQ(second.Fired(), "000000");
    controller.SetStream(nullptr);
    EXPECT_EQ(second.Fired(), "111111");
    Spies third(controller);
    // If the old connections remained, the microphone's two flags would be set here.
    Q_EMIT stream->HasAudioSourceChanged();
    EXPECT_EQ(third.Fired(), "000000") << "the old stream is no longer heard";
}

// The modal's open state follows each settings controller the room makes and ends.
TEST_F(MainDeviceStateControllerTest, TheSettingsModalsOpenStateFollowsTheRoom)
{
    const auto controller = room->GetRoomDialogs()->GetMainDeviceStateController();
    // Made before the first settings controller, so that no opening is missed.
    QSignalSpy changes(controller.get(), &C::IsDeviceSettingsOpenedChanged);
    room->GetRoomDialogs()->CreateMainDeviceSettingsController(false);
    EXPECT_FALSE(controller->IsDeviceSettingsOpened()) << "the lobby's settings";
    room->GetRoomDialogs()->CreateMainDeviceSettingsController(true);
    EXPECT_TRUE(controller->IsDeviceSettingsOpened());
    // The exact number is left open, because replacing the lobby's controller may announce as
    // well; what counts is that closing adds to it.
    const int opened = changes.count();
    EXPECT_GE(opened, 1);
    room->GetRoomDialogs()->GetMainDeviceSettingsController()->terminate();
    EXPECT_FALSE(controller->IsDeviceSettingsOpened());
    EXPECT_GT(changes.count(), opened);
}

} // namespace
