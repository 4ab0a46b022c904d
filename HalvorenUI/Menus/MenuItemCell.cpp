#include "HalvorenUI/Menus/MenuItemCell.h"

#include <QHBoxLayout>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

MenuItemCell::MenuItemCell(QObject* parent)
    : CollectionViewItem(parent), itemImageView_(imageView(QIcon(), QSize(18, 18))), titleLabel_(label(QString())),
      defaultTagLabel_(label(QStringLiteral("DEFAULT"))), defaultTagView_(new QWidget)
{
    titleLabel_->setFont(Fonts::titleFont());
    setTextColor(titleLabel_, Colors::titleText());
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    defaultTagLabel_->setFont(Fonts::smallFont());
    setTextColor(defaultTagLabel_, Colors::titleText());
    defaultTagLabel_->setAlignment(Qt::AlignCenter);
    Layer* tag = Layer::of(defaultTagView_);
    tag->setBackgroundColor(Colors::tooltipBackground());
    tag->setCornerRadius(12);
}

MenuItemCell::~MenuItemCell()
{
    // Before the view is made, the parts belong to no widget.
    if (!isViewLoaded()) {
        delete itemImageView_;
        delete titleLabel_;
        delete defaultTagView_;
        delete defaultTagLabel_;
    }
}

void MenuItemCell::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    if (Layer* layer = Layer::existing(view()))
        layer->setBackgroundColor(color);
}

void MenuItemCell::setImage(const QIcon& image)
{
    itemImageView_->setPixmap(image.isNull() ? QPixmap() : image.pixmap(QSize(18, 18)));
}

void MenuItemCell::setDefaultLabel(const QString& text)
{
    defaultTagLabel_->setText(text);
    defaultTagView_->setFixedSize(defaultTagLabel_->sizeHint().width() + 8, 24);
}

void MenuItemCell::viewDidLoad()
{
    QWidget* root = view();
    addTrackingArea();
    itemImageView_->setFixedSize(18, 18);
    auto* tagLayout = new QHBoxLayout(defaultTagView_);
    tagLayout->setContentsMargins(0, 0, 0, 0);
    tagLayout->addWidget(defaultTagLabel_, 0, Qt::AlignCenter);
    setDefaultLabel(defaultTagLabel_->text());
    stackView_ = new HStack({itemImageView_, titleLabel_, defaultTagView_});
    stackView_->setAlignment(Attribute::centerY)->setDistribution(Distribution::fill)->setSpacing(12);
    add<QWidget, QWidget>(root, stackView_, [](QWidget* parent, QWidget* stack) {
        return edgesEqualTo(stack, parent, EdgeInsets{8, 16, 8, 16});
    });
    if (Layer* layer = Layer::existing(root))
        layer->setBackgroundColor(backgroundColor_);
}

MenuItemCellTrackingViewState::MenuItemCellTrackingViewState(MenuItemCell* cell, bool isSelected,
                                                             TrackableColorState defaultColor,
                                                             TrackableColorState selectedColor)
    : isSelected(isSelected), defaultColor(std::move(defaultColor)), selectedColor(std::move(selectedColor)),
      cell_(cell)
{
    if (cell)
        cell->setBackgroundColor(isSelected ? this->selectedColor.normal : this->defaultColor.normal);
}

std::unique_ptr<MenuItemCellTrackingViewState> MenuItemCellTrackingViewState::defaultFor(MenuItemCell* cell,
                                                                                         bool isSelected)
{
    return std::make_unique<MenuItemCellTrackingViewState>(
        cell, isSelected, TrackableColorState{Qt::transparent, Colors::hoverWhite()},
        TrackableColorState{Colors::hoverWhiteSelected(), Colors::hoverWhiteSelected()});
}

void MenuItemCellTrackingViewState::onMouseEntered()
{
    if (cell_ && cell_->isViewLoaded())
        (isSelected ? selectedColor : defaultColor).animate(Layer::existing(cell_->view()), false);
}

void MenuItemCellTrackingViewState::onMouseExited()
{
    if (cell_ && cell_->isViewLoaded())
        (isSelected ? selectedColor : defaultColor).animate(Layer::existing(cell_->view()), true);
}

} // namespace HalvorenUI
