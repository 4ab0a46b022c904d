/*
 * Reaches the scene's engine and root item by locking the window's weak references on each call;
 * the raw pointers returned keep neither alive.
 */
#include "MainWindowServices.h"

#include "windows/VulkanWindow/VulkanWindow.h"

MainWindowServices::MainWindowServices(VulkanWindow* window)
    : window_(window)
{
}

MainWindowServices::~MainWindowServices() = default;

QQmlEngine* MainWindowServices::GetEngine() const
{
    return window_ ? window_->GetQmlEngine().lock().get() : nullptr;
}

QQuickItem* MainWindowServices::GetRoot() const
{
    return window_ ? window_->GetRootItem().lock().get() : nullptr;
}
