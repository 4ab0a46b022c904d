// The sign-in and guest sign-in screens in the real main window, against the fake service (backend and
// identity service on loopback) and the shell's own table, which records each call: where an address
// leads, what is sent, what the person can do meanwhile and where an account takes them.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AccountService.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "modules/LoginView/GuestLoginViewController.h"
#include "modules/LoginView/LoginViewController.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "telemetry/ReportingClient.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

// Named: the test programs compile several test files as one unit.
namespace SignInScreensTesting {

// Runs both sign-in forms in a real MainWindow and checks them from four sides: requests at the
// fake service, calls at the shell host, the view's own state and the window's current screen. The
// Qt application, service and shell host are built once for the suite, and SetUp resets them and
// the product's shared state so that a case starts signed out. A case sets its answers or stored
// values first, opens a screen through one of the two helpers, acts on the controller and then
// waits with WaitFor, since most effects arrive through the event loop.
const QJsonObject kAccount{{"id", "u-17"}, {"email", "noor@example.test"}, {"displayName", "Noor"}, {"deviceId", "dev-3"},
                           {"isUserAuthVerified", true}, {"isUserGuest", false}};
// Differs from kAccount in ID and guest flag, so a test can tell which kind of session the service
// recognised.
const QJsonObject kGuest{{"id", "g-5"}, {"email", "visitor@example.test"}, {"displayName", "Visitor"},
                         {"deviceId", "dev-4"}, {"isUserGuest", true}};
const std::string kRoom = "66666666-7777-4888-9999-aaaaaaaaaaaa";
// Shared by the route and by LegacyChecks(), so that the count looks at the same path the service
// answers.
const QString kLegacyCheck = QStringLiteral("/auth/should-use-legacy-sso");

// The service, the shell host and the two answers are static: they outlive a case and can be
// reached from route handlers that capture nothing. The window belongs to the case.
class SignInScreensTest : public testing::Test {
protected:
    // The order matters: the fake service must exist before its port goes into the configuration
    // and its base URL into the shell host, and the backend reloads its connection only after the
    // new one has been saved.
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        // Chooses the account by how the request identifies itself. Neither header nor cookie
        // gives 401, the guest cookie gives kGuest, and an authorization header alone gives
        // kAccount; with both, the cookie decides.
        fake->On("GET", "/auth/accounts/me", [](const HT::ReceivedRequest& request) -> std::optional<HT::FakeResponse> {
            if (request.Header("authorization").isEmpty() && !request.Cookie("__Host-jwt"))
                return HT::FakeResponse::Errors(QJsonObject{{"message", "not signed in"}}, 401);
            return HT::FakeResponse::Data(request.Cookie("__Host-jwt") ? kGuest : kAccount);
        });
        // Stands in for the identity service's token endpoint: whatever code is sent, the same set
        // of tokens comes back.
        fake->On("POST", "/oauth/token", [](const HT::ReceivedRequest&) {
            return HT::FakeResponse::Json(200, {{"id_token", "id-1"}, {"access_token", "access-1"}, {"expires_in", 3600},
                                                {"refresh_token", "refresh-1"}});
        });
        // Each case says how these answer (a route, once made, keeps answering).
        fake->On("POST", kLegacyCheck, [](const HT::ReceivedRequest&) { return legacyAnswer(); });
        // The handler looks up guestAnswer when a request arrives, so a case changes the reply by
        // assigning the member, without making the route again.
        fake->On("POST", "/auth/accounts/guest", [](const HT::ReceivedRequest&) { return guestAnswer(); });
        // Requests to routes without a handler get an empty list, so they succeed without bringing
        // in any data.
        fake->SetFallback([](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(QJsonArray()); });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake->PortText());
        auto api = Backend::BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->ReloadConnectionConfig();
        host = new HT::ShellTestHost(QUrl(QString::fromStdString(fake->BaseUrl())));
        // From here on the product's calls into the shell land in the host's table, where the
        // cases count and read them.
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    // Taken down in the reverse sense of the setup: the window goes while the shell host and
    // service still exist, and the Qt application goes last.
    static void TearDownTestSuite()
    {
        HalvorenApp::Instance()->DestroyMainWindow();
        delete host;
        delete fake;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        // Unless a case says otherwise, the legacy check sends an address to the identity service
        // and a guest sign-in is refused with 404.
        legacyAnswer = [] { return HT::FakeResponse::Json(200, {{"data", false}}); };
        guestAnswer = [] { return HT::FakeResponse::Errors(QJsonObject{{"message", "not here"}}, 404); };
        host->calls.clear();
        host->browserPages.clear();
        // With forwarding off the shell host records calls without passing them on, so a sign-in
        // stays pending until the test ends it.
        host->forward = false;
        host->Shell().ClearCredentials();
        // The cases compare exact request counts, so requests from an earlier case must not
        // remain.
        fake->ClearRequests();
        // Account and tokens live in singletons that outlast the window; left in place, they would
        // let the next case start signed in.
        Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt);
        Backend::BackendAPIService::Instance()->GetAuthProvider()->SetAuthTokens(std::nullopt, false);
        // Both forms prefill from these values, so an address left by an earlier case would change
        // what a new form shows.
        Configuration::SetPropertyString("lastLoggedEmail", "");
        Configuration::SetPropertyString("displayName", "");
    }
    void TearDown() override
    {
        // A browser session left open ends with the case.
        GUI_Auth0AuthCanceled();
        // The legacy route has its own browser session and its own cancel. Both are cancelled here
        // because the fixture does not track which of them a case opened.
        Backend::AccountService::Instance()->LegacySSOLoginCanceled();
    }

    // Signed out: the sign-in screen of a new main window.
    LoginViewController* OnTheSignInScreen()
    {
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 600);
        // The shell answers the start's look for stored credentials: there are none.
        const bool forward = std::exchange(host->forward, true);
        window->Start(std::nullopt);
        // The result is kept rather than returned at once, so that forwarding is put back even
        // when the screen never appears.
        const bool shown = WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Login; });
        host->forward = forward;
        // Drops the calls made during start, so the first call a case sees is one it caused
        // itself.
        host->calls.clear();
        if (!shown)
            return nullptr;
        // Null when the form is not found, as after a timeout above; callers assert on the pointer
        // before using it.
        return window->GetRoot()->findChild<LoginViewController*>();
    }
    // Creates the guest form directly under the window's root instead of navigating to it. The
    // root is of use only once the QML is ready, so the wait comes first; a timeout gives null.
    GuestLoginViewController* OnTheGuestScreen()
    {
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 600);
        window->show();
        if (!WaitFor([&] { return window->IsQmlReady(); }))
            return nullptr;
        return GuestLoginViewController::Create(window, window->GetRoot());
    }
    // The newest toast on show, or an empty string when there is no window, no handler or no
    // toast, so callers can compare without checking first.
    QString LastToast() const
    {
        const ToastNotificationHandler* toasts = window ? window->GetToastHandler() : nullptr;
        return toasts && !toasts->GetShown().empty() ? toasts->GetShown().back().message : QString();
    }
    // Counts since the last ClearRequests(), so a loop that clears per row gets the number for
    // that row.
    static int LegacyChecks() { return static_cast<int>(fake->RequestsTo(kLegacyCheck).size()); }
    static bool Loading(const LoginViewController& view) { return view.GetAccountState()->IsLoading(); }

    static inline HT::FakeService* fake = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
    static inline std::function<HT::FakeResponse()> legacyAnswer;
    static inline std::function<HT::FakeResponse()> guestAnswer;
    std::shared_ptr<MainWindow> window;
};

