#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "ShellCallbackTable.h"
#include "backend/Auth0Delegate.h"

namespace Halvoren::Backend {
struct SSOAuthSessionParameters;
}

// Carries the core's requests for the shell to the shell's callback table. Requests may come from
// any thread; each is posted to the thread that first called Instance() (the GUI thread), runs at once
// when the caller is already there, and reads the table when it runs: the table is only read and
// written on the GUI thread and needs no lock. A null entry drops the request.
class NativeUICaller : public QObject, public Halvoren::Backend::Auth0Delegate {
    Q_OBJECT
public:
    ~NativeUICaller() override;

    // First called by the application object's constructor, on the GUI thread.
    static std::shared_ptr<NativeUICaller> Instance();

    void SetCallbacks(const MacCallbacks& callbacks);

    void Auth0UniversalLogin(const std::string& audience, const std::string& scope,
                             const std::optional<std::string>& loginHint) override;
    void Auth0RenewCredentials(const std::string& refreshToken, const std::string& audience,
                               const std::string& scope) override;
    void Auth0VerifyMFA(const std::string& otp, const std::string& mfaToken) override;
    void Auth0LoadCredentials() override;
    void Auth0StoreCredentials(const Halvoren::Backend::Auth0CredentialsEntity& credentials) override;
    void Auth0ClearCredentials() override;
    void LegacySSOAuthentication(const Halvoren::Backend::SSOAuthSessionParameters& parameters);
    void SetForceUpdateRequired();
    void SetFullScreen(bool fullScreen);

private:
    NativeUICaller() = default;
    template <typename Call>
    void Post(Call&& call);

    static inline std::shared_ptr<NativeUICaller> instance;
    MacCallbacks callbacks{};
};
