#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "HalvorenUI/Controls/RingProgressIndicatorView.h"
#include "HalvorenUI/Controls/RippleEffectView.h"
#include "HalvorenUI/Hover/Trackable.h"
#include "HalvorenUI/Style/ViewStyle.h"

namespace HalvorenUI {

// The flat title button with a built-in ring: while isAnimating the ring spins in place of the title.
// Clicks come through the ripple overlay (also while animating: callers that must not act twice check
// isAnimating); the look follows the enabled state; hover colours come from the tracking state its
// styles attach. Main thread only.
class ProgressButton : public QWidget, public Trackable {
public:
    enum class State { normal, disabled };

    explicit ProgressButton(const QString& title, std::function<void()> action = {});

    const std::function<void()>& onAction() const { return rippleEffectView_->onAction; }
    void setOnAction(std::function<void()> action) { rippleEffectView_->onAction = std::move(action); }
    QString title() const { return titleLabel_->text(); }
    void setTitle(const QString& title) { titleLabel_->setText(title); }

    State state() const { return state_; }
    // Applies the look at once, also when the state does not change.
    void setState(State state);
    // The button's own flag; setting it sets the state (enabled: normal, else disabled).
    bool isActionEnabled() const { return enabled_; }
    void setActionEnabled(bool enabled);

    bool isAnimating() const { return isAnimating_; }
    void setAnimating(bool animating);

    std::optional<QColor> backgroundColor() const { return backgroundColor_; }
    // Paints the layer and the ring's middle band.
    void setBackgroundColor(std::optional<QColor> color);
    std::optional<QColor> disabledBackgroundColor;

    QLabel* titleLabel() const { return titleLabel_; }
    RippleEffectView* rippleEffectView() const { return rippleEffectView_; }
    RingProgressIndicatorView* activityIndicator() const { return activityIndicator_; }
    // The accessibility identifier is what assistive tools read.
    QString accessibilityLabel() const { return objectName(); }

    QWidget* trackedView() override { return this; }

    // Ready-made alert buttons: "modalAction" and "cancel" styled.
    static ProgressButton* confirm(const QString& title, std::function<void()> action = {});
    static ProgressButton* cancel(const QString& title, std::function<void()> action = {});

private:
    void setupLayout();

    State state_ = State::normal;
    bool enabled_ = true;
    RippleEffectView* rippleEffectView_;
    QLabel* titleLabel_;
    RingProgressIndicatorView* activityIndicator_;
    bool isAnimating_ = false;
    std::optional<QColor> backgroundColor_;
};

// The hover look of a progress button: the pair matching its state, animated on its layer. Making one
// sets the button's background to the enabled pair's normal colour and its disabled background to the
// disabled pair's.
class ProgressButtonTrackingViewState : public TrackableViewStateProtocol {
public:
    ProgressButtonTrackingViewState(ProgressButton* button, TrackableColorState enabledColor,
                                    TrackableColorState disabledColor);
    void onMouseEntered() override;
    void onMouseExited() override;
    const TrackableColorState enabledColor;
    const TrackableColorState disabledColor;

    // The plain dark button's palette (the "default" preset).
    static std::unique_ptr<ProgressButtonTrackingViewState> defaultFor(ProgressButton* button);
    static std::unique_ptr<ProgressButtonTrackingViewState> action(ProgressButton* button);
    static std::unique_ptr<ProgressButtonTrackingViewState> successAction(ProgressButton* button);
    static std::unique_ptr<ProgressButtonTrackingViewState> deny(ProgressButton* button);
    static std::unique_ptr<ProgressButtonTrackingViewState> modalAction(ProgressButton* button);
    static std::unique_ptr<ProgressButtonTrackingViewState> cancel(ProgressButton* button);
    static std::unique_ptr<ProgressButtonTrackingViewState> contrast(ProgressButton* button);

private:
    void animate(bool isReverse);
    QPointer<ProgressButton> button_;
};

// The named looks of the progress button; each read gives a new style.
namespace ProgressButtonStyles {
ViewStyle<ProgressButton> action();
ViewStyle<ProgressButton> successAction();
ViewStyle<ProgressButton> denyAction();
ViewStyle<ProgressButton> modalAction();
ViewStyle<ProgressButton> cancel();
ViewStyle<ProgressButton> contrast();
} // namespace ProgressButtonStyles

} // namespace HalvorenUI
