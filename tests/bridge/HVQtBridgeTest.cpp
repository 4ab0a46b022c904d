// The bridge between the shell and the GUI library: the callback table's entries reach the shell's
// handlers converted, the answers reach the GUI's functions, and calls about the application object
// survive a failing GUI. Against a recording stand-in of the GUI library.
#include <QTimeZone>
#include <gtest/gtest.h>

#include "Accessibility.h"
#include "GuiStub.h"
#include "HVQtBridge.h"
#include "HVQtContext.h"

namespace GuiStub = Halvoren::Test::GuiStub;

namespace {

// Records what each handler receives, in the form "name(arguments)".
void InstallRecorders(HVQtBridgeProtocol& bridge, std::vector<std::string>& got)
{
    auto text = [](const QString& value) { return value.toStdString(); };
    bridge.onAuth0UniversalLogin = [&, text](const QString& a, const QString& s, const std::optional<QString>& h) {
        got.push_back("login(" + text(a) + "," + text(s) + "," + (h ? text(*h) : "<absent>") + ")");
    };
    bridge.onAuth0RenewCredentials = [&, text](const QString& r, const QString& a, const QString& s) {
        got.push_back("renew(" + text(r) + "," + text(a) + "," + text(s) + ")");
    };
    bridge.onAuth0VerifyMFA = [&, text](const QString& o, const QString& m) { got.push_back("mfa(" + text(o) + "," + text(m) + ")"); };
    bridge.onAuth0LoadCredentials = [&] { got.push_back("load()"); };
    bridge.onAuth0StoreCredentials = [&, text](const QString& id, const QString& access, const QDateTime& expiry,
                                               const QString& refresh) {
        got.push_back("store(" + text(id) + "," + text(access) + "," +
                      text(expiry.toUTC().toString(Qt::ISODate)) + "," + text(refresh) + ")");
    };
    bridge.onAuth0ClearCredentials = [&] { got.push_back("clear()"); };
    bridge.onLegacySSOAuthRequest = [&, text](const QString& p, const QString& u, const QString& t) {
        got.push_back("legacySSO(" + text(p) + "," + text(u) + "," + text(t) + ")");
    };
    bridge.onForceUpdateRequired = [&] { got.push_back("forceUpdate()"); };
    bridge.onSetFullScreen = [&](bool on) { got.push_back(std::string("fullScreen(") + (on ? "true" : "false") + ")"); };
}

struct EntryCase {
    const char* name;
    std::function<void(const MacCallbacks&)> call;
    std::string handled;
};

class BridgeEntries : public testing::TestWithParam<EntryCase> {};

TEST_P(BridgeEntries, ReachTheirHandlerConvertedOnlyWhileBridgeAndHandlerExist)
{
    std::vector<std::string> got;
    MacCallbacks table{};
    {
        HVQtBridge bridge;
        table = bridge.callbacks;
        // Before the shell installed its handlers: dropped.
        GetParam().call(table);
        EXPECT_TRUE(got.empty());
        InstallRecorders(bridge, got);
        GetParam().call(table);
        EXPECT_EQ(got, std::vector<std::string>{GetParam().handled});
    }
    // The table the GUI kept outlives the bridge; its entries then do nothing.
    GetParam().call(table);
    EXPECT_EQ(got.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BridgeEntries,
    testing::Values(
        EntryCase{"loginWithoutHint", [](const MacCallbacks& t) { t.onAuth0UniversalLogin("apis", "openid", nullptr); },
                  "login(apis,openid,<absent>)"},
        EntryCase{"loginWithHint", [](const MacCallbacks& t) { t.onAuth0UniversalLogin("apis", "openid", "noor@example.test"); },
                  "login(apis,openid,noor@example.test)"},
        EntryCase{"renew", [](const MacCallbacks& t) { t.onAuth0RenewCredentials("r-1", "apis", "openid"); }, "renew(r-1,apis,openid)"},
        EntryCase{"mfa", [](const MacCallbacks& t) { t.onAuth0VerifyMfa("123456", "m-1"); }, "mfa(123456,m-1)"},
        EntryCase{"load", [](const MacCallbacks& t) { t.onAuth0LoadCredentials(); }, "load()"},
        EntryCase{"storeWithoutRefreshToken",
                  [](const MacCallbacks& t) { t.onAuth0StoreCredentials({"id-1", "access-1", 1700000000ull, ""}); },
                  "store(id-1,access-1,2023-11-14T22:13:20Z,)"},
        EntryCase{"clear", [](const MacCallbacks& t) { t.onAuth0ClearCredentials(); }, "clear()"},
        EntryCase{"legacySSO",
                  [](const MacCallbacks& t) { t.onLegacySSOAuthRequest("company", "https://sso.example.test/a?x=1", "track-1"); },
                  "legacySSO(company,https://sso.example.test/a?x=1,track-1)"},
        EntryCase{"forceUpdate", [](const MacCallbacks& t) { t.onForceUpdateRequired(); }, "forceUpdate()"},
        EntryCase{"fullScreen", [](const MacCallbacks& t) { t.onSetFullScreen(true); }, "fullScreen(true)"},
        EntryCase{"utf8", [](const MacCallbacks& t) { t.onAuth0VerifyMfa("\xc3\xa9t\xc3\xa9", "m"); }, "mfa(\xc3\xa9t\xc3\xa9,m)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BridgeTable, TheReservedEntryIsNullInTheTableTheGuiReceives)
{
    GuiStub::Reset();
    HVQtBridge bridge;
    struct : HVRendererViewContainerProtocol {
        bool isQtEnabled() const override { return true; }
        const void* parentHandle() override { return nullptr; }
        quintptr nativeContentView() const override { return view; }
        void updateContentViewWithHandle(const void* handle) override { view = reinterpret_cast<quintptr>(handle); }
        quintptr view = 0;
    } renderer;
    GuiStub::SetView(0x4200001);
    bridge.presentQtApp(renderer);
    const MacCallbacks& presented = GuiStub::PresentedTable();
    EXPECT_EQ(presented.reserved, nullptr);
    EXPECT_NE(presented.onAuth0UniversalLogin, nullptr);
    EXPECT_NE(presented.onForceUpdateRequired, nullptr);
    EXPECT_NE(presented.onSetFullScreen, nullptr);
    EXPECT_EQ(renderer.view, 0x4200001u);
    // A later bridge takes over the registration; releasing either ends it.
    std::vector<std::string> got;
    auto second = std::make_unique<HVQtBridge>();
    InstallRecorders(*second, got);
    presented.onAuth0LoadCredentials();
    EXPECT_EQ(got.size(), 1u);
    second.reset();
    bridge.callbacks.onAuth0LoadCredentials();
    EXPECT_EQ(got.size(), 1u);
}

struct ForwardCase {
    const char* name;
    std::function<void(HVQtBridge&)> call;
    std::string guiCall;
};

class BridgeForwarding : public testing::TestWithParam<ForwardCase> {};

TEST_P(BridgeForwarding, HandsTheAnswerToTheGuiFunction)
{
    GuiStub::Reset();
    HVQtBridge bridge;
    GetParam().call(bridge);
    EXPECT_EQ(GuiStub::Calls(), std::vector<std::string>{GetParam().guiCall});
}

const QDateTime kExpiryWithFraction = QDateTime::fromMSecsSinceEpoch(1700000000750, QTimeZone::utc());

INSTANTIATE_TEST_SUITE_P(
    Answers, BridgeForwarding,
    testing::Values(
        ForwardCase{"credentialsFractionDropped", [](HVQtBridge& b) { b.auth0CredentialsReceived("id", "access", kExpiryWithFraction, ""); },
                    "Auth0CredentialsReceived(id,access,1700000000,)"},
        ForwardCase{"cancelled", [](HVQtBridge& b) { b.auth0AuthCanceled(); }, "Auth0AuthCanceled()"},
        ForwardCase{"failed", [](HVQtBridge& b) { b.auth0AuthFailed("No web browser"); }, "Auth0AuthFailed(No web browser)"},
        ForwardCase{"loadFailed", [](HVQtBridge& b) { b.auth0TokenLoadFailed(); }, "Auth0CredentialsLoadFailed()"},
        ForwardCase{"mfaRequested", [](HVQtBridge& b) { b.auth0MfaRequested("m-1"); }, "Auth0MFARequested(m-1)"},
        ForwardCase{"mfaFailed", [](HVQtBridge& b) { b.auth0MfaFailed("invalid_grant"); }, "Auth0MFAFailed(invalid_grant)"},
        ForwardCase{"legacyCompleteEmpty", [](HVQtBridge& b) { b.legacySSOAuthComplete(); }, "LegacySSOAuthComplete()"},
        ForwardCase{"appleTokenPassedOn", [](HVQtBridge& b) { b.ssoAppleIDAuthComplete("tok"); }, "LegacySSOAuthComplete(tok)"},
        ForwardCase{"legacyCancelled", [](HVQtBridge& b) { b.legacySSOAuthCanceled(); }, "LegacySSOAuthCanceled()"},
        ForwardCase{"legacyFailed", [](HVQtBridge& b) { b.legacySSOAuthFailed(); }, "LegacySSOAuthFailed()"},
        ForwardCase{"link", [](HVQtBridge& b) { b.handleLink("halvoren://env/rooms/1"); }, "HandleLink(halvoren://env/rooms/1)"},
        ForwardCase{"fullScreen", [](HVQtBridge& b) { b.notifyFullScreenState(true); }, "NotifyFullScreenState(1)"},
        ForwardCase{"domain", [](HVQtBridge& b) { EXPECT_EQ(b.auth0Domain(), "identity.example.test"); }, "GetAuth0Domain()"},
        ForwardCase{"clientID", [](HVQtBridge& b) { EXPECT_EQ(b.auth0ClientID(), "client-1"); }, "GetAuth0ClientID()"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BridgeGuards, CallsAboutTheApplicationSurviveAFailingGui)
{
    GuiStub::Reset();
    GuiStub::SetSettingsEnabled(true);
    EXPECT_TRUE(HVQtContext::settingsEnabled());
    GuiStub::Failing() = {"CreateQtApp", "DestroyQtApp", "ShowAboutModal", "IsSettingsEnabled", "ShowSettingsModal",
                          "PresentQtApp", "HandleLink"};
    EXPECT_NO_THROW(HVQtContext::createQtApp());
    EXPECT_NO_THROW(HVQtContext::showAboutModal());
    EXPECT_NO_THROW(HVQtContext::showSettingsModal());
    EXPECT_FALSE(HVQtContext::settingsEnabled());
    EXPECT_NO_THROW(HVQtContext::destroyQtApp());
    // A presentation that fails leaves the renderer view without the GUI's view.
    HVQtBridge bridge;
    struct : HVRendererViewContainerProtocol {
        bool isQtEnabled() const override { return true; }
        const void* parentHandle() override { return nullptr; }
        quintptr nativeContentView() const override { return 0; }
        void updateContentViewWithHandle(const void*) override { updated = true; }
        bool updated = false;
    } renderer;
    GuiStub::SetView(0x4200001);
    EXPECT_NO_THROW(bridge.presentQtApp(renderer));
    EXPECT_FALSE(renderer.updated);
    // The answers have no guard: the caller hears of the failure.
    EXPECT_THROW(bridge.handleLink("halvoren://env/rooms/1"), std::runtime_error);
    EXPECT_EQ(GuiStub::Calls(), (std::vector<std::string>{"IsSettingsEnabled()", "CreateQtApp()", "ShowAboutModal()",
                                                          "ShowSettingsModal()", "IsSettingsEnabled()", "DestroyQtApp()",
                                                          "PresentQtApp()", "HandleLink(halvoren://env/rooms/1)"}));
}

TEST(BridgeAccessibility, EighteenIdentifiersNamedByModuleEnumerationAndCase)
{
    namespace A = HalvorenCoreWrapper::Accessibility;
    const QStringList all = A::allIdentifiers();
    ASSERT_EQ(all.size(), 18);
    EXPECT_EQ(all.front(), "HalvorenCoreWrapper.Accessibility.PreLiveRoom.joinButton");
    EXPECT_EQ(all[2], "HalvorenCoreWrapper.Accessibility.LiveRoom.exitButton");
    EXPECT_EQ(all[13], "HalvorenCoreWrapper.Accessibility.LiveRoom.moreButton");
    EXPECT_EQ(A::identifier(A::LiveRoomExitModal::cancel).identifier(), "HalvorenCoreWrapper.Accessibility.LiveRoomExitModal.cancel");
    EXPECT_EQ(all.back(), "HalvorenCoreWrapper.Accessibility.LiveRoomExitModal.cancel");
    // The enumeration is part of the name: the two close buttons differ.
    EXPECT_EQ(A::identifier(A::LiveRoomDrawTool::closeButton).identifier(), "HalvorenCoreWrapper.Accessibility.LiveRoomDrawTool.closeButton");
    EXPECT_FALSE(A::identifier(A::LiveRoomDrawTool::closeButton) == A::identifier(A::LiveRoomChats::closeButton));
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 18);
}

} // namespace
