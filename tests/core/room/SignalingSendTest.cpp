// The signalling client puts each request on the wire as it sends it. In the program its event loop
// is the GUI thread's, which may run again only after a whole frame; a request left in the socket's
// buffer until then adds that frame to every round trip of a join. And it writes its socket on its
// own thread only, whichever thread asks.
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/room/FakeRoomDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/JanusVideoRoomClient.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"

namespace Halvoren::Test {
namespace {

// A WebSocket server on a thread of its own that answers nothing and records every text message, so
// that the test's thread can wait for one without running its own event loop.
class RecordingServer : public QThread {
public:
    ~RecordingServer() override
    {
        quit();
        wait();
    }

    // The port once listening, 0 when the server could not listen.
    quint16 Start()
    {
        start();
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready; });
        return port;
    }

    // Waits, without any event loop of the caller's, until a message holding the text came.
    bool Received(const std::string& text, std::chrono::seconds bound)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, bound, [&] {
            for (const std::string& message : messages)
                if (message.find(text) != std::string::npos)
                    return true;
            return false;
        });
    }

protected:
    void run() override
    {
        QWebSocketServer server(QStringLiteral("recording"), QWebSocketServer::NonSecureMode);
        server.setSupportedSubprotocols({QStringLiteral("janus-protocol")});
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
            while (QWebSocket* client = server.nextPendingConnection()) {
                client->setParent(&server);
                QObject::connect(client, &QWebSocket::textMessageReceived, client, [this](const QString& text) {
                    std::lock_guard lock(mutex);
                    messages.push_back(text.toStdString());
                    changed.notify_all();
                });
            }
        });
        {
            std::lock_guard lock(mutex);
            port = listening ? server.serverPort() : 0;
            ready = true;
            changed.notify_all();
        }
        if (listening)
            exec();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
    quint16 port = 0;
    std::vector<std::string> messages;
};

// A connection of a generic room to the recording server, its session asked for.
std::shared_ptr<VideoRoomConnection> ConnectTo(RecordingServer& server, quint16 port)
{
    auto delegate = std::make_shared<FakeRoomDelegate>("4701", "frank", "5a1c0e7e-1d2b-4c3d-9e4f-frank|frank");
    ServerConnectionParameters serverParameters;
    serverParameters.signalingUrl = "ws://127.0.0.1:" + std::to_string(port);
    serverParameters.serverKind = 3;
    GenericJanusVideoRoomParameters parameters;
    parameters.roomId = "4701";
    auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate,
                                                            serverParameters, parameters, false, SubscriptionOptions());
    connection->Init();
    EXPECT_TRUE(connection->Connect());
    // The session is asked for from the event loop, once the socket is open.
    EXPECT_TRUE(WaitFor([&] { return server.Received("\"janus\":\"create\"", std::chrono::seconds(0)); }));
    return connection;
}

TEST(SignalingSendTest, ARequestLeavesWithoutTheSenderReturningToItsEventLoop)
{
    RecordingServer server;
    const quint16 port = server.Start();
    ASSERT_NE(port, 0);
    auto connection = ConnectTo(server, port);

    // This thread sends and then only waits: nothing of its event loop runs until the server has it.
    ASSERT_NE(connection->GetSignalingClient(), nullptr);
    ASSERT_TRUE(connection->GetSignalingClient()->DestroySession(0));
    EXPECT_TRUE(server.Received("\"janus\":\"destroy\"", std::chrono::seconds(30)));

    connection->Disconnect();
    connection->Terminate();
}

// What Qt complained of while installed.
class QtWarnings {
public:
    QtWarnings() { previous = qInstallMessageHandler(&Record); }
    ~QtWarnings() { qInstallMessageHandler(previous); }
    static std::string Text()
    {
        std::lock_guard lock(mutex);
        return text;
    }

private:
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        std::lock_guard lock(mutex);
        text += message.toStdString() + "\n";
    }
    static inline std::mutex mutex;
    static inline std::string text;
    QtMessageHandler previous = nullptr;
};

