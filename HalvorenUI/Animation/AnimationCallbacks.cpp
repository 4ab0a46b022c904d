/*
 * Passes an animation's start and stop on to optional closures through a child QObject, and maps
 * property keys to key paths and back. startBlock and completionBlock both go through
 * AnimationCallbackDelegate::of, which finds or creates that child, and then store their closure
 * in it. The connection made in the constructor does the rest. The total duration is recorded as
 * the animation leaves Stopped, so the closures belong on it before start().
 */
#include "HalvorenUI/Animation/AnimationCallbacks.h"

#include <array>

namespace HalvorenUI {

namespace {

// Indexed by PropertyKey's ordinal, so the order must match the enum: rotationZ is 2 and gives
// "transform.rotation.z".
constexpr std::array<const char*, 10> kPaths{"strokeStart", "strokeEnd", "transform.rotation.z",
                                             "transform.translation.y", "transform.scale", "opacity",
                                             "transform", "shadowRadius", "backgroundColor", "borderColor"};

// Takes the total duration read at the start: an animation deleted while running reports its stop
// from its destructor, where the duration can no longer be asked.
bool reachedEnd(const QVariantAnimation* animation, int totalDuration)
{
    // An endless animation has total duration -1 and so never counts as finished going forward.
    // Two loops of 250 ms stopped at 300 give false, at 500 true. Backward, the end is time 0.
    return animation->direction() == QAbstractAnimation::Forward ? totalDuration >= 0 && animation->currentTime() >= totalDuration
                                                                 : animation->currentTime() <= 0;
}

} // namespace

QString path(PropertyKey key)
{
    return QString::fromLatin1(kPaths[std::size_t(key)]);
}

std::optional<PropertyKey> propertyKeyFromRawValue(const QString& text)
{
    for (std::size_t i = 0; i < kPaths.size(); ++i)
        if (text == QLatin1String(kPaths[i]))
            return PropertyKey(i);
    return std::nullopt;
}

AnimationCallbackDelegate::AnimationCallbackDelegate(QVariantAnimation* animation) : QObject(animation)
{
    connect(animation, &QAbstractAnimation::stateChanged, this,
            [this, animation, totalDuration = -1](QAbstractAnimation::State now, QAbstractAnimation::State before) mutable {
                // Resuming from Paused is no start: it neither calls the closure nor reads the
                // duration again.
                if (now == QAbstractAnimation::Running && before == QAbstractAnimation::Stopped) {
                    totalDuration = animation->totalDuration();
                    if (onStartCallback)
                        onStartCallback(animation, true);
                } else if (now == QAbstractAnimation::Stopped) {
                    if (onCompleteCallback)
                        onCompleteCallback(animation, reachedEnd(animation, totalDuration));
                }
            });
}

AnimationCallbackDelegate* AnimationCallbackDelegate::of(QVariantAnimation* animation)
{
    if (auto* existing = animation->findChild<AnimationCallbackDelegate*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new AnimationCallbackDelegate(animation);
}

void startBlock(QVariantAnimation* animation, AnimationCallbackDelegate::Callback callback)
{
    AnimationCallbackDelegate::of(animation)->onStartCallback = std::move(callback);
}

void completionBlock(QVariantAnimation* animation, AnimationCallbackDelegate::Callback callback)
{
    AnimationCallbackDelegate::of(animation)->onCompleteCallback = std::move(callback);
}

void reversed(QVariantAnimation* animation, bool reverse)
{
    // reachedEnd reads the direction at the stop, so a flip in mid-run also changes which end
    // counts as finished.
    animation->setDirection(reverse ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
}

} // namespace HalvorenUI
