// The asset library's side panel controller with the room's two services over the local fake
// service, a test room and a sidecar manager whose starts and stops the test finishes: integration
// texts and choice, a foreign service's news, the open handler, start and stop marks with their
// toasts and log lines, the "open in" addresses, sign-in only to https pages, paging and sorting
// reloading the current page, and the content-stream count.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QJsonArray>
#include <QSignalSpy>

#include "backend/DAMAuthenticationProvider.h"
#include "config/Configuration.h"
#include "core/backend/FakeServiceFixture.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/AssetLibrary/DAMImageProvider.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "modules/DAMSidePanel/DAMSidePanelController.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;
using State = IntegrationsAccountState;

namespace {

// Each test binds its own panel to the fixture's room and two services, acts through the panel's
// calls and judges it by what comes out: requests the fake service recorded, calls the scripted
// sidecar noted, addresses caught by the URL handler and toasts caught by the subclass. The
// fixture's fallback answers listings with fixed data, so a difference between two requests comes
// from the panel's own state. Much of the outcome arrives later, so tests clear old requests
// before acting and then wait for a condition. Where nothing should happen, they pump events or
// wait briefly before checking.
const QString kPanelApi = QStringLiteral("/admin-api/api/integrations/");

// Starts and stops that the test ends, recorded.
class ScriptedSidecar : public DAMSidecarPlaybackManager {
public:
    ScriptedSidecar() : DAMSidecarPlaybackManager("me", false, nullptr) {}
    // Returns a future that stays pending until the test finishes `start`, which lets a test look
    // at the panel while a start is under way. Finish one start before asking for the next:
    // replacing an unfinished QPromise cancels its future.
    QFuture<void> StartDAMSidecarStream(const std::string& fileId, DAMIntegrationType type,
                                        PlaybackControlPrivileges privileges) override
    {
        // The two enums are noted as numbers, type first: f1 with type 1 and privileges 1 becomes
        // "start f1 1 1".
        calls.push_back("start " + fileId + " " + std::to_string(int(type)) + " " + std::to_string(int(privileges)));
        start = std::make_shared<QPromise<void>>();
        start->start();
        return start->future();
    }
    QFuture<void> StopAllLocalDAMSidecarStreams() override
    {
        calls.push_back("stop all");
        // The refusal travels inside a finished future and is not thrown from the call, so the
        // caller meets it where it handles the future's result.
        if (stopFails) {
            QPromise<void> failed;
            failed.start();
            failed.setException(Exception("the sidecar refused", {}));
            failed.finish();
            return failed.future();
        }
        return QtFuture::makeReadyFuture();
    }
    // Plays the manager's own report that a file's stream is gone, without a stop having been
    // asked for.
    void Removed(const std::string& fileId) { Q_EMIT DAMSidecarStreamRemoved(fileId); }

    std::vector<std::string> calls;
    // The promise of the latest start; null until the first one, so a test must call streamFile
    // before it touches this.
    std::shared_ptr<QPromise<void>> start;
    bool stopFails = false;
};

// The using declaration makes the inherited setter callable from the fixture, which needs it to
// put the scripted manager in the room.
class AssetRoom : public TestRoom {
public:
    using StreamRoom::UseSidecarPlaybackManager;
};

// The pages the desktop would open.
class Opened : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // A slot because setUrlHandler finds its target by method name. The address is kept fully
    // encoded: a decoded text could show %2F as a plain slash and hide a lost escape.
    void Open(const QUrl& url) { urls.push_back(url.toString(QUrl::FullyEncoded).toStdString()); }

public:
    std::vector<std::string> urls;
};

// Toasts recorded instead of shown.
class RecordingPanel : public DAMSidePanelController {
public:
    std::vector<std::string> toasts;

protected:
    void ShowError(const QString& message) const override
    {
        // The base declares ShowError const, so noting the text needs the cast; it is well defined
        // because the tests declare their panels non-const.
        const_cast<RecordingPanel*>(this)->toasts.push_back(message.toStdString());
    }
};

class DAMSidePanelControllerTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // A non-empty address stands for a linked account and an empty one for none: the tests
        // rely on Box being LoggedIn and Frame.io being Unavailable.
        DAMAuthenticationProvider::SetIntegrationConnected(DAMIntegrationType::Box, "noor@box");
        DAMAuthenticationProvider::SetIntegrationConnected(DAMIntegrationType::FrameIO, "");
        box = std::make_shared<DAMIntegrationService>(DAMIntegrationType::Box);
        frameIO = std::make_shared<DAMIntegrationService>(DAMIntegrationType::FrameIO);
        // Taking a provider hands over its ownership. There is no QML engine here to adopt it, so
        // the fixture holds both; declared after the services, they are destroyed before them.
        boxProvider.reset(box->TakeImageProvider());
        frameIOProvider.reset(frameIO->TakeImageProvider());
        // Paths are tried in order: project lists are empty, folders and searches give one file,
        // and the rest gets the inherited `reply`, which the sign-in test relies on.
        fake.SetFallback([this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            const QString path = request.url.path();
            if (path.endsWith("/projects"))
                return FakeResponse::Json(200, {{"data", QJsonArray{}}});
            if (path.contains("/folders/") || path.endsWith("/search")) {
                const QJsonArray items{QJsonObject{{"type", "file"}, {"id", "f1"}, {"name", "a.mov"}}};
                // 20 items at 8 a page make three pages, so nextPage has somewhere to go although
                // only one file is sent. The reply says page 1 whatever was asked; a later request
                // for page 2 therefore shows the panel's own count.
                const QJsonObject meta{{"pageInfo", QJsonObject{{"total", 20}, {"page", 1}, {"pageSize", 8}}}};
                // A search answers with the bare item array, a folder with an object that holds
                // the items and its path.
                if (path.endsWith("/search"))
                    return FakeResponse::Json(200, {{"data", items}, {"meta", meta}});
                return FakeResponse::Json(200, {{"data", QJsonObject{{"id", "42"}, {"name", "F"}, {"assets", items},
                                                                     {"path", QJsonArray{QJsonObject{{"id", "42"}, {"name", "F"}}}}}},
                                                {"meta", meta}});
            }
            return reply;
        });
        // Built with new because make_shared cannot take a custom deleter.
        room = std::shared_ptr<AssetRoom>(new AssetRoom(), DeleteOnOwnThread());
        room->StartInit();
        sidecar = std::make_shared<ScriptedSidecar>();
        room->UseSidecarPlaybackManager(sidecar);
        // Plain http is caught too, so an http page opened by mistake shows up in the record and
        // does not reach the desktop's browser.
        QDesktopServices::setUrlHandler("https", &opened, "Open");
        QDesktopServices::setUrlHandler("http", &opened, "Open");
    }
    void TearDown() override
    {
        // The handlers are process-wide and point at a member of this fixture, so they must go
        // before it does.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        FakeServiceFixture::TearDown();
    }

    // Hands over the room and both services but chooses no integration; a test that needs one
    // calls setCurrentIntegrationService afterwards.
    void Bind(DAMSidePanelController& panel)
    {
        panel.SetLiveRoomHandler(room->GetStreamList(), room);
        panel.SetIntegrationsService(box, DAMIntegrationType::Box);
        panel.SetIntegrationsService(frameIO, DAMIntegrationType::FrameIO);
    }

    // Returns the integration requests in recorded order with the common prefix cut off and the
    // query kept: "/admin-api/api/integrations/box/projects" becomes "box/projects". Other traffic
    // is left out.
    std::vector<std::string> ListRequests() const
    {
        std::vector<std::string> list;
        for (const auto& request : fake.Requests()) {
            if (request.url.path().startsWith(kPanelApi))
                list.push_back(request.target.mid(kPanelApi.size()).toStdString());
        }
        return list;
    }

    Opened opened;

    std::shared_ptr<DAMIntegrationService> box;
    std::shared_ptr<DAMIntegrationService> frameIO;
    std::unique_ptr<DAMImageProvider> boxProvider;
    std::unique_ptr<DAMImageProvider> frameIOProvider;
    std::shared_ptr<AssetRoom> room;
    std::shared_ptr<ScriptedSidecar> sidecar;
};

} // namespace

