#pragma once

#include <QObject>
#include <QString>
#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace HalvorenUI {

// The layer properties the library animates, by key path.
enum class PropertyKey {
    strokeStart,
    strokeEnd,
    rotationZ,
    translationY,
    scale,
    opacity,
    transform,
    shadowRadius,
    backgroundColor,
    borderColor
};

QString path(PropertyKey key);
// The key whose path is exactly the text, or nothing.
std::optional<PropertyKey> propertyKeyFromRawValue(const QString& text);

// Turns an animation's start and stop into closures: the start closure gets finished = true, the
// completion closure whether the animation ran to its end (false when stopped or removed early).
// One per animation, its child; installing a closure replaces only that closure. Main thread only.
class AnimationCallbackDelegate : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(QVariantAnimation*, bool finished)>;
    explicit AnimationCallbackDelegate(QVariantAnimation* animation);
    Callback onStartCallback;
    Callback onCompleteCallback;

    static AnimationCallbackDelegate* of(QVariantAnimation* animation);
};

void startBlock(QVariantAnimation* animation, AnimationCallbackDelegate::Callback callback);
void completionBlock(QVariantAnimation* animation, AnimationCallbackDelegate::Callback callback);
// Plays the animation backwards (from its end value towards its start) or forwards.
void reversed(QVariantAnimation* animation, bool reverse);

} // namespace HalvorenUI
