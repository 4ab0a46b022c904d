#include "ShellCallbacks.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWindow>

#include "backend/AccountService.h"
#include "backend/Auth0Service.h"
#include "log/Logger.h"
#include "platform/Keychain.h"

namespace {

ShellCallbacks* shell = nullptr;

constexpr char kCategory[] = "Shell";
// A browser's request to the redirect is one short GET; anything longer is not ours.
constexpr qint64 kMaxRedirectRequest = 16 * 1024;

std::optional<std::string> Text(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

QWindow* MainWindowOfGui()
{
    const auto view = reinterpret_cast<quintptr>(GUI_GetQtAppView());
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (view && window->winId() == view)
            return window;
    }
    return nullptr;
}

} // namespace

ShellCallbacks::ShellCallbacks(QUrl base)
    : identityBase(std::move(base))
    , network(new QNetworkAccessManager(this))
{
    shell = this;
}

ShellCallbacks::~ShellCallbacks()
{
    if (shell == this)
        shell = nullptr;
}

MacCallbacks ShellCallbacks::Table() const
{
    MacCallbacks table{};
    table.onAuth0UniversalLogin = [](const char* audience, const char* scope, const char* hint) {
        if (shell)
            shell->UniversalLogin(audience, scope, Text(hint));
    };
    table.onAuth0RenewCredentials = [](const char* refreshToken, const char* audience, const char* scope) {
        if (shell)
            shell->RenewCredentials(refreshToken, audience, scope);
    };
    table.onAuth0VerifyMfa = [](const char* otp, const char* mfaToken) {
        if (shell)
            shell->VerifyMfa(otp, mfaToken);
    };
    table.onAuth0LoadCredentials = [] {
        if (shell)
            shell->LoadCredentials();
    };
    table.onAuth0StoreCredentials = [](Auth0Credentials credentials) {
        if (shell)
            shell->StoreCredentials(credentials);
    };
    table.onAuth0ClearCredentials = [] {
        if (shell)
            shell->ClearCredentials();
    };
    table.onSetFullScreen = [](bool fullScreen) {
        if (shell)
            shell->SetFullScreen(fullScreen);
    };
    return table;
}

QUrl ShellCallbacks::IdentityUrl(const QString& path) const
{
    QUrl base = identityBase.isEmpty() ? QUrl(QStringLiteral("https://") + QString::fromStdString(GUI_GetAuth0Domain()))
                                       : identityBase;
    base.setPath(path);
    return base;
}

QString ShellCallbacks::ClientID() const
{
    return QString::fromStdString(GUI_GetAuth0ClientID());
}

void ShellCallbacks::UniversalLogin(const std::string& audience, const std::string& scope,
                                    const std::optional<std::string>& hint)
{
    // A new sign-in replaces one the user left unfinished in the browser.
    delete redirectServer;
    redirectServer = new QTcpServer(this);
    if (!redirectServer->listen(QHostAddress::LocalHost)) {
        GUI_Auth0AuthFailed("Cannot listen for the sign-in answer");
        return;
    }
    codeVerifier = Halvoren::Backend::AccountService::MakeCodeVerifier();
    state = QByteArray::number(QRandomGenerator::system()->generate64(), 36).toStdString();
    redirectUri = QStringLiteral("http://127.0.0.1:%1/callback").arg(redirectServer->serverPort());
    connect(redirectServer, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* socket = redirectServer->nextPendingConnection();
        // Outlives the server, which goes as soon as the answer is in.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxRedirectRequest) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QList<QByteArray> request = socket->readLine().split(' ');
            const QUrl target = request.size() >= 2 ? QUrl(QString::fromLatin1(request[1])) : QUrl();
            if (target.path() != QStringLiteral("/callback")) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const QByteArray page = "<html><body>Halvoren Studio: you can close this page.</body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(page.size()) + "\r\n\r\n" + page);
            socket->disconnectFromHost();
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
    query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("login"));
    if (hint)
        query.addQueryItem(QStringLiteral("login_hint"), QString::fromStdString(*hint));
    else
        query.addQueryItem(QStringLiteral("screen_hint"), QStringLiteral("signup"));
    QUrl authorize = IdentityUrl(QStringLiteral("/authorize"));
    authorize.setQuery(query);
    if (!QDesktopServices::openUrl(authorize)) {
        delete std::exchange(redirectServer, nullptr);
        GUI_Auth0AuthFailed("No web browser could be opened");
    }
}

