/*
 * Implements a text button that can show a progress ring in place of its title, along with its
 * colour sets and ready-made styles. setState() applies the enabled or disabled look and tells the
 * ripple view whether to act on clicks, while setAnimating() deals only with title and ring. A
 * ProgressButtonTrackingViewState gives the button its resting colours when it is constructed,
 * then animates the layer as the mouse enters and leaves. The styles build such a state, attach
 * it, and set the title's font and colour.
 */
#include "HalvorenUI/Controls/ProgressButton.h"

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

ProgressButton::ProgressButton(const QString& title, std::function<void()> action)
    : rippleEffectView_(new RippleEffectView), titleLabel_(buttonTitleLabel()),
      activityIndicator_(new RingProgressIndicatorView)
{
    titleLabel_->setText(title);
    setOnAction(std::move(action));
    // The first look before any colour is given; backgroundColor stays none.
    Layer::of(this)->setBackgroundColor(Colors::actionButton());
    setupLayout();
}

void ProgressButton::setupLayout()
{
    addTrackingArea();
    // The title keeps 12 free on both sides; the trailing offset is negative because it is
    // measured from the right edge. A button 120 wide leaves 96 for the title.
    add<QWidget, QLabel>(this, titleLabel_, [](QWidget* parent, QLabel* title) {
        return Constraints{makeConstraint(title, Attribute::centerX, Relation::equal, parent, Attribute::centerX),
                           makeConstraint(title, Attribute::leading, Relation::equal, parent, Attribute::leading, 1, 12),
                           makeConstraint(title, Attribute::trailing, Relation::equal, parent, Attribute::trailing, 1, -12),
                           verticalAnchor(title, parent)};
    });
    // The ring's width is tied to the button's height, not its width, which keeps it square: a
    // button 40 high gets a ring of 28 × 28.
    add<QWidget, QWidget>(this, activityIndicator_, [](QWidget* parent, QWidget* ring) {
        return buildConstraints({centerEqualTo(ring, parent),
                                 makeConstraint(ring, Attribute::height, Relation::equal, parent, Attribute::height, 0.7),
                                 makeConstraint(ring, Attribute::width, Relation::equal, parent, Attribute::height, 0.7)});
    });
    // Hidden until the first setAnimating(true), which leaves showing the ring to its own
    // startAnimating().
    activityIndicator_->hide();
    add<QWidget, RippleEffectView>(this, rippleEffectView_, [](QWidget* parent, RippleEffectView* ripple) {
        return edgesEqualTo(ripple, parent);
    });
    rippleEffectView_->raise();
}

void ProgressButton::setState(State state)
{
    state_ = state;
    Layer* layer = Layer::of(this);
    if (state == State::disabled) {
        rippleEffectView_->setActionEnabled(false);
        // A disabled colour, even a transparent one, takes the place of dimming, and the opacity
        // is then left as it is. Attaching a tracking state sets such a colour, so the branch
        // below serves buttons without one.
        if (disabledBackgroundColor) {
            layer->setBackgroundColor(*disabledBackgroundColor);
        } else {
            layer->setBackgroundColor(backgroundColor_.value_or(Qt::transparent));
            // Dims only if enabled_ is false, as it is after setActionEnabled(false). Calling
            // setState() directly with disabled while enabled_ is true keeps the full opacity.
            layer->setOpacity(enabled_ ? 1.0 : 0.7);
        }
    } else {
        rippleEffectView_->setActionEnabled(true);
        layer->setBackgroundColor(backgroundColor_.value_or(Qt::transparent));
        // Enabled again: no longer dimmed.
        layer->setOpacity(1.0);
    }
}

void ProgressButton::setActionEnabled(bool enabled)
{
    // Stored before setState(), which reads it to choose the opacity.
    enabled_ = enabled;
    setState(enabled_ ? State::normal : State::disabled);
}

// Does not touch state_ or the ripple view, so a caller who wants no clicks during the work must
// also disable the button.
void ProgressButton::setAnimating(bool animating)
{
    isAnimating_ = animating;
    if (animating)
        activityIndicator_->startAnimating();
    else
        activityIndicator_->stopAnimating();
    titleLabel_->setHidden(animating);
}

// Keeps the colour for later setState() calls, paints it at once and passes it to the ring. With
// nullopt the layer becomes transparent, while the ring is given no colour at all.
void ProgressButton::setBackgroundColor(std::optional<QColor> color)
{
    backgroundColor_ = color;
    Layer::of(this)->setBackgroundColor(color.value_or(Qt::transparent));
    activityIndicator_->backgroundColor = color;
}

// Uses the modalAction() style, not action(), so its colours are the modal ones. The button is
// created without a parent.
ProgressButton* ProgressButton::confirm(const QString& title, std::function<void()> action)
{
    return apply(new ProgressButton(title, std::move(action)), ProgressButtonStyles::modalAction());
}

ProgressButton* ProgressButton::cancel(const QString& title, std::function<void()> action)
{
    return apply(new ProgressButton(title, std::move(action)), ProgressButtonStyles::cancel());
}

// Constructing the state already recolours the button, before any tracking starts. Both resting
// colours are copied to the button because setState() works from those and not from this object.
ProgressButtonTrackingViewState::ProgressButtonTrackingViewState(ProgressButton* button,
                                                                 TrackableColorState enabledColor,
                                                                 TrackableColorState disabledColor)
    : enabledColor(std::move(enabledColor)), disabledColor(std::move(disabledColor)), button_(button)
{
    // Here this-> is needed: the bare names mean the parameters, which have been moved from by
    // now.
    button->setBackgroundColor(this->enabledColor.normal);
    button->disabledBackgroundColor = this->disabledColor.normal;
}