struct EmailCase {
    const char* text;
    bool valid;
};

// The domain needs a dot and takes no underscore, though the part before the @ may hold one.
// Spaces are not trimmed, so a leading or trailing one makes the address invalid, while a hyphen
// at the very end is accepted.
TEST(SignInEmail, TheAddressCheckAcceptsAndRejectsAsTheFormAllows)
{
    const EmailCase cases[] = {
        {"noor@example.test", true},
        {"Noor.Haddad+rooms@example.test", true},
        {"a_b-c@my-host.example.test", true},
        {"noor@example.co.uk-", true},
        {"noor@example", false},
        {" noor@example.test", false},
        {"noor@example.test ", false},
        {"no or@example.test", false},
        {"noor@my_host.example", false},
        {"@example.test", false},
        {"", false},
    };
    for (const EmailCase& c : cases)
        EXPECT_EQ(LoginViewController::IsValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// One answer of the legacy check and where it must lead. shellCallStart is a prefix because the
// rest of the call varies or is checked separately.
struct RouteCase {
    const char* name;
    std::function<HT::FakeResponse()> check;
    std::string shellCallStart; // the one shell call
    const char* logLine;        // present in the log (empty: none asked)
};

TEST_F(SignInScreensTest, AnAddressGoesWhereTheLegacyCheckSendsItWithOneRequestAndOneShellCall)
{
    // The legacy route asks the backend for the provider's page and gets it as a redirect. The
    // shell must be handed that Location, not have it followed by the product, which is why the
    // expected call contains the address of the sso host.
    fake->On("POST", "/admin-api/auth/login/noor@example.test", [](const HT::ReceivedRequest&) {
        // The state is JSON, whose braces and quotes must be percent-encoded to travel inside a
        // query.
        const QByteArray state = QUrl::toPercentEncoding(R"({"transactionId":"tx-9"})");
        return HT::FakeResponse{302, {}, {{"Location", "https://sso.example.test/authorize?state=" + state}}};
    });
    // A failing check is no dead end: the 500 row expects the same identity service login as the
    // answer false.
    const RouteCase cases[] = {
        {"legacy", [] { return HT::FakeResponse::Json(200, QJsonObject{{"data", true}}); },
         "legacySSO(company,https://sso.example.test/authorize?state=", "Logging in with legacy SSO account"},
        {"identity", [] { return HT::FakeResponse::Json(200, QJsonObject{{"data", false}}); },
         "login(halvoren-apis,", ""},
        {"checkFails", [] { return HT::FakeResponse::Errors(QJsonObject{{"message", "down"}}, 500); },
         "login(halvoren-apis,", ""},
    };
    LoginViewController* view = OnTheSignInScreen();
    ASSERT_NE(view, nullptr);
    for (const RouteCase& c : cases) {
        legacyAnswer = c.check;
        fake->ClearRequests();
        host->calls.clear();
        HT::LogTail log;
        view->SetEmail(QStringLiteral("noor@example.test"));
        view->signIn();
        // Checked before the event loop runs again, so signIn() itself must lock the form;
        // otherwise a quick second press could start another request.
        EXPECT_TRUE(Loading(*view)) << c.name;
        EXPECT_FALSE(view->IsLoginEnabled()) << c.name;
        ASSERT_TRUE(WaitFor([&] { return !host->calls.empty(); })) << c.name;
        // The condition is never true, so this simply lets events run for 200 ms. A surplus shell
        // call or request would have time to arrive before the counts below.
        WaitFor([] { return false; }, 200);
        // Must stop the case on a mismatch, because the next lines index the first call.
        ASSERT_EQ(host->calls.size(), 1u) << c.name;
        EXPECT_EQ(host->calls[0].rfind(c.shellCallStart, 0), 0u) << c.name << ": " << host->calls[0];
        // Holds for the two identity rows, whose call ends with the typed address; "legacySSO"
        // does not start with "login".
        if (c.shellCallStart.starts_with("login")) {
            EXPECT_TRUE(host->calls[0].ends_with(",noor@example.test)")) << host->calls[0];
        }
        EXPECT_EQ(LegacyChecks(), 1) << c.name;
        if (*c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.name;
        }
        // The address never reaches the log.
        EXPECT_FALSE(log.Contains("noor@example.test")) << c.name;
        // The person closes the browser session: the form is usable again, without a message.
        GUI_Auth0AuthCanceled();
        Backend::AccountService::Instance()->LegacySSOLoginCanceled();
        // The next row calls signIn() on the same form, so this one has to be idle again first.
        ASSERT_TRUE(WaitFor([&] { return view->IsLoginEnabled(); })) << c.name;
        EXPECT_EQ(view->GetAccountState()->GetState(), LoadableStateBase::Idle) << c.name;
        EXPECT_TRUE(view->GetAccountState()->GetErrorMessage().isEmpty()) << c.name;
    }
}

// Covers an empty address, a domain without a dot and a leading space. The error is expected
// straight after signIn(), so the address is judged locally before anything is sent.
TEST_F(SignInScreensTest, AnInvalidAddressSendsNothingAndSaysWhy)
{
    LoginViewController* view = OnTheSignInScreen();
    ASSERT_NE(view, nullptr);
    for (const char* text : {"", "noor@example", " noor@example.test"}) {
        view->SetEmail(QString::fromUtf8(text));
        view->signIn();
        EXPECT_EQ(view->GetAccountState()->GetErrorMessage(), QStringLiteral("Please enter a valid email address.")) << text;
        EXPECT_TRUE(view->IsLoginEnabled());
    }
    // An unwanted request would be sent through the event loop, so it gets 100 ms to show up
    // before its absence is asserted.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(LegacyChecks(), 0);
    EXPECT_TRUE(host->calls.empty());
    EXPECT_EQ(LastToast(), QStringLiteral("Please enter a valid email address."));
    // Editing the address withdraws the error.
    view->SetEmail(QStringLiteral("noor@example.test"));
    EXPECT_TRUE(view->GetAccountState()->GetErrorMessage().isEmpty());
    EXPECT_EQ(view->GetAccountState()->GetState(), LoadableStateBase::Idle);
}

// Follows one form through a refused attempt, a second attempt and a cancelled browser session.
// The controller's flag and the QML items are compared at each stage, so a binding that stops
// following the flag is noticed.
TEST_F(SignInScreensTest, LoginEnabledFollowsLoadingFailureAndCancel)
{
    LoginViewController* view = OnTheSignInScreen();
    ASSERT_NE(view, nullptr);
    QSignalSpy enabled(view, &LoginViewController::LoginEnabledChanged);
    // What the person can touch: the field, Continue and its pointer area.
    auto usable = [view] {
        std::vector<bool> items;
        for (const char* name : {"emailInput", "continueButton", "actionMouseArea"}) {
            auto* item = view->findChild<QQuickItem*>(QString::fromUtf8(name));
            // An item that is not found counts as disabled. The first check, which expects three
            // times true, therefore also proves that all three names exist, and gives the later
            // check for false its meaning.
            items.push_back(item && item->isEnabled());
        }
        return items;
    };
    EXPECT_EQ(usable(), std::vector<bool>(3, true));
    view->SetEmail(QStringLiteral("noor@example.test"));
    view->signIn();
    EXPECT_FALSE(view->IsLoginEnabled());
    EXPECT_EQ(usable(), std::vector<bool>(3, false));
    // The login must have reached the shell before it can be reported as failed, so the test waits
    // for the call first.
    ASSERT_TRUE(WaitFor([&] { return !host->calls.empty(); }));
    // The identity service refuses: the message is shown, the form is usable again.
    GUI_Auth0AuthFailed("access_denied");
    ASSERT_TRUE(WaitFor([&] { return view->IsLoginEnabled(); }));
    EXPECT_EQ(usable(), std::vector<bool>(3, true));
    EXPECT_EQ(view->GetAccountState()->GetErrorMessage(), QStringLiteral("Authentication failed."));
    EXPECT_EQ(LastToast(), QStringLiteral("Authentication failed."));
    // A lower bound: the test asks that changes are announced but leaves open how often the signal
    // may repeat.
    EXPECT_GE(enabled.count(), 3);
    // Again, and this time the person closes the browser.
    host->calls.clear();
    // The recorded calls were emptied just before, so the wait below is met by this attempt's call
    // and not by the first one's.
    view->signIn();
    EXPECT_FALSE(view->IsLoginEnabled());
    // Starting a new attempt withdraws the message of the failed one at once, without waiting for
    // a result.
    EXPECT_TRUE(view->GetAccountState()->GetErrorMessage().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return !host->calls.empty(); }));
    GUI_Auth0AuthCanceled();
    ASSERT_TRUE(WaitFor([&] { return view->IsLoginEnabled(); }));
    // Cancelling returns to Idle rather than to a failure, unlike the refusal above.
    EXPECT_EQ(view->GetAccountState()->GetState(), LoadableStateBase::Idle);
    // cancel() keeps the address and only tells the owner.
    QSignalSpy cancelled(view, &LoginViewController::OnCancelled);
    view->cancel();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(view->GetEmail(), QStringLiteral("noor@example.test"));
}

