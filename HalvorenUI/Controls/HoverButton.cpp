/*
 * Builds a button from an optional title and an optional image, laid out in the constructor.
 * setupLayout() picks an arrangement from what is present, lays the ripple view over it and adopts
 * the labels left unused. The ripple view holds the action and the enabled flag, so the code here
 * only keeps the title colour in step with that flag.
 */
#include "HalvorenUI/Controls/HoverButton.h"

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

void setTextColor(QLabel* label, const QColor& color)
{
    // The palette is copied and changed in one role, so the label's other colours stay as they
    // were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* buttonTitleLabel()
{
    QLabel* title = label(QString());
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Fonts::actionFont());
    setTextColor(title, Colors::actionButtonText());
    return title;
}

// Members are initialised in the order the header declares them: imageView_ is built from image
// before image_ moves it away, so those two declarations must keep their order.
HoverButton::HoverButton(std::optional<QString> title, QIcon image, std::optional<QSize> imageSize,
                         ImagePosition imagePosition, ContentPosition contentPosition,
                         std::optional<EdgeInsets> edgeInsets, std::optional<int> trackingOptions,
                         std::function<void()> action)
    : rippleEffectView_(new RippleEffectView), titleLabel_(buttonTitleLabel()),
      imageView_(HalvorenUI::imageView(image, imageSize.value_or(QSize()))), image_(std::move(image)),
      imageSize_(imageSize), imagePosition_(imagePosition), contentPosition_(contentPosition), edgeInsets_(edgeInsets)
{
    if (trackingOptions)
        setTrackingView(new TrackingAreaView(*trackingOptions));
    // Has to come before setupLayout(), which reads the label's text to decide whether there is a
    // title.
    if (title)
        titleLabel_->setText(*title);
    setOnAction(std::move(action));
    Layer::of(this);
    setupLayout();
}

void HoverButton::setActionEnabled(bool enabled)
{
    rippleEffectView_->setActionEnabled(enabled);
    // Enabling sets the standard colour again, so a title colour chosen by a caller does not
    // survive this call.
    setTextColor(titleLabel_, enabled ? Colors::actionButtonText() : Colors::disabledTitleText());
}

void HoverButton::setupLayout()
{
    addTrackingArea();
    titleLabel_->setSizePolicy(QSizePolicy::Preferred, titleLabel_->sizePolicy().verticalPolicy());
    const bool hasImage = !image_.isNull();
    // An empty string counts as no title, just like nullopt.
    const bool hasTitle = !titleLabel_->text().isEmpty();
    if (hasImage && !hasTitle) {
        // Without an image size the image fills the button; with one it keeps that size in the
        // centre.
        add<QWidget, QLabel>(this, imageView_, [this](QWidget* parent, QLabel* image) {
            if (!imageSize_)
                return edgesEqualTo(image, parent);
            return buildConstraints({sizeEqualTo(image, *imageSize_), centerEqualTo(image, parent)});
        });
    } else if (hasTitle && !hasImage) {
        add<QWidget, QLabel>(this, titleLabel_, [](QWidget* parent, QLabel* title) {
            return Constraints{makeConstraint(title, Attribute::leading, Relation::equal, parent, Attribute::leading),
                               makeConstraint(title, Attribute::trailing, Relation::equal, parent, Attribute::trailing),
                               makeConstraint(title, Attribute::centerY, Relation::equal, parent, Attribute::centerY)};
        });
    } else if (hasImage && hasTitle) {
        auto* stack = imagePosition_ == ImagePosition::left ? new HStack({imageView_, titleLabel_})
                                                            : new HStack({titleLabel_, imageView_});
        // The insets, the image position and the content position matter only in this branch,
        // where image and title are both shown.
        const EdgeInsets insets = edgeInsets_.value_or(EdgeInsets{4, 4, 4, 4});
        stack->setDistribution(Distribution::fill)->setAlignment(Attribute::centerY)->setSpacing(12)->setEdgeInsets(insets);
        if (imageSize_)
            imageView_->setFixedSize(*imageSize_);
        stack_ = stack;
        add<QWidget, QWidget>(this, stack, [this](QWidget* parent, QWidget* stack) {
            return contentPosition_ == ContentPosition::center ? centerEqualTo(stack, parent) : edgesEqualTo(stack, parent);
        });
    }
    add<QWidget, RippleEffectView>(this, rippleEffectView_, [](QWidget* parent, RippleEffectView* ripple) {
        return edgesEqualTo(ripple, parent);
    });
    // Keeps the ripple above the content, so that the mouse reaches it and not the labels.
    rippleEffectView_->raise();
    // The views the content does not use still belong to the button.
    for (QWidget* unused : {static_cast<QWidget*>(imageView_), static_cast<QWidget*>(titleLabel_)})
        if (!unused->parent()) {
            unused->setParent(this);
            // Showing the button also shows children that were not hidden explicitly, so an unused
            // label would appear without this.
            unused->hide();
        }
}

} // namespace HalvorenUI
