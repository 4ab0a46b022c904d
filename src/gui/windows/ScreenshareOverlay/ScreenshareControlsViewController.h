#pragma once

#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

class LiveSession;

// The floating bar over a shared screen or window: says that it is shared and offers to stop the share
// or hide the bar. A window of its own, so that it stays where the person drags it. GUI thread only.
class ScreenshareControlsViewController : public QQuickWindow {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ScreenshareControlsViewController(QWindow* parent = nullptr);

    void SetLiveRoom(std::weak_ptr<LiveSession> room) { liveRoom = std::move(room); }
    void SetStreamID(std::string id) { streamId = std::move(id); }
    // The window takes the size of its content ("root").
    void UpdateSize();

    // Stops the stream and closes the overlay, once the click that asked has been handled.
    Q_INVOKABLE void stopSharing();

private:
    std::weak_ptr<LiveSession> liveRoom;
    std::string streamId;
};
