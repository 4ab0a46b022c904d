#pragma once

#include <QIcon>
#include <QLabel>
#include <QWidget>

#include <functional>

#include "HalvorenUI/Controls/RippleEffectView.h"
#include "HalvorenUI/Hover/Trackable.h"

namespace HalvorenUI {

// One tab: the title, with an 18 × 18 icon above it when given, under the ripple overlay that takes its
// clicks (a press released inside calls onAction). Laid out once at creation. The hover look is the
// tracking state its owner gives it. Main thread only.
class TabControlItemView : public QWidget, public Trackable {
public:
    TabControlItemView(const QString& title, const QIcon& image, std::function<void()> onAction = {});

    // Forwarded to the ripple overlay.
    const std::function<void()>& onAction() const { return rippleEffectView_->onAction; }
    void setOnAction(std::function<void()> action) { rippleEffectView_->onAction = std::move(action); }
    RippleEffectView* rippleEffectView() const { return rippleEffectView_; }
    QLabel* itemImageView() const { return itemImageView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    // Assistive tools read the identifier the strip or the application gave the view.
    QString accessibilityLabel() const { return objectName(); }

    QWidget* trackedView() override { return this; }

private:
    void setupLayout();

    RippleEffectView* rippleEffectView_;
    QLabel* itemImageView_;
    QLabel* titleLabel_;
};

} // namespace HalvorenUI