void ProgressButtonTrackingViewState::animate(bool isReverse)
{
    if (!button_)
        return;
    // Chosen anew at each call, so a button disabled under the mouse is animated with the disabled
    // pair when the mouse leaves.
    const TrackableColorState& pair = button_->state() == ProgressButton::State::disabled ? disabledColor : enabledColor;
    pair.animate(Layer::of(button_), isReverse);
}

void ProgressButtonTrackingViewState::onMouseEntered()
{
    animate(false);
}

void ProgressButtonTrackingViewState::onMouseExited()
{
    animate(true);
}

namespace {

using Factory = std::unique_ptr<ProgressButtonTrackingViewState>;

// The order is resting then hover colour, first enabled, then disabled. The third colour also
// becomes the button's disabledBackgroundColor.
Factory make(ProgressButton* button, QColor normal, QColor hover, QColor disabledNormal, QColor disabledHover)
{
    return std::make_unique<ProgressButtonTrackingViewState>(button, TrackableColorState{normal, hover},
                                                             TrackableColorState{disabledNormal, disabledHover});
}

// Takes functions rather than colours or a finished state: the colours are looked up when the
// style is applied, and every button gets a tracking state of its own.
ViewStyle<ProgressButton> style(Factory (*factory)(ProgressButton*), QColor (*titleColor)(),
                                std::function<void(ProgressButton&)> further = {})
{
    return ViewStyle<ProgressButton>{[factory, titleColor, further](ProgressButton& button) {
        // Must come before further. Building the state calls setBackgroundColor(), which also
        // writes the ring's background and would undo what denyAction() sets there.
        button.setTrackingViewState(factory(&button));
        button.titleLabel()->setFont(Fonts::actionFont());
        setTextColor(button.titleLabel(), titleColor());
        if (further)
            further(button);
    }};
}

// style() wants a function returning a QColor, and Qt::black is only a constant.
QColor black() { return Qt::black; }

} // namespace

// Both disabled colours are the same, so hovering over a disabled button brings no change of
// colour.
Factory ProgressButtonTrackingViewState::defaultFor(ProgressButton* button)
{
    return make(button, Colors::actionButton(), Colors::actionButtonHover(), Colors::disabledActionButton(),
                Colors::disabledActionButton());
}

Factory ProgressButtonTrackingViewState::action(ProgressButton* button)
{
    return make(button, Colors::confirmActionButton(), Colors::confirmActionButtonHover(), Colors::disabledActionButton(),
                Colors::disabledActionButton());
}

Factory ProgressButtonTrackingViewState::successAction(ProgressButton* button)
{
    return make(button, Colors::successAction(), Colors::successActionHover(), Colors::disabledActionButton(),
                Colors::disabledActionButton());
}

Factory ProgressButtonTrackingViewState::deny(ProgressButton* button)
{
    return make(button, Colors::titleText(), Colors::hoverWhite(), Qt::transparent, Qt::transparent);
}

Factory ProgressButtonTrackingViewState::modalAction(ProgressButton* button)
{
    return make(button, Colors::modalConfirmActionButton(), Colors::modalConfirmActionButtonHover(),
                Colors::modalConfirmActionButtonDisabled(), Colors::modalConfirmActionButtonDisabledHover());
}

// Transparent at rest, so the border added by the cancel() style is what outlines the button.
Factory ProgressButtonTrackingViewState::cancel(ProgressButton* button)
{
    return make(button, Qt::transparent, Colors::hoverWhite(), Qt::transparent, Qt::transparent);
}

Factory ProgressButtonTrackingViewState::contrast(ProgressButton* button)
{
    return make(button, Qt::white, Colors::contrastActionButtonHover(), Colors::contrastActionButtonHover(),
                Colors::contrastActionButtonHover());
}

namespace ProgressButtonStyles {

ViewStyle<ProgressButton> action()
{
    return style(&ProgressButtonTrackingViewState::action, &Colors::actionButtonText);
}

ViewStyle<ProgressButton> successAction()
{
    return style(&ProgressButtonTrackingViewState::successAction, &Colors::actionButtonText);
}

ViewStyle<ProgressButton> denyAction()
{
    return style(&ProgressButtonTrackingViewState::deny, &Colors::actionButton, [](ProgressButton& button) {
        // Replaces the ring background taken from the button's colour; a later
        // setBackgroundColor() on the button overwrites it again.
        button.activityIndicator()->backgroundColor = Colors::mainBackgound();
    });
}

ViewStyle<ProgressButton> modalAction()
{
    return style(&ProgressButtonTrackingViewState::modalAction, &Colors::modalActionButtonText);
}

ViewStyle<ProgressButton> cancel()
{
    return style(&ProgressButtonTrackingViewState::cancel, &Colors::actionButtonText, [](ProgressButton& button) {
        Layer::of(&button)->setBorderWidth(1);
        Layer::of(&button)->setBorderColor(Colors::subtitleText());
    });
}

ViewStyle<ProgressButton> contrast()
{
    return style(&ProgressButtonTrackingViewState::contrast, &black, [](ProgressButton& button) {
        // The resting background is white, so the ring is drawn in black like the title.
        button.activityIndicator()->foregroundColor = QColor(Qt::black);
    });
}

} // namespace ProgressButtonStyles

} // namespace HalvorenUI
