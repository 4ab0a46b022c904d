#pragma once

#include <QIcon>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QWidget>

#include <concepts>
#include <functional>
#include <optional>
#include <vector>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Style/Layer.h"
#include "HalvorenUI/Tabs/TabControlItemView.h"

namespace HalvorenUI {

// What a tab strip's item offers: equality, a title and an image (a null icon for none).
template <typename T>
concept TabControlItem = std::equality_comparable<T> && requires(const T& item) {
    { item.title() } -> std::convertible_to<QString>;
    { item.image() } -> std::convertible_to<QIcon>;
};

// The state of any tab strip: its items, the selected one and the selection handler. Draws nothing;
// subclasses decide what a write does.
template <TabControlItem T> class AnyTabControlView : public QWidget {
public:
    AnyTabControlView(std::vector<T> items, std::function<void(const T&)> onSelection)
        : onSelection_(std::move(onSelection)), items_(std::move(items))
    {
    }

    virtual const std::function<void(const T&)>& onSelection() const { return onSelection_; }
    virtual void setOnSelection(std::function<void(const T&)> handler) { onSelection_ = std::move(handler); }
    virtual const std::optional<T>& selectedItem() const { return selectedItem_; }
    virtual void setSelectedItem(std::optional<T> item) { selectedItem_ = std::move(item); }
    virtual const std::vector<T>& items() const { return items_; }
    virtual void setItems(std::vector<T> items) { items_ = std::move(items); }

protected:
    std::function<void(const T&)> onSelection_;
    std::optional<T> selectedItem_;
    std::vector<T> items_;
};

// The row of equally wide tabs with a 4-high bar under the selected one, which slides to a newly
// selected tab in 0.25 seconds and follows the strip's width. A click selects its tab (rebuilding the
// row when the selection changes) and then calls onSelection, also for the tab already selected; a write
// from code calls nothing. Main thread only.
template <TabControlItem T> class TabControlView : public AnyTabControlView<T> {
public:
    static constexpr int indicatorHeight = 4;
    static constexpr int animationMs = 250;

    TabControlView(std::vector<T> items, std::function<void(const T&)> onSelection = {})
        : AnyTabControlView<T>(std::move(items), std::move(onSelection)), stackView_(new HStack), selectionView_(new QWidget)
    {
        Layer::of(selectionView_)->setBackgroundColor(Colors::confirmActionButton());
        Layer::of(this);
        stackView_->setParent(this);
        stackView_->setDistribution(Distribution::fillEqually)->setAlignment(std::nullopt)->setSpacing(0);
        // Above the tabs.
        selectionView_->setParent(this);
        selectionView_->setGeometry(0, 0, 0, indicatorHeight);
        setSelectedItem(this->items_.empty() ? std::nullopt : std::optional<T>(this->items_.front()));
        rebuild();
    }

    void setSelectedItem(std::optional<T> item) override
    {
        const bool changed = !(item == this->selectedItem_);
        this->selectedItem_ = std::move(item);
        if (changed)
            rebuild();
    }
    void setItems(std::vector<T> items) override
    {
        this->items_ = std::move(items);
        rebuild();
    }

    StackView* stackView() const { return stackView_; }
    QWidget* selectionView() const { return selectionView_; }
    std::vector<TabControlItemView*> tabViews() const
    {
        std::vector<TabControlItemView*> tabs;
        for (QWidget* view : stackView_->arrangedSubviews())
            tabs.push_back(static_cast<TabControlItemView*>(view));
        return tabs;
    }
    // Where the bar is going (its last target), in the strip's coordinates.
    QRect indicatorTarget() const { return QRect(qRound(left_), this->height() - indicatorHeight, qRound(width_), indicatorHeight); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        AnyTabControlView<T>::resizeEvent(event);
        stackView_->setGeometry(this->rect());
        // The first listed item equal to the selection; none: the bar stays.
        for (std::size_t i = 0; i < this->items_.size(); ++i)
            if (this->selectedItem_ && this->items_[i] == *this->selectedItem_) {
                moveIndicator(int(i));
                return;
            }
        selectionView_->move(selectionView_->x(), this->height() - indicatorHeight);
    }

private:
    void rebuild()
    {
        // A tab is rebuilt inside its own click: the old views go once that has returned.
        const std::vector<QWidget*> old = stackView_->arrangedSubviews();
        stackView_->removeArrangedSubviews();
        for (QWidget* view : old)
            view->deleteLater();
        int selected = 0;
        QPointer<QWidget> self(this);
        for (std::size_t i = 0; i < this->items_.size(); ++i) {
            const T& item = this->items_[i];
            auto* tab = new TabControlItemView(item.title(), item.image(), [self, item] {
                auto* control = static_cast<TabControlView*>(self.data());
                if (!control)
                    return;
                control->setSelectedItem(item);
                if (self && control->onSelection())
                    control->onSelection()(item);
            });
            if (this->selectedItem_ && item == *this->selectedItem_)
                selected = int(i);
            tab->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            tab->setTrackingViewState(HoverViewState::defaultFor(tab));
            stackView_->addArrangedSubview(tab);
        }
        selectionView_->raise();
        moveIndicator(selected);
    }

    void moveIndicator(int index)
    {
        if (this->items_.empty() || this->rect().isEmpty())
            return;
        width_ = double(this->width()) / double(this->items_.size());
        left_ = index * width_;
        const QRect target = indicatorTarget();
        if (selectionView_->geometry() == target)
            return;
        auto* slide = new QPropertyAnimation(selectionView_, "geometry");
        slide->setDuration(animationMs);
        slide->setStartValue(selectionView_->geometry());
        slide->setEndValue(target);
        if (animation_)
            animation_->stop();
        animation_ = slide;
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }

    StackView* stackView_;
    QWidget* selectionView_;
    double left_ = 0;
    double width_ = 0;
    QPointer<QPropertyAnimation> animation_;
};

} // namespace HalvorenUI
