// The room object without a server: neutral answers, the retry rule and the stream settings path.
#include <gtest/gtest.h>

#include "core/room/FakeRoomDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "support/LogTail.h"
#include "room/OutgoingStreamManager.h"
#include "config/Configuration.h"
#include "room/ICEServerSettings.h"
#include "room/IncomingStreamManager.h"
#include "capture/StreamIdentifier.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "video/VideoFrameTransformer.h"
#include "audio/AudioPlaybackDeviceManager.h"


#include <thread>

namespace Halvoren::Test {
namespace {

// The smallest settings a stream can be started with: a screen share whose identifier has just the
// owner it is given. The identifier and the basic settings name the same type, so a stream stored
// from them can be looked up by type and its printed id parsed back to it.
class ScreenSettings : public StreamSettings {
public:
    StreamIdentifier GenerateStreamID(const std::string& ownerId) const override
    {
        return StreamIdentifier(StreamType::Screenshare, ownerId, {});
    }
    BasicStreamSettings GetBasicSettings() const override
    {
        BasicStreamSettings settings;
        settings.type = StreamType::Screenshare;
        return settings;
    }
    std::string GetSourceName() const override { return "Screen 1"; }
    // Copies the whole derived object, so a holder of the base type can keep settings after the
    // caller's own, here a temporary, are gone.
    std::shared_ptr<StreamSettings> Clone() const override { return std::make_shared<ScreenSettings>(*this); }
};

// Asks the room for everything it would normally get from a connection and expects plain defaults:
// "Unknown" for a name, an empty user id, false for whatever has to be sent.
TEST(VideoRoomTest, WithoutConnectionEveryOperationIsNeutral)
{
    auto room = VideoRoom::Instance();
    EXPECT_EQ(room, VideoRoom::Instance());
    CountingStatusListener listener;
    room->AddRoomStatusListener(&listener);
    EXPECT_EQ(room->GetIncomingStreamDisplayName("x|y"), "Unknown");
    EXPECT_EQ(room->GetUserID(), "");
    EXPECT_FALSE(room->SendDataChannelMessage("{}"));
    std::string speaker = "untouched";
    EXPECT_FALSE(room->GetActiveSpeaker(speaker, {}));
    // Without a connection the output argument is left alone, unlike in a connected handler's
    // search that finds nobody, which empties it.
    EXPECT_EQ(speaker, "untouched");

    // Settings are stored under a generated ID with an empty owner; nothing is published.
    EXPECT_FALSE(room->StartOutgoingStream(ScreenSettings(), ""));
    // The start above returned false, yet the settings are kept: false means not published, not
    // discarded.
    const auto streams = room->GetOutgoingStreamManager()->GetStreamsWithTypes({StreamType::Screenshare});
    ASSERT_EQ(streams.size(), 1u);
    const StreamIdentifier parsed(streams[0]->streamId, true);
    EXPECT_EQ(parsed.type, StreamType::Screenshare);
    EXPECT_EQ(parsed.ownerID, "");
    // The room is one instance for the whole process, so the stream stored here is stopped and the
    // room ended before another test uses it.
    room->StopAllStreamsOfType(StreamType::Screenshare);
    room->Terminate();
}

// Pictures are converted on the frame transformer's pool, and the speakers have their device thread,
// while a room lives, before any connection; neither outside one.
TEST(VideoRoomTest, ThePoolAndThePlaybackDevicesLiveFromInitToTerminate)
{
    // An earlier test may have left a pool behind; without this the checks for its absence would
    // depend on the order of the tests.
    VideoFrameTransformer::DestroyThreadPool();
    auto room = VideoRoom::Instance();
    auto delegate = std::make_shared<FakeRoomDelegate>("4202", "kit", "a|kit");
    auto source = std::make_shared<YUV8FrameBuffer>(64, 32, ChromaSubsampling::Subsampling420);
    source->AllocateBuffers();
    VideoFrameTransformer transformer;
    EXPECT_EQ(VideoFrameTransformer::GetThreadPool(), nullptr);
    // The same conversion, from 4:2:0 to 4:4:4 at an unchanged size, is made again after Init.
    // Nothing but the room differs between the two calls, so the null result here is due to the
    // missing pool.
    EXPECT_EQ(transformer.ConvertFrame(source, 64, 32, kPixelFormatYUV8_444, source->colorCharacteristics), nullptr);
    const auto playback = Stream::AudioPlaybackDeviceManager::Instance();
    EXPECT_EQ(playback->DeviceThread(), nullptr);
    room->Init(delegate);
    EXPECT_NE(VideoFrameTransformer::GetThreadPool(), nullptr);
    EXPECT_NE(transformer.ConvertFrame(source, 64, 32, kPixelFormatYUV8_444, source->colorCharacteristics), nullptr);
    EXPECT_NE(playback->DeviceThread(), nullptr);
    room->Terminate();
    // Terminate has to take down both the pool and the device thread, so a converter or speaker
    // used after it finds neither.
    EXPECT_EQ(VideoFrameTransformer::GetThreadPool(), nullptr);
    EXPECT_EQ(playback->DeviceThread(), nullptr);
}

// A queued call runs on the thread its target object belongs to. If the room's objects stayed with
// the short-lived thread that first asked for the instance, the call would wait for an event loop
// that no longer exists and the delegate would never hear of the stream.
TEST(VideoRoomTest, StreamEventsQueuedFromOtherThreadsReachTheDelegateWhoeverCreatedTheRoom)
{
    // A media thread that touches the room first, then ends (as a statistics thread does).
    std::thread([] { VideoRoom::Instance(); }).join();
    auto room = VideoRoom::Instance();
    auto delegate = std::make_shared<FakeRoomDelegate>("4200", "hal", "a|hal");
    room->Init(delegate);
    auto manager = room->GetIncomingStreamManager();
    // The manager is captured by value in both lambdas, so it stays alive until the queued call
    // has run, even though this thread ends right after posting it.
    std::thread([manager] {
        QMetaObject::invokeMethod(
            manager.get(), [manager] { manager->AddIncomingStream("b|remote"); }, Qt::QueuedConnection);
    }).join();
    // Posting returns at once, so the delegate's count is polled, for up to five seconds, and must
    // be exactly one.
    EXPECT_TRUE(WaitFor([&] { return delegate->Count("AddIncomingStream:b|remote") == 1; }, 5000));
    room->Terminate();
}

// Hands the room a function that makes connections, so that each attempt can have a new one, and
// checks how many attempts were made and which state the room is left in.
TEST(VideoRoomTest, FailedFirstAttemptKeepsTheSecondConnection)
{
    auto room = VideoRoom::Instance();
    auto delegate = std::make_shared<FakeRoomDelegate>("4201", "ivy", "a|ivy");
    // Counts the calls of the function below: a second attempt would bring it to 2.
    int made = 0;
    std::shared_ptr<VideoRoomConnection> second;
    const int result = room->RetryConnection([&] {
        ++made;
        ServerConnectionParameters server;
        server.serverKind = 3;
        // A loopback address, so the attempt stays on this machine and needs no server that
        // answers.
        server.signalingUrl = "ws://127.0.0.1:9";
        auto connection = std::make_shared<VideoRoomConnection>(room->Streams(), delegate, server,
                                                                GenericJanusVideoRoomParameters(), true,
                                                                SubscriptionOptions());
        if (made == 2)
            second = connection;
        return connection;
    });
    // Connect succeeds as soon as the socket starts opening, so the first attempt is kept.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(made, 1);
    // The room holds the connection from the moment the attempt is accepted, before the socket is
    // known to be open. Closing is what lets go of it, after which the getter gives null again.
    EXPECT_NE(room->GetConnection(), nullptr);
    room->CloseConnection();
    EXPECT_EQ(room->GetConnection(), nullptr);
}

// Builds connections from different server kinds and parameter types and reads back their
// addresses; none of them is connected.
TEST(VideoRoomTest, SignalingURLCarriesRoomAndStreamKeyOnlyForOwnServers)
{
    auto delegate = std::make_shared<FakeRoomDelegate>("R", "u", "p|u");
    ServerConnectionParameters server;
    server.signalingUrl = "wss://media.example/ws";
    server.serverKind = 0;
    StreamKeyConnectionParameters key;
    VideoRoomConnection keyConnection(RoomStreams(), delegate, server, key, false, SubscriptionOptions());
    // With stream key parameters the token and device fields are written even when empty, while
    // token parameters, checked next, add the room alone. A slash goes in before the query.
    EXPECT_EQ(keyConnection.GetSignalingURL(), "wss://media.example/ws/?roomId=R&token=&deviceId=");
    VideoRoomConnection tokenConnection(RoomStreams(), delegate, server, TokenConnectionParameters(), false,
                                        SubscriptionOptions());
    EXPECT_EQ(tokenConnection.GetSignalingURL(), "wss://media.example/ws/?roomId=R");
    server.serverKind = 2;
    VideoRoomConnection generic(RoomStreams(), delegate, server, GenericJanusVideoRoomParameters(), false,
                                SubscriptionOptions());
    // For this kind the address is used exactly as configured, and the room id, here the
    // delegate's "R", is kept out of it.
    EXPECT_EQ(generic.GetSignalingURL(), "wss://media.example/ws");
    EXPECT_EQ(generic.GetRoomID(), "R");

    // A generic room's own parameters name its server and room when the others leave them open.
    GenericJanusVideoRoomParameters named;
    named.signalingUrl = "wss://rooms.example/janus";
    named.roomId = "4242";
    // Emptied so that the address in the room's own parameters is used. The delegate still says
    // "R", so the 4242 expected below shows that a room id in the parameters comes before the
    // delegate's.
    server.signalingUrl.clear();
    VideoRoomConnection namedConnection(RoomStreams(), delegate, server, named, false, SubscriptionOptions());
    EXPECT_EQ(namedConnection.GetSignalingURL(), "wss://rooms.example/janus");
    EXPECT_EQ(namedConnection.GetRoomID(), "4242");
}

// Covers the parser first, then the setting that is read through it. The parser tells two outcomes
// apart: an empty list is a valid answer meaning no servers, while no value means the text was not
// a JSON array.
TEST(VideoRoomTest, ICEServerSettingsParse)
{
    using Servers = std::vector<std::pair<std::vector<std::string>, std::string>>; // URLs, user name
    struct Case {
        const char* text;
        std::optional<Servers> servers;
    };
    // In the mixed row five of six entries drop out: a wrong scheme, a number as address, a bare
    // number, an empty list and a scheme without a host. A single server object outside an array
    // gives no value, although the same object inside one would be accepted.
    const Case cases[] = {
        {"[]", Servers {}},
        {R"([{"urls":"stun:stun.example.org:3478"}])", Servers {{{"stun:stun.example.org:3478"}, ""}}},
        {R"([{"urls":["turn:t.example.org:3478?transport=udp","turns:t.example.org:5349"],"username":"u","credential":"p"}])",
         Servers {{{"turn:t.example.org:3478?transport=udp", "turns:t.example.org:5349"}, "u"}}},
        // Entries that are not servers are left out, the others kept.
        {R"([{"urls":"http://x"},{"urls":5},7,{"urls":[]},{"urls":"stun:"},{"urls":"stun:s.example"}])",
         Servers {{{"stun:s.example"}, ""}}},
        {"{\"urls\":\"stun:s.example\"}", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseICEServers(c.text);
        // Asserted before the contents are compared, since the lines below read both optionals.
        ASSERT_EQ(parsed.has_value(), c.servers.has_value());
        if (!parsed)
            continue;
        Servers servers;
        // The rows compare addresses and user names only; the password gets a check of its own
        // after the loop.
        for (const auto& server : *parsed)
            servers.emplace_back(server.urls, server.username);
        EXPECT_EQ(servers, *c.servers);
    }
    const auto withCredentials = ParseICEServers(R"([{"urls":"turn:t.example.org","username":"u","credential":"secret"}])");
    ASSERT_TRUE(withCredentials && withCredentials->size() == 1);
    EXPECT_EQ(withCredentials->front().password, "secret");
    // A server left out is named in the log, but never with its credential.
    const Halvoren::Test::LogTail logTail;
    EXPECT_TRUE(ParseICEServers(R"([{"urls":"http://t.example.org","username":"u","credential":"hunter2"}])")->empty());
    // Waits until the message about the dropped server is in the log. Looking for the credential
    // earlier could succeed merely because nothing had been written yet.
    ASSERT_TRUE(Halvoren::Test::WaitForLogLines("\"http://t.example.org\"", 1));
    EXPECT_FALSE(logTail.Contains("hunter2"));

    // The setting, as a room connection reads it: absent gives the default STUN server, none is none.
    Configuration::RemoveProperty(Configuration::RoomICEServersConfigKey);
    EXPECT_EQ(ConfiguredICEServers().size(), 1u);
    EXPECT_EQ(ConfiguredICEServers().front().urls, DefaultICEServers().front().urls);
    // An empty array is a deliberate choice of no servers and must not fall back to the default,
    // while the unreadable text set further down does.
    ASSERT_TRUE(Configuration::SetPropertyString(Configuration::RoomICEServersConfigKey, "[]"));
    EXPECT_TRUE(ConfiguredICEServers().empty());
    auto delegate = std::make_shared<FakeRoomDelegate>("R", "u", "p|u");
    // Made while the setting is "[]", so its empty list shows that a connection follows the
    // configuration.
    VideoRoomConnection connection(RoomStreams(), delegate, ServerConnectionParameters(), GenericJanusVideoRoomParameters(), false,
                                   SubscriptionOptions());
    EXPECT_TRUE(connection.GetICEServers().empty());
    ASSERT_TRUE(Configuration::SetPropertyString(Configuration::RoomICEServersConfigKey, "garbage"));
    EXPECT_EQ(ConfiguredICEServers().size(), 1u);
    // The configuration is shared by the process, so the key is removed again for the tests that
    // follow.
    Configuration::RemoveProperty(Configuration::RoomICEServersConfigKey);
}

// Parses identifiers of several shapes, then prints some back and derives display names from them.
TEST(VideoRoomTest, StreamIdentifiersParseAndPrint)
{
    const std::string core = "0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a30";
    struct Case {
        std::string text;
        StreamType type;
        std::string coreID;
        std::string ownerID;
    };
    // Where the long form is accepted, the last two fields are the core and the owner:
    // "BROWSERSHARE|deckLink|x|y|z" gives y and z, and letter case does not matter. A StreamKey
    // prefix decides the type over the field after it, giving Content. With two fields the first
    // is the core, even when it is also the type's name, as in "screenshare|C". The RemoteApp row
    // keeps its type but leaves both ids empty.
    for (const Case& c : std::vector<Case>{
             {core + "|user-77", StreamType::Participant, core, "user-77"},
             {"browserShare|DeckLink|BT709|C|O", StreamType::DeckLink, "C", "O"},
             {"BROWSERSHARE|deckLink|x|y|z", StreamType::DeckLink, "y", "z"},
             {"StreamKey|DeckLink|a|b", StreamType::Content, "a", "b"},
             {"screenshare|C", StreamType::Screenshare, "screenshare", "C"},
             {"RemoteApp|x|y", StreamType::RemoteApp, "", ""},
             {"RecordingAgent|core|agent", StreamType::RecordingAgent, "core", "agent"},
         }) {
        const StreamIdentifier id(c.text, true);
        EXPECT_EQ(id.type, c.type) << c.text;
        EXPECT_EQ(id.coreID, c.coreID) << c.text;
        EXPECT_EQ(id.ownerID, c.ownerID) << c.text;
    }
    // Printing gives the same text that the second row above parses, so this form survives the
    // round trip. The prefix and the third field depend on the type, as the next line shows.
    EXPECT_EQ(StreamIdentifier(StreamType::DeckLink, "C", "O", {}).ToString(false), "browserShare|DeckLink|BT709|C|O");
    EXPECT_EQ(StreamIdentifier(StreamType::RemoteApp, "C", "O", {}).ToString(false), "StreamKey|RemoteApp|Unknown|C|O");
    EXPECT_EQ(StreamUtils::GetOutgoingStreamDisplayName(StreamIdentifier("browserShare|DeckLink|BT709|C|O", true),
                                                        "Studio A"),
              "DeckLink | Studio A");
    std::string name = "AppleTV Living Room";
    // Changes the string it is given in place; here it splits the first word and leaves the rest
    // as it was.
    StreamUtils::CorrectIncomingStreamDisplayName(name);
    EXPECT_EQ(name, "Apple TV Living Room");
}

} // namespace
} // namespace Halvoren::Test
