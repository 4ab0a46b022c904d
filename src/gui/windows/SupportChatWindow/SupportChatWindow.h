#pragma once

#include <memory>
#include <string>

#include "windows/ModalWindow/ModalWindowController.h"

// The service's live support chat in a fixed 400 x 700 modal window, its address made once, when the
// window is made (SupportLiveChatURL.h). The application object shows it, and releases it after a
// close. GUI thread only.
class SupportChatWindow : public ModalWindowController {
    Q_OBJECT
public:
    static std::shared_ptr<SupportChatWindow> Create(const std::string& roomName, const std::string& roomHash);
    // The same address in the desktop's browser, for when no window can be shown.
    static void ShowBrowserFallback(const std::string& roomName, const std::string& roomHash);

    SupportChatWindow(std::string roomName, std::string roomHash);

    // The address the page was loaded from (empty when no chat page is configured).
    QUrl GetURL() const { return url_; }

Q_SIGNALS:
    // After a close: the owner releases the window once the close returned.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadQML();

    std::string roomName_;
    std::string roomHash_;
    QUrl url_;
};
