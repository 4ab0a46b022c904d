#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSettings>

#include <memory>
#include <optional>

#include "AppMenu.h"
#include "QtAppContainerComponent.h"
#include "QtAppContainerCoordinator.h"

// The program's one delegate: builds the main window around the GUI, keeps its frame and full screen
// across runs, takes links from the desktop (the command line and later starts) into the get-URL
// path, and ends the program when the main window closes. Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(std::unique_ptr<QtAppContainerComponent> component, QObject* parent = nullptr);
    ~AppDelegate() override;

    static AppDelegate* shared();
    // "Halvoren Studio " and the version: the main window's title.
    static QString mainWindowTitle();
    // The user defaults: the main window's frame ("Halvoren Studio") and HVMainWindowFullScreen.
    static QSettings userDefaults();
    static constexpr char kFrameKey[] = "Halvoren Studio";
    static constexpr char kFullScreenKey[] = "HVMainWindowFullScreen";
    // The first size of the main window's content: the usable screen area's, at most 1920 x 1102;
    // 1024 x 600 at the origin without a screen.
    static QRect initialContentRect(std::optional<QRect> visibleFrame);
    static constexpr char kLinkAlert[] = "Failed to handle a link";

    // Builds and shows the main window with the GUI inside (the menu is the one given).
    void applicationDidFinishLaunching(AppMenu* menu);
    // Before the GUI is destroyed: the window and its GUI view go first.
    void applicationWillTerminate();

    // A link from outside: the callback of a pending legacy sign-on, else the GUI's; text that is no
    // link shows the alert.
    void handleGetURL(const QString& text);
    // Asks for the state, once: a request for the state already asked for changes nothing.
    void setFullScreen(bool fullScreen);

    QMainWindow* mainWindow() const { return window; }
    bool mainWindowIsFullScreen() const { return isFullScreen; }
    QtAppContainerComponent& component() { return *appComponent; }
    QtAppContainerCoordinator* coordinator() const { return contentCoordinator; }
    // The launch's update check; none under "enable-testing".
    UpdaterCoordinator* launchUpdater() const { return updaterCoordinator; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLinkAlert();
    void releaseMainWindow();

    std::unique_ptr<QtAppContainerComponent> appComponent;
    QPointer<QMainWindow> window;
    QPointer<QtAppContainerCoordinator> contentCoordinator;
    QPointer<UpdaterCoordinator> updaterCoordinator;
    bool isFullScreen = false;
    bool restoreFullScreen = false;
};
