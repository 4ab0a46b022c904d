/*
 * Builds a tab in one pass: the constructor styles the title and hides the image view when the
 * icon is null, then setupLayout picks a layout from that hidden flag. Without an icon the title
 * is constrained directly to the tab; with one, both go into a vertical stack. The ripple overlay
 * covers either result.
 */
#include "HalvorenUI/Tabs/TabControlItemView.h"

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Layout/ViewHelpers.h"

namespace HalvorenUI {

TabControlItemView::TabControlItemView(const QString& title, const QIcon& image, std::function<void()> onAction)
    : rippleEffectView_(new RippleEffectView), itemImageView_(imageView(image, QSize(18, 18))), titleLabel_(label(title))
{
    // Writes through rippleEffectView_, so the overlay must already exist; the initialiser list
    // has made it.
    setOnAction(std::move(onAction));
    setTextColor(titleLabel_, Colors::titleText());
    titleLabel_->setFont(Fonts::titleFont());
    titleLabel_->setAlignment(Qt::AlignCenter);
    // Must come before setupLayout, which reads this flag instead of the icon. isHidden reports
    // the explicit hide even while the tab itself has not been shown.
    itemImageView_->setHidden(image.isNull());
    setupLayout();
}

void TabControlItemView::setupLayout()
{
    addTrackingArea();
    if (itemImageView_->isHidden()) {
        // The image view is not used: it goes with the tab.
        itemImageView_->setParent(this);
        add<QWidget, QLabel>(this, titleLabel_, [](QWidget* parent, QLabel* title) {
            return Constraints{makeConstraint(title, Attribute::leading, Relation::equal, parent, Attribute::leading),
                               makeConstraint(title, Attribute::trailing, Relation::equal, parent, Attribute::trailing),
                               verticalAnchor(title, parent)};
        });
        // An explicitly hidden child stays hidden when its parent is shown, so the empty image
        // view does not appear with the tab.
        itemImageView_->hide();
    } else {
        itemImageView_->setFixedSize(18, 18);
        auto* stack = new VStack({itemImageView_, titleLabel_});
        stack->setAlignment(Attribute::centerX)->setDistribution(Distribution::fill)->setEdgeInsets({12, 0, 12, 0})->setSpacing(12);
        add<QWidget, QWidget>(this, stack, [](QWidget* parent, QWidget* content) { return edgesEqualTo(content, parent); });
    }
    // Added last, because a later child stacks above its earlier siblings; added sooner, the
    // overlay would lie under the title or stack.
    add<QWidget, RippleEffectView>(this, rippleEffectView_,
                                   [](QWidget* parent, RippleEffectView* ripple) { return edgesEqualTo(ripple, parent); });
}

} // namespace HalvorenUI
