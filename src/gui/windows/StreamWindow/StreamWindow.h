#pragma once

#include <memory>

#include <QPointer>

#include "windows/StreamWindow/StreamWindowStates.h"
#include "windows/VulkanWindow/VulkanWindow.h"

class LiveSession;
class PlayBarController;
class StreamController;
class StreamItem;
class StreamWindowController;
namespace Halvoren {
class VideoFrameMetadataManager;
}

// One stream popped out of the stage into a floating window of its own: the stream view with its
// watermark, drawings and title bar, and the play bar, whose full-screen button the window follows.
// The live room makes, shows and drops it; closing it puts the stream back on the stage; a lost device
// closes it. Reports what it presents to the room's metadata manager when asked. GUI thread only.
class StreamWindow : public VulkanWindow {
    Q_OBJECT
    Q_PROPERTY(bool isMaximized READ IsMaximized WRITE SetMaximized)
    Q_PROPERTY(bool isFullScreen READ IsFullScreen WRITE SetFullScreen)
    Q_PROPERTY(QObject* mainDeviceStateController READ GetMainDeviceStateController NOTIFY
                   MainDeviceStateControllerChanged)
public:
    static std::shared_ptr<StreamWindow> Create(std::weak_ptr<LiveSession> room);

    explicit StreamWindow(std::weak_ptr<LiveSession> room);
    ~StreamWindow() override;

    // Before Show.
    void SetContent(std::shared_ptr<StreamItem> content) { content_ = std::move(content); }
    std::shared_ptr<StreamItem> GetContent() const { return content_; }
    void Show();

    bool IsMaximized() const { return states_.IsMaximized(); }
    void SetMaximized(bool maximized);
    bool IsFullScreen() const { return states_.IsFullScreen(); }
    void SetFullScreen(bool fullScreen);
    // The room's own: the full-screen play bar's microphone, camera and speaker buttons.
    QObject* GetMainDeviceStateController() const;

    Q_INVOKABLE void restoreToMouse(int mouseX, int mouseY);
    Q_INVOKABLE void minimize();

    StreamController* GetStreamController() const;
    StreamWindowController* GetWindowController() const;
    PlayBarController* GetPlayBar() const;

    void InvalidateQml() override;

public Q_SLOTS:
    void OnQmlReady() override;
    void OnDeviceReset() override;
    void MetadataUpdateRequested();

Q_SIGNALS:
    void MainDeviceStateControllerChanged();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ApplyState(std::optional<Qt::WindowState> state);

    std::weak_ptr<LiveSession> room_;
    std::shared_ptr<StreamItem> content_;
    QPointer<StreamController> streamController_;
    QPointer<StreamWindowController> windowController_;
    std::shared_ptr<Halvoren::VideoFrameMetadataManager> metadataManager_;
    QPointer<QQuickItem> watermarkOverlay_;
    QPointer<PlayBarController> playBar_;
    StreamWindowStates states_;
    QRect startGeometry_;
    // Where the window was before it covered the screen itself.
    QRect windowedGeometry_;
};
