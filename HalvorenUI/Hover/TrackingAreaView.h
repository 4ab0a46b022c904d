#pragma once

#include <QWidget>

#include <functional>

namespace HalvorenUI {

// Reports the pointer entering and leaving the view it lies over (its parent, whose edges it keeps):
// enter and leave events of that view, and a check of the pointer's position whenever the area
// changes (resize, move, show), which reports a leave the pointer made without moving.
// It takes no clicks. Main thread only.
class TrackingAreaView : public QWidget {
public:
    enum Option {
        activeWhenFirstResponder = 0x10,
        activeInKeyWindow = 0x20,
        activeInActiveApp = 0x40,
        activeAlways = 0x80,
    };
    static constexpr int kDefaultOptions = activeWhenFirstResponder | activeInKeyWindow;

    explicit TrackingAreaView(int trackingOptions = kDefaultOptions);

    std::function<void()> onMouseEntered;
    std::function<void()> onMouseExited;
    // Taken into account from the next rebuild of the area.
    int trackingOptions;
    int activeOptions() const { return activeOptions_; }
    bool isMouseEntered() const { return entered_; }

    // Rebuilds the area over the current bounds: a pointer now outside a view it had entered leaves it.
    void updateTrackingAreas();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* tracked);
    bool active() const;
    void mouseEntered();
    void mouseExited();

    QWidget* tracked_ = nullptr;
    int activeOptions_;
    bool entered_ = false;
};

} // namespace HalvorenUI
