#include "GuiStub.h"

#include <stdexcept>

#include <xcb/xcb.h>

namespace Halvoren::Test::GuiStub {

namespace {

unsigned long long view = 0;
bool settingsEnabled = false;
bool linkTaken = false;

void Call(const std::string& name, const std::string& arguments = {})
{
    Calls().push_back(name + "(" + arguments + ")");
    if (Failing().count(name))
        throw std::runtime_error(name + " failed");
}

} // namespace

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::set<std::string>& Failing()
{
    static std::set<std::string> failing;
    return failing;
}

MacCallbacks& PresentedTable()
{
    static MacCallbacks table{};
    return table;
}

void SetView(unsigned long long window)
{
    view = window;
}

void SetSettingsEnabled(bool enabled)
{
    settingsEnabled = enabled;
}

void SetLinkTaken(bool taken)
{
    linkTaken = taken;
}

void Reset()
{
    Calls().clear();
    Failing().clear();
    PresentedTable() = MacCallbacks{};
    view = 0;
    settingsEnabled = false;
    linkTaken = false;
}

} // namespace Halvoren::Test::GuiStub

using namespace Halvoren::Test::GuiStub;

void GUI_CreateQtApp()
{
    Call("CreateQtApp");
}

void GUI_DestroyQtApp()
{
    Call("DestroyQtApp");
}

void GUI_PresentQtApp(const void* parentView, MacCallbacks callbacks)
{
    Call("PresentQtApp");
    PresentedTable() = callbacks;
    // As the GUI library embeds its main window: into the parent, at its size.
    const auto parent = static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(parentView));
    if (!view || !parent)
        return;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) == 0) {
        xcb_reparent_window(c, xcb_window_t(view), parent, 0, 0);
        xcb_map_window(c, xcb_window_t(view));
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

const void* GUI_GetQtAppView()
{
    Call("GetQtAppView");
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(view));
}

void GUI_GetAppVersion(char* buffer)
{
    Call("GetAppVersion");
    buffer[0] = '4';
    buffer[1] = '.';
    buffer[2] = '2';
}

bool GUI_HandleLink(const char* url)
{
    Call("HandleLink", url);
    return linkTaken;
}

std::string GUI_GetAuth0Domain()
{
    Call("GetAuth0Domain");
    return "identity.example.test";
}

std::string GUI_GetAuth0ClientID()
{
    Call("GetAuth0ClientID");
    return "client-1";
}

void GUI_Auth0CredentialsReceived(const char* idToken, const char* accessToken, unsigned long long expiresAt,
                                  const char* refreshToken)
{
    Call("Auth0CredentialsReceived", std::string(idToken) + "," + accessToken + "," + std::to_string(expiresAt) + "," + refreshToken);
}

void GUI_Auth0AuthCanceled()
{
    Call("Auth0AuthCanceled");
}

void GUI_Auth0AuthFailed(const char* error)
{
    Call("Auth0AuthFailed", error);
}

void GUI_Auth0CredentialsLoadFailed()
{
    Call("Auth0CredentialsLoadFailed");
}

void GUI_Auth0MFARequested(const char* mfaToken)
{
    Call("Auth0MFARequested", mfaToken);
}

void GUI_Auth0MFAFailed(const char* error)
{
    Call("Auth0MFAFailed", error);
}

void GUI_LegacySSOAuthComplete(const char* token)
{
    Call("LegacySSOAuthComplete", token);
}

void GUI_LegacySSOAuthCanceled()
{
    Call("LegacySSOAuthCanceled");
}

void GUI_LegacySSOAuthFailed()
{
    Call("LegacySSOAuthFailed");
}

void GUI_NotifyFullScreenState(bool fullScreen)
{
    Call("NotifyFullScreenState", fullScreen ? "1" : "0");
}

void GUI_ShowAboutModal()
{
    Call("ShowAboutModal");
}

bool GUI_IsSettingsEnabled()
{
    Call("IsSettingsEnabled");
    return settingsEnabled;
}

void GUI_ShowSettingsModal()
{
    Call("ShowSettingsModal");
}
