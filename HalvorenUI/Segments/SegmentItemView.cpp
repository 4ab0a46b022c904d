#include "HalvorenUI/Segments/SegmentItemView.h"

#include <QMouseEvent>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

SegmentItemView::SegmentItemView(const QString& title, bool isSelected, std::function<void()> action)
    : titleLabel_(label(title)), onAction_(std::move(action))
{
    titleLabel_->setFont(Fonts::titleFont());
    setTextColor(titleLabel_, Colors::titleText());
    titleLabel_->setAlignment(Qt::AlignCenter);
    Layer* layer = Layer::of(this);
    layer->setBackgroundColor(Colors::sectionBackground());
    layer->setBorderWidth(1);
    layer->setBorderColor(Colors::titleText());
    add<QWidget, QLabel>(this, titleLabel_, [](QWidget* parent, QLabel* title) { return edgesEqualTo(title, parent); });
    setSelected(isSelected);
}

void SegmentItemView::setSelected(bool selected)
{
    isSelected_ = selected;
    setTextColor(titleLabel_, selected ? Colors::titleText() : Colors::actionButtonText());
    Layer::of(this)->setBackgroundColor(selected ? Colors::confirmActionButton() : Colors::actionButton());
}

void SegmentItemView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void SegmentItemView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        tap();
}

void SegmentItemView::tap()
{
    setSelected(!isSelected_);
    // Last: the owner may rebuild its row, this view included (it goes later).
    if (onAction_) {
        auto action = onAction_;
        action();
    }
}

} // namespace HalvorenUI