// A camera's capture asks for its bitrate cap on its frame thread. Qt's socket belongs to the client's
// thread: written from the frame thread, it raced the join's requests there (and Qt said so).
TEST(SignalingSendTest, ABitrateCapAskedOnAFrameThreadLeavesFromTheClientsThread)
{
    RecordingServer server;
    const quint16 port = server.Start();
    ASSERT_NE(port, 0);
    auto connection = ConnectTo(server, port);
    ASSERT_NE(connection->GetSignalingClient(), nullptr);
    BasicStreamSettings settings;
    settings.maxBitRate = 2000000;
    const std::string stream = "5a1c0e7e-1d2b-4c3d-9e4f-frank|frank|camera";
    connection->GetSignalingClient()->StartOutgoingStream(stream, settings);

    const QtWarnings warnings;
    std::thread frames([&] { connection->ConfigureOutgoingStreamBitrateCap(stream, 256000); });
    frames.join();
    EXPECT_TRUE(WaitFor([&] { return server.Received("\"bitrate\":256000", std::chrono::seconds(0)); }));
    EXPECT_EQ(QtWarnings::Text(), "");

    connection->Disconnect();
    connection->Terminate();
}

// On a generic video room a configure lists the stream's components: video and audio only when the
// configuration sets them, the data channel always sent, an unspecified one never; the array is there
// even when empty. An attach names the video-room plug-in, and an opaque ID only when there is one.
TEST(SignalingSendTest, AGenericRoomsConfigureAndAttachBodies)
{
    RecordingServer server;
    const quint16 port = server.Start();
    ASSERT_NE(port, 0);
    auto connection = ConnectTo(server, port);
    JanusVideoRoomClient* client = connection->GetSignalingClient();
    ASSERT_NE(client, nullptr);
    using Component = JanusVideoRoomClient::StreamComponent;
    using Type = JanusVideoRoomClient::StreamComponentType;
    const auto component = [](Type type, const char* mid) {
        Component c;
        c.type = type;
        c.mid = mid;
        return c;
    };
    const std::vector<Component> all = {component(Type::Video, "v"), component(Type::Audio, "a"),
                                        component(Type::Data, "d"), component(Type::Unspecified, "u")};
    using nlohmann::json;
    const struct {
        const char* name;
        std::vector<Component> components;
        StreamComponentConfiguration configuration;
        bool restart;
        json body;
    } cases[] = {
        {"video off, audio unset", all, {false, std::nullopt}, false,
         {{"request", "configure"},
          {"streams", json::array({{{"mid", "v"}, {"send", false}}, {{"mid", "d"}, {"send", true}},
                                   {{"mid", "u"}, {"send", false}}})}}},
        {"both on, restart", all, {true, true}, true,
         {{"request", "configure"},
          {"streams", json::array({{{"mid", "v"}, {"send", true}}, {{"mid", "a"}, {"send", true}},
                                   {{"mid", "d"}, {"send", true}}, {{"mid", "u"}, {"send", false}}})},
          {"restart", true}}},
        {"no components", {}, {true, false}, false, {{"request", "configure"}, {"streams", json::array()}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client->ComposeStreamConfigureMessage(9, c.components, c.configuration, c.restart).json["body"], c.body)
            << c.name;

    const json attach = client->ComposePluginAttachMessage("").json;
    EXPECT_EQ(attach.value("janus", ""), "attach");
    EXPECT_EQ(attach.value("plugin", ""), "janus.plugin.videoroom");
    EXPECT_FALSE(attach.contains("opaque_id"));
    EXPECT_FALSE(attach.contains("halvoren_params"));
    EXPECT_EQ(client->ComposePluginAttachMessage("op-1").json.value("opaque_id", ""), "op-1");

    connection->Disconnect();
    connection->Terminate();
}

} // namespace
} // namespace Halvoren::Test
