#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <QApplication>

#include "AppServices.h"
#include "DesktopServices.h"

class AboutModal;
class MainWindow;
class QWindow;
class SettingsModal;
class SupportChatWindow;

// The GUI library's one Qt application object, reached as qApp. It never runs the event loop: the
// shell does. It owns the top-level windows: the main window and, made on demand and at most once
// each, the settings, About and support-chat windows. GUI thread only; the recursive window lock
// guards the four references for the whole of each window operation, so window code may call back.
class HalvorenApp : public QApplication, public AppServices {
    Q_OBJECT
public:
    // Before any Qt application object exists.
    static void SetUpEnvironment();
    // Every Qt Quick scene on Vulkan, with an alpha channel.
    static void PrepareQMLRendering();
    static HalvorenApp* Instance() { return qobject_cast<HalvorenApp*>(QCoreApplication::instance()); }

    HalvorenApp(int& argc, char** argv);
    ~HalvorenApp() override;

    std::weak_ptr<MainWindow> GetMainWindow();
    // Empty when the handle is the existing main window's own (the window is kept then).
    std::shared_ptr<MainWindow> CreateMainWindow(unsigned long long nativeParent);
    std::shared_ptr<MainWindow> CreateMainWindow(QWindow* parent);
    void DestroyMainWindow();

    // Each modal is made on demand and at most once, and released after its close has returned (queued
    // on its Closed). The existing chat window keeps its room; without a window the chat opens in the
    // browser.
    void ShowSettingsModal();
    void DestroySettingsModal();
    void ShowAboutModal();
    void DestroyAboutModal();
    void ShowSupportChatModal(const std::string& roomName, const std::string& roomHash);
    void DestroySupportChatModal();

    // What opens the GUI's web pages; a test that answers them itself puts it in front again.
    DesktopServices::WebPageOpener& GetWebPageOpener() { return webPages; }

    // There is no debug mode in this build.
    bool DebugMode() const override { return false; }
    void SetDebugMode(bool) override {}

Q_SIGNALS:
    void DebugModeChanged();

private:
    template <typename Window>
    void DestroyModal(std::shared_ptr<Window>& window);
    // The main window's screens ask for the application's own windows.
    void FollowWindowRequests();

    std::recursive_mutex windowLock;
    std::shared_ptr<MainWindow> mainWindow;
    std::shared_ptr<SettingsModal> settingsModal;
    std::shared_ptr<AboutModal> aboutModal;
    std::shared_ptr<SupportChatWindow> supportChatWindow;
    DesktopServices::WebPageOpener webPages;
};
