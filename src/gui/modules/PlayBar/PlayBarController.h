#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class StreamItem;
class StreamRoom;
class VulkanRenderHost;

// The play bar under a stream: here only its full-screen button, which a popped-out stream's window
// follows. Playback controls of shared media come with shared playback. GUI thread only.
class PlayBarController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isFullScreen READ IsFullScreen WRITE SetFullScreen NOTIFY FullScreenChanged)
    Q_PROPERTY(bool isPoppedOut READ IsPlayBarPoppedOut NOTIFY PlayBarPoppedOutChanged)
    Q_PROPERTY(bool hasActiveStream READ HasActiveStream NOTIFY ActiveStreamChanged)
public:
    explicit PlayBarController(QQuickItem* parent = nullptr);
    ~PlayBarController() override;

    void SetVulkanWindow(VulkanRenderHost* window) { window_ = window; }
    VulkanRenderHost* GetVulkanWindow() const { return window_; }
    void SetStreamRoom(std::weak_ptr<StreamRoom> room) { room_ = std::move(room); }
    void SetActiveStream(std::shared_ptr<StreamItem> stream);
    bool HasActiveStream() const { return stream_ != nullptr; }
    void SetPlayBarPoppedOut(bool poppedOut);
    bool IsPlayBarPoppedOut() const { return poppedOut_; }

    bool IsFullScreen() const { return fullScreen_; }
    void SetFullScreen(bool fullScreen);
    Q_INVOKABLE void toggleFullScreen() { SetFullScreen(!fullScreen_); }

Q_SIGNALS:
    void FullScreenChanged(bool fullScreen);
    void PlayBarPoppedOutChanged();
    void ActiveStreamChanged();

private:
    VulkanRenderHost* window_ = nullptr;
    std::weak_ptr<StreamRoom> room_;
    std::shared_ptr<StreamItem> stream_;
    bool poppedOut_ = false;
    bool fullScreen_ = false;
};
