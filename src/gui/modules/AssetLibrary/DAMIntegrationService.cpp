/*
 * Tracks whether the user's account at one asset provider is connected, and passes browsing and
 * thumbnail requests to the backend. State changes from start-up, an account refresh, a sign-out
 * or an unauthorised reply all go through SetAccountState, which stores the name and announces the
 * change. Browsing futures go straight back to the caller while a watcher looks at the same
 * result. Thumbnail requests arrive through a link shared with the image provider, whose mutex
 * keeps this object alive during the call.
 */
#include "modules/AssetLibrary/DAMIntegrationService.h"

#include <QCoreApplication>
#include <QPointer>

#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "backend/DAMAuthenticationProvider.h"
#include "modules/AssetLibrary/DAMImageProvider.h"

namespace Halvoren {

using Backend::IntegrationsAccountState;

namespace {

// Gives a future that has already finished and throws the error when its result is read, so the
// caller handles it like any failed request.
template <typename T>
QFuture<T> FailedFuture(const Backend::Exception& error)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

} // namespace

// The link is filled before the provider that captures it is made. The state starts as
// FetchingInfo, which differs from both values set at the end, so that first SetAccountState is
// never skipped as unchanged.
DAMIntegrationService::DAMIntegrationService(DAMIntegrationType type) : type_(type), link_(std::make_shared<Link>())
{
    link_->service = this;
    // The provider outlives this service inside the engine: it asks through the link, never directly.
    // Thumbnails of one account's files are never another's to see: the cache is the account's.
    const auto account = Backend::AccountService::Instance()->GetAccountInfo();
    ownedProvider_ = std::make_unique<DAMImageProvider>(
        QString::fromStdString(DAMImageProvider::GetProviderId(type)),
        account ? QString::fromStdString(account->id) : QString(), [link = link_](std::string fileId) {
            // Held until GetImageData returns: the destructor takes the same mutex, so the service
            // cannot go in the middle of a request.
            std::lock_guard lock(link->mutex);
            if (!link->service)
                return FailedFuture<QByteArray>(Backend::Exception("The asset library has closed", {}));
            return link->service->GetImageData(fileId);
        });
    ownedProvider_->CleanCache();
    const std::string stored = Backend::DAMAuthenticationProvider::GetIntegrationAccount(type);
    SetAccountState(stored.empty() ? IntegrationsAccountState::Unavailable : IntegrationsAccountState::LoggedIn, stored);
}

DAMIntegrationService::~DAMIntegrationService()
{
    std::lock_guard lock(link_->mutex);
    link_->service = nullptr;
}

// Reads the stored name, not the state: during a refresh the last known account is still given,
// since FetchingInfo does not overwrite it.
std::optional<Backend::IntegrationTypeEntity> DAMIntegrationService::GetAccountInfo() const
{
    const std::string stored = Backend::DAMAuthenticationProvider::GetIntegrationAccount(type_);
    if (stored.empty())
        return std::nullopt;
    return Backend::IntegrationTypeEntity{stored, type_};
}

// Only the state is compared. LoggedIn with another name, straight after LoggedIn, stores nothing;
// UpdateAccountInfo gets a new name stored by passing through FetchingInfo first.
void DAMIntegrationService::SetAccountState(IntegrationsAccountState state, const std::string& accountName)
{
    {
        std::lock_guard lock(stateMutex_);
        if (state == state_.load())
            return;
        state_.store(state);
        if (state != IntegrationsAccountState::FetchingInfo)
            Backend::DAMAuthenticationProvider::SetIntegrationConnected(type_, accountName);
    }
    // Announced after the lock is released: a slot that sets the state again would otherwise block
    // on the same mutex.
    Q_EMIT AccountStateChanged(state);
}

void DAMIntegrationService::PostUnauthorized(const std::shared_ptr<Link>& link)
{
    // The lock keeps the service alive while the call is posted. Once posted, Qt drops the call if
    // the service is destroyed before it runs.
    std::lock_guard lock(link->mutex);
    if (!link->service)
        return;
    QMetaObject::invokeMethod(
        link->service,
        [service = link->service] { service->SetAccountState(IntegrationsAccountState::Unavailable, {}); },
        Qt::QueuedConnection);
}

// Replies continue on the application and reach this object through a guard: Qt 6.4 asserts when a
// continuation's context object has gone before its future finishes (a panel closed mid-request).
QFuture<void> DAMIntegrationService::UpdateAccountInfo()
{
    SetAccountState(IntegrationsAccountState::FetchingInfo, {});
    // A backend failure becomes the Unavailable state and the returned future then finishes
    // normally, so callers learn the outcome from the state.
    return Backend::BackendAPIService::Instance()
        ->GetAccountInfo()
        .then(QCoreApplication::instance(), [this, guard = QPointer(this)](const Backend::AccountInfoEntity& account) { if (!guard) return; UpdateAccountInfo(account); })
        .onFailed(QCoreApplication::instance(), [this, guard = QPointer(this)](const Backend::Exception&) { if (!guard) return;
            SetAccountState(IntegrationsAccountState::Unavailable, {});
        });
}

// The first integration of this type decides. When none is listed, the empty name replaces the
// stored one.
void DAMIntegrationService::UpdateAccountInfo(const Backend::AccountInfoEntity& account)
{
    for (const auto& integration : account.integrations) {
        if (integration.type == type_) {
            SetAccountState(IntegrationsAccountState::LoggedIn, integration.user);
            return;
        }
    }
    SetAccountState(IntegrationsAccountState::Unavailable, {});
}

QFuture<std::string> DAMIntegrationService::GetAuthorizationURL()
{
    return Backend::BackendAPIService::Instance()->GetDAMAuthorizationURL(type_);
}

// The state changes only after the service has confirmed; a failed sign-out leaves the account as
// it was and reaches the caller.
QFuture<void> DAMIntegrationService::SignOut()
{
    return Backend::BackendAPIService::Instance()->DAMSignOut(type_).then(
        this, [this] { SetAccountState(IntegrationsAccountState::Unavailable, {}); });
}

QFuture<std::pair<Backend::DAMFolderEntity, Backend::PageEntity>>
DAMIntegrationService::GetFolder(const Backend::PageSettings& settings, const std::string& folderId)
{
    // Copies of a QFuture share one result, so the watcher and the caller see the same outcome.
    // The requests below work the same way.
    auto future = Backend::BackendAPIService::Instance()->GetDAMFolder(type_, folderId, settings);
    HandleAccountError(future);
    return future;
}

QFuture<std::vector<Backend::DAMProjectEntity>> DAMIntegrationService::GetProjects()
{
    auto future = Backend::BackendAPIService::Instance()->GetDAMProjects(type_);
    HandleAccountError(future);
    return future;
}

QFuture<std::pair<std::vector<Backend::DAMItemEntity>, Backend::PageEntity>>
DAMIntegrationService::FilterFiles(const Backend::PageSettings& settings, const std::string& text)
{
    auto future = Backend::BackendAPIService::Instance()->FilterDAMFiles(type_, text, settings);
    HandleAccountError(future);
    return future;
}

QFuture<Backend::DAMItemEntity> DAMIntegrationService::GetFileData(const std::string& fileId)
{
    auto future = Backend::BackendAPIService::Instance()->GetDAMFileData(type_, fileId);
    HandleAccountError(future);
    return future;
}

// The provider calls this with the link's mutex held, so nothing here may lock it again; the
// watcher's handler does so later, from its event loop.
QFuture<QByteArray> DAMIntegrationService::GetImageData(const std::string& fileId)
{
    auto future = Backend::BackendAPIService::Instance()->GetDAMImageData(type_, fileId);
    HandleAccountError(future);
    return future;
}

// Derived from the type, so it still answers after the provider has been taken.
QString DAMIntegrationService::GetImageProviderId() const
{
    return QString::fromStdString(DAMImageProvider::GetProviderId(type_));
}

} // namespace Halvoren