// Compares the form the window opens by itself with one created for PrivateRoom access. The hint
// exists in both and differs in visibility alone.
TEST_F(SignInScreensTest, ThePrivateRoomSignInShowsTheInvitationHint)
{
    LoginViewController* plain = OnTheSignInScreen();
    ASSERT_NE(plain, nullptr);
    auto* hint = plain->findChild<QQuickItem*>(QStringLiteral("invitationHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisible());
    // A QPointer turns null if the object is destroyed elsewhere, for instance by its parent, so
    // the delete at the end cannot hit an object that is already gone.
    QPointer<LoginViewController> privateRoom =
        LoginViewController::Create(window, window->GetRoot(), LoginViewAccessType::PrivateRoom);
    ASSERT_TRUE(privateRoom);
    EXPECT_TRUE(privateRoom->findChild<QQuickItem*>(QStringLiteral("invitationHint"))->isVisible());
    delete privateRoom;
}

// Sign-up takes the identity service's login call directly. With no address the last argument is
// the text "null", and the legacy check, which needs an address, is not asked.
TEST_F(SignInScreensTest, SignUpNeedsNoAddressAndSendsNoHint)
{
    LoginViewController* view = OnTheSignInScreen();
    ASSERT_NE(view, nullptr);
    view->SetEmail(QString());
    view->signUp();
    ASSERT_TRUE(WaitFor([&] { return !host->calls.empty(); }));
    ASSERT_EQ(host->calls.size(), 1u);
    EXPECT_TRUE(host->calls[0].starts_with("login(halvoren-apis,")) << host->calls[0];
    EXPECT_TRUE(host->calls[0].ends_with(",null)")) << host->calls[0];
    EXPECT_EQ(LegacyChecks(), 0);
}

TEST_F(SignInScreensTest, TheLastAddressIsOfferedAndATypedOneKept)
{
    // Stored before the window opens, so that the new form finds it.
    Configuration::SetPropertyString("lastLoggedEmail", "last@example.test");
    LoginViewController* view = OnTheSignInScreen();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEmail(), QStringLiteral("last@example.test"));
    QSignalSpy changed(view, &LoginViewController::EmailChanged);
    view->SetEmail(QStringLiteral("last@example.test"));
    // Setting the value the form already has must not emit the signal.
    EXPECT_EQ(changed.count(), 0);
    view->SetEmail(QStringLiteral("typed@example.test"));
    view->Reset();
    EXPECT_EQ(view->GetEmail(), QStringLiteral("typed@example.test"));
}

TEST_F(SignInScreensTest, APastedRoomLinkReachesLinkHandlingAndOtherTextNothing)
{
    LoginViewController* view = OnTheSignInScreen();
    ASSERT_NE(view, nullptr);
    // The host alone is not enough: this path names no room, and the next text is not a link at
    // all.
    view->joinRoomWithLink(QStringLiteral("https://127.0.0.1/pricing"));
    view->joinRoomWithLink(QStringLiteral("no link"));
    // Handling may be deferred, so events run for a while before the screen is taken as unchanged.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Login);
    // A room path with a valid UUID on the same host does leave the screen, and does so without a
    // signed-in account.
    view->joinRoomWithLink(QString::fromStdString("https://127.0.0.1/rooms/" + kRoom));
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::RoomAccess; }));
}

