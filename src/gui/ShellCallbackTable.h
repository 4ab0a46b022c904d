#pragma once

#include <cstdint>

// The shell's side of the GUI library's entry points (Interface.h): the table of what the shell does for
// the GUI, handed over with GUI_PresentQtApp and called through NativeUICaller. Plain C types only; the
// entries are called on the GUI thread.

// Credentials handed to the shell for storing; the pointers live only for the call.
struct Auth0Credentials {
    const char* idToken;
    const char* accessToken;
    std::uint64_t expiresAt; // whole seconds since 1970-01-01T00:00:00Z
    const char* refreshToken; // empty, never null, when there is none
};

// What the shell does on the GUI's behalf. A null entry is a request the shell does not serve: it is
// dropped. Entries are called on the GUI thread and must not block; answers come later through the
// GUI_ functions below.
struct MacCallbacks {
    void (*onAuth0UniversalLogin)(const char* audience, const char* scope, const char* loginHint); // hint null: sign-up
    void (*onAuth0RenewCredentials)(const char* refreshToken, const char* audience, const char* scope);
    void (*onAuth0VerifyMfa)(const char* otp, const char* mfaToken);
    void (*onAuth0LoadCredentials)();
    void (*onAuth0StoreCredentials)(Auth0Credentials credentials);
    void (*onAuth0ClearCredentials)();
    void (*onLegacySSOAuthRequest)(const char* provider, const char* authorizationUrl, const char* trackingId);
    void (*onForceUpdateRequired)();
    void (*reserved)(); // never called
    void (*onSetFullScreen)(bool fullScreen);
};
