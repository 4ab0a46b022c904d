// Browser sign-ins that do not end in stored credentials, against the fake identity service: a keyring
// that does not take them (a D-Bus session without a Secret Service) answers failed with nothing
// handed over, and a browser page left unanswered answers cancelled after the time-out.
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "GuiStub.h"
#include "ShellCallbacks.h"
#include "config/Configuration.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"

namespace GuiStub = Halvoren::Test::GuiStub;
namespace HT = Halvoren::Test;
using HT::WaitFor;

namespace {

// Stands in for the user's browser: while it lives, https pages that Qt is asked to open land in
// pages and no real browser starts.
class Browser : public QObject {
    Q_OBJECT
public:
    // Qt finds the handler by its name through the meta-object system, so Open has to stay a slot
    // and keep its spelling.
    Browser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open"); }
    // The handler table is global to the process and would otherwise still name this object after
    // its end.
    ~Browser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    std::vector<QUrl> pages;

public Q_SLOTS:
    void Open(const QUrl& url) { pages.push_back(url); }
};

class SignInFailure : public testing::Test {
protected:
    void SetUp() override
    {
        GuiStub::Reset();
        HT::TrustTestCertificateAuthority();
        // The token endpoint grants each request, so a failure in these tests comes from a later
        // step, and the counter shows whether that step was reached.
        identity.On("POST", "/oauth/token", [this](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> {
            ++tokenRequests;
            return HT::FakeResponse::Json(200, {{"id_token", "id-1"}, {"access_token", "access-1"}, {"expires_in", 3600}});
        });
    }
    std::vector<std::string> Answers()
    {
        std::vector<std::string> answers;
        // rfind with position 0 tests for a prefix only: "Auth0AuthCanceled()" is kept, a call
        // with Auth0 further in is not.
        for (const std::string& call : GuiStub::Calls())
            if (call.rfind("Auth0", 0) == 0)
                answers.push_back(call);
        return answers;
    }

    HT::FakeService identity;
    HVQtBridge bridge;
    // Members are built in the order of declaration: identity and bridge have to stand above
    // shell, whose initialiser uses both.
    ShellCallbacks shell{bridge, QUrl(QString::fromStdString(identity.BaseUrl()))};
    Browser browser;
    int tokenRequests = 0;
};

TEST_F(SignInFailure, CredentialsTheKeyringDidNotTakeAreNotHandedOver)
{
    shell.Install();
    bridge.callbacks.onAuth0UniversalLogin("apis", "openid", nullptr);
    // Checked without a wait: the page has to be asked for before the login callback returns.
    ASSERT_EQ(browser.pages.size(), 1u);
    const QUrlQuery query(browser.pages.front());
    QUrl answer(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    // The answer must carry the state of this very request: for a page with state=xyz it becomes
    // code=abc&state=xyz on the redirect address.
    answer.setQuery(QStringLiteral("code=abc&state=") + query.queryItemValue(QStringLiteral("state")));
    QNetworkAccessManager network;
    QNetworkReply* visit = network.get(QNetworkRequest(answer));
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }, 20000));
    visit->deleteLater();
    // One token request shows that the code was exchanged, so the failure arose after the service
    // had agreed.
    EXPECT_EQ(tokenRequests, 1);
    ASSERT_EQ(Answers().size(), 1u) << Answers().front();
    EXPECT_EQ(Answers().front().rfind("Auth0AuthFailed(", 0), 0u) << Answers().front();
    // A renewal that the keyring does not keep either.
    GuiStub::Calls().clear();
    // A renewal starts from a refresh token and needs no page. The list was emptied first, or the
    // sign-in's failure would end the wait at once.
    bridge.callbacks.onAuth0RenewCredentials("refresh-0", "apis", "openid");
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }, 20000));
    EXPECT_EQ(Answers().front().rfind("Auth0AuthFailed(", 0), 0u) << Answers().front();
    EXPECT_EQ(Answers().size(), 1u);
}

TEST_F(SignInFailure, APageLeftUnansweredEndsAsCancelled)
{
    // Set before the sign-in starts, and short enough to run out within the 5000 ms waited for
    // below.
    Halvoren::Configuration::SetPropertyInt(ShellCallbacks::kTimeoutKey, 1);
    shell.Install();
    bridge.callbacks.onAuth0UniversalLogin("apis", "openid", "noor@example.test");
    ASSERT_EQ(browser.pages.size(), 1u);
    const QUrl redirect(QUrlQuery(browser.pages.front()).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    ASSERT_TRUE(WaitFor([&] { return !Answers().empty(); }, 5000));
    EXPECT_EQ(Answers(), std::vector<std::string>{"Auth0AuthCanceled()"});
    // The redirect no longer listens: a late answer reaches nothing.
    QNetworkAccessManager network;
    // Any network error will do here, since only the lack of a listener matters.
    QNetworkReply* late = network.get(QNetworkRequest(redirect));
    ASSERT_TRUE(WaitFor([&] { return late->isFinished(); }));
    EXPECT_NE(late->error(), QNetworkReply::NoError);
    late->deleteLater();
    // Gives a wrong second answer time to turn up before the counts are compared.
    QTest::qWait(200);
    EXPECT_EQ(Answers().size(), 1u);
    EXPECT_EQ(tokenRequests, 0);
    // The configuration is shared by the process, so the short time-out would reach the tests that
    // run after this one.
    Halvoren::Configuration::RemoveProperty(ShellCallbacks::kTimeoutKey);
}

} // namespace

#include "SignInFailureTest.moc"
