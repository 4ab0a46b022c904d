#pragma once

#include <memory>
#include <string>

#include <QPointer>

class QObject;
class MainWindowServices;
class VulkanWindow;

// The banner shown while a remote application starts in the room: it stays until the code that started
// it dismisses it (or the person presses "OK"). One for the process. GUI thread only.
class RemoteAppLoadingNotificationHandler {
public:
    static RemoteAppLoadingNotificationHandler* GetInstance();

    void SetMainWindow(std::weak_ptr<MainWindowServices> window);
    // An empty text keeps the banner's own message.
    void ShowToast(const std::string& text);
    // Fades the banner out; nothing when there is none.
    void DismissToast();

    QObject* GetCurrentBanner() const { return current.data(); }

private:
    RemoteAppLoadingNotificationHandler() = default;

    std::weak_ptr<MainWindowServices> window;
    QPointer<QObject> current;
};
