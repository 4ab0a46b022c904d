// Two participants, each a process of its own with the room object (RoomClient.cpp), in one Janus room
// inside the tests' network namespace. Each publishes the synthetic camera and a microphone that hears
// only its own tone (the monitor of a null sink the test feeds), and plays the room to a speaker null
// sink of its own, where the test listens for the other's tone.
#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <thread>

#include "core/room/FakeRoomDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/IncomingStreamManager.h"
#include "room/VideoRoom.h"
#include "support/AudioTone.h"
#include "support/GeneratedCapture.h"
#include "support/JanusSuite.h"
#include "support/PulseAudioTestServer.h"
#include "support/RoomClientCommand.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

namespace Pulse = PulseAudio;

// A participant: its microphone and speaker on the sound server, the tone it speaks and its process.
class Participant {
public:
    Participant(const std::string& user, const std::string& title, double tone) : user(user), title(title), tone(tone)
    {
        modules.push_back(Pulse::LoadNullSink(user + "_voice", title + "Voice", 2));
        modules.push_back(Pulse::LoadNullSink(user + "_speaker", title + "Speaker", 2));
        const std::string remap = Pulse::Pactl("load-module module-remap-source master=" + user +
                                               "_voice.monitor source_name=" + user +
                                               "_mic source_properties=device.description=" + title + "Mic");
        modules.push_back(remap.empty() ? -1 : std::atoi(remap.c_str()));
        // The voice: the tone, played on and on into the sink the microphone hears.
        voice = std::thread([this] {
            for (size_t frame = 0; speaking; frame += 24000)
                Pulse::Play(this->user + "_voice", Tone(48000, 2, this->tone, 8000, frame, 24000), 48000, 2);
        });
    }
    ~Participant()
    {
        Send("quit");
        if (!process.waitForFinished(30000))
            process.kill();
        speaking = false;
        voice.join();
        for (auto it = modules.rbegin(); it != modules.rend(); ++it)
            if (*it >= 0)
                Pulse::UnloadModule(*it);
    }
    bool Ready() const
    {
        return std::find(modules.begin(), modules.end(), -1) == modules.end();
    }

    void Join(const std::string& url, const std::string& room)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(HALVOREN_ROOM_CLIENT, {QString::fromStdString(url), QString::fromStdString(room),
                                             QString::fromStdString(user), QString::fromStdString(title + "Mic"),
                                             QString::fromStdString(title + "Speaker")});
        process.waitForStarted();
    }

    std::string Send(const std::string& command) { return SendRoomClientCommand(process, command); }

    // What this participant's speaker plays: the frequency and level of its first channel, 0 and 0
    // for silence.
    std::pair<double, double> Heard()
    {
        const auto recording = Pulse::RecordSound(user + "_speaker.monitor", 0.01);
        if (recording.empty())
            return {0, 0};
        return {Pulse::ChannelFrequency(recording, 2, 0, 48000), Pulse::ChannelLevel(recording, 2, 0)};
    }
    bool Silent() { return Pulse::FallsSilent(user + "_speaker.monitor", 0.003); }

    const std::string user;
    const std::string title;
    const double tone;
    QProcess process;

private:
    std::vector<int> modules;
    std::atomic<bool> speaking {true};
    std::thread voice;
};

class TwoClientRoomTest : public JanusSuite<TwoClientRoomTest> {};