// The browser part runs in the shell: its loopback redirect brings the code back, the shell exchanges it
// and hands the credentials over; the account leads to the dashboard.
TEST_F(SignInScreensTest, ABrowserSignInEndToEndReachesTheDashboard)
{
    // Forwarding stays on for the whole case, so the login is really carried out by the shell.
    // OnTheSignInScreen() restores the value it found, which here is true.
    host->forward = true;
    LoginViewController* view = OnTheSignInScreen();
    ASSERT_NE(view, nullptr);
    QSignalSpy available(view, &LoginViewController::AccountAvailable);
    view->SetEmail(QStringLiteral("noor@example.test"));
    view->signIn();
    ASSERT_TRUE(WaitFor([&] { return !host->browserPages.empty(); }));
    // The page the shell would open in a browser holds all the test needs: the hint, the redirect
    // address and the state.
    const QUrlQuery query(host->browserPages.front());
    EXPECT_EQ(query.queryItemValue("login_hint"), QStringLiteral("noor@example.test"));
    // The redirect address is itself percent-encoded within the query and must be decoded before
    // it works as a URL.
    QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    // OAuth ties an answer to its request by the state, so the value is sent back exactly as it
    // came.
    redirect.setQuery(QStringLiteral("code=abc&state=") + query.queryItemValue("state"));
    QNetworkAccessManager network;
    // The test takes the browser's part here and fetches the redirect address with a code.
    QNetworkReply* reply = network.get(QNetworkRequest(redirect));
    ASSERT_TRUE(WaitFor([&] { return reply->isFinished(); }));
    reply->deleteLater();
    // Between the redirect and this screen lie the token request, the handover of the credentials
    // and the account request, which the service answers with kAccount because it carries an
    // authorization header.
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }));
    ASSERT_EQ(available.count(), 1);
    EXPECT_EQ(available.at(0).at(0).value<Backend::AccountInfoEntity>().id, "u-17");
}

