#pragma once

#include <memory>
#include <string>

#include "windows/ModalWindow/ModalWindowController.h"

// The support live chat. This build has no web view that draws under Vulkan, so no window is made and
// the chat opens in the desktop's browser.
class SupportChatWindow : public ModalWindowController {
    Q_OBJECT
public:
    static std::shared_ptr<SupportChatWindow> Create(const std::string& roomName, const std::string& roomHash);
    static void ShowBrowserFallback(const std::string& roomName, const std::string& roomHash);
    // The support chat page for a room (both texts may be empty).
    static QUrl ChatUrl(const std::string& roomName, const std::string& roomHash);
};
