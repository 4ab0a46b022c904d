/*
 * Fills and serves the stream-key dialog. Create builds the item, opens it and asks the backend
 * for the room's configuration; the reply sets the server name and then either shows the key it
 * carries or starts the creation of one. Replies are handled on the application object's thread
 * and reach the dialog through a QPointer, which turns null once the item is destroyed. The window
 * and the room host are held weakly, so each use locks them first and does nothing when they are
 * gone.
 */
#include "KLTModalController.h"

#include <QCoreApplication>
#include <QPointer>

#include "Version.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "config/Configuration.h"
#include "log/Logger.h"
#include "modules/Room/RoomInformation.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

namespace {

constexpr const char* kCategory = "KLT";

// Stores the value and returns true only when it differs, so the setters signal real changes only
// and a binding that writes the same text back ends there.
bool Assign(QString& member, const QString& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

// A configured address under key wins over the built one. With the article "klt-download" the
// fallback ends in "/hc/en-us/articles/klt-download".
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

KLTModalController* KLTModalController::Create(const std::shared_ptr<MainWindowServices>& mainWindow,
                                               const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent)
{
    if (!mainWindow || !parent)
        return nullptr;
    // Without the room there are no stream keys to show: nothing is made.
    if (!host || !host->HasRoom())
        return nullptr;
    KLTModalController* modal = GUI::CreateInScene<KLTModalController>(
        mainWindow, QStringLiteral("components/StreamModals/KLT/KLTModal.qml"), parent, [&](KLTModalController* created) {
            created->mainWindow_ = mainWindow;
            created->host_ = host;
        });
    if (!modal)
        return nullptr;
    // The direct connection runs "open" inside this call, so the dialog has been told to open
    // before the configuration is asked for.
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
    const std::shared_ptr<RoomModalHost> host = host_.lock();
    const std::shared_ptr<RoomInformation> information = host ? host->GetInformation() : nullptr;
    if (!information)
        return;
    // The room is known locally and shown at once; the server name and the key follow with the
    // reply.
    const std::string roomId = information->GetRoomID();
    SetServerRoom(QString::fromStdString(roomId));
    // On the application, with a guard: the dialog may be gone when the reply comes, and a context
    // object gone by then is not allowed.
    QPointer<KLTModalController> self(this);
    Halvoren::Backend::BackendAPIService::Instance()
        ->GetKLTStreamConfig(roomId)
        .then(QCoreApplication::instance(),
              [self](const Halvoren::Backend::StreamConfigEntity& config) {
                  if (!self)
                      return;
                  // A missing key is told by the unset value, not by an empty text: a key that is
                  // present but empty is shown as it is and starts no creation.
                  self->SetServerName(QString::fromStdString(config.signalingUrl));
                  if (config.streamKey)
                      self->SetStreamKey(QString::fromStdString(*config.streamKey));
                  else
                      self->createStreamKey();
              })
        .onFailed(QCoreApplication::instance(),
                  [](const Halvoren::HTTP::Exception& error) {
                      // A failure here is only logged, and the server name and key stay as they
                      // were. The handler without an argument must come second: placed first it
                      // would take these failures too, and their code and text would be lost.
                      LOG(Halvoren::Logger::Error, kCategory, "Error fetching KLT Stream config: %s %s",
                          error.GetCode().c_str(), error.GetDescription().c_str());
                  })
        .onFailed(QCoreApplication::instance(), [] { LOG(Halvoren::Logger::Error, kCategory, "Error fetching KLT Stream config"); });
}

void KLTModalController::createStreamKey()
{
    // Two quick requests get the numbers 1 and 2. The reply to 1 then finds keyRequest_ at 2 and
    // is dropped, whichever reply comes first and even if request 2 fails. The check below tests
    // self before it reads the counter, as the dialog may be gone.
    const std::uint64_t request = ++keyRequest_;
    QPointer<KLTModalController> self(this);
    // Only the reply to the newest creation of a dialog still open applies.
    const auto current = [self, request] { return self && request == self->keyRequest_; };
    Halvoren::Backend::BackendAPIService::Instance()
        ->CreateStreamKey()
        .then(QCoreApplication::instance(),
              [self, current](const std::string& key) {
                  if (!current()) {
                      LOG(Halvoren::Logger::Info, kCategory, "A stream key arrived after a newer one was asked for or the dialog closed: dropped");
                      return;
                  }
                  self->SetStreamKey(QString::fromStdString(key));
              })
        .onFailed(QCoreApplication::instance(),
                  [self, current](const Halvoren::HTTP::Exception& error) {
                      // The failure of an outdated request shows no toast, since the newer request
                      // reports its own outcome.
                      if (!current())
                          return;
                      // The reply's status and text; a key is never in a failure.
                      LOG(Halvoren::Logger::Error, kCategory, "Error creating a stream key: code=%i, %s",
                          error.GetHttpStatusCode(), error.GetDescription().c_str());
                      // An error without a description gets a fixed text, so the toast is not
                      // blank.
                      self->ShowErrorToast(error.GetDescription().empty() ? QStringLiteral("Failed to create a stream key.")
                                                                          : QString::fromStdString(error.GetDescription()));
                  })
        .onFailed(QCoreApplication::instance(), [self, current] {
            if (!current())
                return;
            LOG(Halvoren::Logger::Error, kCategory, "Error creating a stream key");
            self->ShowErrorToast(QStringLiteral("Failed to create a stream key."));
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
    // The dialog does not delete itself; it asks the host to close it, and with the host gone the
    // call does nothing.
    if (const auto room = host_.lock())
        room->AskToCloseKLT();
}
