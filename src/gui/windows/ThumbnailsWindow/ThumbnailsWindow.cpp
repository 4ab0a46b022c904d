/*
 * Hosts a room's thumbnails in a detached window. Create builds it hidden, Show applies the native
 * floating setup before showing it, and OnQmlReady ties the loaded document to the window and the
 * room. The room is held weakly, so this window does not keep it alive.
 */
#include "ThumbnailsWindow.h"

#include <QQmlEngine>
#include <QQuickItem>

#include "NativeWindowUtils.h"
#include "modules/Room/LiveSession.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "windows/ThumbnailsWindow/ThumbnailsViewController.h"

std::shared_ptr<ThumbnailsWindow> ThumbnailsWindow::Create(std::weak_ptr<LiveSession> room, ThumbnailsLayout layout)
{
    auto window = std::make_shared<ThumbnailsWindow>(std::move(room), layout);
    // The shared pointer owns the window; explicit C++ ownership keeps the QML engine's garbage
    // collector from deleting it too.
    QJSEngine::setObjectOwnership(window.get(), QJSEngine::CppOwnership);
    return window;
}

ThumbnailsWindow::ThumbnailsWindow(std::weak_ptr<LiveSession> room, ThumbnailsLayout layout)
    : VulkanWindow(QUrl(QStringLiteral("qrc:/halvoren/gui/windows/ThumbnailsWindow/ThumbnailsWindow.qml")))
    , room_(std::move(room))
    , layout_(layout)
{
}

void ThumbnailsWindow::Show()
{
    NativeWindowUtils::SetUpFloatingNativeWindow(this);
    show();
}

void ThumbnailsWindow::OnQmlReady()
{
    const std::shared_ptr<QQuickItem> root = GetRootItem().lock();
    if (!root)
        return;
    if (auto* view = qobject_cast<ThumbnailsViewController*>(root.get()))
        view->SetRootWindow(this);
    if (auto* thumbnails = root->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"))) {
        thumbnails->SetDetached(true);
        thumbnails->Bind(room_.lock(), this);
    }
    // Runs last, so the document has its window and room before the base class carries on.
    VulkanWindow::OnQmlReady();
}

void ThumbnailsWindow::OnDeviceReset()
{
    InvalidateQml();
    close();
}
