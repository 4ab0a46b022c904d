// The program Halvoren as a user starts it with a room link and a stored sign-in, under Xvfb on
// lavapipe, against Janus (the service's dialect) in the test's network namespace and the local fake
// service: room access, the lobby and, after a click on "Enter room", the live room screen listing each
// participant's stream. A second client, a room core of this process's own, joins (a line more),
// leaves (a line less), joins again and removes the user, which takes the program back to the
// dashboard.
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <tuple>
#include <utility>
#include <gtest/gtest.h>

#include "MainWindowTitle.h"
#include "ProgramUnderTest.h"
#include "ShellTestHost.h"
#include "backend/DevelopmentTrust.h"
#include "core/backend/FakeServiceFixture.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "gui/modules/Room/TestRoom.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoomConnection.h"
#include "support/GeneratedCapture.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"
#include "support/gui/WindowImage.h"

namespace Halvoren::Test {
namespace {

const char* const kRoom = "room-flow";
const char* const kHash = "66666666-7777-4888-9999-aaaaaaaaaaaa";

// The second participant: a generated camera published through stream managers of its own.
class OtherClient : public FakeRoomDelegate {
public:
    OtherClient(const std::string& user, RoomStreams streams)
        : FakeRoomDelegate(kRoom, UserId(user), ParticipantId(user)), streams(std::move(streams))
    {
    }
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override
    {
        streams.outgoing->ApplyStreamSettings(primaryStreamId, CameraSettings());
        return CameraSettings().GetBasicSettings();
    }
    RoomStreams streams;
};

class HalvorenRoomFlow : public JanusSuite<HalvorenRoomFlow, FakeServiceFixture> {
protected:
    static void SetUpTestSuite()
    {
        FakeServiceFixture::SetUpTestSuite();
        JanusServer::Options options;
        options.videoRoom = false;
        options.luaScript = JanusServer::ScriptFolder() + "/ownserver.lua";
        // The service's rooms are reached over wss only: the account's token goes on the handshake.
        options.tlsCertificate = GetTestCertificates().certificatePath.toStdString();
        options.tlsKey = GetTestCertificates().keyPath.toStdString();
        StartServer(options);
    }
    void SetUp() override
    {
        JanusSuite::SetUp();
        if (HasFatalFailure())
            return;
        FakeServiceFixture::SetUp();
        // The program shares this home: it finds the fake service, trusts its authority and the
        // sign-in stored as an earlier run of it would have left it.
        Configuration::SetPropertyString(Backend::DevelopmentCertificateAuthorityConfigKey,
                                         GetTestCertificates().caPath.toStdString());
        // Its update check at start asks a closed port of this machine, not the public feed.
        Configuration::SetPropertyString("UpdateURLRoot", "http://127.0.0.1:9/");
        const qint64 expiry = QDateTime::currentSecsSinceEpoch() + 3600;
        host.Shell().StoreCredentials({"id-noor", "access-token-of-noor", static_cast<std::uint64_t>(expiry), "refresh-noor"});
        fake.On("GET", "/auth/accounts/me", [](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            if (request.Header("authorization") != "Bearer access-token-of-noor")
                return FakeResponse::Errors(QJsonObject{{"message", "not signed in"}}, 401);
            return FakeResponse::Data(QJsonObject{{"id", QString::fromStdString(UserId("noor"))},
                                                  {"email", "noor@example.test"}, {"displayName", "Noor"},
                                                  {"deviceId", "dev-3"}, {"isUserAuthVerified", true},
                                                  {"isUserGuest", false}});
        });
        QJsonObject permissions;
        permissions["room:kick"] = QJsonObject{{"rooms", "*"}};
        const QJsonObject access{
            {"room", QJsonObject{{"id", kRoom}, {"hash", kHash}, {"displayName", "Grading suite"}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", permissions}}}};
        fake.On("GET", QStringLiteral("/admin-api/api/rooms/byHash/%1/access").arg(kHash),
                [access](const ReceivedRequest&) { return FakeResponse::Data(access); });
        fake.On("GET", QString("/admin-api/api/rooms/") + kRoom + "/server", [](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"signalingUrl", QString::fromStdString(server->SecureUrl())}});
        });
        QDir(ProgramLogFolder()).removeRecursively();
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning)
            program.kill();
        program.waitForFinished();
        for (auto& connection : others)
            End(connection);
        for (const auto& client : otherClients)
            client->streams.incoming->ShutDown();
    }
    static void End(std::shared_ptr<VideoRoomConnection>& connection)
    {
        if (!connection)
            return;
        connection->Disconnect();
        connection->Terminate();
        connection.reset();
    }