TEST_F(SignInScreensTest, GuestContinueNeedsBothFieldsAndNoRunningRequest)
{
    GuestLoginViewController* guest = OnTheGuestScreen();
    ASSERT_NE(guest, nullptr);
    struct EnableCase {
        const char* name;
        const char* email;
        bool enabled;
    } cases[] = {{"", "", false}, {"Visitor", "", false}, {"", "visitor@example.test", false},
                 {"Visitor", "visitor@example", true}, {"Visitor", "visitor@example.test", true}};
    // Continue asks only that both fields are filled: "visitor@example" enables it although the
    // address is not valid. Validity is judged when the form is submitted.
    for (const EnableCase& c : cases) {
        guest->SetDisplayName(QString::fromUtf8(c.name));
        guest->SetEmail(QString::fromUtf8(c.email));
        EXPECT_EQ(guest->IsLoginEnabled(), c.enabled) << c.name << " " << c.email;
    }
}

TEST_F(SignInScreensTest, AnInvalidGuestAddressSendsNothing)
{
    GuestLoginViewController* guest = OnTheGuestScreen();
    ASSERT_NE(guest, nullptr);
    guest->SetDisplayName(QStringLiteral("Visitor"));
    guest->SetEmail(QStringLiteral("visitor@example"));
    // The button is enabled for this address, so signing in is where it gets rejected, before any
    // request.
    guest->guestSignIn();
    EXPECT_EQ(guest->GetAccountState()->GetErrorMessage(), QStringLiteral("Please enter a valid email address."));
    WaitFor([] { return false; }, 100);
    EXPECT_TRUE(fake->RequestsTo("/auth/accounts/guest").empty());
    // Editing clears the error.
    guest->SetEmail(QStringLiteral("visitor@example.test"));
    EXPECT_EQ(guest->GetAccountState()->GetState(), LoadableStateBase::Idle);
}

