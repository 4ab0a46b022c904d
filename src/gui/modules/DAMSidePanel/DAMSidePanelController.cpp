/*
 * Connects the asset library panel in QML with the Box and Frame.io services, the room's stream
 * manager and the list model. BindLiveRoom finds the panel in the room view and hands it the
 * services; setCurrentIntegrationService then picks the one shown, and account news from that
 * service decides when projects load. User actions become model loads or stream requests, whose
 * progress is kept as marks in the model. The room's objects are held weakly, so each use locks
 * them first and does nothing when they are gone.
 */
#include "modules/DAMSidePanel/DAMSidePanelController.h"

#include <QCoreApplication>
#include <QPointer>

#include <QQmlEngine>

#include "DesktopServices.h"
#include "modules/AssetLibrary/DAMImageProvider.h"
#include "modules/Room/RoomAccess.h"
#include "backend/Exception.h"
#include "backend/PlaybackControlPrivileges.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomServices.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "MainWindowServices.h"

using Halvoren::DAMIntegrationType;
using Halvoren::Logger;
using Halvoren::Backend::IntegrationsAccountState;

namespace {

constexpr const char* kCategory = "DAM";

QString Setting(const char* key, const char* fallback)
{
    return QString::fromStdString(Halvoren::Configuration::GetPropertyString(key, fallback));
}

// Addresses from replies and settings open only when they are https: nothing else is a provider's page.
bool OpenWebPage(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        LOG(Logger::Error, kCategory, "Refused to open an address that is not an https page");
        return false;
    }
    return DesktopServices::OpenURL(url);
}

} // namespace

// The model is created without a QObject parent, so the shared pointer is what keeps it alive.
DAMSidePanelController::DAMSidePanelController(QQuickItem* parent)
    : QQuickItem(parent), model_(std::make_shared<DAMItemsListModel>())
{
    connect(this, &DAMSidePanelController::OpenedChanged, this, [this] {
        if (accountState_ == IntegrationsAccountState::LoggedIn && opened_ && model_->GetItemsCount() == 0
            && model_->GetPath().isNull())
            model_->LoadProjects();
    });
}

DAMSidePanelController::~DAMSidePanelController() = default;

DAMIntegrationType DAMSidePanelController::ConvertStringToIntegrationType(const QString& text)
{
    // The match is exact and case-sensitive, and everything else falls back to Box: "frameio"
    // gives Box as well.
    return text == QLatin1String("FrameIO") ? DAMIntegrationType::FrameIO : DAMIntegrationType::Box;
}

