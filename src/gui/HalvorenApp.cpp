#include "HalvorenApp.h"

#include <QFontDatabase>
#include <QLibrary>
#include <QQuickWindow>
#include <QSslConfiguration>

#include "NativeUICaller.h"
#include "TelemetryContext.h"
#include "backend/AccountService.h"
#include "backend/AlertsService.h"
#include "backend/Auth0Service.h"
#include "backend/BackendAPIService.h"
#include "audio/AudioPlaybackDeviceManager.h"
#include "capture/decklink/DeckLinkManager.h"
#include "config/Configuration.h"
#include "config/ConnectionInfo.h"
#include "diagnostics/Diagnostics.h"
#include "log/Logger.h"
#include "render/Device.h"
#include "render/VulkanContext.h"
#include "room/VideoRoom.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "telemetry/Telemetry.h"
#include "windows/AboutModal/AboutModal.h"
#include "windows/MainWindow/MainWindow.h"
#include "windows/SettingsModal/SettingsModal.h"
#include "windows/SupportChatWindow/SupportChatWindow.h"
#include "Version.h"

void HalvorenApp::SetUpEnvironment()
{
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    qputenv("QML_DISK_CACHE_PATH", QByteArray::fromStdString(Halvoren::Configuration::GetFileLocation() + "/qmlcache"));
    qputenv("QT_MTL_NO_TRANSACTION", "");
    // Subpixel text would leave colour above alpha in the composited QML image.
    qputenv("QSG_DISTANCEFIELD_ANTIALIASING", "gray");
    qInstallMessageHandler(Halvoren::Logger::LogQtMessage);
    // Web pages in windows (support chat, web sign-in) draw through Qt WebEngine, which must be set up on
    // this thread before the application object. Qt WebView is loaded here rather than linked: linked,
    // it would start WebEngine in every process that uses this library.
    QLibrary webView(QStringLiteral("Qt6WebView"), 6);
    using Initialize = void (*)();
    if (auto initialize = reinterpret_cast<Initialize>(webView.resolve("_ZN9QtWebView10initializeEv")))
        initialize();
    else
        LOG(Halvoren::Logger::Warning, "App", "No web view: %s", webView.errorString().toUtf8().constData());
}

void HalvorenApp::PrepareQMLRendering()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Vulkan);
    QQuickWindow::setDefaultAlphaBuffer(true);
}

HalvorenApp::HalvorenApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    LOG(Halvoren::Logger::Info, "App", "Halvoren Studio client version %s (%s)", GUI::kVersionNumber,
        GUI::kCommit);
    Halvoren::Diagnostics::LogSystemInfo();
    setApplicationName(QStringLiteral("Halvoren Studio"));
    // Brought up now rather than at the first TLS connection or the first text laid out.
    (void)QSslConfiguration::defaultConfiguration();
    (void)QFontDatabase::families();
    Halvoren::Telemetry::Init();
    const Halvoren::Configuration::ConnectionInfo connection = Halvoren::Configuration::LoadConnectionInfo();
    Halvoren::Diagnostics::Init(connection.hostname);
    Halvoren::Diagnostics::AppLaunched();
    // Created here, on the GUI thread, which fixes the thread its requests are delivered on.
    Halvoren::Backend::Auth0Service::Instance()->SetDelegate(NativeUICaller::Instance());
    Halvoren::Backend::BackendAPIService::Instance();
    Halvoren::Backend::AccountService::Instance();
    Halvoren::FollowTelemetryContext(this);
    Halvoren::Backend::AlertsService::Instance();
    Halvoren::VideoRoom::Instance();
    // Made now, beside the first screens, rather than by the first join's connection while the join waits.
    Halvoren::RTC::PrepareDtlsCertificate();
    Halvoren::RTC::PrepareConnectionPlugins();
    Halvoren::Stream::AudioPlaybackDeviceManager::Instance();
    Halvoren::DeckLinkManager::Instance();
    // Every web page the GUI opens (recordings, links in the chat, help pages): one that no browser took
    // is said in the main window, where the click that asked for it was.
    webPages.Register();
    connect(&webPages, &DesktopServices::WebPageOpener::OpenFailed, this, [this] {
        if (const auto window = GetMainWindow().lock())
            window->ShowToast({Toast::Type::Error, {}, QStringLiteral("No web browser could open the page"), false}, false);
    });
}