TEST_F(SignInScreensTest, AGuestSignInSendsBothValuesOnceAndAnnouncesTheAccountOnce)
{
    // The reply's data is empty and the session comes as a cookie. The account therefore has to be
    // fetched separately, and that cookie is what makes the service answer with kGuest. Browsers'
    // rules for the __Host- prefix ask for Secure and Path=/.
    guestAnswer = [] {
        return HT::FakeResponse{200, "{\"data\":{}}", {{"Set-Cookie", "__Host-jwt=guest-session; Path=/; Secure; HttpOnly"}}};
    };
    GuestLoginViewController* guest = OnTheGuestScreen();
    ASSERT_NE(guest, nullptr);
    QSignalSpy available(guest, &GuestLoginViewController::AccountAvailable);
    guest->SetDisplayName(QStringLiteral("Visitor"));
    guest->SetEmail(QStringLiteral("visitor@example.test"));
    guest->guestSignIn();
    // The form locks within the call itself, which is the running-request half of the enabling
    // rule.
    EXPECT_FALSE(guest->IsLoginEnabled());
    ASSERT_TRUE(WaitFor([&] { return available.count() > 0; }));
    // Goes on running events after the first announcement, so that a second one would be counted.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(available.count(), 1);
    EXPECT_TRUE(available.at(0).at(0).value<Backend::AccountInfoEntity>().isUserGuest);
    const auto sent = fake->RequestsTo("/auth/accounts/guest");
    // Stops the case before sent[0] is read if the request is missing or was repeated.
    ASSERT_EQ(sent.size(), 1u);
    const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
    EXPECT_EQ(body.value("email").toString(), QStringLiteral("visitor@example.test"));
    EXPECT_EQ(body.value("displayName").toString(), QStringLiteral("Visitor"));
    EXPECT_TRUE(guest->IsLoginEnabled());
}

