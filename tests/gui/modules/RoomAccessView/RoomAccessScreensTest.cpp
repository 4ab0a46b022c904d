// The room access screen and its child screens in the real main window (Xvfb, lavapipe) against the
// fake service: a granted room, every refusal's screen with its exact texts and its way out, the two
// mended faults (an invite whose check fails in transport, a hash request overtaken by a newer one), the
// two-factor code entry typed key by key on the real digit input and the two-factor set-up, and the guest
// and sign-in paths of a room link and of a special invite. Screens are written to the screenshot folder.
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AccountService.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "modules/DigitCodeInput/DigitCodeInputController.h"
#include "modules/LoginView/GuestLoginViewController.h"
#include "modules/LoginView/LoginViewController.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "modules/RoomAccessView/RoomAccessRequests.h"
#include "modules/RoomAccessView/RoomAccessViewController.h"
#include "modules/TwoFactorAuth/TwoFactorAuthController.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/gui/SignedInWindow.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace RoomAccessScreensTesting {

// The paths carry the same ids that the answers below give out: "room-7" and "hash-7". An invite
// that is accepted returns "hash-7" as its room hash, and that leads to this access path, so an id
// changed here must be changed in the answers too.
const QString kAccessPath = QStringLiteral("/admin-api/api/rooms/byHash/hash-7/access");
const QString kValidatePath = QStringLiteral("/admin-api/api/rooms/room-7/invites/special/validateSpecial");
const QString kAcceptPath = QStringLiteral("/admin-api/api/rooms/room-7/invites/special/accept");
const QString kVerifyPath = QStringLiteral("/auth/room/hash-7/verifyMFA");
const QString kActivationPath = QStringLiteral("/auth/mfa/request-activation");
const QString kGuestPath = QStringLiteral("/auth/accounts/guest");

// Builds the access answer for a signed-in user. The arguments choose the screen: (true) grants
// the room, (false, false) gives the private-room refusal, (false, true, true, true) the code
// entry, and (false, true, true, false) the two-factor set-up. The defaults describe a room
// without two-factor protection.
QJsonObject Access(bool canJoin, bool hasAccess = true, bool mfaProtected = false, bool mfaSetUp = false)
{
    return QJsonObject{
        {"room", QJsonObject{{"id", "room-7"}, {"hash", "hash-7"}, {"displayName", "Grade"}, {"isPublic", true},
                             {"roomState", QJsonObject{{"isMFAProtected", mfaProtected}}}}},
        {"user", QJsonObject{{"canJoinRoom", canJoin}, {"hasAccess", hasAccess}, {"hasMFASetUp", mfaSetUp},
                             {"permissions", QJsonObject{}}}}};
}

// Signed out: a public room asks for a guest, a private one for a sign-in.
QJsonObject SignedOutAccess(bool isPublic)
{
    // There is no "user" object here, and the hash stands under "roomHash" instead of "hash" as in
    // Access().
    return QJsonObject{{"room", QJsonObject{{"id", "room-7"}, {"roomHash", "hash-7"}, {"isPublic", isPublic}}}};
}

// The text "refused" is not arbitrary: the set-up test expects to read it in the error label.
HT::FakeResponse ServiceError(int status)
{
    return HT::FakeResponse::Errors(QJsonObject{{"code", "E"}, {"message", "refused"}}, status);
}

// A failure of the transport itself: the service refuses the client before any answer is read.
HT::FakeResponse TransportFailure()
{
    return HT::FakeResponse::Errors(QJsonObject{{"message", "Invalid user agent"}}, 401);
}

QImage Save(QWindow& window, const QString& name)
{
    return HT::SaveWindowPicture(window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), name);
}