void ShellCallbacks::FinishLogin(const QUrl& callback)
{
    const QUrlQuery answer(callback);
    redirectServer->close();
    redirectServer->deleteLater();
    redirectServer = nullptr;
    if (answer.queryItemValue(QStringLiteral("state")).toStdString() != state) {
        LOG(Halvoren::Logger::Error, kCategory, "Sign-in answer with a foreign state ignored");
        GUI_Auth0AuthFailed("The sign-in answer did not match the request");
        return;
    }
    if (answer.hasQueryItem(QStringLiteral("error"))) {
        const QString error = answer.queryItemValue(QStringLiteral("error"));
        if (error == QStringLiteral("access_denied"))
            GUI_Auth0AuthCanceled();
        else
            GUI_Auth0AuthFailed(answer.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded).toUtf8().constData());
        return;
    }
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("client_id"), ClientID());
    form.addQueryItem(QStringLiteral("code"), answer.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
    form.addQueryItem(QStringLiteral("code_verifier"), QString::fromStdString(codeVerifier));
    form.addQueryItem(QStringLiteral("redirect_uri"), redirectUri);
    RequestToken(form, [](const QString&, const QString& description, const QJsonObject&) {
        GUI_Auth0AuthFailed(description.toUtf8().constData());
    });
}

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
        [](const QString& code, const QString& description, const QJsonObject& body) {
            if (code == QStringLiteral("mfa_required") || code == QStringLiteral("a0.mfa_required")) {
                const QString mfaToken = body.value(QStringLiteral("mfa_token")).toString();
                if (!mfaToken.isEmpty())
                    GUI_Auth0MFARequested(mfaToken.toUtf8().constData());
                else
                    GUI_Auth0MFAFailed(code.toUtf8().constData());
                return;
            }
            GUI_Auth0AuthFailed(description.toUtf8().constData());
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
    RequestToken(form, [](const QString& code, const QString& description, const QJsonObject&) {
        if (!code.isEmpty())
            GUI_Auth0MFAFailed(code.toUtf8().constData());
        else
            GUI_Auth0AuthFailed(description.toUtf8().constData());
    });
}

void ShellCallbacks::RequestToken(const QUrlQuery& form,
                                  std::function<void(const QString&, const QString&, const QJsonObject&)> onError,
                                  const std::string& previousRefreshToken)
{
    QNetworkRequest request(IdentityUrl(QStringLiteral("/oauth/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = network->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    connect(reply, &QNetworkReply::finished, this, [this, reply, onError, previousRefreshToken] {
        reply->deleteLater();
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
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
        const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + body.value(QStringLiteral("expires_in")).toInteger();
        // A renewal that brings no refresh token keeps the one it was made with.
        std::string refreshToken = body.value(QStringLiteral("refresh_token")).toString().toStdString();
        if (refreshToken.empty())
            refreshToken = previousRefreshToken;
        StoreCredentials({idToken.c_str(), accessToken.c_str(), static_cast<std::uint64_t>(expiresAt), refreshToken.c_str()});
        GUI_Auth0CredentialsReceived(idToken.c_str(), accessToken.c_str(), static_cast<unsigned long long>(expiresAt),
                                     refreshToken.c_str());
    });
}

void ShellCallbacks::LoadCredentials()
{
    std::string stored;
    const QJsonObject credentials = Halvoren::Keychain::RetrieveSecret(kCredentialsItem, stored)
                                        ? QJsonDocument::fromJson(QByteArray::fromStdString(stored)).object()
                                        : QJsonObject();
    if (!credentials.contains(QStringLiteral("accessToken"))) {
        GUI_Auth0CredentialsLoadFailed();
        return;
    }
    GUI_Auth0CredentialsReceived(credentials.value(QStringLiteral("idToken")).toString().toUtf8().constData(),
                                 credentials.value(QStringLiteral("accessToken")).toString().toUtf8().constData(),
                                 static_cast<unsigned long long>(credentials.value(QStringLiteral("expiresAt")).toInteger()),
                                 credentials.value(QStringLiteral("refreshToken")).toString().toUtf8().constData());
}

void ShellCallbacks::StoreCredentials(const Auth0Credentials& credentials)
{
    const QJsonObject object{{QStringLiteral("idToken"), QString::fromUtf8(credentials.idToken)},
                             {QStringLiteral("accessToken"), QString::fromUtf8(credentials.accessToken)},
                             {QStringLiteral("expiresAt"), static_cast<qint64>(credentials.expiresAt)},
                             {QStringLiteral("refreshToken"), QString::fromUtf8(credentials.refreshToken)}};
    if (!Halvoren::Keychain::StoreSecret(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString(), kCredentialsItem, ""))
        LOG(Halvoren::Logger::Error, kCategory, "The credentials could not be stored");
}

void ShellCallbacks::ClearCredentials()
{
    Halvoren::Keychain::EraseSecret(kCredentialsItem, "");
}

void ShellCallbacks::WatchMainWindow()
{
    if (QWindow* window = MainWindowOfGui()) {
        connect(window, &QWindow::windowStateChanged, this,
                [](Qt::WindowState windowState) { GUI_NotifyFullScreenState(windowState == Qt::WindowFullScreen); });
    }
}

void ShellCallbacks::SetFullScreen(bool fullScreen)
{
    QWindow* window = MainWindowOfGui();
    if (!window || (window->windowState() == Qt::WindowFullScreen) == fullScreen)
        return;
    if (fullScreen)
        window->showFullScreen();
    else
        window->showNormal();
}
