#pragma once

#include <string>

// What the application object offers the windows it makes: the settings, About and support-chat windows,
// each made on demand and at most once. The application implements it and hands itself to its windows.
// GUI thread only.
class AppServices {
public:
    virtual ~AppServices() = default;

    virtual void ShowSettingsModal() = 0;
    virtual void ShowAboutModal() = 0;
    // The existing chat window keeps its room; without a window the chat opens in the browser.
    virtual void ShowSupportChatModal(const std::string& roomName, const std::string& roomHash) = 0;

    virtual bool DebugMode() const = 0;
    virtual void SetDebugMode(bool on) = 0;
};