// The fake service and the host live for the whole suite, while the window and the view are made
// anew for each test. The handlers are registered once and call the static answer functions when a
// request arrives, so a test changes the service's behaviour by assigning to one of them, even in
// the middle of a flow.
class RoomAccessScreensTest : public testing::Test {
protected:
    // The order matters: the Qt application comes before anything that draws or uses the network,
    // the fake service before the client is pointed at it, and the host last because it takes the
    // service's base address.
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        // The lambda looks up accessAnswer at each request rather than copying it at registration.
        // Passing accessAnswer itself to On() would freeze the value it holds now, which is still
        // empty.
        fake->On("GET", kAccessPath, [](const HT::ReceivedRequest&) { return accessAnswer(); });
        fake->On("POST", kValidatePath, [](const HT::ReceivedRequest&) { return validateAnswer(); });
        fake->On("POST", kAcceptPath, [](const HT::ReceivedRequest&) { return acceptAnswer(); });
        fake->On("POST", kVerifyPath, [](const HT::ReceivedRequest&) { return verifyAnswer(); });
        fake->On("POST", kActivationPath, [](const HT::ReceivedRequest&) { return activationAnswer(); });
        fake->On("POST", kGuestPath, [](const HT::ReceivedRequest&) {
            return HT::FakeResponse{200, "{\"data\":{}}", {{"Set-Cookie", "__Host-jwt=guest; Path=/; Secure; HttpOnly"}}};
        });
        // The account behind the guest session. It has the same e-mail address and display name
        // that the invite test types into the guest form.
        fake->On("GET", "/auth/accounts/me", [](const HT::ReceivedRequest&) {
            return HT::FakeResponse::Data(QJsonObject{{"id", "g-5"}, {"email", "visitor@example.test"},
                                                      {"displayName", "Visitor"}, {"isUserGuest", true}});
        });
        // Whatever else the window asks for gets an empty list, so a test has to describe only the
        // requests it is about.
        fake->SetFallback([](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(QJsonArray()); });
        HT::PointTheClientAt(*fake);
        host = new HT::ShellTestHost(QUrl(QString::fromStdString(fake->BaseUrl())));
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    static void TearDownTestSuite()
    {
        // The window goes first because it may still use the host and the service, and the Qt
        // application goes last because the others were created under it.
        HalvorenApp::Instance()->DestroyMainWindow();
        delete host;
        delete fake;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        // The answers are static and outlive a test, so each one is put back to its successful
        // default here, apart from the code verification, which refuses until a test says
        // otherwise.
        accessAnswer = [] { return std::optional(HT::FakeResponse::Data(Access(true))); };
        validateAnswer = [] { return HT::FakeResponse::Data(QJsonObject{{"valid", true}, {"roomId", "room-7"}}); };
        acceptAnswer = [] {
            return HT::FakeResponse::Data(QJsonArray{QJsonObject{{"is_accepted", true}, {"room_hash", "hash-7"}}});
        };
        verifyAnswer = [] { return HT::FakeResponse::Data(QJsonObject{{"isVerified", false}}); };
        activationAnswer = [] { return HT::FakeResponse::Data(QJsonObject{}); };
        SignIn();
        // The tests compare absolute request counts, so the record of earlier tests and of the
        // sign-in must be gone before the view sends its first request.
        fake->ClearRequests();
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 640);
        window->show();
        // The view is created in this window and the tests look up its QML items by name, so the
        // scene has to be ready first. A failed assertion here ends the set-up and the test body
        // does not run.
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }));
        view = RoomAccessViewController::Create(window);
        ASSERT_NE(view, nullptr);
        // The spies are attached before any request, so a signal emitted at once is counted as
        // well.
        available = std::make_unique<QSignalSpy>(view.data(), &RoomAccessViewController::AccessAvailable);
        cancelled = std::make_unique<QSignalSpy>(view.data(), &RoomAccessViewController::OnCancelled);
    }
    void TearDown() override
    {
        // The spies watch the view, so they go before it. The view in turn goes before its window.
        // Deleting is harmless when the view has already gone, since the QPointer is then null.
        available.reset();
        cancelled.reset();
        delete view.data();
        HalvorenApp::Instance()->DestroyMainWindow();
        window.reset();
        SignOut();
    }

    static void SignIn() { HT::SignInForTest("u-1"); }
    static void SignOut() { HT::SignOutForTest(); }

    // Gives the screen now in the view if it is of the wanted type. The result is null when the
    // view is gone, when it shows nothing and when it shows another screen, so one null check in a
    // wait covers all three.
    template <typename Child>
    Child* Shown() const
    {
        return qobject_cast<Child*>(view ? view->GetContent() : nullptr);
    }
    // Needs a living view, unlike Shown(), which accepts a missing one.
    bool LoadingShown() const
    {
        auto* loading = view->findChild<QQuickItem*>(QStringLiteral("accessLoadingView"));
        return loading && loading->isVisible();
    }
    static size_t Sent(const QString& path) { return fake->RequestsTo(path).size(); }
    // An empty string stands for no window, no toast handler and no toast alike.
    QString LastToast() const
    {
        const ToastNotificationHandler* toasts = window ? window->GetToastHandler() : nullptr;
        return toasts && !toasts->GetShown().empty() ? toasts->GetShown().back().message : QString();
    }
    // Clicks through the window rather than calling the item, so the item must really be reachable
    // at its centre. For an item of 100 by 40 the local point (50, 20) is mapped to the scene. The
    // assertion leaves only this helper, so after a null item the calling test goes on with a
    // recorded failure.
    void Click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QCoreApplication::processEvents();
    }
    // The events go to the window, which hands them to the item with the keyboard focus. Without a
    // focused input the keys have no effect, so a test waits for the focus before typing.
    void Key(Qt::Key key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window.get(), &press);
        QCoreApplication::sendEvent(window.get(), &release);
        QCoreApplication::processEvents();
    }
    // Valid for 0 to 9, where the Qt key codes are consecutive: 6 gives Qt::Key_6 with the text
    // "6".
    void Digit(int digit) { Key(static_cast<Qt::Key>(Qt::Key_0 + digit), QString::number(digit)); }

    static inline HT::FakeService* fake = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
    // An empty optional holds the request open until AnswerStalled() is called. The other answers
    // have no such state, so only the access request can be held.
    static inline std::function<std::optional<HT::FakeResponse>()> accessAnswer;
    static inline std::function<HT::FakeResponse()> validateAnswer;
    static inline std::function<HT::FakeResponse()> acceptAnswer;
    static inline std::function<HT::FakeResponse()> verifyAnswer;
    static inline std::function<HT::FakeResponse()> activationAnswer;
    std::shared_ptr<MainWindow> window;
    // Becomes null by itself when the view is deleted, which lets TearDown and Shown() cope with a
    // view that has already gone.
    QPointer<RoomAccessViewController> view;
    std::unique_ptr<QSignalSpy> available;
    std::unique_ptr<QSignalSpy> cancelled;
};