    // A second client joins the room, publishing its generated camera.
    std::shared_ptr<VideoRoomConnection> JoinOther(const std::string& user)
    {
        RoomStreams streams{std::make_shared<IncomingStreamManager>(), std::make_shared<OutgoingStreamManager>()};
        const auto delegate = std::make_shared<OtherClient>(user, streams);
        otherClients.push_back(delegate);
        streams.incoming->Init(delegate);
        streams.outgoing->Init(delegate);
        streams.outgoing->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
        ServerConnectionParameters serverParameters;
        serverParameters.signalingUrl = server->Url();
        TokenConnectionParameters token;
        token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-" + user};
        auto connection = std::make_shared<VideoRoomConnection>(streams, delegate, serverParameters, token, true,
                                                                SubscriptionOptions());
        connection->Init();
        EXPECT_TRUE(connection->Connect());
        EXPECT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; }, 20000)) << log.Text();
        others.push_back(connection);
        return connection;
    }

    // The program's log, read again at most every tenth of a second while a wait polls it.
    const QString& Log()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastRead > std::chrono::milliseconds(100)) {
            logText = ProgramLog();
            lastRead = now;
        }
        return logText;
    }
    // True once the program's log has the line; the log is printed when it never comes.
    bool ProgramLogs(const QString& line, int timeoutMs = 30000)
    {
        const bool found = WaitFor([&] { return Log().contains(line); }, timeoutMs);
        if (!found)
            ADD_FAILURE() << "the program never logged \"" << line.toStdString() << "\"\n" << ProgramLog().toStdString();
        return found;
    }
    int CountInLog(const QString& line) { return int(Log().count(line)); }

    // What the screen shows of the window once the program has had a moment to draw its latest state.
    QImage SaveScreenshot(quint64 window, const QString& name)
    {
        QTest::qWait(1000);
        const QRect area = WindowOnScreen(window);
        const QImage image = ReadWindowImage(window, QRect(QPoint(0, 0), area.size()));
        EXPECT_FALSE(image.isNull());
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
        return image;
    }
    // The middle of the widest light bar of the picture (the lobby's enter button, 372 wide): rows with
    // a run of light pixels at least 300 long.
    static QPoint WideLightButton(const QImage& image)
    {
        int top = -1, bottom = -1, left = 0, right = 0;
        for (int y = 0; y < image.height(); ++y) {
            int run = 0;
            for (int x = 0; x < image.width(); ++x) {
                run = qGray(image.pixel(x, y)) > 200 ? run + 1 : 0;
                if (run >= 300) {
                    if (top < 0) {
                        top = y;
                        right = x;
                        while (right + 1 < image.width() && qGray(image.pixel(right + 1, y)) > 200)
                            ++right;
                        left = x - run + 1;
                    }
                    bottom = y;
                    break;
                }
            }
        }
        // A button cut by the window's lower edge is not found: under load the window can still have its
        // first size while the scene is already laid out for the window's normal one.
        if (top < 0 || bottom >= image.height() - 1)
            return QPoint(-1, -1);
        return QPoint((left + right) / 2, (top + bottom) / 2);
    }
    // Pixels of the area that are light (a button's fill) and dark (the label on it).
    static std::pair<int, int> LightAndDark(const QImage& image, const QRect& area)
    {
        int light = 0, dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                light += grey > 200;
                dark += grey < 100;
            }
        return {light, dark};
    }

    ShellTestHost host;
    DebugLog log;
    RoomMediaServices services;
    QProcess program;
    QString logText;
    std::chrono::steady_clock::time_point lastRead;
    std::vector<std::shared_ptr<OtherClient>> otherClients;
    std::vector<std::shared_ptr<VideoRoomConnection>> others;
};

