#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "HalvorenUI/Animation/AnimationCallbacks.h"
#include "HalvorenUI/Hover/TrackingAreaView.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

// What entering and leaving mean for a view: usually a colour animation of its layer.
class TrackableViewStateProtocol {
public:
    virtual ~TrackableViewStateProtocol() = default;
    virtual void onMouseEntered() = 0;
    virtual void onMouseExited() = 0;
    virtual void viewDidLayout() {}
};

// The layer key of hover colour animations: a new one replaces a running one.
inline const QString kTrackableColorKey = QStringLiteral("trackable.color");

// A pair of colours, at rest and under the pointer, with the 0.25-second animation between them.
struct TrackableColorState {
    QColor normal;
    QColor hover;

    // Animates the layer's background (or the keyed colour property) to hover, or back to normal when
    // reversing, continuing from where a running hover animation stands; the property holds its final
    // colour at once. Without a layer nothing happens.
    void animate(Layer* layer, bool isReverse, PropertyKey key = PropertyKey::backgroundColor) const;
};

// The hover mix-in of a view: an attached tracking view over it and an exchangeable tracking state,
// looked up at every event (a state set after installation takes effect at the next event; none
// silences the view). Main thread only.
class Trackable {
public:
    virtual ~Trackable();
    // The view the tracking view lies over.
    virtual QWidget* trackedView() = 0;

    // Made on first read with the default options; a tracking view set before addTrackingArea() is
    // the one installed. A replaced or left-over view that was never installed is deleted.
    TrackingAreaView* trackingView();
    void setTrackingView(TrackingAreaView* view);
    TrackableViewStateProtocol* trackingViewState() const { return state_.get(); }
    void setTrackingViewState(std::unique_ptr<TrackableViewStateProtocol> state);
    // Lays the tracking view over the view, edge to edge, and routes its events to the state.
    void addTrackingArea();

private:
    QPointer<TrackingAreaView> trackingView_;
    std::unique_ptr<TrackableViewStateProtocol> state_;
    // Closures check it before reaching this object (it goes with the adopter).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A view's background between a normal and a hover colour.
class HoverViewState : public TrackableViewStateProtocol {
public:
    HoverViewState(QWidget* view, TrackableColorState color);
    // Clear at rest, "hoverWhite" under the pointer.
    static std::unique_ptr<HoverViewState> defaultFor(QWidget* view);
    void onMouseEntered() override;
    void onMouseExited() override;
    const TrackableColorState& color() const { return color_; }

private:
    TrackableColorState color_;
    QPointer<Layer> layer_;
};

} // namespace HalvorenUI
