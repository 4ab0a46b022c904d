// The dashboard in the real main window against the fake service: its data (order of rooms, rights
// per tile, refresh, fetches answered out of order, tiles kept across refetches), the screen's
// navigation, the room actions with their requests and failures, the room invites and room settings
// popups and account settings; and
// the screens as a person sees them, written to <build>/screenshots/.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <QTcpServer>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AccountService.h"
#include "backend/AppleTVServiceClient.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "modules/AccountSettings/AccountSettingsController.h"
#include "modules/DashboardView/Dashboard.h"
#include "modules/DashboardView/DashboardRoomsController.h"
#include "modules/DashboardView/DashboardRoomsModel.h"
#include "modules/DashboardView/DashboardState.h"
#include "modules/DashboardView/DashboardViewController.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "modules/RoomAccessSettings/RoomAccessSettingsController.h"
#include "modules/RoomAccessView/RoomAccessViewController.h"
#include "modules/RoomSettings/RoomSettingsController.h"
#include "modules/StreamModals/AppleTV/AppleTVAttachModalController.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/gui/PersonAtTheScreen.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

// Named: the test programs compile several test files as one unit.
namespace DashboardTesting {

// The prefix of most paths answered below. The account paths under /auth/ and the one under
// /moderation/ do not have it and are written out in full.
const QString kApi = QStringLiteral("/admin-api/api/");

QJsonObject Account(bool guest, bool verified = false, bool sso = false, const QString& name = QStringLiteral("Noor Haddad"))
{
    // The verified flag is what the tests call MFA: it brings the MFA pill and the offer to
    // deactivate MFA. Guest and single sign-on take some offers away again, as the tables of the
    // account tests show.
    return {{"id", "u-17"}, {"email", "noor@example.test"}, {"displayName", name}, {"deviceId", "dev-3"},
            {"isUserAuthVerified", verified}, {"isUserGuest", guest}, {"didUserLogInWithSSO", sso}};
}

QJsonObject Room(const QString& id, const QString& name, const QString& joinedAt, const QString& createdAt = "2024-01-01T00:00:00Z",
                 const QString& participants = "0", bool isPublic = false)
{
    // The hash is derived from the ID, so "r-1" has "hash-r-1", and links and lobby signals can be
    // checked without reading the answer again. The participant count is a text. An empty joinedAt
    // stands for a room that was not joined.
    return {{"id", id}, {"hash", "hash-" + id}, {"display_name", name}, {"creator", QJsonObject{{"display_name", "Ines"}}},
            {"created_at", createdAt}, {"joined_at", joinedAt}, {"participant_count", participants}, {"is_public", isPublic}};
}

QJsonObject Credit(const QString& id, const QString& customer, const QString& company)
{
    // The customer ID is the organisation whose features are asked for when a room is created, and
    // may be empty. The company name sits in an object of its own, and a change of it alone counts
    // as changed credits.
    return {{"id", id}, {"customer_id", customer}, {"customer", QJsonObject{{"company_name", company}}}};
}

// Rights: each key names its rooms, or "*" for all of them.
QJsonObject Rights(const std::map<QString, QJsonValue>& grants)
{
    // For example, Rights({{"room:delete", "*"}}) gives {"room:delete": {"rooms": "*"}}. A right
    // that is not named is absent from the object instead of being listed with no rooms.
    QJsonObject object;
    for (const auto& [key, rooms] : grants)
        object.insert(key, QJsonObject{{"rooms", rooms}});
    return object;
}

QJsonObject Features(std::initializer_list<const char*> keys)
{
    // One switched-off feature is in every answer, so even Features({}) is not an empty object.
    // The values are the texts "true" and "false", not JSON booleans.
    QJsonObject object{{"ALLOW_ROOM_DO_NOT_DISTURB", QJsonObject{{"value", "false"}}}};
    for (const char* key : keys)
        object.insert(QString::fromUtf8(key), QJsonObject{{"value", "true"}});
    return object;
}

HT::FakeResponse Failure(int status = 500)
{
    // The status matters to the caller: several account actions show the message "It failed" for a
    // 400 or 403, while a rename refused with 500 shows the status code instead.
    return HT::FakeResponse::Errors(QJsonObject{{"code", "failed"}, {"message", "It failed"}}, status);
}

using Answer = std::function<std::optional<HT::FakeResponse>(const HT::ReceivedRequest&)>;

// The application, the fake service, the host and the main window are shared by all tests of a
// suite, while answers, recorded requests and clipboard are reset for each. Toasts are not: they
// stay with the window, so tests compare their number with an earlier one or look at the last. A
// test that leaves the dashboard loses its view and state and has to fetch both anew through
// View().
class DashboardTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The fake service's certificate has to be trusted before the first connection is made to
        // it.
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        // Each case sets the answers it needs; the rest answer as a quiet, empty service.
        fake->SetFallback([](const HT::ReceivedRequest& request) -> std::optional<HT::FakeResponse> {
            // The key is the method and the path, such as "GET /admin-api/api/permissions/me". The
            // query is not part of it, so one answer serves every query on that path.
            const QString key = QString::fromLatin1(request.method) + " " + request.url.path();
            // The answers are looked up at each request, so a test can replace one between two
            // fetches. An answer of nullopt leaves the request waiting until AnswerStalled is
            // called.
            if (const auto answer = answers.find(key); answer != answers.end())
                return answer->second(request);
            return HT::FakeResponse::Data(QJsonArray());
        });
        // Host and port go into the configuration first, because the connection info saved below
        // is loaded from it.
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake->PortText());
        auto api = Backend::BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->ReloadConnectionConfig();
        host = new HT::ShellTestHost();
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    static void TearDownTestSuite()
    {
        // Each suite has its own application: its window goes with it.
        window.reset();
        // The window is let go before the application that made it, and the Qt application is
        // destroyed last, after the host and the fake service.
        HalvorenApp::Instance()->DestroyMainWindow();
        delete host;
        delete fake;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        // Earlier answers are dropped before the quiet defaults are set, so nothing leaks from one
        // test into the next. The permissions need an entry of their own because they are an
        // object, and the fallback answers with an array.
        answers.clear();
        Answer(QStringLiteral("GET"), kApi + "dashboard/me/rooms", HT::FakeResponse::Data(QJsonArray{}));
        Answer(QStringLiteral("GET"), kApi + "permissions/me", HT::FakeResponse::Data(QJsonObject{}));
        Answer(QStringLiteral("GET"), kApi + "accounts/me/credits", HT::FakeResponse::Data(QJsonArray{}));
        host->calls.clear();
        host->forward = true;
        // Request counts therefore start at zero in each test. Where a test compares with a count,
        // it means the requests made since here or since a number it took itself.
        fake->ClearRequests();
        // A known text on the clipboard lets a test show that nothing was copied, which an empty
        // clipboard could not tell apart from a copy of nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    }
    void TearDown() override
    {
        // Leaving for the sign-in screen gives the next test a new dashboard in the same window. A
        // test that made no window, in a suite where none exists yet, passes through here at once.
        if (window)
            window->LoadLogin();
        WaitFor([&] { return !window || window->GetCurrentScreen() == MainWindowScreen::Login; });
    }

    static void Answer(const QString& method, const QString& path, const HT::FakeResponse& response)
    {
        // The same response is given to each request on this method and path until the entry is
        // replaced.
        answers[method + " " + path] = [response](const HT::ReceivedRequest&) { return response; };
    }
    static void Answer(const QString& method, const QString& path, ::DashboardTesting::Answer answer)
    {
        // The parameter's type is written with its namespace because inside this class the plain
        // name Answer means these two functions. This form is for answers that count their calls,
        // look at the request or hold it back.
        answers[method + " " + path] = std::move(answer);
    }
    static size_t Count(const QString& method, const QString& path)
    {
        // The service records requests by path alone. One path can take several methods, such as
        // the GET, POST and DELETE of a room's invites, so the method is compared here.
        size_t count = 0;
        for (const HT::ReceivedRequest& request : fake->RequestsTo(path))
            count += request.method == method.toLatin1() ? 1 : 0;
        return count;
    }

    // Signed in with this account, on the dashboard with its first fetch applied.
    DashboardViewController* OnTheDashboard(const QJsonObject& account)
    {
        // The account has to be in place before the screen is made, since the dashboard's first
        // fetch already depends on it: for a guest no credits are asked for.
        Backend::AccountService::Instance()->UpdateAccountInfo(*Backend::AccountInfoEntity::Create(account));
        // The first call of a suite creates and starts the window; later calls only load the
        // dashboard in the same one.
        if (!window) {
            window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
            window->resize(1100, 720);
            window->Start(std::nullopt);
        } else {
            window->LoadDashboard();
        }
        // The screen's name and its view object are both awaited, so View() cannot be null after
        // this. On a timeout the result is null, which callers have to check.
        if (!WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard && View(); }))
            return nullptr;
        DashboardViewController* view = View();
        // The view leaves its loading state when the first fetch ends, whether it succeeded or
        // failed: the test of a failing rooms request comes through here as well.
        if (!WaitFor([&] { return view->GetViewState() == DashboardViewState::Dashboard; }))
            return nullptr;
        return view;
    }
    DashboardViewController* View() const
    {
        // Searched anew at each call, because the view goes with its screen. The result is null
        // before there is a window and while another screen is shown.
        QQuickItem* root = window ? window->GetRoot() : nullptr;
        return root ? root->findChild<DashboardViewController*>() : nullptr;
    }
    // By object name among the scene's objects, or among its items (a repeater's rows and a popup's
    // content have no object parent there).
    template <typename T = QQuickItem>
    T* Named(const QString& name) const
    {
        // Object children are tried first, then the visual tree from the window's content item,
        // which also holds open popups. An object that is not an item can be found by the first
        // search only. The result is null if the name is missing or belongs to another type.
        if (T* found = window->GetRoot()->findChild<T*>(name))
            return found;
        QQuickItem* top = window->GetRoot()->window() ? window->GetRoot()->window()->contentItem() : window->GetRoot();
        return qobject_cast<T*>(FindItem(top, name));
    }
    bool Shown(const char* name) const
    {
        // A missing item is a failure here, not just "not shown": a false result in a passing test
        // means that the row exists and is hidden. An item inside a hidden parent counts as hidden
        // too.
        QQuickItem* item = Named(QString::fromUtf8(name));
        EXPECT_NE(item, nullptr) << name;
        return item && item->isVisible();
    }
    static QQuickItem* FindItem(QQuickItem* item, const QString& name)
    {
        // Goes depth first and stops at the first match, so a name used twice gives the one that
        // comes earlier in the tree.
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = FindItem(child, name))
                return found;
        return nullptr;
    }
    // Whether the item keeps its place on the screen for a moment.
    bool StaysPut(QQuickItem* item) const
    {
        QPoint last = OnScreen(item);
        // Each round waits 300 ms, stores the new place and compares it with the one before. An
        // item seen at 100, 140 and 140 is reported as still after the third reading; one that
        // keeps moving ends in a timeout and false.
        return WaitFor([&] {
            QTest::qWait(300);
            const QPoint now = OnScreen(item);
            return std::exchange(last, now) == now;
        });
    }
    // The item's centre on the X screen, where a person's pointer goes.
    QPoint OnScreen(QQuickItem* item) const
    {
        EXPECT_NE(item, nullptr);
        if (!item)
            return {};
        // The item's middle goes from its own coordinates to the scene's and from there to the
        // screen's, as PersonAtTheScreen works on the whole screen and not within the window.
        return window->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    std::vector<ToastNotification> Toasts() const { return window->GetToastHandler()->GetShown(); }
    size_t ToastCount() const { return Toasts().size(); }
    // Empty when no toast was shown. The same text may already be there from an earlier action, so
    // some tests also compare the number of toasts.
    QString LastToast() const { return Toasts().empty() ? QString() : Toasts().back().message; }
    static QStringList RowIds(const DashboardState& state)
    {
        QStringList ids;
        for (DashboardRoomInfo* row : state.GetDashboardRooms())
            ids << row->id;
        return ids;
    }
    QImage Save(const QString& name) const
    {
        QElapsedTimer settle;
        settle.start();
        // The wait lets the event loop run for half a second, so that transitions finish and the
        // frames reach the window that is then read back.
        WaitFor([&] { return settle.elapsed() > 500; }, 1000);
        // The pixels are read from the window itself and returned, so a test can check colours in
        // the very image it has stored.
        const QImage image = HT::ReadWindowImage(window->winId(), QRect(QPoint(0, 0), window->size()));
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"))) << name.toStdString();
        return image;
    }

    // These two are created and deleted with the suite, so the raw pointers are valid in each test
    // of it and not outside.
    static inline HT::FakeService* fake = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
    static inline std::map<QString, ::DashboardTesting::Answer> answers;
    // Empty until the first OnTheDashboard of the suite, then kept across its tests and released
    // when the suite ends.
    static inline std::shared_ptr<MainWindow> window;
};

// ---- The data ----

TEST(DashboardRooms, RoomsComeMostRecentlyJoinedOrElseCreatedFirst)
{
    auto room = [](const char* id, const char* joined, const char* created) {
        Backend::DashboardRoomEntity entity;
        entity.id = id;
        entity.joinedAt = joined;
        entity.createdAt = created;
        return entity;
    };
    struct Case {
        const char* name;
        std::vector<Backend::DashboardRoomEntity> rooms;
        std::vector<std::string> order;
    };
    // A room's key is its join time, or its creation time if it was not joined, and the keys are
    // compared as texts. In the third case A's key is "2024-01-01", its creation in 2025 being
    // ignored, so B with "2024-02-01" comes first.
    const Case cases[] = {
        {"a later creation beats an earlier join", {room("A", "2024-05-02T10:00:00Z", ""), room("B", "", "2024-06-01T08:00:00Z")}, {"B", "A"}},
        {"the longer key of an equal prefix first", {room("A", "2024-05-02", ""), room("B", "2024-05-02T10:00", "")}, {"B", "A"}},
        {"joined wins over created of the same room", {room("A", "2024-01-01", "2025-01-01"), room("B", "2024-02-01", "")}, {"B", "A"}},
        {"three by their keys", {room("A", "2023", ""), room("B", "2025", ""), room("C", "2024", "")}, {"B", "C", "A"}},
    };
    for (const Case& c : cases) {
        // SortRooms sorts in place and the cases are constant, hence the copy.
        std::vector<Backend::DashboardRoomEntity> rooms = c.rooms;
        SortRooms(rooms);
        std::vector<std::string> order;
        for (const auto& r : rooms)
            order.push_back(r.id);
        EXPECT_EQ(order, c.order) << c.name;
    }
}

