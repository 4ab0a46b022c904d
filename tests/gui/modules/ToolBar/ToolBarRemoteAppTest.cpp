// The tool bar's start of a remote web application against the fake service and a scripted sidecar:
// a room at its limit starts nothing, a limit or start that fails is logged, told in a toast and frees
// the bar, two calls in quick succession start one application, and an application without a title is
// named after its address's host; stopping asks the service to end them all, whatever the user's rights.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "backend/RemoteAppService.h"
#include "core/backend/FakeServiceFixture.h"
#include "core/backend/ScriptedAuth0Delegate.h"
#include "gui/modules/Room/TestRoom.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/ToolBar/ToolBarController.h"
#include "support/FakeModeration.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// A main window that only keeps the toasts it is asked to show.
class ToastWindow : public MainWindowServices {
public:
    ToastWindow() : MainWindowServices(nullptr) {}
    bool HandleLink(const LinkUserActivity&) override { return false; }
    MainWindowScreen GetCurrentScreen() const override { return MainWindowScreen::LiveRoom; }
    std::weak_ptr<LiveSession> GetLiveSession() const override { return {}; }
    void ShowToast(const ToastNotification& toast, bool force) override { shown.push_back({toast, force}); }
    void DismissToast() override {}
    ToastNotificationHandler* GetToastHandler() const override { return nullptr; }
    void OpenAlertsModal() override {}
    void SetFullScreen(bool) override {}
    bool IsFullScreen() const override { return false; }
    QMetaObject::Connection FollowFullScreen(QObject*, std::function<void()>) override { return {}; }

    std::vector<std::pair<ToastNotification, bool>> shown;
};

const QString kApi = QStringLiteral("/admin-api/api/");
const QString kSidecars = kApi + "rooms/room-7/sidecars";

class ToolBarRemoteAppTest : public FakeServiceFixture {
protected:
    static void SetUpTestSuite()
    {
        FakeServiceFixture::SetUpTestSuite();
        Backend::RemoteAppService::SetPollIntervalForTesting(std::chrono::milliseconds(10));
    }

    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        api->GetAuthProvider()->SetAuthTokens(MakeCredentials("remote-app-token"), false);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        room->SetUserDisplayName("Me");
        Backend::RoomAccessEntity::MinimalRoom info;
        info.id = "room-7";
        info.roomHash = "hash-7";
        room->SetRoomInformation(info);
        bar.SetRoomParts(room->GetParts());
        bar.SetMainWindow(window);

        const QString httpUrl = QString::fromStdString(fake.BaseUrl()) + "/sc";
        const QString socketUrl = QString::fromStdString("wss://127.0.0.1:" + fake.PortText()) + "/sc/ws";
        fake.On("GET", kApi + "rooms/room-7/server", [](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://127.0.0.1:9/janus"}});
        });
        fake.On("GET", kSidecars, [this](const ReceivedRequest&) { return listReply; });
        fake.On("POST", kSidecars, [=](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"id", "sc-1"}, {"ownerId", QString::fromStdString(UserId("me"))},
                                                  {"roomId", "room-7"}, {"httpUrl", httpUrl}, {"webSocketUrl", socketUrl}});
        });
        fake.On("POST", kApi + "sidecars/sc-1/config", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
        fake.On("DELETE", kApi + "sidecars/sc-1", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
        fake.On("GET", kApi + "accounts/streamKey", [](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"streamKey", "remote-app-stream-key"}});
        });
        fake.On("GET", "/sc/healthz", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
        // The sidecar refuses to run the application: every start ends, and the test sees what it asked.
        fake.On("POST", "/sc/apps/start", [](const ReceivedRequest&) { return FakeResponse{500, {}, {}}; });
    }

    static FakeResponse List(int limit, int running)
    {
        QJsonArray sidecars;
        for (int n = 0; n < running; ++n)
            sidecars.append(QJsonObject{{"id", QString("sc-running-%1").arg(n)}});
        return FakeResponse::Data(
            QJsonObject{{"limits", QJsonObject{{"AppShareBrowserContainer", limit}}}, {"sidecars", sidecars}});
    }

    size_t Count(const QString& path, const QByteArray& method) const
    {
        size_t count = 0;
        for (const auto& request : fake.RequestsTo(path))
            count += request.method == method;
        return count;
    }

    // The streaming half of the last start the sidecar was asked for.
    QJsonObject LastStart() const
    {
        const auto starts = fake.RequestsTo("/sc/apps/start");
        if (starts.empty())
            return {};
        return QJsonDocument::fromJson(starts.back().body).object().value("apps").toArray().at(1).toObject();
    }

    FakeResponse listReply = List(2, 0);
    FakeModeration sidecarSocket{fake, QStringLiteral("/sc/ws")};
    std::shared_ptr<TestRoom> room;
    std::shared_ptr<ToastWindow> window = std::make_shared<ToastWindow>();
    ToolBarController bar;
};