TEST_F(TwoClientRoomTest, EachHearsAndSeesTheOtherThroughItsOwnSwitches)
{
    Participant alice("alice", "Alice", 440);
    Participant bob("bob", "Bob", 660);
    ASSERT_TRUE(alice.Ready() && bob.Ready()) << Pulse::Pactl("list short modules");
    // One after the other: the first one's join makes the room.
    alice.Join(server->Url(), "4501");
    ASSERT_EQ(alice.Send("joined"), "ok");
    bob.Join(server->Url(), "4501");
    ASSERT_EQ(bob.Send("joined"), "ok");
    const std::string bobAtAlice = alice.Send("peer");
    const std::string aliceAtBob = bob.Send("peer");
    ASSERT_NE(bobAtAlice.rfind("none", 0), 0u) << bobAtAlice;
    ASSERT_NE(aliceAtBob.rfind("none", 0), 0u) << aliceAtBob;

    // Each sees the other's camera at its size, in the colour the camera gives its pictures: VP8 pictures
    // carry none, so it is the one the other announced, which came across the server.
    const std::string bt709 = "primaries=BT709 transfer=BT709 matrix=BT709 range=LIMITED";
    for (auto* participant : {&alice, &bob}) {
        std::string frames, colour;
        EXPECT_TRUE(WaitFor([&] {
            frames = participant->Send("frames");
            return std::atoi(frames.c_str()) >= 10;
        }, 20000)) << participant->user << ": " << frames;
        EXPECT_EQ(frames.substr(frames.find(' ') + 1), "640x360 " + bt709) << participant->user;
        EXPECT_TRUE(WaitFor([&] {
            colour = participant->Send("colour");
            return colour != "none";
        }, 20000));
        EXPECT_EQ(colour, bt709) << participant->user;
    }

    // Each speaker plays the other's tone, and only that.
    const double aliceHears = alice.Heard().first;
    ASSERT_NEAR(aliceHears, bob.tone, 10.0) << Pulse::Pactl("list sink-inputs") << Pulse::Pactl("list source-outputs");
    // The level every later one is measured against, from two recordings in a row that agree: on a busy
    // machine one recording may hold gaps the other side's late packets left, and measured against a
    // level lowered that way every full volume reads as a third louder.
    double aliceLevel = 0;
    ASSERT_TRUE(WaitFor([&] {
        const double previous = aliceLevel;
        aliceLevel = alice.Heard().second;
        return previous > 0 && std::abs(aliceLevel - previous) < 0.03 * previous;
    }, 20000)) << aliceLevel;
    ASSERT_NEAR(bob.Heard().first, alice.tone, 10.0);

    // Alice's switches act on her speaker; bob hears her unless her room audio is off, which also
    // stops her microphone.
    struct Step {
        const char* command;
        double level; // of what alice hears, against the start; 0 silence
        bool bobHearsAlice;
    };
    const std::vector<Step> steps = {
        {"muted 1", 0, true},    {"muted 0", 1.0, true},
        {"disabled 1", 0, false}, {"muted 1", 0, false},
        // Unmuting while room audio is off must not bring the sound back.
        {"muted 0", 0, false},   {"disabled 0", 1.0, true},
        {"volume 0.25", 0.25, true}, {"volume 1", 1.0, true},
        {"playback 0", 0, true}, {"playback 1", 1.0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_EQ(alice.Send(step.command), "ok");
        if (step.level == 0) {
            EXPECT_TRUE(alice.Silent());
        } else {
            // The new volume may take a moment to reach the speaker: the level of a settled recording.
            double level = 0, frequency = 0;
            WaitFor([&] {
                std::tie(frequency, level) = alice.Heard();
                return std::abs(level / aliceLevel - step.level) < 0.1 * step.level;
            }, 15000);
            EXPECT_NEAR(frequency, bob.tone, 10.0);
            EXPECT_NEAR(level / aliceLevel, step.level, 0.1 * step.level);
        }
        if (step.bobHearsAlice) {
            EXPECT_NEAR(bob.Heard().first, alice.tone, 10.0);
        } else {
            EXPECT_TRUE(bob.Silent());
        }
    }

    // Alice's level meter on bob's stream hears his tone. The meter starts with the first question, and
    // its first reports may cover windows before his audio reached it, or only part of them, on a busy machine:
    // it is read until a window is full of his tone.
    std::string meter;
    const auto meterLevel = [&] { return std::atoi(meter.c_str() + meter.find("level=") + 6); };
    EXPECT_TRUE(WaitFor([&] {
        meter = alice.Send("meter");
        return meter.rfind("reports=", 0) == 0 && std::atoi(meter.c_str() + 8) >= 3 && meterLevel() > -30;
    }, 20000)) << meter;
    const auto level = meterLevel();
    EXPECT_GT(level, -30) << meter;
    EXPECT_LT(level, 0) << meter;

    // Bob turns his camera's microphone off and says so; alice's room reads it off the data channel.
    EXPECT_EQ(alice.Send("state"), "audio=1 video=1");
    std::string state;
    EXPECT_TRUE(WaitFor([&] {
        bob.Send("announce 0 1");
        state = alice.Send("state");
        return state == "audio=0 video=1";
    }, 20000)) << state;

    // Alice shares her second camera: bob's room receives its description, its rate and its source.
    ASSERT_EQ(alice.Send("share"), "ok");
    std::string metadata;
    EXPECT_TRUE(WaitFor([&] {
        metadata = bob.Send("metadata");
        return metadata != "none";
    }, 30000));
    EXPECT_EQ(metadata, "30.000000 Synthetic Camera 2");
}

// Janus restarts while one of two participants leaves. A third, this process's room, comes back with
// the server: the one who left is gone from it as any participant who leaves (stream, room), the one
// who came back is received again, and the sessions the restart ended are not asked for on the new
// server. (A stock Janus knows participants by numbers it draws anew at every join, so the one who came
// back is found by her name.)
TEST_F(TwoClientRoomTest, AfterAJanusRestartWhoDidNotComeBackIsGoneAndWhoDidIsReceivedAgain)
{
    Participant carol("carol", "Carol", 440);
    Participant dave("dave", "Dave", 660);
    ASSERT_TRUE(carol.Ready() && dave.Ready()) << Pulse::Pactl("list short modules");
    carol.Join(server->Url(), "4502");
    ASSERT_EQ(carol.Send("joined"), "ok");
    dave.Join(server->Url(), "4502");
    ASSERT_EQ(dave.Send("joined"), "ok");

    DebugLog log;
    RoomMediaServices services;
    auto room = std::make_shared<FakeRoomDelegate>("4502", "erin", "5a1c0e7e-1d2b-4c3d-9e4f-erin|erin");
    VideoRoom::Instance()->Init(room);
    ServerConnectionParameters serverParameters;
    serverParameters.signalingUrl = server->Url();
    serverParameters.serverKind = 3;
    GenericJanusVideoRoomParameters parameters;
    parameters.roomId = "4502";
    VideoRoom::Instance()->StartConnection(room, serverParameters, parameters, false, SubscriptionOptions());
    const auto incoming = VideoRoom::Instance()->GetIncomingStreamManager();
    // The stream the room lists under that name, once its pictures arrive; empty while there is none.
    const auto receivedStreamOf = [&](const std::string& name) -> std::string {
        for (const auto& streamId : room->LastParticipantList()) {
            if (VideoRoom::Instance()->GetIncomingStreamDisplayName(streamId) != name)
                continue;
            auto stream = incoming->GetIncomingMediaStream(streamId);
            if (!stream || stream->GetVideoTracks().empty())
                return {};
            MediaCounter counter;
            auto track = stream->GetVideoTracks().front();
            track->AddOrUpdateSink(&counter, RTC::VideoSinkWants());
            const bool frames = WaitFor([&] { return counter.Frames() >= 3; }, 2000);
            track->RemoveSink(&counter);
            return frames ? streamId : std::string();
        }
        return {};
    };
    std::string carolBefore, daveBefore;
    ASSERT_TRUE(WaitFor([&] {
        carolBefore = receivedStreamOf("carol");
        daveBefore = receivedStreamOf("dave");
        return !carolBefore.empty() && !daveBefore.empty();
    }, 30000)) << log.Text();
    // Janus's own word for a session it never made, in its log.
    const auto unknownSessions = [&] {
        const std::string text = server->LogText();
        size_t count = 0;
        for (size_t at = text.find("find any session"); at != std::string::npos; at = text.find("find any session", at + 1))
            ++count;
        return count;
    };
    const size_t unknownBefore = unknownSessions();

    server->Kill();
    dave.Send("quit");
    ASSERT_TRUE(dave.process.waitForFinished(30000));
    // The room tried the server while it was gone, and so did carol's, which retries as often.
    ASSERT_TRUE(WaitFor([&] { return log.Contains("WebSocket failed: error=0 "); }, 10000)) << log.Text();
    QTest::qWait(1500);
    ASSERT_TRUE(server->Start()) << server->LogText();

    std::string carolAfter;
    EXPECT_TRUE(WaitFor([&] { return !(carolAfter = receivedStreamOf("carol")).empty(); }, 40000)) << log.Text();
    EXPECT_TRUE(WaitFor([&] { return room->Count("RemoveStream:" + daveBefore) == 1; })) << log.Text();
    EXPECT_EQ(incoming->GetIncomingMediaStream(daveBefore), nullptr);
    EXPECT_TRUE(WaitFor([&] { return room->LastParticipantList() == std::vector<std::string>{carolAfter}; }));
    // Her stream of before the restart has gone the same way unless it is the one received again.
    if (carolBefore != carolAfter) {
        EXPECT_EQ(room->Count("RemoveStream:" + carolBefore), 1);
        EXPECT_EQ(incoming->GetIncomingMediaStream(carolBefore), nullptr);
    }
    EXPECT_EQ(unknownSessions(), unknownBefore) << server->LogText();
    EXPECT_FALSE(log.Contains("Janus error: 458"));
    VideoRoom::Instance()->Terminate();
}

} // namespace
} // namespace Halvoren::Test
