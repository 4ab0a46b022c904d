/*
 * Animates the logo in two ways, both by writing animation values to plain fields that a paint
 * event then reads. In the first view startAnimating() leads to fill(), and the end of the bracket
 * stroke starts pulse(). A pulse that ends looks at isAnimating_ and either starts the next one or
 * goes on to fadeOut(), which resets the fields and calls onCompletion. The second view runs one
 * endless animation over a pixmap and stops at once when told to.
 */
#include "HalvorenUI/Controls/LogoAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "HalvorenUI/Animation/AnimationCallbacks.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

namespace {

constexpr QSizeF kLogoSize{95.42, 106};
constexpr int kFillMs = 1000;
constexpr int kPulseMs = 1400; // 0.7 s out and 0.7 s back
constexpr int kFadeOutMs = 1000;
// Shorter than kFadeOutMs, so the mark is cleared while the fade still runs. At 900 of 1000 ms the
// OutQuad curve stands at 0.99, which leaves an opacity of about 0.01.
constexpr int kClearAfterFadeMs = 900;

// The animation comes back stopped and without a parent. receiver is the context of the
// connection, so apply is no longer called once receiver is destroyed.
QVariantAnimation* animation(QObject* receiver, std::function<void(double)> apply)
{
    auto* result = new QVariantAnimation;
    QObject::connect(result, &QVariantAnimation::valueChanged, receiver,
                     [apply = std::move(apply)](const QVariant& value) { apply(value.toDouble()); });
    return result;
}

} // namespace

// Draws the two strokes in a rectangle of half the view's size, centred; y grows upwards in the
// drawing, as the mark was designed.
class HalvorenLogoAnimationView::Mark : public QWidget {
public:
    explicit Mark(const HalvorenLogoAnimationView* logo) : logo_(logo) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double w = width(), h = height();
        painter.translate(w / 2, h / 2);
        // Scaling between the two translations keeps the centre fixed; the negative factor turns y
        // upwards, so r.top() below is the lower edge on screen.
        painter.scale(logo_->scale_, -logo_->scale_);
        painter.translate(-w / 2, -h / 2);
        painter.setOpacity(logo_->opacity_);
        // For a view of 95.42 × 106 this is 47.71 × 53 at (23.855, 26.5), and the pen is about
        // 11.26 wide.
        const QRectF r((w - 0.5 * w) * 0.5, (h - 0.5 * h) * 0.5, 0.5 * w, 0.5 * h);
        QPen pen(Qt::white, 0.236 * r.width());
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        QPainterPath bracket;
        bracket.moveTo(r.right(), r.top());
        bracket.lineTo(r.left(), r.top());
        bracket.lineTo(r.left(), r.bottom());
        bracket.lineTo(r.right(), r.bottom());
        QPainterPath bar;
        bar.moveTo(r.right() - 0.586 * r.width(), r.top() + 0.5 * r.height());
        bar.lineTo(r.right(), r.top() + 0.5 * r.height());
        for (const auto& [path, end] : {std::pair{bracket, logo_->bracketEnd_}, std::pair{bar, logo_->barEnd_}}) {
            if (end <= 0)
                continue;
            // The first part of the path, as far as the stroke has drawn.
            QPainterPath drawn;
            // The samples are spread over the drawn part only: with end at 0.5, the last of the 64
            // lines stops at half the path's length.
            const int steps = 64;
            drawn.moveTo(path.pointAtPercent(0));
            for (int i = 1; i <= steps; ++i)
                drawn.lineTo(path.pointAtPercent(std::min(1.0, end * i / steps)));
            painter.drawPath(drawn);
        }
    }

private:
    // The mark keeps no drawing state of its own, so code that changes the logo's fields must also
    // call update() on the mark.
    const HalvorenLogoAnimationView* logo_;
};

