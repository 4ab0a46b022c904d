#pragma once

#include <QPointer>
#include <QVariantAnimation>

#include <functional>

#include "HalvorenUI/Controls/ProgressIndicator.h"

namespace HalvorenUI {

// The logo mark as two white strokes that draw themselves (the bracket, the bar half a second
// later), then pulse while work goes on; after stopAnimating() the current pulse ends, the mark
// scales up and fades, and 0.9 s later it is cleared and onCompletion called. Timers and
// completions do nothing once the view is gone. Fixed size 95.42 × 106. Main thread only.
class HalvorenLogoAnimationView : public ProgressIndicatorView {
public:
    static inline const QString kFadeOutKey = QStringLiteral("pulsinglogo.fadeout");

    HalvorenLogoAnimationView();
    ~HalvorenLogoAnimationView() override;

    std::function<void()> onCompletion;
    void startAnimating() override;
    void stopAnimating() override;
    bool isAnimating() const { return isAnimating_; }

    // What is drawn: how much of each stroke (0 to 1), the mark's scale and opacity.
    double bracketEnd() const { return bracketEnd_; }
    double barEnd() const { return barEnd_; }
    double markScale() const { return scale_; }
    double markOpacity() const { return opacity_; }
    QWidget* animationView() const { return animationView_; }

private:
    class Mark;
    void fill();
    void pulse();
    void fadeOut();
    QVariantAnimation* strokeFill(double* target);

    QWidget* animationView_;
    bool isAnimating_ = false;
    bool dying_ = false;
    double bracketEnd_ = 0, barEnd_ = 0, scale_ = 1, opacity_ = 1;
    QList<QPointer<QVariantAnimation>> strokeAnimations_;
};

// The small logo growing and fading in and out without end while animating; invisible otherwise.
class HalvorenLogoProgresssIndicator : public ProgressIndicatorView {
public:
    static constexpr QSize preferredSize{54, 60};
    static inline const QString kProgressKey = QStringLiteral("logo.progress");

    HalvorenLogoProgresssIndicator();
    void startAnimating() override;
    void stopAnimating() override;
    double logoScale() const { return scale_; }
    double logoOpacity() const { return opacity_; }
    QSize sizeHint() const override { return preferredSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale_ = 0.5, opacity_ = 0;
};

} // namespace HalvorenUI
