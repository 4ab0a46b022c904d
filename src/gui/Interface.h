#pragma once

#include <string>

#include "ShellCallbackTable.h"

// The GUI library as the shell sees it: plain functions taking NUL-terminated UTF-8 strings (owned
// by the caller, read during the call), integers, an opaque view and the callback table. All are
// called on the thread that runs the shell's event loop, the one that created the application.

void GUI_CreateQtApp();
void GUI_DestroyQtApp();
// parentView: the X11 window id of the shell's container, or 0 for a top-level main window.
void GUI_PresentQtApp(const void* parentView, MacCallbacks callbacks);
const void* GUI_GetQtAppView();
// Writes "4.2" without a terminating NUL.
void GUI_GetAppVersion(char* buffer);
bool GUI_HandleLink(const char* url);
std::string GUI_GetAuth0Domain();
std::string GUI_GetAuth0ClientID();
void GUI_Auth0CredentialsReceived(const char* idToken, const char* accessToken, unsigned long long expiresAt,
                                  const char* refreshToken);
void GUI_Auth0AuthCanceled();
void GUI_Auth0AuthFailed(const char* error);
void GUI_Auth0CredentialsLoadFailed();
void GUI_Auth0MFARequested(const char* mfaToken);
void GUI_Auth0MFAFailed(const char* error);
void GUI_LegacySSOAuthComplete(const char* token);
void GUI_LegacySSOAuthCanceled();
void GUI_LegacySSOAuthFailed();
void GUI_NotifyFullScreenState(bool fullScreen);
void GUI_ShowAboutModal();
bool GUI_IsSettingsEnabled();
void GUI_ShowSettingsModal();