TEST_F(RoomAccessScreensTest, AGrantedRoomIsHandedOnOnceWhileTheLoadingViewComesAndGoes)
{
    accessAnswer = [] { return std::optional<HT::FakeResponse>(); }; // held until answered
    view->AccessRoom(std::string("hash-7"));
    // Once the service has recorded the request the client is certainly waiting, so the loading
    // view can be checked without a race.
    ASSERT_TRUE(WaitFor([] { return Sent(kAccessPath) == 1; }));
    EXPECT_TRUE(LoadingShown());
    fake->AnswerStalled(HT::FakeResponse::Data(Access(true)));
    ASSERT_TRUE(WaitFor([&] { return available->count() > 0; }));
    // A condition that is never true turns WaitFor into a plain pause. A second signal would
    // arrive in this time and be caught by the count below; checking at once could miss it.
    WaitFor([] { return false; }, 150);
    EXPECT_EQ(available->count(), 1);
    EXPECT_EQ(available->at(0).at(0).value<Backend::RoomAccessEntity>().fullRoom->id, "room-7");
    EXPECT_FALSE(LoadingShown());
    EXPECT_EQ(view->GetContent(), nullptr);
    EXPECT_TRUE(LastToast().isEmpty()) << "the empty message of a new request shows nothing";
}

