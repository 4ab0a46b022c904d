#include "AppDelegate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "AppInfo.h"
#include "HVLogger.h"
#include "HVQtContext.h"
#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/AccessibilityIdentifier.h"

namespace {

AppDelegate* sharedDelegate = nullptr;

const QString kCategory = QStringLiteral("Shell");

} // namespace

AppDelegate::AppDelegate(std::unique_ptr<QtAppContainerComponent> component, QObject* parent)
    : QObject(parent)
    , appComponent(std::move(component))
{
    sharedDelegate = this;
}

AppDelegate::~AppDelegate()
{
    releaseMainWindow();
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
}

AppDelegate* AppDelegate::shared()
{
    return sharedDelegate;
}

QString AppDelegate::mainWindowTitle()
{
    return QStringLiteral("Halvoren Studio ") + AppFullVersion();
}

QSettings AppDelegate::userDefaults()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Halvoren"), QStringLiteral("Halvoren Studio"));
}

QRect AppDelegate::initialContentRect(std::optional<QRect> visibleFrame)
{
    if (!visibleFrame)
        return QRect(0, 0, 1024, 600);
    return QRect(visibleFrame->topLeft(), visibleFrame->size().boundedTo(QSize(1920, 1102)));
}

void AppDelegate::applicationDidFinishLaunching(AppMenu* menu)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect content = initialContentRect(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt);
    window = new QMainWindow();
    window->setWindowTitle(mainWindowTitle());
    window->setWindowIcon(QIcon(QStringLiteral(":/images/app-icon.svg")));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, HalvorenUI::colorFromAsset(HalvorenUI::ColorAsset::mainBackgound)
                                           .value_or(QColor::fromRgbF(0.071f, 0.071f, 0.071f)));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setMinimumSize(1024, 600);
    window->setGeometry(content);
    if (menu)
        window->setMenuBar(menu);
    // The frame of the last run, once; else the middle of the screen.
    const QRect saved = userDefaults().value(QString::fromLatin1(kFrameKey)).toRect();
    bool restored = false;
    if (saved.isValid())
        for (QScreen* each : QGuiApplication::screens())
            restored = restored || each->availableGeometry().intersects(saved);
    if (restored) {
        window->setGeometry(saved);
    } else if (screen) {
        QRect centred = window->geometry();
        centred.moveCenter(screen->availableGeometry().center());
        window->setGeometry(centred);
    }
    window->installEventFilter(this);
    HalvorenUI::AccessibilityIdentifier(QStringLiteral("Halvoren_Studio"), {QStringLiteral("Accessibility"), QStringLiteral("Window")},
                                        QStringLiteral("main"))
        .apply(window);
    // A newer release is offered at launch, except to a test run.
    if (!CommandLine::isTesting()) {
        updaterCoordinator = appComponent->updaterCoordinator(false);
        updaterCoordinator->setParent(this);
        updaterCoordinator->coordinate();
    }
    // The content embeds the GUI's view and presents the GUI.
    contentCoordinator = new QtAppContainerCoordinator(*appComponent, this);
    window->setCentralWidget(contentCoordinator->view());
    window->show();
    window->raise();
    window->activateWindow();
    // Back into full screen once the window manager has shown the window: asked before, the window
    // manager's first answer takes the state back out again.
    restoreFullScreen = userDefaults().value(QString::fromLatin1(kFullScreenKey), false).toBool();
    window->windowHandle()->installEventFilter(this);
    if (CommandLine::isTesting()) {
        // The frame itself, decorations included, takes the screen's usable area, whatever was restored;
        // once more when the window manager has told the decorations' size.
        auto pin = [this] {
            if (!window || window->isFullScreen())
                return;
            const QRect area = HalvorenUI::mainWindowScreenFrame();
            const QRect frame = window->frameGeometry(), client = window->geometry();
            const QMargins decorations(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                                       frame.bottom() - client.bottom());
            window->setGeometry(area.marginsRemoved(decorations));
            window->update();
        };
        pin();
        QTimer::singleShot(500, window, pin);
    }
    HVLogger::info(QStringLiteral("Main window shown"), kCategory);
}

void AppDelegate::applicationWillTerminate()
{
    HVLogger::debug(QStringLiteral("Application will terminate"));
    releaseMainWindow();
}

void AppDelegate::releaseMainWindow()
{
    if (!window)
        return;
    // Not watched while it goes: its last events come from a window already half destroyed.
    window->removeEventFilter(this);
    if (QWindow* handle = window->windowHandle())
        handle->removeEventFilter(this);
    delete window.data();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (window && watched == window->windowHandle() && event->type() == QEvent::Expose && restoreFullScreen &&
        window->windowHandle()->isExposed()) {
        restoreFullScreen = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (window && !isFullScreen) {
                    HVLogger::info(QStringLiteral("Main window back in full screen"), kCategory);
                    window->showFullScreen();
                }
            },
            Qt::QueuedConnection);
    }
    if (watched != window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowStateChange:
        if (const bool fullScreen = window->isFullScreen(); fullScreen != isFullScreen) {
            isFullScreen = fullScreen;
            HVLogger::info(fullScreen ? QStringLiteral("Main window entered full screen")
                                      : QStringLiteral("Main window left full screen"),
                           kCategory);
            appComponent->qtBridge().notifyFullScreenState(fullScreen);
        }
        break;
    case QEvent::WindowActivate:
        // The window manager gives the keyboard to our window; the GUI inside is the one that takes it.
        if (QtRendererView* view = contentCoordinator ? contentCoordinator->containerViewController()->rendererView() : nullptr)
            view->focusContentView();
        break;
    case QEvent::Close: {
        QSettings defaults = userDefaults();
        defaults.setValue(QString::fromLatin1(kFullScreenKey), isFullScreen);
        defaults.setValue(QString::fromLatin1(kFrameKey), window->normalGeometry());
        defaults.sync();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::setFullScreen(bool fullScreen)
{
    if (!window || fullScreen == isFullScreen)
        return;
    // The state asked for, never a toggle: two quick requests leave the window as the last one asked.
    if (fullScreen)
        window->showFullScreen();
    else
        window->showNormal();
}

void AppDelegate::handleGetURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative()) {
        HVLogger::error(QStringLiteral("A link that is no link"), kCategory);
        // From the event loop itself: the alert's own loop must not run inside whoever handed the text
        // over (a later start's connection, which may go away meanwhile).
        QMetaObject::invokeMethod(this, &AppDelegate::showLinkAlert, Qt::QueuedConnection);
        return;
    }
    if (window) {
        window->raise();
        window->activateWindow();
    }
    if (contentCoordinator && contentCoordinator->takeLegacySignOnCallback(url)) {
        HVLogger::info(QStringLiteral("Link taken as the legacy sign-on's answer"), kCategory);
        return;
    }
    const bool taken = appComponent->qtBridge().handleLink(url.toString(QUrl::FullyEncoded));
    HVLogger::info(QStringLiteral("Link handed to the GUI (%1)").arg(taken ? QStringLiteral("taken") : QStringLiteral("not taken")),
                   kCategory);
}

void AppDelegate::showLinkAlert()
{
    QMessageBox alert(QMessageBox::Critical, QString::fromLatin1(kLinkAlert), QString::fromLatin1(kLinkAlert),
                      QMessageBox::Ok, window);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.exec();
}
