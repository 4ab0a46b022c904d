#include "backend/BackendAPIService.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>

#include "backend/Auth0Service.h"
#include "backend/AuthRequestAdapter.h"
#include "backend/AuthResponseAdapter.h"
#include "backend/AuthenticationProvider.h"
#include "backend/DevelopmentTrust.h"
#include "backend/ServiceInstance.h"
#include "backend/transport/Client.h"
#include "backend/transport/RefreshTokenResponseAdapter.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

namespace {
constexpr const char* kCategory = "Backend";
}

BackendAPIService::BackendAPIService() : SidecarEndpoints(static_cast<RoomEndpoints&>(*this))
{
    TrustDevelopmentCertificateAuthority();
    // The client follows no redirect: one reaches the parsers as it is.
    httpClient_ = std::make_shared<HTTP::Client>();
    authProvider_ = std::make_shared<AuthenticationProvider>();
    connect(authProvider_.get(), &AuthenticationProvider::AccessTokenChanged, this,
            &BackendAPIService::SetAuthToken);
    ReloadConnectionConfig();
}

BackendAPIService::~BackendAPIService() = default;

std::shared_ptr<BackendAPIService> BackendAPIService::Instance()
{
    return ServiceInstance<BackendAPIService>();
}

void BackendAPIService::SetAuthToken(const std::optional<AuthToken>& token)
{
    if (token) {
        const Configuration::ConnectionInfo current = GetConnectionInfo();
        tokenOrigin_ = std::make_pair(current.hostname, current.port);
    } else {
        tokenOrigin_.reset();
    }
    if (requestAdapter_)
        requestAdapter_->SetToken(token);
    if (!token) {
        // The chain stays with the requests in flight; their late 401s must not renew the ended
        // session or announce its expiry once more.
        if (auto ended = std::dynamic_pointer_cast<AuthResponseAdapter>(httpClient_->GetResponseAdapter()))
            ended->Retire();
        httpClient_->SetResponseAdapter(nullptr);
        return;
    }
    if (httpClient_->GetResponseAdapter())
        return;

    auto responseAdapter = std::make_shared<AuthResponseAdapter>();
    httpClient_->SetResponseAdapter(responseAdapter);
    connect(responseAdapter.get(), &AuthResponseAdapter::ForceUpdate, this, &BackendAPIService::ForceUpdate);
    connect(responseAdapter.get(), &AuthResponseAdapter::CredentialsExpired, this, [this] {
        authProvider_->Reset();
        Q_EMIT CredentialsExpired();
    });

    auto refresh = [this]() -> QFuture<bool> {
        // A continuation taking the future sees the failure; a canceled renewal stays canceled.
        return Auth0Service::Instance()->RenewCredentials(false).then(
            QtFuture::Launch::Sync, [this](QFuture<void> renewal) {
                try {
                    renewal.waitForFinished();
                    return true;
                } catch (const IdentityServiceUnavailableException&) {
                    // Not a refusal: the session and its stored credentials stay, and the next
                    // refused request tries the renewal again.
                    LOG(Logger::Warning, kCategory, "Credentials not renewed for now; kept for the next try");
                    return false;
                } catch (...) {
                    authProvider_->Reset();
                    Q_EMIT CredentialsExpired();
                    return false;
                }
            });
    };
    responseAdapter->SetRefreshTokenResponseAdapter(
        std::make_shared<HTTP::RefreshTokenResponseAdapter>(httpClient_->GetRequestAdapter(), refresh));
}

void BackendAPIService::ReloadConnectionConfig()
{
    if (!overriddenConnectionInfo_) {
        const Configuration::ConnectionInfo loaded = Configuration::LoadConnectionInfo();
        SaveConnectionInfo(loaded, IsTemporaryConnectionInfo());
    }
    CreateAuthRequestAdapter();
}

void BackendAPIService::SaveConnectionInfo(const Configuration::ConnectionInfo& info, bool temporary)
{
    DropTokenOnHostSwitch(info);
    const bool moved = AdoptConnectionInfo(info, temporary);
    if (!temporary)
        Configuration::SaveConnectionInfo(info);
    Auth0Service::Instance()->SetUp(info.hostname);
    // The request adapter sends a token only to the address it was made for.
    if (moved && requestAdapter_)
        CreateAuthRequestAdapter();
    Q_EMIT ConnectionInfoSaved();
}

void BackendAPIService::OverrideConnectionInfo(const Configuration::ConnectionInfo& info)
{
    DropTokenOnHostSwitch(info);
    SetConnectionInfo(info);
    overriddenConnectionInfo_ = true;
    Auth0Service::Instance()->SetUp(info.hostname);
    CreateAuthRequestAdapter();
}

void BackendAPIService::DropTokenOnHostSwitch(const Configuration::ConnectionInfo& next)
{
    if (!tokenOrigin_ || *tokenOrigin_ == std::make_pair(next.hostname, next.port))
        return;
    // The user signs in again on the new host; the old token never travels there.
    authProvider_->Reset();
    tokenOrigin_.reset();
}

void BackendAPIService::CreateAuthRequestAdapter()
{
    auto manager = httpClient_->GetNetworkManager();
    auto* jar = new QNetworkCookieJar();
    jar->moveToThread(manager->thread());
    manager->setCookieJar(jar); // takes ownership and drops the old jar with every cookie in it
    requestAdapter_ = std::make_shared<AuthRequestAdapter>(std::nullopt, QPointer<QNetworkCookieJar>(jar),
                                                          GetConnectionInfo());
    httpClient_->SetRequestAdapter(requestAdapter_);
    httpClient_->SetResponseAdapter(nullptr);
}

} // namespace Halvoren::Backend
