/*
 * Carries the shell's plain function calls into the Qt application: it creates and destroys the
 * one HalvorenApp, presents its main window, and passes links, sign-in results and window commands
 * on. GUI_CreateQtApp comes first, since its constructor gives Auth0Service its delegate;
 * GUI_PresentQtApp then makes the window. A link may arrive before that window exists, so it waits
 * in file-level state until GUI_PresentQtApp hands it over.
 */
#include "Interface.h"

#include <memory>
#include <mutex>
#include <optional>

#include <QDateTime>

#include "HalvorenApp.h"
#include "NativeUICaller.h"
#include "backend/AccountService.h"
#include "backend/Auth0CredentialsEntity.h"
#include "backend/Auth0Service.h"
#include "log/Logger.h"
#include "modules/LinkHandler/LinkUserActivity.h"
#include "windows/MainWindow/MainWindow.h"

namespace {

// Destroyed in reverse order at exit: an application the shell never destroyed goes first.
std::recursive_mutex initMutex;
// Holds at most one link: of A and then B handled before the window exists, only B reaches Start.
// initMutex does not cover it, so it relies on the calls sharing one thread.
std::optional<Halvoren::LinkUserActivity> pendingLink;
// A link that led nowhere came before the main window: told once the window starts.
bool pendingUnusableLink = false;
std::unique_ptr<HalvorenApp> halvorenApp;

// Qt keeps the argument count and vector by reference for the application's life.
int appArgc = 1;
char appName[] = "halvoren";
char* appArgv[] = {appName, nullptr};

// Null both without an application and without a main window. The shared pointer keeps the window
// alive for the whole call, even if that call makes the application drop it.
std::shared_ptr<MainWindow> LockMainWindow()
{
    HalvorenApp* app = HalvorenApp::Instance();
    return app ? app->GetMainWindow().lock() : nullptr;
}

} // namespace

void GUI_CreateQtApp()
{
    std::lock_guard lock(initMutex);
    if (QCoreApplication::instance())
        return;
    HalvorenApp::SetUpEnvironment();
    // Qt holds a reference to this count and may write to it, so each new application starts from
    // 1 again.
    appArgc = 1;
    std::unique_ptr<HalvorenApp> previous = std::exchange(halvorenApp, std::make_unique<HalvorenApp>(appArgc, appArgv));
}

void GUI_DestroyQtApp()
{
    std::lock_guard lock(initMutex);
    // Declared after the lock, so destroyed before it: the application's destructor finishes while
    // initMutex is still held. Without an application this does nothing.
    std::unique_ptr<HalvorenApp> app = std::move(halvorenApp);
}

void GUI_PresentQtApp(const void* parentView, MacCallbacks callbacks)
{
    HalvorenApp* app = HalvorenApp::Instance();
    if (!app)
        return;
    // Set before the window is made, and replaced even when the existing window is kept.
    NativeUICaller::Instance()->SetCallbacks(callbacks);
    // Qt Quick takes its graphics API only before the first scene is set up, so this precedes
    // CreateMainWindow.
    HalvorenApp::PrepareQMLRendering();
    const std::shared_ptr<MainWindow> window =
        app->CreateMainWindow(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(parentView)));
    // No window comes back when the handle is the main window's own: the existing one stays as it is.
    if (!window)
        return;
    // Taken out before Start, so that a window made later does not follow the same link again.
    std::optional<Halvoren::LinkUserActivity> link = pendingLink;
    pendingLink.reset();
    window->Start(link);
    if (std::exchange(pendingUnusableLink, false))
        window->ReportUnusableLink();
}

const void* GUI_GetQtAppView()
{
    const std::shared_ptr<MainWindow> window = LockMainWindow();
    return window ? reinterpret_cast<const void*>(window->GetNativeView()) : nullptr;
}

void GUI_GetAppVersion(char* buffer)
{
    // Exactly three bytes are written; whatever follows them in the buffer stays as it was.
    buffer[0] = '4';
    buffer[1] = '.';
    buffer[2] = '2';
}

// True only when a window took the link; a link kept for later also gives false.
bool GUI_HandleLink(const char* url)
{
    const std::optional<Halvoren::LinkUserActivity> link = Halvoren::LinkUserActivity::Create(std::string(url));
    if (!link) {
        LOG(Halvoren::Logger::Error, "MainWindow", "Invalid room URL: %s", url);
        if (const std::shared_ptr<MainWindow> window = LockMainWindow())
            window->ReportUnusableLink();
        else
            pendingUnusableLink = true;
        return false;
    }
    if (const std::shared_ptr<MainWindow> window = LockMainWindow()) {
        // A link still waiting is older than this one and must not be followed by a later window.
        pendingLink.reset();
        return window->HandleLink(*link);
    }
    pendingLink = link;
    return false;
}

std::string GUI_GetAuth0Domain()
{
    return Halvoren::Backend::Auth0Service::Instance()->domain;
}

std::string GUI_GetAuth0ClientID()
{
    return Halvoren::Backend::Auth0Service::Instance()->clientID;
}

void GUI_Auth0CredentialsReceived(const char* idToken, const char* accessToken, unsigned long long expiresAt,
                                  const char* refreshToken)
{
    Halvoren::Backend::Auth0CredentialsEntity credentials;
    credentials.idToken = idToken;
    credentials.accessToken = accessToken;
    // An absolute time in seconds since the epoch, despite the field's name: 3600 means one hour
    // past the epoch, not an hour from now.
    credentials.expiresIn = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(expiresAt));
    credentials.refreshToken = std::string(refreshToken);
    Halvoren::Backend::Auth0Service::Instance()->CredentialsReceived(credentials);
}

void GUI_Auth0AuthCanceled()
{
    Halvoren::Backend::Auth0Service::Instance()->AuthCanceled();
}

void GUI_Auth0AuthFailed(const char* error)
{
    Halvoren::Backend::Auth0Service::Instance()->AuthFailed(std::string(error));
}

void GUI_Auth0CredentialsLoadFailed()
{
    Halvoren::Backend::Auth0Service::Instance()->CredentialsLoadFailed();
}

void GUI_Auth0MFARequested(const char* mfaToken)
{
    Halvoren::Backend::Auth0Service::Instance()->MFARequested(std::string(mfaToken));
}

void GUI_Auth0MFAFailed(const char* error)
{
    Halvoren::Backend::Auth0Service::Instance()->MFAFailed(std::string(error));
}

void GUI_LegacySSOAuthComplete(const char* token)
{
    Halvoren::Backend::AccountService::Instance()->LegacySSOLoginComplete(std::string(token));
}

void GUI_LegacySSOAuthCanceled()
{
    Halvoren::Backend::AccountService::Instance()->LegacySSOLoginCanceled();
}

void GUI_LegacySSOAuthFailed()
{
    Halvoren::Backend::AccountService::Instance()->LegacySSOLoginFailed();
}

void GUI_NotifyFullScreenState(bool fullScreen)
{
    // Without a window the state is dropped, not kept for later as a link is.
    if (const std::shared_ptr<MainWindow> window = LockMainWindow())
        window->NotifyFullScreenState(fullScreen);
}

void GUI_ShowAboutModal()
{
    if (HalvorenApp* app = HalvorenApp::Instance())
        app->ShowAboutModal();
}

bool GUI_IsSettingsEnabled()
{
    // GUI_ShowSettingsModal does not consult this answer.
    return false;
}

void GUI_ShowSettingsModal()
{
    if (HalvorenApp* app = HalvorenApp::Instance())
        app->ShowSettingsModal();
}
