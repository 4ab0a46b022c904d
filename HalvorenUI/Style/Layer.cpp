/*
 * Backs a widget by watching its events: on a paint event the layer draws first, then lets the
 * widget paint over it. Colour, border and corner setters store a value and request a repaint,
 * while opacity and shadow share the widget's single graphics effect. Animations are held through
 * guarded pointers, because they delete themselves once stopped.
 */
#include "HalvorenUI/Style/Layer.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

namespace HalvorenUI {

Layer* Layer::of(QWidget* view)
{
    if (Layer* layer = existing(view))
        return layer;
    return new Layer(view);
}

Layer* Layer::existing(const QWidget* view)
{
    // The search stays with direct children, otherwise a nested view's layer could be returned as
    // this view's own.
    return view ? view->findChild<Layer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Being the view's child ties the layer's lifetime to it and makes the cast in view() valid, so a
// layer must not be reparented.
Layer::Layer(QWidget* view) : QObject(view)
{
    view->installEventFilter(this);
    view->setAttribute(Qt::WA_StyledBackground, false);
}

QWidget* Layer::view() const
{
    return static_cast<QWidget*>(parent());
}

void Layer::setBackgroundColor(const QColor& color)
{
    background_ = color;
    view()->update();
}

void Layer::setBorderColor(const QColor& color)
{
    border_ = color;
    view()->update();
}

void Layer::setBorderWidth(double width)
{
    borderWidth_ = width;
    view()->update();
}

void Layer::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    view()->update();
}

void Layer::setOpacity(double opacity)
{
    opacity_ = opacity;
    updateEffect();
}

void Layer::setShadow(const QColor& color, double radius, QPointF offset)
{
    shadowColor_ = color;
    shadowRadius_ = radius;
    shadowOffset_ = offset;
    updateEffect();
}

// Opacity 0.5 with shadow radius 8 installs only the shadow; setting the radius back to 0 brings
// the stored 0.5 into effect. An effect of the wrong kind fails the cast and is replaced, and
// setGraphicsEffect deletes the old one.
void Layer::updateEffect()
{
    // One graphics effect a view: a shadow when there is one, otherwise the opacity.
    if (shadowRadius_ > 0) {
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(view()->graphicsEffect());
        if (!shadow) {
            shadow = new QGraphicsDropShadowEffect;
            view()->setGraphicsEffect(shadow);
        }
        shadow->setColor(shadowColor_);
        shadow->setBlurRadius(shadowRadius_);
        shadow->setOffset(shadowOffset_);
    } else if (opacity_ < 1) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view()->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect;
            view()->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity_);
    } else {
        view()->setGraphicsEffect(nullptr);
    }
}

void Layer::addAnimation(const QString& key, QVariantAnimation* animation)
{
    removeAnimation(key);
    animation->setParent(this);
    animations_[key] = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Layer::removeAnimation(const QString& key)
{
    auto found = animations_.find(key);
    if (found == animations_.end())
        return;
    // The entry is copied out and erased before stopping, so code reacting to the stop finds the
    // key already free. Do not read key after the erase: removeAllAnimations passes a reference to
    // the map's own key. The pointer is tested again because such code may also delete the
    // animation.
    QPointer<QVariantAnimation> animation = found->second;
    animations_.erase(found);
    if (animation) {
        animation->stop();
        if (animation)
            animation->deleteLater();
    }
}

void Layer::removeAllAnimations()
{
    while (!animations_.empty())
        removeAnimation(animations_.begin()->first);
}

QVariantAnimation* Layer::animation(const QString& key) const
{
    // An animation that ended by itself leaves its entry behind with a null pointer, so this
    // returns null for it too.
    auto found = animations_.find(key);
    return found == animations_.end() ? nullptr : found->second.data();
}

bool Layer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == parent())
        paint(view());
    // The base filter returns false, so the event still reaches the widget. The painter in paint()
    // has ended by then, leaving the widget free to open its own.
    return QObject::eventFilter(watched, event);
}

void Layer::paint(QWidget* view)
{
    if (background_.alpha() == 0 && (borderWidth_ <= 0 || border_.alpha() == 0))
        return;
    QPainter painter(view);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path. For a 100 × 40 view and a border of 2, the path is 98 × 38
    // at (1, 1) and the stroke reaches exactly to the edge; without the inset its outer half would
    // be clipped.
    const double inset = borderWidth_ / 2;
    const QRectF frame = QRectF(view->rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius_, cornerRadius_);
    painter.fillPath(path, background_);
    if (borderWidth_ > 0 && border_.alpha() > 0) {
        painter.setPen(QPen(border_, borderWidth_));
        painter.drawPath(path);
    }
}

} // namespace HalvorenUI