TEST_F(DAMSidePanelControllerTest, IntegrationTextsAndChoice)
{
    struct Case {
        QString text;
        std::string appName, logo, url;
        bool projects;
        State state;
    };
    // Only the exact text "FrameIO" leads to Frame.io; the empty text and the lower-case spelling
    // both end at Box.
    const std::vector<Case> cases{
        {"FrameIO", "Frame.io", "qrc:/images/frameIO.png", "Frame.io", true, State::Unavailable},
        {"Box", "Box", "qrc:/images/box.png", "Box.com", false, State::LoggedIn},
        {"", "Box", "qrc:/images/box.png", "Box.com", false, State::LoggedIn},
        {"frameio", "Box", "qrc:/images/box.png", "Box.com", false, State::LoggedIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        RecordingPanel panel;
        EXPECT_EQ(panel.GetAppName(), "");
        EXPECT_FALSE(panel.IsProjectsEnabled());
        panel.setCurrentIntegrationService(c.text);
        EXPECT_EQ(panel.GetAppName(), "") << "no service yet: nothing";
        Bind(panel);
        // Chosen a second time because the first choice came before there was a service to take.
        panel.setCurrentIntegrationService(c.text);
        EXPECT_EQ(panel.GetAppName().toStdString(), c.appName);
        EXPECT_EQ(panel.GetLogoPath().toStdString(), c.logo);
        EXPECT_EQ(panel.GetAppURL().toStdString(), c.url);
        EXPECT_EQ(panel.IsProjectsEnabled(), c.projects);
        EXPECT_EQ(panel.GetAccountState(), c.state);
        // The spies are attached after the real choice, so they count only what the repeated one
        // raises.
        QSignalSpy names(&panel, &DAMSidePanelController::AppNameChanged);
        QSignalSpy loading(panel.GetItemsListModel(), &DAMItemsListModel::LoadingListChanged);
        panel.setCurrentIntegrationService(c.text);
        EXPECT_EQ(names.count() + loading.count(), 0) << "the current one again changes nothing";
    }
}

TEST_F(DAMSidePanelControllerTest, OnlyTheCurrentServicesNewsIsFollowed)
{
    RecordingPanel panel;
    Bind(panel);
    panel.setCurrentIntegrationService("Box");
    ASSERT_EQ(panel.GetAccountState(), State::LoggedIn);
    EXPECT_EQ(panel.GetEmail(), "noor@box");
    frameIO->SetAccountState(State::FetchingInfo, {});
    EXPECT_EQ(panel.GetAccountState(), State::LoggedIn) << "Frame.io is not shown";
    box->SetAccountState(State::Unavailable, {});
    EXPECT_EQ(panel.GetAccountState(), State::Unavailable);
    EXPECT_EQ(panel.GetEmail(), "noor@box") << "kept for the next sign-in";
}

TEST_F(DAMSidePanelControllerTest, OpeningLoadsAnUnusedModelOnce)
{
    // The tool bar's order: open, then the integration, whose signed-in account loads the projects.
    RecordingPanel panel;
    Bind(panel);
    fake.ClearRequests();
    panel.SetIsOpened(true);
    EXPECT_TRUE(ListRequests().empty()) << "no integration yet";
    panel.setCurrentIntegrationService("Box");
    // Waiting for the loading flag alone could succeed before anything was sent, so the number of
    // requests is checked as well.
    ASSERT_TRUE(WaitFor([&] { return ListRequests().size() >= 2 && !panel.GetItemsListModel()->IsLoadingList(); }));
    EXPECT_EQ(ListRequests().front(), "box/projects");
    panel.SetIsOpened(false);
    fake.ClearRequests();
    panel.SetIsOpened(true);
    // Gives queued work its chance to send a request before the check that none was sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ListRequests().empty()) << "what is listed stays";
}

TEST_F(DAMSidePanelControllerTest, StartAndStopMarksToastsAndLogLines)
{
    RecordingPanel panel;
    Bind(panel);
    panel.setCurrentIntegrationService("FrameIO");
    auto* model = panel.GetItemsListModel();
    // Lists the fake's single file, f1, so that row 0 exists for the role checks; the ids f2 to f5
    // below have marks but no row.
    panel.openFolder("42", "F");
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 1; }));
    const auto role = [&](int which) { return model->data(model->index(0), which).toBool(); };
    LogTail log;

    panel.streamFile("f1");
    EXPECT_EQ(sidecar->calls.back(), "start f1 1 1") << "Frame.io, every participant may steer";
    // While the start is pending the row shows loading and offers no action; both change once the
    // promise is finished.
    EXPECT_TRUE(role(DAMItemsListModel::StreamLoadingRole));
    EXPECT_FALSE(role(DAMItemsListModel::StreamActionAvailableRole));
    sidecar->start->finish();
    ASSERT_TRUE(WaitFor([&] { return role(DAMItemsListModel::StreamingRole); }));
    EXPECT_TRUE(role(DAMItemsListModel::StreamActionAvailableRole));

    panel.streamFile("f2");
    sidecar->start->setException(Exception("no sidecar", {}));
    sidecar->start->finish();
    ASSERT_TRUE(WaitFor([&] { return panel.toasts.size() == 1; }));
    EXPECT_EQ(panel.toasts.back(), "Failed to start a stream");
    EXPECT_EQ(model->GetFilesStreaming(), std::vector<std::string>{"f1"}) << "the failed file's mark went";
    EXPECT_TRUE(WaitFor([&] { return log.Contains("no sidecar"); }));

    panel.stopStreamFile("f1");
    EXPECT_EQ(sidecar->calls.back(), "stop all");
    ASSERT_TRUE(WaitFor([&] { return model->GetFilesStreaming().empty(); }));

    sidecar->stopFails = true;
    // Marked directly in the model, so the failing stop is tested without a start before it. The
    // mark must go even though the sidecar refuses.
    model->AddFileStreaming("f3", false);
    panel.stopStreamFile("f3");
    ASSERT_TRUE(WaitFor([&] { return panel.toasts.size() == 2; }));
    EXPECT_EQ(panel.toasts.back(), "Failed to remove a stream");
    EXPECT_TRUE(model->GetFilesStreaming().empty());

    model->AddFileStreaming("f4", false);
    sidecar->Removed("f4");
    ASSERT_TRUE(WaitFor([&] { return model->GetFilesStreaming().empty(); })) << "the stream went elsewhere";

    // Without the room nothing is marked or asked.
    const size_t calls = sidecar->calls.size();
    // Dropping the fixture's reference must be enough to take the room away from the panel,
    // although the panel was bound to it.
    room.reset();
    panel.streamFile("f5");
    EXPECT_EQ(sidecar->calls.size(), calls);
    EXPECT_TRUE(model->GetFilesStreaming().empty());
    EXPECT_EQ(panel.GetStreamsCount(), 0);
}