// Each refusal's screen with its exact texts; its OK gives up once.
TEST_F(RoomAccessScreensTest, RefusalScreensTable)
{
    // One row per refusal: act sets the answers and starts the request, the texts are compared
    // exactly, and a null screenshot means that no picture is written.
    struct Case {
        const char* name;
        std::function<void(RoomAccessViewController&)> act;
        QString title;
        QString message;
        const char* screenshot;
    };
    const QString privateRoom = QStringLiteral("Private Room.");
    const std::vector<Case> cases{
        {"no access to a private room",
         [](RoomAccessViewController& v) {
             // The lambda captures nothing and can still assign the answer, because the answers
             // are static members.
             accessAnswer = [] { return std::optional(HT::FakeResponse::Data(Access(false, false))); };
             v.AccessRoom(std::string("hash-7"));
         },
         privateRoom,
         "Oops, you don't have access to this private room.\nPlease contact the room owner and ask for an invite.",
         "room-access-private-room"},
        {"the service fails",
         [](RoomAccessViewController& v) {
             accessAnswer = [] { return std::optional(ServiceError(500)); };
             v.AccessRoom(std::string("hash-7"));
         },
         "Let's try this again.", "An unexpected error occurred. If this issue continues, please contact support.",
         "room-access-error"},
        {"an invalid invite",
         [](RoomAccessViewController& v) {
             // The flow ends at the validation, so the acceptance and access answers left by
             // earlier rows do not matter.
             validateAnswer = [] { return HT::FakeResponse::Data(QJsonObject{{"valid", false}}); };
             v.AccessRoom(std::make_pair(std::string("code-1"), std::string("room-7")));
         },
         "Invalid invite",
         "The invite to this room is no longer valid. Please contact a room administrator and ask for a new invite.",
         "room-access-invalid-invite"},
        {"an invite not accepted",
         [](RoomAccessViewController& v) {
             // The validation must be set back to valid, since the row before left it refusing.
             // Only then does the flow get as far as the refused acceptance.
             validateAnswer = [] { return HT::FakeResponse::Data(QJsonObject{{"valid", true}}); };
             acceptAnswer = [] { return HT::FakeResponse::Data(QJsonArray{QJsonObject{{"is_accepted", false}}}); };
             v.AccessRoom(std::make_pair(std::string("code-1"), std::string("room-7")));
         },
         privateRoom,
         QStringLiteral("It looks like this link is expired. It looks like you\u2019re not invited to this private room. "
                        "Please contact the owner for access."),
         "room-access-invite-expired"},
        {"a kind without a name",
         [](RoomAccessViewController& v) {
             // The number is cast to a kind for which there is no name, and the exception is
             // handed straight to the view without a request. It must end in the same texts as a
             // failing service.
             v.HandleAccessError(RoomAccessException(static_cast<RoomAccessError>(9), std::nullopt));
         },
         "Let's try this again.", "An unexpected error occurred. If this issue continues, please contact support.",
         nullptr},
    };
    // All rows run on the same view, so each one also checks the change from the previous error
    // screen to the next. The order counts, because answers set by one row stay in force for the
    // following ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cancelled->clear();
        // From the second row on, an error screen is already there when the request starts.
        // Without comparing against it the wait would end at once and the old screen's texts would
        // be checked.
        const QPointer<QQuickItem> before = view->GetContent();
        c.act(*view);
        ASSERT_TRUE(WaitFor([&] { return view->GetContent() != before && Shown<RoomAccessErrorViewController>(); }));
        auto* error = Shown<RoomAccessErrorViewController>();
        // Compared as std::string so that a mismatch prints readable text.
        EXPECT_EQ(error->GetTitle().toStdString(), c.title.toStdString());
        EXPECT_EQ(error->GetMessage().toStdString(), c.message.toStdString());
        auto* shownMessage = error->findChild<QQuickItem*>(QStringLiteral("errorMessage"));
        ASSERT_NE(shownMessage, nullptr);
        EXPECT_EQ(shownMessage->property("text").toString().toStdString(), c.message.toStdString());
        EXPECT_TRUE(WaitFor([&] { return !LoadingShown(); }));
        // A long message wraps in the column instead of squeezing the image panel beside it.
        auto* image = error->findChild<QQuickItem*>(QStringLiteral("landingImage"));
        ASSERT_NE(image, nullptr);
        // The layout may need a few frames to settle, so the width is waited for instead of read
        // once.
        EXPECT_TRUE(WaitFor([&] { return image->width() >= 200; }, 3000)) << image->width() << " of " << window->width();
        if (before) {
            EXPECT_EQ(before->parentItem(), nullptr) << "the screen before left the scene";
        }
        if (c.screenshot) {
            Save(*window, QString::fromUtf8(c.screenshot));
        }
        Click(error->findChild<QQuickItem*>(QStringLiteral("okButton")));
        // The spy was cleared at the start of the row, so a count of one belongs to this click
        // alone.
        EXPECT_TRUE(WaitFor([&] { return cancelled->count() == 1; }));
    }
    // No refusal may hand a room on, and this count covers all the rows together.
    EXPECT_EQ(available->count(), 0);
}

