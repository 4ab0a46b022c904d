/*
 * Connects the core with handlers held by a bridge object, in both directions. Requests from the
 * core arrive through the callbacks, which find the live bridge, turn C strings into Qt ones and
 * call the matching handler; results go back through the GUI_ functions. The constructor fills the
 * callbacks and makes its object the live one, and presentQtApp later hands them to the core. A
 * handler is looked up when its request arrives, so it can be set or replaced after construction.
 */
#include "HVQtBridge.h"

#include <QTimeZone>

#include "base/ExceptionCatching.h"

namespace {

// The callbacks capture nothing, so this pointer is their way to the object. The bridge created
// last takes it over; nothing is owned through it.
HVQtBridge* liveBridge = nullptr;

QString Text(const char* text)
{
    // A null C string becomes empty text, so handlers need no null check.
    return QString::fromUtf8(text ? text : "");
}

// The live bridge's handler for an entry, or nothing: the request is then dropped.
template <typename Handler> const Handler* HandlerOf(Handler HVQtBridgeProtocol::*member)
{
    if (!liveBridge || !(liveBridge->*member))
        return nullptr;
    // Points into the bridge itself, so it holds only while the bridge lives and must not be kept.
    return &(liveBridge->*member);
}

} // namespace

HVQtBridge::HVQtBridge()
{
    callbacks.onAuth0UniversalLogin = [](const char* audience, const char* scope, const char* hint) {
        // The hint alone keeps null apart from empty: a null hint arrives as nothing, while a null
        // audience or scope becomes empty text.
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onAuth0UniversalLogin))
            (*handler)(Text(audience), Text(scope), hint ? std::optional<QString>(Text(hint)) : std::nullopt);
    };
    callbacks.onAuth0RenewCredentials = [](const char* refreshToken, const char* audience, const char* scope) {
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onAuth0RenewCredentials))
            (*handler)(Text(refreshToken), Text(audience), Text(scope));
    };
    callbacks.onAuth0VerifyMfa = [](const char* otp, const char* mfaToken) {
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onAuth0VerifyMFA))
            (*handler)(Text(otp), Text(mfaToken));
    };
    callbacks.onAuth0LoadCredentials = [] {
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onAuth0LoadCredentials))
            (*handler)();
    };
    // The expiry comes as whole seconds since 1970 and is handed on as a UTC time.
    callbacks.onAuth0StoreCredentials = [](Auth0Credentials credentials) {
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onAuth0StoreCredentials))
            (*handler)(Text(credentials.idToken), Text(credentials.accessToken),
                       QDateTime::fromSecsSinceEpoch(static_cast<qint64>(credentials.expiresAt), QTimeZone::utc()),
                       Text(credentials.refreshToken));
    };
    callbacks.onAuth0ClearCredentials = [] {
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onAuth0ClearCredentials))
            (*handler)();
    };
    callbacks.onLegacySSOAuthRequest = [](const char* provider, const char* authorizationUrl, const char* trackingId) {
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onLegacySSOAuthRequest))
            (*handler)(Text(provider), Text(authorizationUrl), Text(trackingId));
    };
    callbacks.onForceUpdateRequired = [] {
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onForceUpdateRequired))
            (*handler)();
    };
    callbacks.reserved = nullptr;
    callbacks.onSetFullScreen = [](bool fullScreen) {
        if (const auto* handler = HandlerOf(&HVQtBridgeProtocol::onSetFullScreen))
            (*handler)(fullScreen);
    };
    liveBridge = this;
}

HVQtBridge::~HVQtBridge()
{
    // Any bridge's release ends the registration, as only one is meant to exist.
    liveBridge = nullptr;
}

QString HVQtBridge::auth0Domain()
{
    return QString::fromStdString(GUI_GetAuth0Domain());
}

QString HVQtBridge::auth0ClientID()
{
    return QString::fromStdString(GUI_GetAuth0ClientID());
}

void HVQtBridge::auth0CredentialsReceived(const QString& idToken, const QString& accessToken, const QDateTime& expiresAt,
                                          const QString& refreshToken)
{
    // Whole seconds, towards the past: a fraction never moves the expiry later.
    const qint64 msecs = expiresAt.toMSecsSinceEpoch();
    // Plain division rounds towards zero, which would move a time before 1970 later: -1500 ms
    // gives -(2499 / 1000) = -2 here, not -1, while 1999 ms gives 1.
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    GUI_Auth0CredentialsReceived(idToken.toUtf8().constData(), accessToken.toUtf8().constData(),
                                 static_cast<unsigned long long>(seconds), refreshToken.toUtf8().constData());
}

void HVQtBridge::auth0AuthCanceled()
{
    GUI_Auth0AuthCanceled();
}

void HVQtBridge::auth0AuthFailed(const QString& message)
{
    GUI_Auth0AuthFailed(message.toUtf8().constData());
}

void HVQtBridge::auth0TokenLoadFailed()
{
    GUI_Auth0CredentialsLoadFailed();
}

void HVQtBridge::auth0MfaRequested(const QString& mfaToken)
{
    GUI_Auth0MFARequested(mfaToken.toUtf8().constData());
}

void HVQtBridge::auth0MfaFailed(const QString& message)
{
    GUI_Auth0MFAFailed(message.toUtf8().constData());
}

void HVQtBridge::ssoAppleIDAuthComplete(const QString& token)
{
    GUI_LegacySSOAuthComplete(token.toUtf8().constData());
}

void HVQtBridge::legacySSOAuthComplete()
{
    // Ends the request through the same core call as ssoAppleIDAuthComplete, but carries no token.
    GUI_LegacySSOAuthComplete("");
}

void HVQtBridge::legacySSOAuthCanceled()
{
    GUI_LegacySSOAuthCanceled();
}

void HVQtBridge::legacySSOAuthFailed()
{
    GUI_LegacySSOAuthFailed();
}

bool HVQtBridge::handleLink(const QString& link)
{
    return GUI_HandleLink(link.toUtf8().constData());
}

void HVQtBridge::notifyFullScreenState(bool fullScreen)
{
    GUI_NotifyFullScreenState(fullScreen);
}

void HVQtBridge::presentQtApp(HVRendererViewContainerProtocol& rendererView)
{
    // The app's view is asked for only after the core has been given the parent handle and the
    // callbacks. The error handler is empty, so the caller isn't told of a failure, and the
    // content view may then stay as it was.
    HalvorenBase::Exception::tryCall(
        [&] {
            GUI_PresentQtApp(rendererView.parentHandle(), callbacks);
            rendererView.updateContentViewWithHandle(GUI_GetQtAppView());
        },
        [](const HalvorenBase::Error&) {});
}
