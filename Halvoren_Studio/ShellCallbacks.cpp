/*
 * Carries out the GUI's identity requests against an OAuth service and reports the outcomes
 * through the bridge. A sign-in opens the browser, waits on a local port for the redirect and
 * exchanges the code it brings. That exchange, renewals and one-time-password checks share
 * RequestToken(), which stores new credentials in the keyring before announcing them; loading and
 * clearing work on the same keyring item. One browser sign-in can wait at a time: redirectServer
 * and abandoned are set while it does, and codeVerifier, state and redirectUri belong to the
 * latest one.
 */
#include "ShellCallbacks.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>

#include "backend/AccountService.h"
#include "backend/Auth0Service.h"
#include "backend/transport/HttpHelpers.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "platform/Keychain.h"

namespace {

constexpr char kCategory[] = "Shell";
// A browser's request to the redirect is one short GET; anything longer is not ours.
constexpr qint64 kMaxRedirectRequest = 16 * 1024;

std::string Std(const QString& text)
{
    return text.toStdString();
}

// Answers the browser's request to the redirect with a short page, then closes.
void WritePage(QTcpSocket* socket, const QByteArray& status, const QByteArray& text)
{
    // Built first because the header states its size in bytes. disconnectFromHost() lets pending
    // data go out before closing, so the page is not cut off.
    const QByteArray page = "<html><body>" + text + "</body></html>";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(page.size()) + "\r\n\r\n" + page);
    socket->disconnectFromHost();
}

} // namespace

ShellCallbacks::ShellCallbacks(HVQtBridgeProtocol& bridge, QUrl base)
    : bridge(bridge)
    , identityBase(std::move(base))
    , network(new QNetworkAccessManager(this))
{
    // The token requests carry codes and refresh tokens in their bodies.
    Halvoren::HTTP::FollowNoRedirects(*network);
}

ShellCallbacks::~ShellCallbacks() = default;

// A configured value below one is raised to one second: 0 gives 1000 ms, while 300 gives 300000
// ms. Without a configured value the default applies.
int ShellCallbacks::BrowserSignInTimeoutMs()
{
    const int seconds = Halvoren::Configuration::GetPropertyMaybeInt(kTimeoutKey).value_or(kDefaultTimeoutSeconds);
    return std::max(1, seconds) * 1000;
}

void ShellCallbacks::Install()
{
    // The handlers live in the bridge and may be called after this object is gone; the guarded
    // pointer is then null and the call does nothing.
    QPointer<ShellCallbacks> self(this);
    bridge.onAuth0UniversalLogin = [self](const QString& audience, const QString& scope, const std::optional<QString>& hint) {
        if (self)
            self->UniversalLogin(Std(audience), Std(scope), hint ? std::optional<std::string>(Std(*hint)) : std::nullopt);
    };
    bridge.onAuth0VerifyMFA = [self](const QString& otp, const QString& mfaToken) {
        if (self)
            self->VerifyMfa(Std(otp), Std(mfaToken));
    };
    bridge.onAuth0RenewCredentials = [self](const QString& refreshToken, const QString& audience, const QString& scope) {
        if (self)
            self->RenewCredentials(Std(refreshToken), Std(audience), Std(scope));
    };
    bridge.onAuth0LoadCredentials = [self] {
        if (self)
            self->LoadCredentials();
    };
    bridge.onAuth0StoreCredentials = [self](const QString& idToken, const QString& accessToken, const QDateTime& expiresAt,
                                            const QString& refreshToken) {
        // The expiry is cut to whole seconds, the unit used in the keyring. The result is dropped
        // here, so a failed store reaches the log but not the GUI.
        if (self)
            self->StoreCredentials(Std(idToken), Std(accessToken), expiresAt.toSecsSinceEpoch(), Std(refreshToken));
    };
    bridge.onAuth0ClearCredentials = [self] {
        if (self)
            self->ClearCredentials();
    };
}

// setPath() replaces whatever path the base has, so only its scheme, host and port carry over to
// the endpoints.
QUrl ShellCallbacks::IdentityUrl(const QString& path) const
{
    QUrl base = identityBase.isEmpty() ? QUrl(QStringLiteral("https://") + bridge.auth0Domain())
                                       : identityBase;
    base.setPath(path);
    return base;
}

QString ShellCallbacks::ClientID() const
{
    return bridge.auth0ClientID();
}

