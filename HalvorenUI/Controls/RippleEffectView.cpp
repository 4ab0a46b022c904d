/*
 * Turns mouse input into a press effect and a click. A press resets the effect and starts two
 * animations held by the view's layer, one for the flash opacity and one for the ripple scale.
 * They write into plain fields that paintEvent reads. Release and pointer exit share one path back
 * to rest, which starts from the current field values and resets them once the fade has finished.
 */
#include "HalvorenUI/Controls/RippleEffectView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include "HalvorenUI/Animation/AnimationCallbacks.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {

constexpr int kFlashMs = 150;
constexpr int kRippleMs = 350;

// Makes an animation without a parent or a start; the callers hand it to the layer. Having the
// owner as connection context cuts the callback when the owner dies, so the captured raw pointer
// is not used after that.
QVariantAnimation* animation(QWidget* owner, double from, double to, int ms, const QEasingCurve& curve,
                             std::function<void(double)> apply)
{
    auto* result = new QVariantAnimation;
    result->setStartValue(from);
    result->setEndValue(to);
    result->setDuration(ms);
    result->setEasingCurve(curve);
    QObject::connect(result, &QVariantAnimation::valueChanged, owner, [owner, apply = std::move(apply)](const QVariant& value) {
        apply(value.toDouble());
        owner->update();
    });
    return result;
}

} // namespace

RippleEffectView::RippleEffectView()
{
    setAttribute(Qt::WA_TranslucentBackground);
    ripplePosition_ = QPointF(width() / 2.0, height() / 2.0);
}

Layer* RippleEffectView::layer()
{
    return Layer::of(this);
}

void RippleEffectView::setRipplePercent(float percent)
{
    ripplePercent_ = percent;
    update();
}

void RippleEffectView::setRippleColor(const QColor& color)
{
    rippleColor_ = color;
    update();
}

void RippleEffectView::setRippleBackgroundColor(const QColor& color)
{
    rippleBackgroundColor_ = color;
    update();
}

double RippleEffectView::rippleDiameter() const
{
    // A 200x40 view at 0.5 gives 100 at scale 1, and 200 at the full scale of 2.
    return std::max(width(), height()) * double(ripplePercent_);
}

double RippleEffectView::cornerRadius() const
{
    // The host's rounded corners when the overlay has none of its own.
    if (const Layer* own = Layer::existing(this); own && own->cornerRadius() > 0)
        return own->cornerRadius();
    const Layer* host = Layer::existing(parentWidget());
    return host ? host->cornerRadius() : 0;
}

void RippleEffectView::mousePressEvent(QMouseEvent* event)
{
    // Accepted even while disabled, so that the press does not pass on to the parent widget.
    event->accept();
    if (!enabled_)
        return;
    pressed_ = true;
    startRipple(event->position());
}

// Dragging out sends the effect to rest but keeps pressed_, so coming back in and releasing still
// clicks. Coming back only restores the flag; the ripple does not start again.
void RippleEffectView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // A pressed button keeps the pointer grabbed: leaving the bounds is the exit.
    if (pressed_ && mouseEntered_ && !rect().contains(event->position().toPoint()))
        mouseExited();
    else if (pressed_ && !mouseEntered_ && rect().contains(event->position().toPoint()))
        mouseEntered_ = true;
}

void RippleEffectView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Cleared before the enabled check, so a view disabled in mid-press does not stay pressed.
    pressed_ = false;
    if (!enabled_)
        return;
    // The return starts before the callback, so the effect is already fading whatever onAction
    // does. A release outside the bounds gets the fade without the click.
    returnToRest();
    if (rect().contains(event->position().toPoint()) && onAction)
        onAction();
}

void RippleEffectView::enterEvent(QEnterEvent* event)
{
    mouseEntered_ = true;
    QWidget::enterEvent(event);
}

void RippleEffectView::leaveEvent(QEvent* event)
{
    mouseExited();
    QWidget::leaveEvent(event);
}

// Does not look at enabled_, so a ripple held while the view gets disabled is still brought back
// to rest.
void RippleEffectView::mouseExited()
{
    mouseEntered_ = false;
    returnToRest();
}

void RippleEffectView::startRipple(QPointF point)
{
    // Running animations are dropped first; a return still in flight would otherwise keep writing
    // the fields reset below.
    layer()->removeAllAnimations();
    ripplePosition_ = point;
    backgroundOpacity_ = 0;
    rippleScale_ = 1;
    layer()->addAnimation(kBackgroundKey, animation(this, 0, 1, kFlashMs, timingFunction_,
                                                    [this](double value) { backgroundOpacity_ = value; }));
    rippleVisible_ = true;
    layer()->addAnimation(kRippleKey, animation(this, rippleScale_, 2, kRippleMs, timingFunction_,
                                                [this](double value) { rippleScale_ = value; }));
    update();
}

// Also runs when the pointer leaves without a press; the opacity then goes from 0 to 0 and nothing
// is painted.
void RippleEffectView::returnToRest()
{
    // Both continue from what is on screen (a release mid-flash fades from the opacity reached).
    auto* fade = animation(this, backgroundOpacity_, 0, kRippleMs, timingFunction_,
                           [this](double value) { backgroundOpacity_ = value; });
    completionBlock(fade, [view = QPointer<RippleEffectView>(this)](QVariantAnimation*, bool finished) {
        // finished first: a view being destroyed ends its animations unfinished and must not be read.
        if (!finished || !view)
            return;
        // Exact rest values are set here. The ripple runs as long as the fade, but its last step
        // may not have come yet when its animation is removed.
        view->backgroundOpacity_ = 0;
        view->rippleScale_ = 1;
        view->layer()->removeAllAnimations();
        view->update();
    });
    layer()->addAnimation(kBackgroundKey, fade);
    rippleVisible_ = true;
    layer()->addAnimation(kRippleKey, animation(this, rippleScale_, 1, kRippleMs, timingFunction_,
                                                [this](double value) { rippleScale_ = value; }));
}

void RippleEffectView::paintEvent(QPaintEvent*)
{
    // Opacity governs the ripple as well as the flash, so at 0 neither is drawn, whatever
    // rippleVisible_ says.
    if (backgroundOpacity_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const double radius = cornerRadius();
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(clip);
    painter.setOpacity(backgroundOpacity_);
    painter.fillRect(rect(), rippleBackgroundColor_);
    if (rippleVisible_) {
        const double d = rippleDiameter() * rippleScale_;
        painter.setPen(Qt::NoPen);
        painter.setBrush(rippleColor_);
        // drawEllipse takes radii, hence half the diameter. The part of the circle beyond the view
        // is cut off by the rounded clip.
        painter.drawEllipse(ripplePosition_, d / 2, d / 2);
    }
}

} // namespace HalvorenUI
