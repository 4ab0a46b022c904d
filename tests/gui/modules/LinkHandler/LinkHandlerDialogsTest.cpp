// The questions before a room link is followed, in the real main window (Xvfb, lavapipe): which one a
// link needs, where each answer leaves the backend's host, and that only the product's own server
// environments are ever offered.
#include <QQuickItem>
#include <gtest/gtest.h>

#include <memory>

#include "HalvorenApp.h"
#include "Interface.h"
#include "backend/AccountService.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/model/RoomAccessEntity.h"
#include "config/Configuration.h"
#include "modules/LinkHandler/LinkHandlerViewController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

// Named: the test programs compile several test files as one unit.
namespace LinkHandlerDialogsTesting {

// Feeds room links to the link handler of one real main window and plays the person's answers by
// calling the handler's slots. HandleRoomLink returns a future that stays pending while a question
// is open, then finishes as followed or cancelled as refused. A fake local server answers the
// backend's requests. The window, the fake, the backend's connection and the saved configuration
// are shared by the whole suite, so SetUp notes the connection and TearDown closes the dialogs,
// leaves the room and writes that connection back.
const std::string kHash = "66666666-7777-4888-9999-aaaaaaaaaaaa";
const std::string kOtherHash = "11111111-2222-4333-8444-555555555555";
const std::string kRoomId = "room-9";
const std::string kEnvHost = "eu.staging.halvoren.studio";

// "followed", "refused" or "pending".
std::string Decision(const QFuture<void>& future)
{
    // Finished is tested first because a refusal counts only once the future has ended; a
    // cancelled future that is also finished reads as refused.
    if (!future.isFinished())
        return "pending";
    return future.isCanceled() ? "refused" : "followed";
}

class LinkHandlerDialogsTest : public testing::Test {
protected:
    // The order matters: the Qt application comes before the window, and the fake's address is in
    // the configuration and the backend before the window is created, so that the window starts
    // out talking to the fake.
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        // Requests without an answer of their own get an empty list, so a test sets up just the
        // routes it cares about.
        fake->SetFallback([](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(QJsonArray()); });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake->PortText());
        Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 600);
        window->show();
        // The handler is created by the window's QML, so Handler() can return null until that has
        // loaded.
        ASSERT_TRUE(WaitFor([] { return window->IsQmlReady() && Handler() != nullptr; }));
    }
    // Undone in reverse: the window goes while the fake server can still answer it, and the Qt
    // application goes last because the window depends on it.
    static void TearDownTestSuite()
    {
        window->QuitLiveRoom();
        window.reset();
        HalvorenApp::Instance()->DestroyMainWindow();
        delete fake;
        GUI_DestroyQtApp();
    }
    // A copy taken before each test, to compare with and to restore from.
    void SetUp() override { inUse = Backend::BackendAPIService::Instance()->GetConnectionInfo(); }
    void TearDown() override
    {
        // The window outlives the test, so a dialog left open would show up in the next test's
        // OpenNow().
        for (const char* name : {"roomJoinModal", "envChangeModal", "envSaveModal"})
            QMetaObject::invokeMethod(Modal(name), "close");
        window->QuitLiveRoom();
        Backend::BackendAPIService::Instance()->SaveConnectionInfo(inUse, false);
    }

    static LinkHandlerViewController* Handler() { return window->GetRoot()->findChild<LinkHandlerViewController*>(); }
    static QObject* Modal(const char* name) { return Handler()->findChild<QObject*>(QString::fromUtf8(name)); }
    // Which dialog is open: "room", "env", "save" or "none" (a combination joined by "+").
    static std::string OpenNow()
    {
        std::string open;
        for (const auto& [name, label] : {std::pair{"roomJoinModal", "room"}, {"envChangeModal", "env"}, {"envSaveModal", "save"}}) {
            if (Modal(name)->property("opened").toBool())
                open += (open.empty() ? "" : "+") + std::string(label);
        }
        return open.empty() ? "none" : open;
    }
    // The dialogs fade in and out with the window's frames: the state once it is the expected one, or
    // what it is after a while.
    static std::string OpenDialog(const std::string& expected)
    {
        // The result of the wait is ignored on purpose of the return below: a timeout ends in the
        // real state, which the caller's comparison then prints.
        WaitFor([&] { return OpenNow() == expected; }, 3000);
        // The condition is never true, so this runs its full time. It matters most for "none",
        // which already holds before a late dialog has had time to open.
        WaitFor([] { return false; }, 100); // nothing else opens meanwhile
        return OpenNow();
    }
    // In a live room opened by its hash, whose access answer gave its id.
    static void InTheRoom()
    {
        const QJsonObject access{
            {"room", QJsonObject{{"id", QString::fromStdString(kRoomId)}, {"hash", QString::fromStdString(kHash)},
                                 {"displayName", "Grade"}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", QJsonObject{}}}}};
        // The lambda holds its own copy of the answer, since the fake keeps the route after this
        // function has returned.
        fake->On("GET", QString::fromStdString("/admin-api/api/rooms/byHash/" + kHash + "/access"),
                 [access](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(access); });
        Backend::AccountService::Instance()->UpdateAccountInfo(*Backend::AccountInfoEntity::Create(
            QJsonObject{{"id", "u-17"}, {"email", "noor@example.test"}, {"displayName", "Noor"}, {"deviceId", "dev-3"}}));
        const std::shared_ptr<LiveRoom> room = window->InitLiveRoom();
        room->StartInteractive(kHash, RoomOptions{0, RoomMode::Conference, 0, 25});
        ASSERT_TRUE(WaitFor([&] { return room->GetRoomID() == kRoomId && room->GetRoomHash() == kHash; }));
    }
    // An empty host gives a relative link such as "/rooms/<hash>", the form that names no
    // environment.
    static QUrl Link(const std::string& host, const std::string& hash)
    {
        return QUrl(QString::fromStdString(host.empty() ? "/rooms/" + hash : "https://" + host + "/rooms/" + hash));
    }
    static std::string HostInUse() { return Backend::BackendAPIService::Instance()->GetHostname(); }

    static inline HT::FakeService* fake = nullptr;
    static inline std::shared_ptr<MainWindow> window;
    Configuration::ConnectionInfo inUse;
};

// decision takes the words of Decision() and dialog those of OpenNow().
struct DecisionCase {
    const char* name;
    bool inRoom;
    std::string host; // "" none, "*" the host in use
    std::string key;
    std::string decision;
    std::string dialog;
};

TEST_F(LinkHandlerDialogsTest, EachLinkGetsTheQuestionsItNeeds)
{
    // The rows fix an order of precedence. A foreign host is refused first, even for the room one
    // is already in. Leaving the current room is asked next, and a change of environment is asked
    // at once only when no room is open: otherRoomOtherEnvironment shows "room", not "env".
    const DecisionCase cases[] = {
        {"noRoomSameHost", false, "*", kHash, "followed", "none"},
        {"noRoomNoHost", false, "", kHash, "followed", "none"},
        {"noRoomOtherEnvironment", false, kEnvHost, kHash, "pending", "env"},
        {"noRoomForeignHost", false, "evil.example", kHash, "refused", "none"},
        {"sameRoomById", true, "*", kRoomId, "followed", "none"},
        {"sameRoomByHash", true, "*", kHash, "followed", "none"},
        {"otherRoomSameHost", true, "*", kOtherHash, "pending", "room"},
        {"otherRoomNoHost", true, "", kOtherHash, "pending", "room"},
        {"otherRoomOtherEnvironment", true, kEnvHost, kOtherHash, "pending", "room"},
        {"otherRoomForeignHost", true, "evil.example", kOtherHash, "refused", "none"},
        {"sameRoomForeignHost", true, "evil.example", kHash, "refused", "none"},
    };
    for (const DecisionCase& c : cases) {
        if (c.inRoom)
            InTheRoom();
        else
            window->QuitLiveRoom();
        // "*" is looked up per row, after the room has been opened or left, and so means the
        // backend's host at that moment.
        const std::string host = c.host == "*" ? HostInUse() : c.host;
        const QFuture<void> decision = Handler()->HandleRoomLink(Link(host, c.key), c.key);
        EXPECT_EQ(Decision(decision), c.decision) << c.name;
        EXPECT_EQ(OpenDialog(c.dialog), c.dialog) << c.name;
        // Asking must not switch anything: the host stays the same while the decision is pending.
        EXPECT_EQ(HostInUse(), inUse.hostname) << c.name;
        // Clears the row's open question before the next one. The environment dialog is closed
        // directly rather than through envChangeCancel(), because that answer means "go without
        // saving": it follows the link and changes the host.
        Handler()->roomJoinCancel();
        QMetaObject::invokeMethod(Modal("envChangeModal"), "close");
    }
}

TEST_F(LinkHandlerDialogsTest, AHostDifferingOnlyInLetterCaseIsAnotherEnvironment)
{
    // QUrl lower-cases a host, so the link carries "eu.staging.halvoren.studio" while the backend
    // keeps the capitals given here. The two texts differ, which is enough for the question.
    Configuration::ConnectionInfo upper = inUse;
    upper.hostname = "EU.staging.halvoren.studio";
    Backend::BackendAPIService::Instance()->SaveConnectionInfo(upper, true);
    const QFuture<void> decision = Handler()->HandleRoomLink(Link(kEnvHost, kHash), kHash);
    EXPECT_EQ(Decision(decision), "pending");
    EXPECT_EQ(OpenDialog("env"), "env");
    // The answer follows the link, and the host in use becomes the link's lower-case spelling.
    Handler()->envChangeCancel();
    EXPECT_EQ(Decision(decision), "followed");
    EXPECT_EQ(HostInUse(), kEnvHost);
}

TEST_F(LinkHandlerDialogsTest, AForeignHostIsRefusedAndLoggedWithoutItsQuery)
{
    // Opened before the link is handled, so that the lines written about it are seen.
    HT::LogTail log;
    // SECRET7 is a segment of the path, and the room's hash is in the query. The log may name the
    // host but must not repeat that segment.
    const QUrl link(QStringLiteral("https://evil.example/accept_special_invite/SECRET7?roomId=") + QString::fromStdString(kHash));
    const QFuture<void> decision = Handler()->HandleRoomLink(link, kHash);
    EXPECT_EQ(Decision(decision), "refused");
    EXPECT_TRUE(log.Contains("evil.example"));
    EXPECT_FALSE(log.Contains("SECRET7"));
    const auto& toasts = window->GetToastHandler()->GetShown();
    // Must hold before back() is called, which is undefined on an empty list.
    ASSERT_FALSE(toasts.empty()) << "the person is told why nothing happens";
    EXPECT_EQ(toasts.back().message, "Invalid room URL: evil.example is not a room server");
    // Both places are checked: the host the backend uses now and the one in the configuration.
    EXPECT_EQ(HostInUse(), inUse.hostname);
    EXPECT_EQ(Configuration::GetPropertyString("HostServer", ""), inUse.hostname);
}

// answers are played in order. temporary is compared only when hostAfter names a new host, so its
// value in the "*" rows has no effect.
struct AnswerCase {
    const char* name;
    bool inRoom;
    std::vector<std::string> answers;
    std::string decision;
    std::string hostAfter; // "*" unchanged
    bool temporary;
    std::string savedHost; // the configuration's host afterwards
};

TEST_F(LinkHandlerDialogsTest, EachAnswerSequenceEndsWhereItSays)
{
    const std::string start = inUse.hostname;
    const AnswerCase cases[] = {
        {"otherRoomOk", true, {"roomOk"}, "followed", "*", false, start},
        {"otherRoomCancel", true, {"roomCancel"}, "refused", "*", false, start},
        {"justGo", false, {"envNo"}, "followed", kEnvHost, true, start},
        {"yesThenJustGo", false, {"envYes", "saveTemporary"}, "followed", kEnvHost, true, start},
        {"yesThenSave", false, {"envYes", "saveForGood"}, "followed", kEnvHost, false, kEnvHost},
        {"roomThenEnvironment", true, {"roomOk", "envYes", "saveForGood"}, "followed", kEnvHost, false, kEnvHost},
        {"roomCancelAsksNoMore", true, {"roomCancel"}, "refused", "*", false, start},
    };
    for (const AnswerCase& c : cases) {
        // Rows such as yesThenSave leave the other environment in use and in the configuration;
        // this puts both back before the next row, which may need the fake server to join a room.
        Backend::BackendAPIService::Instance()->SaveConnectionInfo(inUse, false);
        // A fresh sign-in per row, valid for another hour, so a token missing at the end was
        // dropped by the answers and did not simply expire.
        Backend::BackendAPIService::Instance()->GetAuthProvider()->SetAuthTokens(
            Backend::Auth0CredentialsEntity{"id-1", "access-1", QDateTime::currentDateTime().addSecs(3600), "refresh-1"}, false);
        if (c.inRoom)
            InTheRoom();
        else
            window->QuitLiveRoom();
        // The two named rows link to the current host and so meet the room question alone.
        // roomCancelAsksNoMore does link to the other environment, to show that a cancel ends it
        // there. The std::string makes this a comparison of text, not of pointers.
        const bool otherHost = c.name != std::string("otherRoomOk") && c.name != std::string("otherRoomCancel");
        const std::string host = otherHost ? kEnvHost : start;
        // Inside a room the link must name a different one, or no room question would be asked.
        const std::string key = c.inRoom ? kOtherHash : kHash;
        const QFuture<void> decision = Handler()->HandleRoomLink(Link(host, key), key);
        // For roomThenEnvironment: roomOk opens "env", envYes opens "save", and saveForGood
        // follows the link, with the new host both in use and in the configuration.
        for (const std::string& answer : c.answers) {
            if (answer == "roomOk")
                Handler()->roomJoinConfirm();
            else if (answer == "roomCancel")
                Handler()->roomJoinCancel();
            else if (answer == "envYes")
                Handler()->envChangeConfirm();
            else if (answer == "envNo")
                Handler()->envChangeCancel();
            else if (answer == "saveTemporary")
                Handler()->envSaveTemporary(true);
            else if (answer == "saveForGood")
                Handler()->envSaveTemporary(false);
            // Waiting for the next dialog also keeps the following answer from being given before
            // its question is open.
            if (answer == "roomOk" && otherHost) {
                EXPECT_EQ(OpenDialog("env"), "env") << c.name;
            }
            if (answer == "envYes") {
                EXPECT_EQ(OpenDialog("save"), "save") << c.name;
            }
        }
        EXPECT_EQ(Decision(decision), c.decision) << c.name;
        EXPECT_EQ(OpenDialog("none"), "none") << c.name;
        EXPECT_EQ(HostInUse(), c.hostAfter == "*" ? start : c.hostAfter) << c.name;
        if (c.hostAfter != "*") {
            EXPECT_EQ(Backend::BackendAPIService::Instance()->IsTemporaryConnectionInfo(), c.temporary) << c.name;
        }
        EXPECT_EQ(Configuration::GetPropertyString("HostServer", ""), c.savedHost) << c.name;
        // A new default forgets the sign-in held in memory.
        if (c.savedHost != start) {
            EXPECT_FALSE(Backend::BackendAPIService::Instance()->GetAuthProvider()->GetAccessToken().has_value()) << c.name;
        }
    }
}

TEST_F(LinkHandlerDialogsTest, ASecondLinkCancelsTheFirstsDecision)
{
    InTheRoom();
    const QFuture<void> first = Handler()->HandleRoomLink(Link(HostInUse(), kOtherHash), kOtherHash);
    EXPECT_EQ(Decision(first), "pending");
    const std::string third = "22222222-3333-4444-8555-666666666666";
    // The handler holds one open question at a time: a new link refuses the waiting one at once
    // and takes its place.
    const QFuture<void> second = Handler()->HandleRoomLink(Link(HostInUse(), third), third);
    EXPECT_EQ(Decision(first), "refused");
    EXPECT_EQ(Decision(second), "pending");
    // The answer belongs to the second link alone; the first stays refused and is not revived by
    // it.
    Handler()->roomJoinConfirm();
    EXPECT_EQ(Decision(first), "refused");
    EXPECT_EQ(Decision(second), "followed");
}

} // namespace LinkHandlerDialogsTesting