HalvorenLogoAnimationView::HalvorenLogoAnimationView() : animationView_(new Mark(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    add<QWidget, QWidget>(this, animationView_, [](QWidget* parent, QWidget* mark) {
        return buildConstraints({sizeEqualTo(mark, kLogoSize), edgesEqualTo(mark, parent)});
    });
}

HalvorenLogoAnimationView::~HalvorenLogoAnimationView()
{
    // Completions run as the animations go: they must find the view leaving, not a pulse to start.
    dying_ = true;
    // Strokes delete themselves when they stop, so some of these pointers may be null, which
    // delete accepts. The others must go now: as children they would otherwise last until the
    // QObject destructor, after the fields they write to.
    for (const auto& stroke : strokeAnimations_)
        delete stroke.data();
    Layer::of(animationView_)->removeAllAnimations();
}

// Prepares a one-second run from 0 to 1 without starting it. target must be a field of this view,
// since it is written for as long as the animation runs.
QVariantAnimation* HalvorenLogoAnimationView::strokeFill(double* target)
{
    auto* fill = animation(this, [this, target](double value) {
        *target = value;
        animationView_->update();
    });
    fill->setParent(this);
    fill->setStartValue(0.0);
    fill->setEndValue(1.0);
    fill->setDuration(kFillMs);
    strokeAnimations_.push_back(fill);
    return fill;
}

void HalvorenLogoAnimationView::startAnimating()
{
    if (isAnimating_)
        return;
    isAnimating_ = true;
    QTimer::singleShot(100, this, [this] { fill(); });
}

void HalvorenLogoAnimationView::fill()
{
    QVariantAnimation* bracket = strokeFill(&bracketEnd_);
    // isAnimating_ is not looked at here, so a stop during the fill still lets one whole pulse run
    // before the fade.
    completionBlock(bracket, [view = QPointer<HalvorenLogoAnimationView>(this)](QVariantAnimation*, bool) {
        if (view && !view->dying_)
            view->pulse();
    });
    bracket->start(QAbstractAnimation::DeleteWhenStopped);
    // The bracket runs from 0 to 1000 ms and the bar from 500 to 1500 ms, so the second half of
    // the bar is drawn during the first pulse.
    QTimer::singleShot(500, this, [this] { strokeFill(&barEnd_)->start(QAbstractAnimation::DeleteWhenStopped); });
}

void HalvorenLogoAnimationView::pulse()
{
    QVariantAnimation* pulse = animation(this, [this](double value) {
        scale_ = value;
        animationView_->update();
    });
    pulse->setStartValue(1.0);
    pulse->setKeyValueAt(0.5, 1.1);
    pulse->setEndValue(1.0);
    pulse->setDuration(kPulseMs);
    completionBlock(pulse, [view = QPointer<HalvorenLogoAnimationView>(this)](QVariantAnimation*, bool) {
        if (!view || view->dying_)
            return;
        // Queued, so that the next pulse, which uses the same key, is not added from inside the
        // completion of the one before it. The view may change or go in the meantime, hence the
        // second check.
        QMetaObject::invokeMethod(view, [view] {
            if (!view || view->dying_)
                return;
            if (view->isAnimating_) {
                view->pulse();
                return;
            }
            view->fadeOut();
        }, Qt::QueuedConnection);
    });
    Layer::of(animationView_)->addAnimation(QStringLiteral("pulsinglogo.pulse"), pulse);
}

void HalvorenLogoAnimationView::fadeOut()
{
    QVariantAnimation* fade = animation(this, [this](double t) {
        scale_ = 1.0 + 0.5 * t;
        opacity_ = 1.0 - t;
        animationView_->update();
    });
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(kFadeOutMs);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    Layer::of(animationView_)->addAnimation(kFadeOutKey, fade);
    QTimer::singleShot(kClearAfterFadeMs, this, [this] {
        for (const auto& stroke : strokeAnimations_)
            delete stroke.data();
        strokeAnimations_.clear();
        // The animations are removed before the fields are reset; a fade still running would write
        // scale_ and opacity_ again.
        Layer::of(animationView_)->removeAllAnimations();
        // Without their animations the strokes are undrawn and the mark at rest.
        bracketEnd_ = barEnd_ = 0;
        scale_ = opacity_ = 1;
        animationView_->update();
        // Called last, so the callback finds the mark already cleared and at rest.
        if (onCompletion)
            onCompletion();
    });
}

// Only lowers the flag; the fade starts when the current pulse ends and reads it.
void HalvorenLogoAnimationView::stopAnimating()
{
    isAnimating_ = false;
}

HalvorenLogoProgresssIndicator::HalvorenLogoProgresssIndicator()
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void HalvorenLogoProgresssIndicator::startAnimating()
{
    Layer* layer = Layer::of(this);
    // A second call starts the cycle afresh instead of adding to the one that is running.
    layer->removeAllAnimations();
    QVariantAnimation* grow = animation(this, [this](double t) {
        scale_ = 0.5 + 0.5 * t;
        opacity_ = t;
        update();
    });
    // Out and back, endlessly.
    grow->setStartValue(0.0);
    grow->setKeyValueAt(0.5, 1.0);
    grow->setEndValue(0.0);
    grow->setDuration(2000);
    grow->setLoopCount(-1);
    // The curve covers the whole loop, not each half. It reaches 0.5 after about 0.29 of the time,
    // so the logo grows for some 590 ms and shrinks for about 1410 ms.
    grow->setEasingCurve(QEasingCurve::OutQuad);
    layer->addAnimation(kProgressKey, grow);
}

void HalvorenLogoProgresssIndicator::stopAnimating()
{
    Layer::of(this)->removeAllAnimations();
    // Zero opacity makes paintEvent() return before it draws.
    opacity_ = 0;
    update();
}

void HalvorenLogoProgresssIndicator::paintEvent(QPaintEvent*)
{
    if (opacity_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity_);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale_, scale_);
    // The largest 54:60 size that fits: a view of 108 × 100 gives 90 × 100. The origin is at the
    // centre, so the pixmap is drawn from minus half that size.
    const QSize size = preferredSize.scaled(this->size(), Qt::KeepAspectRatio);
    const QPixmap logo = Images::halvorenLogoSmall().pixmap(size);
    painter.drawPixmap(QPointF(-size.width() / 2.0, -size.height() / 2.0), logo);
}

} // namespace HalvorenUI