TEST(DashboardRooms, EachRowCarriesTheRightsOnItsRoomAndAnAllRoomsGrantOnlyForThatRight)
{
    struct Case {
        const char* name;
        QJsonObject rights;
        // invite, delete, update, recordings, attach
        std::array<bool, 5> rightsOnA;
        std::array<bool, 5> rightsOnB;
    };
    const QJsonArray onlyA{"A"};
    // Both rooms are checked in each case, so a right that spills over to the other room shows. In
    // the second case A gets invite, delete, update and recordings, while B gets update and
    // attach; recordings go by "room:session:watch".
    const Case cases[] = {
        {"none", {}, {false, false, false, false, false}, {false, false, false, false, false}},
        {"per room",
         Rights({{"room:invite:create", onlyA}, {"room:delete", onlyA}, {"room:update", QJsonArray{"A", "B"}},
                 {"room:session:watch", onlyA}, {"room:device:attach", QJsonArray{"B"}}}),
         {true, true, true, true, false}, {false, false, true, false, true}},
        {"delete for all rooms grants no other right", Rights({{"room:delete", "*"}}), {false, true, false, false, false},
         {false, true, false, false, false}},
        {"every right for all rooms, room absent from the map",
         Rights({{"room:invite:create", "*"}, {"room:delete", "*"}, {"room:update", "*"}, {"room:session:watch", "*"},
                 {"room:device:attach", "*"}}),
         {true, true, true, true, true}, {true, true, true, true, true}},
        {"the admin portal is no room right", Rights({{"adminportal:view", "*"}}), {false, false, false, false, false},
         {false, false, false, false, false}},
    };
    // A's later join time keeps it before B in the rows, so index 0 below is A and index 1 is B.
    std::vector<Backend::DashboardRoomEntity> rooms(2);
    rooms[0].id = "A";
    rooms[0].joinedAt = "2025";
    rooms[1].id = "B";
    rooms[1].joinedAt = "2024";
    for (const Case& c : cases) {
        const auto permissions = Backend::PermissionsEntity::Create(c.rights);
        ASSERT_TRUE(permissions) << c.name;
        const auto rows = DeserializeRooms(rooms, *permissions);
        ASSERT_EQ(rows.size(), 2) << c.name;
        for (int i = 0; i < 2; ++i) {
            const auto& expected = i == 0 ? c.rightsOnA : c.rightsOnB;
            const DashboardRoomInfo& row = *rows[i];
            // The five flags have to stand in the same order as in the table above. Comparing them
            // as one array shows all five when a case fails.
            EXPECT_EQ((std::array<bool, 5>{row.canInvite, row.canDelete, row.canUpdate, row.canSeeRecordings, row.canAttachDevice}),
                      expected)
                << c.name << " room " << i;
        }
    }
}

TEST_F(DashboardTest, AGuestAsksForNoCreditsAndAFailingCreditsRequestKeepsTheOldDataAndRefetches)
{
    Answer("GET", kApi + "dashboard/me/rooms", HT::FakeResponse::Data(QJsonArray{Room("r-1", "Grade", "2024-05-01")}));
    Answer("GET", kApi + "accounts/me/credits", HT::FakeResponse::Data(QJsonArray{Credit("c-1", "org-1", "Halvoren")}));
    ASSERT_NE(OnTheDashboard(Account(true)), nullptr);
    DashboardState* state = View()->GetDashboardState();
    // Zero requests is the point here: the service has a credit ready, so a count of 0 in the
    // state alone could also mean that an answer was thrown away.
    EXPECT_EQ(Count("GET", kApi + "accounts/me/credits"), 0u);
    EXPECT_EQ(state->GetUnusedCreditsCount(), 0);
    EXPECT_EQ(RowIds(*state), QStringList{"r-1"});
    // Going through the sign-in screen ends the guest's dashboard. The state pointer is therefore
    // read again after the next sign-in.
    window->LoadLogin();

    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    state = View()->GetDashboardState();
    EXPECT_EQ(state->GetUnusedCreditsCount(), 1);
    EXPECT_TRUE(state->IsRefreshArmed());
    // The next fetches: rooms change, credits fail; nothing of that fetch is taken.
    Answer("GET", kApi + "dashboard/me/rooms", HT::FakeResponse::Data(QJsonArray{Room("r-2", "Other", "2024-05-01")}));
    Answer("GET", kApi + "accounts/me/credits", Failure());
    // The shortened interval makes the next automatic fetch fall within this test.
    state->SetRefreshInterval(std::chrono::milliseconds(200));
    QSignalSpy rooms(state, &DashboardState::DashboardRoomsChanged);
    QSignalSpy credits(state, &DashboardState::UnusedCreditsChanged);
    HT::LogTail log;
    const size_t before = Count("GET", kApi + "accounts/me/credits");
    // The rooms request of this fetch succeeds and would bring r-2. That r-1 is still listed
    // afterwards shows that a fetch is taken as a whole or not at all.
    state->FetchDashboardData(true);
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Error fetching unused credits"); }));
    EXPECT_FALSE(state->IsLoading());
    EXPECT_EQ(RowIds(*state), QStringList{"r-1"});
    EXPECT_EQ(state->GetUnusedCreditsCount(), 1);
    // The failed fetch armed the next one, which fails the same way.
    EXPECT_TRUE(WaitFor([&] { return Count("GET", kApi + "accounts/me/credits") >= before + 2; }));
    EXPECT_EQ(rooms.size(), 0);
    EXPECT_EQ(credits.size(), 0);
}

TEST_F(DashboardTest, TheStateSignalsOnlyWhatChangedAndTheRowsOnEveryNonEmptyFetch)
{
    Answer("GET", kApi + "accounts/me/credits", HT::FakeResponse::Data(QJsonArray{Credit("c-1", "org-1", "Halvoren")}));
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    DashboardState* state = View()->GetDashboardState();
    QSignalSpy rooms(state, &DashboardState::DashboardRoomsChanged);
    QSignalSpy credits(state, &DashboardState::UnusedCreditsChanged);
    QSignalSpy admin(state, &DashboardState::CanViewAdminPortalChanged);
    QSignalSpy loading(state, &DashboardState::IsLoadingChanged);
    struct Step {
        const char* name;
        QJsonArray rooms;
        QJsonArray credits;
        bool admin;
        int roomsSignals, creditsSignals, adminSignals;
    };
    // The steps build on each other, each starting from the state the one before left, so their
    // order matters. The third step brings an equal room and still signals the rows once, but not
    // the credits. The last one goes from a room, a credit and the admin right to nothing, and
    // each of the three signals once.
    const Step steps[] = {
        {"empty again", {}, {Credit("c-1", "org-1", "Halvoren")}, false, 0, 0, 0},
        {"a room and the admin portal", {Room("r-1", "Grade", "2024")}, {Credit("c-1", "org-1", "Halvoren")}, true, 1, 0, 1},
        {"the same room again", {Room("r-1", "Grade", "2024")}, {Credit("c-1", "org-1", "Halvoren")}, true, 1, 0, 0},
        {"another company name", {Room("r-1", "Grade", "2024")}, {Credit("c-1", "org-1", "Halvoren Ltd")}, true, 1, 1, 0},
        {"no credits, no rooms", {}, {}, false, 1, 1, 1},
    };
    for (const Step& s : steps) {
        Answer("GET", kApi + "dashboard/me/rooms", HT::FakeResponse::Data(s.rooms));
        Answer("GET", kApi + "accounts/me/credits", HT::FakeResponse::Data(s.credits));
        Answer("GET", kApi + "permissions/me",
               HT::FakeResponse::Data(s.admin ? Rights({{"adminportal:view", "*"}}) : QJsonObject{}));
        rooms.clear();
        credits.clear();
        admin.clear();
        loading.clear();
        state->FetchDashboardData(true);
        // A visible fetch raises the loading flag and lowers it again, so the second signal marks
        // its end and the other counts can be read.
        ASSERT_TRUE(WaitFor([&] { return loading.size() == 2; })) << s.name;
        EXPECT_TRUE(loading.at(0).at(0).toBool()) << s.name;
        EXPECT_FALSE(loading.at(1).at(0).toBool()) << s.name;
        EXPECT_EQ(rooms.size(), s.roomsSignals) << s.name;
        EXPECT_EQ(credits.size(), s.creditsSignals) << s.name;
        EXPECT_EQ(admin.size(), s.adminSignals) << s.name;
    }
    // A silent fetch clears a visible fetch's flag at once; a visible one while loading signals nothing.
    loading.clear();
    // The three fetches are checked without waiting: the first raises the flag (one signal), the
    // second finds it raised, and the silent one lowers it (two signals) before any answer has
    // come.
    state->FetchDashboardData(true);
    state->FetchDashboardData(true);
    EXPECT_EQ(loading.size(), 1);
    state->FetchDashboardData(false);
    EXPECT_EQ(loading.size(), 2);
    EXPECT_FALSE(loading.at(1).at(0).toBool());
}

