/*
 * Follows a room's start to one of two outcomes, ready or failed, and tells the QML document
 * through stateChanged. The room's signals and the start's future both lead into OnReady and Fail,
 * where the first failure is final. Entering is possible only once ready, and settles the devices
 * before connecting. Window and room are held weakly, so each use locks them first.
 */
#include "modules/LiveRoom/LobbyViewController.h"

#include "backend/Exception.h"
#include "log/Logger.h"
#include "modules/DeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "windows/MainWindow/MainWindow.h"

namespace {
const char* const kCategory = "LiveRoom";
}

LobbyViewController* LobbyViewController::Create(const std::weak_ptr<MainWindow>& window,
                                                 const std::shared_ptr<LiveRoom>& room, bool enterDirectly)
{
    // Attached before the document's bindings first run.
    return MainWindow::CreateInScene<LobbyViewController>(
        window, QStringLiteral("components/LiveRoom/LobbyView.qml"), nullptr,
        [&](LobbyViewController* lobby) { lobby->Attach(window, room, enterDirectly); });
}

void LobbyViewController::Attach(const std::weak_ptr<MainWindow>& mainWindow, const std::shared_ptr<LiveRoom>& liveRoom,
                                 bool direct)
{
    window = mainWindow;
    room = liveRoom;
    enterDirectly = direct;
    if (!liveRoom)
        return;
    connect(liveRoom.get(), &StreamRoom::RoomNameChanged, this, &LobbyViewController::roomNameChanged);
    connect(liveRoom.get(), &StreamRoom::InitCompleted, this, &LobbyViewController::OnReady);
    connect(liveRoom.get(), &StreamRoom::InitFailed, this, &LobbyViewController::Fail);
    // The room may have finished before the connections above were made, and that signal would
    // then be missed.
    if (liveRoom->IsInitialized())
        OnReady();
}

void LobbyViewController::FollowStart(const QFuture<void>& start)
{
    // The copy is needed because onFailed is not const. The handlers are tried in order: an HTTP
    // exception gives its own description, and whatever else was thrown reaches the second. With
    // this as context they run on the lobby's thread and are dropped if it is destroyed.
    QFuture<void>(start)
        .onFailed(this, [this](const Halvoren::HTTP::Exception& error) { Fail(QString::fromStdString(error.GetDescription())); })
        .onFailed(this, [this] { Fail(QStringLiteral("The room could not be started")); });
}

MainDeviceSettingsController* LobbyViewController::GetMainDeviceSettingsController() const
{
    const auto liveRoom = room.lock();
    return liveRoom ? liveRoom->GetMainDeviceSettingsController().get() : nullptr;
}

QString LobbyViewController::GetRoomName() const
{
    const auto liveRoom = room.lock();
    return liveRoom ? QString::fromStdString(liveRoom->GetRoomName()) : QString();
}

void LobbyViewController::OnReady()
{
    // Ignores a repeated completion and one that arrives after a failure.
    if (ready || !errorText.isEmpty())
        return;
    ready = true;
    LOG(Halvoren::Logger::Info, kCategory, "The lobby's room is ready");
    Q_EMIT stateChanged();
    Q_EMIT roomNameChanged();
    // Comes last because enterRoom refuses until ready is set.
    if (enterDirectly)
        enterRoom();
}

void LobbyViewController::Fail(const QString& description)
{
    // One failed start may be reported by both InitFailed and the future; the first text stays.
    if (!errorText.isEmpty())
        return;
    LOG(Halvoren::Logger::Warning, kCategory, "The room could not be started: %s", qPrintable(description));
    // A non-empty errorText is also the mark of failure that this method and OnReady test, so an
    // empty description has to be replaced.
    errorText = description.isEmpty() ? QStringLiteral("The room could not be started") : description;
    ready = false;
    entering = false;
    Q_EMIT stateChanged();
}

void LobbyViewController::enterRoom()
{
    const auto liveRoom = room.lock();
    // The entering flag makes a second click harmless; only Fail clears it.
    if (!liveRoom || !ready || entering)
        return;
    entering = true;
    Q_EMIT stateChanged();
    LOG(Halvoren::Logger::Info, kCategory, "Entering the room");
    // Stored before the connection, whose first join starts the user's camera and microphone from it.
    if (const auto settings = liveRoom->GetMainDeviceSettingsController())
        settings->activateSettingsAndTerminate();
    liveRoom->ConnectToRoom();
}

void LobbyViewController::leave()
{
    // The device settings are ended without the activation that enterRoom does. The dashboard is
    // loaded even if the room is already gone.
    if (const auto liveRoom = room.lock()) {
        if (const auto settings = liveRoom->GetMainDeviceSettingsController())
            settings->terminate();
    }
    if (const auto mainWindow = window.lock())
        mainWindow->LoadDashboard();
}
