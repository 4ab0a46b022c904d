#include "QtAppContainerCoordinator.h"

#include <QApplication>

#include "AppDelegate.h"
#include "HVLogger.h"
#include "HalvorenUI/Controls/Toast.h"
#include "HalvorenUI/Layout/ViewHelpers.h"

QtAppContainerCoordinator::QtAppContainerCoordinator(QtAppContainerComponentProvider& provider, QObject* parent)
    : ViewController(parent)
    , provider(provider)
{
    provider.identity();
}

// A pending sign-on goes with its owner, unanswered.
QtAppContainerCoordinator::~QtAppContainerCoordinator() = default;

QtContainerViewController* QtAppContainerCoordinator::containerViewController()
{
    if (!container)
        container = new QtContainerViewController(provider.qtBridge(), new QtRendererView(), this);
    return container;
}

QWidget* QtAppContainerCoordinator::loadView()
{
    // In the main window before anything inside it gets a native window: one made outside would be
    // made again when the view moves in, and the GUI's window inside it would go with the old one.
    auto* view = new QWidget();
    if (AppDelegate* delegate = AppDelegate::shared(); delegate && delegate->mainWindow())
        delegate->mainWindow()->setCentralWidget(view);
    return view;
}

void QtAppContainerCoordinator::viewDidLoad()
{
    // Loading the container's view presents the GUI.
    HalvorenUI::addChild(this, containerViewController());
    HVQtBridgeProtocol& bridge = provider.qtBridge();
    QPointer<QtAppContainerCoordinator> self(this);
    bridge.onLegacySSOAuthRequest = [self, &bridge](const QString& providerId, const QString& authorizationUrl,
                                                    const QString& trackingId) {
        if (!self)
            return;
        const QUrl url(authorizationUrl, QUrl::StrictMode);
        if (!url.isValid() || url.isRelative()) {
            HVLogger::error(QStringLiteral("A legacy sign-on page address that is no address"), QStringLiteral("Shell"));
            bridge.legacySSOAuthFailed();
            return;
        }
        self->startLegacySignOn(providerId, url, trackingId);
    };
    // The update screen takes the GUI's place in the main window; this coordinator goes with the GUI's
    // view, so a second request finds nobody.
    bridge.onForceUpdateRequired = [self] {
        if (!self)
            return;
        HVLogger::info(QStringLiteral("The service asks for an update"), QStringLiteral("Shell"));
        UpdaterCoordinator* updater = self->provider.updaterCoordinator(true);
        AppDelegate* delegate = AppDelegate::shared();
        if (QMainWindow* window = delegate ? delegate->mainWindow() : nullptr) {
            updater->setParent(window);
            // The GUI's window leaves the renderer view before the view goes with the central widget.
            if (QtRendererView* view = self->container ? self->container->rendererView() : nullptr)
                view->detachContentView();
            window->setCentralWidget(updater->view());
            self->deleteLater();
        } else {
            updater->setParent(qApp);
        }
        updater->coordinate();
    };
    bridge.onSetFullScreen = [](bool fullScreen) {
        if (AppDelegate* delegate = AppDelegate::shared())
            delegate->setFullScreen(fullScreen);
    };
    // A lost connection is told over the window each time it goes (and once at a start without one);
    // its return says nothing.
    auto observation = std::make_shared<HalvorenBase::CompositeToken>();
    if (Halvoren::Shell::NetworkReachabilityServiceProtocol* reachability = provider.networkReachability()) {
        *observation += reachability->subscribe([](const Halvoren::Shell::ConnectionState& state) {
            const auto* connection = std::get_if<Halvoren::Shell::NetworkConnection>(&state);
            if (!connection || *connection != Halvoren::Shell::NetworkConnection::unavailable)
                return;
            AppDelegate* delegate = AppDelegate::shared();
            QMainWindow* window = delegate ? delegate->mainWindow() : nullptr;
            if (!window || !window->centralWidget())
                return;
            HVLogger::info(QStringLiteral("Network connection lost"), QStringLiteral("Shell"));
            HalvorenUI::showToast(window->centralWidget(), HalvorenUI::ToastType::error(QStringLiteral("Network connection lost")), true);
        });
    }
    token = observation;
}

void QtAppContainerCoordinator::startLegacySignOn(const QString&, const QUrl& authUrl, const QString& trackingId)
{
    // A newer request ends the one before it, which answers cancelled first.
    if (legacySignOn) {
        SSOLoginModel* previous = legacySignOn.data();
        legacySignOn.clear();
        previous->cancel();
        previous->deleteLater();
    }
    auto* model = new SSOLoginModel(authUrl, trackingId, this);
    legacySignOn = model;
    HVQtBridgeProtocol& bridge = provider.qtBridge();
    model->authenticationSession(
        [this, model, &bridge](std::optional<SSOLoginError> error) {
            if (legacySignOn == model) {
                legacySignOn.clear();
                model->deleteLater();
            }
            if (!error)
                bridge.legacySSOAuthComplete();
            else if (*error == SSOLoginError::canceled)
                bridge.legacySSOAuthCanceled();
            else
                bridge.legacySSOAuthFailed();
        },
        ShellCallbacks::BrowserSignInTimeoutMs());
}

bool QtAppContainerCoordinator::takeLegacySignOnCallback(const QUrl& url)
{
    return legacySignOn && legacySignOn->takeCallback(url);
}
