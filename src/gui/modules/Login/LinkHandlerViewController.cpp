/*
 * Creates the link view in the window's scene and answers a room link with an already finished
 * future, without reading its arguments.
 */
#include "LinkHandlerViewController.h"

#include "QmlItems.h"
#include "windows/MainWindow/MainWindow.h"

LinkHandlerViewController* LinkHandlerViewController::Create(const std::weak_ptr<MainWindow>& window)
{
    return MainWindow::CreateInScene<LinkHandlerViewController>(window, QStringLiteral("components/Login/LinkHandlerView.qml"));
}

QFuture<void> LinkHandlerViewController::HandleRoomLink(const QUrl&, const std::string&)
{
    return QtFuture::makeReadyFuture();
}