TEST_F(DashboardTest, AnOlderFetchAnsweredLastDoesNotBringBackARoomANewerFetchDropped)
{
    Answer("GET", kApi + "dashboard/me/rooms",
           HT::FakeResponse::Data(QJsonArray{Room("r-1", "Grade", "2024"), Room("r-2", "Deleted", "2023")}));
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    DashboardState* state = View()->GetDashboardState();
    ASSERT_EQ(RowIds(*state), (QStringList{"r-1", "r-2"}));
    // The first fetch's rooms are held; the second fetch, started later, answers first.
    int calls = 0;
    // Only the first call is held back. The counter lives outside the answer, so it also covers
    // the later fetches of this test.
    Answer("GET", kApi + "dashboard/me/rooms", [&calls](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> {
        if (calls++ == 0)
            return std::nullopt;
        return HT::FakeResponse::Data(QJsonArray{Room("r-1", "Grade", "2024")});
    });
    QSignalSpy loading(state, &DashboardState::IsLoadingChanged);
    state->FetchDashboardData(true);
    // The second fetch must not start before the first request has arrived, or the wrong one of
    // the two could be held.
    ASSERT_TRUE(WaitFor([&] { return fake->StalledCount() == 1; }));
    state->FetchDashboardData(true);
    ASSERT_TRUE(WaitFor([&] { return RowIds(*state) == QStringList{"r-1"}; }));
    // Created after the newer answer was applied, so any signal it sees would come from the older
    // answer.
    QSignalSpy rows(state, &DashboardState::DashboardRoomsChanged);
    fake->AnswerStalled(HT::FakeResponse::Data(QJsonArray{Room("r-1", "Grade", "2024"), Room("r-2", "Deleted", "2023")}));
    ASSERT_EQ(fake->StalledCount(), 0u);
    // The condition cannot come true: this just runs the event loop for 700 ms, so that a wrongly
    // accepted answer has time to show.
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(rows.size(), 0);
    EXPECT_EQ(RowIds(*state), QStringList{"r-1"});
    EXPECT_FALSE(state->IsLoading());
}

TEST_F(DashboardTest, AStateReleasedMidFetchSignalsAndLogsNothingMore)
{
    Answer("GET", kApi + "dashboard/me/rooms", [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> { return std::nullopt; });
    // This state is made without a window or view, so that the test alone decides when it goes. It
    // starts a fetch on its own, as the held request below shows.
    auto state = DashboardState::Create(*Backend::AccountInfoEntity::Create(Account(false)));
    QSignalSpy error(state.get(), &DashboardState::ConnectionErrorEncountered);
    ASSERT_TRUE(WaitFor([&] { return fake->StalledCount() == 1; }));
    HT::LogTail log;
    // The state goes while its request is still unanswered. The failure sent afterwards finds
    // nobody to report to, and neither the success line nor the error line may appear in the log.
    state.reset();
    fake->AnswerStalled(Failure());
    WaitFor([] { return false; }, 500);
    EXPECT_FALSE(log.Contains("Fetched dashboard data"));
    EXPECT_FALSE(log.Contains("Error fetching dashboard data"));
}

TEST_F(DashboardTest, ARoomsFailureIsLoggedToldOnceAndClearsTheLoadingView)
{
    Answer("GET", kApi + "dashboard/me/rooms", Failure());
    HT::LogTail log;
    // The helper returns a view only once the loading state is over, so getting one here already
    // shows that the failure did not leave the loading view standing.
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Network error"); }));
    EXPECT_TRUE(log.Contains("Error fetching dashboard data"));
    EXPECT_EQ(LastToast(), "An unexpected error occurred. If this issue continues, please contact support.");
}

// Refetches that find no service (nothing listens where it was): "Connection lost" once, not at each
// refetch and never the unexpected error; told again after it answered and went once more.
TEST_F(DashboardTest, AServiceThatDoesNotAnswerIsToldOnceUntilItAnswersAgain)
{
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    DashboardState* state = View()->GetDashboardState();
    quint16 closed = 0;
    {
        // The system picks a free port for the probe, and the end of this block closes it again.
        // Its number is then a port on which nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    // Changes both the configuration and the saved connection info, so the state's next fetch goes
    // to the given port.
    const auto pointAt = [](quint16 port) {
        Configuration::SetPropertyString("HostPort", std::to_string(port));
        Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
    };
    // Toasts of this test only: the window and its toasts outlive each test.
    const size_t earlier = ToastCount();
    const auto told = [&] {
        int count = 0;
        const auto shown = Toasts();
        // Only toasts added since the start are looked at. Each call also checks that none of them
        // is the unexpected-error text, so that check is repeated throughout the test.
        for (size_t i = earlier; i < shown.size(); ++i) {
            const ToastNotification& toast = shown[i];
            EXPECT_NE(toast.message, "An unexpected error occurred. If this issue continues, please contact support.");
            count += toast.heading == "Connection lost";
        }
        return count;
    };
    QSignalSpy unanswered(state, &DashboardState::ConnectionErrorEncountered);
    QSignalSpy answered(state, &DashboardState::ServiceAnswered);
    pointAt(closed);
    // The state reports both unanswered fetches, while only one toast may come of them: the
    // telling once is done by the receiver and not by the state.
    for (int fetch = 1; fetch <= 2; ++fetch) {
        state->FetchDashboardData(false);
        ASSERT_TRUE(WaitFor([&] { return unanswered.size() == fetch; }));
        EXPECT_TRUE(unanswered.back().at(0).toBool());
    }
    // Waits for a second toast that should not come. Checking at once could miss one that was
    // still on its way.
    WaitFor([&] { return told() > 1; }, 500);
    EXPECT_EQ(told(), 1);
    pointAt(fake->Port());
    // One answered fetch makes the next loss news again, so the third unanswered fetch below
    // brings the second toast.
    state->FetchDashboardData(false);
    ASSERT_TRUE(WaitFor([&] { return answered.size() == 1; }));
    pointAt(closed);
    state->FetchDashboardData(false);
    ASSERT_TRUE(WaitFor([&] { return unanswered.size() == 3; }));
    EXPECT_TRUE(WaitFor([&] { return told() == 2; })) << told();
    // The connection settings outlive this test, so they are pointed back at the fake service for
    // the tests that follow.
    pointAt(fake->Port());
}

// ---- The grid's rows across refetches ----

// Each refetch hands the grid a new list: rooms found again keep their rows (and so their tiles);
// the model says only what moved, came, went or changed, and its rows end as the new list.
TEST(DashboardRoomsModel, ARefetchKeepsTheRowsOfRoomsFoundAgainAndSaysOnlyWhatChanged)
{
    // Rows are plain maps here, with just an ID to recognise the room and a name to tell a change.
    auto room = [](const char* id, const char* name = "Grade") {
        return QVariant(QVariantMap{{"id", QString::fromUtf8(id)}, {"displayName", QString::fromUtf8(name)}});
    };
    struct Case {
        const char* name;
        QVariantList before, after;
        int inserted, removed, moved, changed;
    };
    // The numbers count signals, not rows. When all rooms go, two neighbouring rows leave in one
    // removal; with a gone room at either end there are two removals; and two rooms added to an
    // empty list come as two insertions.
    const Case cases[] = {
        {"nothing changed", {room("a"), room("b"), room("c")}, {room("a"), room("b"), room("c")}, 0, 0, 0, 0},
        {"a name changed", {room("a"), room("b"), room("c")}, {room("a"), room("b", "Mix"), room("c")}, 0, 0, 0, 1},
        {"a room joined comes first", {room("a"), room("b"), room("c")}, {room("c"), room("a"), room("b")}, 0, 0, 1, 0},
        {"a new room first, one gone", {room("a"), room("b"), room("c")}, {room("d"), room("a"), room("c")}, 1, 1, 0, 0},
        {"gone at both ends", {room("a"), room("b"), room("c"), room("d")}, {room("b"), room("c")}, 0, 2, 0, 0},
        {"all gone", {room("a"), room("b")}, {}, 0, 1, 0, 0},
        {"from none", {}, {room("a"), room("b")}, 2, 0, 0, 0},
        {"a room listed twice before", {room("a"), room("a"), room("b")}, {room("a"), room("b")}, 0, 1, 1, 0},
        {"moved and renamed", {room("a"), room("b")}, {room("b", "Mix"), room("a")}, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        DashboardRoomsModel model;
        // Checks the model's own signals and indexes at each step and aborts on a contradiction,
        // such as a row count that does not fit an announced insertion.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The first list is set before the spies are attached, so only the step to the second list
        // is counted.
        model.SetRooms(c.before);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.SetRooms(c.after);
        EXPECT_EQ(inserted.size(), c.inserted) << c.name;
        EXPECT_EQ(removed.size(), c.removed) << c.name;
        EXPECT_EQ(moved.size(), c.moved) << c.name;
        EXPECT_EQ(changed.size(), c.changed) << c.name;
        // A reset would bring the right rows too, but it would make the grid build all its tiles
        // anew.
        EXPECT_EQ(reset.size(), 0) << c.name;
        EXPECT_EQ(model.GetRooms().toList(), c.after) << c.name;
    }
}

// The rows of the state's list are objects that go with the list: the model hands out none that is gone
// and tells a new object of the same room as a change.
TEST(DashboardRoomsModel, ARoomObjectGoneOrReplacedIsNeverHandedOut)
{
    // The test owns these objects, so it can destroy one while the model still lists it.
    auto row = [](const char* id) {
        auto made = std::make_unique<DashboardRoomInfo>();
        made->id = QString::fromUtf8(id);
        return made;
    };
    auto a = row("a"), b = row("b");
    DashboardRoomsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetRooms(QVariantList{QVariant::fromValue(a.get()), QVariant::fromValue(b.get())});
    ASSERT_EQ(model.rowCount(), 2);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetRooms(QVariantList{QVariant::fromValue(a.get()), QVariant::fromValue(b.get())});
    // The same objects again are no change, even though the list holding them is a new one.
    EXPECT_EQ(changed.size(), 0);
    b.reset();
    // The row is still in the model, but its object is gone: the data is an invalid value and not
    // a pointer to a destroyed object.
    EXPECT_FALSE(model.index(1).data(DashboardRoomsModel::RoomInfoRole).isValid());
    // The first object for "a" is still alive, so the new one has another address. The row stays,
    // and one change tells the view to take up the new object.
    auto otherA = row("a");
    model.SetRooms(QVariantList{QVariant::fromValue(otherA.get())});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.index(0).data(DashboardRoomsModel::RoomInfoRole).value<QObject*>(), otherA.get());
}

// ---- The screen object and the view ----

TEST(DashboardScreen, AGenericRoomAddressGivesItsSignallingUrlAndFirstRoomOrTheReasonWhyNot)
{
    struct Case {
        const char* text;
        const char* signaling;
        const char* room;
        const char* error;
    };
    // The first room_id counts and the rest of the query is dropped, while a fragment stays on the
    // address. Escapes are undone in the room ID ("x%20y" gives "x y") but kept or added in the
    // address ("a b" gives "a%20b"). An address without a room ID is still read, with an error of
    // its own.
    const Case cases[] = {
        {"", "", "", "Invalid room URL"},
        {"wss://janus.example.test:8989/ws?room_id=1234", "wss://janus.example.test:8989/ws", "1234", nullptr},
        {"wss://janus.example.test/ws?room_id=5&room_id=6&pin=99", "wss://janus.example.test/ws", "5", nullptr},
        {"wss://janus.example.test/ws?room_id=7#part", "wss://janus.example.test/ws#part", "7", nullptr},
        {"wss://janus.example.test/ws?pin=99", "wss://janus.example.test/ws", "", "Invalid room URL: no room ID"},
        {"wss://janus.example.test/ws?room_id=", "wss://janus.example.test/ws", "", "Invalid room URL: no room ID"},
        {"wss://janus.example.test/a b?room_id=x%20y", "wss://janus.example.test/a%20b", "x y", nullptr},
        {"http://[::1", "", "", "Invalid room URL"},
    };
    for (const Case& c : cases) {
        const GenericJanusRoomAddress address = ReadGenericJanusRoomAddress(c.text);
        // The error is null on success, so it is turned into an empty text before the comparison.
        EXPECT_EQ(std::string(address.error ? address.error : ""), std::string(c.error ? c.error : "")) << c.text;
        // For an address that cannot be read at all only the error is checked. Where just the room
        // ID is missing, the signalling address is expected as well.
        if (!c.error || std::string(c.error) != "Invalid room URL") {
            EXPECT_EQ(address.signalingUrl, c.signaling) << c.text;
            EXPECT_EQ(address.roomId, c.room) << c.text;
        }
    }
}

TEST_F(DashboardTest, PlainWordsAsALinkAreLoggedAndToldAndTheDashboardStays)
{
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    HT::LogTail log;
    // The log line carries the text that was given, while the toast only says that it was invalid.
    view->joinRoomWithLink(QStringLiteral("meet me in the grading room"));
    EXPECT_TRUE(log.Contains("Invalid room URL: meet me in the grading room"));
    EXPECT_EQ(LastToast(), "Invalid room URL");
    EXPECT_EQ(Toasts().back().type, Toast::Type::Error);
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Dashboard);
    // A room's tile leads to its access screen.
    view->joinRoomWithHash(QStringLiteral("hash-r-1"));
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::RoomAccess; }));
}

// Where the hand rests after its work, so that no later case finds something hovered.
const QPoint kOffTheWindow(1275, 895);

// The join-by-link field as a person uses it, pointer and keys through the X server: the button opens a
// field wide enough to paste into with its buttons inside the window, what is typed shows in it, and
// Return follows the link to the room's access screen.
TEST_F(DashboardTest, ALinkTypedIntoTheJoinFieldAndReturnLeadToTheRoom)
{
    const QString hash = QStringLiteral("4f7c2a1e-3b5d-4e8f-9a0b-1c2d3e4f5a6b");
    const QString accessPath = kApi + "rooms/byHash/" + hash + "/access";
    // The held answer keeps the access screen waiting, so the test can see it without racing
    // against what would follow the answer.
    Answer("GET", accessPath, [](const HT::ReceivedRequest&) { return std::optional<HT::FakeResponse>(); });
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    HT::PersonAtTheScreen person;
    ASSERT_TRUE(WaitFor([&] { return Named("joinButton") && Named("joinButton")->isVisible(); }));
    // The row is laid out again as the greeting and the account come in: aimed at once, the hand
    // would click where the button stood a moment before.
    ASSERT_TRUE(StaysPut(Named("joinButton")));
    person.ClickAt(OnScreen(Named("joinButton")));
    // The field exists before the button is pressed and is hidden, so finding it proves nothing
    // yet; the wait below is for its being shown.
    QQuickItem* field = Named("linkField");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(WaitFor([&] { return field->isVisible(); }));
    QQuickItem* input = Named("joinRoomLinkInput");
    ASSERT_NE(input, nullptr);
    EXPECT_GE(input->width(), 200) << "the field leaves room to read a link";
    for (const char* button : {"clearButton", "goButton"}) {
        // The button's whole rectangle is taken into scene coordinates, so a button that is only
        // partly inside the window fails too.
        const QRectF inScene = Named(button)->mapRectToScene(QRectF(0, 0, Named(button)->width(), Named(button)->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), window->size()).contains(inScene)) << button << " inside the window";
        // Measured from the input's left edge: with the text starting at x = 300, no button may
        // begin before x = 500.
        EXPECT_GE(inScene.left(), input->mapToScene(QPointF(0, 0)).x() + 200) << button << " right of the text";
    }

    const QString link = QStringLiteral("https://127.0.0.1/rooms/") + hash;
    person.ClickAt(OnScreen(input));
    person.Type(link);
    // Checked before Return is pressed, so a lost or wrong key shows up here and not as a room
    // that is missing later.
    EXPECT_EQ(input->property("text").toString().toStdString(), link.toStdString());
    Save(QStringLiteral("dashboard-join-link-typed"));
    person.Key(HT::Keysym::kReturn);
    EXPECT_TRUE(WaitFor([&] { return Count("GET", accessPath) == 1; }));
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::RoomAccess; }));
    // The held request is answered before the test ends, so that it does not stay open into the
    // next one.
    fake->AnswerStalled(Failure(500));
    person.MoveTo(kOffTheWindow);
}

// Links handed in from outside that lead nowhere say why: words after the scheme give the invalid-link
// toast over the dashboard, which stays; a room the service does not know gives its own screen, not
// the private room's, and its OK (clicked through the X server) leads back to the dashboard.
TEST_F(DashboardTest, ALinkFromOutsideThatLeadsNowhereSaysWhy)
{
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    HT::LogTail log;
    const size_t toasts = ToastCount();
    // The result tells the caller whether the link was usable: false for these words, true for the
    // well-formed room link below, even though its room does not exist.
    EXPECT_FALSE(GUI_HandleLink("halvoren:garbage"));
    EXPECT_TRUE(WaitFor([&] { return ToastCount() == toasts + 1; }));
    EXPECT_EQ(LastToast(), "Invalid room URL");
    EXPECT_TRUE(log.Contains("Invalid room URL: halvoren:garbage"));
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Dashboard);
    Save(QStringLiteral("dashboard-unusable-link"));

    const QString hash = QStringLiteral("9b1d4c6e-2f3a-4b5c-8d7e-6f5a4b3c2d1e");
    // The screen is chosen by this answer. The error carries the code "room_not_found" with status
    // 404, and the title and message checked below belong to that case.
    Answer("GET", kApi + "rooms/byHash/" + hash + "/access",
           HT::FakeResponse::Errors(QJsonObject{{"code", "room_not_found"}, {"message", "No room has this link"}}, 404));
    EXPECT_TRUE(GUI_HandleLink(("https://127.0.0.1/rooms/" + hash).toUtf8().constData()));
    RoomAccessErrorViewController* error = nullptr;
    // The condition also stores the controller it finds, so after the wait the pointer is set and
    // is the one the screen shows.
    ASSERT_TRUE(WaitFor([&] { return (error = window->GetRoot()->findChild<RoomAccessErrorViewController*>()) != nullptr; }));
    EXPECT_EQ(error->GetTitle().toStdString(), "Room not found.");
    EXPECT_EQ(error->GetMessage().toStdString(),
              "There is no room at this link. It may be mistyped, or the room may have been deleted. Please check "
              "the link or ask the room owner for a new one.");
    Save(QStringLiteral("room-access-room-not-found"));
    HT::PersonAtTheScreen person;
    // The button has to be at rest before a real click is aimed at it, since the click goes to a
    // place on the screen and not to the item.
    ASSERT_TRUE(StaysPut(error->findChild<QQuickItem*>(QStringLiteral("okButton"))));
    person.ClickAt(OnScreen(error->findChild<QQuickItem*>(QStringLiteral("okButton"))));
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }));
    person.MoveTo(kOffTheWindow);
}

TEST_F(DashboardTest, SigningOutLeadsToSignInAndAFailedSignOutStaysPut)
{
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    // A sign-out that failed or was cancelled changes no screen.
    Dashboard::FollowSignOut(window, QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error("reload failed"))));
    Dashboard::FollowSignOut(window, QFuture<void>());
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Dashboard);
    // The same view object is still there, so the screen was not rebuilt either.
    EXPECT_EQ(View(), view);
    view->logOut();
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Login; }));
    // Signing out clears the stored account as well as changing the screen.
    EXPECT_FALSE(Backend::AccountService::Instance()->GetAccountInfo());
}

TEST_F(DashboardTest, TheViewStateFollowsTheLoadingFlagAlwaysAndTheLogoOnlyOnChange)
{
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    QSignalSpy changed(view, &DashboardViewController::ViewStateChanged);
    // The same value twice gives two signals, whereas goToDashboard stays silent when the
    // dashboard is already shown. Counted through: two here, still two after both calls, three
    // when loading starts, and four when goToDashboard ends the loading view.
    view->OnStateIsLoadingChanged(false);
    view->OnStateIsLoadingChanged(false);
    EXPECT_EQ(changed.size(), 2);
    view->goToDashboard();
    view->goToDashboard();
    EXPECT_EQ(changed.size(), 2);
    view->OnStateIsLoadingChanged(true);
    EXPECT_EQ(view->GetViewState(), DashboardViewState::Loading);
    EXPECT_FALSE(Named(QStringLiteral("dashboardRooms"))->isVisible());
    view->goToDashboard();
    EXPECT_EQ(changed.size(), 4);
    EXPECT_TRUE(Named(QStringLiteral("dashboardRooms"))->isVisible());
    // The host alone, never the configured port.
    EXPECT_EQ(view->GetHostUrl(), "https://127.0.0.1/");
    EXPECT_TRUE(View()->property("version").toString().startsWith("4.2 ("));
}

