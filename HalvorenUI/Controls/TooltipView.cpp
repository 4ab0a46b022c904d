/*
 * Builds the tooltip once, in its constructor: an outer view holds a painted box and the box holds
 * the label, each tied to its parent by constraints, so a new title changes just the text.
 */
#include "HalvorenUI/Controls/TooltipView.h"

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

TooltipView::TooltipView(QWidget* parent) : QWidget(parent), contentView_(new QWidget), titleLabel_(label(QString()))
{
    Layer::of(this);
    Layer* box = Layer::of(contentView_);
    box->setBackgroundColor(Colors::tooltipBackground());
    box->setCornerRadius(4);
    QColor shadow = Colors::mainBackgound();
    shadow.setAlphaF(0.7f);
    box->setShadow(shadow, 2);

    titleLabel_->setFont(Fonts::subtitleFont());
    setTextColor(titleLabel_, Colors::titleText());
    titleLabel_->setAlignment(Qt::AlignCenter);

    // The box stays 8 inside on each side: a tooltip 100 wide gives it 84.
    add<QWidget, QWidget>(this, contentView_, [](QWidget* tooltip, QWidget* box) {
        return edgesEqualTo(box, tooltip, {double(inset), double(inset), double(inset), double(inset)});
    });
    // The label spans the box from side to side and in height, so AlignCenter, not the
    // constraints, is what centres the text.
    add<QWidget, QLabel>(contentView_, titleLabel_, [](QWidget* box, QLabel* title) {
        return Constraints{makeConstraint(title, Attribute::height, Relation::equal, box, Attribute::height),
                           makeConstraint(title, Attribute::leading, Relation::equal, box, Attribute::leading),
                           makeConstraint(title, Attribute::trailing, Relation::equal, box, Attribute::trailing),
                           verticalAnchor(title, box)};
    });
}

} // namespace HalvorenUI
