#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <QApplication>

class AboutModal;
class MainWindow;
class QWindow;
class SettingsModal;
class SupportChatWindow;

// The GUI library's one Qt application object, reached as qApp. It never runs the event loop: the
// shell does. It owns the top-level windows: the main window and, made on demand and at most once
// each, the settings, About and support-chat windows. GUI thread only; the recursive window lock
// guards the four references for the whole of each window operation, so window code may call back.
class HalvorenApp : public QApplication {
    Q_OBJECT
public:
    // Before any Qt application object exists.
    static void SetUpEnvironment();
    // Every Qt Quick scene on Vulkan, with an alpha channel.
    static void PrepareQMLRendering();
    static HalvorenApp* Instance() { return qobject_cast<HalvorenApp*>(QCoreApplication::instance()); }
    // Runs a window operation of the application after the current event (a window's close handler
    // must return before the window is released).
    static void Post(QObject* context, void (HalvorenApp::*operation)());

    HalvorenApp(int& argc, char** argv);
    ~HalvorenApp() override;

    std::weak_ptr<MainWindow> GetMainWindow();
    // Empty when the handle is the existing main window's own (the window is kept then).
    std::shared_ptr<MainWindow> CreateMainWindow(unsigned long long nativeParent);
    std::shared_ptr<MainWindow> CreateMainWindow(QWindow* parent);
    void DestroyMainWindow();

    void ShowSettingsModal();
    void DestroySettingsModal();
    void ShowAboutModal();
    void DestroyAboutModal();
    // The existing chat window keeps its room; without a window the chat opens in the browser.
    void ShowSupportChatModal(const std::string& roomName, const std::string& roomHash);
    void DestroySupportChatModal();

    // There is no debug mode in this build.
    bool DebugMode() const { return false; }
    void SetDebugMode(bool) {}

Q_SIGNALS:
    void DebugModeChanged();

private:
    void FollowTelemetryContext();
    template <typename Window>
    void DestroyModal(std::shared_ptr<Window>& window);

    std::recursive_mutex windowLock;
    std::shared_ptr<MainWindow> mainWindow;
    std::shared_ptr<SettingsModal> settingsModal;
    std::shared_ptr<AboutModal> aboutModal;
    std::shared_ptr<SupportChatWindow> supportChatWindow;
};
