/*
 * Carries out the room grid's actions: opens popups in the main window's scene, asks the window
 * for screen changes and sends room changes to the backend service. SetMainWindow must run first,
 * since popups, toasts and screen changes go through the weak window pointer and do nothing
 * without it. Guarded pointers to the popups double as the "already open" check and are cleared
 * when a popup announces its end. Backend replies run on the application, then emit RoomUpdated or
 * show an error toast.
 */
#include "DashboardRoomsController.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include "QmlItems.h"
#include "backend/AppleTVServiceClient.h"
#include "backend/BackendAPIService.h"
#include "log/Logger.h"
#include "modules/Room/RoomTypes.h"
#include "modules/RoomAccessSettings/RoomAccessSettingsController.h"
#include "modules/RoomSettings/RoomSettingsController.h"
#include "modules/StreamModals/AppleTV/AppleTVAttachModalController.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

namespace {

QString Host()
{
    // Asked anew for each link, so a link follows the host name the service reports at that
    // moment.
    return QString::fromStdString(Halvoren::Backend::BackendAPIService::Instance()->GetHostname());
}

} // namespace

void DashboardRoomsController::SetMainWindow(std::weak_ptr<MainWindowServices> window)
{
    mainWindow = std::move(window);
    // Call this once per controller: a second call would connect the slot again, and each answer
    // would then show its toast twice. The connection ends with this controller.
    connect(Halvoren::Backend::AppleTVServiceClient::Instance().get(),
            &Halvoren::Backend::AppleTVServiceClient::OnDeviceLoginApproved, this,
            &DashboardRoomsController::ShowAppleTVStatusModal);
}

void DashboardRoomsController::TearDown(QPointer<QObject>& popup)
{
    // The pointer is taken by reference so that the caller's member is cleared. The show methods
    // test that member, and clearing it here lets the next request open a popup without waiting
    // for the old item's deletion.
    GUI::DropItem(popup);
    popup.clear();
}

void DashboardRoomsController::ShowToast(int type, const QString& heading, const QString& message) const
{
    // The type must hold a Toast::Type value, as it is cast straight back.
    if (const auto window = mainWindow.lock())
        window->ShowToast({static_cast<Toast::Type>(type), heading, message, false}, false);
}

void DashboardRoomsController::showRoomAccessPopup(const QString& roomHash, const QString& roomId, bool isPublic)
{
    // An open popup wins: a second request is ignored, even one for another room.
    if (roomAccessPopup)
        return;
    const auto window = mainWindow.lock();
    QQuickItem* root = window ? window->GetRoot() : nullptr;
    if (!root)
        return;
    roomAccessPopup = RoomAccessSettingsController::CreatePopup(window, root, roomHash.toStdString(), roomId.toStdString(), isPublic);
    if (!roomAccessPopup)
        return;
    // The name must match the object name inside the popup. Without this connection nothing here
    // would clear the member when the popup closes.
    if (auto* controller = roomAccessPopup->findChild<RoomAccessSettingsController*>(QStringLiteral("roomAccessController"))) {
        // Queued because the signal comes from a child of the popup: TearDown drops that popup,
        // which must not happen while the child is still emitting.
        connect(controller, &RoomAccessSettingsController::RoomAccessPopupDeleted, this,
                [this] { TearDown(roomAccessPopup); }, Qt::QueuedConnection);
    }
}

void DashboardRoomsController::showRoomSettingsPopup(const QString& roomId, const QString& roomName, bool isPublic)
{
    // The captured references stay valid because OpenRoomSettingsPopup calls the function before
    // it returns and does not keep it.
    OpenRoomSettingsPopup([&](const std::shared_ptr<MainWindowServices>& window, QQuickItem* root) {
        return RoomSettingsController::CreateEditRoomPopup(window, root, roomId, roomName, isPublic);
    });
}

void DashboardRoomsController::showCreateRoomPopup()
{
    OpenRoomSettingsPopup([](const std::shared_ptr<MainWindowServices>& window, QQuickItem* root) {
        return RoomSettingsController::CreateNewRoomPopup(window, root);
    });
}

// Create and edit share one popup: a second of either kind is not opened.
void DashboardRoomsController::OpenRoomSettingsPopup(
    const std::function<QQuickItem*(const std::shared_ptr<MainWindowServices>&, QQuickItem*)>& create)
{
    if (roomSettingsPopup)
        return;
    const auto window = mainWindow.lock();
    // A null root covers both a missing window and a window without a root item.
    QQuickItem* root = window ? window->GetRoot() : nullptr;
    if (!root)
        return;
    roomSettingsPopup = create(window, root);
    ConnectRoomSettingsPopup();
}

void DashboardRoomsController::ConnectRoomSettingsPopup()
{
    if (!roomSettingsPopup)
        return;
    auto* controller = roomSettingsPopup->findChild<RoomSettingsController*>(QStringLiteral("roomSettingsController"));
    if (!controller)
        return;
    // Queued, since showing the lobby switches the screen, which may take down the dashboard and
    // the popup while the popup's controller is still emitting.
    connect(controller, &RoomSettingsController::RoomCreated, this,
            [this](const std::string& roomHash) {
                if (const auto window = mainWindow.lock())
                    window->GetScreenRequests().ShowLobby(roomHash, RoomMode::Conference, false);
            },
            Qt::QueuedConnection);
    // Signal to signal: an edited room leads straight to RoomUpdated, while a created one leads to
    // the lobby instead.
    connect(controller, &RoomSettingsController::RoomUpdated, this, &DashboardRoomsController::RoomUpdated);
    connect(controller, &RoomSettingsController::RoomSettingsPopupDeleted, this, [this] { TearDown(roomSettingsPopup); },
            Qt::QueuedConnection);
}