// Mended: an invite whose validation or acceptance fails in transport used to leave an empty screen.
TEST_F(RoomAccessScreensTest, AnInviteThatCannotBeCheckedShowsTheUnknownErrorWithAWayOut)
{
    // The first pass fails at the validation. The second needs a valid validation to reach the
    // acceptance, which is why the loop body restores that answer at its end.
    for (const bool atValidation : {true, false}) {
        SCOPED_TRACE(atValidation ? "validation" : "acceptance");
        if (atValidation)
            validateAnswer = TransportFailure;
        else
            acceptAnswer = TransportFailure;
        // Created before the request, so that the line logged for this pass falls within what it
        // watches.
        HT::LogTail log;
        const QPointer<QQuickItem> before = view->GetContent();
        view->AccessRoom(std::make_pair(std::string("code-1"), std::string("room-7")));
        ASSERT_TRUE(WaitFor([&] { return view->GetContent() != before && Shown<RoomAccessErrorViewController>(); }));
        EXPECT_EQ(Shown<RoomAccessErrorViewController>()->GetTitle(), QStringLiteral("Let's try this again."));
        EXPECT_TRUE(log.Contains("RoomAccessError::Unknown"));
        // Its OK gives up (the refusal of the client also starts the updater, whose window may take the
        // pointer: the button's action is called as its click calls it).
        cancelled->clear();
        EXPECT_NE(Shown<RoomAccessErrorViewController>()->findChild<QQuickItem*>(QStringLiteral("okButton")), nullptr);
        // Invoked by name on the same thread, so the call is direct and the signal can be counted
        // immediately afterwards, without a wait.
        QMetaObject::invokeMethod(Shown<RoomAccessErrorViewController>(), "cancel");
        EXPECT_EQ(cancelled->count(), 1);
        validateAnswer = [] { return HT::FakeResponse::Data(QJsonObject{{"valid", true}}); };
    }
    // Both failures come before the room's hash is known, so neither pass may get as far as the
    // access request.
    EXPECT_EQ(Sent(kAccessPath), 0u);
}

// Mended: a hash request replaced by a newer one used to open the lobby a second time when it succeeded.
TEST_F(RoomAccessScreensTest, OnlyTheNewestHashRequestHandsTheRoomOn)
{
    int asked = 0;
    // The counter tells the requests apart: at the first call asked becomes 1 and the request is
    // held, at the second it becomes 2 and the room is granted.
    accessAnswer = [&asked] {
        // The first request is held; the second is granted at once.
        return ++asked == 1 ? std::optional<HT::FakeResponse>() : std::optional(HT::FakeResponse::Data(Access(true)));
    };
    view->AccessRoom(std::string("hash-7"));
    // The first request must have reached the service before the second is sent, otherwise the
    // counter could not be relied on to hold the older one.
    ASSERT_TRUE(WaitFor([] { return Sent(kAccessPath) == 1; }));
    view->AccessRoom(std::string("hash-7"));
    ASSERT_TRUE(WaitFor([&] { return available->count() == 1; }));
    // The overtaken request now succeeds late, after the room has already been handed on. The
    // count must still be one after the pause.
    fake->AnswerStalled(HT::FakeResponse::Data(Access(true)));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(available->count(), 1);
}