// The account's name and e-mail come from outside: markup in them shows literally wherever the
// dashboard shows them (the top bar's lines, the greeting).
TEST_F(DashboardTest, MarkupInTheAccountsNameAndEmailShowsLiterally)
{
    // Read as rich text, this would show a bold name and try to load an image; shown literally,
    // the whole string is found in the item's text.
    const QString markup = QStringLiteral("<b>Noor</b><img src=\"http://127.0.0.1:9/n.png\">");
    QJsonObject account = Account(false, false, false, markup);
    account["email"] = markup + QStringLiteral("@example.test");
    ASSERT_NE(OnTheDashboard(account), nullptr);
    QQuickItem* top = window->GetRoot()->window() ? window->GetRoot()->window()->contentItem() : window->GetRoot();
    QStringList shown;
    // Walks all items from the window's top, including hidden ones and whatever popups add there,
    // with a list in place of recursion.
    QList<QQuickItem*> items{top};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeLast();
        items << item->childItems();
        // Items whose text holds the markup but which have no textFormat do not draw it themselves
        // and are passed over.
        if (!item->property("text").toString().contains(markup) || !item->property("textFormat").isValid())
            continue;
        shown << item->objectName();
        EXPECT_EQ(item->property("textFormat").toInt(), 0) << item->objectName().toStdString(); // Text.PlainText
    }
    // Makes sure that the loop really met these three, as it would also pass if no item held the
    // name.
    for (const char* name : {"accountNameLine", "accountEmailLine", "greeting"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(name))) << name;
    Save(QStringLiteral("dashboard-markup-in-the-account-name"));
}

TEST_F(DashboardTest, TheTopBarsInitialsAndRowsFollowTheAccount)
{
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    QObject* topBar = Named<QObject>(QStringLiteral("dashboardTopBarController"));
    ASSERT_NE(topBar, nullptr);
    // The first letters of the first two words, in capitals, also beyond ASCII. Words are split at
    // each single space, so the double space in "noor  haddad" leaves an empty second word and
    // just "N".
    const std::pair<const char*, const char*> initials[] = {
        {"", ""}, {"noor", "N"}, {"noor al haddad", "NA"}, {"noor  haddad", "N"}, {"ïnes bo", "ÏB"},
    };
    for (const auto& [name, expected] : initials) {
        // A function written in QML takes and returns QVariant when it is called from C++,
        // whatever it works with inside.
        QVariant result;
        QMetaObject::invokeMethod(topBar, "getInitials", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QString::fromUtf8(name)));
        EXPECT_EQ(result.toString(), QString::fromUtf8(expected)) << name;
    }
    EXPECT_EQ(Named<QObject>(QStringLiteral("accountNameLine"))->property("text").toString(), "Noor Haddad | ID u-17");
    struct Case {
        const char* name;
        QJsonObject account;
        QJsonObject rights;
        bool account_row, admin, guest, sso, mfa;
    };
    // The guest loses the account row but keeps the admin portal, as that goes by the rights and
    // not by the kind of account. The sign-on and MFA pills go by the account's two flags.
    const Case cases[] = {
        {"member", Account(false), {}, true, false, false, false, false},
        {"guest with admin", Account(true), Rights({{"adminportal:view", "*"}}), false, true, true, false, false},
        {"sso and mfa", Account(false, true, true), {}, true, false, false, true, true},
    };
    for (const Case& c : cases) {
        // Passing through the sign-in screen makes a new dashboard, so that the rights and account
        // of this case are the ones fetched. The menu is looked up again for the same reason.
        window->LoadLogin();
        Answer("GET", kApi + "permissions/me", HT::FakeResponse::Data(c.rights));
        ASSERT_NE(OnTheDashboard(c.account), nullptr) << c.name;
        QObject* menu = Named<QObject>(QStringLiteral("dashboardTopBarController"))->property("userMenu").value<QObject*>();
        ASSERT_NE(menu, nullptr);
        QMetaObject::invokeMethod(menu, "open");
        ASSERT_TRUE(WaitFor([&] { return menu->property("opened").toBool(); })) << c.name;
        EXPECT_EQ(Shown("userMenuRow:Account"), c.account_row) << c.name;
        EXPECT_EQ(Shown("userMenuRow:Admin portal"), c.admin) << c.name;
        EXPECT_TRUE(Shown("userMenuRow:About")) << c.name;
        EXPECT_TRUE(Shown("userMenuRow:Sign out")) << c.name;
        // These rows must exist and be hidden: Shown reports a failure for a name it cannot find.
        EXPECT_FALSE(Shown("userMenuRow:Settings")) << c.name;
        EXPECT_FALSE(Shown("userMenuRow:Stream to Rodazuvur")) << c.name;
        QMetaObject::invokeMethod(menu, "close");
        EXPECT_EQ(Shown("guestPill"), c.guest) << c.name;
        EXPECT_EQ(Shown("ssoPill"), c.sso) << c.name;
        EXPECT_EQ(Shown("mfaPill"), c.mfa) << c.name;
    }
}

TEST_F(DashboardTest, TheAccountPopupOpensOnceAtATime)
{
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    view->goToAccount();
    QPointer<QQuickItem> first = view->GetAccountPopup();
    ASSERT_TRUE(first);
    // A second request while the popup is open leaves the first one in place, so what has been
    // typed into it is not lost.
    view->goToAccount();
    EXPECT_EQ(view->GetAccountPopup(), first.data());
    EXPECT_EQ(window->GetRoot()->findChildren<AccountSettingsController*>().size(), 1);
    // The popup goes by its controller's signal, sent here in place of a click. The deletion
    // follows later through the event loop, which is why the guarded pointer is waited for.
    Q_EMIT first->findChild<AccountSettingsController*>()->onClosed();
    EXPECT_TRUE(WaitFor([&] { return !first; }));
    view->goToAccount();
    EXPECT_TRUE(view->GetAccountPopup());
    Q_EMIT view->GetAccountPopup()->findChild<AccountSettingsController*>()->onClosed();
}

// ---- The grid ----

TEST_F(DashboardTest, GridColumnsAndTileBackgroundsFollowTheirTables)
{
    Answer("GET", kApi + "dashboard/me/rooms", HT::FakeResponse::Data(QJsonArray{Room("r-1", "Grade", "2024")}));
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    QObject* rooms = Named<QObject>(QStringLiteral("dashboardRooms"));
    // Pairs on either side of each limit: from 1920 pixels there are four columns, from 1080
    // three, from 480 two, and below that one.
    const std::pair<int, int> columns[] = {{1920, 4}, {1919, 3}, {1080, 3}, {1079, 2}, {480, 2}, {479, 1}};
    for (const auto& [width, expected] : columns) {
        QVariant result;
        QMetaObject::invokeMethod(rooms, "getGridColumns", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, width));
        EXPECT_EQ(result.toInt(), expected) << width;
    }
    QObject* tile = Named<QObject>(QStringLiteral("dashboardRoom:r-1"));
    ASSERT_NE(tile, nullptr);
    // After zeros, an ID ending in 0, 1 or 2 gives gold, green or purple. Short and empty IDs are
    // allowed, the empty one giving gold. A dash matters: "0-01" is purple where "0001" is green.
    const std::pair<const char*, const char*> backgrounds[] = {
        {"x0000", "gold"}, {"0001", "green"}, {"0002", "purple"}, {"000a", "green"}, {"", "gold"}, {"7", "green"},
        {"12", "gold"}, {"0--0", "gold"}, {"000-", "gold"}, {"0-01", "purple"}, {"zzA", "gold"},
    };
    for (const auto& [id, colour] : backgrounds) {
        QVariant result;
        QMetaObject::invokeMethod(tile, "getBackgroundImageFromId", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QString::fromUtf8(id)));
        EXPECT_EQ(result.toUrl().toString(), QStringLiteral("qrc:/images/room-card-bg-%1.png").arg(colour)) << id;
    }
}

TEST_F(DashboardTest, TheRoomMenuOffersWhatTheRightsAllowAndStaysInsideWhileScrolled)
{
    QJsonArray many;
    // The days run from 30 down to 19, so the rooms stand in the order r-0 to r-11 and r-11 is the
    // last tile. All days have two digits, which keeps the order by text the same as the order by
    // date.
    for (int i = 0; i < 12; ++i)
        many.append(Room(QStringLiteral("r-%1").arg(i), QStringLiteral("Room %1").arg(i), QStringLiteral("2024-05-%1").arg(30 - i)));
    Answer("GET", kApi + "dashboard/me/rooms", HT::FakeResponse::Data(many));
    // All rights are for r-0 alone, so r-1 shows the menu of a person without any.
    Answer("GET", kApi + "permissions/me",
           HT::FakeResponse::Data(Rights({{"room:delete", QJsonArray{"r-0"}}, {"room:invite:create", QJsonArray{"r-0"}},
                                          {"room:update", QJsonArray{"r-0"}}, {"room:device:attach", QJsonArray{"r-0"}}})));
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    QObject* rooms = Named<QObject>(QStringLiteral("dashboardRooms"));
    QObject* menu = Named<QObject>(QStringLiteral("roomOptionsDropdown"));
    ASSERT_TRUE(rooms && menu);
    auto open = [&](const QString& id) {
        QQuickItem* tile = Named(QStringLiteral("dashboardRoom:") + id);
        // The signal is sent as the tile would send it, with its room and the item that the menu
        // is to stand beside.
        QQuickItem* button = tile->findChild<QQuickItem*>(QStringLiteral("roomOptionsButton"));
        QQuickItem* area = button->childItems().isEmpty() ? button : button->childItems().last();
        QMetaObject::invokeMethod(tile, "optionsClicked", Q_ARG(QVariant, tile->property("roomInfo")),
                                  Q_ARG(QQuickItem*, area));
        return WaitFor([&] { return menu->property("opened").toBool(); });
    };
    auto shown = [&](const char* row) { return Shown((std::string("roomMenuRow:") + row).c_str()); };
    // It stays open until Escape or a release outside it (Qt's CloseOnEscape | CloseOnReleaseOutside).
    EXPECT_EQ(menu->property("closePolicy").toInt(), 0x10 | 0x04);
    struct Case {
        const char* room;
        bool access, settings, remove, attach, remove_delete;
    };
    // Leaving and deleting exclude each other here: r-0, which may be deleted, offers "Delete
    // room", and r-1 offers to remove the room from the dashboard instead.
    for (const Case& c : {Case{"r-0", true, true, false, true, true}, Case{"r-1", false, false, true, false, false}}) {
        ASSERT_TRUE(open(c.room)) << c.room;
        EXPECT_TRUE(shown("Copy room link")) << c.room;
        EXPECT_TRUE(shown("Recordings")) << c.room;
        EXPECT_TRUE(shown("Stream only")) << c.room;
        EXPECT_EQ(shown("Room access"), c.access) << c.room;
        EXPECT_EQ(shown("Room settings"), c.settings) << c.room;
        EXPECT_EQ(shown("Remove room from dashboard"), c.remove) << c.room;
        EXPECT_EQ(shown("Apple TV sign-in"), c.attach) << c.room;
        EXPECT_EQ(shown("Delete room"), c.remove_delete) << c.room;
        if (std::string(c.room) == "r-0")
            Save(QStringLiteral("dashboard-room-menu"));
        QMetaObject::invokeMethod(menu, "close");
        // The menu stays visible while its closing transition runs, so the next opening waits
        // until it is gone and not merely closing.
        ASSERT_TRUE(WaitFor([&] { return !menu->property("visible").toBool(); }));
    }
    // The last tile, scrolled to the bottom: its menu stays 16 pixels inside the visible area.
    QObject* flickable = Named<QObject>(QStringLiteral("dashboardFlickable"));
    QQuickItem* flick = qobject_cast<QQuickItem*>(flickable);
    // The furthest the view can scroll: the height of the content less the height of what is seen
    // of it.
    const qreal bottom = flickable->property("contentHeight").toReal() - flick->height();
    flickable->setProperty("contentY", bottom);
    // If something scrolled the view back, it would happen in this time, and the check after it
    // would notice.
    WaitFor([] { return false; }, 600);
    ASSERT_NEAR(flickable->property("contentY").toReal(), bottom, 1);
    ASSERT_TRUE(open(QStringLiteral("r-11")));
    auto* menuItem = qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>());
    ASSERT_NE(menuItem, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        // The menu's lower right corner is expressed in the visible area's coordinates. The one
        // pixel added to the limit allows for rounding.
        const QPointF bottomRight = menuItem->mapToItem(flick, QPointF(menuItem->width(), menuItem->height()));
        return bottomRight.y() <= flick->height() - 16 + 1 && bottomRight.x() <= flick->width() - 16 + 1;
    }));
    Save(QStringLiteral("dashboard-room-menu-scrolled"));
    // A wheel turn over the grid closes it.
    QWheelEvent wheel(QPointF(200, 300), window->mapToGlobal(QPointF(200, 300)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the window, so this works wherever the real pointer happens to be.
    QCoreApplication::sendEvent(window.get(), &wheel);
    EXPECT_TRUE(WaitFor([&] { return !menu->property("opened").toBool(); }));
}

// A refetch that changes nothing leaves every tile as it was, its open menu included; one that renames
// a room shows the new name on the same tile, and a new room gets a tile of its own, first.
TEST_F(DashboardTest, ARefetchKeepsEachRoomsTileAndItsMenuAndShowsWhatChanged)
{
    const QJsonObject grade = Room("r-1", "Grade", "2024-05-02"), mix = Room("r-2", "Mix", "2024-05-01");
    Answer("GET", kApi + "dashboard/me/rooms", HT::FakeResponse::Data(QJsonArray{grade, mix}));
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    DashboardState* state = View()->GetDashboardState();
    QObject* rooms = Named<QObject>(QStringLiteral("dashboardRooms"));
    QObject* menu = Named<QObject>(QStringLiteral("roomOptionsDropdown"));
    // Guarded pointers: they become null when a tile is destroyed, so a tile that was replaced by
    // an equal one is noticed.
    const QPointer<QQuickItem> first = Named(QStringLiteral("dashboardRoom:r-1"));
    const QPointer<QQuickItem> second = Named(QStringLiteral("dashboardRoom:r-2"));
    ASSERT_TRUE(rooms && menu && first && second);
    QQuickItem* button = second->findChild<QQuickItem*>(QStringLiteral("roomOptionsButton"));
    QQuickItem* area = button->childItems().last();
    // The menu is opened on the second room, because the first one is renamed later and must not
    // be what keeps the menu open.
    QMetaObject::invokeMethod(second, "optionsClicked", Q_ARG(QVariant, second->property("roomInfo")), Q_ARG(QQuickItem*, area));
    ASSERT_TRUE(WaitFor([&] { return menu->property("opened").toBool(); }));
    QSignalSpy announced(state, &DashboardState::DashboardRoomsChanged);
    // A silent fetch, so the loading view does not take the grid away. One announcement marks the
    // list as arrived, whether or not anything in it changed.
    auto refetch = [&] {
        announced.clear();
        state->FetchDashboardData(false);
        const bool arrived = WaitFor([&] { return announced.size() == 1; });
        // Tiles let go are deleted later: now, so that the pointers above tell.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return arrived;
    };
    auto shows = [](QQuickItem* tile, const QString& text) {
        // Looks for a visible item with exactly this text anywhere inside the tile, so the check
        // does not depend on how the tile is built.
        std::function<bool(QQuickItem*)> find = [&](QQuickItem* item) {
            if (item->property("text").toString() == text && item->isVisible())
                return true;
            for (QQuickItem* child : item->childItems())
                if (find(child))
                    return true;
            return false;
        };
        return find(tile);
    };

    // The row object behind the first tile is remembered to show that an equal answer gives back
    // the same object and not just an equal one.
    QObject* gradeRow = first->property("roomInfo").value<QObject*>();
    ASSERT_NE(gradeRow, nullptr);
    ASSERT_TRUE(refetch());
    EXPECT_TRUE(first && second);
    // The new list holds the same row of an unchanged room: its tile has nothing to redo.
    EXPECT_EQ(state->GetRows().value(0).data(), gradeRow);
    EXPECT_EQ(first->property("roomInfo").value<QObject*>(), gradeRow);
    EXPECT_EQ(Named(QStringLiteral("dashboardRoom:r-1")), first.data());
    EXPECT_EQ(Named(QStringLiteral("dashboardRoom:r-2")), second.data());
    EXPECT_TRUE(menu->property("opened").toBool());
    // The menu stays tied to the very item it was opened beside. If the tile had been rebuilt,
    // this would be another item or none.
    EXPECT_EQ(rooms->property("activeOptionsItem").value<QObject*>(), area);

    // Three things at once: r-1 keeps its join date and gets a new name, r-2 is unchanged, and r-3
    // has the latest date and so goes to the front.
    Answer("GET", kApi + "dashboard/me/rooms",
           HT::FakeResponse::Data(QJsonArray{Room("r-1", "Colour", "2024-05-02"), mix, Room("r-3", "Dailies", "2024-06-01")}));
    ASSERT_TRUE(refetch());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Named(QStringLiteral("dashboardRoom:r-1")), first.data());
    EXPECT_TRUE(WaitFor([&] { return shows(first, QStringLiteral("Colour")); }));
    EXPECT_FALSE(shows(first, QStringLiteral("Grade")));
    EXPECT_EQ(rooms->property("activeOptionsItem").value<QObject*>(), area);
    QQuickItem* third = Named(QStringLiteral("dashboardRoom:r-3"));
    ASSERT_NE(third, nullptr);
    // The grid lays its tiles out in row order: the newest room first.
    EXPECT_TRUE(WaitFor([&] { return third->x() < first->x() && first->x() < second->x(); }));
    // The menu is closed before its room goes, so the last step is about the tiles alone.
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(WaitFor([&] { return !menu->property("visible").toBool(); }));

    Answer("GET", kApi + "dashboard/me/rooms", HT::FakeResponse::Data(QJsonArray{Room("r-1", "Colour", "2024-05-02")}));
    ASSERT_TRUE(refetch());
    EXPECT_TRUE(first);
    EXPECT_TRUE(WaitFor([&] { return !second && !Named(QStringLiteral("dashboardRoom:r-3")); }));
}