TEST_F(SignInScreensTest, AGuestRefusedShowsTheAccountMessage)
{
    // The service's own text, "Bad e-mail", must not reach the person; the form and the toast show
    // the product's wording for a refused account.
    guestAnswer = [] { return HT::FakeResponse::Errors(QJsonObject{{"code", "E_AUTH"}, {"message", "Bad e-mail"}}, 401); };
    GuestLoginViewController* guest = OnTheGuestScreen();
    ASSERT_NE(guest, nullptr);
    guest->SetDisplayName(QStringLiteral("Visitor"));
    guest->SetEmail(QStringLiteral("visitor@example.test"));
    guest->guestSignIn();
    // guestSignIn() disables the form at once, so being enabled again means that the answer has
    // been handled.
    ASSERT_TRUE(WaitFor([&] { return guest->IsLoginEnabled(); }));
    EXPECT_EQ(guest->GetAccountState()->GetErrorMessage(), QStringLiteral("Wrong email or password. Please try again."));
    EXPECT_EQ(LastToast(), QStringLiteral("Wrong email or password. Please try again."));
}

TEST_F(SignInScreensTest, TheGuestFormIsPrefilledFromTheLastSignIn)
{
    // Both values are in the configuration before the form is created, and together they are
    // enough to enable Continue without typing.
    Configuration::SetPropertyString("lastLoggedEmail", "visitor@example.test");
    Configuration::SetPropertyString("displayName", "Visitor");
    GuestLoginViewController* guest = OnTheGuestScreen();
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->GetEmail(), QStringLiteral("visitor@example.test"));
    EXPECT_EQ(guest->GetDisplayName(), QStringLiteral("Visitor"));
    EXPECT_TRUE(guest->IsLoginEnabled());
    auto* input = guest->findChild<QQuickItem*>(QStringLiteral("displayNameInput"));
    ASSERT_NE(input, nullptr);
    // The cursor waits in the name field even though it is already filled.
    EXPECT_TRUE(input->hasActiveFocus());
}

// Failure reports name the backend host and the signed-in user: both follow a sign-in and a host switch.
TEST_F(SignInScreensTest, TelemetryContextFollowsTheAccountAndTheHost)
{
    auto api = Backend::BackendAPIService::Instance();
    // The connection is shared by the whole suite, so it is kept here and put back at the end;
    // later cases would otherwise address a host that is not the fake service.
    const Configuration::ConnectionInfo before = api->GetConnectionInfo();
    Backend::AccountService::Instance()->UpdateAccountInfo(*Backend::AccountInfoEntity::Create(kAccount));
    // Changes host and port only; the other connection settings stay those of the fake service.
    Configuration::ConnectionInfo other = before;
    other.hostname = "eu.staging.halvoren.studio";
    other.port = "8443";
    api->SaveConnectionInfo(other, true);
    // Read right after saving, without a reload of the connection, so saving alone must update the
    // reporter.
    const auto scope = Telemetry::ReportingClient::Instance().Scope();
    EXPECT_EQ(scope.tags.at("host"), "eu.staging.halvoren.studio");
    // The port is configured as the text "8443" but reported as a number.
    EXPECT_EQ(scope.contexts.at("host").at("port"), 8443);
    // The reporter is told of the user by the configured e-mail and name, never the account's ID.
    const auto user = Telemetry::ReportingClient::Instance().User();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->id, "");
    api->SaveConnectionInfo(before, false);
}

} // namespace SignInScreensTesting
