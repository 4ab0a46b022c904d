#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

#include "backend/DAMIntegrationType.h"
#include "backend/Exception.h"
#include "backend/PageEntity.h"
#include "backend/model/AccountEntities.h"
#include "backend/model/DAMEntities.h"

namespace Halvoren {
class DAMImageProvider;

namespace Backend {
struct AccountInfoEntity;

// The state of the user's account at one asset-library provider.
enum class IntegrationsAccountState : int32_t {
    FetchingInfo = 0,
    LoggedIn = 1,
    Unavailable = 2,
};
} // namespace Backend

// The GUI's view of the user's account at one asset-library provider (Box or Frame.io): whether it
// is connected, under which name (kept in the configuration, so a later room starts signed in),
// refreshed from the user's account record when an authorisation comes back; the browsing requests
// of the panel, each watched for the service's "not authorised" (5001), which signs the account out
// here; and the thumbnail provider of its files.
//
// Threads: made and used on the GUI thread, where every state change is made; thumbnails are asked
// for on the engine's image-loading thread, whose 5001 is posted here. stateMutex_ serialises the
// change rule; link_ (shared with the provider, which the engine owns and may keep after this
// service is gone) is cleared by the destructor under its mutex, so a late thumbnail or watch
// reaches nothing.
class DAMIntegrationService : public QObject {
    Q_OBJECT
public:
    explicit DAMIntegrationService(DAMIntegrationType type);
    ~DAMIntegrationService() override;

    DAMIntegrationType GetIntegrationType() const { return type_; }
    Backend::IntegrationsAccountState GetAccountState() const { return state_.load(); }
    // The stored account, when a name is stored.
    std::optional<Backend::IntegrationTypeEntity> GetAccountInfo() const;
    // Compare, store, record the name (LoggedIn and Unavailable only), announce; nothing when unchanged.
    void SetAccountState(Backend::IntegrationsAccountState state, const std::string& accountName);
    // Asks the service for the account record; the state is FetchingInfo meanwhile.
    QFuture<void> UpdateAccountInfo();
    // LoggedIn with the provider's user name when the record lists this integration.
    void UpdateAccountInfo(const Backend::AccountInfoEntity& account);
    QFuture<std::string> GetAuthorizationURL();
    QFuture<void> SignOut();

    // Watched: a 5001 failure turns the account Unavailable; the caller gets the future unchanged.
    QFuture<std::pair<Backend::DAMFolderEntity, Backend::PageEntity>> GetFolder(const Backend::PageSettings& settings,
                                                                                const std::string& folderId);
    QFuture<std::vector<Backend::DAMProjectEntity>> GetProjects();
    QFuture<std::pair<std::vector<Backend::DAMItemEntity>, Backend::PageEntity>>
    FilterFiles(const Backend::PageSettings& settings, const std::string& text);
    QFuture<Backend::DAMItemEntity> GetFileData(const std::string& fileId);
    QFuture<QByteArray> GetImageData(const std::string& fileId);

    // "boxImageProvider" or "frameIOImageProvider": the host of this service's thumbnail URLs.
    QString GetImageProviderId() const;
    // The provider while this service still holds it; null once it was taken.
    DAMImageProvider* GetImageProvider() const { return ownedProvider_.get(); }
    // Hands the provider to its new owner (the QML engine it is registered with); null after the first call.
    DAMImageProvider* TakeImageProvider() { return ownedProvider_.release(); }

    template <typename T>
    void HandleAccountError(const QFuture<T>& future);

Q_SIGNALS:
    void AccountStateChanged(Halvoren::Backend::IntegrationsAccountState state);

private:
    struct Link {
        std::mutex mutex;
        DAMIntegrationService* service = nullptr;
    };
    // From any thread: the account goes Unavailable on this service's thread, if it still lives.
    static void PostUnauthorized(const std::shared_ptr<Link>& link);

    std::atomic<Backend::IntegrationsAccountState> state_{Backend::IntegrationsAccountState::FetchingInfo};
    DAMIntegrationType type_;
    std::unique_ptr<DAMImageProvider> ownedProvider_;
    std::shared_ptr<Link> link_;
    std::mutex stateMutex_;
};

template <typename T>
void DAMIntegrationService::HandleAccountError(const QFuture<T>& future)
{
    auto* watcher = new QFutureWatcher<T>();
    QPointer<QFutureWatcher<T>> guarded(watcher);
    connect(watcher, &QFutureWatcher<T>::canceled, watcher, &QObject::deleteLater);
    connect(watcher, &QFutureWatcher<T>::finished, watcher, [guarded, link = link_] {
        if (!guarded)
            return;
        try {
            guarded->future().waitForFinished();
        } catch (const Backend::Exception& error) {
            if (error.GetInternalError() == 5001)
                PostUnauthorized(link);
        } catch (...) {
            // Only the service's "not authorised" concerns the account; the caller sees the rest.
        }
        if (guarded)
            guarded->deleteLater();
    });
    watcher->setFuture(future);
}

} // namespace Halvoren
