#include "modules/RemoteAppInput/RemoteAppInputController.h"

#include "Utils.h"
#include "backend/RemoteApp.h"
#include "modules/Stream/StreamController.h"

RemoteAppInputController::RemoteAppInputController(QQuickItem* parent) : QQuickItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, &RemoteAppInputController::FrameSizeChanged);
    connect(this, &QQuickItem::heightChanged, this, &RemoteAppInputController::FrameSizeChanged);
}

RemoteAppInputController::~RemoteAppInputController() = default;

void RemoteAppInputController::SetStreamController(StreamController* controller)
{
    if (controller == streamController_) {
        return;
    }
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    streamController_ = controller;
    if (controller) {
        connections_ = {
            connect(controller, &VideoFrameController::SourceWidthChanged, this,
                    &RemoteAppInputController::FrameSizeChanged),
            connect(controller, &VideoFrameController::SourceHeightChanged, this,
                    &RemoteAppInputController::FrameSizeChanged),
            connect(controller, &StreamController::RemoteControllersChanged, this,
                    &RemoteAppInputController::HasControlChanged),
        };
    }
    Q_EMIT StreamControllerChanged();
    Q_EMIT FrameSizeChanged();
    Q_EMIT HasControlChanged();
}

QSizeF RemoteAppInputController::GetFrameSize() const
{
    const QRectF own(0, 0, width(), height());
    if (!streamController_) {
        return own.size();
    }
    const QSizeF source(streamController_->GetSourceWidth(), streamController_->GetSourceHeight());
    return Utils::ScaleFrameIntoRect(source, own, kFrameScaleModeFit).size();
}

bool RemoteAppInputController::HasControl() const
{
    if (controlForTesting_) {
        return *controlForTesting_;
    }
    const auto app = streamController_ ? streamController_->GetRemoteApp() : nullptr;
    return app && app->HasControl();
}

bool RemoteAppInputController::CanControl() const { return streamController_ && streamController_->IsRemoteApp(); }

void RemoteAppInputController::SetHasControlForTesting(std::optional<bool> control)
{
    controlForTesting_ = control;
    Q_EMIT HasControlChanged();
}

void RemoteAppInputController::Forward(Input input, QPointF position, int button, QPointF delta)
{
    // The application obeys only the user who holds control; anything else is dropped here.
    if (HasControl()) {
        Q_EMIT InputForwarded(input, position, button, delta);
    }
}

void RemoteAppInputController::mouseMoved(qreal normX, qreal normY, int, int, int)
{
    ++movesReceived_;
    Forward(Input::Move, {normX, normY});
}

void RemoteAppInputController::mousePressed(int button, qreal normX, qreal normY, int, int, int)
{
    Forward(Input::Press, {normX, normY}, button);
}

void RemoteAppInputController::mouseReleased(int button, qreal normX, qreal normY, int, int, int, bool)
{
    Forward(Input::Release, {normX, normY}, button);
}

void RemoteAppInputController::scroll(QPointF angleDelta, QPointF, bool, qreal normX, qreal normY, int, int)
{
    Forward(Input::Scroll, {normX, normY}, 0, angleDelta);
}
