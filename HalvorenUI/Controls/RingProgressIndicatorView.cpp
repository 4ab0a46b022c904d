/*
 * Animates and paints a spinner built from turning wedges. Starting builds the groups, each with
 * its own drawing state and two animations: one writes the angle, the other the scale and opacity,
 * and both ask for a repaint. paintEvent only reads that state. Stopping leaves the rotation
 * running while the second animation goes backwards, and the groups are torn down when that ends.
 */
#include "HalvorenUI/Controls/RingProgressIndicatorView.h"

#include <QPainter>
#include <QParallelAnimationGroup>

#include "HalvorenUI/Animation/AnimationCallbacks.h"
#include "HalvorenUI/Assets/Colors.h"

namespace HalvorenUI {

namespace {

constexpr int kPresentMs = 750;

} // namespace

RingProgressIndicatorView::RingProgressIndicatorView()
    : foregroundColor(Colors::titleText()), backgroundColor(Colors::mainBackgound())
{
    setAttribute(Qt::WA_TranslucentBackground);
    // An explicit hide keeps the widget hidden when its parent is shown later, and makes
    // isAnimating() start out false.
    hide();
}

RingProgressIndicatorView::~RingProgressIndicatorView()
{
    // Left to the destructors, the groups would be freed before QWidget deletes its child
    // animations, whose callbacks hold raw group pointers.
    removeAll();
}

void RingProgressIndicatorView::removeAll()
{
    // The animations go before their groups, so no value change can reach a freed Group.
    for (auto& group : groups_) {
        delete group->rotation;
        delete group->present;
    }
    groups_.clear();
    update();
}

void RingProgressIndicatorView::startAnimating()
{
    // A restart drops the running groups first, so colours changed since the last start take
    // effect. This also happens when the size check below then gives up.
    removeAll();
    // A widget not yet given its size (by a layout or resize()) stands at Qt's default 640x480 or
    // 100x30, which is no size of its own: nothing to turn in yet.
    if (rect().isEmpty() || !testAttribute(Qt::WA_Resized))
        return;
    show();
    for (const int duration : {1250, 1500}) {
        auto group = std::make_unique<Group>();
        group->foreground = foregroundColor.value_or(Qt::transparent);
        // An unset colour becomes transparent; an unset background therefore lets the outer
        // foreground sector show through the middle band.
        group->background = backgroundColor.value_or(Qt::transparent);
        // The raw pointer stays valid when groups_ grows, because the vector moves the unique_ptr
        // and not the Group it points to.
        Group* g = group.get();
        auto* rotation = new QVariantAnimation(this);
        rotation->setStartValue(0.0);
        rotation->setEndValue(360.0);
        rotation->setDuration(duration);
        rotation->setLoopCount(-1);
        rotation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(rotation, &QVariantAnimation::valueChanged, this, [this, g](const QVariant& value) {
            g->angle = value.toDouble();
            update();
        });
        auto* present = new QVariantAnimation(this);
        present->setStartValue(0.0);
        present->setEndValue(1.0);
        present->setDuration(kPresentMs);
        present->setEasingCurve(QEasingCurve::OutQuad);
        connect(present, &QVariantAnimation::valueChanged, this, [this, g](const QVariant& value) {
            // With the OutQuad curve, 375 of 750 ms gives t = 0.75, hence scale 0.6 + 0.4 * 0.75 =
            // 0.9 and opacity 0.75.
            const double t = value.toDouble();
            g->scale = 0.6 + 0.4 * t;
            g->opacity = t;
            update();
        });
        group->rotation = rotation;
        group->present = present;
        groups_.push_back(std::move(group));
        rotation->start();
        present->start();
    }
}

void RingProgressIndicatorView::stopAnimating()
{
    if (groups_.empty())
        return;
    bool first = true;
    for (auto& group : groups_) {
        QVariantAnimation* present = group->present;
        if (!present)
            continue;
        present->stop();
        reversed(present, true);
        // Only one of the reversed presentations ends the indicator.
        if (first)
            completionBlock(present, [view = QPointer<RingProgressIndicatorView>(this)](QVariantAnimation*, bool finished) {
                if (finished && view)
                    QMetaObject::invokeMethod(view, [view] {
                        // Queued because removeAll() deletes the very animation whose completion
                        // is being reported. The pointer is tested again, since the view may be
                        // gone by the time the call runs.
                        if (view) {
                            view->removeAll();
                            view->hide();
                        }
                    }, Qt::QueuedConnection);
            });
        first = false;
        // The backward run begins at the end value, so a fade-in cut short still gets a fade-out
        // of the full 750 ms.
        present->setCurrentTime(present->duration());
        present->start();
    }
}

void RingProgressIndicatorView::stop()
{
    removeAll();
    hide();
}

void RingProgressIndicatorView::paintEvent(QPaintEvent*)
{
    if (groups_.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(width() * 0.5, height() * 0.5);
    const double r = std::max(width() * 0.5, height() * 0.5);
    for (const auto& group : groups_) {
        painter.save();
        painter.translate(centre);
        painter.scale(group->scale, group->scale);
        painter.setOpacity(group->opacity);
        // Three sectors of one 72-degree wedge, the later drawn over the earlier.
        const std::pair<double, QColor> bands[] = {
            {r, group->foreground}, {0.75 * r, group->background}, {0.5 * r, group->foreground}};
        // In a 120x120 widget the radii are 60, 45 and 30, which leaves foreground up to 30,
        // background from 30 to 45 and foreground from there to 60.
        for (const auto& [radius, colour] : bands) {
            painter.setBrush(colour);
            // drawPie counts sixteenths of a degree, counter-clockwise from three o'clock, so the
            // negative values turn the wedge clockwise. At angle 90 it starts at -1440 and spans
            // -1152, from 90 to 162 degrees clockwise.
            painter.drawPie(QRectF(-radius, -radius, 2 * radius, 2 * radius), int(-group->angle * 16), -72 * 16);
        }
        painter.restore();
    }
}

} // namespace HalvorenUI