// ---- Room actions ----

TEST_F(DashboardTest, DeletingARoomEndsInOneRefetchOrOneToast)
{
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    DashboardRoomsController* actions = View()->GetRoomsController();
    ASSERT_NE(actions, nullptr);
    DashboardState* state = View()->GetDashboardState();
    struct Case {
        const char* name;
        HT::FakeResponse answer;
        int updates;
        const char* toast;
    };
    // The number of updates is used twice: for the controller's signal, and for the room fetches
    // that should follow from it.
    const Case cases[] = {
        {"deleted", HT::FakeResponse::Data(QJsonObject{}), 1, nullptr},
        {"refused", Failure(403), 0, "Error deleting room"},
        {"server down", Failure(500), 0, "Error deleting room"},
    };
    for (const Case& c : cases) {
        Answer("DELETE", kApi + "rooms/r-1", c.answer);
        QSignalSpy updated(actions, &DashboardRoomsController::RoomUpdated);
        const size_t toasts = ToastCount();
        const size_t fetches = Count("GET", kApi + "dashboard/me/rooms");
        actions->deleteRoom(QStringLiteral("r-1"));
        // Either outcome ends the wait, so a wrong one fails on the checks below and not on a
        // timeout.
        ASSERT_TRUE(WaitFor([&] { return updated.size() > 0 || ToastCount() > toasts; })) << c.name;
        WaitFor([&] { return !state->IsLoading() && Count("GET", kApi + "dashboard/me/rooms") >= fetches + c.updates; });
        EXPECT_EQ(updated.size(), c.updates) << c.name;
        EXPECT_EQ(ToastCount() - toasts, c.toast ? 1u : 0u) << c.name;
        if (c.toast) {
            EXPECT_EQ(LastToast(), c.toast) << c.name;
        }
        // Compared exactly: a second refetch after a deletion, or any after a refusal, would be
        // too many.
        EXPECT_EQ(Count("GET", kApi + "dashboard/me/rooms"), fetches + c.updates) << c.name;
    }
}

TEST_F(DashboardTest, RemovingARoomShowsTheDialogThenRefetchesOnceAndTheConfirmationKeepsItsRoom)
{
    Answer("GET", kApi + "dashboard/me/rooms", HT::FakeResponse::Data(QJsonArray{Room("r-1", "Grade", "2024"), Room("r-2", "Edit", "2023")}));
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    // Both removals are answered with success, so taking the wrong room would not fail by itself;
    // the request counts below tell which one was asked for.
    Answer("DELETE", kApi + "rooms/r-1/remove-from-dashboard", HT::FakeResponse::Data(QJsonObject{}));
    Answer("DELETE", kApi + "rooms/r-2/remove-from-dashboard", HT::FakeResponse::Data(QJsonObject{}));
    QObject* menu = Named<QObject>(QStringLiteral("roomOptionsDropdown"));
    QObject* confirmation = Named<QObject>(QStringLiteral("removeRoomModal"));
    ASSERT_TRUE(menu && confirmation);
    QObject* tileOne = Named<QObject>(QStringLiteral("dashboardRoom:r-1"));
    QObject* tileTwo = Named<QObject>(QStringLiteral("dashboardRoom:r-2"));
    // The confirmation opened for r-1, then the menu opened on r-2 before confirming.
    QMetaObject::invokeMethod(menu, "show", Q_ARG(QVariant, tileOne->property("roomInfo")));
    QMetaObject::invokeMethod(Named(QStringLiteral("roomMenuRow:Remove room from dashboard")), "clicked");
    ASSERT_TRUE(WaitFor([&] { return confirmation->property("opened").toBool(); }));
    EXPECT_TRUE(confirmation->property("description").toString().contains("(Grade)"));
    // The menu now belongs to r-2 while the confirmation still names r-1. Confirming has to act on
    // the room it was opened for.
    QMetaObject::invokeMethod(menu, "show", Q_ARG(QVariant, tileTwo->property("roomInfo")));
    DashboardRoomsController* actions = View()->GetRoomsController();
    QSignalSpy updated(actions, &DashboardRoomsController::RoomUpdated);
    const size_t fetches = Count("GET", kApi + "dashboard/me/rooms");
    QMetaObject::invokeMethod(confirmation, "confirm");
    ASSERT_TRUE(WaitFor([&] { return updated.size() == 1; }));
    EXPECT_EQ(Count("DELETE", kApi + "rooms/r-1/remove-from-dashboard"), 1u);
    EXPECT_EQ(Count("DELETE", kApi + "rooms/r-2/remove-from-dashboard"), 0u);
    QObject* success = Named<QObject>(QStringLiteral("removeRoomSuccessModal"));
    ASSERT_NE(success, nullptr);
    EXPECT_TRUE(WaitFor([&] { return success->property("opened").toBool(); }));
    EXPECT_TRUE(WaitFor([&] { return !View()->GetDashboardState()->IsLoading(); }));
    // Leaves time for a second refetch, so that the exact count after it means something.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Count("GET", kApi + "dashboard/me/rooms"), fetches + 1);
    QMetaObject::invokeMethod(success, "close");
    // A failed removal: one toast, no dialog, no refetch.
    Answer("DELETE", kApi + "rooms/r-2/remove-from-dashboard", Failure());
    actions->removeRoomFromDashboard(QStringLiteral("r-2"));
    EXPECT_TRUE(WaitFor([&] { return LastToast() == "Error removing room from dashboard"; }));
    // Still the one from the successful removal: a failed one signals no update, and so leads to
    // no refetch.
    EXPECT_EQ(updated.size(), 1);
}

TEST_F(DashboardTest, RoomLinksCarryTheHostAloneAndOnePopupOfAKindOpens)
{
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    DashboardRoomsController* actions = View()->GetRoomsController();
    // The hash goes into the link as it is, with no escaping of the space or the slash, and an
    // empty one still gives a link.
    const std::pair<const char*, const char*> links[] = {{"abc-123", "https://127.0.0.1/rooms/abc-123"}, {"", "https://127.0.0.1/rooms/"},
                                                         {"a b/c", "https://127.0.0.1/rooms/a b/c"}};
    for (const auto& [hash, link] : links) {
        actions->copyRoomLink(QString::fromUtf8(hash));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(link)) << hash;
        EXPECT_EQ(LastToast(), "Room link copied to your clipboard");
    }
    EXPECT_EQ(actions->getRecordingsURL(QStringLiteral("r-1")), "https://127.0.0.1/recordings/r-1");

    actions->showRoomAccessPopup(QStringLiteral("hash-r-1"), QStringLiteral("r-1"), false);
    QPointer<QObject> access = actions->GetRoomAccessPopup();
    ASSERT_TRUE(access);
    // While a popup is open, a request for another room is ignored and the first stays. A caller
    // that wants the other room has to close this one first, as the fixtures further down do.
    actions->showRoomAccessPopup(QStringLiteral("hash-r-2"), QStringLiteral("r-2"), false);
    EXPECT_EQ(actions->GetRoomAccessPopup(), access.data());
    actions->showCreateRoomPopup();
    QPointer<QObject> settings = actions->GetRoomSettingsPopup();
    ASSERT_TRUE(settings);
    // Creating and editing share one popup, so asking to edit while the create popup is open opens
    // nothing.
    actions->showRoomSettingsPopup(QStringLiteral("r-1"), QStringLiteral("Grade"), false);
    EXPECT_EQ(actions->GetRoomSettingsPopup(), settings.data());
    EXPECT_EQ(window->GetRoot()->findChildren<RoomSettingsController*>().size(), 1);
    Q_EMIT access->findChild<RoomAccessSettingsController*>()->RoomAccessPopupDeleted();
    Q_EMIT settings->findChild<RoomSettingsController*>()->RoomSettingsPopupDeleted();
    EXPECT_TRUE(WaitFor([&] { return !access && !settings; }));
    // The controller forgets a closed popup, which is what allows the next request to open one.
    EXPECT_EQ(actions->GetRoomAccessPopup(), nullptr);
    actions->showRoomSettingsPopup(QStringLiteral("r-1"), QStringLiteral("Grade"), false);
    EXPECT_TRUE(actions->GetRoomSettingsPopup());
    Q_EMIT actions->GetRoomSettingsPopup()->findChild<RoomSettingsController*>()->RoomSettingsPopupDeleted();
}

TEST_F(DashboardTest, TheSetTopModalIsOneAtATimeAndClosesOnTheApprovalReportedFromAnyThread)
{
    ASSERT_NE(OnTheDashboard(Account(false)), nullptr);
    DashboardRoomsController* actions = View()->GetRoomsController();
    actions->showAppleTVPopup(QStringLiteral("r-1"));
    QPointer<AppleTVAttachModalController> first = actions->GetAppleTVModal();
    ASSERT_TRUE(first);
    // Unlike the room popups, a second request here replaces the modal that is open. The code sent
    // below goes to r-2, the later room.
    actions->showAppleTVPopup(QStringLiteral("r-2"));
    EXPECT_TRUE(WaitFor([&] { return !first; }));
    ASSERT_TRUE(actions->GetAppleTVModal());
    // The code goes to the room it was opened for; accepted, the modal closes and waits for the room's admin.
    Answer("POST", QStringLiteral("/moderation/rooms/r-2/device/attach"), HT::FakeResponse::Data(QJsonObject{}));
    actions->GetAppleTVModal()->SetDeviceCode(QStringLiteral("K7Q2"));
    actions->GetAppleTVModal()->attachDevice();
    // The modal closes when the code is accepted, before anyone has approved it; the approval
    // arrives separately.
    ASSERT_TRUE(WaitFor([&] { return !actions->GetAppleTVModal(); }));
    EXPECT_EQ(LastToast(), "Waiting for approval from room admin");
    EXPECT_EQ(Toasts().back().heading, "Code accepted");
    EXPECT_EQ(QJsonDocument::fromJson(fake->RequestsTo(QStringLiteral("/moderation/rooms/r-2/device/attach")).back().body).object(),
              (QJsonObject{{"code", "K7Q2"}, {"reusable", false}}));
    // The outcome comes from the moderation channel's thread; any outcome closes an open modal.
    struct Case {
        const char* name;
        bool approved;
        Toast::Type type;
        const char* heading;
        const char* message;
    };
    const Case cases[] = {
        {"approved", true, Toast::Type::Success, "", "Your Apple TV is connected"},
        {"denied", false, Toast::Type::Error, "Request denied", "Please check with your room admin"},
    };
    for (const Case& c : cases) {
        actions->showAppleTVPopup(QStringLiteral("r-1"));
        ASSERT_TRUE(actions->GetAppleTVModal()) << c.name;
        const size_t toasts = ToastCount();
        // Emitting from another thread and joining it leaves the signal already sent when the wait
        // starts. The toast and the closing of the modal follow in this thread's event loop.
        std::thread([approved = c.approved] {
            Q_EMIT Backend::AppleTVServiceClient::Instance()->OnDeviceLoginApproved("Living room", approved);
        }).join();
        ASSERT_TRUE(WaitFor([&] { return ToastCount() == toasts + 1; })) << c.name;
        // A denial closes the modal just as an approval does; only the toast differs.
        EXPECT_FALSE(actions->GetAppleTVModal()) << c.name;
        EXPECT_EQ(Toasts().back().type, c.type) << c.name;
        EXPECT_EQ(Toasts().back().heading, c.heading) << c.name;
        EXPECT_EQ(LastToast(), c.message) << c.name;
    }
}

