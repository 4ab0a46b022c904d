#include "ShellTestHost.h"

#include <QDesktopServices>

namespace Halvoren::Test {

namespace {

ShellTestHost* host = nullptr;
MacCallbacks shellTable{};

std::string Arg(const char* text)
{
    return text ? std::string(text) : std::string("null");
}

void Record(const std::string& call)
{
    if (host)
        host->calls.push_back(call);
}

bool Forwarding()
{
    return host && host->forward;
}

} // namespace

ShellTestHost::ShellTestHost(QUrl identityBase)
    : shell(std::make_unique<ShellCallbacks>(std::move(identityBase)))
{
    host = this;
    shellTable = shell->Table();
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenInBrowser");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "OpenInBrowser");
}

ShellTestHost::~ShellTestHost()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    if (host == this)
        host = nullptr;
}

void ShellTestHost::OpenInBrowser(const QUrl& url)
{
    browserPages.push_back(url);
}

MacCallbacks ShellTestHost::Table() const
{
    MacCallbacks table = shellTable;
    table.onAuth0UniversalLogin = [](const char* a, const char* s, const char* h) {
        Record("login(" + Arg(a) + "," + Arg(s) + "," + Arg(h) + ")");
        if (Forwarding())
            shellTable.onAuth0UniversalLogin(a, s, h);
    };
    table.onAuth0RenewCredentials = [](const char* r, const char* a, const char* s) {
        Record("renew(" + Arg(r) + "," + Arg(a) + "," + Arg(s) + ")");
        if (Forwarding())
            shellTable.onAuth0RenewCredentials(r, a, s);
    };
    table.onAuth0VerifyMfa = [](const char* o, const char* m) {
        Record("mfa(" + Arg(o) + "," + Arg(m) + ")");
        if (Forwarding())
            shellTable.onAuth0VerifyMfa(o, m);
    };
    table.onAuth0LoadCredentials = [] {
        Record("load()");
        if (Forwarding())
            shellTable.onAuth0LoadCredentials();
    };
    table.onAuth0StoreCredentials = [](Auth0Credentials c) {
        Record("store(" + Arg(c.idToken) + "," + Arg(c.accessToken) + "," + std::to_string(c.expiresAt) + "," +
               Arg(c.refreshToken) + ")");
        if (Forwarding())
            shellTable.onAuth0StoreCredentials(c);
    };
    table.onAuth0ClearCredentials = [] {
        Record("clear()");
        if (Forwarding())
            shellTable.onAuth0ClearCredentials();
    };
    table.onLegacySSOAuthRequest = [](const char* p, const char* u, const char* t) {
        Record("legacySSO(" + Arg(p) + "," + Arg(u) + "," + Arg(t) + ")");
        if (Forwarding() && shellTable.onLegacySSOAuthRequest)
            shellTable.onLegacySSOAuthRequest(p, u, t);
    };
    table.onSetFullScreen = [](bool on) {
        Record(std::string("fullscreen(") + (on ? "1" : "0") + ")");
        if (Forwarding())
            shellTable.onSetFullScreen(on);
    };
    return table;
}

} // namespace Halvoren::Test
