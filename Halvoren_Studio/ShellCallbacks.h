#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QUrl>

#include "HVQtBridge.h"
#include "Interface.h"

class QNetworkAccessManager;
class QTcpServer;
class QTimer;

// Sign-in on the GUI's behalf, behind the bridge's six identity handlers: the identity service in the
// desktop's browser (authorisation code with PKCE, redirected to a loopback port), token renewal and
// MFA over HTTPS, and the credentials in the Secret Service through the core's keychain layer. Every
// handler runs on the GUI thread and returns at once; answers go back through the bridge when they
// arrive. Credentials that could not be stored are not handed to the GUI: it answers failed.
class ShellCallbacks : public QObject {
    Q_OBJECT
public:
    // identityBase: the identity service's address; empty takes https://<the bridge's domain>.
    explicit ShellCallbacks(HVQtBridgeProtocol& bridge, QUrl identityBase = {});
    ~ShellCallbacks() override;

    // Sets the identity handlers of the bridge; each holds only the bridge and this object.
    void Install();

    // Keychain item of the stored credentials.
    static constexpr char kCredentialsItem[] = "credentials";
    // Seconds a browser sign-in may stay unanswered before it counts as abandoned (cancelled).
    static constexpr char kTimeoutKey[] = "BrowserSignInTimeout";
    static constexpr int kDefaultTimeoutSeconds = 600;
    // A timeout setting read from the configuration, as milliseconds.
    static int BrowserSignInTimeoutMs();

    void UniversalLogin(const std::string& audience, const std::string& scope, const std::optional<std::string>& hint);
    void RenewCredentials(const std::string& refreshToken, const std::string& audience, const std::string& scope);
    void VerifyMfa(const std::string& otp, const std::string& mfaToken);
    void LoadCredentials();
    // Answers whether the keyring took them.
    bool StoreCredentials(const Auth0Credentials& credentials);
    bool StoreCredentials(const std::string& idToken, const std::string& accessToken, qint64 expiresAt,
                          const std::string& refreshToken);
    void ClearCredentials();

private:
    QUrl IdentityUrl(const QString& path) const;
    QString ClientID() const;
    // POSTs a token grant; answers the GUI with the credentials or through onError(code, description, body).
    void RequestToken(const QUrlQuery& form, std::function<void(const QString&, const QString&, const QJsonObject&)> onError,
                      const std::string& previousRefreshToken = {});
    // The answer to our own request (its state checked): the code exchanged, or the refusal told.
    void FinishLogin(const QUrl& callback);

    void EndBrowserSignIn();

    HVQtBridgeProtocol& bridge;
    QUrl identityBase;
    QNetworkAccessManager* network;
    QTcpServer* redirectServer = nullptr;
    QTimer* abandoned = nullptr;
    std::string codeVerifier;
    std::string state;
    QString redirectUri;
};