// ---- Account settings ----

TEST_F(DashboardTest, AccountActionsAreOfferedByTheKindOfAccount)
{
    struct Case {
        const char* name;
        QJsonObject account;
        bool reset, activate, deactivate;
    };
    // Single sign-on takes away the password reset, and activating or deactivating MFA is offered
    // according to the account's flag. The guest has all three flags set and still gets the reset
    // alone, so being a guest outweighs the other two.
    const Case cases[] = {
        {"member without mfa", Account(false, false, false), true, true, false},
        {"member with mfa", Account(false, true, false), true, false, true},
        {"single sign-on with mfa", Account(false, true, true), false, false, true},
        {"guest", Account(true, true, true), true, false, false},
    };
    for (const Case& c : cases) {
        DashboardViewController* view = OnTheDashboard(c.account);
        ASSERT_NE(view, nullptr) << c.name;
        view->goToAccount();
        auto* controller = view->GetAccountPopup()->findChild<AccountSettingsController*>();
        ASSERT_NE(controller, nullptr) << c.name;
        EXPECT_EQ(controller->GetResetPasswordAvailable(), c.reset) << c.name;
        EXPECT_EQ(controller->GetActivateMfaAvailable(), c.activate) << c.name;
        EXPECT_EQ(controller->GetDeactivateMfaAvailable(), c.deactivate) << c.name;
        EXPECT_EQ(Shown("resetPasswordButton"), c.reset) << c.name;
        EXPECT_EQ(Shown("activateMfaButton"), c.activate) << c.name;
        EXPECT_TRUE(Shown("deleteAccountButton")) << c.name;
        // The popup is closed and the screen left in each case, because the controller takes its
        // offers from the account it was opened with.
        Q_EMIT controller->onClosed();
        window->LoadLogin();
    }
    // No cached account when the popup opens: an empty name, nothing to save, only "Delete account".
    DashboardViewController* view = OnTheDashboard(Account(false, true));
    ASSERT_NE(view, nullptr);
    // The account is removed only now, as the dashboard could not have been reached without one.
    Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt);
    view->goToAccount();
    auto* controller = view->GetAccountPopup() ? view->GetAccountPopup()->findChild<AccountSettingsController*>() : nullptr;
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->GetResetPasswordAvailable());
    EXPECT_FALSE(controller->GetActivateMfaAvailable());
    EXPECT_FALSE(controller->GetDeactivateMfaAvailable());
    EXPECT_TRUE(controller->GetDisplayName().isEmpty());
    EXPECT_FALSE(controller->GetSaveEnabled());
    EXPECT_FALSE(Shown("resetPasswordButton"));
    EXPECT_FALSE(Shown("activateMfaButton"));
    EXPECT_FALSE(Shown("deactivateMfaButton"));
    EXPECT_TRUE(Shown("deleteAccountButton"));
    Q_EMIT controller->onClosed();
}

TEST_F(DashboardTest, SaveIsOfferedForAChangedNonEmptyNameAndRenameFailuresAreTold)
{
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    view->goToAccount();
    auto* controller = view->GetAccountPopup()->findChild<AccountSettingsController*>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetDisplayName(), "Noor Haddad");
    // The name is compared with the saved one and is not trimmed: three blanks count as a changed,
    // non-empty name.
    const std::pair<const char*, bool> names[] = {{"Noor Haddad", false}, {"", false}, {"   ", true}, {"Noor H.", true}};
    for (const auto& [name, enabled] : names) {
        controller->SetDisplayName(QString::fromUtf8(name));
        EXPECT_EQ(controller->GetSaveEnabled(), enabled) << name;
    }
    struct Case {
        const char* name;
        HT::FakeResponse answer;
        const char* toast;
    };
    // The toast is chosen by the error's content. "CheckViolationError" in the message means a
    // name that is too long, "07141" a wrong token; another 500 gives its status, and a 403 gives
    // the service's own message.
    const Case cases[] = {
        {"too long", HT::FakeResponse::Errors(QJsonObject{{"code", "x"}, {"message", "CheckViolationError: name"}}, 500),
         "Please use a shorter name (80 characters max)"},
        {"other server error", Failure(500), "Request failed with status code 500"},
        {"two-factor token", HT::FakeResponse::Errors(QJsonObject{{"code", "x"}, {"message", "Error 07141: token expired"}}, 400),
         "Invalid MFA token."},
        {"refused", Failure(403), "It failed"},
        {"renamed", HT::FakeResponse::Data(Account(false, false, false, QStringLiteral("Noor H."))), "Display name updated successfully"},
    };
    for (const Case& c : cases) {
        Answer("PATCH", QStringLiteral("/auth/accounts/me"), c.answer);
        // The name is set again in each round, but after a failure it is still the typed one, as
        // the last check of the loop shows.
        controller->SetDisplayName(QStringLiteral("Noor H."));
        controller->saveDisplayName();
        // Saving is off as soon as the request is under way, so a second press cannot send it
        // twice. Both checks are made before the event loop runs.
        EXPECT_FALSE(controller->GetSaveEnabled()) << c.name;
        EXPECT_TRUE(controller->GetSettingsState()->IsLoading()) << c.name;
        ASSERT_TRUE(WaitFor([&] { return !controller->GetSettingsState()->IsLoading(); })) << c.name;
        EXPECT_EQ(LastToast(), c.toast) << c.name;
        EXPECT_EQ(controller->GetDisplayName(), "Noor H.") << c.name;
    }
    // Renamed: the saved name is the service's, so SAVE is off again.
    EXPECT_FALSE(controller->GetSaveEnabled());
    // Each action is a method of the controller together with the path it posts to and the toast
    // of its success, so the three can share one loop.
    struct Action {
        void (AccountSettingsController::*call)();
        const char* path;
        const char* toast;
    };
    const Action actions[] = {
        {&AccountSettingsController::resetPassword, "/auth/accounts/request-password-reset",
         "Please check your email for instructions on how to reset your password"},
        {&AccountSettingsController::activateMfa, "/auth/mfa/request-activation", "Please check your email for instructions on how to activate 2FA"},
        {&AccountSettingsController::deactivateMfa, "/auth/mfa/request-deactivation",
         "Please check your email for instructions on how to deactivate 2FA"},
    };
    for (const Action& a : actions) {
        Answer("POST", QString::fromUtf8(a.path), HT::FakeResponse::Data(QJsonObject{}));
        (controller->*a.call)();
        ASSERT_TRUE(WaitFor([&] { return LastToast() == a.toast; })) << a.path;
        EXPECT_EQ(Toasts().back().type, Toast::Type::Success);
        EXPECT_EQ(Toasts().back().heading, "Info");
        // The same action again, now refused. The success toast of a moment ago cannot be mistaken
        // for this one, as the text waited for is the service's message.
        Answer("POST", QString::fromUtf8(a.path), Failure(400));
        (controller->*a.call)();
        ASSERT_TRUE(WaitFor([&] { return LastToast() == "It failed"; })) << a.path;
        EXPECT_EQ(Toasts().back().type, Toast::Type::Error);
    }
    Q_EMIT controller->onClosed();
}

TEST_F(DashboardTest, ADeletedAccountClosesItsPopupAndGoesToSignIn)
{
    DashboardViewController* view = OnTheDashboard(Account(false));
    ASSERT_NE(view, nullptr);
    view->goToAccount();
    QPointer<QQuickItem> popup = view->GetAccountPopup();
    auto* controller = popup->findChild<AccountSettingsController*>();
    // The failure comes first because success ends the popup and the screen. After it, both must
    // still be there for another try.
    Answer("DELETE", QStringLiteral("/auth/accounts/me"), Failure(500));
    controller->deleteAccount();
    ASSERT_TRUE(WaitFor([&] { return !controller->GetSettingsState()->IsLoading(); }));
    EXPECT_TRUE(popup);
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Dashboard);
    Answer("DELETE", QStringLiteral("/auth/accounts/me"), HT::FakeResponse::Data(QJsonObject{}));
    controller->deleteAccount();
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Login; }));
    // The popup must go along with its screen and not stay over the sign-in screen.
    EXPECT_TRUE(WaitFor([&] { return !popup; }));
    EXPECT_FALSE(Backend::AccountService::Instance()->GetAccountInfo());
}

// ---- Room invites ----

class RoomInvites : public DashboardTest {
protected:
    RoomAccessSettingsController* Open(const QJsonObject& features, bool isPublic, const QString& code = "code-1",
                                       int expiration = 600)
    {
        // The answers are set before the popup opens, because it asks for all three on its own
        // while opening.
        Answer("GET", kApi + "rooms/r-1/features", HT::FakeResponse::Data(features));
        Answer("GET", kApi + "rooms/r-1/invites/special/generate", HT::FakeResponse::Data(code));
        Answer("GET", kApi + "rooms/r-1/invites/special/expiration", HT::FakeResponse::Data(expiration));
        if (!View() && !OnTheDashboard(Account(false)))
            return nullptr;
        DashboardRoomsController* actions = View()->GetRoomsController();
        // An open popup would make the next request be ignored, so it is closed and awaited first.
        // This lets a test call Open in a loop.
        if (QObject* open = actions->GetRoomAccessPopup()) {
            Q_EMIT open->findChild<RoomAccessSettingsController*>()->RoomAccessPopupDeleted();
            WaitFor([&] { return !actions->GetRoomAccessPopup(); });
        }
        // Opened through the dashboard's own controller, as the room menu does it, so the links
        // get their host in the usual way.
        actions->showRoomAccessPopup(QStringLiteral("hash-r-1"), QStringLiteral("r-1"), isPublic);
        QObject* popup = actions->GetRoomAccessPopup();
        auto* controller = popup ? popup->findChild<RoomAccessSettingsController*>() : nullptr;
        if (controller)
            WaitFor([&] { return Count("GET", kApi + "rooms/r-1/invites/special/expiration") > 0
                                 && fake->StalledCount() == 0 && controller->GetSpecialInviteExpiration() == expiration / 60; });
        // A last stretch of the event loop for answers that do not show in the expiry, such as the
        // invite list.
        WaitFor([] { return false; }, 200);
        return controller;
    }
};

TEST_F(RoomInvites, TheSingleUseLinkFollowsTheRoomsPrivacyAndFeatures)
{
    struct Case {
        const char* name;
        QJsonObject features;
        bool isPublic;
        const char* text; // "link": the single-use link
        bool available;
        bool viewOnly;
    };
    // Only the last case gets a link. A public room has none, a room that requires MFA says so
    // whether it is public or private, and MFA is named before the forensic watermark when both
    // are on.
    const Case cases[] = {
        {"public", Features({}), true, "", false, false},
        {"public with mfa", Features({"ALLOW_REQUIRED_ROOM_MFA"}), true, "Room requires MFA", false, false},
        {"private with mfa", Features({"ALLOW_REQUIRED_ROOM_MFA", "ALLOW_FORENSIC_WATERMARKING"}), false, "Room requires MFA", false, false},
        {"private with forensic watermark", Features({"ALLOW_FORENSIC_WATERMARKING"}), false, "Forensic watermark", false, false},
        {"private", Features({"ALLOW_ROOM_VIEW_ONLY"}), false, "link", true, true},
    };
    for (const Case& c : cases) {
        RoomAccessSettingsController* controller = Open(c.features, c.isPublic);
        ASSERT_NE(controller, nullptr) << c.name;
        // The view-only flag and the link come from different requests, so both are awaited
        // together. In the last case the link is made of the host, the code and the room's ID, not
        // its hash.
        ASSERT_TRUE(WaitFor([&] { return controller->IsRoomViewOnly() == c.viewOnly && controller->GetSpecialInviteLink() == (std::string(c.text) == "link" ? QStringLiteral("https://127.0.0.1/accept_special_invite/code-1?roomId=r-1") : QString::fromUtf8(c.text)); })) << c.name << ": " << controller->GetSpecialInviteLink().toStdString();
        EXPECT_EQ(controller->IsRoomSpecialInviteAvailable(), c.available) << c.name;
        EXPECT_EQ(controller->GetRoomLink(), "https://127.0.0.1/rooms/hash-r-1") << c.name;
        EXPECT_EQ(Shown("singleUseColumn"), c.available) << c.name;
    }
    // Failing features still let the code through, with the flags left as they were.
    Answer("GET", kApi + "rooms/r-1/features", Failure());
    RoomAccessSettingsController* controller = Open(Features({}), false);
    Answer("GET", kApi + "rooms/r-1/features", Failure());
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(WaitFor([&] { return controller->IsRoomSpecialInviteAvailable(); }));
}

TEST_F(RoomInvites, TheExpiryIsInWholeMinutesTowardsZero)
{
    // Whole minutes, cut towards zero: 59 seconds give 0, 3599 give 59 and -119 give -1. The label
    // names a time only when it is above zero.
    const std::pair<int, const char*> cases[] = {{59, "Room link (single-use)"}, {60, "Room link (single-use, expires in 1m)"},
                                                 {-119, "Room link (single-use)"}, {3599, "Room link (single-use, expires in 59m)"}};
    for (const auto& [seconds, label] : cases) {
        RoomAccessSettingsController* controller = Open(Features({}), false, "code-1", seconds);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetSpecialInviteExpiration(), seconds / 60) << seconds;
        QObject* shown = View()->GetRoomsController()->GetRoomAccessPopup()->findChild<QObject*>(QStringLiteral("singleUseLabel"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->property("text").toString().toStdString(), label) << seconds;
    }
}