// Mended: the screen released while its hash request ran (the window moved on to another screen) ran Qt
// 6.4's continuation into its missing context (an assertion in a debug build, in release a future that
// never finished). The answer now finds the screen gone and does nothing.
TEST_F(RoomAccessScreensTest, AScreenReleasedWhileItsHashRequestRunsTakesTheLateAnswerQuietly)
{
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted ? "granted" : "refused");
        accessAnswer = [] { return std::optional<HT::FakeResponse>(); }; // held until answered
        // Clears the first pass's request, so that waiting for a count of one means the request of
        // this pass.
        fake->ClearRequests();
        view->AccessRoom(std::string("hash-7"));
        ASSERT_TRUE(WaitFor([] { return Sent(kAccessPath) == 1; }));
        // The spies go before the view they watch, as in TearDown.
        available.reset();
        cancelled.reset();
        delete view.data();
        // Both kinds of late answer are tried, since success and failure are handled on different
        // paths.
        fake->AnswerStalled(granted ? HT::FakeResponse::Data(Access(true)) : ServiceError(500));
        WaitFor([] { return false; }, 300);
        EXPECT_TRUE(LastToast().isEmpty());
        // A fresh view with fresh spies serves the next pass, and after the last pass the check
        // below and TearDown.
        view = RoomAccessViewController::Create(window);
        ASSERT_NE(view, nullptr);
        available = std::make_unique<QSignalSpy>(view.data(), &RoomAccessViewController::AccessAvailable);
        cancelled = std::make_unique<QSignalSpy>(view.data(), &RoomAccessViewController::OnCancelled);
    }
    // The next screen works as ever.
    accessAnswer = [] { return std::optional(HT::FakeResponse::Data(Access(true))); };
    view->AccessRoom(std::string("hash-7"));
    EXPECT_TRUE(WaitFor([&] { return available->count() == 1; }));
}