TEST_F(HalvorenRoomFlow, ALinkLeadsIntoTheLiveRoomWhereStreamsComeAndGoUntilAKick)
{
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(HALVOREN_PROGRAM), {QStringLiteral("https://127.0.0.1/rooms/") + kHash});
    ASSERT_TRUE(program.waitForStarted());

    // The link: room access, then the lobby once access is granted.
    ASSERT_TRUE(ProgramLogs(QStringLiteral("Screen: room access"), 60000));
    ASSERT_TRUE(ProgramLogs(QStringLiteral("Screen: lobby")));
    // The GUI's window inside the main window: what the pictures and clicks are about.
    quint64 window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = GuiWindowIn(FindWindow(MainWindowTitle()))) != 0; }));
    // The lobby as the user sees it once the room is ready, the pointer over its enter button: the
    // camera and microphone to enter with, and the button's label readable on its fill.
    ASSERT_TRUE(ProgramLogs(QStringLiteral("The lobby's room is ready")));
    // The lobby fades in from black, and is laid out again once the window has its normal size: the
    // button counts once two pictures in a row show it whole at the same place.
    QPoint button(-1, -1);
    const auto lobbyPicture = [&] { return ReadWindowImage(window, QRect(QPoint(0, 0), WindowOnScreen(window).size())); };
    WaitFor([&] {
        const QPoint found = WideLightButton(lobbyPicture());
        return std::exchange(button, found) == found && found.x() >= 0;
    });
    ASSERT_GE(button.x(), 0) << "no enter button on the screen";
    // Under the pointer, the label readable on the button's fill once the hover is drawn.
    MovePointerOnScreen(WindowOnScreen(window).topLeft() + button);
    QImage lobby;
    int fill = 0, label = 0;
    const bool readable = WaitFor([&] {
        lobby = lobbyPicture();
        std::tie(fill, label) = LightAndDark(lobby, QRect(button - QPoint(40, 8), QSize(81, 17)));
        return fill > 100 && label > 20;
    });
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    lobby.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/lobby-device-choice.png"));
    EXPECT_TRUE(readable) << "light fill under the pointer " << fill << ", dark label pixels on it " << label;

    // The user enters with the button (it asks once per lobby).
    ClickOnScreen(WindowOnScreen(window).topLeft() + button);
    ASSERT_TRUE(ProgramLogs(QStringLiteral("Entering the room"))) << ProgramLog().toStdString();
    ASSERT_TRUE(ProgramLogs(QStringLiteral("Screen: live room")));
    ASSERT_TRUE(ProgramLogs(QStringLiteral("Live room screen lists 1 streams")));

    // A second participant adds its line; its leaving removes it.
    auto bob = JoinOther("bob");
    ASSERT_TRUE(ProgramLogs(QStringLiteral("Live room screen lists 2 streams")));
    SaveScreenshot(window, QStringLiteral("live-room-two-participants"));
    End(others.back());
    ASSERT_TRUE(WaitFor([&] { return CountInLog(QStringLiteral("Live room screen lists 1 streams")) == 2; }, 30000))
        << ProgramLog().toStdString();

    // Back again, it removes the user: the program returns to the dashboard.
    auto carol = JoinOther("carol");
    ASSERT_TRUE(WaitFor([&] { return CountInLog(QStringLiteral("Live room screen lists 2 streams")) == 2; }, 30000))
        << ProgramLog().toStdString();
    carol->KickFromRoom(ParticipantId("noor"));
    ASSERT_TRUE(ProgramLogs(QStringLiteral("Screen: dashboard")));
    SaveScreenshot(window, QStringLiteral("kicked-from-room"));

    EXPECT_TRUE(CloseProgram(program, MainWindowTitle()));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The user's token went to the service, never into the log.
    EXPECT_FALSE(ProgramLog().contains(QStringLiteral("access-token-of-noor")));
}

} // namespace
} // namespace Halvoren::Test