TEST_F(RoomInvites, TheInviteListComesInBlocksAndGroupsCannotBeWithdrawn)
{
    // The viewers come first in this answer, so the order expected below is made by the controller
    // and not taken over from the service.
    Answer("GET", kApi + "rooms/r-1/invites",
           HT::FakeResponse::Data(QJsonObject{
               {"viewers", QJsonObject{{"users", QJsonArray{QJsonObject{{"email", "v1@example.test"}}}},
                                       {"accountGroups", QJsonArray{QJsonObject{{"id", "g-2"}, {"name", "Viewers group"}}}}}},
               {"contributors", QJsonObject{{"users", QJsonArray{QJsonObject{{"email", "c1@example.test"}}, QJsonObject{{"email", "c2@example.test"}}}},
                                            {"accountGroups", QJsonArray{QJsonObject{{"id", "g-1"}, {"name", "Colourists"}}}}}}}));
    RoomAccessSettingsController* controller = Open(Features({}), false);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(WaitFor([&] { return controller->GetInviteList().size() == 5; }));
    QStringList rows;
    for (const QVariant& entry : controller->GetInviteList()) {
        const QVariantMap map = entry.toMap();
        // Groups have no e-mail and are shown by name. The role is 0 for contributors and 1 for
        // viewers.
        rows << (map.contains("email") ? map["email"].toString() : map["name"].toString()) + ":" + map["role"].toString();
    }
    // Contributors stand before viewers, and within each role the single persons stand before the
    // groups.
    EXPECT_EQ(rows, (QStringList{"c1@example.test:0", "c2@example.test:0", "Colourists:0", "v1@example.test:1", "Viewers group:1"}));
}

TEST_F(RoomInvites, AddressesBecomeChipsAndStayUntilTheInviteWentThrough)
{
    RoomAccessSettingsController* controller = Open(Features({}), false);
    ASSERT_NE(controller, nullptr);
    auto pending = [&] { return controller->property("pendingInvites").toStringList(); };
    auto parse = [&](const char* text) {
        // The chips are cleared before each text, so a case sees only its own. The field needs no
        // clearing, since addInvites leaves in it just what it could not use.
        controller->setProperty("pendingInvites", QStringList());
        QMetaObject::invokeMethod(controller, "addInvites", Q_ARG(QVariant, QString::fromUtf8(text)));
    };
    QObject* field = controller->property("invitesInput").value<QObject*>();
    ASSERT_NE(field, nullptr);
    struct Case {
        const char* text;
        QStringList chips;
        const char* left;
        bool error;
    };
    const Case cases[] = {
        {"a@example.test", {"a@example.test"}, "", false},
        {"a@example.test, b.c+d@mail.example.test  e@x.io", {"a@example.test", "b.c+d@mail.example.test", "e@x.io"}, "", false},
        {",,a@example.test,,", {"a@example.test"}, "", false},
        {"noor@example", {}, "noor@example", true},
        {"noor@-example.test ok@example.test bad@example-.test", {"ok@example.test"}, "noor@-example.test, bad@example-.test", true},
        {"a@example.test a@example.test", {"a@example.test", "a@example.test"}, "", false},
        {"no space@example.test", {"space@example.test"}, "no", true},
    };
    for (const Case& c : cases) {
        parse(c.text);
        EXPECT_EQ(pending().join(' ').toStdString(), c.chips.join(' ').toStdString()) << c.text;
        EXPECT_EQ(field->property("text").toString().toStdString(), c.left) << c.text;
        EXPECT_EQ(controller->property("showError").toBool(), c.error) << c.text;
    }
    // A failed invite keeps the chips and says so; a successful one drops them and refreshes the list.
    Answer("POST", kApi + "rooms/r-1/invites", Failure(400));
    parse("x@example.test y@example.test");
    // Text that is no address stands in the field when saving. It is cleared away and not sent:
    // the request holds the two chips alone.
    field->setProperty("text", "not-an-address");
    QMetaObject::invokeMethod(controller, "save");
    ASSERT_TRUE(WaitFor([&] { return LastToast() == "Failed to invite to the room"; }));
    EXPECT_EQ(pending(), (QStringList{"x@example.test", "y@example.test"}));
    EXPECT_EQ(field->property("text").toString().toStdString(), "");
    const auto sent = fake->RequestsTo(kApi + "rooms/r-1/invites");
    // Without this check the use of the last request below would read from an empty list.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(QJsonDocument::fromJson(sent.back().body).object(),
              (QJsonObject{{"emails", QJsonArray{"x@example.test", "y@example.test"}}, {"role", "room_basic_access"}}));
    Answer("POST", kApi + "rooms/r-1/invites", HT::FakeResponse::Data(QJsonObject{}));
    const size_t lists = Count("GET", kApi + "rooms/r-1/invites");
    // The chips kept after the failure are sent as they are, without typing them again. They go
    // only now that the service has accepted them.
    QMetaObject::invokeMethod(controller, "save");
    ASSERT_TRUE(WaitFor([&] { return pending().isEmpty(); }));
    EXPECT_TRUE(WaitFor([&] { return Count("GET", kApi + "rooms/r-1/invites") == lists + 1; }));
    // Withdrawing: a failure is told, a success refreshes.
    Answer("DELETE", kApi + "rooms/r-1/invites", Failure(404));
    // The 1 is the viewer's role from the invite list and reaches the service as "room_viewer".
    controller->removeRoomInvite(QStringLiteral("c1@example.test"), 1);
    EXPECT_TRUE(WaitFor([&] { return LastToast() == "Failed to remove the room invite"; }));
    EXPECT_EQ(QJsonDocument::fromJson(fake->RequestsTo(kApi + "rooms/r-1/invites").back().body).object(),
              (QJsonObject{{"email", "c1@example.test"}, {"role", "room_viewer"}}));
}

TEST_F(RoomInvites, TheSingleUseLinkIsCopiedOnlyOnceItsActivationWentThrough)
{
    RoomAccessSettingsController* controller = Open(Features({}), false, "code-1");
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(WaitFor([&] { return controller->IsRoomSpecialInviteAvailable(); }));
    Answer("POST", kApi + "rooms/r-1/invites/special/activate", Failure(500));
    controller->activateRoomInvite();
    ASSERT_TRUE(WaitFor([&] { return LastToast() == "Failed to generate a single-use room link"; }));
    EXPECT_EQ(Toasts().back().type, Toast::Type::Error);
    // Still the text from SetUp: the failed activation has copied nothing.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    // Held: nothing is copied before the service answers.
    Answer("POST", kApi + "rooms/r-1/invites/special/activate",
           [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> { return std::nullopt; });
    // Set before the activation, so the code asked for afterwards is already a new one when the
    // held request is let through.
    Answer("GET", kApi + "rooms/r-1/invites/special/generate", HT::FakeResponse::Data("code-2"));
    controller->activateRoomInvite();
    ASSERT_TRUE(WaitFor([&] { return fake->StalledCount() == 1; }));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");
    fake->AnswerStalled(HT::FakeResponse::Data(QJsonObject{}));
    ASSERT_TRUE(WaitFor([&] { return LastToast() == "Single-use room link copied to your clipboard"; }));
    // What is copied is "code-1", the code that was activated, although "code-2" is already
    // waiting for the next use.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://127.0.0.1/accept_special_invite/code-1?roomId=r-1");
    EXPECT_EQ(QJsonDocument::fromJson(fake->RequestsTo(kApi + "rooms/r-1/invites/special/activate").back().body).object(),
              (QJsonObject{{"specialInviteCode", "code-1"}}));
    // A fresh code replaces the copied one.
    EXPECT_TRUE(WaitFor([&] { return controller->GetSpecialInviteLink().contains("code-2"); }));
}

// ---- Room settings ----

class RoomSettings : public DashboardTest {
protected:
    RoomSettingsController* OpenCreate(const QJsonArray& credits)
    {
        // The credits decide which organisation's features are asked for, so they have to be in
        // place before the dashboard makes its fetch. If the dashboard is already open, this
        // answer counts from its next fetch on.
        Answer("GET", kApi + "accounts/me/credits", HT::FakeResponse::Data(credits));
        if (!View() && !OnTheDashboard(Account(false)))
            return nullptr;
        DashboardRoomsController* actions = View()->GetRoomsController();
        // A popup that is still open would be kept in place of the new one, so it is closed before
        // each opening.
        CloseOpen(actions);
        actions->showCreateRoomPopup();
        QObject* popup = actions->GetRoomSettingsPopup();
        return popup ? popup->findChild<RoomSettingsController*>() : nullptr;
    }
    RoomSettingsController* OpenEdit(const QJsonObject& features, bool isPublic)
    {
        // In edit mode the features are the room's own, so no credits or organisation are needed.
        Answer("GET", kApi + "rooms/r-1/features", HT::FakeResponse::Data(features));
        if (!View() && !OnTheDashboard(Account(false)))
            return nullptr;
        DashboardRoomsController* actions = View()->GetRoomsController();
        CloseOpen(actions);
        actions->showRoomSettingsPopup(QStringLiteral("r-1"), QStringLiteral("Grade"), isPublic);
        QObject* popup = actions->GetRoomSettingsPopup();
        return popup ? popup->findChild<RoomSettingsController*>() : nullptr;
    }
    static void CloseOpen(DashboardRoomsController* actions)
    {
        if (QObject* open = actions->GetRoomSettingsPopup()) {
            Q_EMIT open->findChild<RoomSettingsController*>()->RoomSettingsPopupDeleted();
            WaitFor([&] { return !actions->GetRoomSettingsPopup(); });
        }
    }
    static QStringList Names(const QList<ListItem*>& items)
    {
        // Written as name and value, such as "Open=1", so that one comparison covers the choices,
        // their values and their order.
        QStringList names;
        for (ListItem* item : items)
            names << item->name + "=" + QString::number(item->value);
        return names;
    }
};

TEST_F(RoomSettings, TheAccessChoicesFollowTheModeAndTheFeatures)
{
    struct Case {
        const char* name;
        bool edit;
        QJsonObject features;
        QStringList choices;
    };
    // Creating and editing differ. When creating, no features at all leave just the private
    // choice, while an unrelated feature is enough to offer "Open". When editing, "Open" needs the
    // public-rooms feature. MFA or forensic watermarking takes it away, and in edit mode MFA also
    // renames the private choice.
    const Case cases[] = {
        {"create, no features", false, Features({}), {"Private=0"}},
        {"create, mfa", false, Features({"ALLOW_REQUIRED_ROOM_MFA", "ALLOW_PUBLIC_ROOMS"}), {"Private=0"}},
        {"create, some feature", false, Features({"ALLOW_ROOM_VIEW_ONLY"}), {"Open=1", "Private=0"}},
        {"edit, public rooms", true, Features({"ALLOW_PUBLIC_ROOMS"}), {"Open=1", "Private=0"}},
        {"edit, public rooms and forensic", true, Features({"ALLOW_PUBLIC_ROOMS", "ALLOW_FORENSIC_WATERMARKING"}), {"Private=0"}},
        {"edit, public rooms and mfa", true, Features({"ALLOW_PUBLIC_ROOMS", "ALLOW_REQUIRED_ROOM_MFA"}), {"Private MFA room=0"}},
        {"edit, no public rooms", true, Features({"ALLOW_ROOM_VIEW_ONLY"}), {"Private=0"}},
    };
    for (const Case& c : cases) {
        RoomSettingsController* controller = nullptr;
        if (c.edit) {
            controller = OpenEdit(c.features, false);
        } else {
            // A new room has no features yet, so they come from the organisation of the credit
            // that pays for it.
            Answer("GET", kApi + "organizations/org-1/features", HT::FakeResponse::Data(c.features));
            controller = OpenCreate(QJsonArray{Credit("c-1", "org-1", "Halvoren")});
        }
        ASSERT_NE(controller, nullptr) << c.name;
        // The list is filled only when the features have arrived; before that it is empty.
        ASSERT_TRUE(WaitFor([&] { return !controller->GetPrivacyList().isEmpty(); })) << c.name;
        EXPECT_EQ(Names(controller->GetPrivacyList()), c.choices) << c.name;
        EXPECT_EQ(Named<QObject>(QStringLiteral("roomSettingsTitle"))->property("text").toString(), c.edit ? "Room setup" : "Create room");
    }
}

TEST_F(RoomSettings, OnlyTheSelectedOrganisationsFeaturesApplyAndACreditWithoutOrganisationAsksForNone)
{
    // The first organisation answers late, after the second was chosen.
    Answer("GET", kApi + "organizations/org-1/features",
           [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> { return std::nullopt; });
    Answer("GET", kApi + "organizations/org-2/features", HT::FakeResponse::Data(Features({"ALLOW_REQUIRED_ROOM_MFA"})));
    RoomSettingsController* controller =
        OpenCreate(QJsonArray{Credit("c-1", "org-1", "Halvoren"), Credit("c-2", "org-2", "Other"), Credit("c-3", "", "Nobody")});
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(WaitFor([&] { return controller->GetOrganizationList().size() == 3; }));
    // The first credit is chosen without any action, and that is what sends the request held back
    // here.
    EXPECT_EQ(controller->GetCreditSelected(), "c-1");
    ASSERT_TRUE(WaitFor([&] { return fake->StalledCount() == 1; }));
    // The change happens while the first organisation's answer is still outstanding, which is the
    // situation this test is about.
    controller->SetCreditSelected(QStringLiteral("c-2"));
    ASSERT_TRUE(WaitFor([&] { return Names(controller->GetPrivacyList()) == QStringList{"Private=0"}; }));
    // If this late answer were taken, "Open=1" would appear beside the private choice.
    fake->AnswerStalled(HT::FakeResponse::Data(Features({"ALLOW_PUBLIC_ROOMS"})));
    WaitFor([] { return false; }, 400);
    EXPECT_EQ(Names(controller->GetPrivacyList()), QStringList{"Private=0"});
    // The same credit again: nothing asked, nothing signalled.
    QSignalSpy selected(controller, &RoomSettingsController::CreditSelectedChanged);
    // All requests are counted, whatever their path, so a repeated question to any address would
    // show.
    const size_t asked = fake->Requests().size();
    controller->SetCreditSelected(QStringLiteral("c-2"));
    EXPECT_EQ(selected.size(), 0);
    EXPECT_EQ(fake->Requests().size(), asked);
    // A credit without organisation, and one the list does not hold, ask about an empty one.
    Answer("GET", kApi + "organizations//features", Failure(404));
    controller->SetCreditSelected(QStringLiteral("c-3"));
    controller->SetCreditSelected(QStringLiteral("c-unknown"));
    // Both choices have an empty organisation, so their requests go to the same path, with nothing
    // between the slashes. Two requests show that each change asks anew.
    EXPECT_TRUE(WaitFor([&] { return Count("GET", kApi + "organizations//features") == 2; }));
    EXPECT_EQ(selected.size(), 2);
    // The refused requests leave the choices on the private one.
    EXPECT_EQ(Names(controller->GetPrivacyList()), QStringList{"Private=0"});
}

TEST_F(RoomSettings, CreatingAndSavingTellTheirOutcomeInOrderAndAnEmptyNameSendsNothing)
{
    Answer("GET", kApi + "organizations/org-1/features", HT::FakeResponse::Data(Features({"ALLOW_PUBLIC_ROOMS"})));
    RoomSettingsController* controller = OpenCreate(QJsonArray{Credit("c-1", "org-1", "Halvoren")});
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(WaitFor([&] { return controller->GetCreditSelected() == "c-1"; }));
    // Both signals write into one list, because the order between them matters and separate spies
    // could not show it.
    std::vector<std::string> order;
    QObject::connect(controller, &RoomSettingsController::RoomCreated, [&](const std::string& hash) { order.push_back("created " + hash); });
    QObject::connect(controller, &RoomSettingsController::RoomSettingsPopupDeleted, [&] { order.push_back("close"); });
    // An empty name: told, closed, nothing sent.
    const size_t before = Count("POST", kApi + "rooms/");
    // The checks follow without waiting: the toast and the closing signal come within the call
    // itself.
    controller->createRoom(QString(), false);
    EXPECT_EQ(LastToast(), "Room name cannot be empty");
    EXPECT_EQ(order, std::vector<std::string>{"close"});
    EXPECT_EQ(Count("POST", kApi + "rooms/"), before);
    // The popup went; blanks are a name.
    ASSERT_TRUE(WaitFor([&] { return !View()->GetRoomsController()->GetRoomSettingsPopup(); }));
    // The first controller went with its popup, so the new one has to be connected again and the
    // recorded steps cleared.
    controller = OpenCreate(QJsonArray{Credit("c-1", "org-1", "Halvoren")});
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(WaitFor([&] { return controller->GetCreditSelected() == "c-1"; }));
    order.clear();
    QObject::connect(controller, &RoomSettingsController::RoomCreated, [&](const std::string& hash) { order.push_back("created " + hash); });
    QObject::connect(controller, &RoomSettingsController::RoomSettingsPopupDeleted, [&] { order.push_back("close"); });
    Answer("POST", kApi + "rooms/", HT::FakeResponse::Data(Room("r-9", "   ", "")));
    controller->createRoom(QStringLiteral("   "), true);
    EXPECT_TRUE(controller->GetSettingsState()->IsLoading());
    ASSERT_TRUE(WaitFor([&] { return order.size() == 2; }));
    // The new room is announced before the popup is told to go. The hash is the one from the
    // service's answer, not something made from the name.
    EXPECT_EQ(order, (std::vector<std::string>{"created hash-r-9", "close"}));
    EXPECT_EQ(QJsonDocument::fromJson(fake->RequestsTo(kApi + "rooms/").back().body).object(),
              (QJsonObject{{"creditAssignmentId", "c-1"}, {"roomName", "   "}, {"public", true}}));
    // The new room's lobby replaces the dashboard.
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Lobby; }));
    // Creating a room has left the dashboard, and the edit cases need its view and controller
    // back.
    window->LoadDashboard();
    ASSERT_TRUE(WaitFor([&] { return View() && View()->GetViewState() == DashboardViewState::Dashboard; }));

    struct Case {
        const char* name;
        HT::FakeResponse answer;
        std::vector<std::string> order;
        const char* toast;
    };
    // A refused edit closes the popup just as a saved one does. What is missing is the update, and
    // with it the refetch of the rooms.
    const Case cases[] = {
        {"saved", HT::FakeResponse::Data(QJsonObject{}), {"updated", "close"}, nullptr},
        {"refused", Failure(403), {"close"}, "Error encountered editing room"},
    };
    for (const Case& c : cases) {
        RoomSettingsController* edit = OpenEdit(Features({"ALLOW_PUBLIC_ROOMS"}), true);
        ASSERT_NE(edit, nullptr) << c.name;
        ASSERT_TRUE(WaitFor([&] { return edit->GetPrivacyList().size() == 2; })) << c.name;
        // The room is opened as public, so the first of the two choices, "Open", has to be
        // selected already.
        EXPECT_EQ(Named<QObject>(QStringLiteral("accessBox"))->property("currentIndex").toInt(), 0) << c.name;
        std::vector<std::string> steps;
        QObject::connect(edit, &RoomSettingsController::RoomUpdated, [&] { steps.push_back("updated"); });
        QObject::connect(edit, &RoomSettingsController::RoomSettingsPopupDeleted, [&] { steps.push_back("close"); });
        Answer("PATCH", kApi + "rooms/r-1", c.answer);
        // Listens to the dashboard's controller, which passes the popup's update on; the popup's
        // own signal is recorded in the steps.
        QSignalSpy refetch(View()->GetRoomsController(), &DashboardRoomsController::RoomUpdated);
        edit->editRoom(QStringLiteral("Grade 2"), false);
        ASSERT_TRUE(WaitFor([&] { return !steps.empty() && steps.back() == "close"; })) << c.name;
        EXPECT_EQ(steps, c.order) << c.name;
        EXPECT_EQ(refetch.size(), c.toast ? 0 : 1) << c.name;
        if (c.toast) {
            EXPECT_EQ(LastToast(), c.toast) << c.name;
        }
        EXPECT_EQ(QJsonDocument::fromJson(fake->RequestsTo(kApi + "rooms/r-1").back().body).object(),
                  (QJsonObject{{"display_name", "Grade 2"}, {"is_public", false}}))
            << c.name;
        EXPECT_TRUE(WaitFor([&] { return !View()->GetRoomsController()->GetRoomSettingsPopup(); })) << c.name;
    }
}