// Five digits send nothing; the sixth one request; a refusal shows its message, which Backspace clears; an
// accepted code asks for the same room again.
TEST_F(RoomAccessScreensTest, TheCodeEntryTypedKeyByKey)
{
    accessAnswer = [] { return std::optional(HT::FakeResponse::Data(Access(false, true, true, true))); };
    view->AccessRoom(std::string("hash-7"));
    ASSERT_TRUE(WaitFor([&] { return Shown<TwoFactorAuthController>() != nullptr; }));
    auto* entry = Shown<TwoFactorAuthController>();
    auto* input = entry->findChild<DigitCodeInputController*>(QStringLiteral("codeTextInput"));
    auto* verify = entry->findChild<QQuickItem*>(QStringLiteral("verifyButton"));
    auto* errorLabel = entry->findChild<QQuickItem*>(QStringLiteral("errorLabel"));
    ASSERT_TRUE(input && verify && errorLabel);
    // The keys follow the focus, so typing any earlier would lose digits.
    ASSERT_TRUE(WaitFor([&] { return input->hasActiveFocus(); }));
    QSignalSpy verified(entry, &TwoFactorAuthController::CodeVerified);
    for (int digit : {1, 2, 3, 4, 5})
        Digit(digit);
    EXPECT_EQ(input->GetCode(), QStringLiteral("12345"));
    // Gives a request sent too early the time to arrive before the zero count is checked.
    WaitFor([] { return false; }, 150);
    EXPECT_EQ(Sent(kVerifyPath), 0u);
    EXPECT_FALSE(verify->isEnabled());
    Save(*window, QStringLiteral("two-factor-code-entry"));
    Digit(6);
    ASSERT_TRUE(WaitFor([] { return Sent(kVerifyPath) == 1; }));
    const QJsonObject body = QJsonDocument::fromJson(fake->RequestsTo(kVerifyPath)[0].body).object();
    EXPECT_EQ(body.value("mfa_code").toString(), QStringLiteral("123456"));
    ASSERT_TRUE(WaitFor([&] { return errorLabel->isVisible(); }));
    EXPECT_EQ(errorLabel->property("text").toString(), QStringLiteral("The code is invalid!"));
    EXPECT_TRUE(verify->isEnabled());
    Save(*window, QStringLiteral("two-factor-code-refused"));
    // Takes the 6 away and leaves "12345", so the code is incomplete again: the message goes and
    // the button is disabled.
    Key(Qt::Key_Backspace);
    EXPECT_FALSE(errorLabel->isVisible());
    EXPECT_FALSE(verify->isEnabled());
    // The same six digits again, accepted this time; the room is asked for again.
    verifyAnswer = [] { return HT::FakeResponse::Data(QJsonObject{{"isVerified", true}}); };
    // Both answers must be in place before the sixth digit is typed, because that key alone sends
    // the code and, once it is accepted, the new access request.
    accessAnswer = [] { return std::optional(HT::FakeResponse::Data(Access(true))); };
    Digit(6);
    ASSERT_TRUE(WaitFor([&] { return available->count() == 1; }));
    WaitFor([] { return false; }, 150);
    // The refused code must not have emitted the signal, so the total is one although two codes
    // were sent. The two access requests are the opening one and the one after the accepted code.
    EXPECT_EQ(verified.count(), 1);
    EXPECT_EQ(Sent(kVerifyPath), 2u);
    EXPECT_EQ(Sent(kAccessPath), 2u);
    EXPECT_EQ(available->count(), 1);
    EXPECT_EQ(entry->parentItem(), nullptr) << "the code entry left the screen";
}

TEST_F(RoomAccessScreensTest, TheSetUpSendsOneRequestAndCanBeRetried)
{
    // Protected by two factors, but with none set up for the user: this leads to the set-up
    // instead of the code entry.
    accessAnswer = [] { return std::optional(HT::FakeResponse::Data(Access(false, true, true, false))); };
    activationAnswer = [] { return ServiceError(500); };
    view->AccessRoom(std::string("hash-7"));
    ASSERT_TRUE(WaitFor([&] { return Shown<TwoFactorAuthSetupController>() != nullptr; }));
    auto* setup = Shown<TwoFactorAuthSetupController>();
    auto* button = setup->findChild<QQuickItem*>(QStringLiteral("setupButton"));
    auto* errorLabel = setup->findChild<QQuickItem*>(QStringLiteral("errorLabel"));
    ASSERT_TRUE(button && errorLabel);
    EXPECT_FALSE(errorLabel->isVisible());
    // The long title wraps inside the window at its smallest size instead of running off its edge.
    auto* title = setup->findChild<QQuickItem*>(QStringLiteral("setupTitle"));
    ASSERT_NE(title, nullptr);
    // Mapped to the scene because the title's own coordinates say nothing about the window's edge.
    // The second check allows one pixel for rounding between the text's width and the item's.
    const QRectF titleArea = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    EXPECT_LE(titleArea.right(), window->width());
    EXPECT_LE(title->property("contentWidth").toReal(), title->width() + 1);
    Save(*window, QStringLiteral("two-factor-set-up"));
    Click(button);
    ASSERT_TRUE(WaitFor([&] { return errorLabel->isVisible(); }));
    EXPECT_EQ(Sent(kActivationPath), 1u);
    EXPECT_EQ(errorLabel->property("text").toString(), QStringLiteral("refused"));
    EXPECT_TRUE(button->isEnabled());
    // A failed request must keep the screen open for another try; only the successful one below
    // leaves it.
    EXPECT_EQ(cancelled->count(), 0);
    activationAnswer = [] { return HT::FakeResponse::Data(QJsonObject{}); };
    Click(button);
    ASSERT_TRUE(WaitFor([&] { return cancelled->count() == 1; }));
    EXPECT_EQ(Sent(kActivationPath), 2u);
    EXPECT_EQ(LastToast(), QStringLiteral("Please check your email for instructions on how to activate 2FA"));
}

