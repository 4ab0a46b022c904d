#include "HalvorenUI/Modal/WindowHeaderView.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Assets/Images.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/AccessibilityIdentifier.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

WindowHeaderView::WindowHeaderView(const QString& title, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), titleLabel_(label(QString())),
      closeButton_(new HoverButton(std::nullopt, lit(Images::closeWindow(), Layout::CloseButton::imageSize),
                                   std::nullopt, HoverButton::ImagePosition::left, HoverButton::ContentPosition::fill,
                                   std::nullopt, std::nullopt, {})),
      headerSeparatorView_(new QWidget)
{
    titleLabel_->setFont(Fonts::titleFont());
    setTextColor(titleLabel_, Colors::titleText());
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel_->setWordWrap(true);
    titleLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titleLabel_->setText(title);

    Layer::of(closeButton_)->setCornerRadius(Layout::CloseButton::radius);
    closeButton_->setTrackingViewState(HoverViewState::defaultFor(closeButton_));
    closeButton_->setFixedSize(Layout::CloseButton::size);
    Identifiers::windowHeaderCloseButton().apply(closeButton_, QAccessible::Button);
    // The button holds the bar weakly: a click after the bar is gone does nothing.
    closeButton_->setOnAction([bar = QPointer<WindowHeaderView>(this)] {
        if (bar && bar->onClose_)
            bar->onClose_();
    });

    Layer::of(headerSeparatorView_)->setBackgroundColor(Colors::textStatus());
    Layer::of(this);

    auto* row = new HStack({titleLabel_, closeButton_});
    row->setDistribution(Distribution::fill)->setAlignment(Attribute::centerY);
    add<QWidget, QWidget>(this, row, [](QWidget* bar, QWidget* row) {
        return edgesEqualTo(row, bar, {0, double(Layout::inset), 0, double(Layout::inset)});
    });
    add<QWidget, QWidget>(this, headerSeparatorView_, [](QWidget* bar, QWidget* line) {
        return Constraints{makeConstraint(line, Attribute::height, Relation::equal, Layout::separatorHeight),
                           makeConstraint(line, Attribute::leading, Relation::equal, bar, Attribute::leading),
                           makeConstraint(line, Attribute::trailing, Relation::equal, bar, Attribute::trailing),
                           makeConstraint(line, Attribute::bottom, Relation::equal, bar, Attribute::bottom)};
    });
    setOnClose(std::move(onClose));
}

void WindowHeaderView::setOnClose(std::function<void()> onClose)
{
    onClose_ = std::move(onClose);
    closeButton_->setVisible(bool(onClose_));
}

void WindowHeaderView::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The window manager moves the frameless window while the button is held.
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemMove();
}

} // namespace HalvorenUI