// ---- The screens as a person sees them ----

// In the first suite: Qt Quick's animations do not run again in an application object made anew in the
// same process, and the tile's hover animates.
TEST_F(DashboardTest, TheDashboardItsHoveredTileThePopupsAndAccountSettingsAsAPersonSeesThem)
{
    // The join dates fall from r-1000 to r-1004, so r-1000 is the first tile and stands at the
    // left edge of the grid. The hover check below needs the free ground beside it.
    Answer("GET", kApi + "dashboard/me/rooms",
           HT::FakeResponse::Data(QJsonArray{Room("r-1000", "Grade review", "2024-06-01", "2024-01-01", "3"),
                                             Room("r-1001", "Edit bay", "2024-05-01"), Room("r-1002", "Sound mix", "2024-04-01"),
                                             Room("r-1003", "Dailies", "2024-03-01"), Room("r-1004", "Trailer", "2024-02-01")}));
    Answer("GET", kApi + "accounts/me/credits", HT::FakeResponse::Data(QJsonArray{Credit("c-1", "org-1", "Halvoren")}));
    Answer("GET", kApi + "permissions/me", HT::FakeResponse::Data(Rights({{"room:update", "*"}, {"room:invite:create", "*"}})));
    Answer("GET", kApi + "organizations/org-1/features", HT::FakeResponse::Data(Features({"ALLOW_PUBLIC_ROOMS"})));
    Answer("GET", kApi + "rooms/r-1000/features", HT::FakeResponse::Data(Features({"ALLOW_PUBLIC_ROOMS", "ALLOW_ROOM_VIEW_ONLY"})));
    Answer("GET", kApi + "rooms/r-1000/invites/special/generate", HT::FakeResponse::Data("k7Qx"));
    Answer("GET", kApi + "rooms/r-1000/invites/special/expiration", HT::FakeResponse::Data(3600));
    Answer("GET", kApi + "rooms/r-1000/invites",
           HT::FakeResponse::Data(QJsonObject{{"contributors", QJsonObject{{"users", QJsonArray{QJsonObject{{"email", "ines@example.test"}}}}}},
                                              {"viewers", QJsonObject{{"accountGroups", QJsonArray{QJsonObject{{"id", "g"}, {"name", "Clients"}}}}}}}));
    DashboardViewController* view = OnTheDashboard(Account(false, true));
    ASSERT_NE(view, nullptr);
    // An earlier case's toast would stand over the grid.
    auto hideToasts = [this] {
        // The toasts are hidden and not removed, so LastToast still knows them.
        for (QQuickItem* toast : window->GetRoot()->findChildren<QQuickItem*>(QStringLiteral("toast")))
            toast->setVisible(false);
    };
    hideToasts();
    QQuickItem* tile = Named(QStringLiteral("dashboardRoom:r-1000"));
    ASSERT_NE(tile, nullptr);
    // Status 1 is Image.Ready in Qt Quick: the background has been loaded, though not necessarily
    // drawn yet.
    ASSERT_TRUE(WaitFor([&] { return tile->findChild<QQuickItem*>(QStringLiteral("roomBackground"))->property("status").toInt() == 1; }));
    // Once the frames carrying the screen reached the X server: the top bar's colour at its corner.
    ASSERT_TRUE(WaitFor([&] {
        // A single pixel near the window's corner is read until it has become brighter than the
        // dark ground. The longer limit allows for a slow first frame.
        const QImage shown = HT::ReadWindowImage(window->winId(), QRect(8, 8, 1, 1));
        return !shown.isNull() && QColor(shown.pixel(0, 0)).red() > 0x10;
    }, 10000));
    const QImage dashboard = Save(QStringLiteral("dashboard"));
    // The top bar's colour, and the tile's image inside its rounded mask.
    const QColor bar = dashboard.pixelColor(8, 8);
    EXPECT_NEAR(bar.red(), 0x1f, 3);
    const QPointF centre = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2));
    EXPECT_GT(dashboard.pixelColor(centre.toPoint()).lightness(), 20);
    const QPointF corner = tile->mapToScene(QPointF(3, 3));
    EXPECT_LT(dashboard.pixelColor(corner.toPoint()).lightness(), dashboard.pixelColor(centre.toPoint()).lightness());
    // The mask's rounded corner: the image is cut off just inside the tile's corner, and kept a little further in.
    const int masked = dashboard.pixelColor(tile->mapToScene(QPointF(4, 4)).toPoint()).lightness();
    // At 4 pixels in from both edges the rounded mask still hides the image, and at 14 it no
    // longer does. Without the mask both points would show the image and the first one would be
    // too bright.
    const int kept = dashboard.pixelColor(tile->mapToScene(QPointF(14, 14)).toPoint()).lightness();
    EXPECT_LT(masked, 12);
    EXPECT_GT(kept, masked + 20);

    // Hovered, the tile grows and glows white beyond its edge, on the black ground left of the grid;
    // left again, the glow goes.
    const QPointF left = tile->mapToScene(QPointF(0, tile->height() / 2));
    // Grown to 1.09 about its middle, the tile reaches 4.5 percent of its width further to each
    // side. The point lies 5 pixels beyond that: for a tile 300 wide, 13.5 and 5 make about 18
    // pixels left of its resting edge.
    const QPoint beside(int(left.x() - tile->width() * 0.045 - 5), int(left.y()));
    ASSERT_GT(beside.x(), 0);
    auto lightnessBeside = [&] {
        const QImage shown = HT::ReadWindowImage(window->winId(), QRect(beside, QSize(1, 1)));
        // Gives -1 while the pixel cannot be read, which the waits below treat as "not bright
        // yet".
        return shown.isNull() ? -1 : QColor(shown.pixel(0, 0)).lightness();
    };
    const int before = lightnessBeside();
    EXPECT_LT(before, 12);
    auto moveTo = [&](QPointF point) {
        // The movement is sent to the window as an event, so the real pointer stays where it is.
        QMouseEvent move(QEvent::MouseMove, point, window->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
    };
    moveTo(centre);
    ASSERT_TRUE(WaitFor([&] { return tile->property("hovered").toBool(); }));
    // The light is measured outside the tile's grown edge, so the growth alone cannot bring it; it
    // has to be the glow.
    EXPECT_TRUE(WaitFor([&] { return lightnessBeside() > before + 40; })) << lightnessBeside();
    // The glow can show before the growth has run its course.
    EXPECT_TRUE(WaitFor([&] { return std::abs(tile->property("scaleValue").toReal() - 1.09) < 0.001; }))
        << tile->property("scaleValue").toReal();
    Save(QStringLiteral("dashboard-tile-hovered"));
    // The lower left corner of the window, away from the tiles. The few steps of lightness allowed
    // afterwards leave room for the end of the fade.
    moveTo(QPointF(4, window->height() - 4));
    EXPECT_TRUE(WaitFor([&] { return !tile->property("hovered").toBool() && lightnessBeside() < before + 6; }))
        << lightnessBeside();

    DashboardRoomsController* actions = view->GetRoomsController();
    HT::LogTail log;
    actions->showRoomAccessPopup(QStringLiteral("hash-r-1000"), QStringLiteral("r-1000"), false);
    ASSERT_TRUE(actions->GetRoomAccessPopup()) << log.Text();
    auto* access = actions->GetRoomAccessPopup()->findChild<RoomAccessSettingsController*>();
    ASSERT_TRUE(WaitFor([&] { return access->IsRoomSpecialInviteAvailable() && access->GetInviteList().size() == 2; }));
    // The chip is set directly, since only its look is wanted here; how addresses become chips is
    // tested elsewhere.
    access->setProperty("pendingInvites", QStringList{"marta@example.test"});
    Save(QStringLiteral("dashboard-room-access"));
    // The popup's copy button puts the room link on the X server's clipboard itself.
    QObject* copy = Named<QObject>(QStringLiteral("copyRoomLinkButton"));
    ASSERT_NE(copy, nullptr);
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_TRUE(WaitFor([&] { return QGuiApplication::clipboard()->text() == "https://127.0.0.1/rooms/hash-r-1000"; }))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(LastToast(), "Room link copied to your clipboard");
    // The toast of the copy would otherwise stand in the next pictures.
    hideToasts();
    Q_EMIT access->RoomAccessPopupDeleted();

    actions->showCreateRoomPopup();
    auto* settings = actions->GetRoomSettingsPopup()->findChild<RoomSettingsController*>();
    // Both choices are there once the organisation's features have come, so the picture shows the
    // finished form.
    ASSERT_TRUE(WaitFor([&] { return settings->GetPrivacyList().size() == 2; }));
    settings->SetRoomName(QStringLiteral("Colour pass"));
    Save(QStringLiteral("dashboard-create-room"));
    Q_EMIT settings->RoomSettingsPopupDeleted();
    // The popup has to be gone before the account settings open, or both would be in the next
    // picture.
    WaitFor([&] { return !actions->GetRoomSettingsPopup(); });

    view->goToAccount();
    ASSERT_TRUE(view->GetAccountPopup());
    Save(QStringLiteral("dashboard-account-settings"));
    Q_EMIT view->GetAccountPopup()->findChild<AccountSettingsController*>()->onClosed();

    QObject* topBar = Named<QObject>(QStringLiteral("dashboardTopBarController"));
    QObject* userMenu = topBar->property("userMenu").value<QObject*>();
    QMetaObject::invokeMethod(userMenu, "open");
    Save(QStringLiteral("dashboard-user-menu"));
    QMetaObject::invokeMethod(userMenu, "close");
    WaitFor([&] { return !userMenu->property("visible").toBool(); });
}

} // namespace DashboardTesting