// A public room's guest screen offers signing in instead: the private-room sign-in for the same room.
TEST_F(RoomAccessScreensTest, TheGuestScreenLeadsToThePrivateRoomSignIn)
{
    // SetUp has signed in already, so the signed-out paths have to undo that first.
    SignOut();
    accessAnswer = [] { return std::optional(HT::FakeResponse::Data(SignedOutAccess(true))); };
    view->AccessRoom(std::string("hash-7"));
    ASSERT_TRUE(WaitFor([&] { return Shown<GuestLoginViewController>() != nullptr; }));
    // Emits the screen's signal directly, so this covers the view's reaction to it and not the
    // button that triggers it.
    Q_EMIT Shown<GuestLoginViewController>()->OnSignInRequested();
    ASSERT_TRUE(WaitFor([&] { return Shown<LoginViewController>() != nullptr; }));
    EXPECT_EQ(Shown<LoginViewController>()->GetLoginViewAccessType(), LoginViewAccessType::PrivateRoom);
    // A private room asks for the sign-in at once.
    accessAnswer = [] { return std::optional(HT::FakeResponse::Data(SignedOutAccess(false))); };
    view->AccessRoom(std::string("hash-7"));
    // A sign-in screen from the step before is already showing, so its type alone proves nothing.
    // The second access request shows that the private room was really asked for, and the parent
    // item that the screen is in the scene.
    ASSERT_TRUE(WaitFor([&] {
        auto* login = Shown<LoginViewController>();
        return login && login->parentItem() && Sent(kAccessPath) == 2;
    }));
    // Signing in there asks for the room again.
    SignIn();
    accessAnswer = [] { return std::optional(HT::FakeResponse::Data(Access(true))); };
    // The session and the granting answer must be ready first, because this signal makes the view
    // ask for the room again.
    Q_EMIT Shown<LoginViewController>()->AccountAvailable(Backend::AccountInfoEntity{});
    ASSERT_TRUE(WaitFor([&] { return available->count() == 1; }));
    // One request for the public room, one for the private room and one after signing in. Moving
    // from the guest screen to the sign-in therefore sent none.
    EXPECT_EQ(Sent(kAccessPath), 3u);
}

// Signed out, a special invite goes through the guest sign-in, then a second validation, the acceptance and
// the hash request, each once.
TEST_F(RoomAccessScreensTest, AnInviteWhileSignedOutGoesThroughTheGuestSignIn)
{
    SignOut();
    view->AccessRoom(std::make_pair(std::string("code-1"), std::string("room-7")));
    ASSERT_TRUE(WaitFor([&] { return Shown<GuestLoginViewController>() != nullptr; }));
    // The code is checked before the visitor is asked for anything, but the invite is not accepted
    // until there is an account to accept it with.
    EXPECT_EQ(Sent(kValidatePath), 1u);
    EXPECT_EQ(Sent(kAcceptPath), 0u);
    auto* guest = Shown<GuestLoginViewController>();
    guest->SetDisplayName(QStringLiteral("Visitor"));
    guest->SetEmail(QStringLiteral("visitor@example.test"));
    // Calls the form's action directly. The fake service answers with a session cookie and the
    // guest's account, and the view then takes up the invite again by itself.
    guest->guestSignIn();
    ASSERT_TRUE(WaitFor([&] { return available->count() == 1; }));
    // Leaves time for a repeated request or a second signal to show up in the counts below.
    WaitFor([] { return false; }, 150);
    EXPECT_EQ(Sent(kGuestPath), 1u);
    EXPECT_EQ(Sent(kValidatePath), 2u);
    EXPECT_EQ(Sent(kAcceptPath), 1u);
    EXPECT_EQ(Sent(kAccessPath), 1u);
    EXPECT_EQ(available->count(), 1);
}

} // namespace RoomAccessScreensTesting