TEST_F(DAMSidePanelControllerTest, OpenInAddressesStayOnTheProvidersPage)
{
    struct Case {
        DAMIntegrationType type;
        QString id;
        const char* base;
        std::string url;
    };
    // The id has to stay one path segment: in "../x?y#z" the slash, question mark and hash become
    // %2F, %3F and %23. A base without a final slash keeps its last part, so root stays in front
    // of file/7. A base that is not https gives an empty address.
    const std::vector<Case> cases{
        {DAMIntegrationType::Box, "123", nullptr, "https://app.box.com/file/123"},
        {DAMIntegrationType::FrameIO, "abc", nullptr, "https://app.frame.io/player/abc"},
        {DAMIntegrationType::Box, "../x?y#z", nullptr, "https://app.box.com/file/..%2Fx%3Fy%23z"},
        {DAMIntegrationType::Box, "7", "https://box.example/root", "https://box.example/root/file/7"},
        {DAMIntegrationType::Box, "7", "http://box.example/", ""},
        {DAMIntegrationType::Box, "7", "javascript:alert(1)//", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        if (c.base)
            Configuration::SetPropertyString("DAM.BoxWebURL", c.base);
        // EXPECT and not ASSERT, so the setting is restored below even after a mismatch; later
        // rows without a base and the panel checks depend on it.
        EXPECT_EQ(DAMSidePanelController::OpenInAppURL(c.type, c.id).toString(QUrl::FullyEncoded).toStdString(), c.url);
        Configuration::SetPropertyString("DAM.BoxWebURL", "https://app.box.com/");
    }
    RecordingPanel panel;
    Bind(panel);
    panel.openInApp("x");
    EXPECT_TRUE(opened.urls.empty()) << "no integration chosen";
    panel.setCurrentIntegrationService("Box");
    panel.openInApp("../x?y#z");
    EXPECT_EQ(opened.urls, std::vector<std::string>{"https://app.box.com/file/..%2Fx%3Fy%23z"});
}

TEST_F(DAMSidePanelControllerTest, SignInOpensOnlyAnHttpsPage)
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases{
        {"https://provider.example/authorize?state=1", {"https://provider.example/authorize?state=1"}},
        {"http://provider.example/authorize", {}},
        {"file:///etc/passwd", {}},
    };
    RecordingPanel panel;
    Bind(panel);
    panel.setCurrentIntegrationService("Box");
    for (const auto& [location, urls] : cases) {
        SCOPED_TRACE(location);
        opened.urls.clear();
        // The sign-in address arrives as a redirect's Location, which the panel should open in the
        // desktop and not fetch itself.
        Answer(FakeResponse{302, {}, {{"location", location}}});
        fake.ClearRequests();
        panel.appLogin();
        ASSERT_TRUE(fake.WaitForRequests(1));
        // The result is ignored on purpose, as the comparison below decides. An expected page gets
        // up to 5 s; where none is expected, half a second passes to let a wrong one appear.
        WaitFor([&] { return !opened.urls.empty(); }, urls.empty() ? 500 : 5000);
        EXPECT_EQ(opened.urls, urls);
    }
}

