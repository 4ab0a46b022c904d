#pragma once

#include <memory>

#include <QPointer>

#include "AppIntegrationsProcessMonitor.h"
#include "windows/AppIntegrationsModal/AppIntegrationsPlacement.h"
#include "windows/ModalWindow/ModalVulkanWindowController.h"

class AppIntegrationsController;
class RoomModalHost;
class QQuickWindow;

// The small floating window over a running editing application from which its window, a video card or
// a network source is streamed into the room. Every 33 ms it follows the application's window (shown
// while the application is in front, minimised otherwise, placed at its corner until the user drags
// it away). Override-redirect on X11: no window-manager stacking or focus of its own. Owns itself:
// deleted after it is closed. GUI thread only.
class AppIntegrationsModal : public ModalVulkanWindowController {
    Q_OBJECT
public:
    static AppIntegrationsModal* Create(int windowNumber, std::weak_ptr<RoomModalHost> room, AppIntegrationType type);

    AppIntegrationsModal(int windowNumber, std::weak_ptr<RoomModalHost> room, AppIntegrationType type);
    ~AppIntegrationsModal() override;

    // One step of following the application (the timer's).
    void UpdateGeometry();
    AppIntegrationsController* GetController() const;
    bool IsDragged() const { return dragged_; }

    void InvalidateQml() override;

public Q_SLOTS:
    void OnQmlReady() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::weak_ptr<RoomModalHost> room_;
    QPointer<AppIntegrationsController> controller_;
    AppIntegrationType type_;
    QPointer<QQuickWindow> optionsPopup_;
    int windowNumber_;
    int geometryTimerId_ = -1;
    bool dragged_ = false;
    QPoint lastApplicationPosition_;
};

namespace AppIntegrationsPlacement {

// The step's observations of the window system: whether the application's window is in front and
// where it is. Two queries of the X server.
struct Observation {
    bool applicationInFront = false;
    QPoint applicationPosition;
};
Observation Observe(quint64 applicationWindow);

} // namespace AppIntegrationsPlacement