void ShellCallbacks::UniversalLogin(const std::string& audience, const std::string& scope,
                                    const std::optional<std::string>& hint)
{
    // A new sign-in replaces one the user left unfinished in the browser; that one is answered too,
    // as cancelled, since every sign-in answers once.
    if (redirectServer) {
        // Ended before the bridge is told, so that the old server and timer are already gone if
        // the handler starts something new.
        EndBrowserSignIn();
        bridge.auth0AuthCanceled();
    }
    redirectServer = new QTcpServer(this);
    // Listening on the loopback address alone keeps the port off the network. No port is given, so
    // the system picks a free one, read back below for the redirect address.
    if (!redirectServer->listen(QHostAddress::LocalHost)) {
        EndBrowserSignIn();
        bridge.auth0AuthFailed(QStringLiteral("Cannot listen for the sign-in answer"));
        return;
    }
    // A browser page the user left without an answer ends the sign-in as cancelled.
    abandoned = new QTimer(this);
    abandoned->setSingleShot(true);
    connect(abandoned, &QTimer::timeout, this, [this] {
        LOG(Halvoren::Logger::Info, kCategory, "The browser sign-in got no answer in time");
        EndBrowserSignIn();
        bridge.auth0AuthCanceled();
    });
    abandoned->start(BrowserSignInTimeoutMs());
    // Kept until FinishLogin() sends it with the code. The browser only ever sees its hash, so a
    // code picked up on the way is of no use without this value.
    codeVerifier = Halvoren::Backend::AccountService::MakeCodeVerifier();
    // 64 random bits written in base 36, at most 13 digits and lowercase letters, so the value
    // passes through a URL without percent-encoding and can be compared directly.
    state = QByteArray::number(QRandomGenerator::system()->generate64(), 36).toStdString();
    // FinishLogin() must send this same text again, since OAuth requires the redirect address of
    // the exchange to match the one in the authorization request.
    redirectUri = QStringLiteral("http://127.0.0.1:%1/callback").arg(redirectServer->serverPort());
    connect(redirectServer, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* socket = redirectServer->nextPendingConnection();
        // Outlives the server, which goes as soon as the answer is in.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Bounds what a client that never ends its first line can make this process buffer.
            if (socket->bytesAvailable() > kMaxRedirectRequest) {
                socket->abort();
                return;
            }
            // The request line may arrive in pieces; the next readyRead tries again.
            if (!socket->canReadLine())
                return;
            // The request line "GET /callback?code=a&state=b HTTP/1.1" splits into three parts,
            // the second being the target. A line with fewer than two parts gives an empty URL,
            // which the path check turns away.
            const QList<QByteArray> request = socket->readLine().split(' ');
            const QUrl target = request.size() >= 2 ? QUrl(QString::fromLatin1(request[1])) : QUrl();
            // Browsers also ask for other things, such as a site icon; these get a 404 and the
            // sign-in goes on waiting.
            if (target.path() != QStringLiteral("/callback")) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            // Any program on this machine can reach the port: only the answer to our own request
            // (its state) may end the sign-in, whatever else it says.
            if (QUrlQuery(target).queryItemValue(QStringLiteral("state")).toStdString() != state) {
                LOG(Halvoren::Logger::Error, kCategory, "Sign-in answer with a foreign state ignored");
                WritePage(socket, "400 Bad Request",
                          "Halvoren Studio: this is not the answer to your sign-in. "
                          "Please sign in from the application again.");
                return;
            }
            // Written before FinishLogin(), which closes the server. The socket was moved to this
            // object above, so it stays alive to deliver the page.
            WritePage(socket, "200 OK", "Halvoren Studio: you can close this page.");
            FinishLogin(target);
        });
    });
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), ClientID());
    query.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    query.addQueryItem(QStringLiteral("audience"), QString::fromStdString(audience));
    query.addQueryItem(QStringLiteral("scope"), QString::fromStdString(scope));
    query.addQueryItem(QStringLiteral("state"), QString::fromStdString(state));
    // RFC 7636 S256: base64url of the verifier's SHA-256, without padding.
    const QByteArray challenge = QCryptographicHash::hash(QByteArray::fromStdString(codeVerifier), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    // Asks the service to show its login even when the browser still has a session there.
    query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("login"));
    // With a hint the login form is offered that account name; without one the service is asked
    // for its sign-up screen.
    if (hint)
        query.addQueryItem(QStringLiteral("login_hint"), QString::fromStdString(*hint));
    else
        query.addQueryItem(QStringLiteral("screen_hint"), QStringLiteral("signup"));
    QUrl authorize = IdentityUrl(QStringLiteral("/authorize"));
    authorize.setQuery(query);
    // No answer can come without a browser, so the server and timer are taken down at once instead
    // of running into the timeout.
    if (!QDesktopServices::openUrl(authorize)) {
        EndBrowserSignIn();
        bridge.auth0AuthFailed(QStringLiteral("No web browser could be opened"));
    }
}