TEST_F(ToolBarRemoteAppTest, TheLimitAndFailuresEndTheStartAndFreeTheBar)
{
    const struct {
        const char* name;
        FakeResponse list;
        bool provisions;
        const char* logged;
        const char* toast; // what the person is told, an error that hides by itself
    } cases[] = {
        {"at the limit", List(1, 1), false, "Remote application not started: the room's limit is reached",
         "You\u2019ve reached the maximum number of Viz Avuze streams"},
        {"no limit", List(-1, 5), true, "The remote application did not start", "Failed to start Notes"},
        {"limit unknown", FakeResponse{500, {}, {}}, false, "Error asking the room's remote application limit: code=500",
         "Failed to prepare Viz Avuze"},
        {"the sidecar refuses", List(2, 1), true, "The remote application did not start", "Failed to start Notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listReply = c.list;
        const auto posts = [&] { return Count(kSidecars, "POST"); };
        const size_t postsBefore = posts();
        const size_t returnsBefore = Count(kApi + "sidecars/sc-1", "DELETE");
        LogTail log;
        const size_t toasts = window->shown.size();
        bar.startRemoteWebApp("Notes", "https://notes.example.com/board");
        ASSERT_TRUE(WaitFor([&] { return log.Contains(c.logged); }, 10000)) << log.Text();
        ASSERT_TRUE(WaitFor([&] { return window->shown.size() == toasts + 1; })) << "one toast";
        const auto& [toast, forced] = window->shown.back();
        EXPECT_EQ(toast.message, QString::fromUtf8(c.toast));
        EXPECT_EQ(toast.type, Toast::Type::Error);
        EXPECT_TRUE(toast.heading.isEmpty());
        EXPECT_FALSE(toast.persistent);
        EXPECT_FALSE(forced);
        EXPECT_TRUE(WaitFor([&] { return bar.CanStartRemoteApp(); })) << "the bar may start again";
        EXPECT_EQ(posts() - postsBefore, c.provisions ? 1u : 0u);
        if (c.provisions) {
            // A sidecar that runs nothing would count against the room: it is given back.
            EXPECT_TRUE(WaitFor([&] { return Count(kApi + "sidecars/sc-1", "DELETE") == returnsBefore + 1; }));
        }
    }
}

// Stopping asks the service to end every application of the room, whatever the user's rights: the
// service decides who may.
TEST_F(ToolBarRemoteAppTest, StoppingAsksTheServiceWithoutARightsCheck)
{
    fake.On("DELETE", kSidecars, [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
    room->SetRoomAccess(MakeAccess({}, {}));
    bar.stopSidecars();
    EXPECT_TRUE(WaitFor([&] { return Count(kSidecars, "DELETE") == 1; }, 10000));
    EXPECT_TRUE(bar.CanStartRemoteApp());
}

TEST_F(ToolBarRemoteAppTest, TwoQuickCallsStartOneApplicationNamedAfterItsHostWithoutATitle)
{
    LogTail log;
    bar.startRemoteWebApp("", "https://board.example.com/view?id=1");
    bar.startRemoteWebApp("", "https://board.example.com/view?id=1");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("The remote application did not start"); }, 10000)) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return bar.CanStartRemoteApp(); }));
    EXPECT_EQ(Count(kSidecars, "POST"), 1u) << "the second call finds the first one starting";
    EXPECT_EQ(fake.RequestsTo("/sc/apps/start").size(), 1u);
    // Only the start that ran fails, told without a title.
    ASSERT_EQ(window->shown.size(), 1u);
    EXPECT_EQ(window->shown.back().first.message, QStringLiteral("Failed to start "));
    const QJsonObject start = LastStart();
    EXPECT_EQ(start.value("remote_app_name").toString(), "board.example.com");
    EXPECT_EQ(start.value("display_name").toString(), "Viz Avuze | Me");

    // With a title, the title names both.
    bar.startRemoteWebApp("Notes", "https://board.example.com/view?id=1");
    ASSERT_TRUE(WaitFor([&] { return fake.RequestsTo("/sc/apps/start").size() == 2; }, 10000)) << log.Text();
    EXPECT_EQ(LastStart().value("remote_app_name").toString(), "Notes");
    EXPECT_EQ(LastStart().value("display_name").toString(), "Notes | Me");
    EXPECT_TRUE(WaitFor([&] { return bar.CanStartRemoteApp(); }));
}

} // namespace
