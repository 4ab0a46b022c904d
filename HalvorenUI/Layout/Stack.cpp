#include "HalvorenUI/Layout/Stack.h"

#include <QResizeEvent>

namespace HalvorenUI {

namespace {

// Resizes the arranged views across the stack when a fill constant is set.
class CrossSizer : public QObject {
public:
    CrossSizer(StackView* stack, std::function<void()> apply) : QObject(stack), apply_(std::move(apply))
    {
        stack->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            apply_();
        return false;
    }

private:
    std::function<void()> apply_;
};

} // namespace

std::vector<QWidget*> buildViews(std::initializer_list<StackedViews> block)
{
    std::vector<QWidget*> views;
    for (const StackedViews& statement : block)
        views.insert(views.end(), statement.views().begin(), statement.views().end());
    return views;
}

StackView::StackView(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent),
      box_(new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this)),
      orientation_(orientation)
{
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(8);
    alignment_ = orientation == Qt::Vertical ? Attribute::centerX : Attribute::centerY;
}

StackView* StackView::addArrangedSubviews(std::initializer_list<StackedViews> block)
{
    addArrangedSubviews(buildViews(block));
    return this;
}

void StackView::addArrangedSubviews(const std::vector<QWidget*>& views)
{
    for (QWidget* view : views)
        addArrangedSubview(view);
}

void StackView::addArrangedSubview(QWidget* view)
{
    box_->addWidget(view, distribution_ == Distribution::fillEqually ? 1 : 0);
    view->show();
    applyCrossAlignment();
}

std::vector<QWidget*> StackView::arrangedSubviews() const
{
    std::vector<QWidget*> views;
    for (int i = 0; i < box_->count(); ++i)
        if (QWidget* widget = box_->itemAt(i)->widget())
            views.push_back(widget);
    return views;
}

void StackView::removeArrangedSubviews()
{
    for (QWidget* view : arrangedSubviews()) {
        box_->removeWidget(view);
        view->hide();
        view->setParent(nullptr);
    }
}

StackView* StackView::setDistribution(Distribution distribution)
{
    distribution_ = distribution;
    for (int i = 0; i < box_->count(); ++i)
        box_->setStretch(i, distribution == Distribution::fillEqually ? 1 : 0);
    return this;
}

StackView* StackView::setAlignment(std::optional<Attribute> alignment)
{
    alignment_ = alignment;
    fillAcross_ = false;
    applyCrossAlignment();
    return this;
}

StackView* StackView::setSpacing(double spacing)
{
    box_->setSpacing(qRound(spacing));
    return this;
}

double StackView::spacing() const
{
    return box_->spacing();
}

StackView* StackView::setEdgeInsets(EdgeInsets insets)
{
    insets_ = insets;
    box_->setContentsMargins(qRound(insets.left), qRound(insets.top), qRound(insets.right), qRound(insets.bottom));
    return this;
}

StackView* StackView::fillWidth()
{
    if (orientation_ == Qt::Vertical) {
        fillAcross_ = true;
        applyCrossAlignment();
    } else {
        for (QWidget* view : arrangedSubviews())
            view->setSizePolicy(QSizePolicy::Expanding, view->sizePolicy().verticalPolicy());
    }
    return this;
}

StackView* StackView::fillHeight()
{
    if (orientation_ == Qt::Horizontal) {
        fillAcross_ = true;
        applyCrossAlignment();
    } else {
        for (QWidget* view : arrangedSubviews())
            view->setSizePolicy(view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }
    return this;
}

StackView* StackView::fillWidth(double constant)
{
    fillConstant_ = constant;
    if (!crossSizer_)
        crossSizer_ = new CrossSizer(this, [this] {
            for (QWidget* view : arrangedSubviews())
                orientation_ == Qt::Vertical ? view->setFixedWidth(std::max(0, qRound(width() + fillConstant_)))
                                             : view->setFixedHeight(std::max(0, qRound(height() + fillConstant_)));
        });
    return this;
}

StackView* StackView::fillHeight(double constant)
{
    return fillWidth(constant);
}

void StackView::applyCrossAlignment()
{
    Qt::Alignment alignment;
    if (!fillAcross_ && alignment_) {
        switch (*alignment_) {
        case Attribute::leading:
        case Attribute::left:
            alignment = Qt::AlignLeft;
            break;
        case Attribute::trailing:
        case Attribute::right:
            alignment = Qt::AlignRight;
            break;
        case Attribute::top:
            alignment = Qt::AlignTop;
            break;
        case Attribute::bottom:
            alignment = Qt::AlignBottom;
            break;
        default:
            alignment = orientation_ == Qt::Vertical ? Qt::AlignHCenter : Qt::AlignVCenter;
            break;
        }
    }
    for (QWidget* view : arrangedSubviews())
        box_->setAlignment(view, alignment);
}

VStack::VStack(std::initializer_list<StackedViews> block, QWidget* parent) : StackView(Qt::Vertical, parent)
{
    addArrangedSubviews(block);
}

HStack::HStack(std::initializer_list<StackedViews> block, QWidget* parent) : StackView(Qt::Horizontal, parent)
{
    addArrangedSubviews(block);
}

IntrinsicContentStackView::IntrinsicContentStackView(Qt::Orientation orientation, QWidget* parent)
    : StackView(orientation, parent)
{
}

QSize IntrinsicContentStackView::sizeHint() const
{
    return overriddenIntrinsicContentSize;
}

} // namespace HalvorenUI
