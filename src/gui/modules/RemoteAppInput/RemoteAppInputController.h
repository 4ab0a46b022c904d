#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <optional>

class StreamController;
Q_MOC_INCLUDE("modules/Stream/StreamController.h")

// The pointer over a remote application's picture, in frame-normalised coordinates ((0, 0) top left,
// (1, 1) bottom right of the displayed frame), for the application while the local user controls it.
// Until the remote-control messages exist, each forwarded event is announced by InputForwarded.
// Threads: the GUI thread only.
class RemoteAppInputController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StreamController* streamController READ GetStreamController WRITE SetStreamController NOTIFY
                   StreamControllerChanged)
    Q_PROPERTY(QSizeF frameSize READ GetFrameSize NOTIFY FrameSizeChanged)
    Q_PROPERTY(bool hasControl READ HasControl NOTIFY HasControlChanged)
    Q_PROPERTY(bool canControl READ CanControl NOTIFY StreamControllerChanged)

public:
    enum class Input { Move, Press, Release, Scroll };
    Q_ENUM(Input)

    explicit RemoteAppInputController(QQuickItem* parent = nullptr);
    ~RemoteAppInputController() override;

    StreamController* GetStreamController() const { return streamController_; }
    void SetStreamController(StreamController* controller);
    QSizeF GetFrameSize() const;
    bool HasControl() const;
    bool CanControl() const;
    // Tests: who holds control, in place of the application's own flag.
    void SetHasControlForTesting(std::optional<bool> control);
    // Pointer moves the surface handed over, forwarded or not.
    int MovesReceived() const { return movesReceived_; }

    Q_INVOKABLE void mouseMoved(qreal normX, qreal normY, int flags, int buttons, int modifiers);
    Q_INVOKABLE void mousePressed(int button, qreal normX, qreal normY, int flags, int buttons, int modifiers);
    Q_INVOKABLE void mouseReleased(int button, qreal normX, qreal normY, int flags, int buttons, int modifiers,
                                   bool wasHeld);
    Q_INVOKABLE void scroll(QPointF angleDelta, QPointF pixelDelta, bool inverted, qreal normX, qreal normY,
                            int buttons, int modifiers);

Q_SIGNALS:
    void StreamControllerChanged();
    void FrameSizeChanged();
    void HasControlChanged();
    void InputForwarded(RemoteAppInputController::Input input, QPointF position, int button, QPointF delta);

private:
    void Forward(Input input, QPointF position, int button = 0, QPointF delta = {});

    QPointer<StreamController> streamController_;
    std::vector<QMetaObject::Connection> connections_;
    std::optional<bool> controlForTesting_;
    int movesReceived_ = 0;
};