QUrl DAMSidePanelController::OpenInAppURL(DAMIntegrationType type, const QString& fileId)
{
    const bool frameIO = type == DAMIntegrationType::FrameIO;
    QString base = frameIO ? Setting("DAM.FrameIOWebURL", "https://app.frame.io/")
                           : Setting("DAM.BoxWebURL", "https://app.box.com/");
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // The id is one path segment: "../x?y#z" must not name another page.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(fileId));
    // The encoded id turns "a/b?c" into "a%2Fb%3Fc". Strict parsing rejects a malformed base from
    // the settings instead of repairing it, and the empty URL returned below is how openInApp
    // learns of it.
    const QUrl url(base + (frameIO ? QStringLiteral("player/") : QStringLiteral("file/")) + segment, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url;
}

// Replies continue on the application and reach this object through a guard: Qt 6.4 asserts when a
// continuation's context object has gone before its future finishes (a panel closed mid-request).
void DAMSidePanelController::appLogin()
{
    if (!current_)
        return;
    // These handlers use no member, so unlike the others they need no guard. A failed request ends
    // quietly, and accountState_ is not touched here: it follows the service's
    // AccountStateChanged.
    current_->GetAuthorizationURL()
        .then(QCoreApplication::instance(), [](const std::string& address) { OpenWebPage(QUrl(QString::fromStdString(address), QUrl::TolerantMode)); })
        .onFailed(QCoreApplication::instance(), [] {});
}

void DAMSidePanelController::appLogout()
{
    // The cast drops the returned future on purpose; nothing here waits for the sign-out, whose
    // effect arrives as a change of account state.
    if (current_)
        static_cast<void>(current_->SignOut().onFailed([] {}));
}

void DAMSidePanelController::openFolder(const QString& folderId, const QString&)
{
    // The search text must go first: SearchFilesFromContext prefers it to the folder, so leftover
    // text would make the next page jump back to the old search.
    model_->SetCurrentFileSearch({});
    model_->LoadFolder(folderId, 1);
}

void DAMSidePanelController::nextPage()
{
    SearchFilesFromContext(model_->GetCurrentPage() + 1);
}

void DAMSidePanelController::previousPage()
{
    SearchFilesFromContext(model_->GetCurrentPage() - 1);
}

void DAMSidePanelController::searchFiles(const QString& fileName)
{
    // Empty text leaves the present listing and search as they are. Any other text is stored
    // before the search so that paging and sorting can repeat it.
    if (fileName.isEmpty())
        return;
    model_->SetCurrentFileSearch(fileName);
    model_->SearchFiles(fileName, 1);
}

void DAMSidePanelController::switchProject(const QString& projectId)
{
    // No load is requested here; the model's CurrentProjectChanged brings page 1 of the project's
    // top folder.
    model_->SetCurrentProject(projectId);
}

void DAMSidePanelController::sortFiles(int sortOrder, int sortCriterion)
{
    // The setters do not load, so both values are in place before the single reload, which stays
    // on the current page.
    model_->SetSortOrder(static_cast<Halvoren::Backend::PageSortOrder>(sortOrder));
    model_->SetSortCriterion(static_cast<Halvoren::Backend::PageSort>(sortCriterion));
    SearchFilesFromContext(model_->GetCurrentPage());
}

void DAMSidePanelController::SearchFilesFromContext(int page)
{
    // The stored search text decides what is reloaded: with "clip" set, page 2 is page 2 of that
    // search, and without text it is page 2 of the last folder in the breadcrumb.
    const QString search = model_->GetCurrentFileSearch();
    if (!search.isEmpty())
        model_->SearchFiles(search, page);
    else
        model_->LoadFolder(model_->GetCurrentFolder(), page);
}

void DAMSidePanelController::ShowError(const QString& message) const
{
    // Without a window the message is dropped; callers write the log entry themselves.
    if (const auto window = mainWindow_.lock())
        window->ShowToast(ToastNotification{Toast::Type::Error, {}, message, false}, false);
}

void DAMSidePanelController::streamFile(const QString& fileId)
{
    const auto services = services_.lock();
    const auto manager = services ? services->GetSidecarPlaybackManager() : nullptr;
    if (!manager || !current_)
        return;
    const std::string id = fileId.toStdString();
    // Marked only after the checks above, so a call that cannot start leaves no pending mark.
    // While the mark is pending, the model withholds the stream action on all rows; the success
    // handler settles this same mark and the failure handler removes it.
    model_->AddFileStreaming(id, true);
    manager
        ->StartDAMSidecarStream(id, current_->GetIntegrationType(),
                                Halvoren::PlaybackControlPrivileges::AllParticipants)
        .then(QCoreApplication::instance(), [this, id, guard = QPointer(this)] { if (!guard) return; model_->AddFileStreaming(id, false); })
        .onFailed(QCoreApplication::instance(), [this, id, guard = QPointer(this)](const Halvoren::Backend::Exception& error) { if (!guard) return;
            LOG(Logger::Error, kCategory, "%s", error.GetDescription().c_str());
            ShowError(QStringLiteral("Failed to start a stream"));
            model_->RemoveFileStreaming(id);
        });
}

void DAMSidePanelController::stopStreamFile(const QString& fileId)
{
    const auto services = services_.lock();
    const auto manager = services ? services->GetSidecarPlaybackManager() : nullptr;
    if (!manager || !current_)
        return;
    const std::string id = fileId.toStdString();
    model_->AddFileStreaming(id, true);
    // The manager is not told the file: the id serves only to find the mark.
    // DAMSidecarStreamRemoved may already have removed it, and removing it a second time erases
    // nothing.
    manager->StopAllLocalDAMSidecarStreams()
        .then(QCoreApplication::instance(), [this, id, guard = QPointer(this)] { if (!guard) return; model_->RemoveFileStreaming(id); })
        .onFailed(QCoreApplication::instance(), [this, id, guard = QPointer(this)](const Halvoren::Backend::Exception& error) { if (!guard) return;
            LOG(Logger::Error, kCategory, "%s", error.GetDescription().c_str());
            ShowError(QStringLiteral("Failed to remove a stream"));
            model_->RemoveFileStreaming(id);
        });
}

void DAMSidePanelController::openInApp(const QString& fileId)
{
    if (!current_)
        return;
    const QUrl url = OpenInAppURL(current_->GetIntegrationType(), fileId);
    if (url.isEmpty()) {
        LOG(Logger::Error, kCategory, "The web application's address is not an https address");
        return;
    }
    OpenWebPage(url);
}

void DAMSidePanelController::setCurrentIntegrationService(const QString& integrationType)
{
    const DAMIntegrationType type = ConvertStringToIntegrationType(integrationType);
    // Choosing the shown integration again keeps its listing, page and search.
    if (current_ && current_->GetIntegrationType() == type)
        return;
    const auto& stored = type == DAMIntegrationType::FrameIO ? frameIO_ : box_;
    // An integration that was never supplied leaves the present one in place.
    if (!stored)
        return;
    // The order matters. ClearModel ends the old listing, so its late folder and search replies
    // are ignored; the model then gets the new service; only after that may UpdateAccountState
    // run, since it can start loading at once. The signals come last because their getters read
    // current_.
    current_ = stored;
    model_->ClearModel();
    model_->SetIntegrationsService(current_);
    UpdateAccountState(current_->GetAccountState());
    Q_EMIT AppNameChanged();
    Q_EMIT LogoPathChanged();
    Q_EMIT AppURLChanged();
    Q_EMIT IsProjectsEnabledChanged();
}

void DAMSidePanelController::SetIntegrationsService(std::shared_ptr<Halvoren::DAMIntegrationService> service,
                                                    DAMIntegrationType type)
{
    // Lets BindLiveRoom pass on whatever the room offers, including no service at all.
    if (!service)
        return;
    if (type == DAMIntegrationType::Box)
        box_ = service;
    else if (type == DAMIntegrationType::FrameIO)
        frameIO_ = service;
    else
        return;
    // Only the shown integration's news is applied.
    connect(service.get(), &Halvoren::DAMIntegrationService::AccountStateChanged, this,
            [this, source = service.get()](IntegrationsAccountState state) {
                if (current_.get() == source)
                    UpdateAccountState(state);
            });
}

void DAMSidePanelController::SetLiveRoomHandler(std::weak_ptr<RoomStreamList> streams,
                                                std::weak_ptr<RoomServices> services)
{
    streams_ = std::move(streams);
    services_ = std::move(services);
    // Changes to the room's content streams are passed on as StreamsCountChanged, and
    // GetStreamsCount then reads the number afresh.
    if (const auto bound = streams_.lock())
        connect(bound.get(), &RoomStreamList::ContentStreamListChanged, this, &DAMSidePanelController::StreamsCountChanged);
    const auto bound = services_.lock();
    if (!bound)
        return;
    // Clears the mark of a stream that ended without a call to stopStreamFile.
    if (const auto manager = bound->GetSidecarPlaybackManager())
        connect(manager.get(), &DAMSidecarPlaybackManager::DAMSidecarStreamRemoved, this,
                &DAMSidePanelController::RemoveFileStreaming);
}

void DAMSidePanelController::UpdateAccountState(IntegrationsAccountState state)
{
    if (!current_)
        return;
    // Stored before the signal, so handlers of AccountStateChanged already see the new value.
    accountState_ = state;
    Q_EMIT AccountStateChanged();
    if (state != IntegrationsAccountState::LoggedIn)
        return;
    // Account details may be absent even when logged in; the email then keeps its former value.
    if (const auto account = current_->GetAccountInfo())
        SetEmail(QString::fromStdString(account->user));
    // A closed panel starts no requests from here.
    if (opened_)
        model_->LoadProjects();
}

void DAMSidePanelController::RemoveFileStreaming(const std::string& fileId)
{
    model_->RemoveFileStreaming(fileId);
}

void DAMSidePanelController::SetIsOpened(bool opened)
{
    // Repeating the same value must not emit OpenedChanged, whose handler in the constructor can
    // start a load.
    if (opened_ == opened)
        return;
    opened_ = opened;
    Q_EMIT OpenedChanged();
}

void DAMSidePanelController::SetEmail(const QString& email)
{
    email_ = email;
    Q_EMIT EmailChanged();
}

QString DAMSidePanelController::GetAppName() const
{
    if (!current_)
        return {};
    return current_->GetIntegrationType() == DAMIntegrationType::FrameIO ? QStringLiteral("Frame.io")
                                                                         : QStringLiteral("Box");
}

QString DAMSidePanelController::GetLogoPath() const
{
    if (!current_)
        return {};
    return current_->GetIntegrationType() == DAMIntegrationType::FrameIO ? QStringLiteral("qrc:/images/frameIO.png")
                                                                         : QStringLiteral("qrc:/images/box.png");
}

// Text for display, such as "Box.com", without a scheme; pages are opened through OpenInAppURL
// instead.
QString DAMSidePanelController::GetAppURL() const
{
    if (!current_)
        return {};
    return current_->GetIntegrationType() == DAMIntegrationType::FrameIO ? QStringLiteral("Frame.io")
                                                                         : Setting("DAM.BoxDisplayDomain", "Box.com");
}

bool DAMSidePanelController::IsProjectsEnabled() const
{
    // Also false while no integration has been chosen.
    return current_ && current_->GetIntegrationType() == DAMIntegrationType::FrameIO;
}

int DAMSidePanelController::GetStreamsCount() const
{
    const auto streams = streams_.lock();
    return streams ? streams->GetContentStreamCount() : 0;
}

void DAMSidePanelController::BindLiveRoom(QQuickItem& view, const std::weak_ptr<MainWindowServices>& window,
                                          const std::shared_ptr<RoomAccess>& access,
                                          const std::shared_ptr<RoomStreamList>& streams,
                                          const std::shared_ptr<RoomServices>& services)
{
    const auto main = window.lock();
    // A missing window or engine does not stop the binding; it only means that no image providers
    // are registered below.
    QQmlEngine* engine = main ? main->GetEngine() : nullptr;
    if (!services || !access || !access->IsRoomDamEnabled())
        return;
    // The lookup goes by objectName through all descendants of the view, so the name must match
    // the one set in QML.
    auto* panel = view.findChild<DAMSidePanelController*>(QStringLiteral("damSidePanelController"));
    if (!panel) {
        LOG(Logger::Error, kCategory, "The live room screen has no asset library panel");
        return;
    }
    panel->SetLiveRoomHandler(streams, services);
    panel->mainWindow_ = window;
    panel->SetIntegrationsService(services->GetBoxService(), DAMIntegrationType::Box);
    panel->SetIntegrationsService(services->GetFrameIOService(), DAMIntegrationType::FrameIO);
    // Leaves before TakeImageProvider, so a provider is not taken out of its service with no
    // engine to receive it.
    if (!engine)
        return;
    for (const auto& service : {services->GetBoxService(), services->GetFrameIOService()}) {
        if (!service)
            continue;
        if (Halvoren::DAMImageProvider* provider = service->TakeImageProvider()) {
            // A provider registered earlier under the same id, for instance for a previous room,
            // is removed first. addImageProvider hands ownership to the engine, so the pointer
            // must not be deleted or kept here.
            engine->removeImageProvider(provider->GetProviderId());
            engine->addImageProvider(provider->GetProviderId(), provider);
        }
    }
}
