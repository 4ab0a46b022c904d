// Halvoren: the desktop program. It creates the GUI library's application, builds the main window
// with the menu and the GUI inside, takes links from the desktop (a link on the command line, or one a
// later start hands over) and runs the event loop.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "AppDelegate.h"
#include "AppInfo.h"
#include "AppMenu.h"
#include "HVQtContext.h"
#include "SingleInstance.h"
#include "config/ConnectionInfo.h"
#include "log/Logger.h"
#include "platform/ProcessExit.h"

namespace {

// A developer's more detailed log file: HALVOREN_LOG_LEVEL=debug (or verbose) before the start.
void ApplyLogLevelFromEnvironment()
{
    const QByteArray level = qgetenv("HALVOREN_LOG_LEVEL").toLower();
    if (level == "debug")
        Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Debug);
    else if (level == "verbose")
        Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Verbose);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    CommandLine::setArguments(arguments);
    // Anything that is no option is a link, as the desktop hands links over (`Halvoren %u`).
    std::optional<QString> link;
    for (const QString& argument : arguments.mid(1))
        if (!argument.startsWith(QStringLiteral("--")) && argument != CommandLine::rawValue(CommandLineArgument::testing))
            link = argument;
    ApplyLogLevelFromEnvironment();
    // A toast is a native window over the GUI's: only it, not every widget beside it, gets one.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    HVQtContext::createQtApp();
    int result = 0;
    // A link for a program that runs already goes to that one; this start ends.
    if (link && SingleInstance::SendURLToPrimaryInstance(QUrl(*link, QUrl::StrictMode))) {
        LOG(Halvoren::Logger::Info, "Shell", "The link went to the program already running");
    } else {
        AppDelegate delegate(std::make_unique<QtAppContainerComponent>(
            std::make_unique<HVQtBridge>(),
            std::make_unique<Halvoren::Shell::NetworkReachabilityService>(
                Halvoren::Shell::NetworkReachabilityService::Backend::automatic,
                Halvoren::Shell::literalAddressesOf(QString::fromStdString(Halvoren::Configuration::LoadConnectionInfo().hostname)))));
        // Built once the GUI's application exists, as it asks the GUI whether settings are offered.
        auto* menu = new AppMenu();
        delegate.applicationDidFinishLaunching(menu);
        // Later starts hand their links here, into the same path as the command line's.
        SingleInstance::Instance()->SetURLHandler([&delegate](const QUrl& url) {
            delegate.handleGetURL(url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded));
        });
        SingleInstance::Instance()->StartServer();
        if (link)
            QTimer::singleShot(0, &delegate, [&delegate, text = *link] { delegate.handleGetURL(text); });
        result = QApplication::exec();
        delegate.applicationWillTerminate();
    }
    HVQtContext::destroyQtApp();
    Halvoren::ExitWithoutLibraryTeardown(result);
}
