/*
 * Turns pointer entry and exit into a colour fade on a view's Layer. addTrackingArea() puts a
 * TrackingAreaView inside the tracked widget and points its callbacks at whatever state is held
 * when an event comes. HoverViewState answers with TrackableColorState::animate(), forwards on
 * entry and reversed on exit. Because the state is looked up late, it may be set before or after
 * the area is added.
 */
#include "HalvorenUI/Hover/Trackable.h"

#include "HalvorenUI/Assets/Colors.h"

namespace HalvorenUI {

void TrackableColorState::animate(Layer* layer, bool isReverse, PropertyKey key) const
{
    if (!layer)
        return;
    const bool border = key == PropertyKey::borderColor;
    auto set = [layer, border](const QColor& color) {
        border ? layer->setBorderColor(color) : layer->setBackgroundColor(color);
    };
    // The old position must be read before addAnimation() replaces the animation under the same
    // key. Leaving 100 ms into the 250 ms fade resumes at 100, so the colour goes back from there
    // and not from full hover.
    int resumeAt = -1;
    if (QVariantAnimation* running = layer->animation(kTrackableColorKey);
        running && running->state() == QAbstractAnimation::Running)
        resumeAt = running->currentTime();
    auto* animation = new QVariantAnimation;
    animation->setDuration(250);
    animation->setStartValue(normal);
    animation->setEndValue(hover);
    reversed(animation, isReverse);
    set(isReverse ? normal : hover);
    QObject::connect(animation, &QVariantAnimation::valueChanged, layer,
                     [set](const QVariant& value) { set(value.value<QColor>()); });
    layer->addAnimation(kTrackableColorKey, animation);
    if (resumeAt >= 0)
        animation->setCurrentTime(resumeAt);
}

namespace {

// A tracking view that was never laid over a view belongs to nobody else.
void DeleteIfUnowned(TrackingAreaView* view)
{
    if (view && !view->parent())
        delete view;
}

} // namespace

Trackable::~Trackable()
{
    DeleteIfUnowned(trackingView_);
}

TrackingAreaView* Trackable::trackingView()
{
    if (!trackingView_)
        trackingView_ = new TrackingAreaView;
    return trackingView_;
}

void Trackable::setTrackingView(TrackingAreaView* view)
{
    if (trackingView_ != view)
        DeleteIfUnowned(trackingView_);
    trackingView_ = view;
}

void Trackable::setTrackingViewState(std::unique_ptr<TrackableViewStateProtocol> state)
{
    state_ = std::move(state);
}

void Trackable::addTrackingArea()
{
    QWidget* view = trackedView();
    TrackingAreaView* tracking = trackingView();
    tracking->setParent(view);
    tracking->lower();
    tracking->show();
    // The tracking view belongs to the tracked widget and can outlive this object, so the closure
    // tests the weak reference before it reads state_.
    tracking->onMouseEntered = [alive = std::weak_ptr<bool>(alive_), this] {
        if (alive.lock() && state_)
            state_->onMouseEntered();
    };
    tracking->onMouseExited = [alive = std::weak_ptr<bool>(alive_), this] {
        if (alive.lock() && state_)
            state_->onMouseExited();
    };
}

HoverViewState::HoverViewState(QWidget* view, TrackableColorState color)
    : color_(std::move(color)), layer_(Layer::of(view))
{
}

std::unique_ptr<HoverViewState> HoverViewState::defaultFor(QWidget* view)
{
    return std::make_unique<HoverViewState>(view, TrackableColorState{Qt::transparent, Colors::hoverWhite()});
}

void HoverViewState::onMouseEntered()
{
    color_.animate(layer_, false);
}

void HoverViewState::onMouseExited()
{
    color_.animate(layer_, true);
}

} // namespace HalvorenUI