// Can be called at any stage: a failed listen gets here before the timer exists, and a second call
// finds both pointers null. The objects are deleted later, not at once, because this also runs
// inside the timer's own signal. The pointers are cleared immediately, so a new sign-in sees
// nothing pending.
void ShellCallbacks::EndBrowserSignIn()
{
    if (abandoned)
        std::exchange(abandoned, nullptr)->deleteLater();
    if (redirectServer) {
        redirectServer->close();
        std::exchange(redirectServer, nullptr)->deleteLater();
    }
}

void ShellCallbacks::FinishLogin(const QUrl& callback)
{
    const QUrlQuery answer(callback);
    // The wait ends before the outcome is known, so the timeout cannot report a cancellation while
    // the code is being exchanged.
    EndBrowserSignIn();
    if (answer.hasQueryItem(QStringLiteral("error"))) {
        const QString error = answer.queryItemValue(QStringLiteral("error"));
        // OAuth's code for a refused authorization, as when the user declines; it is told to the
        // GUI as a cancellation, other errors as failures with their description.
        if (error == QStringLiteral("access_denied"))
            bridge.auth0AuthCanceled();
        else
            bridge.auth0AuthFailed(answer.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded));
        return;
    }
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("client_id"), ClientID());
    // The code is decoded here because the form encodes its values again when sent; an escape left
    // in place would reach the service as part of the code.
    form.addQueryItem(QStringLiteral("code"), answer.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
    form.addQueryItem(QStringLiteral("code_verifier"), QString::fromStdString(codeVerifier));
    form.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    RequestToken(form, [this](const QString&, const QString& description, const QJsonObject&) {
        bridge.auth0AuthFailed(description);
    });
}

// The refresh token goes to RequestToken() twice: in the form, and as the previous token, which
// marks the request as a renewal and is kept if the answer brings no new one.
void ShellCallbacks::RenewCredentials(const std::string& refreshToken, const std::string& audience, const std::string& scope)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("client_id"), ClientID());
    form.addQueryItem(QStringLiteral("refresh_token"), QString::fromStdString(refreshToken));
    form.addQueryItem(QStringLiteral("audience"), QString::fromStdString(audience));
    form.addQueryItem(QStringLiteral("scope"), QString::fromStdString(scope));
    RequestToken(
        form,
        [this](const QString& code, const QString& description, const QJsonObject& body) {
            // Not a final refusal: the service wants a second factor. The mfa_token in the answer
            // ties the coming one-time password to this attempt and returns through VerifyMfa();
            // without it the step cannot continue and is reported as failed.
            if (code == QStringLiteral("mfa_required") || code == QStringLiteral("a0.mfa_required")) {
                const QString mfaToken = body.value(QStringLiteral("mfa_token")).toString();
                if (!mfaToken.isEmpty())
                    bridge.auth0MfaRequested(mfaToken);
                else
                    bridge.auth0MfaFailed(code);
                return;
            }
            bridge.auth0AuthFailed(description);
        },
        refreshToken);
}

void ShellCallbacks::VerifyMfa(const std::string& otp, const std::string& mfaToken)
{
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("http://auth0.com/oauth/grant-type/mfa-otp"));
    form.addQueryItem(QStringLiteral("client_id"), ClientID());
    form.addQueryItem(QStringLiteral("otp"), QString::fromStdString(otp));
    form.addQueryItem(QStringLiteral("mfa_token"), QString::fromStdString(mfaToken));
    RequestToken(form, [this](const QString& code, const QString& description, const QJsonObject&) {
        // An error code means the service judged the password. Without one, as when the connection
        // failed, the failure is reported as a general one.
        if (!code.isEmpty())
            bridge.auth0MfaFailed(code);
        else
            bridge.auth0AuthFailed(description);
    });
}

