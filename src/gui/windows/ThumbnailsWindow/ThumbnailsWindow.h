#pragma once

#include <QRect>

#include <memory>

#include "modules/Room/ThumbnailsLayout.h"
#include "windows/VulkanWindow/VulkanWindow.h"

class LiveSession;

// The room's thumbnails detached from the main window into a floating window of their own, in one of
// the thumbnail layouts. The live room makes, shows and drops it; a lost device closes it, and it stays
// hidden until the room detaches the thumbnails again. GUI thread only.
class ThumbnailsWindow : public VulkanWindow {
    Q_OBJECT
    // The document sizes the window by it.
    Q_PROPERTY(int layout READ GetLayoutNumber CONSTANT)
public:
    static std::shared_ptr<ThumbnailsWindow> Create(std::weak_ptr<LiveSession> room, ThumbnailsLayout layout);

    ThumbnailsWindow(std::weak_ptr<LiveSession> room, ThumbnailsLayout layout);

    ThumbnailsLayout GetLayout() const { return layout_; }
    int GetLayoutNumber() const { return static_cast<int>(layout_); }
    void Show();
    // An area of the screen the window leaves free (the main window's tool bar); it is sized and kept
    // above it. Set before it is shown.
    void SetKeptClear(const QRect& area) { keptClear_ = area; }
    QRect GetKeptClear() const { return keptClear_; }

public Q_SLOTS:
    void OnQmlReady() override;
    void OnDeviceReset() override;

private:
    std::weak_ptr<LiveSession> room_;
    ThumbnailsLayout layout_;
    QRect keptClear_;
};
