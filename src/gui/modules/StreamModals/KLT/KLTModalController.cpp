#include "KLTModalController.h"

#include "Version.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "windows/MainWindow/MainWindow.h"

namespace {

constexpr const char* kCategory = "KLT";

bool Assign(QString& member, const QString& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

QString SupportPage(const char* key, const char* article)
{
    const std::string fallback = std::string("https://") + GUI::kSupportHost + "/hc/en-us/articles/" + article;
    return QString::fromStdString(Halvoren::Configuration::GetPropertyString(key, fallback));
}

} // namespace

KLTModalController::KLTModalController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

KLTModalController* KLTModalController::Create(const std::shared_ptr<MainWindow>& mainWindow, QQuickItem* parent)
{
    if (!mainWindow || !parent)
        return nullptr;
    const std::shared_ptr<LiveRoom> room = mainWindow->GetLiveRoom().lock();
    if (!room)
        return nullptr;
    KLTModalController* modal = MainWindow::CreateInScene<KLTModalController>(
        mainWindow, QStringLiteral("components/StreamModals/KLT/KLTModal.qml"), parent, [&](KLTModalController* created) {
            created->mainWindow_ = mainWindow;
            created->liveRoom_ = room;
        });
    if (!modal)
        return nullptr;
    QMetaObject::invokeMethod(modal, "open", Qt::DirectConnection);
    modal->fetchStreamConfig();
    return modal;
}

void KLTModalController::SetServerName(const QString& name)
{
    if (Assign(serverName_, name))
        Q_EMIT ServerNameChanged();
}

void KLTModalController::SetServerRoom(const QString& room)
{
    if (Assign(serverRoom_, room))
        Q_EMIT ServerRoomChanged();
}

void KLTModalController::SetStreamKey(const QString& key)
{
    if (Assign(streamKey_, key))
        Q_EMIT StreamKeyChanged();
}

QString KLTModalController::GetDownloadUrl()
{
    return SupportPage("KLT.DownloadURL", "klt-download");
}

QString KLTModalController::GetHelpUrl()
{
    return SupportPage("KLT.HelpURL", "klt-stream-keys");
}

void KLTModalController::fetchStreamConfig()
{
    const std::shared_ptr<LiveRoom> room = liveRoom_.lock();
    if (!room)
        return;
    const std::string roomId = room->GetRoomID();
    SetServerRoom(QString::fromStdString(roomId));
    // With this item as context: a reply after the dialog went is dropped.
    Halvoren::Backend::BackendAPIService::Instance()
        ->GetKLTStreamConfig(roomId)
        .then(this,
              [this](const Halvoren::Backend::StreamConfigEntity& config) {
                  SetServerName(QString::fromStdString(config.signalingUrl));
                  if (config.streamKey)
                      SetStreamKey(QString::fromStdString(*config.streamKey));
                  else
                      createStreamKey();
              })
        .onFailed(this, [](const Halvoren::HTTP::Exception& error) {
            LOG(Halvoren::Logger::Error, kCategory, "Error fetching KLT Stream config: %s %s", error.GetCode().c_str(),
                error.GetDescription().c_str());
        })
        .onFailed(this, [] { LOG(Halvoren::Logger::Error, kCategory, "Error fetching KLT Stream config"); });
}

void KLTModalController::createStreamKey()
{
    const std::uint64_t request = ++keyRequest_;
    Halvoren::Backend::BackendAPIService::Instance()
        ->CreateStreamKey()
        .then(this,
              [this, request](const std::string& key) {
                  if (request != keyRequest_) {
                      LOG(Halvoren::Logger::Info, kCategory, "A stream key arrived after a newer one was asked for: dropped");
                      return;
                  }
                  SetStreamKey(QString::fromStdString(key));
              })
        .onFailed(this,
                  [this, request](const Halvoren::HTTP::Exception& error) {
                      if (request != keyRequest_)
                          return;
                      // The reply's status and text; a key is never in a failure.
                      LOG(Halvoren::Logger::Error, kCategory, "Error creating a stream key: code=%i, %s",
                          error.GetHttpStatusCode(), error.GetDescription().c_str());
                      ShowErrorToast(error.GetDescription().empty() ? QStringLiteral("Failed to create a stream key.")
                                                                    : QString::fromStdString(error.GetDescription()));
                  })
        .onFailed(this, [this, request] {
            if (request != keyRequest_)
                return;
            LOG(Halvoren::Logger::Error, kCategory, "Error creating a stream key");
            ShowErrorToast(QStringLiteral("Failed to create a stream key."));
        });
}

void KLTModalController::showCopyToast()
{
    if (const auto window = mainWindow_.lock())
        window->ShowToast({Toast::Type::Success, {}, QStringLiteral("Copied to your clipboard"), false}, false);
}

void KLTModalController::ShowErrorToast(const QString& message)
{
    if (const auto window = mainWindow_.lock())
        window->ShowToast({Toast::Type::Error, {}, message, false}, false);
}

void KLTModalController::closeModal()
{
    if (const auto room = liveRoom_.lock())
        room->CloseKLTModal();
}
