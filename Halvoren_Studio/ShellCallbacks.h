#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QUrl>

#include "Interface.h"

class QNetworkAccessManager;
class QTcpServer;

// The shell's side of the GUI library's callback table: sign-in with the identity service in the
// desktop's browser (authorisation code with PKCE, redirected to a loopback port), token renewal and
// MFA over HTTPS, the credentials in the Secret Service through the core's keychain layer, and the
// full-screen state of the main window. The other entries stay null. Every entry runs on the GUI
// thread and returns at once; answers go back through the GUI_ functions when they arrive.
class ShellCallbacks : public QObject {
    Q_OBJECT
public:
    // identityBase: the identity service's address; empty takes https://<GUI_GetAuth0Domain()>.
    explicit ShellCallbacks(QUrl identityBase = {});
    ~ShellCallbacks() override;

    // The table that reaches this object (one object a process).
    MacCallbacks Table() const;

    // Reports the GUI main window's full-screen changes back to the library (after GUI_PresentQtApp).
    void WatchMainWindow();

    // Keychain item of the stored credentials.
    static constexpr char kCredentialsItem[] = "credentials";

    void UniversalLogin(const std::string& audience, const std::string& scope, const std::optional<std::string>& hint);
    void RenewCredentials(const std::string& refreshToken, const std::string& audience, const std::string& scope);
    void VerifyMfa(const std::string& otp, const std::string& mfaToken);
    void LoadCredentials();
    void StoreCredentials(const Auth0Credentials& credentials);
    void ClearCredentials();
    void SetFullScreen(bool fullScreen);

private:
    QUrl IdentityUrl(const QString& path) const;
    QString ClientID() const;
    // POSTs a token grant; answers the GUI with the credentials or through onError(code, description, body).
    void RequestToken(const QUrlQuery& form, std::function<void(const QString&, const QString&, const QJsonObject&)> onError,
                      const std::string& previousRefreshToken = {});
    void FinishLogin(const QUrl& callback);

    QUrl identityBase;
    QNetworkAccessManager* network;
    QTcpServer* redirectServer = nullptr;
    std::string codeVerifier;
    std::string state;
    QString redirectUri;
};
