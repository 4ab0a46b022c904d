/*
 * Keeps a small frameless window beside another application's window and hosts the streaming
 * controls in it. A 33 ms timer drives the following: each step gathers observations and the
 * window's own state, has the placement code decide, applies the result and stores what the next
 * step compares against. The controller and the popup appear once the QML is ready, so the steps
 * before that run without them. Closing the window also schedules its deletion.
 */
#include "AppIntegrationsModal.h"

#include <QCloseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "NativeWindowUtils.h"
#include "QmlItems.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "windows/AppIntegrationsModal/AppIntegrationsController.h"
#include "windows/ModalWindow/ModalWindowContainer.h"

namespace AppIntegrationsPlacement {

Observation Observe(quint64 applicationWindow)
{
    return {NativeWindowUtils::IsTopMostWindow(applicationWindow),
            NativeWindowUtils::GetRectFromWindowId(applicationWindow).topLeft()};
}

} // namespace AppIntegrationsPlacement

AppIntegrationsModal* AppIntegrationsModal::Create(int windowNumber, std::weak_ptr<RoomModalHost> room,
                                                   AppIntegrationType type)
{
    // The QPointer makes the result null if the window is destroyed while it is being set up.
    QPointer<AppIntegrationsModal> window = new AppIntegrationsModal(windowNumber, std::move(room), type);
    NativeWindowUtils::SetUpFloatingNativeWindow(window);
    return window;
}

AppIntegrationsModal::AppIntegrationsModal(int windowNumber, std::weak_ptr<RoomModalHost> room, AppIntegrationType type)
    : room_(std::move(room))
    , type_(type)
    , windowNumber_(windowNumber)
{
    setFlags(Qt::Dialog | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    geometryTimerId_ = startTimer(33, Qt::CoarseTimer);
    const QRect application = NativeWindowUtils::GetRectFromWindowId(static_cast<quint64>(windowNumber_));
    // Placed before the first step, so that step finds the window at its place and does not take
    // the starting position for a drag.
    setPosition(application.topLeft() + AppIntegrationsPlacement::kOffset);
    UpdateGeometry();
}

AppIntegrationsModal::~AppIntegrationsModal() = default;

AppIntegrationsController* AppIntegrationsModal::GetController() const
{
    return controller_;
}

void AppIntegrationsModal::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == geometryTimerId_) {
        UpdateGeometry();
        return;
    }
    ModalVulkanWindowController::timerEvent(event);
}

void AppIntegrationsModal::UpdateGeometry()
{
    const auto seen = AppIntegrationsPlacement::Observe(static_cast<quint64>(windowNumber_));
    AppIntegrationsPlacement::Inputs in;
    in.applicationInFront = seen.applicationInFront;
    in.popupOpen = optionsPopup_ && optionsPopup_->isVisible();
    in.windowActive = isActive();
    in.visibility = visibility();
    in.manuallyMinimized = controller_ && controller_->IsManuallyMinimized();
    in.windowPosition = position();
    in.applicationPosition = seen.applicationPosition;
    in.lastApplicationPosition = lastApplicationPosition_;
    in.dragged = dragged_;
    // The position test comes first, so the frame is asked about a drag only when the window is
    // away from its place.
    in.frameWasDragged = position() != seen.applicationPosition + AppIntegrationsPlacement::kOffset && wasDragged();
    const AppIntegrationsPlacement::Decision out = AppIntegrationsPlacement::Decide(in);

    if (bool(flags() & Qt::WindowStaysOnTopHint) != out.stayOnTop)
        setFlag(Qt::WindowStaysOnTopHint, out.stayOnTop);
    if (out.show == AppIntegrationsPlacement::Show::Normal)
        showNormal();
    else if (out.show == AppIntegrationsPlacement::Show::Minimized)
        showMinimized();
    // Written back because the step may clear the mark, once the user has restored the window.
    if (controller_)
        controller_->SetIsManuallyMinimized(out.manuallyMinimized);
    dragged_ = out.dragged;
    if (out.moveTo)
        setPosition(*out.moveTo);
    lastApplicationPosition_ = out.lastApplicationPosition;
}

void AppIntegrationsModal::OnQmlReady()
{
    const std::shared_ptr<QQuickItem> root = GetRootItem().lock();
    if (!root)
        return;
    ModalVulkanWindowController::OnQmlReady();
    const std::shared_ptr<QQmlEngine> engine = GetQmlEngine().lock();
    if (!engine)
        return;
    QQuickItem* content = GUI::CreateItem(
        *engine, QUrl(QStringLiteral("qrc:/halvoren/gui/windows/AppIntegrationsModal/AppIntegrationsModal.qml")),
        nullptr);
    if (!content)
        return;
    SetContentItem(content);
    // The search covers the root's descendants by object name; failing that, the document's own
    // top item is tried by type.
    controller_ = root->findChild<AppIntegrationsController*>(QStringLiteral("integrationsController"));
    if (!controller_)
        controller_ = qobject_cast<AppIntegrationsController*>(content);
    if (controller_) {
        controller_->Init(room_, windowNumber_, type_);
        connect(controller_, &AppIntegrationsController::MinimizeWindow, this, [this] {
            // Marked before minimising: without the mark, the next step with the application in
            // front would show the window again within about 33 ms.
            if (controller_)
                controller_->SetIsManuallyMinimized(true);
            showMinimized();
        });
    }
    optionsPopup_ = root->findChild<QQuickWindow*>(QStringLiteral("optionsPopup"));
    if (auto* frame = qobject_cast<ModalWindowContainer*>(root.get())) {
        frame->SetResizeEnabled(false);
        frame->SetDragEnabled(true);
        frame->SetAddBorders(false);
    }
}

void AppIntegrationsModal::InvalidateQml()
{
    controller_ = nullptr;
    ModalVulkanWindowController::InvalidateQml();
}

void AppIntegrationsModal::closeEvent(QCloseEvent* event)
{
    if (optionsPopup_)
        optionsPopup_->close();
    hide();
    // Without a parent, the window's deletion rests with deleteLater alone, which waits for the
    // event loop, so the base handler below still runs on a live object.
    setParent(static_cast<QWindow*>(nullptr));
    deleteLater();
    QWindow::closeEvent(event);
}