void DashboardRoomsController::streamOnlyRoom(const QString& roomHash)
{
    if (const auto window = mainWindow.lock())
        window->GetScreenRequests().ShowRoomAccess(RoomAccessTarget(roomHash.toStdString()), RoomMode::StreamOnly, false);
}

void DashboardRoomsController::copyRoomLink(const QString& roomHash)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("https://") + Host() + QStringLiteral("/rooms/") + roomHash,
                                          QClipboard::Clipboard);
    ShowToast(static_cast<int>(Toast::Type::Success), {}, QStringLiteral("Room link copied to your clipboard"));
}

QString DashboardRoomsController::getRecordingsURL(const QString& roomId) const
{
    // Recordings are addressed by the room's id, whereas the room link uses its hash.
    return QStringLiteral("https://") + Host() + QStringLiteral("/recordings/") + roomId;
}

// The replies' steps run on the application and find this controller through its guard: it may be
// gone before the service answers.
void DashboardRoomsController::deleteRoom(const QString& roomId)
{
    QPointer<DashboardRoomsController> self(this);
    // If the call fails, the then step is skipped and the exception passes on to onFailed, which
    // takes no argument and so handles any kind.
    Halvoren::Backend::BackendAPIService::Instance()
        ->DeleteRoom(roomId.toStdString())
        .then(QCoreApplication::instance(), [self] {
            if (self)
                Q_EMIT self->RoomUpdated();
        })
        .onFailed(QCoreApplication::instance(), [self] {
            if (self)
                self->ShowToast(static_cast<int>(Toast::Type::Error), {}, QStringLiteral("Error deleting room"));
        });
}

void DashboardRoomsController::removeRoomFromDashboard(const QString& roomId)
{
    QPointer<DashboardRoomsController> self(this);
    Halvoren::Backend::BackendAPIService::Instance()
        ->RemoveRoomFromDashboard(roomId.toStdString())
        .then(QCoreApplication::instance(),
              [self] {
                  if (!self)
                      return;
                  const auto window = self->mainWindow.lock();
                  QQmlEngine* engine = window ? window->GetEngine() : nullptr;
                  // Without a window or an engine the step ends here, and RoomUpdated is not
                  // emitted.
                  if (!engine)
                      return;
                  if (QQuickItem* root = window->GetRoot()) {
                      QQmlComponent component(
                          engine, QUrl(QStringLiteral("qrc:/halvoren/gui/components/RemoveRoomDashboard/RemoveRoomSuccess.qml")));
                      // beginCreate leaves the object unfinished, so that ownership and parents
                      // are in place before completeCreate finishes the bindings and runs the
                      // completion handlers. A qrc address loads synchronously, so the component
                      // is ready at once unless its QML has an error.
                      QObject* created = component.isReady() ? component.beginCreate(engine->rootContext()) : nullptr;
                      if (auto* item = qobject_cast<QQuickItem*>(created)) {
                          // The item needs two parents: the QObject parent deletes it with the
                          // root, the parent item puts it into the scene. C++ ownership keeps the
                          // JavaScript garbage collector from deleting it.
                          QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
                          item->setParent(root);
                          item->setParentItem(root);
                          component.completeCreate();
                          QMetaObject::invokeMethod(item, "open");
                      } else {
                          // An object that is not an item is completed before it is deleted, since
                          // each beginCreate must be matched by a completeCreate.
                          if (created) {
                              component.completeCreate();
                              delete created;
                          }
                          LOG(Halvoren::Logger::Error, "QML", "Error loading QML: %s", component.errorString().toUtf8().constData());
                      }
                  }
                  // Reached even when the success popup could not be loaded, because the room has
                  // left the dashboard either way.
                  Q_EMIT self->RoomUpdated();
              })
        .onFailed(QCoreApplication::instance(), [self] {
            if (self)
                self->ShowToast(static_cast<int>(Toast::Type::Error), {}, QStringLiteral("Error removing room from dashboard"));
        });
}

void DashboardRoomsController::showAppleTVPopup(const QString& roomId)
{
    // Unlike the room popups, an open modal is replaced, not kept: it was made for one room, and
    // this call may name another.
    CloseAppleTVModal();
    const auto window = mainWindow.lock();
    QQuickItem* root = window ? window->GetRoot() : nullptr;
    if (!root)
        return;
    appleTVModal = AppleTVAttachModalController::Create(mainWindow, root, roomId.toStdString(), AppleTVAttachPresentationType::Dashboard);
    if (appleTVModal)
        connect(appleTVModal, &AppleTVAttachModalController::CloseAppleTVModal, this, &DashboardRoomsController::CloseAppleTVModal);
}

void DashboardRoomsController::CloseAppleTVModal()
{
    GUI::DropItem(appleTVModal);
    appleTVModal.clear();
}

void DashboardRoomsController::ShowAppleTVStatusModal(const std::string&, bool approved)
{
    // The device name is not used: an answer for any device closes the open modal, approved or
    // not, before the outcome is shown.
    CloseAppleTVModal();
    if (approved)
        ShowToast(static_cast<int>(Toast::Type::Success), {}, QStringLiteral("Your Apple TV is connected"));
    else
        ShowToast(static_cast<int>(Toast::Type::Error), QStringLiteral("Request denied"), QStringLiteral("Please check with your room admin"));
}
