#include "RoomAccessViewController.h"

#include "QmlItems.h"
#include "windows/MainWindow/MainWindow.h"

RoomAccessViewController* RoomAccessViewController::Create(const std::weak_ptr<MainWindow>& window)
{
    return MainWindow::CreateInScene<RoomAccessViewController>(window, QStringLiteral("components/RoomAccess/RoomAccessView.qml"));
}

void RoomAccessViewController::AccessRoom(const std::variant<std::string, std::pair<std::string, std::string>>& target)
{
    if (const auto* hash = std::get_if<std::string>(&target))
        roomReference = QString::fromStdString(*hash);
    else
        roomReference = QString::fromStdString(std::get<1>(target).second);
    Q_EMIT roomReferenceChanged();
}

void RoomAccessViewController::SetMode(int mode, bool direct)
{
    roomMode = mode;
    enterDirectly = direct;
}

void RoomAccessViewController::cancel()
{
    Q_EMIT OnCancelled();
}