HalvorenApp::~HalvorenApp()
{
    webPages.Unregister();
    // Windows hold swap chains, pipelines and QML scenes on the shared device: they go first, with the
    // device idle, and only then the contexts.
    std::shared_ptr<Halvoren::Render::Device> device;
    if (mainWindow)
        device = mainWindow->GetDevice();
    if (device && device->logicalDevice != VK_NULL_HANDLE)
        vkDeviceWaitIdle(device->logicalDevice);
    {
        std::lock_guard lock(windowLock);
        supportChatWindow.reset();
        aboutModal.reset();
        settingsModal.reset();
        mainWindow.reset();
    }
    // The windows' QML animations unregister from the thread's animation timer by queued calls. That
    // timer is thread_local and outlives this application, while QML's own animation timer dies with it:
    // an undelivered call leaves the dead one registered, and the next application on this thread ticks
    // it. Deferred deletes first, so their animations queue their calls too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    device.reset();
    Halvoren::Render::VulkanContext::DestroyAllContexts();
    Halvoren::Telemetry::Close();
    Halvoren::Diagnostics::AppClosed();
    Halvoren::Diagnostics::Deinit();
}

std::weak_ptr<MainWindow> HalvorenApp::GetMainWindow()
{
    std::lock_guard lock(windowLock);
    return mainWindow;
}

std::shared_ptr<MainWindow> HalvorenApp::CreateMainWindow(unsigned long long nativeParent)
{
    std::lock_guard lock(windowLock);
    if (mainWindow && mainWindow->winId() != static_cast<WId>(nativeParent))
        DestroyMainWindow();
    if (mainWindow)
        return nullptr;
    mainWindow = MainWindow::Create(nativeParent);
    FollowWindowRequests();
    return mainWindow;
}

std::shared_ptr<MainWindow> HalvorenApp::CreateMainWindow(QWindow* parent)
{
    std::lock_guard lock(windowLock);
    DestroyMainWindow();
    mainWindow = MainWindow::Create(parent);
    FollowWindowRequests();
    return mainWindow;
}

void HalvorenApp::FollowWindowRequests()
{
    if (!mainWindow)
        return;
    const MainScreenRequests* requests = &mainWindow->GetScreenRequests();
    connect(requests, &MainScreenRequests::SettingsRequested, this, &HalvorenApp::ShowSettingsModal);
    connect(requests, &MainScreenRequests::AboutRequested, this, &HalvorenApp::ShowAboutModal);
    connect(requests, &MainScreenRequests::SupportChatRequested, this, &HalvorenApp::ShowSupportChatModal);
}

void HalvorenApp::DestroyMainWindow()
{
    std::lock_guard lock(windowLock);
    if (!mainWindow)
        return;
    mainWindow->hide();
    mainWindow->setParent(static_cast<QWindow*>(nullptr));
    mainWindow->close();
    mainWindow.reset();
}

template <typename Window>
void HalvorenApp::DestroyModal(std::shared_ptr<Window>& window)
{
    std::lock_guard lock(windowLock);
    if (!window)
        return;
    window->hide();
    window->setParent(static_cast<QWindow*>(nullptr));
    window.reset();
}

void HalvorenApp::ShowSettingsModal()
{
    std::lock_guard lock(windowLock);
    if (!settingsModal) {
        settingsModal = SettingsModal::Create(this);
        if (settingsModal)
            connect(settingsModal.get(), &SettingsModal::Closed, this, &HalvorenApp::DestroySettingsModal, Qt::QueuedConnection);
    }
    if (settingsModal)
        settingsModal->show();
}

void HalvorenApp::DestroySettingsModal()
{
    DestroyModal(settingsModal);
}

void HalvorenApp::ShowAboutModal()
{
    std::lock_guard lock(windowLock);
    if (!aboutModal) {
        aboutModal = AboutModal::Create();
        if (aboutModal)
            connect(aboutModal.get(), &AboutModal::Closed, this, &HalvorenApp::DestroyAboutModal, Qt::QueuedConnection);
    }
    if (aboutModal)
        aboutModal->show();
}

void HalvorenApp::DestroyAboutModal()
{
    DestroyModal(aboutModal);
}

void HalvorenApp::ShowSupportChatModal(const std::string& roomName, const std::string& roomHash)
{
    std::lock_guard lock(windowLock);
    if (supportChatWindow) {
        supportChatWindow->show();
        return;
    }
    supportChatWindow = SupportChatWindow::Create(roomName, roomHash);
    if (supportChatWindow) {
        connect(supportChatWindow.get(), &SupportChatWindow::Closed, this, &HalvorenApp::DestroySupportChatModal,
                Qt::QueuedConnection);
        supportChatWindow->show();
    } else {
        SupportChatWindow::ShowBrowserFallback(roomName, roomHash);
    }
}

void HalvorenApp::DestroySupportChatModal()
{
    DestroyModal(supportChatWindow);
}
