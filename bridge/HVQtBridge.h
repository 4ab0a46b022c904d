#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "Interface.h"

// A view that can host the GUI library's main window: it keeps the GUI's native view once the GUI
// has placed it inside, and keeps it at its own bounds.
class HVRendererViewContainerProtocol {
public:
    virtual ~HVRendererViewContainerProtocol() = default;
    virtual bool isQtEnabled() const = 0;
    // The X11 window the GUI is presented into.
    virtual const void* parentHandle() = 0;
    // The GUI's native view (an X11 window id), 0 before it was handed over.
    virtual quintptr nativeContentView() const = 0;
    virtual void updateContentViewWithHandle(const void* handle) = 0;
};

// The bridge as the shell sees it: the handlers it installs for the GUI's requests and the answers it
// sends back. Main thread only.
class HVQtBridgeProtocol {
public:
    using UniversalLogin = std::function<void(const QString& audience, const QString& scope, const std::optional<QString>& hint)>;
    using RenewCredentials = std::function<void(const QString& refreshToken, const QString& audience, const QString& scope)>;
    using VerifyMfa = std::function<void(const QString& otp, const QString& mfaToken)>;
    using StoreCredentials = std::function<void(const QString& idToken, const QString& accessToken,
                                                const QDateTime& expiresAt, const QString& refreshToken)>;
    using LegacySSOAuthRequest = std::function<void(const QString& provider, const QString& authorizationUrl,
                                                    const QString& trackingId)>;
    using Action = std::function<void()>;
    using SetFullScreen = std::function<void(bool)>;

    virtual ~HVQtBridgeProtocol() = default;

    // An absent handler drops its requests.
    UniversalLogin onAuth0UniversalLogin;
    RenewCredentials onAuth0RenewCredentials;
    VerifyMfa onAuth0VerifyMFA;
    Action onAuth0LoadCredentials;
    StoreCredentials onAuth0StoreCredentials;
    Action onAuth0ClearCredentials;
    LegacySSOAuthRequest onLegacySSOAuthRequest;
    Action onForceUpdateRequired;
    SetFullScreen onSetFullScreen;

    virtual QString auth0Domain() = 0;
    virtual QString auth0ClientID() = 0;
    // The expiry crosses as whole seconds, a fraction dropped.
    virtual void auth0CredentialsReceived(const QString& idToken, const QString& accessToken, const QDateTime& expiresAt,
                                          const QString& refreshToken) = 0;
    virtual void auth0AuthCanceled() = 0;
    virtual void auth0AuthFailed(const QString& message) = 0;
    virtual void auth0TokenLoadFailed() = 0;
    virtual void auth0MfaRequested(const QString& mfaToken) = 0;
    virtual void auth0MfaFailed(const QString& message) = 0;
    virtual void ssoAppleIDAuthComplete(const QString& token) = 0;
    virtual void legacySSOAuthComplete() = 0;
    virtual void legacySSOAuthCanceled() = 0;
    virtual void legacySSOAuthFailed() = 0;
    // Whether a main window took the link.
    virtual bool handleLink(const QString& link) = 0;
    virtual void notifyFullScreenState(bool fullScreen) = 0;
    // Presents the GUI into the view and hands the GUI's view back to it; a failure leaves it empty.
    virtual void presentQtApp(HVRendererViewContainerProtocol& rendererView) = 0;
};

// The one bridge of the process: turns the GUI library's callback table into calls of the handlers
// and the answers into GUI_ calls. The table's entries find the bridge through a process-wide
// registration, which the latest bridge holds and its release clears.
class HVQtBridge : public HVQtBridgeProtocol {
public:
    HVQtBridge();
    ~HVQtBridge() override;
    HVQtBridge(const HVQtBridge&) = delete;
    HVQtBridge& operator=(const HVQtBridge&) = delete;

    // Handed to the GUI when it is presented; the GUI keeps a copy of its own.
    MacCallbacks callbacks{};

    QString auth0Domain() override;
    QString auth0ClientID() override;
    void auth0CredentialsReceived(const QString& idToken, const QString& accessToken, const QDateTime& expiresAt,
                                  const QString& refreshToken) override;
    void auth0AuthCanceled() override;
    void auth0AuthFailed(const QString& message) override;
    void auth0TokenLoadFailed() override;
    void auth0MfaRequested(const QString& mfaToken) override;
    void auth0MfaFailed(const QString& message) override;
    void ssoAppleIDAuthComplete(const QString& token) override;
    void legacySSOAuthComplete() override;
    void legacySSOAuthCanceled() override;
    void legacySSOAuthFailed() override;
    bool handleLink(const QString& link) override;
    void notifyFullScreenState(bool fullScreen) override;
    void presentQtApp(HVRendererViewContainerProtocol& rendererView) override;
};
