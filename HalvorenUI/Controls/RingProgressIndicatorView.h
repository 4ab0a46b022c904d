#pragma once

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>

#include <memory>
#include <optional>
#include <vector>

#include "HalvorenUI/Controls/ProgressIndicator.h"

namespace HalvorenUI {

// The indeterminate activity indicator: two groups of concentric 72-degree segments (foreground,
// background band, foreground) turning about the centre at periods of 1.25 and 1.5 s; they scale and
// fade in on start and play that backwards on stop. Colours are read when the groups are built.
// Main thread only.
class RingProgressIndicatorView : public ProgressIndicatorView {
public:
    static constexpr QSize preferredSize{120, 120};

    RingProgressIndicatorView();
    ~RingProgressIndicatorView() override;

    std::optional<QColor> foregroundColor;
    std::optional<QColor> backgroundColor;

    void startAnimating() override;
    // Plays the fade-in backwards, then hides; nothing without a running group.
    void stopAnimating() override;
    // Hides at once.
    void stop();
    bool isAnimating() const { return !isHidden(); }
    int groupCount() const { return int(groups_.size()); }
    QSize sizeHint() const override { return preferredSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Group {
        QColor foreground, background;
        QPointer<QVariantAnimation> rotation;
        QPointer<QVariantAnimation> present;
        double angle = 0, scale = 0.6, opacity = 0;
    };
    void removeAll();

    std::vector<std::unique_ptr<Group>> groups_;
};

} // namespace HalvorenUI