// On success this stores and announces the credentials itself; onError only hears of failures,
// except those of a renewal that found the service unavailable. An empty previousRefreshToken
// stands for the other grants.
void ShellCallbacks::RequestToken(const QUrlQuery& form,
                                  std::function<void(const QString&, const QString&, const QJsonObject&)> onError,
                                  const std::string& previousRefreshToken)
{
    QNetworkRequest request(IdentityUrl(QStringLiteral("/oauth/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = network->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    connect(reply, &QNetworkReply::finished, this, [this, reply, onError, previousRefreshToken] {
        // The network manager leaves finished replies to their user. Deferred deletion keeps this
        // one readable for the rest of the handler, even through the early returns.
        reply->deleteLater();
        // A body that is not a JSON object, such as a proxy's HTML page, gives an empty object and
        // so fails the check for access_token.
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        // Zero when no HTTP answer came at all, as after a refused connection; the renewal test
        // below relies on that.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200 || !body.contains(QStringLiteral("access_token"))) {
            const QString code = body.value(QStringLiteral("error")).toString();
            QString description = body.value(QStringLiteral("error_description")).toString();
            if (description.isEmpty())
                description = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                       : QStringLiteral("The identity service refused the request");
            LOG(Halvoren::Logger::Info, kCategory, "Identity request failed (%d %s)", status, qPrintable(code));
            // A renewal (the one grant made with a refresh token) that got no answer, or a failure of
            // the service's own, says nothing against the refresh token: it is kept for the next try.
            if (!previousRefreshToken.empty() && (status == 0 || status >= 500)) {
                Halvoren::Backend::Auth0Service::Instance()->AuthUnavailable(description.toStdString());
                return;
            }
            onError(code, description, body);
            return;
        }
        const std::string idToken = body.value(QStringLiteral("id_token")).toString().toStdString();
        const std::string accessToken = body.value(QStringLiteral("access_token")).toString().toStdString();
        // expires_in is a lifetime in seconds, made absolute with the local clock: 86400 received
        // at 1700000000 gives 1700086400.
        const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + body.value(QStringLiteral("expires_in")).toInteger();
        // A renewal that brings no refresh token keeps the one it was made with.
        std::string refreshToken = body.value(QStringLiteral("refresh_token")).toString().toStdString();
        if (refreshToken.empty())
            refreshToken = previousRefreshToken;
        // Credentials the next start could not load are no sign-in: the GUI hears of the failure.
        if (!StoreCredentials(idToken, accessToken, expiresAt, refreshToken)) {
            bridge.auth0AuthFailed(QStringLiteral("The credentials could not be stored in the keyring"));
            return;
        }
        bridge.auth0CredentialsReceived(QString::fromStdString(idToken), QString::fromStdString(accessToken),
                                        QDateTime::fromSecsSinceEpoch(expiresAt, QTimeZone::utc()),
                                        QString::fromStdString(refreshToken));
    });
}

void ShellCallbacks::LoadCredentials()
{
    std::string stored;
    // No stored item, unreadable JSON and an entry without an access token all end the same way,
    // in auth0TokenLoadFailed().
    const QJsonObject credentials = Halvoren::Keychain::RetrieveSecret(kCredentialsItem, stored)
                                        ? QJsonDocument::fromJson(QByteArray::fromStdString(stored)).object()
                                        : QJsonObject();
    if (!credentials.contains(QStringLiteral("accessToken"))) {
        bridge.auth0TokenLoadFailed();
        return;
    }
    // The expiry is not checked here; an expired token is passed on together with its date and
    // refresh token. The date is rebuilt from seconds in UTC, as it was for a fresh sign-in.
    bridge.auth0CredentialsReceived(credentials.value(QStringLiteral("idToken")).toString(),
                                    credentials.value(QStringLiteral("accessToken")).toString(),
                                    QDateTime::fromSecsSinceEpoch(credentials.value(QStringLiteral("expiresAt")).toInteger(),
                                                                  QTimeZone::utc()),
                                    credentials.value(QStringLiteral("refreshToken")).toString());
}

bool ShellCallbacks::StoreCredentials(const Auth0Credentials& credentials)
{
    return StoreCredentials(credentials.idToken, credentials.accessToken, static_cast<qint64>(credentials.expiresAt),
                            credentials.refreshToken);
}

// Packs the four values into one JSON text under a single keyring item, so they are written
// together. The key names must stay the ones LoadCredentials() reads, or credentials already
// stored can no longer be loaded.
bool ShellCallbacks::StoreCredentials(const std::string& idToken, const std::string& accessToken, qint64 expiresAt,
                                      const std::string& refreshToken)
{
    const QJsonObject object{{QStringLiteral("idToken"), QString::fromStdString(idToken)},
                             {QStringLiteral("accessToken"), QString::fromStdString(accessToken)},
                             {QStringLiteral("expiresAt"), expiresAt},
                             {QStringLiteral("refreshToken"), QString::fromStdString(refreshToken)}};
    if (!Halvoren::Keychain::StoreSecret(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(), kCredentialsItem, "")) {
        LOG(Halvoren::Logger::Error, kCategory, "The credentials could not be stored");
        return false;
    }
    return true;
}

// Erases only the stored copy; no token is revoked at the service and a pending browser sign-in
// goes on.
void ShellCallbacks::ClearCredentials()
{
    Halvoren::Keychain::EraseSecret(kCredentialsItem, "");
}