TEST_F(DAMSidePanelControllerTest, PagingAndSortingReloadTheCurrentPage)
{
    RecordingPanel panel;
    Bind(panel);
    panel.setCurrentIntegrationService("Box");
    auto* model = panel.GetItemsListModel();
    // Runs one action and returns the last listing request it caused. Waiting until loading ends
    // keeps its traffic out of the next step; on a timeout it returns an empty text, so the
    // caller's comparison fails without reading from an empty list.
    const auto step = [&](std::function<void()> act) {
        fake.ClearRequests();
        act();
        EXPECT_TRUE(WaitFor([&] { return !ListRequests().empty() && !model->IsLoadingList(); }));
        return ListRequests().empty() ? std::string() : ListRequests().back();
    };
    EXPECT_EQ(step([&] { panel.openFolder("42", "F"); }), "box/folders//42?page=1&pageSize=8&sort=name:asc");
    EXPECT_EQ(step([&] { panel.nextPage(); }), "box/folders//42?page=2&pageSize=8&sort=name:asc");
    EXPECT_EQ(step([&] { panel.sortFiles(1, 2); }), "box/folders//42?page=2&pageSize=8&sort=date:desc")
        << "the current page, not page 1";
    // The filter is name="cut" with = and the quotes escaped as %3D and %22. A search starts at
    // page 1 although the folder stood at page 2, and keeps the chosen sort order.
    EXPECT_EQ(step([&] { panel.searchFiles("cut"); }),
              "box/search?filter=name%3D%22cut%22&page=1&pageSize=8&sort=date:desc");
    EXPECT_EQ(step([&] { panel.nextPage(); }), "box/search?filter=name%3D%22cut%22&page=2&pageSize=8&sort=date:desc");
    fake.ClearRequests();
    panel.searchFiles("");
    QCoreApplication::processEvents();
    EXPECT_TRUE(ListRequests().empty()) << "an empty text keeps the listing";
    EXPECT_EQ(step([&] { panel.openFolder("42", "F"); }), "box/folders//42?page=1&pageSize=8&sort=date:desc")
        << "a folder ends the search";
    EXPECT_EQ(step([&] { panel.nextPage(); }), "box/folders//42?page=2&pageSize=8&sort=date:desc");
}

TEST_F(DAMSidePanelControllerTest, TheStreamsChipFollowsTheRoom)
{
    RecordingPanel panel;
    Bind(panel);
    QSignalSpy counts(&panel, &DAMSidePanelController::StreamsCountChanged);
    EXPECT_EQ(panel.GetStreamsCount(), 0);
    // A screen share and not a library file, yet it counts: the number comes from the room's
    // streams and not from the marks in the file list.
    room->AddIncoming(ScreenshareId("s1", "other"), "Screen");
    EXPECT_TRUE(WaitFor([&] { return counts.count() > 0; }));
    EXPECT_EQ(panel.GetStreamsCount(), 1);
}

#include "DAMSidePanelControllerTest.moc"
