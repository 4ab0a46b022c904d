/*
 * Puts a recorder in front of the shell's own bridge handlers and takes the place of the desktop's
 * browser. The shell installs its handlers first; the constructor then wraps the sign-in ones, so
 * a request is written to the call list and, while forwarding is on, handed to the handler it
 * replaced. Legacy sign-on is recorded only, and full screen is applied here to the GUI's window.
 * Pages the shell opens over http or https end in a list, and the destructor gives both schemes
 * back.
 */
#include "ShellTestHost.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QWindow>

namespace Halvoren::Test {

namespace {

std::string Arg(const QString& text)
{
    return text.toStdString();
}

// The GUI's main window, which a test shows top-level: the shell's full screen goes to it.
QWindow* GuiWindow()
{
    // The GUI gives its window as a native handle, compared here with the winId() of each
    // top-level window; a null handle matches none.
    const auto view = reinterpret_cast<quintptr>(GUI_GetQtAppView());
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (view && window->winId() == view)
            return window;
    return nullptr;
}

} // namespace

ShellTestHost::ShellTestHost(QUrl identityBase)
    : bridge(std::make_unique<HVQtBridge>())
    , shell(std::make_unique<ShellCallbacks>(*bridge, std::move(identityBase)))
{
    // Must come before the wrapping: each recorder keeps the handler it finds as next, and
    // installing later would put the shell's handlers over the recorders.
    shell->Install();
    HVQtBridge& b = *bridge;
    b.onAuth0UniversalLogin = [this, next = b.onAuth0UniversalLogin](const QString& a, const QString& s,
                                                                     const std::optional<QString>& h) {
        calls.push_back("login(" + Arg(a) + "," + Arg(s) + "," + (h ? Arg(*h) : std::string("null")) + ")");
        // Read at each call, so a test can switch forwarding on or off after construction.
        if (forward)
            next(a, s, h);
    };
    b.onAuth0RenewCredentials = [this, next = b.onAuth0RenewCredentials](const QString& r, const QString& a, const QString& s) {
        calls.push_back("renew(" + Arg(r) + "," + Arg(a) + "," + Arg(s) + ")");
        if (forward)
            next(r, a, s);
    };
    b.onAuth0VerifyMFA = [this, next = b.onAuth0VerifyMFA](const QString& o, const QString& m) {
        calls.push_back("mfa(" + Arg(o) + "," + Arg(m) + ")");
        if (forward)
            next(o, m);
    };
    b.onAuth0LoadCredentials = [this, next = b.onAuth0LoadCredentials] {
        calls.push_back("load()");
        if (forward)
            next();
    };
    b.onAuth0StoreCredentials = [this, next = b.onAuth0StoreCredentials](const QString& id, const QString& access,
                                                                         const QDateTime& expiry, const QString& refresh) {
        calls.push_back("store(" + Arg(id) + "," + Arg(access) + "," + std::to_string(expiry.toSecsSinceEpoch()) + "," +
                        Arg(refresh) + ")");
        if (forward)
            next(id, access, expiry, refresh);
    };
    b.onAuth0ClearCredentials = [this, next = b.onAuth0ClearCredentials] {
        calls.push_back("clear()");
        if (forward)
            next();
    };
    // No next is kept here, so the shell's own handler is not reached even while forwarding is on.
    b.onLegacySSOAuthRequest = [this](const QString& p, const QString& u, const QString& t) {
        calls.push_back("legacySSO(" + Arg(p) + "," + Arg(u) + "," + Arg(t) + ")");
    };
    b.onSetFullScreen = [this](bool on) {
        calls.push_back(std::string("fullscreen(") + (on ? "1" : "0") + ")");
        QWindow* window = forward ? GuiWindow() : nullptr;
        // Stops when the window is already in the state asked for, so a repeated request does not
        // set it again.
        if (!window || (window->windowState() == Qt::WindowFullScreen) == on)
            return;
        if (on)
            window->showFullScreen();
        else
            window->showNormal();
    };
    // The slot is called by its name, so OpenInBrowser has to stay an invokable slot with this
    // spelling and a single QUrl argument.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenInBrowser");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "OpenInBrowser");
}

ShellTestHost::~ShellTestHost()
{
    // Without this, QDesktopServices would keep sending pages to a host that is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void ShellTestHost::OpenInBrowser(const QUrl& url)
{
    browserPages.push_back(url);
}

MacCallbacks ShellTestHost::Table() const
{
    return bridge->callbacks;
}

} // namespace Halvoren::Test
