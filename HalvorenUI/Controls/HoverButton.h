#pragma once

#include <QIcon>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

#include "HalvorenUI/Controls/RippleEffectView.h"
#include "HalvorenUI/Hover/Trackable.h"
#include "HalvorenUI/Layout/ViewHelpers.h"

namespace HalvorenUI {

// A borderless button of an image, a title or both, laid out once at creation; clicks come through
// its ripple overlay, hover looks from the tracking state a caller attaches. Main thread only.
class HoverButton : public QWidget, public Trackable {
public:
    enum class ImagePosition { left, right };
    enum class ContentPosition { fill, center };

    HoverButton(std::optional<QString> title, QIcon image, std::optional<QSize> imageSize, ImagePosition imagePosition,
                ContentPosition contentPosition, std::optional<EdgeInsets> edgeInsets,
                std::optional<int> trackingOptions, std::function<void()> action);

    // Forwarded to the ripple overlay.
    const std::function<void()>& onAction() const { return rippleEffectView_->onAction; }
    void setOnAction(std::function<void()> action) { rippleEffectView_->onAction = std::move(action); }
    // Kept by the ripple overlay (which then ignores clicks); the title turns "disabledTitleText".
    // The widget's own enabled flag is left alone.
    bool isActionEnabled() const { return rippleEffectView_->isActionEnabled(); }
    void setActionEnabled(bool enabled);

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* imageView() const { return imageView_; }
    RippleEffectView* rippleEffectView() const { return rippleEffectView_; }
    // The image-and-title group when the button shows both.
    QWidget* contentStack() const { return stack_; }

    QWidget* trackedView() override { return this; }

private:
    void setupLayout();

    RippleEffectView* rippleEffectView_;
    QLabel* titleLabel_;
    QLabel* imageView_;
    QIcon image_;
    std::optional<QSize> imageSize_;
    ImagePosition imagePosition_;
    ContentPosition contentPosition_;
    std::optional<EdgeInsets> edgeInsets_;
    QWidget* stack_ = nullptr;
};

// The title label of the library's buttons: centred, "actionButtonText", the action font.
QLabel* buttonTitleLabel();
void setTextColor(QLabel* label, const QColor& color);

} // namespace HalvorenUI
